/*
 * Stores an error's texts and code, and empties both texts before member destructors run.
 */
#include "core/MException.h"

MException::MException(MString const& context, MString const& message, int code)
    : context(context), message(message), code(code) {}

MException::~MException() {
  // Message first, then context.
  message.Clear();
  context.Clear();
}
