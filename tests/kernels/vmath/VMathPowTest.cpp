// Power of two arrays and power by a constant in every form: the special-value table, the
// statuses, the exponent-2 and NaN-exponent ways of the power by a constant, the block and tail
// roads, in-place calls and accuracy.
#include <gtest/gtest.h>

#include "VMathTestSupport.h"
#include "kernels/vmath/VMathPow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace vmathpowtest {
using namespace vmtest;
namespace {

constexpr mktest::FormTable<MkPow32fFn*> kPowForms{w7_mksPow_32f_A24, v8_mksPow_32f_A24, p8_mksPow_32f_A24};
constexpr mktest::FormTable<MkPowx32fFn*> kPowxForms{w7_mksPowx_32f_A24, v8_mksPowx_32f_A24, p8_mksPowx_32f_A24};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::uint32_t kPlusInf = 0x7F800000u, kMinusInf = 0xFF800000u;
constexpr std::uint32_t kPlusZero = 0u, kMinusZero = 0x80000000u, kOneBits = 0x3F800000u;
constexpr std::uint32_t kDomainNaN = 0xFFC00000u;

float f(std::uint32_t b) { return mkv::floatOf(b); }

// x^y reference: exp(y ln x) in long double. The error of y ln x (a few units of 2^-64 of t) is
// far below a float ulp of the result, and powl itself is too slow for a sweep.
double powRef(float x, float y) {
  long double const ax = std::fabs(static_cast<long double>(x));
  long double r = expl(static_cast<long double>(y) * logl(ax));
  if (x < 0 && std::fmod(static_cast<double>(y), 2.0) != 0.0) r = -r;
  return static_cast<double>(r);
}

// Error in float ulps; a reference beyond the float range asks for the infinity of its sign.
double powUlps(float got, double ref) {
  if (std::fabs(ref) >= 0x1.ffffffp127) return got == std::copysign(kInf, static_cast<float>(ref)) ? 0.0 : INFINITY;
  return ulpError(got, ref);
}

struct Case {
  float x, y;
  std::uint32_t expected;
  int status;
};

// Every row of the special-value table, some more than once, and the careful road's signs.
const Case kSpecialCases[] = {
    // any x with y = ±0, NaN included
    {f(0x7FC12345u), 0.0f, kOneBits, 0},
    {f(0xFF800001u), -0.0f, kOneBits, 0},
    {-kInf, -0.0f, kOneBits, 0},
    {0.0f, 0.0f, kOneBits, 0},
    {3.5f, -0.0f, kOneBits, 0},  // a positive normal base stays on the fast road: exactly 1
    {1e30f, 0.0f, kOneBits, 0},
    // +1 with any y, NaN included
    {1.0f, f(0x7FC00001u), kOneBits, 0},
    {1.0f, f(0x7F800001u), kOneBits, 0},
    {1.0f, kInf, kOneBits, 0},
    {1.0f, -7.5f, kOneBits, 0},
    // -1 with ±inf
    {-1.0f, kInf, kOneBits, 0},
    {-1.0f, -kInf, kOneBits, 0},
    // NaN operands come back with their own bits, signalling ones too
    {f(0x7FC12345u), 2.5f, 0x7FC12345u, 0},
    {f(0x7F800001u), 3.0f, 0x7F800001u, 0},
    {f(0xFFA00000u), kInf, 0xFFA00000u, 0},
    {2.0f, f(0xFFC00001u), 0xFFC00001u, 0},
    {-3.0f, f(0x7FA00000u), 0x7FA00000u, 0},
    {0.0f, f(0x7FC00000u), 0x7FC00000u, 0},
    // ±0 with -inf: a domain error, not a pole
    {0.0f, -kInf, kPlusInf, 19},
    {-0.0f, -kInf, kPlusInf, 19},
    // infinite exponents
    {2.0f, kInf, kPlusInf, 0},
    {-kInf, kInf, kPlusInf, 0},
    {-1.5f, kInf, kPlusInf, 0},
    {2.0f, -kInf, kPlusZero, 0},
    {kInf, -kInf, kPlusZero, 0},
    {0.5f, kInf, kPlusZero, 0},
    {-0.0f, kInf, kPlusZero, 0},
    {0.0f, kInf, kPlusZero, 0},
    {-0.5f, -kInf, kPlusInf, 0},
    {f(0x00000001u), -kInf, kPlusInf, 0},
    // +inf base
    {kInf, 3.0f, kPlusInf, 0},
    {kInf, 1e-30f, kPlusInf, 0},
    {kInf, -2.0f, kPlusZero, 0},
    // +0 base
    {0.0f, 3.0f, kPlusZero, 0},
    {0.0f, 0.5f, kPlusZero, 0},
    {0.0f, -2.0f, kPlusInf, 19},
    {0.0f, -0.5f, kPlusInf, 19},
    // -inf base: odd integers keep the sign
    {-kInf, 3.0f, kMinusInf, 0},
    {-kInf, 2.0f, kPlusInf, 0},
    {-kInf, 0.5f, kPlusInf, 0},
    {-kInf, -3.0f, kMinusZero, 0},
    {-kInf, -2.0f, kPlusZero, 0},
    {-kInf, -0.5f, kPlusZero, 0},
    // -0 base
    {-0.0f, 3.0f, kMinusZero, 0},
    {-0.0f, 4.0f, kPlusZero, 0},
    {-0.0f, 0.5f, kPlusZero, 0},
    {-0.0f, -3.0f, kMinusInf, 19},
    {-0.0f, -2.0f, kPlusInf, 19},
    {-0.0f, -0.5f, kPlusInf, 19},
    // a negative finite base with an exponent that is not an integer
    {-8.0f, 1.0f / 3.0f, kDomainNaN, 19},
    {-2.0f, 0.5f, kDomainNaN, 19},
    {f(0x80000001u), 2.5f, kDomainNaN, 19},
    {-3.0f, 8388607.5f, kDomainNaN, 19},  // 2^23 - 0.5: one fraction bit
    // negative bases with integer exponents go the careful road with the sign of the parity
    {-2.0f, 3.0f, 0xC1000000u, 0},         // -8
    {-2.0f, 4.0f, 0x41800000u, 0},         // 16
    {-0.5f, -3.0f, 0xC1000000u, 0},        // -8
    {-3.0f, 1.0f, 0xC0400000u, 0},         // -3
    {-1.0f, 16777215.0f, 0xBF800000u, 0},  // 2^24 - 1 is odd
    {-1.0f, 8388609.0f, 0xBF800000u, 0},   // 2^23 + 1 is odd
    {-1.0f, 16777216.0f, kOneBits, 0},     // 2^24 and above count as even
    {-1.5f, 16777216.0f, kPlusInf, 0},
    {-1.5f, 33554432.0f, kPlusInf, 0},
    {-1.5f, -16777216.0f, kPlusZero, 0},
    // beyond the float range: ±inf, denormals or zeros with status 0
    {10.0f, 40.0f, kPlusInf, 0},
    {10.0f, -50.0f, kPlusZero, 0},
    {-10.0f, 39.0f, kMinusInf, 0},
    {2.0f, -140.0f, 0x00000200u, 0},         // 2^-140, a denormal
    {f(0x00000001u), 0.5f, 0x1A3504F3u, 0},  // sqrt(2^-149) = 2^-74.5
    {f(0x00400000u), 1.0f, 0x00400000u, 0},  // a denormal base to the first power
};

// Filler elements of the ordinary kind, so that the case decides its block's road.
constexpr float kFillX = 1.75f, kFillY = 3.25f;

class VMathPow : public mktest::FormTest {};
class VMathPowx : public mktest::FormTest {};

// Each case in a block (index 3 of 11) and in the tail (index 9 of 11): the element's bits, the
// status, and the ordinary neighbours (which the block then computes by the careful road).
TEST_P(VMathPow, SpecialValueTableInBlocksAndTails) {
  MkPow32fFn* const pow = kPowForms[GetParam()];
  float const fill = static_cast<float>(powRef(kFillX, kFillY));
  for (Case const& c : kSpecialCases) {
    for (int at : {3, 9}) {
      std::vector<float> x(11, kFillX), y(11, kFillY), out(11, -1.0f);
      x[at] = c.x;
      y[at] = c.y;
      EXPECT_EQ(pow(x.data(), y.data(), out.data(), 11), c.status)
          << std::hex << "x " << bitsOf(c.x) << " y " << bitsOf(c.y) << " at " << std::dec << at;
      EXPECT_EQ(bitsOf(out[at]), c.expected)
          << std::hex << "x " << bitsOf(c.x) << " y " << bitsOf(c.y) << " at " << std::dec << at;
      for (int i = 0; i < 11; ++i) {
        if (i != at) {
          EXPECT_LE(ulpError(out[i], fill), 1.0) << i;
        }
      }
    }
    // Alone, through the tail's per-element choice.
    float out1 = -1.0f;
    EXPECT_EQ(pow(&c.x, &c.y, &out1, 1), c.status);
    EXPECT_EQ(bitsOf(out1), c.expected) << std::hex << "x " << bitsOf(c.x) << " y " << bitsOf(c.y);
  }
}

// The same table through the power by a constant, the case's y being the constant; +2.0 is the
// one exponent that takes the squaring way instead.
TEST_P(VMathPowx, SpecialValueTableInBlocksAndTails) {
  MkPowx32fFn* const powx = kPowxForms[GetParam()];
  for (Case const& c : kSpecialCases) {
    if (bitsOf(c.y) == 0x40000000u) continue;
    bool const nanY = std::isnan(c.y);
    float const fill = static_cast<float>(powRef(kFillX, c.y));
    std::vector<float> x(11, kFillX), out(11, -1.0f);
    x[3] = c.x;
    x[9] = c.x;
    EXPECT_EQ(powx(x.data(), c.y, out.data(), 11), c.status) << std::hex << "x " << bitsOf(c.x) << " y " << bitsOf(c.y);
    EXPECT_EQ(bitsOf(out[3]), c.expected) << std::hex << "x " << bitsOf(c.x) << " y " << bitsOf(c.y);
    EXPECT_EQ(bitsOf(out[9]), c.expected) << std::hex << "x " << bitsOf(c.x) << " y " << bitsOf(c.y);
    for (int i : {0, 7, 8, 10}) {
      if (nanY)
        EXPECT_EQ(bitsOf(out[i]), bitsOf(c.y)) << i;  // ordinary bases give the NaN exponent
      else if (std::isfinite(fill) && fill != 0.0f)
        EXPECT_LE(ulpError(out[i], fill), 1.0) << i;
      else
        EXPECT_EQ(out[i], fill) << i;
    }
  }
}

// A NaN in the tail raises no flag: the table passes NaNs through by their bits and the vector
// formula never sees them. Ordinary tail elements beside it still use the fast road.
TEST_P(VMathPow, NaNOperandsRaiseNoFlagInTheTail) {
  int const form = GetParam();
  float const x[3] = {f(0x7F800001u), 2.0f, 1.5f}, y[3] = {2.5f, f(0x7FA00000u), 2.0f};
  float out[3];
  MxcsrGuard csr(kMxcsrDefault);
  EXPECT_EQ(kPowForms[form](x, y, out, 3), mkStsNoErr);
  EXPECT_EQ(bitsOf(out[0]), 0x7F800001u);
  EXPECT_EQ(bitsOf(out[1]), 0x7FA00000u);
  EXPECT_LE(ulpError(out[2], 2.25), 0.5);
  EXPECT_EQ(_mm_getcsr() & 0x01u, 0u) << "invalid flag";
  EXPECT_EQ(kPowxForms[form](x, 2.5f, out, 1), mkStsNoErr);
  EXPECT_EQ(bitsOf(out[0]), 0x7F800001u);
  EXPECT_EQ(_mm_getcsr() & 0x01u, 0u) << "invalid flag";
}

// Only the special-value table reports: 19, from the last reporting element; overflow and
// underflow of the result never give a status. The domain error raises invalid.
TEST_P(VMathPow, StatusComesFromTheLastReportAndNeverFromRange) {
  MkPow32fFn* const pow = kPowForms[GetParam()];
  std::vector<float> x(21, 3.0f), y(21, 2.5f), out(21);
  x[2] = 10.0f, y[2] = 40.0f;    // +inf
  x[6] = 10.0f, y[6] = -50.0f;   // +0
  x[17] = 1e30f, y[17] = 1e5f;   // +inf by the careful road's saturation
  x[19] = 1e-30f, y[19] = 1e5f;  // +0 likewise
  {
    MxcsrGuard csr(kMxcsrDefault);
    EXPECT_EQ(pow(x.data(), y.data(), out.data(), 21), mkStsNoErr);
    EXPECT_NE(_mm_getcsr() & 0x08u, 0u) << "overflow flag of the conversion";
  }
  EXPECT_EQ(bitsOf(out[2]), kPlusInf);
  EXPECT_EQ(bitsOf(out[6]), kPlusZero);
  EXPECT_EQ(bitsOf(out[17]), kPlusInf);
  EXPECT_EQ(bitsOf(out[19]), kPlusZero);
  x[11] = -0.0f, y[11] = -1.0f;  // -inf, 19
  {
    MxcsrGuard csr(kMxcsrDefault);
    EXPECT_EQ(pow(x.data(), y.data(), out.data(), 21), mkStsDomain);
    EXPECT_NE(_mm_getcsr() & 0x01u, 0u) << "invalid flag";
  }
  EXPECT_EQ(bitsOf(out[11]), kMinusInf);
  for (int i : {0, 10, 12, 20}) EXPECT_LE(powUlps(out[i], powRef(3.0f, 2.5f)), 1.0) << i;
}

// A NaN exponent anywhere in a block sends the whole block down the careful road; its ordinary
// elements stay accurate. Block and tail give each ordinary element the same bits otherwise.
TEST_P(VMathPow, BlockAndTailRoadsAgree) {
  MkPow32fFn* const pow = kPowForms[GetParam()];
  std::mt19937_64 rng(11);
  int const n = 4096 / kSweepScale + 5;
  std::vector<float> x(n), y(n), out(n);
  for (int i = 0; i < n; ++i) {
    x[i] = static_cast<float>(logUniform(rng, 1e-3, 1e3, false));
    y[i] = static_cast<float>(logUniform(rng, 1e-2, 10.0));
  }
  ASSERT_EQ(pow(x.data(), y.data(), out.data(), n), mkStsNoErr);
  for (int i = 0; i < n; ++i) {
    float alone;
    pow(&x[i], &y[i], &alone, 1);
    ASSERT_EQ(bitsOf(alone), bitsOf(out[i])) << "x " << x[i] << " y " << y[i];
    ASSERT_LE(powUlps(out[i], powRef(x[i], y[i])), 1.0) << "x " << x[i] << " y " << y[i];
  }
  std::vector<float> y2 = y;
  y2[13] = f(0x7FC00000u);
  std::vector<float> out2(n);
  ASSERT_EQ(pow(x.data(), y2.data(), out2.data(), n), mkStsNoErr);
  EXPECT_EQ(bitsOf(out2[13]), 0x7FC00000u);
  for (int i = 8; i < 16; ++i) {
    if (i != 13) {
      EXPECT_LE(powUlps(out2[i], powRef(x[i], y[i])), 1.0) << i;
    }
  }
}

// Blocks go through the fast road two at a time; a pair where either block has an operand the
// fast road cannot take, or a result beyond its reach, splits into its blocks. Around every
// boundary (a lone block after the pairs or none, tails of both parities), with one such element
// in the first or second block of a pair or in the lone block, the result matches the blocks
// computed one call each, and the status is the element's.
TEST_P(VMathPow, PairedBlocksMatchSingleElements) {
  int const form = GetParam();
  const struct {
    float x, y;
    int status;
  } markers[] = {
      {-2.0f, 0.5f, mkStsDomain},  // flagged before the fast road
      {10.0f, 40.0f, mkStsNoErr},  // beyond the fast road's |t|
      {-2.0f, 3.0f, mkStsNoErr},   // negative base, integer exponent
  };
  std::mt19937_64 rng(23);
  for (int n : {8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40, 47, 48, 49}) {
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = static_cast<float>(logUniform(rng, 1e-3, 1e3, false));
      y[i] = static_cast<float>(logUniform(rng, 1e-2, 10.0));
    }
    for (auto const& m : markers) {
      for (int at : {-1, 0, 7, 8, 15, 16, 23, 24, 31, 32, n - 1}) {
        if (at >= n) continue;
        std::vector<float> xs = x, ys = y, out(n), outx(n);
        if (at >= 0) xs[at] = m.x, ys[at] = m.y;
        int const expected = at >= 0 ? m.status : mkStsNoErr;
        ASSERT_EQ(kPowForms[form](xs.data(), ys.data(), out.data(), n), expected) << n << " " << at;
        // Reference: each block of eight on its own (no pair), the tail on its own.
        std::vector<float> ref(n);
        for (int b = 0; b < n; b += 8) kPowForms[form](&xs[b], &ys[b], &ref[b], std::min(8, n - b));
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(bitsOf(out[i]), bitsOf(ref[i])) << "n " << n << " marker at " << at << " i " << i;
        // The power by a constant, with the marker's base among ordinary ones.
        std::vector<float> ysConst(n, m.y);
        int const sa = kPowForms[form](xs.data(), ysConst.data(), out.data(), n);
        ASSERT_EQ(kPowxForms[form](xs.data(), m.y, outx.data(), n), sa) << n << " " << at;
        ASSERT_EQ(std::memcmp(out.data(), outx.data(), n * sizeof(float)), 0) << n << " " << at;
      }
    }
  }
}

