// Exponential in every form: special values, the overflow and underflow thresholds to the bit
// with their statuses and flags, the status of mixed calls, block and tail, in-place calls and
// accuracy.
#include <gtest/gtest.h>

#include "VMathTestSupport.h"
#include "kernels/vmath/VMathExp.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace vmathexptest {
using namespace vmtest;
namespace {

constexpr mktest::FormTable<MkUnary32fFn*> kExpForms{w7_mksExp_32f_A24, v8_mksExp_32f_A24, p8_mksExp_32f_A24};

constexpr std::uint32_t kOverflowFlag = 0x08u, kUnderflowFlag = 0x10u, kInvalidFlag = 0x01u;

float f(std::uint32_t b) { return mkv::floatOf(b); }

double expRef(float x) { return static_cast<double>(expl(static_cast<long double>(x))); }

class VMathExp : public mktest::FormTest {};

// Each argument alone (tail) and in a block of eight ordinary elements.
template <class Check>
void atBothPositions(MkUnary32fFn* exp, float x, Check check) {
  float alone;
  int const st1 = exp(&x, &alone, 1);
  check(st1, alone);
  std::vector<float> v(16, 0.5f), out(16);
  v[5] = x;
  int const st = exp(v.data(), out.data(), 16);
  check(st, out[5]);
  for (int i = 0; i < 16; ++i) {
    if (i != 5) {
      EXPECT_LE(ulpError(out[i], expRef(0.5f)), 1.0) << i;
    }
  }
}

TEST_P(VMathExp, ZeroInfinitiesAndNaNsGiveNoStatus) {
  MkUnary32fFn* const exp = kExpForms[GetParam()];
  const struct {
    std::uint32_t x, expected;
  } cases[] = {
      {0x00000000u, 0x3F800000u}, {0x80000000u, 0x3F800000u}, {0x7F800000u, 0x7F800000u},
      {0xFF800000u, 0x00000000u}, {0x7FC12345u, 0x7FC12345u}, {0x7F800001u, 0x7FC00001u},
      {0xFFA00000u, 0xFFE00000u}, {0x00000001u, 0x3F800000u}, {0x80000001u, 0x3F800000u},
  };
  for (auto const& c : cases) {
    atBothPositions(exp, f(c.x), [&](int st, float r) {
      EXPECT_EQ(st, mkStsNoErr) << std::hex << c.x;
      EXPECT_EQ(bitsOf(r), c.expected) << std::hex << c.x;
    });
  }
}

// The thresholds, each with its neighbour on the other side: overflow from 88.72283935546875,
// the split scaling just below it, the formula's limit 87.3365478515625 on both sides of zero,
// the double-precision underflow range and the flush to +0 from -103.27893829345703.
TEST_P(VMathExp, ThresholdsToTheBit) {
  MkUnary32fFn* const exp = kExpForms[GetParam()];
  const struct {
    std::uint32_t x;
    int status;
    std::uint32_t expected;  // 1 = accurate to an ulp instead of fixed bits
    std::uint32_t flag;      // raised flag when the caller's MXCSR needs no change
  } cases[] = {
      {0x42B17218u, mkStsOverflow, 0x7F800000u, kOverflowFlag},  // 88.72283935546875
      {0x7F7FFFFFu, mkStsOverflow, 0x7F800000u, kOverflowFlag},
      {0x42B17217u, mkStsNoErr, 1, 0},  // ~3.40282e38
      {0x42B17000u, mkStsNoErr, 1, 0},  // 88.72: split scaling
      {0x42B170B5u, mkStsNoErr, 1, 0},  // 88.72013092041016
      {0x42B170B4u, mkStsNoErr, 1, 0},
      {0x42AEAC50u, mkStsNoErr, 1, 0},  // +LIMIT
      {0x42AEAC4Fu, mkStsNoErr, 1, 0},
      {0xC2AEAC4Fu, mkStsNoErr, 0x00800026u, 0},                   // above -LIMIT: normal
      {0xC2AEAC50u, mkStsUnderflow, 0x007FFFE6u, kUnderflowFlag},  // -LIMIT: reported
      {0xC2AF0000u, mkStsUnderflow, 1, kUnderflowFlag},            // -87.5
      {0xC2C80000u, mkStsUnderflow, 0x0000001Bu, kUnderflowFlag},  // -100: a denormal
      {0xC2CE8ED0u, mkStsUnderflow, 0x00000001u, kUnderflowFlag},
      {0xC2CE8ED1u, mkStsUnderflow, 0x00000000u, kUnderflowFlag},  // ZERO_BELOW
      {0xC3000000u, mkStsUnderflow, 0x00000000u, kUnderflowFlag},
      {0xFF7FFFFFu, mkStsUnderflow, 0x00000000u, kUnderflowFlag},
  };
  for (auto const& c : cases) {
    float const x = f(c.x);
    atBothPositions(exp, x, [&](int st, float r) {
      EXPECT_EQ(st, c.status) << std::hex << c.x;
      if (c.expected == 1)
        EXPECT_LE(ulpError(r, expRef(x)), 1.0) << std::hex << c.x;
      else
        EXPECT_EQ(bitsOf(r), c.expected) << std::hex << c.x;
    });
    if (c.flag != 0) {
      MxcsrGuard csr(kMxcsrDefault);
      float r;
      exp(&x, &r, 1);
      EXPECT_NE(_mm_getcsr() & c.flag, 0u) << std::hex << c.x;
    }
  }
}

// The last reporting element decides, whether the two sit in a block or in the tail.
TEST_P(VMathExp, OverflowAndUnderflowInOneCallReturnTheLastReport) {
  MkUnary32fFn* const exp = kExpForms[GetParam()];
  for (int offset : {0, 8}) {
    std::vector<float> x(19, 1.0f), out(19);
    x[offset + 2] = 100.0f;
    x[offset + 5] = -100.0f;
    EXPECT_EQ(exp(x.data(), out.data(), 19), mkStsUnderflow) << offset;
    EXPECT_EQ(bitsOf(out[offset + 2]), 0x7F800000u);
    EXPECT_EQ(bitsOf(out[offset + 5]), 0x0000001Bu);
    std::swap(x[offset + 2], x[offset + 5]);
    EXPECT_EQ(exp(x.data(), out.data(), 19), mkStsOverflow) << offset;
    EXPECT_EQ(bitsOf(out[offset + 5]), 0x7F800000u);
    for (int i : {0, 7, 9, 18}) EXPECT_LE(ulpError(out[i], expRef(1.0f)), 1.0) << i;
  }
}

// A block with an infinity or a NaN is tested before any formula runs on it: no invalid flag.
TEST_P(VMathExp, SpecialBlocksRaiseNoInvalidFlag) {
  MkUnary32fFn* const exp = kExpForms[GetParam()];
  std::vector<float> x(8, 2.0f), out(8);
  x[1] = std::numeric_limits<float>::infinity();
  x[6] = -std::numeric_limits<float>::infinity();
  x[3] = f(0x7FC00000u);
  MxcsrGuard csr(kMxcsrDefault);
  EXPECT_EQ(exp(x.data(), out.data(), 8), mkStsNoErr);
  EXPECT_EQ(_mm_getcsr() & kInvalidFlag, 0u);
  EXPECT_EQ(bitsOf(out[6]), 0u);
}

// Every element gets the same bits alone (tail) as in a block, in place or not, and the three
// forms agree bit for bit, over the formula's range and the special ranges.
TEST_P(VMathExp, BlockTailInPlaceAndFormsAgree) {
  int const form = GetParam();
  std::mt19937_64 rng(19);
  int const n = 8192 / kSweepScale + 3;
  std::vector<float> x(n), out(n), w7(n);
  std::uniform_real_distribution<double> u(-110.0, 90.0);
  for (float& v : x) v = static_cast<float>(u(rng));
  x[40] = 95.0f;  // one special block
  int const st = kExpForms[form](x.data(), out.data(), n);
  EXPECT_NE(st, mkStsNoErr);
  kExpForms.w7(x.data(), w7.data(), n);
  EXPECT_EQ(std::memcmp(out.data(), w7.data(), n * sizeof(float)), 0);
  for (int i = 0; i < n; ++i) {
    float alone;
    kExpForms[form](&x[i], &alone, 1);
    ASSERT_EQ(bitsOf(alone), bitsOf(out[i])) << x[i];
  }
  std::vector<float> inPlace = x;
  EXPECT_EQ(kExpForms[form](inPlace.data(), inPlace.data(), n), st);
  EXPECT_EQ(std::memcmp(inPlace.data(), out.data(), n * sizeof(float)), 0);
}

TEST_P(VMathExp, ArgumentChecks) {
  MkUnary32fFn* const exp = kExpForms[GetParam()];
  float x[3] = {1, 2, 3}, out[3] = {-1, -1, -1};
  EXPECT_EQ(exp(x, out, 0), mkStsSizeErr);
  EXPECT_EQ(exp(nullptr, nullptr, 0), mkStsSizeErr);
  EXPECT_EQ(exp(nullptr, out, 3), mkStsNullPtrErr);
  EXPECT_EQ(exp(x, nullptr, 3), mkStsNullPtrErr);
  for (float v : out) EXPECT_EQ(v, -1.0f);
}

// A caller rounding upward with flush-to-zero gets the round-to-nearest results (denormals
// included) and its MXCSR back, control bits and flags.
TEST_P(VMathExp, CallerRoundingModeDoesNotChangeResults) {
  MkUnary32fFn* const exp = kExpForms[GetParam()];
  std::vector<float> x(11), nearest(11), other(11);
  for (int i = 0; i < 11; ++i) x[i] = -95.0f + 17.3f * static_cast<float>(i);
  int st;
  {
    MxcsrGuard csr(kMxcsrDefault);
    st = exp(x.data(), nearest.data(), 11);
  }
  const std::uint32_t mode = kMxcsrDefault | 0x4000u | kMxcsrFlushToZero | 0x20u;
  MxcsrGuard csr(mode);
  EXPECT_EQ(exp(x.data(), other.data(), 11), st);
  EXPECT_EQ(_mm_getcsr(), mode);
  EXPECT_EQ(std::memcmp(nearest.data(), other.data(), sizeof(float) * 11), 0);
  EXPECT_GT(other[0], 0.0f);  // e^-95, a denormal
}

// Worst error in ulps against expl. Every float was measured: 0.5682 ulp at worst from
// -87.3365 to 88.7228 (the single-precision formula, at 78.98); 0.5137 ulp in the underflow range
// down to -103.2789 (double precision rounded once into the denormals); the flush to +0 from
// -103.27893829345703 on is 1.0 of the denormal spacing at the threshold and is checked to the
// bit elsewhere. The bounds round these up.
TEST(VMathExpAccuracy, WorstErrorPerRange) {
  const struct {
    char const* name;
    double lo, hi;
    double bound;
  } ranges[] = {
      {"|x| < 1", -1.0, 1.0, 0.57},
      {"formula range", -87.3365, 88.7228, 0.57},
      {"underflow range", -103.2789, -87.3366, 0.515},
  };
  std::mt19937_64 rng(23);
  int const n = (1 << 21) / kSweepScale;
  for (auto const& r : ranges) {
    std::vector<float> x(n), out(n);
    std::uniform_real_distribution<double> u(r.lo, r.hi);
    for (float& v : x) v = static_cast<float>(u(rng));
    kExpForms.w7(x.data(), out.data(), n);
    double worst = 0;
    float at = 0;
    for (int i = 0; i < n; ++i) {
      double const e = ulpError(out[i], expRef(x[i]));
      if (e > worst) {
        worst = e;
        at = x[i];
      }
    }
    std::printf("[ exp32f %-16s ] %.4f ulp at %a\n", r.name, worst, at);
    EXPECT_LE(worst, r.bound) << r.name;
  }
}

TEST(VMathExpDispatch, EntryFollowsTheIndex) {
  int const savedIndex = mkJumpIndexForMergedLibs;
  float const x[2] = {0.0f, 89.0f};
  for (int index = 0; index < 4; ++index) {
    mkJumpIndexForMergedLibs = index;
    float out[2];
    EXPECT_EQ(mksExp_32f_A24(x, out, 2), mkStsOverflow) << index;
    EXPECT_EQ(out[0], 1.0f) << index;
    EXPECT_EQ(mksExp_32f_A24(nullptr, out, 0), mkStsSizeErr) << index;
  }
  mkJumpIndexForMergedLibs = savedIndex;
}

INSTANTIATE_TEST_SUITE_P(Forms, VMathExp, mktest::formRange(), formParamName);

}  // namespace
}  // namespace vmathexptest
