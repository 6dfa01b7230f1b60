#pragma once

#include <cxxabi.h>

#include "core/MException.h"
#include "core/MString.h"

// The fatal-exception hook: receives the text of an unexpected exception that a guarded operation
// caught. It does nothing; it exists as one place to watch in a debugger.
void MFATALEXCEPTION(MString const& text);

// Hands "SYSTEM EXCEPTION! {0}" with the operation's name to MFATALEXCEPTION. Never throws: a
// failure to build the text is dropped as well.
void MReportSystemException(char const* operation) noexcept;

// Runs body as a guarded operation: an MException is dropped silently, any other exception is
// reported under the operation's qualified name and dropped. Whatever the body changed stays
// changed. Returns true when the body ran to its end.
template <class Body>
bool MGuarded(char const* operation, Body&& body) {
  try {
    body();
    return true;
  } catch (MException&) {
  } catch (abi::__forced_unwind&) {
    // Thread cancellation unwinds through here and must go on.
    throw;
  } catch (...) {
    MReportSystemException(operation);
  }
  return false;
}