// The power by a constant agrees bit for bit with the power of two arrays whose exponents all
// equal the constant; sources double as destinations.
TEST_P(VMathPow, PowxMatchesPowAndInPlaceCallsMatch) {
  int const form = GetParam();
  std::mt19937_64 rng(13);
  int const n = 1003;
  std::vector<float> x(n);
  for (float& v : x) v = static_cast<float>(logUniform(rng, 1e-20, 1e20));  // negative bases included
  x[100] = 0.0f;
  for (float val : {2.5f, -1.75f, 3.0f, -2.0f, 0.0f, 1e-3f, 41.0f}) {
    std::vector<float> y(n, val), a(n), b(n);
    int const sa = kPowForms[form](x.data(), y.data(), a.data(), n);
    int const sb = kPowxForms[form](x.data(), val, b.data(), n);
    EXPECT_EQ(sa, sb) << val;
    EXPECT_EQ(std::memcmp(a.data(), b.data(), n * sizeof(float)), 0) << val;
    std::vector<float> inPlace = x;
    EXPECT_EQ(kPowxForms[form](inPlace.data(), val, inPlace.data(), n), sb);
    EXPECT_EQ(std::memcmp(inPlace.data(), b.data(), n * sizeof(float)), 0) << val;
    inPlace = x;
    EXPECT_EQ(kPowForms[form](inPlace.data(), y.data(), inPlace.data(), n), sa);
    EXPECT_EQ(std::memcmp(inPlace.data(), a.data(), n * sizeof(float)), 0) << val;
    std::vector<float> yInPlace = y;
    EXPECT_EQ(kPowForms[form](x.data(), yInPlace.data(), yInPlace.data(), n), sa);
    EXPECT_EQ(std::memcmp(yInPlace.data(), a.data(), n * sizeof(float)), 0) << val;
  }
}

