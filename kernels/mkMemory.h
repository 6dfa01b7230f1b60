#pragma once
// The kernel library's aligned allocator. Blocks are aligned to 32 bytes and carry the raw
// allocator pointer in the 8 bytes just below them; release them only with mkFree or a form of
// mksFree, never with free().

#include <cstddef>

#include "kernels/MKernelTypes.h"

// The allocator behind every block, malloc and free at load; tests may replace them.
extern void* (*i_malloc)(std::size_t size);
extern void (*i_free)(void* block);

// Null when length <= 0 or the allocator fails.
void* mkMalloc(int length);
// Null does nothing.
void mkFree(void* block);

// One per kernel build; each form calls its own.
mk8u* w7_mksMalloc_8u(int length);
void w7_mksFree(void* block);
mk8u* v8_mksMalloc_8u(int length);
void v8_mksFree(void* block);
mk8u* p8_mksMalloc_8u(int length);
void p8_mksFree(void* block);
