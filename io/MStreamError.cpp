#include "io/MStreamError.h"

MString MTranslateMessage(MString const& pattern) {
  // No translator exists in this program yet; patterns are shown as written.
  return pattern;
}

MString MFormatMessage(MString const& pattern, MString const& argument) {
  MString text(pattern);
  text.ReplaceAll(MString("{0}"), argument);
  return text;
}

void MThrowStreamError(MString const& message, int code) { throw MException(MString(), message, code); }

void MThrowTranslatedStreamError(char const* pattern, int code) {
  MThrowStreamError(MTranslateMessage(MString(pattern)), code);
}