// Exponent +2.0 squares with one rounding and no special values: NaNs come back quiet, -inf
// squares to +inf, overflow gives +inf and the status stays 0. -2.0 takes the general way.
TEST_P(VMathPowx, ExponentTwoSquaresAndMinusTwoDoesNot) {
  MkPowx32fFn* const powx = kPowxForms[GetParam()];
  float const x[11] = {-3.0f, 0.0f, f(0x7F800001u), -kInf, 1e20f, 1.1f, -0.0f, 1e-30f, 3.0f, f(0xFFC00005u), 7.0f};
  float out[11];
  EXPECT_EQ(powx(x, 2.0f, out, 11), mkStsNoErr);
  for (int i = 0; i < 11; ++i) {
    float const sq = x[i] * x[i];
    if (std::isnan(sq))
      EXPECT_EQ(bitsOf(out[i]), bitsOf(x[i]) | 0x00400000u) << i;  // quieted, payload kept
    else
      EXPECT_EQ(bitsOf(out[i]), bitsOf(sq)) << i;
  }
  EXPECT_EQ(out[0], 9.0f);
  EXPECT_EQ(bitsOf(out[1]), kPlusZero);
  EXPECT_EQ(bitsOf(out[4]), kPlusInf);
  EXPECT_EQ(bitsOf(out[7]), kPlusZero);  // underflow without a status

  float const zeros[2] = {0.0f, -0.0f};
  EXPECT_EQ(powx(zeros, -2.0f, out, 2), mkStsDomain);
  EXPECT_EQ(bitsOf(out[0]), kPlusInf);
  EXPECT_EQ(bitsOf(out[1]), kPlusInf);
  EXPECT_EQ(powx(x, -2.0f, out, 1), mkStsNoErr);
  EXPECT_LE(ulpError(out[0], 1.0 / 9.0), 0.51);
}

