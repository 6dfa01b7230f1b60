#pragma once
// In-place window functions on float vectors: Bartlett (triangular), Hann and Blackman.
//
// Each window is symmetric: element k and element len-1-k are multiplied by the same weight
// w(k) for k < len/2; the middle element of an odd length is left as it is. The weights come
// from running sums and cosine recurrences whose precisions (single, double and the x87 80-bit
// extended format) fix the last bits, so results are reproducible but differ in rounding from a
// closed formula. Bartlett and Blackman switch to extended-precision steps for long windows
// (len/2 above 640 and 512). Bartlett and Hann multiply the end elements by 0 (a negative end
// becomes -0.0, an infinite one NaN); Blackman stores +0.0 there.
//
// Status: -8 for a null array, else -6 when len < 3; len == 3 stores +0.0 at both ends and
// leaves the middle.

#include "kernels/MKernelTypes.h"

int mksWinBartlett_32f_I(mk32f* srcDst, int len);
int mksWinHann_32f_I(mk32f* srcDst, int len);
int mksWinBlackmanStd_32f_I(mk32f* srcDst, int len);

using MkWindow32fFn = int(mk32f*, int);
extern MkWindow32fFn* const mksWinBartlett_32f_I_arraddr[4];
extern MkWindow32fFn* const mksWinHann_32f_I_arraddr[4];
extern MkWindow32fFn* const mksWinBlackmanStd_32f_I_arraddr[4];

// Blackman parameter of the standard window: -0.16 in single precision.
constexpr mk32f kMksBlackmanStdAlpha = -0.16f;

int w7_mksWinBartlett_32f_I(mk32f* srcDst, int len);
int w7_mksWinHann_32f_I(mk32f* srcDst, int len);
int w7_mksWinBlackman_32f_I(mk32f* srcDst, int len, mk32f alpha);
int w7_mksWinBlackmanStd_32f_I(mk32f* srcDst, int len);

int v8_mksWinBartlett_32f_I(mk32f* srcDst, int len);
int v8_mksWinHann_32f_I(mk32f* srcDst, int len);
int v8_mksWinBlackman_32f_I(mk32f* srcDst, int len, mk32f alpha);
int v8_mksWinBlackmanStd_32f_I(mk32f* srcDst, int len);

int p8_mksWinBartlett_32f_I(mk32f* srcDst, int len);
int p8_mksWinHann_32f_I(mk32f* srcDst, int len);
int p8_mksWinBlackman_32f_I(mk32f* srcDst, int len, mk32f alpha);
int p8_mksWinBlackmanStd_32f_I(mk32f* srcDst, int len);
