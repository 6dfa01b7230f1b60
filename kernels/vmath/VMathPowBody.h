#pragma once
// Power of two arrays and power by a constant: the constants, the careful road (one element in
// double precision with the special-value table) and the fast road (eight elements: logarithm
// and product in double precision, exponential finished in single precision), and the block
// loops shared by the forms. Included by the per-form files; the block loops are always inlined
// into each form's entry.
//
// Sections: constants - exponent classes and special values - careful road - fast road -
// block loops.

#include "kernels/vmath/VMathFrame.h"
#include "kernels/vmath/VMathPowTables.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include <emmintrin.h>

namespace mkv::vpow {

// ---- Constants ----------------------------------------------------------------------------------

struct PowConstants {
  double ln2[2];
  double c2[2], c3[2];    // ln(1 + r) ~ r + c2 r^2 + c3 r^3
  double round8[2];       // 2^44: adding and subtracting it rounds [1, 2) to 1/256
  double shift[2];        // 1.5 * 2^52
  double invStep[2];      // 128/ln 2
  double step[2];         // ln 2/128, one constant
  double e1[2], e2[2];    // e^R - 1 ~ R + e2 R^2 + e1 R^3
  double e23[2];          // e^23: scales a denormal base into the normal range
  std::uint64_t huge[2];  // two float infinities side by side: converts to +inf
  float half[4];
  std::int32_t fracMask[4];    // 0x007FFFFF
  std::int32_t roundBit[4];    // 0x00004000: fraction bit 14 rounds the index up
  std::int32_t indexMask[4];   // 0x00FF8000: the rounded index, in place (j << 15)
  std::int32_t one[4];         // 0x3F800000
  std::int32_t normalBias[4];  // positive normal test: b - 0x80800000 <= 0xFEFFFFFF, signed
  std::int32_t normalLimit[4];
  std::int32_t bias[4];            // 127
  std::int32_t expMask[4];         // 0x7F800000
  std::int32_t pairOffsetMask[4];  // 0x3F8: byte offset of exponent pair row n & 127
  std::int32_t absHigh[4];         // 0x7FFFFFFF
  std::int32_t fastLimitHigh[4];   // 0x4055D55C: the largest high word of |t| on the fast road
};

alignas(16) inline constexpr PowConstants _mkvsPowTab = {
    {0.6931471805599453, 0.6931471805599453},
    {-0.4999999999992423, -0.4999999999992423},
    {0.33333333333238757, 0.33333333333238757},
    {17592186044416.0, 17592186044416.0},
    {6755399441055744.0, 6755399441055744.0},
    {184.6649652337873, 184.6649652337873},
    {0.0054152123481245725, 0.0054152123481245725},
    {1.0 / 6.0, 1.0 / 6.0},
    {0.5, 0.5},
    {9744803446.248903, 9744803446.248903},
    {0x7F8000007F800000ull, 0x7F8000007F800000ull},
    {0.5f, 0.5f, 0.5f, 0.5f},
    {0x007FFFFF, 0x007FFFFF, 0x007FFFFF, 0x007FFFFF},
    {0x00004000, 0x00004000, 0x00004000, 0x00004000},
    {0x00FF8000, 0x00FF8000, 0x00FF8000, 0x00FF8000},
    {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000},
    {static_cast<std::int32_t>(0x80800000u), static_cast<std::int32_t>(0x80800000u),
     static_cast<std::int32_t>(0x80800000u), static_cast<std::int32_t>(0x80800000u)},
    {static_cast<std::int32_t>(0xFEFFFFFFu), static_cast<std::int32_t>(0xFEFFFFFFu),
     static_cast<std::int32_t>(0xFEFFFFFFu), static_cast<std::int32_t>(0xFEFFFFFFu)},
    {127, 127, 127, 127},
    {0x7F800000, 0x7F800000, 0x7F800000, 0x7F800000},
    {0x3F8, 0x3F8, 0x3F8, 0x3F8},
    {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    {0x4055D55C, 0x4055D55C, 0x4055D55C, 0x4055D55C},
};

inline PowConstants const* static_func() { return &_mkvsPowTab; }

// Above this high word of |t| = |y ln x| the careful road saturates (|t| >= 708.396484375).
inline constexpr std::uint32_t kSaturateHigh = 0x4086232Bu;

// The name words the two routines pass to the error routine.
inline constexpr char const* kPowName = nullptr;
inline constexpr char const* kPowxName = nullptr;

// ---- Exponent classes and special values --------------------------------------------------------

enum class ExponentClass { NotInteger, Odd, Even };

// From the bits of y: |y| < 1, infinities and NaNs are not integers, |y| >= 2^24 is even;
// otherwise the shift by the unbiased exponent leaves the fraction bits in the low 23 bits and
// the units bit in bit 23.
inline ExponentClass classifyExponent(std::uint32_t yBits) noexcept {
  const std::uint32_t a = yBits & 0x7FFFFFFFu;
  if (a < 0x3F800000u || a >= 0x7F800000u) return ExponentClass::NotInteger;
  if (a >= 0x4B800000u) return ExponentClass::Even;
  const std::uint32_t s = a << (((a >> 23) + 1) & 31);
  if ((s & 0x007FFFFFu) != 0) return ExponentClass::NotInteger;
  return (s & 0x00FFFFFFu) == 0x00800000u ? ExponentClass::Odd : ExponentClass::Even;
}

// Result of a special operand pair (a zero, infinite or NaN operand, or a negative base with an
// exponent that is not an integer), first matching rule wins. NaN operands come back with
// their own bits, signalling ones included, and raise nothing. A zero base with a negative
// exponent and a negative base with a fractional exponent are domain errors: status 19 and
// one error call (a zero base is not reported as a pole).
template <MkvsErrorFn ErrorFn>
void _mkvsPow_special(std::uint32_t bx, std::uint32_t by, int i, mk32f const* src1, mk32f const* src2, mk32f* dst,
                      int* pStatus, void const* name) {
  constexpr std::uint32_t kInf = 0x7F800000u, kOne = 0x3F800000u, kSign = 0x80000000u;
  const std::uint32_t ax = bx & ~kSign, ay = by & ~kSign;
  std::uint32_t result;
  bool error = false;
  if (ay == 0 || bx == kOne || (bx == (kOne | kSign) && ay == kInf)) {
    result = kOne;
  } else if (ax > kInf) {
    result = bx;
  } else if (ay > kInf) {
    result = by;
  } else if (ay == kInf) {
    // |x| = 1 here only as -1 with a finite y, so |x| is above or below 1.
    bool const yPositive = by == kInf;
    if (ax == 0 && !yPositive) {
      result = kInf;
      error = true;
    } else {
      result = (ax > kOne) == yPositive ? kInf : 0u;
    }
  } else {
    bool const yPositive = (by & kSign) == 0;
    const std::uint32_t oddSign = classifyExponent(by) == ExponentClass::Odd ? kSign : 0u;
    if (bx == kInf) {
      result = yPositive ? kInf : 0u;
    } else if (bx == 0) {
      result = yPositive ? 0u : kInf;
      error = !yPositive;
    } else if (bx == (kInf | kSign)) {
      result = (yPositive ? kInf : 0u) | oddSign;
    } else if (bx == kSign) {
      result = (yPositive ? 0u : kInf) | oddSign;
      error = !yPositive;
    } else {  // a finite negative base with an exponent that is not an integer
      result = kFloatDomainNaN;
      error = true;
    }
  }
  dst[i] = floatOf(result);
  if (error) {
    *pStatus = mkStsDomain;
    ErrorFn(mkStsDomain, i, src1, src2, dst, dst, name);
  }
}

// ---- Careful road -------------------------------------------------------------------------------

// Element i = x^y in double precision, rounded once to float at the end: beyond the float range
// this gives ±inf or a denormal or zero without a status. `src2` is the exponent array (for the
// power by a constant, the source again); it only goes to the error routine.
template <MkvsErrorFn ErrorFn>
void _spow_scalar(float x, float y, int i, mk32f const* src1, mk32f const* src2, mk32f* dst, int* pStatus,
                  void const* name) {
  PowConstants const* T = static_func();
  const std::uint32_t bx = bitsOf(x), by = bitsOf(y);
  const std::uint32_t ax = bx & 0x7FFFFFFFu, ay = by & 0x7FFFFFFFu;
  if (ay == 0 || ay >= 0x7F800000u || ax == 0 || ax >= 0x7F800000u) {
    _mkvsPow_special<ErrorFn>(bx, by, i, src1, src2, dst, pStatus, name);
    return;
  }
  double X = x;
  double sign = 1.0;
  if (bx & 0x80000000u) {
    const ExponentClass cls = classifyExponent(by);
    if (cls == ExponentClass::NotInteger) {
      _mkvsPow_special<ErrorFn>(bx, by, i, src1, src2, dst, pStatus, name);
      return;
    }
    X = -X;
    if (cls == ExponentClass::Odd) sign = -1.0;
  }
  double s = 0.0;
  if (ax < 0x00800000u) {  // ln(X e^23) = ln X + 23
    X = X * T->e23[0];
    s = 23.0;
  }
  const std::uint64_t bX = bitsOf(X);
  int const k = static_cast<int>((bX >> 52) & 0x7FF) - 1023;
  const std::uint64_t F = bX & 0x000FFFFFFFFFFFFFull;
  auto const j = static_cast<unsigned>((F + (1ull << 43)) >> 44);
  double const m = doubleOf(F | 0x3FF0000000000000ull);
  // Bits 32..41 set keep the rounding to 1/256 away from a tie: it goes up exactly when bit 43
  // (the float's fraction bit 14) is set, which gives c = 1 + j/256.
  double const c = (doubleOf(bitsOf(m) | 0x000003FF00000000ull) + T->round8[0]) - T->round8[0];
  double const r = (m - c) * _mkvPowLogTab[j][1];
  double const p = ((T->c3[0] * r + T->c2[0]) * r) * r + r;
  double const ln = ((p - s) + k * T->ln2[0]) + _mkvPowLogTab[j][0];
  double const t = static_cast<double>(y) * ln;
  double E;
  if (highWord(std::fabs(t)) > kSaturateHigh) {
    E = t < 0 ? 0.0 : doubleOf(T->huge[0]);
  } else {
    double const N = t * T->invStep[0] + T->shift[0];
    auto const n = static_cast<std::int32_t>(static_cast<std::uint32_t>(bitsOf(N)));
    double const R = t - (N - T->shift[0]) * T->step[0];
    double const q = ((T->e1[0] * R + T->e2[0]) * R) * R + R;
    auto const exponent = static_cast<std::uint64_t>((n >> 7) + 1023);
    double const Tn = doubleOf(_mkvExpFractionTab[n & 127] | (exponent << 52));
    E = Tn + q * Tn;
  }
  dst[i] = static_cast<float>(E * sign);
}

// ---- Fast road ----------------------------------------------------------------------------------

// How a form turns the fraction into the logarithm table row: the SSE2 form shifts the rounded
// fraction down to j; the SSSE3 and SSE4.1 forms mask it to j << 15. Both give the same row and
// the same c = 1 + j/256.
enum class LogIndex { Shift, Mask };

// The table's address hidden from the optimiser: its constants are then read as memory operands
// instead of being rebuilt from scalar constants in every block.
[[gnu::always_inline]] inline PowConstants const* constantsInMemory() {
  PowConstants const* T = static_func();
  asm("" : "+r"(T));
  return T;
}

template <class P>
[[gnu::always_inline]] inline __m128i ldi(const P* p) {
  return _mm_load_si128(reinterpret_cast<__m128i const*>(p));
}

// Four byte offsets (below 2^32) out of a vector, two by two through 64-bit moves.
[[gnu::always_inline]] inline void offsets4(__m128i v, std::uint64_t* o) {
  auto const lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
  auto const hi = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
  o[0] = lo & 0xFFFFFFFFu;
  o[1] = lo >> 32;
  o[2] = hi & 0xFFFFFFFFu;
  o[3] = hi >> 32;
}

// Lanes whose x is not a positive normal float.
[[gnu::always_inline]] inline __m128i powNotNormal4(PowConstants const* T, __m128 x) {
  return _mm_cmpgt_epi32(_mm_sub_epi32(_mm_castps_si128(x), ldi(T->normalBias)), ldi(T->normalLimit));
}

// Two lanes of t = y ln x from d = m - c (exact), k (the unbiased exponent) and the two rows.
[[gnu::always_inline]] inline __m128d logTimesY2(PowConstants const* T, __m128d d, __m128d k, char const* row0,
                                                 char const* row1, __m128d y) {
  const __m128d a = _mm_load_pd(reinterpret_cast<double const*>(row0));
  const __m128d b = _mm_load_pd(reinterpret_cast<double const*>(row1));
  const __m128d lnc = _mm_unpacklo_pd(a, b);
  const __m128d inv = _mm_unpackhi_pd(a, b);
  const __m128d r = _mm_mul_pd(d, inv);
  __m128d p = _mm_add_pd(_mm_mul_pd(_mm_load_pd(T->c3), r), _mm_load_pd(T->c2));
  p = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(p, r), r), r);
  const __m128d ln = _mm_add_pd(p, _mm_add_pd(_mm_mul_pd(k, _mm_load_pd(T->ln2)), lnc));
  return _mm_mul_pd(y, ln);
}

