// SSE2 forms (`w7_`) of the window functions, with the window kernels the build names.

#include "kernels/mksWindow.h"
#include "kernels/window/WindowBody.h"
#include "kernels/window/WindowKernels.h"

using F = win::Body<mksimd::Sse2>;

// Works from both ends inward over h pairs, so an odd length's middle element is never touched.
void w7_Bartlett32f_A6(mk32f* first, mk32f* last, int h, mk32f slope) { F::Bartlett32f(first, last, h, slope); }
// Takes the full length because its parity decides whether the middle is copied: for len 9, h is 4
// and element 4 is copied.
void w7_Bartlett32f_A6_2(mk32f const* srcFirst, mk32f const* srcLast, mk32f* dstFirst, mk32f* dstLast, int len,
                         mk32f slope) {
  F::Bartlett32f_2(srcFirst, srcLast, dstFirst, dstLast, len, slope);
}
// Weights are still formed four at a time, but each is then applied to its pair of complex
// elements float by float.
void w7_Bartlett32fc_A6(mk32fc* first, mk32fc* last, int h, mk32f slope) { F::Bartlett32fc(first, last, h, slope); }
void w7_Bartlett32fc_A6_2(mk32fc const* srcFirst, mk32fc const* srcLast, mk32fc* dstFirst, mk32fc* dstLast, int len,
                          mk32f slope) {
  F::Bartlett32fc_2(srcFirst, srcLast, dstFirst, dstLast, len, slope);
}

// b and t seed the first four cosine terms and u advances them by two. With equal source and
// destination pointers the middle copy does nothing, so this also serves in-place use.
void w7_Hann32f_W7(mk32f const* srcFirst, mk32f const* srcLast, mk32f* dstFirst, mk32f* dstLast, int len, double b,
                   double t, double u) {
  F::Hann32f(srcFirst, srcLast, dstFirst, dstLast, len, b, t, u);
}
void w7_Hann32fc_W7(mk32fc const* srcFirst, mk32fc const* srcLast, mk32fc* dstFirst, mk32fc* dstLast, int len, double b,
                    double t, double u) {
  F::Hann32fc(srcFirst, srcLast, dstFirst, dstLast, len, b, t, u);
}

// Both end elements are overwritten with +0.0 after the weighting, whatever they held.
void w7_Blacman32f_A6(mk32f* first, mk32f* last, mk32f alpha, int h, double b, double t) {
  F::Blackman32f(first, last, alpha, h, b, t);
}
void w7_Blacman32f_A6_2(mk32f const* srcFirst, mk32f const* srcLast, mk32f* dstFirst, mk32f* dstLast, mk32f alpha,
                        int len, double b, double t) {
  F::Blackman32f_2(srcFirst, srcLast, dstFirst, dstLast, alpha, len, b, t);
}
void w7_Blacman32fc_A6(mk32fc* first, mk32fc* last, mk32f alpha, int h, double b, double t) {
  F::Blackman32fc(first, last, alpha, h, b, t);
}
void w7_Blacman32fc_A6_2(mk32fc const* srcFirst, mk32fc const* srcLast, mk32fc* dstFirst, mk32fc* dstLast, mk32f alpha,
                         int len, double b, double t) {
  F::Blackman32fc_2(srcFirst, srcLast, dstFirst, dstLast, alpha, len, b, t);
}

// Null or short input returns an error before any write, and length 3 is completed by the check
// itself; only longer arrays reach the kernel.
int w7_mksWinBartlett_32f_I(mk32f* srcDst, int len) { return F::WinBartlett_32f_I(srcDst, len); }
int w7_mksWinHann_32f_I(mk32f* srcDst, int len) { return F::WinHann_32f_I(srcDst, len); }
int w7_mksWinBlackman_32f_I(mk32f* srcDst, int len, mk32f alpha) { return F::WinBlackman_32f_I(srcDst, len, alpha); }
// Fixing alpha here gives the two-argument signature that the dispatch table shares with the other
// windows.
int w7_mksWinBlackmanStd_32f_I(mk32f* srcDst, int len) {
  return F::WinBlackman_32f_I(srcDst, len, kMksBlackmanStdAlpha);
}
