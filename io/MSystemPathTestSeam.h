#pragma once

#include "core/MString.h"

// Test seam of MFile::SystemPath. After this call the kinds whose folders are fixed absolute
// paths ("/Library/...", "/Applications", "/System", ...) are looked up below root instead of
// the file-system root, so tests can create them in a temporary folder; the "~" kinds follow
// HOME as always. With an empty root (the start, or after a test restores it) a fixed folder asked
// for ends the program with a message: no test program reaches the machine's own folders. Exists
// only in test builds (core/MTestSeam.h).
void MSetSystemPathRootForTests(MString const& root);
