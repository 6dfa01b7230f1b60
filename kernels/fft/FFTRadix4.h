#pragma once
// Radix-4 complex transforms of n = 2^m points, written once for every form: from bit-reversed
// input in place (Radix4), and from natural-order input through the bit-reversal table
// (Radix4Norm). Both give the same bits for the same values.
//
// Working layout (quad split): group g of four consecutive elements fills 32 bytes, its four
// real parts then its four imaginary parts. The first sweep (radix-4 butterflies of span 1)
// writes it; the passes of span S combine, in every block of 4S elements, the legs at k, k+S,
// k+2S, k+3S with W^2k on the leg at S, W^k at 2S and W^3k at 3S (W = exp(-2*pi*i/4S), records
// of the twiddle table in order); the last pass writes interleaved values or the quad layout.
// The inverse conjugates the twiddles and exchanges the odd outputs. Every product, sum and
// difference is rounded by itself; the order of work (blocks, fusion) changes no value.
//
// Form traits F: F::kOddRadix2First takes an odd m with a radix-2 step of span 4 right after the
// first sweep, with the constant twiddles of eighths; otherwise an odd m ends with a radix-2 pass
// of span n/2 reading the table's radix-2 record. F::kBlock, when not 0, runs the passes of
// spans up to F::kBlockedSpan block by block over that many elements when n is larger (the order
// of work, not the values).

#include <emmintrin.h>

#include <cstdint>

#include "kernels/simd/Sse2.h"

