#pragma once
// Public vector-math entry points. Each computes one elementary function element by element and
// returns 0, a warning (12 overflow, 17 underflow, 18 pole, 19 outside the domain: every element
// was still computed, the special ones as documented with each family) or an error (-6 for n < 1,
// tested first; -8 for a null pointer: nothing computed). A destination may be the source array.
// Each call rounds to nearest with gradual underflow whatever the caller's MXCSR says and gives
// the caller's MXCSR back. Reentrant; each entry jumps to the form picked by
// mkJumpIndexForMergedLibs through its table `<entry>_arraddr` {w7, w7, v8, p8}.

#include "kernels/MKernelTypes.h"

using MkInv64fFn = int(mk64f const* src, mk64f* dst, int n);
using MkUnary32fFn = int(mk32f const* src, mk32f* dst, int n);
using MkSinCos32fFn = int(mk32f const* src, mk32f* sinDst, mk32f* cosDst, int n);
using MkSinCos64fFn = int(mk64f const* src, mk64f* sinDst, mk64f* cosDst, int n);

// 1/x, the IEEE division; 18 for a zero element (result ±inf).
int mksInv_64f_A53(mk64f const* src, mk64f* dst, int n);
// Square root; 19 for a negative element or -inf (result bits 0xFFC00000).
int mksSqrt_32f_A24(mk32f const* src, mk32f* dst, int n);
// Sine to sinDst and cosine to cosDst; 19 for an infinite element (both results the default NaN).
int mksSinCos_32f_A24(mk32f const* src, mk32f* sinDst, mk32f* cosDst, int n);
int mksSinCos_64f_A53(mk64f const* src, mk64f* sinDst, mk64f* cosDst, int n);

extern MkInv64fFn* const mksInv_64f_A53_arraddr[4];
extern MkUnary32fFn* const mksSqrt_32f_A24_arraddr[4];
extern MkSinCos32fFn* const mksSinCos_32f_A24_arraddr[4];
extern MkSinCos64fFn* const mksSinCos_64f_A53_arraddr[4];

// Power, exponential and decimal logarithm.
using MkPow32fFn = int(mk32f const* src1, mk32f const* src2, mk32f* dst, int n);
using MkPowx32fFn = int(mk32f const* src, mk32f val, mk32f* dst, int n);

// src1[i] raised to src2[i]; 19 for a zero base with a negative exponent (result ±inf) and for a
// negative finite base with an exponent that is not an integer (bits 0xFFC00000). Results beyond
// the float range become ±inf, denormals or zeros without a status.
int mksPow_32f_A24(mk32f const* src1, mk32f const* src2, mk32f* dst, int n);
// src[i] raised to val, as mksPow_32f_A24; val = +2.0 squares each element with one rounding
// and no special values at all.
int mksPowx_32f_A24(mk32f const* src, mk32f val, mk32f* dst, int n);
// e^x; 12 for x >= 88.72283935546875 (+inf), 17 for x <= -87.3365478515625 (denormal, a number
// near the smallest normal, or +0).
int mksExp_32f_A24(mk32f const* src, mk32f* dst, int n);
// Decimal logarithm; 18 for ±0 (-inf), 19 for a negative number or -inf (bits 0xFFC00000).
int mksLog10_32f_A24(mk32f const* src, mk32f* dst, int n);

extern MkPow32fFn* const mksPow_32f_A24_arraddr[4];
extern MkPowx32fFn* const mksPowx_32f_A24_arraddr[4];
extern MkUnary32fFn* const mksExp_32f_A24_arraddr[4];
extern MkUnary32fFn* const mksLog10_32f_A24_arraddr[4];
