#pragma once
// Recombination of a real spectrum from the half-length complex transform, and its inverse,
// written once for every form; only the layout of the tables differs between forms (F::kQuadRec:
// groups of four entries 2, 1, 4, 3 as four first values then four second values; otherwise
// entries one after the other with each pair swapped: 2, 1, 4, 3, ...).
//
// C(j), S(j) are cos and sin of 2*pi*j/N as the base table holds them. One-level tables (orders
// 5 to 18), entry k = 1 .. N/4: forward (0.5 C(k), 0.5 - 0.5 S(k)), inverse (C(k), 0 - S(k)).
// Two-level tables (orders 19 and up, both passes): 1024 fine entries W(i), i = 1 .. 1024, in the
// form's layout, then N/4096 coarse entries W(1024 l) in natural order; W(j) = (C(j), 0 - S(j)).
//
// The passes take the pairs (k, M - k), k = 1 .. M/2, in blocks of four consecutive k, reading
// all eight values of a block before writing; for k = M/2 the mirror result, written last, is the
// one that remains. Element 0 is neither read nor written. Every product, sum and difference is
// rounded by itself; data may have any alignment.

#include <emmintrin.h>

#include <cstdint>

#include "kernels/fft/FFTTwiddle.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace fft::recombine {

inline constexpr int kTwoLevelOrder = 19;
inline constexpr int kFine = 1024;

struct Entry {
  float a, b;
};

// Stores the entries e(1) .. e(count) in the form's layout; returns the end.
template <class F, class Fn>
float* StoreEntries(std::int64_t count, Fn e, float* t) {
  for (std::int64_t g = 0; g < count / 4; ++g, t += 8) {
    const Entry v[4] = {e(4 * g + 1), e(4 * g + 2), e(4 * g + 3), e(4 * g + 4)};
    static constexpr int kOrder[4] = {1, 0, 3, 2};
    for (int j = 0; j < 4; ++j) {
      if constexpr (F::kQuadRec) {
        t[j] = v[kOrder[j]].a;
        t[4 + j] = v[kOrder[j]].b;
      } else {
        t[2 * j] = v[kOrder[j]].a;
        t[2 * j + 1] = v[kOrder[j]].b;
      }
    }
  }
  return t;
}

struct Trig {
  float const* base;
  int baseOrder, order;
  float C(std::int64_t j) const { return base[((std::int64_t(1) << order) / 4 - j) << (baseOrder - order)]; }
  float S(std::int64_t j) const { return base[j << (baseOrder - order)]; }
  Entry W(std::int64_t j) const { return {C(j), 0.0f - S(j)}; }
};

template <class F>
float* InitTwoLevel(Trig const& tr, float* t) {
  t = StoreEntries<F>(
      kFine, [&](std::int64_t i) { return tr.W(i); }, t);
  const std::int64_t coarse = (std::int64_t(1) << tr.order) / 4096;
  for (std::int64_t l = 0; l < coarse; ++l, t += 2) {
    const Entry w = tr.W(kFine * l);
    t[0] = w.a, t[1] = w.b;
  }
  return t;
}

template <class F>
float* InitRealRec(int order, float const* base, int baseOrder, float* t) {
  const Trig tr{base, baseOrder, order};
  if (order >= kTwoLevelOrder) return twiddle::NextBoundary(InitTwoLevel<F>(tr, t));
  const std::int64_t count = (std::int64_t(1) << order) / 4;
  t = StoreEntries<F>(
      count,
      [&](std::int64_t k) {
        // 0.5 - 0.5 S is exact in double; rounded once.
        return Entry{0.5f * tr.C(k), static_cast<float>(0.5 - 0.5 * double(tr.S(k)))};
      },
      t);
  return twiddle::NextBoundary(t);
}

template <class F>
float* InitCcsRec(int order, float const* base, int baseOrder, float* t) {
  const Trig tr{base, baseOrder, order};
  if (order >= kTwoLevelOrder) return twiddle::NextBoundary(InitTwoLevel<F>(tr, t));
  const std::int64_t count = (std::int64_t(1) << order) / 4;
  return twiddle::NextBoundary(StoreEntries<F>(
      count, [&](std::int64_t k) { return tr.W(k); }, t));
}

// ---- passes ------------------------------------------------------------------------------------

using V = __m128;

// The table values of the four entries of group g in natural order.
template <class F>
[[gnu::always_inline]] inline void LoadEntries(float const* t, std::int64_t g, V& a, V& b) {
  float const* p = t + 8 * g;
  if constexpr (F::kQuadRec) {
    a = _mm_load_ps(p), b = _mm_load_ps(p + 4);
    a = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1));
    b = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
  } else {
    const V v0 = _mm_load_ps(p), v1 = _mm_load_ps(p + 4);
    a = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(0, 2, 0, 2));
    b = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 3, 1, 3));
  }
}

