#pragma once
// The largest-cache lookup of the copy, fill and zero kernels. They ask on every call that passes
// their first streaming threshold and keep nothing between calls; this lookup is independent of
// mkGetMaxCacheSizeB, which probes leaf 4 and caches its answer.

#include "kernels/MKernelTypes.h"

// Returns 1 and the size in bytes when a size is known, else 0.
using MKernelCacheSizeFn = int (*)(int* size);

// The lookup in force (the CPUID one at load). Tests install their own to force or forbid the
// streaming paths; null restores the CPUID lookup. Returns the previous lookup. Test builds only.
MKernelCacheSizeFn mkSetKernelCacheSizeLookup(MKernelCacheSizeFn lookup);

// What the kernels call.
int mkKernelCacheSizeB(int* size);

// CPUID leaf 0 must name GenuineIntel and leaf 2 report one round; the first entry of the
// descriptor table (caches of 512 KiB and more, largest first) found among the descriptor bytes
// gives the size.
int ownKernelCacheSizeFromCpuId(int* size);