// Four lanes of x^y for positive normal x, with y given as two pairs of doubles, in four stages
// (table row, logarithm times y, exponential split, exponential). `far` gets the lanes whose |t|
// is too large (or NaN) for the fast road. Every table offset stays in range whatever the input,
// so such lanes are merely discarded. The stages let powFastN run several vectors side by side:
// each vector's operations and their order are the same as in powFast4.
struct PowRow {
  std::uint64_t off[4];  // byte offsets of the logarithm rows
  __m128 d;              // m - c
  __m128i k;             // unbiased exponent
};
struct PowT {
  __m128d t0, t1;  // y ln x, lanes 0-1 and 2-3
};
struct PowSplit {
  std::uint64_t off[4];  // byte offsets of the exponential pairs
  __m128i n;
  __m128 r;
  __m128i far;
};

template <LogIndex kIndex>
[[gnu::always_inline]] inline PowRow powRow4(PowConstants const* T, __m128 x) {
  PowRow o;
  const __m128i xi = _mm_castps_si128(x);
  const __m128i one = ldi(T->one);
  const __m128i f = _mm_and_si128(xi, ldi(T->fracMask));
  const __m128i rounded = _mm_add_epi32(f, ldi(T->roundBit));
  __m128i jShifted, rowOffset;  // j << 15, j * 16
  if constexpr (kIndex == LogIndex::Shift) {
    const __m128i j = _mm_srli_epi32(rounded, 15);
    jShifted = _mm_slli_epi32(j, 15);
    rowOffset = _mm_slli_epi32(j, 4);
  } else {
    jShifted = _mm_and_si128(rounded, ldi(T->indexMask));
    rowOffset = _mm_srli_epi32(jShifted, 11);
  }
  offsets4(rowOffset, o.off);
  const __m128 m = _mm_castsi128_ps(_mm_or_si128(f, one));
  const __m128 c = _mm_castsi128_ps(_mm_add_epi32(jShifted, one));
  o.d = _mm_sub_ps(m, c);  // |m - c| <= 2^-9 with both in [1, 2]: exact
  o.k = _mm_sub_epi32(_mm_srli_epi32(xi, 23), ldi(T->bias));
  return o;
}

