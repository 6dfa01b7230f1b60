#pragma once
// Kernels of the IIR family, compiled once per form: the form files include this after their
// target pragma and the vocabulary of their instruction set. Internal linkage only, so every form
// keeps its own copy compiled for its own instruction set. A form is a traits type F deriving
// from the form's vocabulary type (see the form files):
//   F::kDf1Cascade  the single-precision biquad cascade runs the direct-form-1 kernel over the
//                   whole length, and its feedback tables hold D = 0 (the y kernels then add
//                   every output's own feed-forward value themselves);
//   F::Malloc, F::Free, F::Copy32f, F::Copy64f, F::Zero32f, F::Zero64f, F::MulC32f: the form's
//                   own memory, copy and multiply routines.
//
// Sections: vectors and conversions, direct form 1, biquad x kernels, biquad y kernels, one-sample
// and two-output biquad kernels, arbitrary-order kernels with double taps.

#include <emmintrin.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "kernels/iir/mksIIR.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace iir {

using mksimd::aligned16;
using mksimd::ld;

// ---- vectors and conversions -----------------------------------------------------------------

template <int L>
[[gnu::always_inline]] inline __m128 Lane(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(L, L, L, L));
}
[[gnu::always_inline]] inline __m128d Lo(__m128d v) { return _mm_unpacklo_pd(v, v); }
[[gnu::always_inline]] inline __m128d Hi(__m128d v) { return _mm_unpackhi_pd(v, v); }

// Exact scale factors 2^-sf, assembled from the exponent.
[[gnu::always_inline]] inline mk32f ScaleF(int sf) { return mksimd::floatOf(0x3F800000u - (std::uint32_t(sf) << 23)); }
// The low word of the double multiplier is `reserved`, which the callers pass as zero.
[[gnu::always_inline]] inline mk64f ScaleD(int sf, int reserved = 0) {
  return mksimd::doubleOf((std::uint64_t(std::uint32_t(1023 - sf)) << 52) | std::uint32_t(reserved));
}

// Saturating conversions of the biquad kernels. The clamp keeps a NaN, which the conversion turns
// into 0x80000000 and so into -32768; the 32-bit clamp takes the upper bound first, so a NaN
// becomes 2147483647. Rounding follows the MXCSR.
[[gnu::always_inline]] inline __m128i Sat16x4(__m128 z) {
  z = _mm_max_ps(_mm_set1_ps(-32768.0f), _mm_min_ps(_mm_set1_ps(32767.0f), z));
  const __m128i i = _mm_cvtps_epi32(z);
  return _mm_packs_epi32(i, i);
}
[[gnu::always_inline]] inline mk16s Sat16(mk32f z) { return mk16s(_mm_cvtsi128_si32(Sat16x4(_mm_set_ss(z)))); }
[[gnu::always_inline]] inline __m128i Sat16x2(__m128d z) {
  z = _mm_max_pd(_mm_set1_pd(-32768.0), _mm_min_pd(_mm_set1_pd(32767.0), z));
  const __m128i i = _mm_cvtpd_epi32(z);
  return _mm_packs_epi32(i, i);
}
[[gnu::always_inline]] inline mk16s Sat16(mk64f z) { return mk16s(_mm_cvtsi128_si32(Sat16x2(_mm_set_sd(z)))); }
[[gnu::always_inline]] inline __m128i Sat32x2(__m128d z) {
  z = _mm_max_pd(_mm_min_pd(z, _mm_set1_pd(2147483647.0)), _mm_set1_pd(-2147483648.0));
  return _mm_cvtpd_epi32(z);
}
[[gnu::always_inline]] inline mk32s Sat32(mk64f z) { return _mm_cvtsi128_si32(Sat32x2(_mm_set_sd(z))); }

// Two samples of any input format as doubles.
[[gnu::always_inline]] inline __m128d Load2d(mk64f const* p) { return _mm_loadu_pd(p); }
[[gnu::always_inline]] inline __m128d Load2d(mk32f const* p) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(p))));
}
[[gnu::always_inline]] inline __m128d Load2d(mk32s const* p) {
  return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(p)));
}
[[gnu::always_inline]] inline __m128d Load2d(mk16s const* p) {
  int two;
  std::memcpy(&two, p, 4);
  const __m128i v = _mm_cvtsi32_si128(two);
  return _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}
// Four samples as floats.
[[gnu::always_inline]] inline __m128 Load4f(mk32f const* p) { return _mm_loadu_ps(p); }
[[gnu::always_inline]] inline __m128 Load4f(mk16s const* p) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(p));
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}

