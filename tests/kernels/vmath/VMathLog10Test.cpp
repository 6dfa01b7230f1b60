// Decimal logarithm in every form: exact powers of ten, poles, domain errors, denormals, NaN
// payloads, the status of mixed calls, block and tail, in-place calls and accuracy.
#include <gtest/gtest.h>

#include "VMathTestSupport.h"
#include "kernels/vmath/VMathLog10.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace vmathlog10test {
using namespace vmtest;
namespace {

constexpr mktest::FormTable<MkUnary32fFn*> kLog10Forms{w7_mksLog10_32f_A24, v8_mksLog10_32f_A24, p8_mksLog10_32f_A24};

constexpr std::uint32_t kDivideByZeroFlag = 0x04u, kInvalidFlag = 0x01u;

float f(std::uint32_t b) { return mkv::floatOf(b); }

double log10Ref(float x) { return static_cast<double>(log10l(static_cast<long double>(x))); }

class VMathLog10 : public mktest::FormTest {};

// The powers of ten that floats hold exactly give exact integers, in blocks and in the tail;
// the nearest floats to the negative powers give the negative integers.
TEST_P(VMathLog10, PowersOfTenAreExact) {
  MkUnary32fFn* const log10 = kLog10Forms[GetParam()];
  std::vector<float> x, expected;
  for (int k = 0; k <= 10; ++k) {
    x.push_back(static_cast<float>(std::pow(10.0, k)));
    expected.push_back(static_cast<float>(k));
  }
  for (int k = 1; k <= 38; ++k) {
    x.push_back(static_cast<float>(std::pow(10.0, -k)));
    expected.push_back(static_cast<float>(-k));
  }
  std::vector<float> out(x.size());
  ASSERT_EQ(log10(x.data(), out.data(), static_cast<int>(x.size())), mkStsNoErr);
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(out[i], expected[i]) << x[i];
    float alone;
    log10(&x[i], &alone, 1);
    EXPECT_EQ(bitsOf(alone), bitsOf(out[i])) << x[i];
  }
  EXPECT_EQ(bitsOf(out[0]), 0u);  // log10(1) is +0
}

TEST_P(VMathLog10, SpecialInputs) {
  MkUnary32fFn* const log10 = kLog10Forms[GetParam()];
  const struct {
    std::uint32_t x, expected;
    int status;
    std::uint32_t flag;
  } cases[] = {
      {0x00000000u, 0xFF800000u, mkStsSingularity, kDivideByZeroFlag},
      {0x80000000u, 0xFF800000u, mkStsSingularity, kDivideByZeroFlag},
      {0xBF800000u, 0xFFC00000u, mkStsDomain, kInvalidFlag},  // -1
      {0xFF800000u, 0xFFC00000u, mkStsDomain, kInvalidFlag},  // -inf
      {0x80000001u, 0xFFC00000u, mkStsDomain, kInvalidFlag},  // a negative denormal
      {0xFF7FFFFFu, 0xFFC00000u, mkStsDomain, kInvalidFlag},
      {0x7F800000u, 0x7F800000u, mkStsNoErr, 0},
      {0x7FC12345u, 0x7FC12345u, mkStsNoErr, 0},
      {0xFFC00001u, 0xFFC00001u, mkStsNoErr, 0},
      {0x7F800001u, 0x7F800001u, mkStsNoErr, kInvalidFlag},  // kept signalling, flag raised
      {0xFFA00000u, 0xFFA00000u, mkStsNoErr, kInvalidFlag},
  };
  for (auto const& c : cases) {
    float alone;
    {
      MxcsrGuard csr(kMxcsrDefault);
      float const x = f(c.x);
      EXPECT_EQ(log10(&x, &alone, 1), c.status) << std::hex << c.x;
      if (c.flag != 0)
        EXPECT_NE(_mm_getcsr() & c.flag, 0u) << std::hex << c.x;
      else
        EXPECT_EQ(_mm_getcsr() & (kInvalidFlag | kDivideByZeroFlag), 0u) << std::hex << c.x;
    }
    EXPECT_EQ(bitsOf(alone), c.expected) << std::hex << c.x;
    std::vector<float> v(16, 2.0f), out(16);
    v[6] = f(c.x);
    EXPECT_EQ(log10(v.data(), out.data(), 16), c.status) << std::hex << c.x;
    EXPECT_EQ(bitsOf(out[6]), c.expected) << std::hex << c.x;
    for (int i = 0; i < 16; ++i) {
      if (i != 6) {
        EXPECT_LE(ulpError(out[i], log10Ref(2.0f)), 1.0) << i;
      }
    }
  }
}

// Denormals are scaled by 2^23 and corrected: the smallest gives about -44.85.
TEST_P(VMathLog10, Denormals) {
  MkUnary32fFn* const log10 = kLog10Forms[GetParam()];
  const std::uint32_t xs[] = {0x00000001u, 0x00000002u, 0x00000003u, 0x00012345u, 0x00400000u,
                              0x007FFFFFu, 0x00800000u, 0x00000100u, 0x00000001u};
  float x[9], out[9];
  for (int i = 0; i < 9; ++i) x[i] = f(xs[i]);
  ASSERT_EQ(log10(x, out, 9), mkStsNoErr);
  for (int i = 0; i < 9; ++i) EXPECT_LE(ulpError(out[i], log10Ref(x[i])), 1.0) << std::hex << xs[i];
  EXPECT_NEAR(out[0], -44.853470, 1e-5);
  EXPECT_EQ(bitsOf(out[8]), bitsOf(out[0]));  // tail and block alike
}