[[gnu::always_inline]] inline PowT powT4(PowConstants const* T, PowRow const& w, __m128d y0, __m128d y1) {
  char const* logTab = reinterpret_cast<char const*>(_mkvPowLogTab);
  PowT o;
  o.t0 = logTimesY2(T, _mm_cvtps_pd(w.d), _mm_cvtepi32_pd(w.k), logTab + w.off[0], logTab + w.off[1], y0);
  o.t1 = logTimesY2(T, _mm_cvtps_pd(_mm_movehl_ps(w.d, w.d)), _mm_cvtepi32_pd(_mm_unpackhi_epi64(w.k, w.k)),
                    logTab + w.off[2], logTab + w.off[3], y1);
  return o;
}

[[gnu::always_inline]] inline PowSplit powSplit4(PowConstants const* T, PowT const& w) {
  PowSplit o;
  // The fast-road limit on the high words of |t|; a NaN's high word is above it too.
  const __m128i tHigh =
      _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(w.t0), _mm_castpd_ps(w.t1), _MM_SHUFFLE(3, 1, 3, 1)));
  o.far = _mm_cmpgt_epi32(_mm_and_si128(tHigh, ldi(T->absHigh)), ldi(T->fastLimitHigh));

  // n = nearest integer to t 128/ln 2, in the low word of N; R = t - n ln 2/128.
  const __m128d shift = _mm_load_pd(T->shift);
  const __m128d N0 = _mm_add_pd(_mm_mul_pd(w.t0, _mm_load_pd(T->invStep)), shift);
  const __m128d N1 = _mm_add_pd(_mm_mul_pd(w.t1, _mm_load_pd(T->invStep)), shift);
  const __m128d R0 = _mm_sub_pd(w.t0, _mm_mul_pd(_mm_sub_pd(N0, shift), _mm_load_pd(T->step)));
  const __m128d R1 = _mm_sub_pd(w.t1, _mm_mul_pd(_mm_sub_pd(N1, shift), _mm_load_pd(T->step)));
  o.n = _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(N0), _mm_castpd_ps(N1), _MM_SHUFFLE(2, 0, 2, 0)));
  o.r = _mm_movelh_ps(_mm_cvtpd_ps(R0), _mm_cvtpd_ps(R1));
  offsets4(_mm_and_si128(_mm_slli_epi32(o.n, 3), ldi(T->pairOffsetMask)), o.off);
  return o;
}

