#pragma once

#include "core/MString.h"

#include <cerrno>

// Test seam of the file streams (MFileStream, MAtomicFileStream): while set, every write to a
// file for whose corrected path the function answers true fails as the system would with error
// (a full disk by default). Null restores normal writes. Test builds only.
void MSetFileWriteFailureForTests(bool (*fails)(MString const& path), int error = ENOSPC);
