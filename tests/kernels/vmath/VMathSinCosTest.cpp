// Sine and cosine in every form, the reduction by pi/2 and their tables: special values, the
// switch between the block formula and the scalar routine, aliasing, and accuracy.
#include <gtest/gtest.h>

#include "VMathTestSupport.h"
#include "kernels/vmath/VMathSinCosBody.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace vmathsincostest {
using namespace vmtest;
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();

// ---- Tables ---------------------------------------------------------------------------------------

TEST(VMathSinCosTables, SpotRowsOfTheAngleTable) {
  double const expected[][5] = {
      {0, 0, 0, 0, 1},
      {1, -0.0048152733278031138, 0.098017140329560604, -1.6345824060817233e-18, 1},
      {8, 0.20710678118654752, 0.70710678118654757, -4.8336467839381133e-17, 0.5},
      {17, 0.026982859670439396, 0.99518472667219693, -4.2486914553924588e-17, -0.125},
  };
  for (auto const& row : expected) {
    int const j = static_cast<int>(row[0]);
    for (int f = 0; f < 4; ++f)
      EXPECT_EQ(bitsOf(mkv::_dSinCosTab[j][f]), bitsOf(row[f + 1])) << "entry " << j << " field " << f;
  }
}

// Every row of both tables against long double: c_pow the nearest signed power of two (0 where
// the cosine vanishes), c_lo + c_pow and s_hi + s_lo the cosine and sine, s_lo of 24 bits.
TEST(VMathSinCosTables, EveryRowFollowsItsRule) {
  long double const pi = 3.141592653589793238462643383279502884L;
  for (int n : {64, 128}) {
    double const(*tab)[4] = n == 64 ? mkv::_dSinCosTab : mkv::_dSinCosTab128;
    for (int j = 0; j < n; ++j) {
      SCOPED_TRACE(testing::Message() << n << "-entry table, row " << j);
      long double const a = 2 * pi * j / n;
      long double const s = (j % (n / 2) == 0) ? 0.0L : sinl(a);
      long double const c = (j % (n / 2) == n / 4) ? 0.0L : cosl(a);
      double const cLo = tab[j][0], sHi = tab[j][1], sLo = tab[j][2], cPow = tab[j][3];
      if (c == 0) {
        EXPECT_EQ(cPow, 0.0);
      } else {
        int e;
        EXPECT_EQ(std::frexp(std::fabs(cPow), &e), 0.5);  // a power of two
        EXPECT_EQ(std::signbit(cPow), c < 0);
        EXPECT_LE(std::fabs(c), 1.5L * std::fabs(cPow));
        EXPECT_GE(std::fabs(c), 0.75L * std::fabs(cPow));
      }
      EXPECT_LE(std::fabs((static_cast<long double>(cLo) + cPow) - c), 0x1p-54L);
      EXPECT_LE(std::fabs(static_cast<long double>(sHi) - s), 0x1p-54L);
      EXPECT_LE(std::fabs((static_cast<long double>(sHi) + sLo) - s), 0x1p-60L);  // sinl's own error
      EXPECT_EQ(bitsOf(sLo) & 0x1FFFFFFFull, 0u) << "s_lo has more than 24 bits";
    }
  }
}

TEST(VMathSinCosTables, SlicesOfFourOverPi) {
  double const* S = mkv::_mkvFourOverPiSlices;
  EXPECT_EQ(S[0], 0.0);
  EXPECT_EQ(bitsOf(S[1]), 0x4C745F3060000000ull);
  EXPECT_EQ(bitsOf(S[2]), 0x4AEB939100000000ull);
  EXPECT_EQ(S[3], 9.439460931682104e+44);
  EXPECT_EQ(S[49], 7.850470542671836e-302);
  for (int i = 0; i < 49; ++i) {
    // 25 bits of weights 2^(200-25i) .. 2^(176-25i): an integer below 2^25 times 2^(176-25i).
    double const scaled = std::ldexp(S[i + 1], -(176 - 25 * i));
    EXPECT_EQ(scaled, std::floor(scaled)) << i;
    EXPECT_LT(scaled, 0x1p25) << i;
  }
  long double const head = (static_cast<long double>(S[1]) + S[2] + S[3]) * 0x1p-200L;
  EXPECT_NEAR(static_cast<double>(head - 1.273239544735162686151070106980114896L), 0.0, 1e-18);
}