// The last reporting element decides, in blocks and in the tail.
TEST_P(VMathLog10, PoleAndDomainErrorInOneCallReturnTheLastReport) {
  MkUnary32fFn* const log10 = kLog10Forms[GetParam()];
  for (int offset : {0, 8}) {
    std::vector<float> x(13, 5.0f), out(13);
    x[offset + 1] = 0.0f;
    x[offset + 3] = -1.0f;
    EXPECT_EQ(log10(x.data(), out.data(), 13), mkStsDomain) << offset;
    std::swap(x[offset + 1], x[offset + 3]);
    EXPECT_EQ(log10(x.data(), out.data(), 13), mkStsSingularity) << offset;
    EXPECT_EQ(bitsOf(out[offset + 1]), 0xFFC00000u);
    EXPECT_EQ(bitsOf(out[offset + 3]), 0xFF800000u);
  }
}

// Every element gets the same bits alone (tail) as in a block, in place or not, and the three
// forms agree bit for bit.
TEST_P(VMathLog10, BlockTailInPlaceAndFormsAgree) {
  int const form = GetParam();
  std::mt19937_64 rng(29);
  int const n = 8192 / kSweepScale + 5;
  std::vector<float> x(n), out(n), w7(n);
  for (float& v : x) v = static_cast<float>(logUniform(rng, 1e-44, 3e38, false));
  x[17] = -3.0f;
  int const st = kLog10Forms[form](x.data(), out.data(), n);
  EXPECT_EQ(st, mkStsDomain);
  kLog10Forms.w7(x.data(), w7.data(), n);
  EXPECT_EQ(std::memcmp(out.data(), w7.data(), n * sizeof(float)), 0);
  for (int i = 0; i < n; ++i) {
    float alone;
    kLog10Forms[form](&x[i], &alone, 1);
    ASSERT_EQ(bitsOf(alone), bitsOf(out[i])) << x[i];
  }
  std::vector<float> inPlace = x;
  EXPECT_EQ(kLog10Forms[form](inPlace.data(), inPlace.data(), n), st);
  EXPECT_EQ(std::memcmp(inPlace.data(), out.data(), n * sizeof(float)), 0);
}

TEST_P(VMathLog10, ArgumentChecks) {
  MkUnary32fFn* const log10 = kLog10Forms[GetParam()];
  float x[3] = {1, 2, 3}, out[3] = {-1, -1, -1};
  EXPECT_EQ(log10(x, out, 0), mkStsSizeErr);
  EXPECT_EQ(log10(nullptr, nullptr, -2), mkStsSizeErr);
  EXPECT_EQ(log10(nullptr, out, 3), mkStsNullPtrErr);
  EXPECT_EQ(log10(x, nullptr, 3), mkStsNullPtrErr);
  for (float v : out) EXPECT_EQ(v, -1.0f);
}

// Worst error in ulps against log10l. Every positive float was measured: 1.0193 ulp at worst
// (near 0.99, where the table's reciprocal leaves the longest reduced argument), the same bound
// covering denormals; the bound rounds it up.
TEST(VMathLog10Accuracy, WorstErrorPerRange) {
  const struct {
    char const* name;
    double lo, hi;
  } ranges[] = {
      {"[0.5, 2]", 0.5, 2.0},
      {"normal floats", 1.2e-38, 3.4e38},
      {"denormals", 1.5e-45, 1.1e-38},
  };
  std::mt19937_64 rng(31);
  int const n = (1 << 21) / kSweepScale;
  for (auto const& r : ranges) {
    std::vector<float> x(n), out(n);
    for (float& v : x) v = static_cast<float>(logUniform(rng, r.lo, r.hi, false));
    ASSERT_EQ(kLog10Forms.w7(x.data(), out.data(), n), mkStsNoErr);
    double worst = 0;
    float at = 0;
    for (int i = 0; i < n; ++i) {
      double const e = ulpError(out[i], log10Ref(x[i]));
      if (e > worst) {
        worst = e;
        at = x[i];
      }
    }
    std::printf("[ log10_32f %-14s ] %.4f ulp at %a\n", r.name, worst, at);
    EXPECT_LE(worst, 1.02) << r.name;
  }
}

TEST(VMathLog10Dispatch, EntryFollowsTheIndex) {
  int const savedIndex = mkJumpIndexForMergedLibs;
  float const x[2] = {100.0f, 0.0f};
  for (int index = 0; index < 4; ++index) {
    mkJumpIndexForMergedLibs = index;
    float out[2];
    EXPECT_EQ(mksLog10_32f_A24(x, out, 2), mkStsSingularity) << index;
    EXPECT_EQ(out[0], 2.0f) << index;
    EXPECT_EQ(mksLog10_32f_A24(x, nullptr, 1), mkStsNullPtrErr) << index;
  }
  mkJumpIndexForMergedLibs = savedIndex;
}

INSTANTIATE_TEST_SUITE_P(Forms, VMathLog10, mktest::formRange(), formParamName);

}  // namespace
}  // namespace vmathlog10test
