#pragma once

#include "core/MException.h"
#include "core/MString.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"

// The one way to raise an MException with an empty context:
//   MThrow(256, "Could not find file {0}.", path);
// translates the pattern through the installed translator (none installed: unchanged), fills its
// places "{0}", "{1}", ... with the arguments in order and throws with the code.
// MThrowText throws a text that is already final (translated and formatted by the caller).
[[noreturn]] void MThrowText(MString const& message, int code);

template <class... Args>
[[noreturn]] void MThrow(int code, char const* pattern, Args const&... args) {
  MString text = MTranslated(pattern);
  if constexpr (sizeof...(Args) > 0) {
    MStringFormatter f(text);
    (f.arg(args), ...);
    text = f.GetString();
  }
  MThrowText(text, code);
}

// Throws the translated "Service "{0}" is not implemented." with the service's name, code 1: the
// answer of a base operation that only some derived classes provide (streams, plastic controls).
[[noreturn]] void MThrowNotImplemented(char const* service);