// ---- Reduction by pi/2 -------------------------------------------------------------------------

class VMathReduce : public mktest::FormTest {};

// Quadrant and remainder of the listed arguments; references from
// tools/gen_vmath_tables.py --reduction-reference (1600-bit arithmetic).
TEST_P(VMathReduce, KnownArgumentsToTheLastBit) {
  const struct {
    double x;
    int q;
    double hi, lo;
    double loTolerance;  // the split-pi/4 branch is good to ~2^-106, the sliced one to ~2^-76
  } cases[] = {
      {131072.0, 3, 0.04210325344140148, 2.749716034614147e-18, 0x1p-100},
      {-131072.0, 1, -0.04210325344140148, -2.749716034614147e-18, 0x1p-100},
      {8388608.0, 2, -0.44698443334009846, -1.994004930687744e-18, 0x1p-100},
      {1073741824.0, 0, -0.6653397029163253, -4.9269836988077296e-17, 0x1p-74},
      {1e+300, 3, -0.613076157357336, 1.2100878101071674e-17, 0x1p-74},
      {DBL_MAX, 2, -0.004961975150787273, -3.656438180407946e-19, 0x1p-74},
  };
  const ReduceFn reduce = kReduceForms[GetParam()];
  for (auto const& c : cases) {
    double r[2] = {};
    EXPECT_EQ(reduce(c.x, r), c.q) << c.x;
    EXPECT_EQ(bitsOf(r[0]), bitsOf(c.hi)) << c.x << ": " << r[0];
    EXPECT_NEAR(r[1], c.lo, c.loTolerance) << c.x;
  }
}

// For arguments over the whole range, q and r give back sin x and cos x (long double reference)
// and |r| <= pi/4.
TEST_P(VMathReduce, QuadrantAndRemainderReproduceTheArgument) {
  const ReduceFn reduce = kReduceForms[GetParam()];
  std::mt19937_64 rng(17);
  int const n = 40000 / kSweepScale;
  for (int i = 0; i < n; ++i) {
    double x;
    if (i % 4 == 0)
      x = logUniform(rng, 0x1p17, 0x1p30);
    else if (i % 4 == 1)
      x = mkv::doubleOf(rng() & 0xFFEFFFFFFFFFFFFFull);  // any finite bits
    else
      x = logUniform(rng, 0x1p30, DBL_MAX);
    if (std::fabs(x) < 0x1p17) continue;
    double r[2];
    int const q = reduce(x, r);
    ASSERT_GE(q, 0);
    ASSERT_LE(q, 3);
    ASSERT_LE(std::fabs(r[0]), 0.78539816339744831) << x;
    long double const rr = static_cast<long double>(r[0]) + r[1];
    long double const sr = sinl(rr), cr = cosl(rr);
    long double const sx[4] = {sr, cr, -sr, -cr};
    long double const cx[4] = {cr, -sr, -cr, sr};
    ASSERT_NEAR(static_cast<double>(sx[q] - sinl(x)), 0.0, 1e-17) << std::hexfloat << x;
    ASSERT_NEAR(static_cast<double>(cx[q] - cosl(x)), 0.0, 1e-17) << std::hexfloat << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, VMathReduce, mktest::formRange(), formParamName);

// ---- Special values, paths and aliasing -------------------------------------------------------

class VMathSinCos64f : public mktest::FormTest {};
class VMathSinCos32f : public mktest::FormTest {};

TEST_P(VMathSinCos64f, ZerosInfinitiesAndNaNs) {
  MkSinCos64fFn* const fn = kSinCos64fForms[GetParam()];
  // Through the block formula: sin(-0) is +0 there.
  double x[4] = {0.0, -0.0, 1.0, 2.0}, s[4], c[4];
  EXPECT_EQ(fn(x, s, c, 4), mkStsNoErr);
  EXPECT_EQ(bitsOf(s[0]), 0u);
  EXPECT_EQ(bitsOf(s[1]), 0u);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 1.0);
  // A block holding an infinity goes to the scalar routine: the infinity gets the default NaN
  // and status 19, its neighbours their ordinary results, and sin(-0) keeps its sign there.
  for (double inf : {kInf, -kInf}) {
    double y[6] = {-0.0, inf, 0.5, 3.0, -0.0, 1.0}, ys[6], yc[6];
    EXPECT_EQ(fn(y, ys, yc, 6), mkStsDomain);
    EXPECT_EQ(bitsOf(ys[0]), 0x8000000000000000ull);
    EXPECT_EQ(bitsOf(ys[1]), mkv::kDoubleDomainNaN);
    EXPECT_EQ(bitsOf(yc[1]), mkv::kDoubleDomainNaN);
    EXPECT_NEAR(ys[2], std::sin(0.5), 1e-16);
    EXPECT_NEAR(yc[3], std::cos(3.0), 1e-16);
    EXPECT_EQ(bitsOf(ys[4]), 0u);  // the tail runs the block formula
  }
  // A NaN keeps its payload, made quiet, without a status; in a block and in the tail.
  double z[5] = {1, mkv::doubleOf(0x7FF0000000000042ull), 1, 1, mkv::doubleOf(0xFFF8000000000077ull)};
  double zs[5], zc[5];
  EXPECT_EQ(fn(z, zs, zc, 5), mkStsNoErr);
  EXPECT_EQ(bitsOf(zs[1]), 0x7FF8000000000042ull);
  EXPECT_EQ(bitsOf(zc[1]), 0x7FF8000000000042ull);
  EXPECT_EQ(bitsOf(zs[4]), 0xFFF8000000000077ull);
  EXPECT_EQ(bitsOf(zc[4]), 0xFFF8000000000077ull);
  // The status is that of the last reported element; a later NaN does not clear it.
  double w[3] = {kInf, 1.0, mkv::doubleOf(0x7FF8000000000001ull)}, ws[3], wc[3];
  EXPECT_EQ(fn(w, ws, wc, 3), mkStsDomain);
}

