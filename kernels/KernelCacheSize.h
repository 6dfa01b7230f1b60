#pragma once
// The largest-cache lookup of the copy, fill and zero kernels. They ask on every call that passes
// their first streaming threshold and keep nothing between calls; this lookup is independent of
// mkGetMaxCacheSizeB, which probes leaf 4 and caches its answer.
//
// Kept as defined, although it costs: the size is determined anew on each call (under a
// hypervisor CPUID traps, 1.2-1.4 us per call, which takes the SSE2 copy at 256 KiB from about
// 0.85 to 0.7 of memcpy), and only one processor vendor's descriptors are recognised, so other
// vendors never reach the streaming copy (0.56-0.62 of memcpy at 64 MiB).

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
