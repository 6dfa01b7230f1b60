#pragma once

#include <cstddef>

// Checked allocation for the core containers and strings. A failed allocation or a size that
// cannot be represented throws MException "Out of memory." (code 0) instead of handing back null.
[[noreturn]] void MThrowOutOfMemory();

// malloc that throws on failure; a size of 0 allocates one byte so the result is never null.
void* MAllocateOrThrow(std::size_t size);

// realloc that throws on failure and leaves the old block valid in that case. The size must not
// be 0 (callers free instead).
void* MReallocateOrThrow(void* block, std::size_t size);