// A NaN exponent sends every element down the careful road: +1 and NaN bases keep their rows,
// every other base gives the exponent's NaN.
TEST_P(VMathPowx, NaNExponentGoesElementByElement) {
  MkPowx32fFn* const powx = kPowxForms[GetParam()];
  std::vector<float> x(19, 2.0f), out(19);
  x[4] = 1.0f;
  x[10] = f(0x7FC00042u);
  x[17] = -0.0f;
  float const nanY = f(0xFFC01234u);
  EXPECT_EQ(powx(x.data(), nanY, out.data(), 19), mkStsNoErr);
  for (int i = 0; i < 19; ++i) {
    const std::uint32_t expected = i == 4 ? kOneBits : i == 10 ? 0x7FC00042u : 0xFFC01234u;
    EXPECT_EQ(bitsOf(out[i]), expected) << i;
  }
}

TEST_P(VMathPow, ArgumentChecks) {
  int const form = GetParam();
  float x[5] = {1, 2, 3, 4, 5}, y[5] = {1, 1, 1, 1, 1}, out[5] = {-1, -1, -1, -1, -1};
  EXPECT_EQ(kPowForms[form](x, y, out, 0), mkStsSizeErr);
  EXPECT_EQ(kPowForms[form](nullptr, nullptr, nullptr, 0), mkStsSizeErr);
  EXPECT_EQ(kPowForms[form](x, y, out, -1), mkStsSizeErr);
  EXPECT_EQ(kPowForms[form](nullptr, y, out, 5), mkStsNullPtrErr);
  EXPECT_EQ(kPowForms[form](x, nullptr, out, 5), mkStsNullPtrErr);
  EXPECT_EQ(kPowForms[form](x, y, nullptr, 5), mkStsNullPtrErr);
  EXPECT_EQ(kPowxForms[form](x, 2.5f, out, 0), mkStsSizeErr);
  EXPECT_EQ(kPowxForms[form](nullptr, 2.5f, nullptr, 0), mkStsSizeErr);
  EXPECT_EQ(kPowxForms[form](nullptr, 2.5f, out, 5), mkStsNullPtrErr);
  EXPECT_EQ(kPowxForms[form](x, 2.5f, nullptr, 5), mkStsNullPtrErr);
  for (float v : out) EXPECT_EQ(v, -1.0f);
}