// 90111.99 stays in the block formula, 90112 goes to the scalar routine (visible through the sign
// of sin(-0) of a neighbour), 131072 goes through the reduction.
TEST_P(VMathSinCos64f, SwitchToTheScalarRoutineAtItsThreshold) {
  MkSinCos64fFn* const fn = kSinCos64fForms[GetParam()];
  const struct {
    double big;
    bool scalar;
  } cases[] = {{90111.99, false}, {std::nextafter(90112.0, 0.0), false},
               {90112.0, true},   {-90112.0, true},
               {131072.0, true},  {1e300, true}};
  for (auto const& c : cases) {
    double x[4] = {-0.0, c.big, 0.25, -0.5}, s[4], co[4];
    EXPECT_EQ(fn(x, s, co, 4), mkStsNoErr);
    EXPECT_EQ(std::signbit(s[0]), c.scalar) << c.big;
    long double const ref = sinl(c.big);
    EXPECT_LE(ulpError(s[1], ref), 1.0) << c.big;
    double s1, c1;
    mkv::_dSinCos(c.big, &s1, &c1);
    if (c.scalar) {
      EXPECT_EQ(bitsOf(s[1]), bitsOf(s1));
      EXPECT_EQ(bitsOf(co[1]), bitsOf(c1));
    }
  }
}

