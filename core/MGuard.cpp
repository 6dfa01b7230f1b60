/*
 * Builds the report text inside a catch-all, since an exception escaping noexcept would terminate
 * the program.
 */
#include "core/MGuard.h"

#include "core/MStringFormatter.h"

void MFATALEXCEPTION(MString const&) {}

void MReportSystemException(char const* operation) noexcept {
  try {
    MFATALEXCEPTION(MString::Format("SYSTEM EXCEPTION! {0}").arg(operation));
  } catch (...) {}
}
