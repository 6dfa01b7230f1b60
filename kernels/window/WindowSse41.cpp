// SSE4.1 forms (`p8_`) of the window functions: the same computation as the SSE2 forms.

#include "kernels/mksWindow.h"
#include "kernels/window/WindowBody.h"

#pragma GCC target("sse4.1")

#include "kernels/simd/Sse41.h"

using F = win::Body<mksimd::Sse41>;

int p8_mksWinBartlett_32f_I(mk32f* srcDst, int len) { return F::WinBartlett_32f_I(srcDst, len); }
int p8_mksWinHann_32f_I(mk32f* srcDst, int len) { return F::WinHann_32f_I(srcDst, len); }
int p8_mksWinBlackman_32f_I(mk32f* srcDst, int len, mk32f alpha) { return F::WinBlackman_32f_I(srcDst, len, alpha); }
int p8_mksWinBlackmanStd_32f_I(mk32f* srcDst, int len) {
  return F::WinBlackman_32f_I(srcDst, len, kMksBlackmanStdAlpha);
}