// A caller rounding toward zero with flush-to-zero gets the results of round to nearest, its
// denormal results included, and its MXCSR back.
TEST_P(VMathPow, CallerRoundingModeDoesNotChangeResults) {
  int const form = GetParam();
  std::vector<float> x(13), y(13, -2.5f), nearest(13), other(13);
  for (int i = 0; i < 13; ++i) x[i] = 3.0f + static_cast<float>(i) * 1e5f;
  x[12] = 1e16f;  // a denormal result in the tail
  {
    MxcsrGuard csr(kMxcsrDefault);
    ASSERT_EQ(kPowForms[form](x.data(), y.data(), nearest.data(), 13), mkStsNoErr);
  }
  const std::uint32_t mode = kMxcsrDefault | kMxcsrRoundTowardZero | kMxcsrFlushToZero;
  MxcsrGuard csr(mode);
  ASSERT_EQ(kPowForms[form](x.data(), y.data(), other.data(), 13), mkStsNoErr);
  EXPECT_EQ(_mm_getcsr(), mode);
  EXPECT_EQ(std::memcmp(nearest.data(), other.data(), sizeof(float) * 13), 0);
  EXPECT_GT(other[12], 0.0f);
}

// Worst error in ulps against exp(y ln x) in long double, per range of bases and of t = y ln x.
// The error grows with |y| where the logarithm's reduced argument is largest (x just below
// 1 + 2^-9, |y| near 2^15): the cubic's truncation times |y|. Measured on 2^25 arguments per
// range: 2.67 ulp at worst (x in [0.5, 2]), 0.5 ulp for denormal bases; the bounds round that
// up. The forms agree bit for bit, so the sweep runs on w7 and the others are compared with it.
TEST(VMathPowAccuracy, WorstErrorPerRange) {
  const struct {
    char const* name;
    double xlo, xhi, tmax;
    bool negative;
    double bound;
  } ranges[] = {
      {"fast, x in [0.5, 2]", 0.5, 2.0, 80.0, false, 2.75},   {"fast, wide x", 1e-37, 1e37, 86.0, false, 2.75},
      {"careful, large t", 1e-30, 1e30, 200.0, false, 2.75},  {"denormal x", 1.5e-45, 1.1e-38, 100.0, false, 0.51},
      {"negative x, integer y", 1e-3, 1e3, 80.0, true, 2.75},
  };
  std::mt19937_64 rng(17);
  int const n = (1 << 20) / kSweepScale;
  for (auto const& r : ranges) {
    std::vector<float> x(n), y(n), out(n), other(n);
    std::uniform_real_distribution<double> lx(std::log(r.xlo), std::log(r.xhi)), ut(-r.tmax, r.tmax);
    for (int i = 0; i < n; ++i) {
      x[i] = static_cast<float>(std::exp(lx(rng)));
      if (x[i] == 0.0f) x[i] = f(1);
      double yv = ut(rng) / std::log(static_cast<double>(x[i]));
      if (r.negative) {
        yv = std::nearbyint(yv);
        x[i] = -x[i];
      }
      y[i] = static_cast<float>(yv);
    }
    ASSERT_EQ(kPowForms.w7(x.data(), y.data(), out.data(), n), mkStsNoErr);
    double worst = 0;
    int at = 0;
    for (int i = 0; i < n; ++i) {
      double const e = powUlps(out[i], powRef(x[i], y[i]));
      if (e > worst) {
        worst = e;
        at = i;
      }
    }
    std::printf("[ pow32f %-22s ] %.4f ulp at x = %a, y = %a\n", r.name, worst, x[at], y[at]);
    EXPECT_LE(worst, r.bound) << r.name;
    for (int form : {2, 3}) {
      kPowForms[form](x.data(), y.data(), other.data(), n);
      EXPECT_EQ(std::memcmp(other.data(), out.data(), n * sizeof(float)), 0) << formName(form);
    }
  }
}

