#pragma once

#include "core/MString.h"

// Test seams of MFile's program and registry functions. They exist only in test builds
// (core/MTestSeam.h).

// The program that opens addresses and plain folders; empty restores /usr/bin/xdg-open.
void MSetURLOpenerForTests(MString const& program);

// The folder that stands for /Applications in the installation look-up; empty restores it.
void MSetApplicationsFolderForTests(MString const& folder);
