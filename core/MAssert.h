#pragma once

// Always-on check of a programmer invariant. A broken invariant is a bug in the caller, not an
// input error, so it aborts with a message instead of throwing.
[[noreturn]] void MAssertFailed(char const* condition, char const* message, char const* file, int line);

#define M_ASSERT(condition, message)                                          \
  do {                                                                        \
    if (!(condition)) MAssertFailed(#condition, message, __FILE__, __LINE__); \
  } while (0)
