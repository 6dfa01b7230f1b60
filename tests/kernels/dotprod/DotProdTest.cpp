// Float dot product: checks, the summation order of short and long vectors, and every form
// against the model of its lane plan at every byte placement of both sources.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "KernelTestUtil.h"
#include "kernels/dotprod/DotProdRef.h"
#include "kernels/mksDotProd.h"

namespace dotprodtest {
namespace {

using mktest::bitsOf;
using mktest::GuardedBuffer;

MkDotProd32fFn* formOf(int index) {
  return mktest::pick(index, w7_mksDotProd_32f, v8_mksDotProd_32f, p8_mksDotProd_32f);
}
MkDotProd32fFn* modelOf(int index) { return index == 1 ? ref_w7_mksDotProd_32f : ref_mksDotProd_32f; }

class DotProdForm : public mktest::FormTest {
protected:
  MkDotProd32fFn* dot() const { return formOf(GetParam()); }
};

TEST_P(DotProdForm, ChecksPointersBeforeTheLengthAndWritesNothingOnError) {
  float const x[2] = {1, 2};
  float out = 42.0f;
  EXPECT_EQ(dot()(nullptr, x, 2, &out), mkStsNullPtrErr);
  EXPECT_EQ(dot()(x, nullptr, 2, &out), mkStsNullPtrErr);
  EXPECT_EQ(dot()(x, x, 2, nullptr), mkStsNullPtrErr);
  EXPECT_EQ(dot()(x, x, 0, nullptr), mkStsNullPtrErr);
  EXPECT_EQ(dot()(x, x, 0, &out), mkStsSizeErr);
  EXPECT_EQ(dot()(x, x, -3, &out), mkStsSizeErr);
  EXPECT_EQ(out, 42.0f);
}

TEST_P(DotProdForm, ShortVectorsSumEvenAndOddProductsApart) {
  float out = 1.0f;
  float const negZero[1] = {-0.0f}, one[1] = {1.0f};
  ASSERT_EQ(dot()(negZero, one, 1, &out), 0);
  EXPECT_EQ(bitsOf(out), 0u);  // +0.0 + -0.0

  float const x[3] = {1, 2, 3}, ones[3] = {1, 1, 1};
  ASSERT_EQ(dot()(x, ones, 3, &out), 0);
  EXPECT_EQ(out, 6.0f);
  // (p1 + p2) + p0: 1 + 2^24 rounds back to 2^24, so the result is 2^24, not 2^24 + 2.
  float const y[3] = {1, 1, 0x1p24f};
  ASSERT_EQ(dot()(y, ones, 3, &out), 0);
  EXPECT_EQ(out, 0x1p24f);
  // Odd length: the last product joins the odd sum. E = 2^24, O = (1 + 0) + 1 = 2; had it
  // joined E, both ones would have been lost against 2^24.
  float const z[5] = {0x1p24f, 1, 0, 0, 1};
  float const ones5[5] = {1, 1, 1, 1, 1};
  ASSERT_EQ(dot()(z, ones5, 5, &out), 0);
  EXPECT_EQ(out, 0x1p24f + 2.0f);
}

TEST_P(DotProdForm, AlignedSixteenPutsEachProductInItsOwnLane) {
  alignas(16) float x[16], ones[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = std::ldexp(1.0f + float(i) / 16.0f, (i * 7) % 30 - 15);
    ones[i] = 1.0f;
  }
  float t[4];
  for (int j = 0; j < 4; ++j) t[j] = (x[j] + x[j + 4]) + (x[j + 8] + x[j + 12]);
  float out = 0;
  ASSERT_EQ(dot()(x, ones, 16, &out), 0);
  EXPECT_EQ(bitsOf(out), bitsOf((t[1] + t[3]) + (t[0] + t[2])));
}

TEST_P(DotProdForm, InfinitiesAndNaNsPropagate) {
  std::vector<float> a(40, 1.0f), b(40, 2.0f);
  float out = 0;
  a[17] = std::numeric_limits<float>::infinity();
  ASSERT_EQ(dot()(a.data(), b.data(), 40, &out), 0);
  EXPECT_EQ(out, std::numeric_limits<float>::infinity());
  b[3] = 0.0f;
  a[3] = std::numeric_limits<float>::infinity();  // inf * 0
  ASSERT_EQ(dot()(a.data(), b.data(), 40, &out), 0);
  EXPECT_TRUE(std::isnan(out));
}

// Values whose sums round differently in every order.
void fill(std::mt19937& rng, GuardedBuffer<float>& buf, int n) {
  std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
  std::uniform_int_distribution<int> expo(-12, 12);
  for (int i = 0; i < n; ++i) buf.put(i, std::ldexp(mant(rng), expo(rng)));
}

TEST_P(DotProdForm, EveryPlacementFollowsItsLanePlan) {
  std::vector<int> lengths;
  for (int n = 1; n <= 40; ++n) lengths.push_back(n);
  for (int n : {47, 48, 63, 64, 65, 100, 255, 1000, 1001}) lengths.push_back(n);
  std::mt19937 rng(7);
  for (std::size_t o1 = 0; o1 < 16; ++o1) {
    for (std::size_t o2 = 0; o2 < 16; ++o2) {
      for (int n : lengths) {
        GuardedBuffer<float> a(n, o1), b(n, o2);
        fill(rng, a, n);
        fill(rng, b, n);
        float got = 0, want = 0;
        ASSERT_EQ(dot()(a.data(), b.data(), n, &got), 0);
        ASSERT_EQ(modelOf(GetParam())(a.data(), b.data(), n, &want), 0);
        ASSERT_EQ(bitsOf(got), bitsOf(want))
            << "n " << n << " offsets " << o1 << ", " << o2 << ": " << got << " instead of " << want;
      }
    }
  }
}

// src1 two bytes off a 4-byte boundary: the SSSE3 plan sums pairs only (A1 + A0); the SSE2 plan
// aligns src2 and runs blocks of 12.
TEST_P(DotProdForm, SourceOffAFourByteBoundary) {
  int const n = 16;
  GuardedBuffer<float> a(n, 2), b(n, 0);
  std::mt19937 rng(3);
  fill(rng, a, n);
  fill(rng, b, n);
  float p[n];
  for (int i = 0; i < n; ++i) p[i] = a.get(i) * b.get(i);
  float want;
  if (GetParam() == 1) {
    float lane[3][4] = {};
    for (int j = 0; j < 12; ++j) lane[j / 4][j % 4] += p[j];
    lane[0][0] += p[12];
    lane[0][1] += p[13];
    lane[0][0] += p[14];
    lane[0][1] += p[15];
    float t[4];
    for (int j = 0; j < 4; ++j) t[j] = (lane[0][j] + lane[1][j]) + (lane[2][j] + 0.0f);
    want = (t[1] + t[3]) + (t[0] + t[2]);
  } else {
    float even = 0.0f, odd = 0.0f;
    for (int i = 0; i < n; i += 2) {
      even += p[i];
      odd += p[i + 1];
    }
    want = odd + even;
  }
  float got = 0;
  ASSERT_EQ(dot()(a.data(), b.data(), n, &got), 0);
  EXPECT_EQ(bitsOf(got), bitsOf(want));
}

INSTANTIATE_TEST_SUITE_P(Forms, DotProdForm, mktest::formRange(), mktest::formParamName);

// The plans really differ: over a few data sets, the same data 4 bytes off gives other last bits
// in both builds, while every result stays close to the exact sum.
TEST(DotProdPlans, PlacementChangesTheLastBits) {
  int const n = 1000;
  int differW7 = 0, differV8 = 0, differBuilds = 0;
  for (unsigned seed = 0; seed < 10; ++seed) {
    GuardedBuffer<float> a0(n, 0), b0(n, 0), a4(n, 0), b4(n, 4);
    std::mt19937 rng(seed);
    fill(rng, a0, n);
    fill(rng, b0, n);
    std::memcpy(a4.data(), a0.data(), n * 4);
    std::memcpy(b4.data(), b0.data(), n * 4);
    float aligned = 0, w7 = 0, v8 = 0;
    ASSERT_EQ(ref_mksDotProd_32f(a0.data(), b0.data(), n, &aligned), 0);
    ASSERT_EQ(ref_w7_mksDotProd_32f(a4.data(), b4.data(), n, &w7), 0);
    ASSERT_EQ(ref_mksDotProd_32f(a4.data(), b4.data(), n, &v8), 0);
    differW7 += bitsOf(aligned) != bitsOf(w7);
    differV8 += bitsOf(aligned) != bitsOf(v8);
    differBuilds += bitsOf(w7) != bitsOf(v8);
    double exact = 0, magnitude = 0;
    for (int i = 0; i < n; ++i) {
      exact += double(a0.get(i)) * double(b0.get(i));
      magnitude += std::fabs(double(a0.get(i)) * double(b0.get(i)));
    }
    // A float sum of n terms errs by at most about n * 2^-24 of their magnitude.
    for (float r : {aligned, w7, v8}) EXPECT_NEAR(r, exact, n * 0x1p-24 * magnitude);
  }
  EXPECT_GT(differW7, 0);
  EXPECT_GT(differV8, 0);
  EXPECT_GT(differBuilds, 0);
}

TEST(DotProdDispatch, EntryReachesTheChosenForm) {
  int const n = 200;
  GuardedBuffer<float> a(n, 0), b(n, 4);
  std::mt19937 rng(23);
  fill(rng, a, n);
  fill(rng, b, n);
  for (int index = 0; index < 4; ++index) {
    if (!mktest::cpuHas(index)) continue;
    mktest::ScopedJumpIndex scoped(index);
    float got = 0, want = 0;
    ASSERT_EQ(mksDotProd_32f(a.data(), b.data(), n, &got), 0);
    modelOf(index <= 1 ? 1 : index)(a.data(), b.data(), n, &want);
    EXPECT_EQ(bitsOf(got), bitsOf(want)) << "index " << index;
    EXPECT_EQ(mksDotProd_32f(a.data(), nullptr, n, &got), mkStsNullPtrErr);
  }
}

}  // namespace
}  // namespace dotprodtest