[[gnu::always_inline]] inline __m128 powExp4(PowConstants const* T, PowSplit const& w) {
  char const* pairTab = reinterpret_cast<char const*>(_mkvExpPairTab);
  auto const pair = [pairTab](std::uint64_t o) { return reinterpret_cast<const __m64*>(pairTab + o); };
  const __m128 hl01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(w.off[0])), pair(w.off[1]));
  const __m128 hl23 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(w.off[2])), pair(w.off[3]));
  const __m128 H = _mm_shuffle_ps(hl01, hl23, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 L = _mm_shuffle_ps(hl01, hl23, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 q = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(w.r, w.r), _mm_load_ps(T->half)), _mm_add_ps(L, w.r));
  const __m128 e = _mm_add_ps(_mm_mul_ps(q, H), H);
  // 2^(n >> 7) straight from n: its bits 7.. land in the exponent field.
  const __m128i scale = _mm_and_si128(_mm_add_epi32(_mm_slli_epi32(w.n, 16), ldi(T->one)), ldi(T->expMask));
  return _mm_mul_ps(e, _mm_castsi128_ps(scale));
}

template <LogIndex kIndex>
[[gnu::always_inline]] inline __m128 powFast4(PowConstants const* T, __m128 x, __m128d y0, __m128d y1, __m128i* far) {
  const PowSplit s = powSplit4(T, powT4(T, powRow4<kIndex>(T, x), y0, y1));
  *far = s.far;
  return powExp4(T, s);
}