namespace {
namespace fft::radix4 {

using V = __m128;
using I64 = std::int64_t;

struct CV {
  V re, im;
};

// The kernels' constant vectors: exp(-2*pi*i*k/8), k = 0 .. 3, as real and imaginary parts, and
// the sign bit on the real parts of two interleaved complex values. The constant c is one unit in
// the last place above the float nearest to sqrt(1/2), and the transforms' bits depend on it.
inline constexpr float kC8 = 0x1.6a09e8p-1f;  // 0.70710683
struct ConstTable {
  float twd8re[4], twd8im[4], SIGN_0808[4];
};
alignas(16) inline constexpr ConstTable CONST_TABLE = {
    {1.0f, kC8, 0.0f, -kC8}, {0.0f, -kC8, -1.0f, -kC8}, {-0.0f, 0.0f, -0.0f, 0.0f}};

[[gnu::always_inline]] inline CV LoadQ(float const* q, I64 g) {
  return {_mm_load_ps(q + 8 * g), _mm_load_ps(q + 8 * g + 4)};
}
[[gnu::always_inline]] inline void StoreQ(float* q, I64 g, const CV& v) {
  _mm_store_ps(q + 8 * g, v.re);
  _mm_store_ps(q + 8 * g + 4, v.im);
}

// Where the last pass writes four consecutive elements starting at element e (a multiple of 4).
struct QuadOut {
  float* p;
  [[gnu::always_inline]] void put(I64 e, const CV& v) const {
    mksimd::storev<false>(p + 2 * e, v.re);
    mksimd::storev<false>(p + 2 * e + 4, v.im);
  }
};
struct InterleavedOut {
  float* p;
  [[gnu::always_inline]] void put(I64 e, const CV& v) const {
    mksimd::storev<false>(p + 2 * e, _mm_unpacklo_ps(v.re, v.im));
    mksimd::storev<false>(p + 2 * e + 4, _mm_unpackhi_ps(v.re, v.im));
  }
};
struct WorkOut {
  float* q;
  [[gnu::always_inline]] void put(I64 e, const CV& v) const { StoreQ(q, e / 4, v); }
};

template <bool Inv>
[[gnu::always_inline]] inline CV Mul(const CV& z, V wr, V wi) {
  if constexpr (Inv) {
    return {_mm_add_ps(_mm_mul_ps(z.re, wr), _mm_mul_ps(z.im, wi)),
            _mm_sub_ps(_mm_mul_ps(z.im, wr), _mm_mul_ps(z.re, wi))};
  } else {
    return {_mm_sub_ps(_mm_mul_ps(z.re, wr), _mm_mul_ps(z.im, wi)),
            _mm_add_ps(_mm_mul_ps(z.im, wr), _mm_mul_ps(z.re, wi))};
  }
}

// Radix-4 butterfly on legs a, b, c, d after the twiddle products (p from c, r from b, q from d).
template <bool Inv>
[[gnu::always_inline]] inline void Combine(const CV& a, const CV& r, const CV& p, const CV& q, CV& A, CV& B, CV& C,
                                           CV& D) {
  const CV s{_mm_add_ps(p.re, q.re), _mm_add_ps(p.im, q.im)};
  const CV t{_mm_sub_ps(p.re, q.re), _mm_sub_ps(p.im, q.im)};
  const CV e{_mm_add_ps(a.re, r.re), _mm_add_ps(a.im, r.im)};
  const CV f{_mm_sub_ps(a.re, r.re), _mm_sub_ps(a.im, r.im)};
  A = {_mm_add_ps(e.re, s.re), _mm_add_ps(e.im, s.im)};
  C = {_mm_sub_ps(e.re, s.re), _mm_sub_ps(e.im, s.im)};
  const CV minusIt{_mm_add_ps(f.re, t.im), _mm_sub_ps(f.im, t.re)};  // f - i t
  const CV plusIt{_mm_sub_ps(f.re, t.im), _mm_add_ps(f.im, t.re)};   // f + i t
  B = Inv ? plusIt : minusIt;
  D = Inv ? minusIt : plusIt;
}

// ---- first sweep ------------------------------------------------------------------------------

// Span-1 butterflies of two groups at once: A, B, C, D hold the legs a, b, c, d of group G0
// (low complex) and G1 (high complex), interleaved. Gives both groups in the quad layout.
template <bool Inv>
[[gnu::always_inline]] inline void FirstPair(V A, V B, V C, V D, CV& g0, CV& g1) {
  const V e = _mm_add_ps(A, B), f = _mm_sub_ps(A, B), s = _mm_add_ps(C, D), t = _mm_sub_ps(C, D);
  const V a = _mm_add_ps(e, s), c = _mm_sub_ps(e, s);
  // -i t = (t.im, -t.re), a sign flip and a move.
  const V nt = _mm_xor_ps(t, _mm_load_ps(CONST_TABLE.SIGN_0808));
  const V rt = _mm_shuffle_ps(nt, nt, _MM_SHUFFLE(2, 3, 0, 1));
  const V b = Inv ? _mm_sub_ps(f, rt) : _mm_add_ps(f, rt);
  const V d = Inv ? _mm_add_ps(f, rt) : _mm_sub_ps(f, rt);
  const V abLo = _mm_unpacklo_ps(a, b), cdLo = _mm_unpacklo_ps(c, d);
  const V abHi = _mm_unpackhi_ps(a, b), cdHi = _mm_unpackhi_ps(c, d);
  g0 = {_mm_movelh_ps(abLo, cdLo), _mm_movehl_ps(cdLo, abLo)};
  g1 = {_mm_movelh_ps(abHi, cdHi), _mm_movehl_ps(cdHi, abHi)};
}
template <bool Inv>
[[gnu::always_inline]] inline void FirstPair(V A, V B, V C, V D, float* wb, I64 G0, I64 G1) {
  CV g0, g1;
  FirstPair<Inv>(A, B, C, D, g0, g1);
  StoreQ(wb, G0, g0);
  StoreQ(wb, G1, g1);
}

// The pass that follows the span-1 butterflies, on four consecutive groups while they are in
// registers: the radix-2 step of span 4 with the eighths, or the radix-4 pass of span 4 with the
// record of length 16.
template <bool Inv, bool Eighths>
[[gnu::always_inline]] inline void SecondPass(CV (&g)[4], float const* rec16) {
  if constexpr (Eighths) {
    const V wr = _mm_load_ps(CONST_TABLE.twd8re), wi = _mm_load_ps(CONST_TABLE.twd8im);
    for (int h = 0; h < 4; h += 2) {
      const CV a = g[h], p = Mul<Inv>(g[h + 1], wr, wi);
      g[h] = {_mm_add_ps(a.re, p.re), _mm_add_ps(a.im, p.im)};
      g[h + 1] = {_mm_sub_ps(a.re, p.re), _mm_sub_ps(a.im, p.im)};
    }
  } else {
    const CV p = Mul<Inv>(g[2], _mm_load_ps(rec16), _mm_load_ps(rec16 + 4));
    const CV r = Mul<Inv>(g[1], _mm_load_ps(rec16 + 8), _mm_load_ps(rec16 + 12));
    const CV q = Mul<Inv>(g[3], _mm_load_ps(rec16 + 16), _mm_load_ps(rec16 + 20));
    Combine<Inv>(g[0], r, p, q, g[0], g[1], g[2], g[3]);
  }
}

// From bit-reversed input: groups g and g+1 are 8 consecutive values.
template <bool Inv>
inline void FirstSweepBitReversed(float const* y, I64 n, float* wb) {
  for (I64 g = 0; g < n / 4; g += 2) {
    float const* p = y + 8 * g;
    const V v0 = mksimd::loadu(p), v1 = mksimd::loadu(p + 4), v2 = mksimd::loadu(p + 8), v3 = mksimd::loadu(p + 12);
    FirstPair<Inv>(_mm_movelh_ps(v0, v2), _mm_movehl_ps(v2, v0), _mm_movelh_ps(v1, v3), _mm_movehl_ps(v3, v1), wb, g,
                   g + 1);
  }
}
// The same with the second pass on each run of 16 values.
template <bool Inv, bool Eighths>
inline void FirstSweepBitReversedFused(float const* y, I64 n, float* wb, float const* rec16) {
  for (I64 g = 0; g < n / 4; g += 4) {
    CV q[4];
    for (int h = 0; h < 4; h += 2) {
      float const* p = y + 8 * (g + h);
      const V v0 = mksimd::loadu(p), v1 = mksimd::loadu(p + 4), v2 = mksimd::loadu(p + 8), v3 = mksimd::loadu(p + 12);
      FirstPair<Inv>(_mm_movelh_ps(v0, v2), _mm_movehl_ps(v2, v0), _mm_movelh_ps(v1, v3), _mm_movehl_ps(v3, v1), q[h],
                     q[h + 1]);
    }
    SecondPass<Inv, Eighths>(q, rec16);
    for (int h = 0; h < 4; ++h) StoreQ(wb, g + h, q[h]);
  }
}

// From natural order: group g has the legs x[u], x[u + n/2], x[u + n/4], x[u + 3n/4] with
// u = t[g] / 2; group g + n/8 has u + 1, so both load side by side.
template <bool Inv>
inline void FirstSweepNatural(float const* x, I64 n, int const* t, float* wb) {
  for (I64 g = 0; g < n / 8; ++g) {
    const I64 u = g == 0 ? 0 : t[g] / 2;
    float const* p = x + 2 * u;
    FirstPair<Inv>(mksimd::loadu(p), mksimd::loadu(p + n), mksimd::loadu(p + n / 2), mksimd::loadu(p + 3 * n / 2), wb,
                   g, g + n / 8);
  }
}
// The same with the second pass on the groups 4j .. 4j+3 and, beside them, 4j + n/8 ..
// 4j+3 + n/8 (n >= 32).
template <bool Inv, bool Eighths>
inline void FirstSweepNaturalFused(float const* x, I64 n, int const* t, float* wb, float const* rec16) {
  for (I64 g = 0; g < n / 8; g += 4) {
    CV lo[4], hi[4];
    for (int i = 0; i < 4; ++i) {
      const I64 u = g + i == 0 ? 0 : t[g + i] / 2;
      float const* p = x + 2 * u;
      FirstPair<Inv>(mksimd::loadu(p), mksimd::loadu(p + n), mksimd::loadu(p + n / 2), mksimd::loadu(p + 3 * n / 2),
                     lo[i], hi[i]);
    }
    SecondPass<Inv, Eighths>(lo, rec16);
    SecondPass<Inv, Eighths>(hi, rec16);
    for (int i = 0; i < 4; ++i) {
      StoreQ(wb, g + i, lo[i]);
      StoreQ(wb, g + i + n / 8, hi[i]);
    }
  }
}

// ---- passes -----------------------------------------------------------------------------------

// Radix-2 step of span 4 with the eighths (blocks of 8: groups 2h and 2h+1).
template <bool Inv>
inline void Radix2Eighths(float* wb, I64 lo, I64 hi) {
  const V wr = _mm_load_ps(CONST_TABLE.twd8re), wi = _mm_load_ps(CONST_TABLE.twd8im);
  for (I64 g = lo / 4; g < hi / 4; g += 2) {
    const CV a = LoadQ(wb, g), p = Mul<Inv>(LoadQ(wb, g + 1), wr, wi);
    StoreQ(wb, g, {_mm_add_ps(a.re, p.re), _mm_add_ps(a.im, p.im)});
    StoreQ(wb, g + 1, {_mm_sub_ps(a.re, p.re), _mm_sub_ps(a.im, p.im)});
  }
}

// Radix-4 pass of span S (>= 4) over elements [lo, hi) of the working buffer.
template <bool Inv, class Out>
inline void Radix4Pass(float const* wb, I64 lo, I64 hi, I64 S, float const* rec, Out const& out) {
  for (I64 b = lo; b < hi; b += 4 * S) {
    float const* w = rec;
    for (I64 k = 0; k < S; k += 4, w += 24) {
      const I64 g = (b + k) / 4, s4 = S / 4;
      const CV a = LoadQ(wb, g), lb = LoadQ(wb, g + s4), lc = LoadQ(wb, g + 2 * s4), ld = LoadQ(wb, g + 3 * s4);
      const CV p = Mul<Inv>(lc, _mm_load_ps(w), _mm_load_ps(w + 4));
      const CV r = Mul<Inv>(lb, _mm_load_ps(w + 8), _mm_load_ps(w + 12));
      const CV q = Mul<Inv>(ld, _mm_load_ps(w + 16), _mm_load_ps(w + 20));
      CV A, B, C, D;
      Combine<Inv>(a, r, p, q, A, B, C, D);
      out.put(b + k, A);
      out.put(b + k + S, B);
      out.put(b + k + 2 * S, C);
      out.put(b + k + 3 * S, D);
    }
  }
}

// Last radix-2 pass of span n/2 with the radix-2 record.
template <bool Inv, class Out>
inline void Radix2Last(float const* wb, I64 n, float const* rec, Out const& out) {
  for (I64 k = 0; k < n / 2; k += 4) {
    float const* w = rec + 2 * k;
    const CV a = LoadQ(wb, k / 4), p = Mul<Inv>(LoadQ(wb, (k + n / 2) / 4), _mm_load_ps(w), _mm_load_ps(w + 4));
    out.put(k, {_mm_add_ps(a.re, p.re), _mm_add_ps(a.im, p.im)});
    out.put(k + n / 2, {_mm_sub_ps(a.re, p.re), _mm_sub_ps(a.im, p.im)});
  }
}

inline int Log2(I64 n) {
  int m = 0;
  while ((I64(1) << m) < n) ++m;
  return m;
}

// The passes after the first sweep, the last one writing through `out`.
// Whether the first sweep also runs the next pass: the eighths, or the span-4 radix-4 pass when
// a pass follows it.
template <class F>
bool FusedSweep(I64 n) {
  bool const odd = Log2(n) % 2 != 0;
  return n >= 32 && (odd || n / 4 > 4);
}

// The passes after the first sweep (and after the pass it fused), the last one writing through
// `out`.
template <class F, bool Inv, class Out>
void Passes(float* wb, I64 n, float const* twd, Out const& out, bool fused) {
  bool const odd = Log2(n) % 2 != 0;
  bool const eighths = odd && F::kOddRadix2First;
  bool const radix2Last = odd && !F::kOddRadix2First;
  const WorkOut inPlace{wb};
  // The largest radix-4 span; the radix-4 passes up to inPlaceTop run in the working buffer.
  const I64 lastSpan = radix2Last ? n / 8 : n / 4;
  const I64 inPlaceTop = radix2Last ? lastSpan : lastSpan / 4;
  float const* rec = twd;
  I64 S = eighths ? 8 : 4;
  bool doEighths = eighths;
  if (fused) {
    if (eighths) {
      doEighths = false;
    } else {
      rec += 6 * 4;
      S = 16;
    }
  }
  if (F::kBlock > 0 && n > F::kBlock) {
    // The early passes block by block, each block reading the records from the table's start.
    float const* after = rec;
    for (I64 lo = 0; lo < n; lo += F::kBlock) {
      if (doEighths) Radix2Eighths<Inv>(wb, lo, lo + F::kBlock);
      float const* r = rec;
      for (I64 s = S; s <= F::kBlockedSpan && s <= inPlaceTop; s *= 4) {
        Radix4Pass<Inv>(wb, lo, lo + F::kBlock, s, r, inPlace);
        r += 6 * s;
      }
      after = r;
    }
    while (S <= F::kBlockedSpan && S <= inPlaceTop) S *= 4;
    rec = after;
  } else if (doEighths) {
    Radix2Eighths<Inv>(wb, 0, n);
  }
  for (; S <= inPlaceTop; S *= 4) {
    Radix4Pass<Inv>(wb, 0, n, S, rec, inPlace);
    rec += 6 * S;
  }
  if (radix2Last)
    Radix2Last<Inv>(wb, n, rec, out);
  else
    Radix4Pass<Inv>(wb, 0, n, lastSpan, rec, out);
}

// Bit-reversed input in data, result in place; work (n complex values, 16-byte aligned) only
// when data is not 16-byte aligned.
template <class F, bool Inv>
void Radix4(float* data, I64 n, float const* twd, float* work, int interleaveOut) {
  float* wb = mksimd::aligned16(data) ? data : work;
  bool const fused = FusedSweep<F>(n);
  bool const eighths = Log2(n) % 2 != 0 && F::kOddRadix2First;
  if (!fused)
    FirstSweepBitReversed<Inv>(data, n, wb);
  else if (eighths)
    FirstSweepBitReversedFused<Inv, true>(data, n, wb, twd);
  else
    FirstSweepBitReversedFused<Inv, false>(data, n, wb, twd);
  if (interleaveOut == 1)
    Passes<F, Inv>(wb, n, twd, InterleavedOut{data}, fused);
  else
    Passes<F, Inv>(wb, n, twd, QuadOut{data}, fused);
}

// n = 8: two 4-point transforms and the eighths, straight from src to dst.
template <bool Inv>
inline void Eight(float const* src, float* dst) {
  // E, the 4-point transform of x0, x2, x4, x6 (legs a = x0, b = x4, c = x2, d = x6), and O, that
  // of x1, x3, x5, x7, side by side; all eight values are read before the first store.
  const V v0 = mksimd::loadu(src), v1 = mksimd::loadu(src + 4), v2 = mksimd::loadu(src + 8),
          v3 = mksimd::loadu(src + 12);
  CV E, O;
  FirstPair<Inv>(v0, v2, v1, v3, E, O);
  const CV T = Mul<Inv>(O, _mm_load_ps(CONST_TABLE.twd8re), _mm_load_ps(CONST_TABLE.twd8im));
  InterleavedOut{dst}.put(0, {_mm_add_ps(E.re, T.re), _mm_add_ps(E.im, T.im)});
  InterleavedOut{dst}.put(4, {_mm_sub_ps(E.re, T.re), _mm_sub_ps(E.im, T.im)});
}

// Natural-order input; dst equal to src or disjoint. The working buffer is dst when that is a
// distinct 16-byte aligned array, else work.
template <class F, bool Inv>
void Radix4Norm(float const* src, float* dst, I64 n, float const* twd, int const* bitRev, float* work) {
  if (n == 8) {
    Eight<Inv>(src, dst);
    return;
  }
  if (n == 16 && Inv && F::kDirectInverse16) {
    // Held locally, so work is never touched; the table's values are fixed at this size.
    static constexpr int kRev16[4] = {0, 4, 2, 6};
    alignas(16) float wb[32];
    FirstSweepNatural<Inv>(src, n, kRev16, wb);
    Passes<F, Inv>(wb, n, twd, InterleavedOut{dst}, false);
    return;
  }
  float* wb = (src != dst && mksimd::aligned16(dst)) ? dst : work;
  bool const fused = FusedSweep<F>(n);
  bool const eighths = Log2(n) % 2 != 0 && F::kOddRadix2First;
  if (!fused)
    FirstSweepNatural<Inv>(src, n, bitRev, wb);
  else if (eighths)
    FirstSweepNaturalFused<Inv, true>(src, n, bitRev, wb, twd);
  else
    FirstSweepNaturalFused<Inv, false>(src, n, bitRev, wb, twd);
  Passes<F, Inv>(wb, n, twd, InterleavedOut{dst}, fused);
}

}  // namespace fft::radix4
}  // namespace
