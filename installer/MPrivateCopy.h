#pragma once

#include "core/MException.h"
#include "core/MString.h"

class MFileStream;

// Files the installer keeps to itself: downloads on their way to installation, and payloads that
// someone else could still change.

// Opens a new temporary file without a name (MFileStream::OpenTemporary) in the first folder
// that takes one: the global data folder's "tmp" (root's own when elevated), the user's data
// folder's "!temp", /tmp. Throws the last folder's error.
void MOpenInstallerTemporaryFile(MFileStream& file);

// Whether a payload file open at fd must be copied before the process relies on it: the process
// runs as root (or elevated for a user) and someone other than root may write the file (it is
// another user's, or its group or others may write it). A file that root owns and nobody else
// can write is used in place.
bool MPayloadNeedsPrivateCopy(int fd);

// Copies source, from its start, into copy (an empty temporary file) and hashes the same bytes
// on the way, under a progress window with text; returns the MD5 as 32 upper-case hexadecimal
// digits. The copy is left at position 0. Read errors throw, write errors throw an
// MPrivateCopyFailure; source's position is its own afterwards.
MString MCopyPayloadPrivately(MFileStream& source, MFileStream& copy, char const* text);

// A write to the installer's own copy of its data failed (on this thread, MWriteFailure tells
// why): the installer is whole. The message is the write's own, with what the copy is for and,
// for a full disk, what to do.
class MPrivateCopyFailure : public MException {
public:
  explicit MPrivateCopyFailure(MException const& cause);
};
