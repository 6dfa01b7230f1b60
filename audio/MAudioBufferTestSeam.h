#pragma once

#include <cstddef>

// Test seam of MAudioBuffer's block allocation: the function replaces malloc for channel blocks;
// null restores malloc. Exists only in test builds (core/MTestSeam.h).
void MSetAudioBlockAllocatorForTests(void* (*allocate)(std::size_t size));
