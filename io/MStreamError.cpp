/*
 * Turns message patterns into thrown errors; the throwing helpers end in MThrowStreamError, which
 * takes finished text, so translation has to come before it.
 */
#include "io/MStreamError.h"

#include "core/MStringFormatter.h"
#include "core/MTranslator.h"

MString MTranslateMessage(MString const& pattern) { return MTranslator::TranslateMessage(pattern); }

MString MFormatMessage(MString const& pattern, MString const& argument) {
  return MString::Format(pattern).arg(argument).GetString();
}

void MThrowStreamError(MString const& message, int code) { throw MException(MString(), message, code); }

void MThrowTranslatedStreamError(char const* pattern, int code) {
  MThrowStreamError(MTranslateMessage(MString(pattern)), code);
}

void MThrowInvalidContents(char const* detail) {
  // Translated apart from the detail, so the translator meets the same pattern whatever the detail
  // is.
  MString message = MTranslateMessage(MString("Invalid file contents. "));
  message << MTranslateMessage(MString(detail));
  MThrowStreamError(message, 256);
}