// Outputs of the feedback kernels: a store of the inner value into the output format.
struct NoOut {
  [[gnu::always_inline]] void Two(int, __m128d) const {}
  [[gnu::always_inline]] void One(int, mk64f) const {}
  [[gnu::always_inline]] void Four(int, __m128) const {}
  [[gnu::always_inline]] void One(int, mk32f) const {}
};
struct Out32f {
  mk32f* d;
  [[gnu::always_inline]] void Two(int i, __m128d v) const {
    _mm_storel_pi(reinterpret_cast<__m64*>(d + i), _mm_cvtpd_ps(v));
  }
  [[gnu::always_inline]] void One(int i, mk64f v) const { d[i] = mk32f(v); }
};
struct Out32s {
  mk32s* d;
  mk64f scale;
  [[gnu::always_inline]] void Two(int i, __m128d v) const {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), Sat32x2(_mm_mul_pd(v, _mm_set1_pd(scale))));
  }
  [[gnu::always_inline]] void One(int i, mk64f v) const { d[i] = Sat32(v * scale); }
};
struct Out16s {
  mk16s* d;
  mk64f scale;
  [[gnu::always_inline]] void Two(int i, __m128d v) const {
    int const w = _mm_cvtsi128_si32(Sat16x2(_mm_mul_pd(v, _mm_set1_pd(scale))));
    std::memcpy(d + i, &w, 4);
  }
  [[gnu::always_inline]] void One(int i, mk64f v) const { d[i] = Sat16(v * scale); }
};
struct Out16sF {
  mk16s* d;
  mk32f scale;
  [[gnu::always_inline]] void Four(int i, __m128 v) const {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), Sat16x4(_mm_mul_ps(v, _mm_set1_ps(scale))));
  }
  [[gnu::always_inline]] void One(int i, mk32f v) const { d[i] = Sat16(v * scale); }
};

// ---- direct form 1 ---------------------------------------------------------------------------
// Table rows: 0 x[n-2], 1 x[n-1], 2..5 x[n..n+3], 6 y[n-2], 7 y[n-1]; each input broadcast
// against its row gives its share of the four outputs of a group.

// The history of one biquad, each value broadcast: x[n-2], x[n-1], y[n-2], y[n-1].
struct Df1History {
  __m128 x2, x1, y2, y1;
};

// One output from the table's first column.
[[gnu::always_inline]] inline mk32f Df1One(Df1History& h, mk32f const* t, mk32f x) {
  const mk32f y = (((t[4] * _mm_cvtss_f32(h.x1) + t[0] * _mm_cvtss_f32(h.x2)) + t[24] * _mm_cvtss_f32(h.y2)) +
                   t[28] * _mm_cvtss_f32(h.y1)) +
                  t[8] * x;
  h.x2 = h.x1, h.x1 = _mm_set1_ps(x), h.y2 = h.y1, h.y1 = _mm_set1_ps(y);
  return y;
}

// A group of four outputs from the table rows r[0..7].
[[gnu::always_inline]] inline __m128 Df1Four(Df1History& h, __m128 const* r, __m128 X) {
  __m128 a = _mm_add_ps(_mm_mul_ps(h.x2, r[0]), _mm_mul_ps(h.x1, r[1]));
  a = _mm_add_ps(a, _mm_mul_ps(h.y2, r[6]));
  a = _mm_add_ps(a, _mm_mul_ps(h.y1, r[7]));
  a = _mm_add_ps(a, _mm_add_ps(_mm_mul_ps(Lane<0>(X), r[2]), _mm_mul_ps(Lane<1>(X), r[3])));
  a = _mm_add_ps(a, _mm_add_ps(_mm_mul_ps(Lane<2>(X), r[4]), _mm_mul_ps(Lane<3>(X), r[5])));
  h.x2 = Lane<2>(X), h.x1 = Lane<3>(X), h.y2 = Lane<2>(a), h.y1 = Lane<3>(a);
  return a;
}

[[gnu::always_inline]] inline Df1History Df1Load(mk32f const* hist) {
  return {_mm_set1_ps(hist[0]), _mm_set1_ps(hist[1]), _mm_set1_ps(hist[2]), _mm_set1_ps(hist[3])};
}
[[gnu::always_inline]] inline void Df1Store(Df1History const& h, mk32f* hist) {
  hist[0] = _mm_cvtss_f32(h.x2), hist[1] = _mm_cvtss_f32(h.x1);
  hist[2] = _mm_cvtss_f32(h.y2), hist[3] = _mm_cvtss_f32(h.y1);
}

struct Df1Channel {
  mk32f const* src;
  mk32f* dst;
  mk32f const* t;
  __m128 r[8];
  Df1History h;
  mk32f* hist;

  [[gnu::always_inline]] void Begin(mk32f const* s, mk32f* d, mk32f const* table, mk32f* hs) {
    src = s, dst = d, t = table, hist = hs;
    for (int i = 0; i < 8; ++i) r[i] = _mm_load_ps(table + 4 * i);
    h = Df1Load(hs);
  }
  // Single samples may lie off a 4-byte boundary.
  [[gnu::always_inline]] void Single(int i) { mksimd::st(dst + i, Df1One(h, t, ld(src + i))); }
  [[gnu::always_inline]] void Group(int i) { _mm_storeu_ps(dst + i, Df1Four(h, r, _mm_loadu_ps(src + i))); }
  [[gnu::always_inline]] void End() { Df1Store(h, hist); }
};

[[gnu::always_inline]] inline int Df1Head(mk32f const* dst, int len) {
  int head = 0;
  while (head < len && !aligned16(dst + head)) ++head;
  return head;
}

