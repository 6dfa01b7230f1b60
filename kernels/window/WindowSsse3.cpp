// SSSE3 forms (`v8_`) of the window functions: the same computation as the SSE2 forms.

#include "kernels/mksWindow.h"
#include "kernels/window/WindowBody.h"

#pragma GCC target("ssse3")

#include "kernels/simd/Ssse3.h"

using F = win::Body<mksimd::Ssse3>;

int v8_mksWinBartlett_32f_I(mk32f* srcDst, int len) { return F::WinBartlett_32f_I(srcDst, len); }
int v8_mksWinHann_32f_I(mk32f* srcDst, int len) { return F::WinHann_32f_I(srcDst, len); }
int v8_mksWinBlackman_32f_I(mk32f* srcDst, int len, mk32f alpha) { return F::WinBlackman_32f_I(srcDst, len, alpha); }
int v8_mksWinBlackmanStd_32f_I(mk32f* srcDst, int len) {
  return F::WinBlackman_32f_I(srcDst, len, kMksBlackmanStdAlpha);
}