// U vectors through the stages side by side: stage by stage, vector by vector, so that the
// processor has independent work while one vector waits on a table load or a long chain.
template <int U, class F>
[[gnu::always_inline]] inline void forEach(F f) {
  [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
    (f(std::integral_constant<int, I>{}), ...);
  }
  (std::make_integer_sequence<int, U>{});
}

template <LogIndex kIndex, int U>
[[gnu::always_inline]] inline void powFastN(PowConstants const* T, __m128 const* x, __m128d const* y, __m128* r,
                                            __m128i* far) {
  // Two steps: logarithm for every vector, then exponential for every vector. Finer steps would
  // keep four table offsets per vector alive across the others and run out of registers.
  PowT t[U];
  forEach<U>([&](auto u)
                 __attribute__((always_inline)) { t[u] = powT4(T, powRow4<kIndex>(T, x[u]), y[2 * u], y[2 * u + 1]); });
  forEach<U>([&](auto u) __attribute__((always_inline)) {
    const PowSplit sp = powSplit4(T, t[u]);
    far[u] = sp.far;
    r[u] = powExp4(T, sp);
  });
}

// ---- Block loops --------------------------------------------------------------------------------

inline int laneMask(__m128i a, __m128i b) {
  return _mm_movemask_ps(_mm_castsi128_ps(a)) | (_mm_movemask_ps(_mm_castsi128_ps(b)) << 4);
}

