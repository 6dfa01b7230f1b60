#pragma once

#include "core/MString.h"

// Test seam of the file streams (MFileStream, MAtomicFileStream): while set, every write to a
// file for whose corrected path the function answers true throws "Error writing to file
// \"{0}\". Probably disk full.", as on a full disk. Null restores normal writes. Test builds only.
void MSetFileWriteFailureForTests(bool (*fails)(MString const& path));
