#pragma once

#include "core/MException.h"
#include "core/MString.h"

// Error helpers shared by the streams and codecs. Every error is an MException with an empty
// context.

// The message pattern as the user sees it: passed through the installed translator, if any, before
// arguments are filled in.
MString MTranslateMessage(MString const& pattern);

// The pattern with "{0}" replaced by the argument.
MString MFormatMessage(MString const& pattern, MString const& argument);

// Throws the message as it stands.
[[noreturn]] void MThrowStreamError(MString const& message, int code);

// Throws the translated pattern.
[[noreturn]] void MThrowTranslatedStreamError(char const* pattern, int code);

// The error of a reader that finds a file's contents wrong: "Invalid file contents. " followed by
// the detail, each translated on its own, code 256.
[[noreturn]] void MThrowInvalidContents(char const* detail);
