// Reciprocal and square root in every form: special values, statuses, block and tail paths,
// in-place calls and accuracy.
#include <gtest/gtest.h>

#include "VMathTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace vmathinvsqrttest {
using namespace vmtest;
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();

class VMathInv : public mktest::FormTest {};
class VMathSqrt : public mktest::FormTest {};

TEST_P(VMathInv, SpecialValuesAndStatus) {
  MkInv64fFn* const inv = kInvForms[GetParam()];
  const struct {
    std::vector<double> x;
    std::vector<double> expected;
    int status;
  } cases[] = {
      {{2, 0.0, -0.0, 4}, {0.5, kInf, -kInf, 0.25}, mkStsSingularity},
      {{4, kInf, -kInf}, {0.25, 0.0, -0.0}, mkStsNoErr},
      {{1, 2, 4, 8, -0.0}, {1, 0.5, 0.25, 0.125, -kInf}, mkStsSingularity},  // odd last element
      {{0.0}, {kInf}, mkStsSingularity},
      // The smallest denormal's reciprocal overflows without a report.
      {{4.9406564584124654e-324, 8}, {kInf, 0.125}, mkStsNoErr},
  };
  for (auto const& c : cases) {
    std::vector<double> out(c.x.size());
    EXPECT_EQ(inv(c.x.data(), out.data(), static_cast<int>(c.x.size())), c.status);
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(bitsOf(out[i]), bitsOf(c.expected[i])) << "element " << i << " of x = " << c.x[i];
    }
  }
  // A NaN stays a NaN (quiet, payload kept) without a status.
  double nan[2] = {mkv::doubleOf(0x7FF0000000000123ull), 1.0}, out[2];
  EXPECT_EQ(inv(nan, out, 2), mkStsNoErr);
  EXPECT_EQ(bitsOf(out[0]), 0x7FF8000000000123ull);
}

// The division is IEEE's: every element equals 1.0/x bit for bit, in blocks and in the tail,
// out of place and in place.
TEST_P(VMathInv, EqualsIeeeDivisionEverywhere) {
  MkInv64fFn* const inv = kInvForms[GetParam()];
  std::mt19937_64 rng(7);
  int const n = 4099 / kSweepScale;
  std::vector<double> x(n), out(n);
  for (double& v : x) v = mkv::doubleOf(rng());  // every class: normals, denormals, zeros are rare, NaNs
  x[5] = 0.0;
  x[n - 1] = -0.0;
  EXPECT_EQ(inv(x.data(), out.data(), n), mkStsSingularity);
  for (int i = 0; i < n; ++i) {
    double const expected = 1.0 / x[i];
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(out[i])) << i;
    else
      ASSERT_EQ(bitsOf(out[i]), bitsOf(expected)) << "x = " << x[i];
  }
  std::vector<double> inPlace = x;
  EXPECT_EQ(inv(inPlace.data(), inPlace.data(), n), mkStsSingularity);
  EXPECT_EQ(std::memcmp(inPlace.data(), out.data(), n * sizeof(double)), 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, VMathInv, mktest::formRange(), formParamName);

TEST_P(VMathSqrt, SpecialValuesAndStatusAtEveryPosition) {
  MkUnary32fFn* const sqrtForm = kSqrtForms[GetParam()];
  const struct {
    std::uint32_t x;
    std::uint32_t expected;
    int status;
  } cases[] = {
      {0x40800000u, 0x40000000u, mkStsNoErr},   // 4 -> 2
      {0x00000000u, 0x00000000u, mkStsNoErr},   // 0
      {0x80000000u, 0x80000000u, mkStsNoErr},   // -0 -> -0
      {0x7F800000u, 0x7F800000u, mkStsNoErr},   // +inf
      {0xBF800000u, 0xFFC00000u, mkStsDomain},  // -1
      {0xFF800000u, 0xFFC00000u, mkStsDomain},  // -inf
      {0x80000001u, 0xFFC00000u, mkStsDomain},  // negative denormal
      {0x7F800001u, 0x7FC00001u, mkStsNoErr},   // signalling NaN made quiet
      {0xFFC01234u, 0xFFC01234u, mkStsNoErr},   // quiet NaN kept
      {0x00000001u, mkv::bitsOf(static_cast<float>(std::sqrt(0x1p-149))), mkStsNoErr},
      {0x3F800000u, 0x3F800000u, mkStsNoErr},  // 1
  };
  // Each case at each position of arrays of 8 (a block), 19 (blocks and a tail) and 3 (tail).
  for (auto const& c : cases) {
    for (int n : {3, 8, 19}) {
      for (int pos = 0; pos < n; ++pos) {
        std::vector<float> x(n, 16.0f), out(n);
        x[pos] = mkv::floatOf(c.x);
        ASSERT_EQ(sqrtForm(x.data(), out.data(), n), c.status)
            << std::hex << "x bits " << c.x << std::dec << " at " << pos << " of " << n;
        ASSERT_EQ(bitsOf(out[pos]), c.expected)
            << std::hex << "x bits " << c.x << std::dec << " at " << pos << " of " << n;
        for (int i = 0; i < n; ++i) {
          if (i != pos) {
            ASSERT_EQ(out[i], 4.0f) << i;
          }
        }
      }
    }
  }
}

