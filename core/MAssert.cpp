/*
 * Writes the failed check to stderr, then aborts, so control never returns.
 */
#include "core/MAssert.h"

#include <cstdio>
#include <cstdlib>

void MAssertFailed(char const* condition, char const* message, char const* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, condition, message);
  std::abort();
}