// Z[k .. k+3] as real and imaginary lanes, and their mirrors Z[M-k], Z[M-k-1], .. (lane j = M-k-j).
[[gnu::always_inline]] inline void LoadPair(float const* d, std::int64_t k, std::int64_t M, V& ar, V& ai, V& br,
                                            V& bi) {
  const V v0 = mksimd::loadu(d + 2 * k), v1 = mksimd::loadu(d + 2 * k + 4);
  ar = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0));
  ai = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));
  const V w0 = mksimd::loadu(d + 2 * (M - k - 3)), w1 = mksimd::loadu(d + 2 * (M - k - 1));
  br = _mm_shuffle_ps(w1, w0, _MM_SHUFFLE(0, 2, 0, 2));
  bi = _mm_shuffle_ps(w1, w0, _MM_SHUFFLE(1, 3, 1, 3));
}
// The block's results; the mirrors last, so that Z[M/2] keeps its mirror result.
[[gnu::always_inline]] inline void StorePair(float* d, std::int64_t k, std::int64_t M, V xr, V xi, V yr, V yi) {
  mksimd::storev<false>(d + 2 * k, _mm_unpacklo_ps(xr, xi));
  mksimd::storev<false>(d + 2 * k + 4, _mm_unpackhi_ps(xr, xi));
  const V lo = _mm_unpacklo_ps(yr, yi), hi = _mm_unpackhi_ps(yr, yi);
  mksimd::storev<false>(d + 2 * (M - k - 1), _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 0, 3, 2)));
  mksimd::storev<false>(d + 2 * (M - k - 3), _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 0, 3, 2)));
}

// The twiddles of fine group g in coarse group l: w = coarse * fine.
template <class F>
[[gnu::always_inline]] inline void TwoLevelTwiddle(float const* t, std::int64_t l, std::int64_t g, V& wr, V& wi) {
  V fr, fi;
  LoadEntries<F>(t, g, fr, fi);
  float const* c = t + 2 * kFine + 2 * l;
  const V cr = _mm_set1_ps(c[0]), ci = _mm_set1_ps(c[1]);
  wr = _mm_sub_ps(_mm_mul_ps(cr, fr), _mm_mul_ps(ci, fi));
  wi = _mm_add_ps(_mm_mul_ps(fi, cr), _mm_mul_ps(fr, ci));
}

template <class F>
void RealRecombine(float* data, std::int64_t M, float const* table) {
  if (M < (std::int64_t(1) << (kTwoLevelOrder - 1))) {
    for (std::int64_t g = 0; g < M / 8; ++g) {
      const std::int64_t k = 4 * g + 1;
      V ar, ai, br, bi, c, s;
      LoadPair(data, k, M, ar, ai, br, bi);
      LoadEntries<F>(table, g, c, s);
      const V dr = _mm_sub_ps(ar, br), si = _mm_add_ps(ai, bi);
      const V P = _mm_add_ps(_mm_mul_ps(si, c), _mm_mul_ps(dr, s));
      const V Q = _mm_sub_ps(_mm_mul_ps(si, s), _mm_mul_ps(dr, c));
      StorePair(data, k, M, _mm_add_ps(br, P), _mm_sub_ps(Q, bi), _mm_sub_ps(ar, P), _mm_sub_ps(Q, ai));
    }
    return;
  }
  const V half = _mm_set1_ps(0.5f);
  for (std::int64_t g = 0; g < M / 8; ++g) {
    const std::int64_t k = 4 * g + 1;
    V ar, ai, br, bi, wr, wi;
    LoadPair(data, k, M, ar, ai, br, bi);
    TwoLevelTwiddle<F>(table, g / (kFine / 4), g % (kFine / 4), wr, wi);
    ar = _mm_mul_ps(half, ar), ai = _mm_mul_ps(half, ai), br = _mm_mul_ps(half, br), bi = _mm_mul_ps(half, bi);
    const V sr = _mm_add_ps(ar, br), dr = _mm_sub_ps(ar, br), si = _mm_add_ps(ai, bi), di = _mm_sub_ps(ai, bi);
    const V P = _mm_add_ps(_mm_mul_ps(si, wr), _mm_mul_ps(dr, wi));
    const V Q = _mm_sub_ps(_mm_mul_ps(si, wi), _mm_mul_ps(dr, wr));
    StorePair(data, k, M, _mm_add_ps(sr, P), _mm_add_ps(Q, di), _mm_sub_ps(sr, P), _mm_sub_ps(Q, di));
  }
}

template <class F>
void CcsRecombine(float const* src, float* dst, std::int64_t M, float const* table) {
  bool const twoLevel = M >= (std::int64_t(1) << (kTwoLevelOrder - 1));
  for (std::int64_t g = 0; g < M / 8; ++g) {
    const std::int64_t k = 4 * g + 1;
    V ar, ai, br, bi, c, s;
    LoadPair(src, k, M, ar, ai, br, bi);
    if (twoLevel)
      TwoLevelTwiddle<F>(table, g / (kFine / 4), g % (kFine / 4), c, s);
    else
      LoadEntries<F>(table, g, c, s);
    const V sr = _mm_add_ps(ar, br), dr = _mm_sub_ps(ar, br), si = _mm_add_ps(ai, bi), di = _mm_sub_ps(ai, bi);
    const V P = _mm_sub_ps(_mm_mul_ps(dr, s), _mm_mul_ps(si, c));
    const V Q = _mm_add_ps(_mm_mul_ps(dr, c), _mm_mul_ps(si, s));
    StorePair(dst, k, M, _mm_add_ps(sr, P), _mm_add_ps(Q, di), _mm_sub_ps(sr, P), _mm_sub_ps(Q, di));
  }
}

}  // namespace fft::recombine
}  // namespace
