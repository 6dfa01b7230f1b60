#pragma once
// Public vector-math entry points. Each computes one elementary function element by element and
// returns 0, a warning (12 overflow, 17 underflow, 18 pole, 19 outside the domain: every element
// was still computed, the special ones as documented with each family) or an error (-6 for n < 1,
// tested first; -8 for a null pointer: nothing computed). A destination may be the source array.
// Each call rounds to nearest with gradual underflow whatever the caller's MXCSR says and gives
// the caller's MXCSR back. Reentrant; each entry jumps to the form picked by
// mkJumpIndexForMergedLibs through its table `<entry>_arraddr` {w7, w7, v8, p8}.

#include "kernels/MKernelTypes.h"

using MksInv64fFn = int (*)(const mk64f* src, mk64f* dst, int n);
using MksUnary32fFn = int (*)(const mk32f* src, mk32f* dst, int n);
using MksSinCos32fFn = int (*)(const mk32f* src, mk32f* sinDst, mk32f* cosDst, int n);
using MksSinCos64fFn = int (*)(const mk64f* src, mk64f* sinDst, mk64f* cosDst, int n);

// 1/x, the IEEE division; 18 for a zero element (result ±inf).
int mksInv_64f_A53(const mk64f* src, mk64f* dst, int n);
// Square root; 19 for a negative element or -inf (result bits 0xFFC00000).
int mksSqrt_32f_A24(const mk32f* src, mk32f* dst, int n);
// Sine to sinDst and cosine to cosDst; 19 for an infinite element (both results the default NaN).
int mksSinCos_32f_A24(const mk32f* src, mk32f* sinDst, mk32f* cosDst, int n);
int mksSinCos_64f_A53(const mk64f* src, mk64f* sinDst, mk64f* cosDst, int n);

extern const MksInv64fFn mksInv_64f_A53_arraddr[4];
extern const MksUnary32fFn mksSqrt_32f_A24_arraddr[4];
extern const MksSinCos32fFn mksSinCos_32f_A24_arraddr[4];
extern const MksSinCos64fFn mksSinCos_64f_A53_arraddr[4];