inline void BQDF1_32f(mk32f const* pSrc, mk32f* pDst, int len, mk32f const* pTable, mk32f* pHist) {
  Df1Channel c;
  c.Begin(pSrc, pDst, pTable, pHist);
  int const head = Df1Head(pDst, len);
  int i = 0;
  for (; i < head; ++i) c.Single(i);
  for (; i + 4 <= len; i += 4) c.Group(i);
  for (; i < len; ++i) c.Single(i);
  c.End();
}

inline void BQDF1_ch2_32f(mk32f const* pSrc1, mk32f const* pSrc2, mk32f* pDst1, mk32f* pDst2, int len,
                          mk32f const* pTable1, mk32f const* pTable2, mk32f* pHist1, mk32f* pHist2) {
  Df1Channel a, b;
  a.Begin(pSrc1, pDst1, pTable1, pHist1);
  b.Begin(pSrc2, pDst2, pTable2, pHist2);
  int const head = Df1Head(pDst1, len);
  int i = 0;
  for (; i < head; ++i) a.Single(i), b.Single(i);
  for (; i + 4 <= len; i += 4) a.Group(i), b.Group(i);
  for (; i < len; ++i) a.Single(i), b.Single(i);
  a.End();
  b.End();
}

// ---- biquad x kernels ------------------------------------------------------------------------
// work[k] = (b'2·x[k] + b'1·x[k+1]) + b'0·x[k+2].

template <class In>
void XBQ32(In const* x, mk32f* w, int len, mk32f const* t) {
  const __m128 b0 = _mm_load_ps(t), b1 = _mm_load_ps(t + 4), b2 = _mm_load_ps(t + 8);
  int k = 0;
  for (; k < len && !aligned16(w + k); ++k)
    w[k] = (t[8] * mk32f(x[k]) + t[4] * mk32f(x[k + 1])) + t[0] * mk32f(x[k + 2]);
  for (; k + 4 <= len; k += 4) {
    const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b2, Load4f(x + k)), _mm_mul_ps(b1, Load4f(x + k + 1))),
                                _mm_mul_ps(b0, Load4f(x + k + 2)));
    _mm_storeu_ps(w + k, v);
  }
  for (; k < len; ++k) w[k] = (t[8] * mk32f(x[k]) + t[4] * mk32f(x[k + 1])) + t[0] * mk32f(x[k + 2]);
}

template <class In>
void XBQ64(In const* x, mk64f* w, int len, mk64f const* t) {
  const __m128d b0 = _mm_load_pd(t), b1 = _mm_load_pd(t + 2), b2 = _mm_load_pd(t + 4);
  int k = 0;
  for (; k + 2 <= len; k += 2) {
    const __m128d v = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b2, Load2d(x + k)), _mm_mul_pd(b1, Load2d(x + k + 1))),
                                 _mm_mul_pd(b0, Load2d(x + k + 2)));
    _mm_storeu_pd(w + k, v);
  }
  if (k < len) w[k] = (t[4] * mk64f(ld(x + k)) + t[2] * mk64f(ld(x + k + 1))) + t[0] * mk64f(ld(x + k + 2));
}

// ---- biquad y kernels ------------------------------------------------------------------------
// Four outputs per pass from the two before them and four feed-forward values; the rest one at a
// time: y[k+2] = (work[k] + c1·y[k]) + c0·y[k+1].

template <class F, class Out>
void YBQ32(mk32f const* w, mk32f* y, int len, mk32f const* t, Out const& out) {
  const __m128 row0 = _mm_load_ps(t), row1 = _mm_load_ps(t + 4);
  const __m128 tail0 = _mm_load_ps(t + 8), tail1 = _mm_load_ps(t + 12), tail2 = _mm_load_ps(t + 16);
  const __m128 keep3 = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
  __m128 p2 = _mm_set1_ps(y[0]), p1 = _mm_set1_ps(y[1]);
  int k = 0;
  for (; k + 4 <= len; k += 4) {
    const __m128 W = _mm_loadu_ps(w + k);
    const __m128 last = F::kDf1Cascade ? W : _mm_and_ps(W, keep3);
    const __m128 ff = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Lane<0>(W), tail0), _mm_mul_ps(Lane<1>(W), tail1)),
                                 _mm_add_ps(_mm_mul_ps(Lane<2>(W), tail2), last));
    const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p2, row1), _mm_mul_ps(p1, row0)), ff);
    _mm_storeu_ps(y + k + 2, v);
    out.Four(k + 2, v);
    p2 = Lane<2>(v), p1 = Lane<3>(v);
  }
  const mk32f c0 = t[0], c1 = t[4];
  for (; k < len; ++k) {
    y[k + 2] = (w[k] + c1 * y[k]) + c0 * y[k + 1];
    out.One(k + 2, y[k + 2]);
  }
}

