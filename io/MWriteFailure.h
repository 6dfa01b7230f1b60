#pragma once

#include "core/MString.h"

// Why this thread's last write to a file failed, as the system said it (ENOSPC for a full disk,
// EDQUOT for a full quota), and the one text that tells it. 0 once cleared. Any thread; each has
// its own.
namespace MWriteFailure {

inline thread_local int last = 0;
inline void Note(int error) { last = error; }
inline int Last() { return last; }
inline void Clear() { last = 0; }

// "Error writing to file ..." for path, naming the cause: a full disk for ENOSPC and EDQUOT (and
// for 0, a write the system took nothing of), the system's own words for any other errno.
MString Text(MString const& path, int error);
// Notes error and throws Text with code 256.
[[noreturn]] void Throw(MString const& path, int error);

}  // namespace MWriteFailure