// Eight elements by the fast road. Returns the lanes that need the careful road; the operands are
// tested by their bits first, so that a block with a NaN or an infinity computes nothing (and
// raises no flag) on the fast road.
template <LogIndex kIndex>
[[gnu::always_inline]] inline int powFast8(PowConstants const* v, float const* x, float const* y, bool yIsConstant,
                                           __m128d yConstant, __m128* r0, __m128* r1) {
  const __m128 x0 = _mm_loadu_ps(x), x1 = _mm_loadu_ps(x + 4);
  __m128 y0 = _mm_setzero_ps(), y1 = _mm_setzero_ps();
  __m128i b0 = powNotNormal4(v, x0), b1 = powNotNormal4(v, x1);
  if (!yIsConstant) {
    y0 = _mm_loadu_ps(y);
    y1 = _mm_loadu_ps(y + 4);
    b0 = _mm_or_si128(b0, _mm_castps_si128(_mm_cmpunord_ps(y0, y0)));
    b1 = _mm_or_si128(b1, _mm_castps_si128(_mm_cmpunord_ps(y1, y1)));
  }
  int const bad = laneMask(b0, b1);
  if (bad != 0) return bad;
  if (yIsConstant) {
    *r0 = powFast4<kIndex>(v, x0, yConstant, yConstant, &b0);
    *r1 = powFast4<kIndex>(v, x1, yConstant, yConstant, &b1);
  } else {
    *r0 = powFast4<kIndex>(v, x0, _mm_cvtps_pd(y0), _mm_cvtps_pd(_mm_movehl_ps(y0, y0)), &b0);
    *r1 = powFast4<kIndex>(v, x1, _mm_cvtps_pd(y1), _mm_cvtps_pd(_mm_movehl_ps(y1, y1)), &b1);
  }
  return laneMask(b0, b1);
}

// Blocks of eight by the fast road unless a lane is flagged, then the whole block by the careful
// road in index order; the tail element by element, each by the road its own operands allow.
// `src2` null means the exponent `val` for every element (the power by a constant).
//
// The fast road is one long chain of dependent steps per vector, so two blocks go through it
// side by side (powFastN over four vectors); a pair with a flagged lane in either block goes
// block by block instead. Each element sees the same operations in the same order either way.
template <LogIndex kIndex, MkvsErrorFn ErrorFn>
[[gnu::always_inline]] inline int powBlocks(mk32f const* src1, mk32f const* src2, float val, mk32f* dst, int n,
                                            void const* name) {
  int status = mkStsNoErr;
  PowConstants const* v = constantsInMemory();
  bool const yIsConstant = src2 == nullptr;
  mk32f const* errSrc2 = yIsConstant ? src1 : src2;
  const __m128d yConstant = _mm_set1_pd(static_cast<double>(val));
  auto const careful = [&](int i) {
    for (int k = i; k < i + 8; ++k)
      _spow_scalar<ErrorFn>(src1[k], yIsConstant ? val : src2[k], k, src1, errSrc2, dst, &status, name);
  };
  auto const block = [&](int i) __attribute__((always_inline)) {
    __m128 r0, r1;
    if (powFast8<kIndex>(v, src1 + i, yIsConstant ? nullptr : src2 + i, yIsConstant, yConstant, &r0, &r1) == 0)
        [[likely]] {
      _mm_storeu_ps(dst + i, r0);
      _mm_storeu_ps(dst + i + 4, r1);
    } else {
      careful(i);
    }
  };
  int const blocks = n & ~7;
  int i = 0;
  for (; i + 16 <= blocks; i += 16) {
    __m128 x[4], yv[4];
    __m128i bad[4];
    forEach<4>([&](auto u) __attribute__((always_inline)) {
      x[u] = _mm_loadu_ps(src1 + i + 4 * u);
      bad[u] = powNotNormal4(v, x[u]);
      if (!yIsConstant) {
        yv[u] = _mm_loadu_ps(src2 + i + 4 * u);
        bad[u] = _mm_or_si128(bad[u], _mm_castps_si128(_mm_cmpunord_ps(yv[u], yv[u])));
      }
    });
    if ((laneMask(bad[0], bad[1]) | laneMask(bad[2], bad[3])) != 0) [[unlikely]] {
      block(i);
      block(i + 8);
      continue;
    }
    __m128d y[8];
    forEach<4>([&](auto u) __attribute__((always_inline)) {
      y[2 * u] = yIsConstant ? yConstant : _mm_cvtps_pd(yv[u]);
      y[2 * u + 1] = yIsConstant ? yConstant : _mm_cvtps_pd(_mm_movehl_ps(yv[u], yv[u]));
    });
    __m128 r[4];
    __m128i far[4];
    powFastN<kIndex, 4>(v, x, y, r, far);
    int const farA = laneMask(far[0], far[1]), farB = laneMask(far[2], far[3]);
    if (farA == 0) [[likely]] {
      _mm_storeu_ps(dst + i, r[0]);
      _mm_storeu_ps(dst + i + 4, r[1]);
    } else {
      careful(i);
    }
    if (farB == 0) [[likely]] {
      _mm_storeu_ps(dst + i + 8, r[2]);
      _mm_storeu_ps(dst + i + 12, r[3]);
    } else {
      careful(i + 8);
    }
  }
  if (i < blocks) block(i);
  int const rest = n - blocks;
  if (rest > 0) {
    // Operands the fast road cannot take are replaced by 1^1 in the vector, so that they raise
    // nothing there; their lanes go to the careful road with the real operands.
    alignas(16) float x[8] = {1, 1, 1, 1, 1, 1, 1, 1}, y[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    alignas(16) float r[8];
    float xs[8], ys[8];
    int forced = 0;
    for (int l = 0; l < rest; ++l) {
      xs[l] = src1[blocks + l];
      ys[l] = yIsConstant ? val : src2[blocks + l];
      const std::uint32_t bx = bitsOf(xs[l]);
      bool const positiveNormal = static_cast<std::int32_t>(bx - 0x80800000u) <= static_cast<std::int32_t>(0xFEFFFFFFu);
      if (positiveNormal && (bitsOf(ys[l]) & 0x7FFFFFFFu) <= 0x7F800000u) {
        x[l] = xs[l];
        y[l] = ys[l];
      } else {
        forced |= 1 << l;
      }
    }
    __m128 r0 = _mm_setzero_ps(), r1 = _mm_setzero_ps();
    int const bad = forced | powFast8<kIndex>(v, x, y, false, yConstant, &r0, &r1);
    _mm_store_ps(r, r0);
    _mm_store_ps(r + 4, r1);
    for (int l = 0; l < rest; ++l) {
      if ((bad >> l) & 1)
        _spow_scalar<ErrorFn>(xs[l], ys[l], blocks + l, src1, errSrc2, dst, &status, name);
      else
        dst[blocks + l] = r[l];
    }
  }
  return status;
}

template <LogIndex kIndex, MkvsErrorFn ErrorFn>
[[gnu::always_inline]] inline int pow32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int n) {
  if (n < 1) return mkStsSizeErr;
  if (!src1 || !src2 || !dst) return mkStsNullPtrErr;
  FpEnvScope env;
  return powBlocks<kIndex, ErrorFn>(src1, src2, 0.0f, dst, n, &kPowName);
}