// ---- arbitrary-order feedback with double taps, blocks of four -------------------------------
// The history part of the outputs of a block from the N outputs before it: q(i) is the output
// y[n-1-i] times its factors in row i (a vector holds several outputs, which sum alike).
template <class V, class Q>
[[gnu::always_inline]] inline V HistoryPart(Q q, int N) {
  switch (N) {
    case 1:
      return q(0);
    case 2:
      return q(1) + q(0);
    case 3:
      return q(1) + (q(2) + q(0));
    case 4:
      return (q(3) + q(2)) + (q(1) + q(0));
    default:
      break;
  }
  V S{};
  int k = N - 1;
  for (; k + 1 > 4; k -= 4) S = (S + (q(k) + q(k - 1))) + (q(k - 2) + q(k - 3));
  switch (k + 1) {
    case 1:
      return S + q(0);
    case 2:
      return S + (q(1) + q(0));
    case 3:
      return S + ((q(1) + q(0)) + q(2));
    default:
      return (S + ((q(2) + q(1)) + q(3))) + q(0);
  }
}

// The feed-forward parts of a block's four outputs as two pairs: (w0·D + 0, w0·h1 + w1) and
// ((w1·h1 + w0·h2) + (w2·D + 0), (w1·h2 + w0·h3) + (w2·h1 + w3)).
struct FeedForward64 {
  __m128d tDH1, tH23, tH12, keepHi;
  [[gnu::always_inline]] explicit FeedForward64(mk64f const* t, int N) {
    tDH1 = _mm_load_pd(t + 4 * N);
    tH23 = _mm_load_pd(t + 4 * N + 2);
    tH12 = N <= 4 ? _mm_load_pd(t) : _mm_load_pd(t + 4 * N + 6);
    keepHi = _mm_castsi128_pd(_mm_set_epi32(-1, -1, 0, 0));
  }
  [[gnu::always_inline]] void Pairs(mk64f const* w, __m128d* a, __m128d* b) const {
    const __m128d W01 = _mm_load_pd(w), W23 = _mm_load_pd(w + 2);
    const __m128d w0 = Lo(W01), w1 = Hi(W01), w2 = Lo(W23);
    *a = _mm_add_pd(_mm_mul_pd(w0, tDH1), _mm_and_pd(W01, keepHi));
    *b = _mm_add_pd(_mm_add_pd(_mm_mul_pd(w1, tH12), _mm_mul_pd(w0, tH23)),
                    _mm_add_pd(_mm_mul_pd(w2, tDH1), _mm_and_pd(W23, keepHi)));
  }
};

// Blocks of four at order 2 with the history in registers; returns the number of outputs done.
template <class Out>
[[gnu::always_inline]] inline int YBlocks2(mk64f const* w, mk64f* y, int count, mk64f const* t, Out const& out) {
  const __m128d rA0 = _mm_load_pd(t), rB0 = _mm_load_pd(t + 2);
  const __m128d rA1 = _mm_load_pd(t + 4), rB1 = _mm_load_pd(t + 6);
  const FeedForward64 ff(t, 2);
  __m128d y2 = _mm_set1_pd(y[0]), y1 = _mm_set1_pd(y[1]);
  int m = 0;
  for (; m + 4 <= count; m += 4) {
    __m128d fa, fb;
    ff.Pairs(w + m, &fa, &fb);
    const __m128d A = _mm_add_pd(_mm_add_pd(_mm_mul_pd(y2, rA1), _mm_mul_pd(y1, rA0)), fa);
    const __m128d B = _mm_add_pd(_mm_add_pd(_mm_mul_pd(y2, rB1), _mm_mul_pd(y1, rB0)), fb);
    _mm_storeu_pd(y + m + 2, A);
    _mm_storeu_pd(y + m + 4, B);
    out.Two(m + 2, A);
    out.Two(m + 4, B);
    y2 = Lo(B), y1 = Hi(B);
  }
  return m;
}

// Blocks of four at any order N >= 1, the history read back from y.
template <class Out>
[[gnu::always_inline]] inline int YBlocksN(mk64f const* w, mk64f* y, int count, mk64f const* t, int N, Out const& out) {
  const FeedForward64 ff(t, N);
  int m = 0;
  for (; m + 4 <= count; m += 4) {
    __m128d fa, fb;
    ff.Pairs(w + m, &fa, &fb);
    mk64f const* yb = y + m;
    const __m128d HA =
        HistoryPart<__m128d>([&](int i) { return _mm_set1_pd(yb[N - 1 - i]) * _mm_load_pd(t + 4 * i); }, N);
    const __m128d HB =
        HistoryPart<__m128d>([&](int i) { return _mm_set1_pd(yb[N - 1 - i]) * _mm_load_pd(t + 4 * i + 2); }, N);
    const __m128d A = _mm_add_pd(HA, fa), B = _mm_add_pd(HB, fb);
    _mm_storeu_pd(y + N + m, A);
    _mm_storeu_pd(y + N + m + 2, B);
    out.Two(N + m, A);
    out.Two(N + m + 2, B);
  }
  return m;
}

template <class Out>
void YBQ64(mk64f const* w, mk64f* y, int len, mk64f const* t, Out const& out) {
  int k = YBlocks2(w, y, len, t, out);
  const mk64f c0 = t[0], c1 = t[4];
  for (; k < len; ++k) {
    y[k + 2] = (w[k] + c1 * y[k]) + c0 * y[k + 1];
    out.One(k + 2, y[k + 2]);
  }
}

