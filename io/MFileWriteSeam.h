#pragma once

#include "core/MString.h"
#include "core/MTestSeam.h"

// The write-failure seam shared by the file streams: in test builds a function may declare that
// writes to a file (given by its corrected path) fail as on a full disk. io/ only; shipped builds
// never fail here.
struct MFileWriteFailureSeam : MTestSeam<MFileWriteFailureSeam, bool (*)(MString const& path)> {
  static bool Fails(MString const& path) {
    auto fails = Get();
    return fails && fails(path);
  }
};
