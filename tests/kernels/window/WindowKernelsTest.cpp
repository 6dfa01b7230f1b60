// The window kernels nothing in the program reaches: out of place and complex. Their weights
// depend only on the index, so each must give, element by element, the bits the in-place float
// window gives: the complex ones on the real and imaginary parts taken as two float arrays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "KernelTestUtil.h"
#include "kernels/mksWindow.h"
#include "kernels/window/WindowKernels.h"

namespace windowkernelstest {
namespace {

using mktest::bitsOf;
using mktest::firstBitDifference;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPi = 12.566370614359172;

enum class Win { Bartlett, Hann, Blackman };
constexpr mk32f kAlpha = -0.16f;

// The in-place float window through its entry (n >= 4).
std::vector<mk32f> windowed(Win w, std::vector<mk32f> v) {
  int const n = int(v.size());
  int const st = w == Win::Bartlett ? w7_mksWinBartlett_32f_I(v.data(), n)
                 : w == Win::Hann   ? w7_mksWinHann_32f_I(v.data(), n)
                                    : w7_mksWinBlackman_32f_I(v.data(), n, kAlpha);
  EXPECT_EQ(st, 0);
  return v;
}

struct Params {
  mk32f slope;
  double b, t, u;
};
Params paramsFor(int n) {
  double const c1 = std::cos(kTwoPi / double(n - 1)), c2 = std::cos(kFourPi / double(n - 1));
  return {static_cast<mk32f>(2.0 / double(n - 1)), 0.5 * c1, c1 + c1, c2 + c2};
}

std::vector<mk32f> randomFloats(int n, unsigned seed) {
  std::vector<mk32f> v(n);
  for (int i = 0; i < n; ++i) v[i] = float(std::sin(0.37 * i + seed) * 3.0 + 0.25);
  return v;
}

void outOfPlace32f(Win w, std::vector<mk32f> const& src, std::vector<mk32f>& dst) {
  int const n = int(src.size());
  const Params p = paramsFor(n);
  mk32f const* s = src.data();
  mk32f* d = dst.data();
  if (w == Win::Bartlett) w7_Bartlett32f_A6_2(s, s + n - 1, d, d + n - 1, n, p.slope);
  if (w == Win::Hann) w7_Hann32f_W7(s, s + n - 1, d, d + n - 1, n, p.b, p.t, p.u);
  if (w == Win::Blackman) w7_Blacman32f_A6_2(s, s + n - 1, d, d + n - 1, kAlpha, n, p.b, p.t);
}

// Complex: in place when src == dst (the `_A6` kernels), out of place otherwise.
void complexWindow(Win w, std::vector<mk32fc> const& src, std::vector<mk32fc>& dst, bool inPlace) {
  int const n = int(src.size());
  const Params p = paramsFor(n);
  mk32fc* d = dst.data();
  if (inPlace) {
    if (w == Win::Bartlett) w7_Bartlett32fc_A6(d, d + n - 1, n / 2, p.slope);
    if (w == Win::Hann) w7_Hann32fc_W7(d, d + n - 1, d, d + n - 1, n, p.b, p.t, p.u);
    if (w == Win::Blackman) w7_Blacman32fc_A6(d, d + n - 1, kAlpha, n / 2, p.b, p.t);
    return;
  }
  mk32fc const* s = src.data();
  if (w == Win::Bartlett) w7_Bartlett32fc_A6_2(s, s + n - 1, d, d + n - 1, n, p.slope);
  if (w == Win::Hann) w7_Hann32fc_W7(s, s + n - 1, d, d + n - 1, n, p.b, p.t, p.u);
  if (w == Win::Blackman) w7_Blacman32fc_A6_2(s, s + n - 1, d, d + n - 1, kAlpha, n, p.b, p.t);
}

// Lengths on both sides of the block sizes and of the precision switches (h 512/513, 640/641).
const std::vector<int> kLengths = {4, 5, 6, 7, 8, 9, 11, 16, 17, 33, 1024, 1027, 1280, 1283, 1300};
const Win kWindows[] = {Win::Bartlett, Win::Hann, Win::Blackman};
char const* nameOf(Win w) { return w == Win::Bartlett ? "Bartlett" : w == Win::Hann ? "Hann" : "Blackman"; }

TEST(WindowKernels, OutOfPlaceGivesTheInPlaceBitsAndLeavesTheSource) {
  for (Win w : kWindows)
    for (int n : kLengths) {
      SCOPED_TRACE(testing::Message() << nameOf(w) << " n=" << n);
      const std::vector<mk32f> src = randomFloats(n, 7);
      std::vector<mk32f> dst(n, -99.0f);
      outOfPlace32f(w, src, dst);
      const std::vector<mk32f> want = windowed(w, src);
      EXPECT_EQ(firstBitDifference(dst.data(), want.data(), n), -1);
      EXPECT_EQ(firstBitDifference(src.data(), randomFloats(n, 7).data(), n), -1);
    }
}

TEST(WindowKernels, ComplexElementsTakeTheWeightOfTheirIndexInBothParts) {
  for (Win w : kWindows)
    for (int n : kLengths)
      for (bool inPlace : {true, false}) {
        SCOPED_TRACE(testing::Message() << nameOf(w) << " n=" << n << (inPlace ? " in place" : " out of place"));
        const std::vector<mk32f> re = randomFloats(n, 1), im = randomFloats(n, 2);
        std::vector<mk32fc> src(n);
        for (int i = 0; i < n; ++i) src[i] = {re[i], im[i]};
        std::vector<mk32fc> dst = inPlace ? src : std::vector<mk32fc>(n, mk32fc{-99.0f, -99.0f});
        complexWindow(w, src, dst, inPlace);
        const std::vector<mk32f> wantRe = windowed(w, re), wantIm = windowed(w, im);
        for (int i = 0; i < n; ++i) {
          ASSERT_EQ(bitsOf(dst[i].re), bitsOf(wantRe[i])) << "re " << i;
          ASSERT_EQ(bitsOf(dst[i].im), bitsOf(wantIm[i])) << "im " << i;
        }
        if (!inPlace) {
          for (int i = 0; i < n; ++i) ASSERT_EQ(bitsOf(src[i].re), bitsOf(re[i])) << i;
        }
      }
}

TEST(WindowKernels, OddOutOfPlaceLengthsCopyTheMiddleElement) {
  // The middle has weight 1 and is copied, NaN payload included.
  int const n = 9;
  std::vector<mk32f> src(n, 2.0f);
  src[4] = mktest::floatFromBits(0x7FC00042u);
  for (Win w : kWindows) {
    std::vector<mk32f> dst(n, -1.0f);
    outOfPlace32f(w, src, dst);
    EXPECT_EQ(bitsOf(dst[4]), 0x7FC00042u) << nameOf(w);
  }
}

}  // namespace
}  // namespace windowkernelstest