// One output after the blocks: yk = y[n-k], ci = row i's first value.
[[gnu::always_inline]] inline mk64f YARSingle(mk64f w, mk64f const* yb, mk64f const* t, int N) {
  auto y = [&](int k) { return yb[N - k]; };
  auto c = [&](int i) { return t[4 * i]; };
  switch (N) {
    case 1:
      return y(1) * c(0) + w;
    case 2:
      return (y(1) * c(0) + w) + y(2) * c(1);
    case 3:
      return (y(1) * c(0) + y(2) * c(1)) + (w + y(3) * c(2));
    case 4:
      return (y(1) * c(0) + y(2) * c(1)) + ((y(3) * c(2) + y(4) * c(3)) + w);
    default:
      break;
  }
  mk64f S = 0.0;
  for (int k = N; k >= 1; --k) S = S + y(k) * c(k - 1);
  return S + w;
}

template <class Out>
void YAR64(mk64f const* w, mk64f* y, int count, mk64f const* t, int N, Out const& out) {
  int m = N == 2 ? YBlocks2(w, y, count, t, out) : YBlocksN(w, y, count, t, N, out);
  for (; m < count; ++m) {
    y[N + m] = YARSingle(w[m], y + m, t, N);
    out.One(N + m, y[N + m]);
  }
}

// ---- arbitrary-order feed-forward with double taps -------------------------------------------
// pk = b'k·x[m+N-k]; the grouping of every order as the reference gives it. `byAddress`: double
// input, whose address class changes the order-2 and order >= 4 groupings.

template <class In>
void XAR64(In const* x, mk64f* w, int count, mk64f const* b, int N, int addrClass) {
  auto p = [&](int m, int k) { return b[2 * k] * mk64f(ld(x + m + N - k)); };
  int m = 0;
  if (N == 0) {
    const __m128d b0 = _mm_load_pd(b);
    for (; m + 2 <= count; m += 2) _mm_storeu_pd(w + m, _mm_mul_pd(b0, Load2d(x + m)));
    for (; m < count; ++m) w[m] = p(m, 0);
  } else if (N == 1) {
    const __m128d b0 = _mm_load_pd(b), b1 = _mm_load_pd(b + 2);
    for (; m + 2 <= count; m += 2)
      _mm_storeu_pd(w + m, _mm_add_pd(_mm_mul_pd(b1, Load2d(x + m)), _mm_mul_pd(b0, Load2d(x + m + 1))));
    for (; m < count; ++m) w[m] = p(m, 1) + p(m, 0);
  } else if (N == 2) {
    const __m128d b0 = _mm_load_pd(b), b1 = _mm_load_pd(b + 2), b2 = _mm_load_pd(b + 4);
    int const eights = addrClass == 0 ? count / 8 * 8 : 0;
    for (; m < eights; m += 2)
      _mm_storeu_pd(w + m, _mm_add_pd(_mm_mul_pd(b2, Load2d(x + m)), _mm_add_pd(_mm_mul_pd(b1, Load2d(x + m + 1)),
                                                                                _mm_mul_pd(b0, Load2d(x + m + 2)))));
    for (; m + 2 <= count; m += 2)
      _mm_storeu_pd(w + m, _mm_add_pd(_mm_add_pd(_mm_mul_pd(b2, Load2d(x + m)), _mm_mul_pd(b1, Load2d(x + m + 1))),
                                      _mm_mul_pd(b0, Load2d(x + m + 2))));
    for (; m < count; ++m) w[m] = (p(m, 2) + p(m, 1)) + p(m, 0);
  } else if (N == 3) {
    auto P = [&](int o, int k) { return _mm_load_pd(b + 2 * k) * Load2d(x + o + N - k); };
    for (; m + 2 <= count; m += 2) _mm_storeu_pd(w + m, (P(m, 3) + P(m, 2)) + (P(m, 1) + P(m, 0)));
    for (; m < count; ++m) w[m] = (p(m, 3) + p(m, 2)) + (p(m, 1) + p(m, 0));
  } else {
    // Blocks of four as two pairs of outputs with running sums from b'N down.
    auto P = [&](int o, int k) { return _mm_load_pd(b + 2 * k) * Load2d(x + o + N - k); };
    for (; m + 4 <= count; m += 4) {
      __m128d A{}, B{};
      int k = N;
      for (; k >= 3; k -= 4) {
        if (addrClass == 1)
          A = (A + (P(m, k) + P(m, k - 1))) + (P(m, k - 2) + P(m, k - 3));
        else
          A = ((A + P(m, k)) + P(m, k - 1)) + (P(m, k - 2) + P(m, k - 3));
        B = B + ((P(m + 2, k - 2) + P(m + 2, k - 3)) + (P(m + 2, k) + P(m + 2, k - 1)));
      }
      switch (k + 1) {
        case 0:
          break;
        case 1:
          A = A + P(m, 0), B = B + P(m + 2, 0);
          break;
        case 2:
          A = A + (P(m, 1) + P(m, 0)), B = B + (P(m + 2, 1) + P(m + 2, 0));
          break;
        default:
          A = A + ((P(m, 2) + P(m, 1)) + P(m, 0));
          B = B + ((P(m + 2, 2) + P(m + 2, 1)) + P(m + 2, 0));
          break;
      }
      _mm_storeu_pd(w + m, A);
      _mm_storeu_pd(w + m + 2, B);
    }
    for (; m < count; ++m) {
      mk64f S = 0.0;
      for (int k = N; k >= 0; --k) S = S + p(m, k);
      w[m] = S;
    }
  }
}

