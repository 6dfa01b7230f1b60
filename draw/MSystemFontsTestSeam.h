#pragma once

#include "core/MString.h"

// Test seam of the system-font scan. After this call the Linux font folders (/usr/share/fonts,
// /usr/local/share/fonts) are looked up below root, so tests control every folder the scan reads
// (the others follow HOME and MSetSystemPathRootForTests). An empty root restores the real
// folders. Exists only in test builds (core/MTestSeam.h).
void MSetFontFolderRootForTests(MString const& root);
