#include "core/MError.h"

void MThrowText(MString const& message, int code) { throw MException(MString(), message, code); }