[[gnu::always_inline]] inline int AddressClass(mk64f const* p) {
  auto const a = reinterpret_cast<std::uintptr_t>(p);
  return (a & 15) == 0 ? 0 : (a & 7) == 0 ? 1 : 2;
}

// ---- one-sample and two-output biquad kernels ------------------------------------------------

[[gnu::always_inline]] inline mk32f BQOne32(mk32f x, IIRState_32f* s) {
  mk32f const* t = s->oneTaps;
  mk32f* d = s->dlyLine;
  for (int j = 0, n = s->numBq; j < n; ++j, t += 8, d += 2) {
    const mk32f y = t[0] * x + d[0];
    d[0] = (t[1] * x + d[1]) + t[4] * y;
    d[1] = t[2] * x + t[5] * y;
    x = y;
  }
  return x;
}

[[gnu::always_inline]] inline mk64f BQOne64(mk64f x, IIRState64f_32f* s) {
  mk64f const* t = s->oneTaps;
  mk64f* d = s->dlyLine;
  for (int j = 0, n = s->order / 2; j < n; ++j, t += 6, d += 2) {
    const mk64f y = t[0] * x + d[0];
    d[0] = t[2] * x + (t[4] * y + d[1]);
    d[1] = t[3] * x + t[5] * y;
    x = y;
  }
  return x;
}

[[gnu::always_inline]] inline void BQTwo64(mk64f x0, mk64f x1, mk64f* pDst, int j, IIRState64f_32f const* s) {
  mk64f const* t = s->taps + 5 * j;
  mk64f const* d = s->dlyLine + 2 * j;
  const mk64f y0 = t[0] * x0 + d[0];
  pDst[0] = y0;
  pDst[1] = ((t[1] * x0 + t[0] * x1) + d[1]) - t[3] * y0;
}

// ---- arbitrary-order kernels: conversions and one-sample steps ------------------------------

// 16-bit outputs of the double-tap arbitrary-order kernels: the upper bound is applied first, so
// a NaN gives 32767.
[[gnu::always_inline]] inline __m128i Sat16Upperx2(__m128d z) {
  z = _mm_max_pd(_mm_min_pd(z, _mm_set1_pd(32767.0)), _mm_set1_pd(-32768.0));
  const __m128i i = _mm_cvtpd_epi32(z);
  return _mm_packs_epi32(i, i);
}
[[gnu::always_inline]] inline mk16s Sat16Upper(mk64f z) {
  return mk16s(_mm_cvtsi128_si32(Sat16Upperx2(_mm_set_sd(z))));
}
struct Out16sUpper {
  mk16s* d;
  mk64f scale;
  [[gnu::always_inline]] void Two(int i, __m128d v) const {
    int const w = _mm_cvtsi128_si32(Sat16Upperx2(_mm_mul_pd(v, _mm_set1_pd(scale))));
    std::memcpy(d + i, &w, 4);
  }
  [[gnu::always_inline]] void One(int i, mk64f v) const { d[i] = Sat16Upper(v * scale); }
};
struct Out32fNone {
  [[gnu::always_inline]] void Four(int, __m128) const {}
  [[gnu::always_inline]] void One(int, mk32f) const {}
};

// One sample through the delay line in transposed direct form II: y = b'0·x + d[0], then
// d[i] = (b'(i+1)·x - a'(i+1)·y) + d[i+1] in ascending order (d[N] is the spare 0).
template <class T, class S>
[[gnu::always_inline]] inline T AROne(T x, S* s) {
  int const N = s->order;
  const T* t = s->taps;
  T* d = s->dlyLine;
  if (N == 0) return x * t[0];
  const T y = t[0] * x + d[0];
  for (int i = 0; i < N; ++i) d[i] = (t[i + 1] * x - t[N + 1 + i] * y) + d[i + 1];
  return y;
}

// ---- arbitrary-order feed-forward with single taps -------------------------------------------
// p_k = b'k·x[m+N-k]. The grouping of the SSE2 form (and of the 16-bit member in every form):
// orders 0..3 in one expression, from order 4 on groups of four with a running sum over steps of
// four taps from b'N down.

