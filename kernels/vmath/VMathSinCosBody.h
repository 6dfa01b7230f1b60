#pragma once
// Sine and cosine: the reduction by pi/2, the table method, the scalar and element routines and
// the block loops shared by the forms. Included by the per-form files; the block loops are always
// inlined into each form's entry, so they are compiled for that form's instruction set, while the
// scalar routines stay baseline code shared by all forms.
//
// Sections: reduction by pi/2 - table method - scalar double routine - element routines -
// double block loop - float formula and block loop.

#include "kernels/vmath/VMathFrame.h"
#include "kernels/vmath/VMathSinCosTables.h"

#include <emmintrin.h>

namespace mkv {

// ---- Reduction by pi/2 --------------------------------------------------------------------------

struct ReductionConstants {
  double parity[2];   // added to the fraction for an even or odd integer part
  double sign[2];     // for positive or negative x
  double split;       // 1.5 * 2^26
  double pio4Two[2];  // pi/4 in two parts, the first with 23 significant bits
  double fourOverPi;
  double pio4Four[4];  // pi/4 in four parts, the first three with 28 bits or fewer
  double pio4Five[5];  // pi/4 in five parts, the first four with 21 bits or fewer
  std::uint64_t maskSource;
};

alignas(16) inline constexpr ReductionConstants _mkvReductionTab = {
    {0.0, -1.0},
    {1.0, -1.0},
    100663296.0,
    {0.7853981256484985, 3.774894977445941e-08},
    1.2732395447351628,
    {0.7853981629014015, 4.960467904491228e-10, -6.088525906594782e-19, 1.7607799325916e-27},
    {0.7853975296020508, 6.337954800983425e-07, -8.256991011063031e-14, -6.675151087907452e-20, 8.223128468162129e-27},
    ~0ull,
};

// Reduces a finite x with |x| >= 2^17 to x = (4k + q)*pi/2 + r, |r| <= pi/4; writes r as the
// pair {r_hi, r_lo} and returns q (0..3). Below 2^30 the even multiple of pi/4 nearest to x is
// subtracted with pi/4 split into parts whose products are exact (pair accurate to about
// 2^-106); above, the product x*4/pi is formed from 25-bit slices of 4/pi, leaving out every
// slice product that is a multiple of 8 (Payne and Hanek; pair accurate to about 2^-76).
inline int reducePio2d(double x, double* r) {
  ReductionConstants const& T = _mkvReductionTab;
  const std::uint64_t bx = bitsOf(x);
  int const s = static_cast<int>(bx >> 63);
  int const e = static_cast<int>((bx >> 52) & 0x7FF);
  double const a = doubleOf(bx & 0x7FFFFFFFFFFFFFFFull);
  std::int64_t n;
  if (e < 1053) {
    double const y = a * T.fourOverPi;
    const std::uint64_t by = bitsOf(y);
    int const ey = static_cast<int>(by >> 52);
    n = 0;
    if (ey >= 1023) {  // floor(y) from the significand; y < 2^31, so the shift is at least 22
      const std::uint64_t sig = (by & 0x000FFFFFFFFFFFFFull) | (1ull << 52);
      n = static_cast<std::int64_t>(sig >> (1075 - ey));
    }
    double const h = static_cast<double>(n + (n & 1));  // the even integer next to y
    double const* P = e < 1046 ? T.pio4Four : T.pio4Five;
    // Every subtraction's rounding error goes to lo; the products with the leading parts are
    // exact, the product with the last part goes to lo directly.
    double p = h * P[0];
    double hi = a - p;
    double lo = (a - hi) - p;
    for (int i = 1; i < 3; ++i) {
      p = h * P[i];
      double const t = hi - p;
      lo = lo + ((hi - t) - p);
      hi = t;
    }
    if (e < 1046) {
      lo = lo - h * P[3];
    } else {
      double const t = hi + lo;  // renormalise before the fourth part
      lo = (hi - t) + lo;
      hi = t;
      p = h * P[3];
      double const t2 = hi - p;
      lo = lo + ((hi - t2) - p);
      hi = t2;
      lo = lo - h * P[4];
    }
    double const R = hi * T.sign[s];
    double const L = lo * T.sign[s];
    r[0] = R + L;
    r[1] = L + (R - r[0]);
  } else {
    // x' = |x| * 2^-200, split into 26 + 27 significant bits.
    const std::uint64_t bxp = (bx & 0x000FFFFFFFFFFFFFull) | (static_cast<std::uint64_t>(e - 200) << 52);
    double const xp = doubleOf(bxp);
    double const xh = doubleOf(bxp & ~((1ull << 27) - 1));
    double const xl = xp - xh;
    // Slices below j (below j-1 for xl) only contribute multiples of 8.
    int const j = ((e - 1052) * 83886) >> 21;
    double const* S = _mkvFourOverPiSlices + 1;  // S[-1] is the zero entry
    double const A = xl * S[j - 1];
    double const B = xh * S[j];
    double const s1 = A + B;
    double const err1 = B + (A - s1);
    double const v = s1 + err1;
    // W: the bits of v of weight 8 and more, which leave x*4/pi mod 8 unchanged.
    double const W = doubleOf(bitsOf(v) & (T.maskSource << (1090 + 25 * j - e)));
    double const s2 = s1 - W;
    double const C = xl * S[j];
    double const s3 = s2 + C;
    double acc = (C + (s2 - s3)) + err1;
    double const D = xh * S[j + 1];
    double const s4 = s3 + D;
    acc = (D + (s3 - s4)) + acc;
    double const F = xl * S[j + 1];
    double const E = xh * S[j + 2];
    double const sum = ((s4 + acc) + F) + E;
    // n = sum truncated toward zero, from its bits.
    const std::uint64_t bs = bitsOf(sum);
    int const es = static_cast<int>((bs >> 52) & 0x7FF);
    double nd;
    if (es < 1023 || es >= 1075) {  // the second case only for a non-finite x, outside the contract
      nd = es < 1023 ? 0.0 : sum;
      n = 0;
    } else {
      int const shift = 1075 - es;
      nd = doubleOf(bs & (~0ull << shift));
      n = static_cast<std::int64_t>(((bs & 0x000FFFFFFFFFFFFFull) | (1ull << 52)) >> shift);
      if (bs >> 63) n = -n;
    }
    double const s5 = s4 - nd;
    double const s6 = s5 + acc;
    acc = (s5 - s6) + acc;
    double run = s6 + T.parity[n & 1];
    double const terms[8] = {F,
                             E,
                             xl * S[j + 2],
                             xh * S[j + 3],
                             xl * S[j + 3],
                             xh * S[j + 4],
                             xl * S[j + 4] + xh * S[j + 5],
                             xl * S[j + 5] + xh * S[j + 6]};
    for (double term : terms) {
      double const sumNew = run + term;
      acc = (term + (run - sumNew)) + acc;
      run = sumNew;
    }
    double const last = xl * S[j + 6] + xh * S[j + 7];
    double const G0 = run;
    double const G = G0 + last;
    double const Gs = G * T.split;
    double const Gh = (G + Gs) - Gs;  // G cut to about 26 bits, so Gh * Ph is exact
    double const Gl = (last + (G0 - Gh)) + acc;
    double const u = Gl * T.pio4Two[0] + (Gh + Gl) * T.pio4Two[1];
    double const v0 = Gh * T.pio4Two[0];
    double const rh = v0 + u;
    double const rl = (v0 - rh) + u;
    r[0] = rh * T.sign[s];
    r[1] = rl * T.sign[s];
  }
  return static_cast<int>(((1 - 2 * s) * ((n + 1) >> 1)) & 3);
}

// ---- Table method -------------------------------------------------------------------------------

// x = k*step + r; sin and cos of x from the table row of k*step and short Taylor polynomials in
// r, with the row's values split so that the leading products are exact (double-double).
struct Method64 {
  static constexpr int N = 64;
  static constexpr double invStep = 10.185916357881302;  // 32/pi
  static constexpr double P1 = 0.09817477042088285;      // bits 0x3FB921FB54400000
  static constexpr double P2 = 3.798187816439979e-12;
  static constexpr double P3 = 1.2639164054974691e-22;
  static constexpr double S[4] = {-0.16666666666666666, 0.008333333333333333, -0.0001984126984126984,
                                  2.7557319223985893e-06};
  static constexpr double C[4] = {-0.5, 0.041666666666666664, -0.001388888888888889, 2.48015873015873e-05};
  static double const (*table())[4] { return _dSinCosTab; }
  template <class V>
  static V sinPoly(V z, V r) {
    return ((((V(S[3]) * z + V(S[2])) * z + V(S[1])) * z + V(S[0])) * z) * r;
  }
  template <class V>
  static V cosPoly(V z) {
    return (((V(C[3]) * z + V(C[2])) * z + V(C[1])) * z + V(C[0])) * z;
  }
};

struct Method128 {
  static constexpr int N = 128;
  static constexpr double invStep = 20.371832715762604;  // 64/pi
  static constexpr double P1 = 0.049087385210441425;     // bits 0x3FA921FB54400000
  static constexpr double P2 = 1.8990939082199894e-12;
  static constexpr double P3 = 6.319582027487346e-23;
  static constexpr double S[3] = {-0.16666666666666666, 0.008333333333333333, -0.0001984126984126984};
  static constexpr double C[3] = {-0.5, 0.041666666666666664, -0.001388888888888889};
  static double const (*table())[4] { return _dSinCosTab128; }
  template <class V>
  static V sinPoly(V z, V r) {
    return (((V(S[2]) * z + V(S[1])) * z + V(S[0])) * z) * r;
  }
  template <class V>
  static V cosPoly(V z) {
    return ((V(C[2]) * z + V(C[1])) * z + V(C[0])) * z;
  }
};

inline constexpr double kShifter52 = 6755399441055744.0;  // 1.5 * 2^52

// The order in which the low terms are summed: the scalar routine's or the block paths'.
enum class LowOrder { Scalar, Vector };

template <LowOrder kOrder>
inline double combineRow(double const* row, double r, double rLo, double ps, double pc) {
  double const cLo = row[0], sHi = row[1], sLo = row[2], cPow = row[3];
  double const cv = cLo + cPow;
  double const a1 = sHi + cPow * r;
  double const e1 = cPow * r + (sHi - a1);
  double const hi = cLo * r + a1;
  double const e2 = cLo * r + (a1 - hi);
  double const t = (cv - r * sHi) * rLo + sLo;
  double low;
  if constexpr (kOrder == LowOrder::Scalar)
    low = (((cv * ps + sHi * pc) + t) + e1) + e2;
  else
    low = (((e1 + t) + e2) + cv * ps) + sHi * pc;
  return hi + low;
}

// One element: x with its low-order correction xLo and quadrant q (0 unless reduced).
template <class M, LowOrder kOrder>
inline void sinCosTable(double x, double xLo, int q, double* s, double* c) {
  double const t = x * M::invStep + kShifter52;
  auto const k = static_cast<std::uint32_t>(bitsOf(t));
  double const kd = t - kShifter52;
  double const u = x - kd * M::P1;
  double const r = u - kd * M::P2;
  double const rLo = (((u - r) - kd * M::P2) - kd * M::P3) + xLo;
  double const z = r * r;
  double const ps = M::sinPoly(z, r);
  double const pc = M::cosPoly(z);
  const std::uint32_t base = k + static_cast<std::uint32_t>(q) * (M::N / 4);
  double const(*tab)[4] = M::table();
  double const sv = combineRow<kOrder>(tab[base & (M::N - 1)], r, rLo, ps, pc);
  double const cv = combineRow<kOrder>(tab[(base + M::N / 4) & (M::N - 1)], r, rLo, ps, pc);
  *s = sv;
  *c = cv;
}

// ---- Scalar double routine ----------------------------------------------------------------------

// Any finite or NaN x (an infinity gives NaNs without a report); always the 64-entry method.
inline void _dSinCos(double x, double* s, double* c) {
  const std::uint64_t b = bitsOf(x);
  int const e = static_cast<int>((b >> 52) & 0x7FF);
  if (e == 2047) {
    double const v = (b << 12) != 0 ? x * x : x * 0.0;
    *s = v;
    *c = v;
  } else if (e < 771) {  // |x| < 2^-252: sin x = x, cos x = 1, with the inexact flag raised
    if ((b << 1) == 0) {
      *s = x;
      *c = 1.0;
    } else {
      *s = (3.602879701896397e+16 * x - x) * 2.7755575615628914e-17;
      *c = 1.0 - doubleOf(b & 0x7FFFFFFFFFFFFFFFull);
    }
  } else if (e >= 1040) {  // |x| >= 2^17
    double r[2];
    int const q = reducePio2d(x, r);
    sinCosTable<Method64, LowOrder::Scalar>(r[0], r[1], q, s, c);
  } else {
    sinCosTable<Method64, LowOrder::Scalar>(x, 0.0, 0, s, c);
  }
}

// ---- Element routines ---------------------------------------------------------------------------

// Element i of the double function: an infinity gives the default NaN in both results (x - x
// raises invalid) and status 19; a NaN stays a quiet NaN without a report.
template <MkvdErrorFn ErrorFn>
inline void mkvdSinCos_SC(int i, mk64f const* src, mk64f* sinDst, mk64f* cosDst, int* status, void const* name) {
  double const x = src[i];
  if ((highWord(x) & 0x7FFFFFFFu) >= 0x7FF00000u) {
    double const v = x - x;
    sinDst[i] = v;
    cosDst[i] = v;
    if ((bitsOf(x) << 12) == 0) {
      *status = mkStsDomain;
      ErrorFn(mkStsDomain, i, src, src, sinDst, cosDst, name);
    }
    return;
  }
  double s, c;
  _dSinCos(x, &s, &c);
  sinDst[i] = s;
  cosDst[i] = c;
}

inline constexpr char kSinCos32fName[] = "sSinCos_HA";

// Element i of the float function, through the double routine; an infinity gives bits
// 0xFFC00000 in both results and status 19.
template <MkvsErrorFn ErrorFn>
inline void mkvsSinCos_SC_HA(int i, mk32f const* src, mk32f* sinDst, mk32f* cosDst, int* status) {
  float const x = src[i];
  if ((bitsOf(x) & 0x7FFFFFFFu) == 0x7F800000u) {
    sinDst[i] = floatOf(kFloatDomainNaN);
    cosDst[i] = floatOf(kFloatDomainNaN);
    *status = mkStsDomain;
    ErrorFn(mkStsDomain, i, src, src, sinDst, cosDst, kSinCos32fName);
    return;
  }
  double s, c;
  _dSinCos(x, &s, &c);
  sinDst[i] = static_cast<float>(s);
  cosDst[i] = static_cast<float>(c);
}

// ---- Double block loop --------------------------------------------------------------------------

// Below this high word of |x| (|x| < 90112) the table method needs no reduction.
inline constexpr std::uint32_t kSinCos64fLimitHigh = 0x40F60000u;

// Gathers field f of the rows of two lanes.
[[gnu::always_inline]] inline void loadRows(double const* row0, double const* row1, __m128d* cLo, __m128d* sHi,
                                            __m128d* sLo, __m128d* cPow) {
  const __m128d a0 = _mm_load_pd(row0), a1 = _mm_load_pd(row1);
  const __m128d b0 = _mm_load_pd(row0 + 2), b1 = _mm_load_pd(row1 + 2);
  *cLo = _mm_unpacklo_pd(a0, a1);
  *sHi = _mm_unpackhi_pd(a0, a1);
  *sLo = _mm_unpacklo_pd(b0, b1);
  *cPow = _mm_unpackhi_pd(b0, b1);
}

[[gnu::always_inline]] inline __m128d combineRows2(double const* row0, double const* row1, __m128d r, __m128d rLo,
                                                   __m128d ps, __m128d pc) {
  __m128d cLo, sHi, sLo, cPow;
  loadRows(row0, row1, &cLo, &sHi, &sLo, &cPow);
  const __m128d cv = _mm_add_pd(cLo, cPow);
  const __m128d cr = _mm_mul_pd(cPow, r);
  const __m128d a1 = _mm_add_pd(sHi, cr);
  const __m128d e1 = _mm_add_pd(cr, _mm_sub_pd(sHi, a1));
  const __m128d lr = _mm_mul_pd(cLo, r);
  const __m128d hi = _mm_add_pd(lr, a1);
  const __m128d e2 = _mm_add_pd(lr, _mm_sub_pd(a1, hi));
  const __m128d t = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(cv, _mm_mul_pd(r, sHi)), rLo), sLo);
  __m128d low = _mm_add_pd(_mm_add_pd(e1, t), e2);
  low = _mm_add_pd(low, _mm_mul_pd(cv, ps));
  low = _mm_add_pd(low, _mm_mul_pd(sHi, pc));
  return _mm_add_pd(hi, low);
}