TEST(VMathPowDispatch, EntriesFollowTheIndex) {
  int const savedIndex = mkJumpIndexForMergedLibs;
  float const x[3] = {2.0f, -0.0f, 9.0f}, y[3] = {0.5f, -1.0f, 0.5f};
  for (int index = 0; index < 4; ++index) {
    mkJumpIndexForMergedLibs = index;
    float out[3];
    EXPECT_EQ(mksPow_32f_A24(x, y, out, 3), mkStsDomain) << index;
    EXPECT_EQ(bitsOf(out[1]), kMinusInf) << index;
    EXPECT_EQ(mksPowx_32f_A24(x, 2.0f, out, 3), mkStsNoErr) << index;
    EXPECT_EQ(out[2], 81.0f) << index;
    EXPECT_EQ(mksPow_32f_A24(nullptr, y, out, 0), mkStsSizeErr) << index;
    EXPECT_EQ(mksPowx_32f_A24(x, 2.0f, nullptr, 1), mkStsNullPtrErr) << index;
  }
  mkJumpIndexForMergedLibs = savedIndex;
}

INSTANTIATE_TEST_SUITE_P(Forms, VMathPow, mktest::formRange(), formParamName);
INSTANTIATE_TEST_SUITE_P(Forms, VMathPowx, mktest::formRange(), formParamName);

}  // namespace
}  // namespace vmathpowtest