template <class In>
void XAR32(In const* x, mk32f* v, int count, mk32f const* b, int N) {
  auto P = [&](int m, int k) { return _mm_load_ps(b + 4 * k) * Load4f(x + m + N - k); };
  auto p = [&](int m, int k) { return b[4 * k] * mk32f(x[m + N - k]); };
  int m = 0;
  switch (N) {
    case 0:
      for (; m + 4 <= count; m += 4) _mm_storeu_ps(v + m, P(m, 0));
      for (; m < count; ++m) v[m] = p(m, 0);
      return;
    case 1:
      for (; m + 4 <= count; m += 4) _mm_storeu_ps(v + m, P(m, 1) + P(m, 0));
      for (; m < count; ++m) v[m] = p(m, 1) + p(m, 0);
      return;
    case 2:
      for (; m + 4 <= count; m += 4) _mm_storeu_ps(v + m, (P(m, 2) + P(m, 1)) + P(m, 0));
      for (; m < count; ++m) v[m] = (p(m, 2) + p(m, 1)) + p(m, 0);
      return;
    case 3:
      for (; m + 4 <= count; m += 4) _mm_storeu_ps(v + m, (P(m, 3) + P(m, 2)) + (P(m, 1) + P(m, 0)));
      for (; m < count; ++m) v[m] = (p(m, 3) + p(m, 2)) + (p(m, 1) + p(m, 0));
      return;
    default:
      break;
  }
  for (; m + 4 <= count; m += 4) {
    __m128 S{};
    int k = N;
    for (; k >= 3; k -= 4) S = S + ((P(m, k) + P(m, k - 1)) + (P(m, k - 2) + P(m, k - 3)));
    switch (k + 1) {
      case 1:
        S = S + P(m, 0);
        break;
      case 2:
        S = S + (P(m, 1) + P(m, 0));
        break;
      case 3:
        S = (S + P(m, 0)) + (P(m, 2) + P(m, 1));
        break;
      default:
        break;
    }
    _mm_storeu_ps(v + m, S);
  }
  for (; m < count; ++m) {
    mk32f S = 0.0f;
    for (int k = N; k >= 0; --k) S = S + p(m, k);
    v[m] = S;
  }
}

// The SSSE3/SSE4.1 arrangement of the float member from order 3 on: passes of up to four taps
// over the whole block, the partial sums kept in v. Each output's grouping depends on the pass,
// its place in the pass's steps and the source address modulo 16 (`cls` 0, 1, 2, 3 for 0, 4, 8,
// 12 bytes).
enum class Place { First, Last, Four, Single, Q0, Q1, Q2, Q3, After };

template <class V>
[[gnu::always_inline]] inline V PassSum(int taps, bool first, Place pl, int cls, V S, V q0, V q1, V q2, V q3) {
  if (taps == 4 && first) {
    if (pl == Place::First) return cls <= 1 ? ((q0 + q1) + q2) + q3 : (q0 + q1) + (q2 + q3);
    if (pl == Place::Last)
      return cls == 0 ? ((q0 + q1) + q2) + q3 : cls == 1 ? (q0 + q3) + (q1 + q2) : (q0 + q1) + (q2 + q3);
    return (q0 + q1) + (q2 + q3);
  }
  if (taps == 4) {
    if (pl == Place::First) {
      switch (cls) {
        case 0:
          return (((q0 + q1) + q2) + q3) + S;
        case 1:
          return (((S + q0) + q1) + q2) + q3;
        case 2:
          return ((q0 + q1) + S) + (q2 + q3);
        default:
          return ((S + q0) + q1) + (q2 + q3);
      }
    }
    if (pl == Place::Last) {
      switch (cls) {
        case 0:
          return (((S + q0) + q1) + q2) + q3;
        case 1:
          return ((S + q0) + q3) + (q1 + q2);
        case 2:
          return ((S + q1) + q0) + (q2 + q3);
        default:
          return ((S + q2) + q3) + (q0 + q1);
      }
    }
    return ((S + q3) + q2) + (q0 + q1);
  }
  if (taps == 3) return pl == Place::Single ? (S + q2) + (q0 + q1) : ((S + q0) + q1) + q2;
  if (taps == 2) {
    if ((pl == Place::Q0 && cls == 0) || (pl == Place::Q1 && cls == 1)) return (q0 + q1) + S;
    if (pl == Place::Q3 && cls == 1) return (S + q1) + q0;
    return (S + q0) + q1;
  }
  return S + q0;
}