// A thin wrapper so that the method's polynomials run on two lanes.
struct Vec2 {
  __m128d v;
  Vec2(__m128d x) : v(x) {}
  explicit Vec2(double x) : v(_mm_set1_pd(x)) {}
  friend Vec2 operator*(Vec2 a, Vec2 b) { return _mm_mul_pd(a.v, b.v); }
  friend Vec2 operator+(Vec2 a, Vec2 b) { return _mm_add_pd(a.v, b.v); }
};

// The table method on two lanes, with x_lo = 0 and q = 0 (same operations as sinCosTable with
// LowOrder::Vector).
template <class M>
[[gnu::always_inline]] inline void sinCosTable2(__m128d x, __m128d* s, __m128d* c) {
  const __m128d shifter = _mm_set1_pd(kShifter52);
  const __m128d t = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(M::invStep)), shifter);
  const __m128i ti = _mm_castpd_si128(t);
  auto const k0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(ti));
  auto const k1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(ti, 2)));
  const __m128d kd = _mm_sub_pd(t, shifter);
  const __m128d kp2 = _mm_mul_pd(kd, _mm_set1_pd(M::P2));
  const __m128d u = _mm_sub_pd(x, _mm_mul_pd(kd, _mm_set1_pd(M::P1)));
  const __m128d r = _mm_sub_pd(u, kp2);
  __m128d rLo = _mm_sub_pd(_mm_sub_pd(u, r), kp2);
  rLo = _mm_sub_pd(rLo, _mm_mul_pd(kd, _mm_set1_pd(M::P3)));
  rLo = _mm_add_pd(rLo, _mm_setzero_pd());
  const __m128d z = _mm_mul_pd(r, r);
  const __m128d ps = M::sinPoly(Vec2(z), Vec2(r)).v;
  const __m128d pc = M::cosPoly(Vec2(z)).v;
  double const(*tab)[4] = M::table();
  constexpr std::uint32_t mask = M::N - 1, quarter = M::N / 4;
  *s = combineRows2(tab[k0 & mask], tab[k1 & mask], r, rLo, ps, pc);
  *c = combineRows2(tab[(k0 + quarter) & mask], tab[(k1 + quarter) & mask], r, rLo, ps, pc);
}