// The power by a constant. Exponent +2.0 (by its bits) squares every element with one rounding
// and no special values; a NaN exponent sends every element down the careful road.
template <MkvsErrorFn ErrorFn>
[[gnu::always_inline]] inline int powx32f(mk32f const* src, mk32f val, mk32f* dst, int n) {
  if (n < 1) return mkStsSizeErr;
  if (!src || !dst) return mkStsNullPtrErr;
  FpEnvScope env;
  const std::uint32_t valBits = bitsOf(val);
  if (valBits == 0x40000000u) {
    int const blocks = n & ~7;
    for (int i = 0; i < blocks; i += 8) {
      const __m128 x0 = _mm_loadu_ps(src + i), x1 = _mm_loadu_ps(src + i + 4);
      _mm_storeu_ps(dst + i, _mm_mul_ps(x0, x0));
      _mm_storeu_ps(dst + i + 4, _mm_mul_ps(x1, x1));
    }
    for (int i = blocks; i < n; ++i) {
      float const x = src[i];
      dst[i] = x * x;
    }
    return mkStsNoErr;
  }
  if ((valBits & 0x7FFFFFFFu) > 0x7F800000u) {
    int status = mkStsNoErr;
    for (int i = 0; i < n; ++i) _spow_scalar<ErrorFn>(src[i], val, i, src, src, dst, &status, &kPowxName);
    return status;
  }
  return powBlocks<LogIndex::Shift, ErrorFn>(src, nullptr, val, dst, n, &kPowxName);
}

}  // namespace mkv::vpow
