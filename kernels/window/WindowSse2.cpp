// SSE2 build of the window functions.

#include "kernels/window/WindowBody.h"
#include "kernels/mksWindow.h"

namespace {

void w7_Bartlett32f_A6(mk32f* first, mk32f* last, int h, mk32f slope) { win::Bartlett(first, last, h, slope); }

void w7_Hann32f_W7(const mk32f* srcFirst, const mk32f* srcLast, mk32f* dstFirst, mk32f* dstLast, int len,
                   double b, double t, double u) {
  win::Hann(srcFirst, srcLast, dstFirst, dstLast, len, b, t, u);
}

void w7_Blacman32f_A6(mk32f* first, mk32f* last, mk32f alpha, int h, double b, double t) {
  win::Blackman(first, last, alpha, h, b, t);
}

}  // namespace

int w7_mksWinBartlett_32f_I(mk32f* srcDst, int len) {
  int status;
  if (!win::Check(srcDst, len, &status)) return status;
  const mk32f slope = static_cast<mk32f>(2.0 / static_cast<double>(len - 1));
  w7_Bartlett32f_A6(srcDst, srcDst + len - 1, len / 2, slope);
  return mkStsNoErr;
}

int w7_mksWinHann_32f_I(mk32f* srcDst, int len) {
  int status;
  if (!win::Check(srcDst, len, &status)) return status;
  const double c1 = std::cos(win::kTwoPi / static_cast<double>(len - 1));
  const double c2 = std::cos(win::kFourPi / static_cast<double>(len - 1));
  w7_Hann32f_W7(srcDst, srcDst + len - 1, srcDst, srcDst + len - 1, len, 0.5 * c1, c1 + c1, c2 + c2);
  return mkStsNoErr;
}

int w7_mksWinBlackman_32f_I(mk32f* srcDst, int len, mk32f alpha) {
  int status;
  if (!win::Check(srcDst, len, &status)) return status;
  const double c1 = std::cos(win::kTwoPi / static_cast<double>(len - 1));
  w7_Blacman32f_A6(srcDst, srcDst + len - 1, alpha, len / 2, 0.5 * c1, c1 + c1);
  return mkStsNoErr;
}

int w7_mksWinBlackmanStd_32f_I(mk32f* srcDst, int len) {
  return w7_mksWinBlackman_32f_I(srcDst, len, kMksBlackmanStdAlpha);
}
