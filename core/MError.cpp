/*
 * MThrowNotImplemented goes through MThrow for translation and formatting, which ends in
 * MThrowText.
 */
#include "core/MError.h"

void MThrowText(MString const& message, int code) { throw MException(MString(), message, code); }

void MThrowNotImplemented(char const* service) { MThrow(1, "Service \"{0}\" is not implemented.", service); }