TEST_P(VMathSqrt, NegativeInTheMiddleOfNineLeavesTheOthersOrdinary) {
  MkUnary32fFn* const sqrtForm = kSqrtForms[GetParam()];
  float x[9] = {2, 3, -5, 7, 11, 13, 17, 19, 23}, out[9], one[9];
  EXPECT_EQ(sqrtForm(x, out, 9), mkStsDomain);
  EXPECT_EQ(bitsOf(out[2]), 0xFFC00000u);
  for (int i = 0; i < 9; ++i) {
    if (i == 2) continue;
    EXPECT_EQ(sqrtForm(&x[i], &one[i], 1), mkStsNoErr);
    EXPECT_EQ(out[i], one[i]) << i;  // same result as the element alone
    EXPECT_LE(ulpError(out[i], std::sqrt(static_cast<double>(x[i]))), 1.0) << i;
  }
}

// The block formula and the element routine agree: every element's result is the same whether it
// is computed in a clean block, in a block redone element by element (because of a negative
// neighbour), or in the tail. In place gives the same too.
TEST_P(VMathSqrt, BlockFallbackAndTailAgree) {
  MkUnary32fFn* const sqrtForm = kSqrtForms[GetParam()];
  std::mt19937_64 rng(11);
  int const n = 1003;
  std::vector<float> x(n);
  for (float& v : x) v = mkv::floatOf(static_cast<std::uint32_t>(rng()) & 0x7FFFFFFFu);  // positive, all classes
  std::vector<float> clean(n), alone(n), poisoned(n);
  sqrtForm(x.data(), clean.data(), n);
  for (int i = 0; i < n; ++i) sqrtForm(&x[i], &alone[i], 1);
  std::vector<float> y = x;
  for (int i = 0; i < n; i += 8) y[i] = -1.0f;  // sends every block to the element routine
  EXPECT_EQ(sqrtForm(y.data(), poisoned.data(), n), mkStsDomain);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(bitsOf(clean[i]), bitsOf(alone[i])) << "x bits " << std::hex << bitsOf(x[i]);
    if (i % 8 != 0) {
      ASSERT_EQ(bitsOf(poisoned[i]), bitsOf(clean[i])) << "x bits " << std::hex << bitsOf(x[i]);
    }
  }
  std::vector<float> inPlace = x;
  sqrtForm(inPlace.data(), inPlace.data(), n);
  EXPECT_EQ(std::memcmp(inPlace.data(), clean.data(), n * sizeof(float)), 0);
}

// Worst error against the exact root, over positive normals and denormals. The p8 form is the
// hardware's correctly rounded root; the estimate-based forms stay within the bound measured over
// every positive float (w7 0.8890 ulp, v8 0.9630 ulp).
TEST_P(VMathSqrt, Accuracy) {
  int const form = GetParam();
  double const bound[3] = {0.8890, 0.9630, 0.5};
  std::mt19937_64 rng(13);
  int const n = (1 << 21) / kSweepScale;
  std::vector<float> x(n), out(n);
  for (int i = 0; i < n; ++i) {
    std::uint32_t b = static_cast<std::uint32_t>(rng()) % 0x7F800000u;
    if (i % 64 == 0) b &= 0x007FFFFFu;  // some denormals
    x[i] = mkv::floatOf(b);
  }
  // The worst cases found by the exhaustive run, and the ends of the range.
  const std::uint32_t extremes[] = {0x00136156u, 0x0083CFACu, 0x7F7FFFFFu, 0x00800000u,
                                    0x007FFFFFu, 0x00000001u, 0x3F800001u};
  for (size_t k = 0; k < std::size(extremes); ++k) x[k * 7 + 3] = mkv::floatOf(extremes[k]);
  ASSERT_EQ(kSqrtForms[form](x.data(), out.data(), n), mkStsNoErr);
  double worst = 0;
  float worstX = 0;
  for (int i = 0; i < n; ++i) {
    double const err = ulpError(out[i], std::sqrt(static_cast<double>(x[i])));
    if (err > worst) {
      worst = err;
      worstX = x[i];
    }
    if (form == 3) {
      ASSERT_EQ(out[i], std::sqrt(x[i])) << x[i];
    }
  }
  RecordProperty("worst_ulp", std::to_string(worst));
  std::printf("[ sqrt %s ] worst error %.4f ulp at %a\n", formName(form), worst, worstX);
  EXPECT_LE(worst, bound[form - 1]) << "at x = " << worstX;
}

INSTANTIATE_TEST_SUITE_P(Forms, VMathSqrt, mktest::formRange(), formParamName);

}  // namespace
}  // namespace vmathinvsqrttest
