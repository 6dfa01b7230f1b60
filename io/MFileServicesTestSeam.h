#pragma once

#include "core/MString.h"

// Test seams of MFile's program and registry functions. Only tests call these: the program has
// no way (no option, no environment variable, no file) to reach them.

// The program that opens addresses and plain folders; empty restores /usr/bin/xdg-open.
void MSetURLOpenerForTests(MString const& program);

// The folder that stands for /Applications in the installation look-up; empty restores it.
void MSetApplicationsFolderForTests(MString const& folder);