// The drawer passes its angle array as one of the destinations: the results are those of separate
// arrays, for blocks on both paths and for the tail.
TEST_P(VMathSinCos64f, SourceAsDestinationGivesTheSameResults) {
  MkSinCos64fFn* const fn = kSinCos64fForms[GetParam()];
  std::mt19937_64 rng(23);
  int const n = 203;
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = i % 13 == 5 ? logUniform(rng, 9e4, 1e12) : logUniform(rng, 1e-3, 1e3);
  std::vector<double> s(n), c(n);
  fn(x.data(), s.data(), c.data(), n);
  std::vector<double> a = x, other(n);
  fn(a.data(), other.data(), a.data(), n);
  EXPECT_EQ(std::memcmp(a.data(), c.data(), n * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(other.data(), s.data(), n * sizeof(double)), 0);
  std::vector<double> b = x;
  fn(b.data(), b.data(), other.data(), n);
  EXPECT_EQ(std::memcmp(b.data(), s.data(), n * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(other.data(), c.data(), n * sizeof(double)), 0);
}

// The two-lane block code and the one-element tail code of a form compute the same operations:
// each element's results are the same whether it sits in a block or alone.
TEST_P(VMathSinCos64f, BlockAndTailAgree) {
  MkSinCos64fFn* const fn = kSinCos64fForms[GetParam()];
  std::mt19937_64 rng(29);
  int const n = 4096 / kSweepScale;
  std::vector<double> x(n), s(n), c(n);
  for (double& v : x) v = logUniform(rng, 1e-30, 90111.0);
  fn(x.data(), s.data(), c.data(), n);
  for (int i = 0; i < n; ++i) {
    double si, ci;
    fn(&x[i], &si, &ci, 1);
    ASSERT_EQ(bitsOf(si), bitsOf(s[i])) << std::hexfloat << x[i];
    ASSERT_EQ(bitsOf(ci), bitsOf(c[i])) << std::hexfloat << x[i];
  }
}

TEST_P(VMathSinCos32f, ZerosInfinitiesAndNaNs) {
  MkSinCos32fFn* const fn = kSinCos32fForms[GetParam()];
  // sin(-0) is -0 on every path: in a block, in the tail, in a block sent to the scalar routine.
  for (float other : {1.0f, kInfF}) {
    float x[11] = {-0.0f, 0.0f, 2, 3, other, 5, 6, 7, -0.0f, 0.0f, kInfF}, s[11], c[11];
    EXPECT_EQ(fn(x, s, c, 11), mkStsDomain);
    for (int i : {0, 8}) {
      EXPECT_EQ(bitsOf(s[i]), 0x80000000u) << i;
      EXPECT_EQ(c[i], 1.0f) << i;
    }
    for (int i : {1, 9}) {
      EXPECT_EQ(bitsOf(s[i]), 0u) << i;
      EXPECT_EQ(c[i], 1.0f) << i;
    }
    EXPECT_EQ(bitsOf(s[10]), mkv::kFloatDomainNaN);
    EXPECT_EQ(bitsOf(c[10]), mkv::kFloatDomainNaN);
    EXPECT_NEAR(s[3], std::sin(3.0), 1e-7);
  }
  float y[9] = {1, 2, -kInfF, 4, 5, 6, 7, 8, 9}, ys[9], yc[9];
  EXPECT_EQ(fn(y, ys, yc, 9), mkStsDomain);
  EXPECT_EQ(bitsOf(ys[2]), mkv::kFloatDomainNaN);
  EXPECT_EQ(bitsOf(yc[2]), mkv::kFloatDomainNaN);
  EXPECT_NEAR(ys[7], std::sin(8.0), 1e-7);
  // NaNs: quiet, payload kept, no status.
  float z[9] = {1, 1, 1, mkv::floatOf(0x7F800042u), 1, 1, 1, 1, mkv::floatOf(0xFFC00077u)};
  float zs[9], zc[9];
  EXPECT_EQ(fn(z, zs, zc, 9), mkStsNoErr);
  EXPECT_EQ(bitsOf(zs[3]), 0x7FC00042u);
  EXPECT_EQ(bitsOf(zc[3]), 0x7FC00042u);
  EXPECT_EQ(bitsOf(zs[8]), 0xFFC00077u);
}

// 10000 uses the float polynomials, the next float the double routine. A neighbour whose two
// results differ between the paths shows which one its block took.
TEST_P(VMathSinCos32f, SwitchToTheDoubleRoutineAboveTenThousand) {
  MkSinCos32fFn* const fn = kSinCos32fForms[GetParam()];
  float witness = 0, polyS = 0, polyC = 0, dblS = 0, dblC = 0;
  for (float v = 0.5f; v < 100.0f && witness == 0; v += 0.0137f) {
    float ps, pc;
    mkv::sinCos32fFormula(v, &ps, &pc);
    double ds, dc;
    mkv::_dSinCos(v, &ds, &dc);
    if (ps != static_cast<float>(ds) || pc != static_cast<float>(dc)) {
      witness = v;
      polyS = ps;
      polyC = pc;
      dblS = static_cast<float>(ds);
      dblC = static_cast<float>(dc);
    }
  }
  ASSERT_NE(witness, 0.0f);
  for (float limit : {10000.0f, -10000.0f, std::nextafter(10000.0f, 2e4f), -10001.0f}) {
    bool const scalar = std::fabs(limit) > 10000.0f;
    for (int n : {8, 5}) {  // a block, and the tail
      float x[8] = {witness, limit, 1, 1, 1, 1, 1, 1}, s[8], c[8];
      EXPECT_EQ(fn(x, s, c, n), mkStsNoErr);
      bool const blockScalar = scalar && n == 8;  // in the tail only the large element switches
      EXPECT_EQ(s[0], blockScalar ? dblS : polyS) << limit << " n " << n;
      EXPECT_EQ(c[0], blockScalar ? dblC : polyC) << limit << " n " << n;
      double ds, dc;
      mkv::_dSinCos(limit, &ds, &dc);
      float ps, pc;
      mkv::sinCos32fFormula(std::fabs(limit), &ps, &pc);
      EXPECT_EQ(s[1], scalar ? static_cast<float>(ds) : (limit < 0 ? -ps : ps)) << limit;
      EXPECT_EQ(c[1], scalar ? static_cast<float>(dc) : pc) << limit;
    }
  }
}

TEST_P(VMathSinCos32f, SourceAsDestinationAndBlockTailAgree) {
  MkSinCos32fFn* const fn = kSinCos32fForms[GetParam()];
  std::mt19937_64 rng(31);
  int const n = 1029;
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i)
    x[i] = static_cast<float>(i % 37 == 3 ? logUniform(rng, 1e4, 1e30) : logUniform(rng, 1e-20, 1e4));
  std::vector<float> s(n), c(n);
  fn(x.data(), s.data(), c.data(), n);
  std::vector<float> a = x, other(n);
  fn(a.data(), other.data(), a.data(), n);
  EXPECT_EQ(std::memcmp(a.data(), c.data(), n * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(other.data(), s.data(), n * sizeof(float)), 0);
  std::vector<float> b = x;
  fn(b.data(), b.data(), other.data(), n);
  EXPECT_EQ(std::memcmp(b.data(), s.data(), n * sizeof(float)), 0);
  // Elements of clean blocks equal the same elements computed alone (tail formula on |x|).
  for (int i = 0; i < n; ++i) {
    float si, ci;
    fn(&x[i], &si, &ci, 1);
    int const block = i / 8 * 8;
    bool clean = block + 8 <= n;
    for (int k = block; k < block + 8 && k < n; ++k) clean = clean && std::fabs(x[k]) <= 10000.0f;
    if (clean || i >= n / 8 * 8 || std::fabs(x[i]) > 10000.0f) {
      ASSERT_EQ(bitsOf(si), bitsOf(s[i])) << x[i];
      ASSERT_EQ(bitsOf(ci), bitsOf(c[i])) << x[i];
    }
  }
}

// ---- Accuracy -----------------------------------------------------------------------------------

struct Worst {
  double ulps = 0;
  double at = 0;
  void take(double err, double x) {
    if (err > ulps) {
      ulps = err;
      at = x;
    }
  }
};

// Worst error in ulps against long double sinl/cosl over the block path's range, the scalar
// routine's direct range and the reduced range. Bounds: the worst errors of 17 million arguments
// per form over the same ranges (w7 0.5264 ulp; v8 and p8, whose 128-entry method has shorter
// polynomials, 0.5527 ulp), rounded up.
TEST_P(VMathSinCos64f, Accuracy) {
  int const form = GetParam();
  MkSinCos64fFn* const fn = kSinCos64fForms[form];
  double const bound = form == 1 ? 0.53 : 0.56;
  const struct {
    char const* name;
    double lo, hi;
    bool logScale;
    int count;
  } ranges[] = {
      {"|x| < pi", 0, 3.141592653589793, false, 1 << 20}, {"|x| < 90112", 0, 90111.0, false, 1 << 19},
      {"tiny to 1e4", 1e-300, 1e4, true, 1 << 18},        {"90112 to 2^17", 90112.0, 131072.0, false, 1 << 16},
      {"2^17 to 2^30", 131072.0, 0x1p30, true, 1 << 16},  {"2^30 to 1e308", 0x1p30, 1e308, true, 1 << 16},
  };
  std::mt19937_64 rng(37 + form);
  for (auto const& r : ranges) {
    int const n = r.count / kSweepScale;
    std::vector<double> x(n), s(n), c(n);
    std::uniform_real_distribution<double> u(r.lo, r.hi);
    for (double& v : x) {
      v = r.logScale ? logUniform(rng, r.lo, r.hi) : u(rng);
      if (!r.logScale && (rng() & 1)) v = -v;
    }
    ASSERT_EQ(fn(x.data(), s.data(), c.data(), n), mkStsNoErr);
    Worst ws, wc;
    for (int i = 0; i < n; ++i) {
      ws.take(ulpError(s[i], sinl(x[i])), x[i]);
      wc.take(ulpError(c[i], cosl(x[i])), x[i]);
    }
    std::printf("[ sincos64f %s %-14s ] sin %.4f ulp at %a, cos %.4f ulp at %a\n", formName(form), r.name, ws.ulps,
                ws.at, wc.ulps, wc.at);
    EXPECT_LE(ws.ulps, bound) << r.name << " sin at " << ws.at;
    EXPECT_LE(wc.ulps, bound) << r.name << " cos at " << wc.at;
  }
}

// Worst error in ulps against the double sin/cos. Bounds: every non-negative float up to 10000
// was measured (sin 0.56294 ulp, cos 0.56292 ulp); beyond, the double routine rounded to float
// stays within half an ulp and a hair. The three forms are the same code: their results agree.
TEST_P(VMathSinCos32f, Accuracy) {
  int const form = GetParam();
  MkSinCos32fFn* const fn = kSinCos32fForms[form];
  const struct {
    char const* name;
    double lo, hi;
    bool logScale;
    int count;
    double bound;
  } ranges[] = {
      {"|x| < pi", 0, 3.141592653589793, false, 1 << 20, 0.563},
      {"|x| <= 10000", 0, 10000.0, false, 1 << 20, 0.563},
      {"tiny to 1e4", 1e-30, 1e4, true, 1 << 18, 0.563},
      {"1e4 to 3e38", 10000.5, 3e38, true, 1 << 18, 0.501},
  };
  std::mt19937_64 rng(41 + form);
  for (auto const& r : ranges) {
    int const n = r.count / kSweepScale;
    std::vector<float> x(n), s(n), c(n);
    std::uniform_real_distribution<double> u(r.lo, r.hi);
    for (float& v : x) {
      v = static_cast<float>(r.logScale ? logUniform(rng, r.lo, r.hi) : u(rng));
      if (!r.logScale && (rng() & 1)) v = -v;
    }
    ASSERT_EQ(fn(x.data(), s.data(), c.data(), n), mkStsNoErr);
    Worst ws, wc;
    for (int i = 0; i < n; ++i) {
      ws.take(ulpError(s[i], std::sin(static_cast<double>(x[i]))), x[i]);
      wc.take(ulpError(c[i], std::cos(static_cast<double>(x[i]))), x[i]);
    }
    if (form != 1) {
      std::vector<float> s7(n), c7(n);
      kSinCos32fForms.w7(x.data(), s7.data(), c7.data(), n);
      EXPECT_EQ(std::memcmp(s7.data(), s.data(), n * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(c7.data(), c.data(), n * sizeof(float)), 0);
    }
    std::printf("[ sincos32f %s %-14s ] sin %.4f ulp at %a, cos %.4f ulp at %a\n", formName(form), r.name, ws.ulps,
                ws.at, wc.ulps, wc.at);
    EXPECT_LE(ws.ulps, r.bound) << r.name << " sin at " << ws.at;
    EXPECT_LE(wc.ulps, r.bound) << r.name << " cos at " << wc.at;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, VMathSinCos64f, mktest::formRange(), formParamName);
INSTANTIATE_TEST_SUITE_P(Forms, VMathSinCos32f, mktest::formRange(), formParamName);

}  // namespace
}  // namespace vmathsincostest
