#pragma once

#include <cstddef>

// Test seam of MAudioBuffer's block allocation. Only tests call it: the program has no way to
// reach it. The function replaces malloc for channel blocks; null restores malloc.
void MSetAudioBlockAllocatorForTests(void* (*allocate)(std::size_t size));