// The double function: blocks of 4 through the table method of M unless one |x| >= 90112 (or
// is not finite), in which case the block's elements go through the element routine in order;
// the tail element by element.
template <class M, MkvdErrorFn ErrorFn>
[[gnu::always_inline]] inline int sinCos64f(mk64f const* src, mk64f* sinDst, mk64f* cosDst, int n) {
  if (n < 1) return mkStsSizeErr;
  if (!src || !sinDst || !cosDst) return mkStsNullPtrErr;
  FpEnvScope env;
  int status = mkStsNoErr;
  const __m128i absHigh = _mm_set1_epi32(0x7FFFFFFF);
  const __m128i limit = _mm_set1_epi32(static_cast<int>(kSinCos64fLimitHigh - 1));
  int const blocks = n & ~3;
  for (int i = 0; i < blocks; i += 4) {
    // The whole block is read before any of its results is stored (sources may be
    // destinations).
    const __m128d x0 = _mm_loadu_pd(src + i);
    const __m128d x1 = _mm_loadu_pd(src + i + 2);
    const __m128i high =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(x0), _mm_castpd_ps(x1), _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i big = _mm_cmpgt_epi32(_mm_and_si128(high, absHigh), limit);
    if (_mm_movemask_epi8(big) == 0) [[likely]] {
      __m128d s0, c0, s1, c1;
      sinCosTable2<M>(x0, &s0, &c0);
      sinCosTable2<M>(x1, &s1, &c1);
      _mm_storeu_pd(sinDst + i, s0);
      _mm_storeu_pd(sinDst + i + 2, s1);
      _mm_storeu_pd(cosDst + i, c0);
      _mm_storeu_pd(cosDst + i + 2, c1);
    } else {
      for (int k = i; k < i + 4; ++k) mkvdSinCos_SC<ErrorFn>(k, src, sinDst, cosDst, &status, &kNoName);
    }
  }
  for (int i = blocks; i < n; ++i) {
    double const x = src[i];
    if ((highWord(x) & 0x7FFFFFFFu) < kSinCos64fLimitHigh) {
      double s, c;
      sinCosTable<M, LowOrder::Vector>(x, 0.0, 0, &s, &c);
      sinDst[i] = s;
      cosDst[i] = c;
    } else {
      mkvdSinCos_SC<ErrorFn>(i, src, sinDst, cosDst, &status, &kNoName);
    }
  }
  return status;
}

