#pragma once

// Why this thread's last write to a file failed, as the system said it (ENOSPC for a full disk,
// EDQUOT for a full quota): the "Error writing to file" text is the same for every cause, and what
// a user can do about it is not. 0 once cleared. Any thread; each has its own.
namespace MWriteFailure {

inline thread_local int last = 0;
inline void Note(int error) { last = error; }
inline int Last() { return last; }
inline void Clear() { last = 0; }

}  // namespace MWriteFailure
