#pragma once
// Element types, statuses and the build index shared by every signal kernel and vector-math
// routine.
//
// Naming: the public entry point `mksX` jumps through its table `mksX_arraddr` of four routine
// addresses {w7_mksX, w7_mksX, v8_mksX, p8_mksX} indexed by mkJumpIndexForMergedLibs. The `w7_`
// form is SSE2 (baseline x86-64), `v8_` SSSE3, `p8_` SSE4.1. Inner kernels (`w7_owns...`) check
// nothing; entry routines check their arguments before writing anything.

#include <cstdint>

using mk8u = std::uint8_t;
using mk8s = std::int8_t;
using mk16u = std::uint16_t;
using mk16s = std::int16_t;
using mk32u = std::uint32_t;
using mk32s = std::int32_t;
using mk64s = std::int64_t;
using mk64u = std::uint64_t;
using mk16f = std::uint16_t;  // IEEE half precision, bits only
using mk32f = float;
using mk64f = double;

struct mk16sc {
  mk16s re, im;
};
struct mk32sc {
  mk32s re, im;
};
struct mk32fc {
  mk32f re, im;
};
struct mk64fc {
  mk64f re, im;
};
struct mk64sc {
  mk64s re, im;
};

// Statuses: 0 success, negative = error (nothing written), positive = warning (work done).
enum : int {
  mkStsNoErr = 0,
  mkStsBadArgErr = -5,   // enumerated argument out of range
  mkStsSizeErr = -6,     // length not positive or below the routine's minimum
  mkStsNullPtrErr = -8,  // a required pointer is null
  mkStsMemAllocErr = -9,
  mkStsDivByZeroErr = -10,
  mkStsFftOrderErr = -15,
  mkStsFftFlagErr = -16,
  mkStsContextMatchErr = -17,
  mkStsOrderErr = -25,
  mkStsOverflow = 12,  // vector math warnings
  mkStsUnderflow = 17,
  mkStsSingularity = 18,
  mkStsDomain = 19,
  mkStsNonIntelCpu = 20,
  mkStsCpuNotSupportedErr = 36,
  mkStsNoCacheFound = 37,
};

// Build index 0..3 chosen once at start-up by mkStaticInit; 0 until then.
extern int mkJumpIndexForMergedLibs;
