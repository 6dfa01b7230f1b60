#pragma once

#include <sys/types.h>

#include "core/MString.h"

// Test seam of the hand-over of created objects. After this call the file functions act as if the
// process ran elevated for the user uid (group gid) whose home folder is home: objects created
// below home are given to uid:gid. MClearElevationForTests returns to what the process really is.
// Exists only in test builds (core/MTestSeam.h).
void MSetElevationForTests(uid_t uid, gid_t gid, MString const& home);
void MClearElevationForTests();
