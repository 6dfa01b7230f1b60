#pragma once
// The blocked complex transform of 2^m points (the half-length transform of the largest real
// orders), written once for every form.
//
// Natural order in and out, interleaved. The array is bit-reversed (64 x 64 tiles through the
// work buffer from the blocked orders on), split into 2^k rows done by radix-4 leaves (or by a
// nested level of the same scheme) and finished by k/2 radix-4 column passes over strips of
// W columns gathered into the work buffer. Rows and strips stay in the quad-split layout until
// the top level writes the strips back interleaved.
//
// Form traits F (besides the plan traits of FFTPlan.h): F::kBlockedOrder (real order),
// F::kStageOrder and F::kStageChunk (out of place, copy first, in chunks of that many bytes, then
// reverse in place), F::kPlainCopyFirst (below the tiled orders, out of place copies and reverses
// in place instead of reversing from the source), F::Copy, F::MulC, F::BitRev1, F::BitRev2,
// F::BitRev1Blk, F::Radix4Fwd, F::Radix4Inv.
//
// Offsets reach 2^31 bytes at m = 28: every index is 64-bit.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "kernels/fft/FFTPlan.h"
#include "kernels/fft/mksFFT.h"
#include "kernels/simd/Sse2.h"

namespace {
namespace fft::large {

using I64 = std::int64_t;
using V = __m128;

// ---- merge and split: rows of points between a strided array and a contiguous buffer -------------

// Units of 8 points (64 bytes); a column count that is not a multiple of 8 is rounded up.
inline void BlkMerge(float const* src, float* dst, I64 stride, I64 rows, I64 cols) {
  const I64 units = (cols + 7) / 8;
  for (I64 r = 0; r < rows; ++r) {
    float const* s = src + 2 * r * stride;
    if (mksimd::aligned16(s)) {
      for (I64 u = 0; u < units; ++u, s += 16, dst += 16)
        for (int i = 0; i < 16; i += 4) _mm_store_ps(dst + i, _mm_load_ps(s + i));
    } else {
      for (I64 u = 0; u < units; ++u, s += 16, dst += 16)
        for (int i = 0; i < 16; i += 4) _mm_store_ps(dst + i, _mm_loadu_ps(s + i));
    }
  }
}

// Convert 1: each quad-split group (re0..re3, im0..im3) goes out as four interleaved points.
template <bool Aligned>
inline void SplitRows(float* dst, float const* src, I64 stride, I64 rows, I64 units, bool convert) {
  for (I64 r = 0; r < rows; ++r) {
    float* d = dst + 2 * r * stride;
    for (I64 u = 0; u < units; ++u, d += 16, src += 16) {
      for (int i = 0; i < 16; i += 8) {
        const V a = _mm_load_ps(src + i), b = _mm_load_ps(src + i + 4);
        const V lo = convert ? _mm_unpacklo_ps(a, b) : a;
        const V hi = convert ? _mm_unpackhi_ps(a, b) : b;
        if constexpr (Aligned) {
          _mm_store_ps(d + i, lo);
          _mm_store_ps(d + i + 4, hi);
        } else {
          _mm_storeu_ps(d + i, lo);
          _mm_storeu_ps(d + i + 4, hi);
        }
      }
    }
  }
}
inline void BlkSplit(float* dst, float const* src, I64 stride, I64 rows, I64 cols, int convert) {
  const I64 units = (cols + 7) / 8;
  // Every row start shares the alignment of the first (stride is a whole number of points and
  // the rows of an aligned array are 16-byte multiples apart only when the stride is even).
  if (mksimd::aligned16(dst) && stride % 2 == 0)
    SplitRows<true>(dst, src, stride, rows, units, convert == 1);
  else
    SplitRows<false>(dst, src, stride, rows, units, convert == 1);
}

// ---- radix-4 column pass --------------------------------------------------------------------------

struct CV {
  V re, im;
};
[[gnu::always_inline]] inline CV Ld(float const* q) { return {_mm_load_ps(q), _mm_load_ps(q + 4)}; }
[[gnu::always_inline]] inline void St(float* q, const CV& v) {
  _mm_store_ps(q, v.re);
  _mm_store_ps(q + 4, v.im);
}
// x * w, or x * conj(w) for the inverse.
template <bool Inv>
[[gnu::always_inline]] inline CV Mul(const CV& x, const CV& w) {
  if constexpr (Inv) {
    return {_mm_add_ps(_mm_mul_ps(x.re, w.re), _mm_mul_ps(x.im, w.im)),
            _mm_sub_ps(_mm_mul_ps(x.im, w.re), _mm_mul_ps(x.re, w.im))};
  } else {
    return {_mm_sub_ps(_mm_mul_ps(x.re, w.re), _mm_mul_ps(x.im, w.im)),
            _mm_add_ps(_mm_mul_ps(x.im, w.re), _mm_mul_ps(x.re, w.im))};
  }
}
[[gnu::always_inline]] inline CV Add(const CV& a, const CV& b) {
  return {_mm_add_ps(a.re, b.re), _mm_add_ps(a.im, b.im)};
}
[[gnu::always_inline]] inline CV Sub(const CV& a, const CV& b) {
  return {_mm_sub_ps(a.re, b.re), _mm_sub_ps(a.im, b.im)};
}

// The butterfly after the products: legs at x0, x0 + M, x0 + 2M, x0 + 3M (floats 2M apart).
template <bool Inv>
[[gnu::always_inline]] inline void Outputs(float* x, I64 M2, const CV& x0, const CV& t1, const CV& Cs, const CV& Dd) {
  const CV A = Add(x0, t1), B = Sub(x0, t1);
  const CV minusI{_mm_add_ps(B.re, Dd.im), _mm_sub_ps(B.im, Dd.re)};  // B - i Dd
  const CV plusI{_mm_sub_ps(B.re, Dd.im), _mm_add_ps(B.im, Dd.re)};   // B + i Dd
  St(x, Add(A, Cs));
  St(x + M2, Inv ? plusI : minusI);
  St(x + 2 * M2, Sub(A, Cs));
  St(x + 3 * M2, Inv ? minusI : plusI);
}

inline constexpr float kCC_1_8 = 0x1.6a09e6p-1f;  // 0.70710677, bits 0x3F3504F3

// One radix-4 decimation-in-time pass over H groups of four legs M points apart.
template <bool Inv>
inline void Fact4(float* data, I64 M, I64 H, float const* twd) {
  const I64 M2 = 2 * M;  // floats per leg
  if (H > 1) {
    for (I64 h = 0; h < H; ++h) {
      float* g = data + 4 * h * M2;
      float const* t = twd;
      for (I64 p = 0; p < M; p += 4, t += 24) {
        float* x = g + 2 * p;
        const CV w1 = Ld(t), w2 = Ld(t + 8), w3 = Ld(t + 16);
        const CV t1 = Mul<Inv>(Ld(x + M2), w2), t2 = Mul<Inv>(Ld(x + 2 * M2), w1), t3 = Mul<Inv>(Ld(x + 3 * M2), w3);
        Outputs<Inv>(x, M2, Ld(x), t1, Add(t2, t3), Sub(t2, t3));
      }
    }
    return;
  }
  const V c = _mm_set1_ps(kCC_1_8);
  const I64 half = M / 2;
  float const* t = twd;
  for (I64 p = 0; p < half; p += 4, t += 16) {
    const CV w1 = Ld(t), w2 = Ld(t + 8);
    for (int second = 0; second < 2; ++second) {
      float* x = data + 2 * (p + second * half);
      CV v1 = w1, v2 = w2;
      if (second) {
        v1 = {_mm_mul_ps(_mm_add_ps(w1.re, w1.im), c), _mm_mul_ps(_mm_sub_ps(w1.im, w1.re), c)};
        v2 = {w2.im, _mm_sub_ps(_mm_setzero_ps(), w2.re)};  // -i w2, negation exact
      }
      const CV x2 = Ld(x + 2 * M2);
      const CV u3 = Mul<Inv>(Ld(x + 3 * M2), v2), t1 = Mul<Inv>(Ld(x + M2), v2);
      const CV s = Add(x2, u3), e = Sub(x2, u3);
      Outputs<Inv>(x, M2, Ld(x), t1, Mul<Inv>(s, v1), Mul<Inv>(e, v1));
    }
  }
}

// ---- the driver and the nested level --------------------------------------------------------------

template <class T>
[[gnu::always_inline]] inline const T* At(FFTSpec_R_32f const* spec, mk32u offset) {
  return reinterpret_cast<const T*>(reinterpret_cast<char const*>(spec) + offset);
}

// Rows by leaves or by the nested level, then the column passes. Level d reads its table at
// stepTwdTab[d] from the start; only level 0 writes its strips back interleaved.
template <class F, bool Inv>
void Step(FFTSpec_R_32f const* spec, float* data, int m, int d, float* work) {
  int const k = plan::RowOrder<F>(m), L = plan::BufOrder<F>(m);
  const I64 R = I64(1) << k, Nc = I64(1) << (m - k), W = I64(1) << (L - k);
  bool const scale = Inv ? spec->scaleInv != 0 : spec->scaleFwd != 0;
  float const* leafTwd = At<float>(spec, spec->twdTab);
  for (I64 r = 0; r < R; ++r) {
    float* row = data + 2 * r * Nc;
    if (m - k >= F::kLevelMinC) {
      Step<F, Inv>(spec, row, m - k, d + 1, work);
      continue;
    }
    if constexpr (Inv)
      F::Radix4Inv(row, static_cast<int>(Nc), leafTwd, work, 0);
    else
      F::Radix4Fwd(row, static_cast<int>(Nc), leafTwd, work, 0);
    if (scale) F::MulC(spec->normFactor, row, static_cast<int>(2 * Nc));
  }
  float const* t = At<float>(spec, spec->stepTwdTab[d]);
  for (I64 g = 0; g < Nc; g += W) {
    BlkMerge(data + 2 * g, work, Nc, R, W);
    for (int j = 1; j <= k / 2; ++j) {
      const I64 M = W << (2 * (j - 1)), H = R >> (2 * j);
      Fact4<Inv>(work, M, H, t);
      t += H == 1 ? 2 * M : 6 * M;
    }
    BlkSplit(data + 2 * g, work, Nc, R, W, d == 0 ? 1 : 0);
  }
}

inline constexpr I64 kTile = 64;

// Tile at point o into a buffer, reversed there.
template <class F>
[[gnu::always_inline]] inline void TileIn(float const* a, I64 o, I64 N, float* buf, int const* pairs) {
  BlkMerge(a + 2 * o, buf, N / kTile, kTile, kTile);
  F::BitRev1Blk(reinterpret_cast<mk32fc*>(buf), int(kTile * kTile), pairs);
}
template <class F>
[[gnu::always_inline]] inline void TileOut(float* a, I64 o, I64 N, float const* buf) {
  BlkSplit(a + 2 * o, buf, N / kTile, kTile, kTile, 0);
}

template <class F>
void TiledInPlace(float* a, I64 N, int const* table, float* work) {
  const I64 n = N / (kTile * kTile);
  int const* pairs = table + n;
  float* A = work;
  float* B = work + 2 * kTile * kTile;
  for (I64 i = 0; i < n; ++i) {
    const I64 o = kTile * i, o2 = table[i];
    if (o < o2) {
      TileIn<F>(a, o, N, A, pairs);
      TileIn<F>(a, o2, N, B, pairs);
      TileOut<F>(a, o2, N, A);
      TileOut<F>(a, o, N, B);
    } else if (o == o2) {
      TileIn<F>(a, o, N, A, pairs);
      TileOut<F>(a, o, N, A);
    }
  }
}

// Source bit-reversed into dst (interleaved).
template <class F>
void BitReverse(FFTSpec_R_32f const* spec, float const* src, float* dst, int m, float* work) {
  const I64 N = I64(1) << m;
  int const* table = At<int>(spec, spec->bitRevTab);
  auto* c = reinterpret_cast<mk32fc*>(dst);
  if (!plan::BlockedBitRev<F>(m)) {
    if (src == dst) {
      F::BitRev1(c, int(N), table);
    } else if (F::kPlainCopyFirst) {
      F::Copy(reinterpret_cast<mk8u const*>(src), reinterpret_cast<mk8u*>(dst), int(N * 8));
      F::BitRev1(c, int(N), table);
    } else {
      F::BitRev2(reinterpret_cast<mk32fc const*>(src), c, int(N), table);
    }
    return;
  }
  if (src != dst && m < F::kStageOrder) {
    const I64 n = N / (kTile * kTile);
    for (I64 i = 0; i < n; ++i) {
      TileIn<F>(src, table[i], N, work, table + n);
      TileOut<F>(dst, kTile * i, N, work);
    }
    return;
  }
  if (src != dst) {
    const I64 bytes = N * 8;
    for (I64 o = 0; o < bytes; o += F::kStageChunk)
      F::Copy(reinterpret_cast<mk8u const*>(src) + o, reinterpret_cast<mk8u*>(dst) + o, int(F::kStageChunk));
  }
  TiledInPlace<F>(dst, N, table, work);
}

template <class F, bool Inv>
void Large(FFTSpec_R_32f const* spec, float const* src, float* dst, int m, float* work) {
  BitReverse<F>(spec, src, dst, m, work);
  Step<F, Inv>(spec, dst, m, 0, work);
}

// ---- radix-2 merges of adjacent sub-transforms (scalar) -------------------------------------------

// n/b adjacent natural-order sub-transforms of length b (bit-reversed block order) merged into the
// n-point DFT; t holds the n/4 values exp(-2 pi i j/n). The chunk (a multiple of 4 dividing b)
// only tiles the loops.
template <bool Inv>
void BlkR2(float* data, I64 n, I64 b, float const* t, I64 chunk) {
  if (n / b < 2) return;
  auto const butterfly = [&](float* blk, I64 q, I64 l, float wr, float wi) {
    float* x = blk + 2 * q;
    float* y = blk + 2 * (q + l);
    float pr, pi;
    if constexpr (Inv) {
      pr = y[0] * wr + y[1] * wi;
      pi = y[1] * wr - y[0] * wi;
    } else {
      pr = y[0] * wr - y[1] * wi;
      pi = y[1] * wr + y[0] * wi;
    }
    const float xr = x[0], xi = x[1];
    x[0] = xr + pr, x[1] = xi + pi;
    y[0] = xr - pr, y[1] = xi - pi;
  };
  for (I64 l = b; l < n; l *= 2) {
    const I64 step = n / (2 * l), half = l / 2, run = chunk / 2;
    for (I64 base = 0; base < n; base += 2 * l) {
      float* blk = data + 2 * base;
      for (I64 r0 = 0; r0 < half; r0 += run) {
        for (I64 q = r0; q < r0 + run; q += 2) {
          for (I64 e = q; e < q + 2; ++e) {
            float const* w = t + 2 * (e * step);
            // q < l/2 with T, the position l/2 further on with -i T (conjugates for the inverse).
            butterfly(blk, e, l, w[0], w[1]);
            butterfly(blk, e + half, l, w[1], -w[0]);
          }
        }
      }
    }
  }
}

}  // namespace fft::large
}  // namespace