// ---- Float formula and block loop ---------------------------------------------------------------

// Above this |x| bit pattern (|x| > 10000, infinities and NaNs) the float function uses the
// double routine.
inline constexpr std::uint32_t kSinCos32fLimitBits = 0x461C4000u;

struct SinCos32fConstants {
  float twoOverPi[4];      // bits 0x3F22F983
  float shifter[4];        // 1.5 * 2^23
  std::uint32_t limit[4];  // 10000.0
  std::uint32_t absMask[4];
  std::int32_t one[4];
  double negPio2Hi[2];  // bits 0x3FF921FB54440000, negated
  double pio2Lo[2];
  double S[4][2];  // sine: 1, S1..S3
  double C[5][2];  // cosine: 1, C1..C4
};

alignas(16) inline constexpr SinCos32fConstants _mkvsSinCosTab = {
    {0.6366197466850281f, 0.6366197466850281f, 0.6366197466850281f, 0.6366197466850281f},
    {12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f},
    {kSinCos32fLimitBits, kSinCos32fLimitBits, kSinCos32fLimitBits, kSinCos32fLimitBits},
    {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    {1, 1, 1, 1},
    {-1.5707963267923333, -1.5707963267923333},
    {2.563344151594519e-12, 2.563344151594519e-12},
    {{1.0, 1.0},
     {-0.16666654612881793, -0.16666654612881793},
     {0.008332160761521766, 0.008332160761521766},
     {-0.00019515283190447318, -0.00019515283190447318}},
    {{1.0, 1.0},
     {-0.5, -0.5},
     {0.04166664568297557, 0.04166664568297557},
     {-0.0013887316254360454, -0.0013887316254360454},
     {2.443315705834904e-05, 2.443315705834904e-05}},
};

inline SinCos32fConstants const* static_func() { return &_mkvsSinCosTab; }

// Reduction by pi/2 with k from the float product, polynomials in double, then the quadrant
// swaps and signs. The scalar form of the block formula, for |x| <= 10000.
inline void sinCos32fFormula(float x, float* s, float* c) {
  SinCos32fConstants const* T = static_func();
  float const t = x * T->twoOverPi[0] + T->shifter[0];
  const std::uint32_t k = bitsOf(t);  // 1.5*2^23 + k: the low bits are k's
  float const kf = t - T->shifter[0];
  double const kd = kf;
  double const r = (static_cast<double>(x) + kd * T->negPio2Hi[0]) - kd * T->pio2Lo[0];
  double const z = r * r;
  double const sp = (((T->S[3][0] * z + T->S[2][0]) * z + T->S[1][0]) * z + T->S[0][0]) * r;
  double const cp = ((((T->C[4][0] * z + T->C[3][0]) * z + T->C[2][0]) * z + T->C[1][0]) * z) + T->C[0][0];
  float sf = static_cast<float>(sp);
  float cf = static_cast<float>(cp);
  const std::uint32_t parity = k & 1;
  if (parity) {
    float const tmp = sf;
    sf = cf;
    cf = tmp;
  }
  *s = floatOf(bitsOf(sf) ^ (((k - parity) & 2) << 30));
  *c = floatOf(bitsOf(cf) ^ (((k + parity) & 2) << 30));
}

// The same formula on four lanes; the constants come in registers from the block loop.
struct SinCos32fVectors {
  __m128 twoOverPi, shifter;
  __m128i one;
  __m128d negPio2Hi, pio2Lo, S[4], C[5];
};

[[gnu::always_inline]] inline SinCos32fVectors loadSinCos32fVectors() {
  SinCos32fConstants const* T = static_func();
  SinCos32fVectors v;
  v.twoOverPi = _mm_load_ps(T->twoOverPi);
  v.shifter = _mm_load_ps(T->shifter);
  v.one = _mm_load_si128(reinterpret_cast<__m128i const*>(T->one));
  v.negPio2Hi = _mm_load_pd(T->negPio2Hi);
  v.pio2Lo = _mm_load_pd(T->pio2Lo);
  for (int i = 0; i < 4; ++i) v.S[i] = _mm_load_pd(T->S[i]);
  for (int i = 0; i < 5; ++i) v.C[i] = _mm_load_pd(T->C[i]);
  return v;
}

// Two lanes of the double part: the reduced argument and both polynomials.
[[gnu::always_inline]] inline void sinCos32fPolys2(SinCos32fVectors const& v, __m128d x, __m128d kd, __m128d* sp,
                                                   __m128d* cp) {
  const __m128d r = _mm_sub_pd(_mm_add_pd(x, _mm_mul_pd(kd, v.negPio2Hi)), _mm_mul_pd(kd, v.pio2Lo));
  const __m128d z = _mm_mul_pd(r, r);
  __m128d s = _mm_add_pd(_mm_mul_pd(v.S[3], z), v.S[2]);
  s = _mm_add_pd(_mm_mul_pd(s, z), v.S[1]);
  s = _mm_add_pd(_mm_mul_pd(s, z), v.S[0]);
  *sp = _mm_mul_pd(s, r);
  __m128d c = _mm_add_pd(_mm_mul_pd(v.C[4], z), v.C[3]);
  c = _mm_add_pd(_mm_mul_pd(c, z), v.C[2]);
  c = _mm_add_pd(_mm_mul_pd(c, z), v.C[1]);
  *cp = _mm_add_pd(_mm_mul_pd(c, z), v.C[0]);
}

[[gnu::always_inline]] inline void sinCos32fFormula4(SinCos32fVectors const& v, __m128 x, __m128* s, __m128* c) {
  const __m128 t = _mm_add_ps(_mm_mul_ps(x, v.twoOverPi), v.shifter);
  const __m128i k = _mm_castps_si128(t);
  const __m128 kf = _mm_sub_ps(t, v.shifter);
  __m128d sp0, cp0, sp1, cp1;
  sinCos32fPolys2(v, _mm_cvtps_pd(x), _mm_cvtps_pd(kf), &sp0, &cp0);
  sinCos32fPolys2(v, _mm_cvtps_pd(_mm_movehl_ps(x, x)), _mm_cvtps_pd(_mm_movehl_ps(kf, kf)), &sp1, &cp1);
  const __m128 sf = _mm_movelh_ps(_mm_cvtpd_ps(sp0), _mm_cvtpd_ps(sp1));
  const __m128 cf = _mm_movelh_ps(_mm_cvtpd_ps(cp0), _mm_cvtpd_ps(cp1));
  const __m128i parity = _mm_and_si128(k, v.one);
  const __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(parity, v.one));
  const __m128 sv = _mm_or_ps(_mm_and_ps(odd, cf), _mm_andnot_ps(odd, sf));
  const __m128 cv = _mm_or_ps(_mm_and_ps(odd, sf), _mm_andnot_ps(odd, cf));
  // Bit 1 of k - parity negates the sine, bit 1 of k + parity the cosine.
  const __m128i sSign = _mm_slli_epi32(_mm_srli_epi32(_mm_sub_epi32(k, parity), 1), 31);
  const __m128i cSign = _mm_slli_epi32(_mm_srli_epi32(_mm_add_epi32(k, parity), 1), 31);
  *s = _mm_xor_ps(sv, _mm_castsi128_ps(sSign));
  *c = _mm_xor_ps(cv, _mm_castsi128_ps(cSign));
}