inline void XAR32Passes(mk32f const* x, mk32f* v, int count, mk32f const* b, int N) {
  if (N < 3) {
    XAR32(x, v, count, b, N);
    return;
  }
  int const cls = int((reinterpret_cast<std::uintptr_t>(x) & 15) >> 2);
  bool first = true;
  for (int k = N; k >= 0; first = false) {
    int const taps = k + 1 < 4 ? k + 1 : 4;
    // q_j of the outputs m..m+3 (vector) or of output m alone; taps beyond the pass give zeros
    // that no formula of the pass reads.
    auto Q = [&](int m, int j) {
      return j < taps ? _mm_load_ps(b + 4 * (k - j)) * _mm_loadu_ps(x + m + N - (k - j)) : __m128{};
    };
    auto q = [&](int m, int j) { return j < taps ? b[4 * (k - j)] * x[m + N - (k - j)] : 0.0f; };
    auto vec = [&](int m, Place pl) {
      const __m128 S = first ? __m128{} : _mm_loadu_ps(v + m);
      _mm_storeu_ps(v + m, PassSum(taps, first, pl, cls, S, Q(m, 0), Q(m, 1), Q(m, 2), Q(m, 3)));
    };
    auto one = [&](int m, Place pl) {
      v[m] = PassSum(taps, first, pl, cls, first ? 0.0f : v[m], q(m, 0), q(m, 1), q(m, 2), q(m, 3));
    };
    int m = 0;
    if (taps >= 3) {
      for (; m + 8 <= count; m += 8) vec(m, Place::First), vec(m + 4, Place::Last);
      if (m + 4 <= count) vec(m, Place::Four), m += 4;
      for (; m < count; ++m) one(m, Place::Single);
    } else {
      for (; m + 16 <= count; m += 16)
        vec(m, Place::Q0), vec(m + 4, Place::Q1), vec(m + 8, Place::Q2), vec(m + 12, Place::Q3);
      for (; m + 4 <= count; m += 4) vec(m, Place::After);
      for (; m < count; ++m) one(m, Place::After);
    }
    k -= taps;
  }
}

// ---- arbitrary-order feedback with single taps -----------------------------------------------
// Groups of four outputs from the N outputs before them (u_i: y[n-1-i] times row i), the tail
// rows (e1..e3) and the outputs' own feed-forward values V: every lane in the SSSE3/SSE4.1 forms
// (D = 0), only the fourth in the SSE2 form (D = 1, +0 in the others).

template <class V>
[[gnu::always_inline]] inline V GroupSum(int N, auto u, V e1, V e2, V e3, V own) {
  switch (N) {
    case 1:
      return (u(0) + e1) + ((e2 + e3) + own);
    case 2:
      return (u(1) + u(0)) + ((e1 + e2) + (e3 + own));
    case 3:
      return ((u(2) + u(1)) + own) + ((u(0) + e1) + (e2 + e3));
    case 4:
      return ((u(3) + u(2)) + (u(1) + u(0))) + ((e1 + e2) + (e3 + own));
    default:
      break;
  }
  V S{};
  int const G = (N - 1) / 4;
  int k = N - 1;
  for (int g = 0; g < G; ++g, k -= 4) S = S + ((u(k) + u(k - 1)) + (u(k - 2) + u(k - 3)));
  switch (N - 4 * G) {
    case 1:
      return S + (((u(0) + e1) + own) + (e2 + e3));
    case 2:
      return S + ((u(1) + u(0)) + ((e1 + e2) + (e3 + own)));
    case 3:
      return (S + own) + ((e2 + e3) + ((u(2) + u(1)) + (u(0) + e1)));
    default:
      return S + (((u(3) + u(2)) + (u(1) + u(0))) + ((e1 + e2) + (e3 + own)));
  }
}

[[gnu::always_inline]] inline mk32f YAR32Single(mk32f v, mk32f const* yb, mk32f const* t, int N) {
  auto tt = [&](int i) { return yb[N - 1 - i] * t[4 * i]; };
  switch (N) {
    case 1:
      return tt(0) + v;
    case 2:
      return tt(0) + (v + tt(1));
    case 3:
      return (tt(0) + tt(1)) + (v + tt(2));
    case 4:
      return (tt(0) + tt(1)) + ((tt(2) + tt(3)) + v);
    default:
      break;
  }
  mk32f S = 0.0f;
  for (int i = N - 1; i >= 0; --i) S = S + tt(i);
  return S + v;
}

template <class F, class Out>
void YAR32(mk32f const* v, mk32f* y, int count, mk32f const* t, int N, Out const& out) {
  const __m128 T1 = _mm_load_ps(t + 4 * N), T2 = _mm_load_ps(t + 4 * N + 4), T3 = _mm_load_ps(t + 4 * N + 8);
  const __m128 keep3 = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
  int m = 0;
  for (; m + 4 <= count; m += 4) {
    mk32f const* yb = y + m;
    const __m128 W = _mm_loadu_ps(v + m);
    const __m128 own = F::kDf1Cascade ? W : _mm_and_ps(W, keep3);
    auto u = [&](int i) { return _mm_set1_ps(yb[N - 1 - i]) * _mm_load_ps(t + 4 * i); };
    const __m128 r = GroupSum<__m128>(N, u, Lane<0>(W) * T1, Lane<1>(W) * T2, Lane<2>(W) * T3, own);
    _mm_storeu_ps(y + N + m, r);
    out.Four(N + m, r);
  }
  for (; m < count; ++m) {
    y[N + m] = YAR32Single(v[m], y + m, t, N);
    out.One(N + m, y[N + m]);
  }
}

template <class F>
[[gnu::always_inline]] inline void XAR32Form(mk32f const* x, mk32f* v, int count, mk32f const* b, int N) {
  if constexpr (F::kDf1Cascade)
    XAR32Passes(x, v, count, b, N);
  else
    XAR32(x, v, count, b, N);
}

}  // namespace iir
}  // namespace
