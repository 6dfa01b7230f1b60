// Window functions: checks, small lengths, end and middle elements, long windows on both sides
// of the precision switches against the step-by-step reference, closeness to the closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "KernelTestUtil.h"
#include "kernels/mksWindow.h"
#include "kernels/window/WindowRef.h"

namespace windowtest {
namespace {

using mktest::bitsOf;
using mktest::floatFromBits;
using mktest::GuardedBuffer;

// Each form of the windows is driven through plain function pointers, which the fixture looks up
// from the test parameter, so one test body serves them all. The windows work in place: a test
// fills an array, passes it with its length, checks the returned status and reads the result from
// the same array. Filling with ones makes the output the weights themselves, while infinities and
// NaNs show which elements are multiplied, stored or left alone. Exact results are compared as
// bits, because NaNs never compare equal and the two zeros always do. The dispatch test at the end
// uses the public entries instead.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The general Blackman has its own pointer type because it takes alpha as a third argument.
struct Forms {
  MkWindow32fFn *bartlett, *hann, *blackmanStd;
  int (*blackman)(mk32f*, int, mk32f);
};
// Index 1 gives w7 and 2 gives v8; any other index falls through to p8.
Forms formsOf(int index) {
  if (index == 1)
    return {w7_mksWinBartlett_32f_I, w7_mksWinHann_32f_I, w7_mksWinBlackmanStd_32f_I, w7_mksWinBlackman_32f_I};
  if (index == 2)
    return {v8_mksWinBartlett_32f_I, v8_mksWinHann_32f_I, v8_mksWinBlackmanStd_32f_I, v8_mksWinBlackman_32f_I};
  return {p8_mksWinBartlett_32f_I, p8_mksWinHann_32f_I, p8_mksWinBlackmanStd_32f_I, p8_mksWinBlackman_32f_I};
}

class WindowForm : public mktest::FormTest {
protected:
  Forms f() const { return formsOf(GetParam()); }
  // Leaves out the general Blackman, whose signature differs, so tests that loop over this list
  // must call it separately.
  std::vector<std::pair<char const*, MkWindow32fFn*>> all() const {
    return {{"Bartlett", f().bartlett}, {"Hann", f().hann}, {"BlackmanStd", f().blackmanStd}};
  }
};

TEST_P(WindowForm, RefusesNullArraysAndFewerThanThreeElements) {
  for (auto const& [name, win] : all()) {
    SCOPED_TRACE(name);
    float v[3] = {5, 6, 7};
    EXPECT_EQ(win(nullptr, 10), mkStsNullPtrErr);
    // Both arguments are bad here, which pins the order of the checks: null is reported before the
    // length.
    EXPECT_EQ(win(nullptr, 2), mkStsNullPtrErr);
    for (int len : {2, 1, 0, -4}) EXPECT_EQ(win(v, len), mkStsSizeErr);
    EXPECT_EQ(v[0], 5.0f);
    EXPECT_EQ(v[1], 6.0f);
  }
  float v[3] = {5, 6, 7};
  EXPECT_EQ(f().blackman(v, 2, 0.3f), mkStsSizeErr);
  EXPECT_EQ(f().blackman(nullptr, 9, 0.3f), mkStsNullPtrErr);
}

TEST_P(WindowForm, ThreeElementsStoreZeroAtTheEndsAndKeepTheMiddle) {
  for (auto const& [name, win] : all()) {
    SCOPED_TRACE(name);
    // Multiplying the infinity or the NaN at the ends by zero would give NaN, so the +0 bits
    // expected below show that length 3 stores its zeros outright.
    float v[3] = {kInf, floatFromBits(0x7FC00123u), std::nanf("")};
    ASSERT_EQ(win(v, 3), 0);
    EXPECT_EQ(bitsOf(v[0]), 0u);
    EXPECT_EQ(bitsOf(v[1]), 0x7FC00123u);
    EXPECT_EQ(bitsOf(v[2]), 0u);
  }
}

// For n = 5 the Bartlett slope is 2/4 = 0.5, and Hann at index 1 is 0.5 - 0.5 * cos(pi/2) = 0.5.
// Blackman there is (a + 1)/2 + a/2 = a + 0.5, which is 0.34 for a = -0.16.
TEST_P(WindowForm, FiveOnesGiveTheTextbookWindows) {
  std::vector<float> v(5, 1.0f);
  ASSERT_EQ(f().bartlett(v.data(), 5), 0);
  EXPECT_EQ(v, (std::vector<float>{0, 0.5f, 1, 0.5f, 0}));
  v.assign(5, 1.0f);
  ASSERT_EQ(f().hann(v.data(), 5), 0);
  EXPECT_EQ(v, (std::vector<float>{0, 0.5f, 1, 0.5f, 0}));
  v.assign(5, 1.0f);
  ASSERT_EQ(f().blackmanStd(v.data(), 5), 0);
  EXPECT_EQ(bitsOf(v[0]), 0u);
  EXPECT_EQ(bitsOf(v[4]), 0u);
  EXPECT_EQ(v[2], 1.0f);
  EXPECT_NEAR(v[1], 0.34f, 0.005f);
  EXPECT_EQ(v[1], v[3]);

  // An even length has no middle element of weight 1: indexes 1 and 2 mirror each other. Bartlett
  // gives both one slope step, 2/3, and Hann gives 0.5 - 0.5 * cos(2 pi/3) = 0.75.
  v.assign(4, 1.0f);
  ASSERT_EQ(f().bartlett(v.data(), 4), 0);
  float const s = static_cast<float>(2.0 / 3.0);
  EXPECT_EQ(v, (std::vector<float>{0, s, s, 0}));
  v.assign(4, 1.0f);
  ASSERT_EQ(f().hann(v.data(), 4), 0);
  EXPECT_NEAR(v[1], 0.75f, 1e-6f);
  EXPECT_EQ(v[1], v[2]);
}

// From length 4 on, Bartlett and Hann multiply the ends by zero, so -3 becomes -0 (0x80000000) and
// infinity becomes NaN. Blackman gives +0 for both inputs.
TEST_P(WindowForm, EndsFollowMultiplicationByZeroExceptBlackman) {
  for (int len : {4, 9, 40, 2000}) {
    for (float end : {-3.0f, kInf}) {
      std::vector<float> v(len, 1.0f);
      v[0] = end;
      v[len - 1] = end;
      ASSERT_EQ(f().bartlett(v.data(), len), 0);
      std::vector<float> h(len, 1.0f);
      h[0] = end;
      h[len - 1] = end;
      ASSERT_EQ(f().hann(h.data(), len), 0);
      std::vector<float> b(len, 1.0f);
      b[0] = end;
      b[len - 1] = end;
      ASSERT_EQ(f().blackmanStd(b.data(), len), 0);
      for (float x : {v[0], v[len - 1], h[0], h[len - 1]}) {
        if (end < 0)
          EXPECT_EQ(bitsOf(x), 0x80000000u) << len;
        else
          EXPECT_TRUE(std::isnan(x)) << len;
      }
      EXPECT_EQ(bitsOf(b[0]), 0u);
      EXPECT_EQ(bitsOf(b[len - 1]), 0u);
    }
  }
}

TEST_P(WindowForm, OddLengthsKeepTheMiddleBitForBit) {
  for (int len : {5, 7, 9, 11, 1025, 1283}) {
    for (auto const& [name, win] : all()) {
      std::vector<float> v(len, 2.0f);
      v[len / 2] = floatFromBits(0x7F800F00u);  // a signalling NaN would show any arithmetic
      ASSERT_EQ(win(v.data(), len), 0);
      // Even a multiplication by 1 would quiet this NaN and turn its bits into 0x7FC00F00.
      EXPECT_EQ(bitsOf(v[len / 2]), 0x7F800F00u) << name << " " << len;
    }
  }
}

// The reference follows the same steps; any other order of operations shows in the last bits.
TEST_P(WindowForm, EveryLengthAndPlacementMatchesTheReference) {
  std::vector<int> lengths;
  for (int n = 4; n <= 48; ++n) lengths.push_back(n);
  for (int n : {100, 1023, 1024, 1025, 1026, 1027, 1280, 1281, 1282, 1283, 1300, 2048, 4097}) lengths.push_back(n);
  struct Pair {
    char const* name;
    MkWindow32fFn *form, *ref;
  };
  const Pair pairs[] = {{"Bartlett", f().bartlett, ref_mksWinBartlett_32f_I},
                        {"Hann", f().hann, ref_mksWinHann_32f_I},
                        {"BlackmanStd", f().blackmanStd, ref_mksWinBlackmanStd_32f_I}};
  // The fixed seed makes the values the same on every run, so a reported mismatch can be
  // reproduced.
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> val(-4.0f, 4.0f);
  for (Pair const& p : pairs) {
    for (int n : lengths) {
      for (std::size_t off : {0u, 4u, 8u, 12u, 2u}) {
        GuardedBuffer<float> got(n, off), want(n, off);
        for (int i = 0; i < n; ++i) got.put(i, val(rng));
        // The copy must come before either call, since both overwrite their input. Both buffers
        // also share the same offset.
        std::memcpy(want.data(), got.data(), std::size_t(n) * 4);
        ASSERT_EQ(p.form(got.data(), n), 0);
        ASSERT_EQ(p.ref(want.data(), n), 0);
        ASSERT_TRUE(got.guardsIntact());
        for (int i = 0; i < n; ++i) {
          ASSERT_EQ(bitsOf(got.get(i)), bitsOf(want.get(i)))
              << p.name << " n " << n << " offset " << off << " element " << i << ": " << got.get(i) << " instead of "
              << want.get(i);
        }
      }
    }
  }
  // The general Blackman with other parameters, on both sides of its switch.
  for (float alpha : {0.0f, 0.25f, -0.5f}) {
    // Half of 1025 is 512 and half of 1026 is 513, so the last two lengths fall on either side of
    // the switch.
    for (int n : {6, 13, 1025, 1026}) {
      std::vector<float> got(n), want(n);
      for (int i = 0; i < n; ++i) got[i] = want[i] = val(rng);
      ASSERT_EQ(f().blackman(got.data(), n, alpha), 0);
      ASSERT_EQ(ref_mksWinBlackman_32f_I(want.data(), n, alpha), 0);
      EXPECT_EQ(mktest::firstBitDifference(got.data(), want.data(), n), -1) << alpha << " " << n;
    }
  }
}

// Both sides of every switch stay within rounding of the closed formulas.
TEST_P(WindowForm, WeightsStayCloseToTheClosedForms) {
  double const pi2 = 6.283185307179586;
  for (int n : {4, 5, 64, 1024, 1025, 1026, 1027, 1280, 1281, 1282, 1300, 4096}) {
    std::vector<float> bt(n, 1.0f), hn(n, 1.0f), bk(n, 1.0f);
    ASSERT_EQ(f().bartlett(bt.data(), n), 0);
    ASSERT_EQ(f().hann(hn.data(), n), 0);
    ASSERT_EQ(f().blackmanStd(bk.data(), n), 0);
    double const a = double(kMksBlackmanStdAlpha);
    // The ends are skipped because the tests above pin them exactly.
    for (int k = 1; k < n - 1; ++k) {
      // Distance to the nearer end, as the weights are symmetric: for n = 5, k = 3 gives kk = 1,
      // the same weight as k = 1.
      int const kk = k < n / 2 ? k : n - 1 - k;
      double const x = pi2 * kk / (n - 1);
      double const wantB = (n % 2 == 1 && k == n / 2) ? 1.0 : 2.0 * kk / (n - 1);
      double const wantH = (n % 2 == 1 && k == n / 2) ? 1.0 : 0.5 - 0.5 * std::cos(x);
      double const wantK = (n % 2 == 1 && k == n / 2) ? 1.0 : (a + 1) / 2 - 0.5 * std::cos(x) - a / 2 * std::cos(2 * x);
      // The tolerance grows with the distance from the end, leaving room for rounding that builds
      // up in a running sum: at kk = 640 it is 2e-7 * 81, about 1.6e-5.
      ASSERT_NEAR(bt[k], wantB, 2e-7 * (1 + kk / 8.0)) << "Bartlett n " << n << " k " << k;
      ASSERT_NEAR(hn[k], wantH, 4e-6) << "Hann n " << n << " k " << k;
      ASSERT_NEAR(bk[k], wantK, 4e-6) << "Blackman n " << n << " k " << k;
    }
  }
}

TEST_P(WindowForm, LongBartlettWeightsAreExactMultiplesOfTheSlope) {
  // h = 650: extended running sum, exactly k * s before the single rounding.
  int const n = 1300;
  std::vector<float> v(n, 1.0f);
  ASSERT_EQ(f().bartlett(v.data(), n), 0);
  float const s = static_cast<float>(2.0 / (n - 1));
  for (int k = 0; k < n / 2; ++k) {
    // k stays below 650 and needs at most 10 bits, and s has 24, so the product fits a long double
    // exactly and the cast is the only rounding. A sum kept in float would round at each step and
    // drift from this.
    ASSERT_EQ(v[k], static_cast<float>(static_cast<long double>(k) * s)) << k;
    ASSERT_EQ(v[n - 1 - k], v[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowForm, mktest::formRange(), mktest::formParamName);

TEST(WindowDispatch, EntriesReachTheChosenForm) {
  // Index 0 is included although formsOf has no case of its own for it. The expected values hold
  // whichever form runs, so the same checks serve every index the processor supports.
  for (int index = 0; index < 4; ++index) {
    if (!mktest::cpuHas(index)) continue;
    mktest::ScopedJumpIndex scoped(index);
    std::vector<float> v(5, 1.0f);
    EXPECT_EQ(mksWinHann_32f_I(v.data(), 5), 0);
    EXPECT_EQ(v[1], 0.5f);
    EXPECT_EQ(mksWinBartlett_32f_I(v.data(), 2), mkStsSizeErr);
    v.assign(5, 1.0f);
    EXPECT_EQ(mksWinBartlett_32f_I(v.data(), 5), 0);
    EXPECT_EQ(v[3], 0.5f);
    v.assign(5, 1.0f);
    EXPECT_EQ(mksWinBlackmanStd_32f_I(v.data(), 5), 0);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[2], 1.0f);
    EXPECT_EQ(mksWinBlackmanStd_32f_I(nullptr, 5), mkStsNullPtrErr);
  }
}

}  // namespace
}  // namespace windowtest