// The float function: blocks of 8 through the formula unless one |x| > 10000 (or is not
// finite), in which case the block's elements go through the element routine in order; the
// tail runs the formula on |x| (the sign of x then negates the sine).
template <MkvsErrorFn ErrorFn>
[[gnu::always_inline]] inline int sinCos32f(mk32f const* src, mk32f* sinDst, mk32f* cosDst, int n) {
  if (n < 1) return mkStsSizeErr;
  if (!src || !sinDst || !cosDst) return mkStsNullPtrErr;
  FpEnvScope env;
  int status = mkStsNoErr;
  SinCos32fConstants const* T = static_func();
  const __m128i absMask = _mm_load_si128(reinterpret_cast<__m128i const*>(T->absMask));
  const __m128i limit = _mm_load_si128(reinterpret_cast<__m128i const*>(T->limit));
  const SinCos32fVectors v = loadSinCos32fVectors();
  int const blocks = n & ~7;
  for (int i = 0; i < blocks; i += 8) {
    const __m128 x0 = _mm_loadu_ps(src + i);
    const __m128 x1 = _mm_loadu_ps(src + i + 4);
    const __m128i big0 = _mm_cmpgt_epi32(_mm_and_si128(_mm_castps_si128(x0), absMask), limit);
    const __m128i big1 = _mm_cmpgt_epi32(_mm_and_si128(_mm_castps_si128(x1), absMask), limit);
    if (_mm_movemask_epi8(_mm_or_si128(big0, big1)) == 0) [[likely]] {
      __m128 s0, c0, s1, c1;
      sinCos32fFormula4(v, x0, &s0, &c0);
      sinCos32fFormula4(v, x1, &s1, &c1);
      _mm_storeu_ps(sinDst + i, s0);
      _mm_storeu_ps(sinDst + i + 4, s1);
      _mm_storeu_ps(cosDst + i, c0);
      _mm_storeu_ps(cosDst + i + 4, c1);
    } else {
      for (int k = i; k < i + 8; ++k) mkvsSinCos_SC_HA<ErrorFn>(k, src, sinDst, cosDst, &status);
    }
  }
  for (int i = blocks; i < n; ++i) {
    const std::uint32_t b = bitsOf(src[i]);
    const std::uint32_t mag = b & 0x7FFFFFFFu;
    if (mag <= kSinCos32fLimitBits) {
      float s, c;
      sinCos32fFormula(floatOf(mag), &s, &c);
      sinDst[i] = floatOf(bitsOf(s) ^ (b & 0x80000000u));
      cosDst[i] = c;
    } else {
      mkvsSinCos_SC_HA<ErrorFn>(i, src, sinDst, cosDst, &status);
    }
  }
  return status;
}

}  // namespace mkv
