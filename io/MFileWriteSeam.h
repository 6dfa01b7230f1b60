#pragma once

#include "core/MString.h"
#include "core/MTestSeam.h"

// The write-failure seam shared by the file streams: in test builds a function may declare that
// writes to a file (given by its corrected path) fail with an errno (ENOSPC: a full disk). io/
// only; shipped builds never fail here.
struct MFileWriteFailureSeam : MTestSeam<MFileWriteFailureSeam, bool (*)(MString const& path)> {
  // The errno of a write that fails, 0 when it does not.
  static int Fails(MString const& path);
};
struct MFileWriteErrorSeam : MTestSeam<MFileWriteErrorSeam, int> {};

inline int MFileWriteFailureSeam::Fails(MString const& path) {
  auto fails = Get();
  return fails && fails(path) ? MFileWriteErrorSeam::Get() : 0;
}
