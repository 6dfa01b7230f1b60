#pragma once
// Rows of the blit and mask transfers. Every operator runs its per-pixel step; AlphaBlend, the
// operator of nearly every blit and glyph, blends four pixels at a time with SSE2 (the x86-64
// baseline), with exactly the results of the per-pixel step: each channel is
// (d * (255 - w) + s * w) >> 8 in 16-bit lanes, which never exceeds 65025.

#include <emmintrin.h>

#include <cstring>

#include "raster/MColorOperators.h"

namespace mraster {

// Red, green and blue of four pixels d mixed with s at the weights wLo (pixels 0 and 1) and wHi
// (pixels 2 and 3), each weight repeated over its pixel's four 16-bit lanes; d's alpha is kept.
inline __m128i Blend4(__m128i d, __m128i s, __m128i wLo, __m128i wHi) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  auto half = [&](__m128i dd, __m128i ss, __m128i w) {
    const __m128i mixed = _mm_add_epi16(_mm_mullo_epi16(dd, _mm_sub_epi16(full, w)), _mm_mullo_epi16(ss, w));
    return _mm_srli_epi16(mixed, 8);
  };
  const __m128i lo = half(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), wLo);
  const __m128i hi = half(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), wHi);
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(lo, hi)), _mm_and_si128(alpha, d));
}

// ((a + 1) * b) >> 8 in 16-bit lanes; a and b are at most 255.
inline __m128i Weight16(__m128i a, __m128i b) {
  return _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(a, _mm_set1_epi16(1)), b), 8);
}

// Each pixel's alpha (16-bit lanes of two pixels) repeated over its four lanes.
inline __m128i SpreadAlpha(__m128i px16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF); }

inline __m128i Load4(MColor const* p) { return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p)); }
inline void Store4(MColor* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// n source pixels through the operator in the blit form (its alpha is the opacity).
template <MColorOp::Enum Op>
inline void BlitRow(MColor* d, MColor const* s, int n, MColorOpT<Op> const& op) {
  int i = 0;
  if constexpr (Op == MColorOp::AlphaBlend) {
    const __m128i opacity = _mm_set1_epi16(op.color.alpha), zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
      const __m128i sv = Load4(s + i);
      const __m128i wLo = Weight16(SpreadAlpha(_mm_unpacklo_epi8(sv, zero)), opacity);
      const __m128i wHi = Weight16(SpreadAlpha(_mm_unpackhi_epi8(sv, zero)), opacity);
      Store4(d + i, Blend4(Load4(d + i), sv, wLo, wHi));
    }
  } else if constexpr (Op == MColorOp::Copy) {
    // The source colour with its alpha turned into the weight.
    const __m128i opacity = _mm_set1_epi16(op.color.alpha), zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
      const __m128i sv = Load4(s + i);
      const __m128i w = _mm_packus_epi16(Weight16(_mm_unpacklo_epi8(sv, zero), opacity),
                                         Weight16(_mm_unpackhi_epi8(sv, zero), opacity));
      Store4(d + i, _mm_or_si128(_mm_andnot_si128(alpha, sv), _mm_and_si128(alpha, w)));
    }
  }
  for (; i < n; ++i) ProcessBlit(d[i], s[i], op);
}

// n pixels through the operator in the shape form, coverage from k (or 255 - k when inverted).
template <bool Inverted, MColorOp::Enum Op>
inline void MaskRow(MColor* d, unsigned char const* k, int n, MColorOpT<Op> const& op) {
  int i = 0;
  if constexpr (Op == MColorOp::AlphaBlend) {
    const __m128i pen = _mm_set1_epi32(int(op.color.red | op.color.green << 8 | op.color.blue << 16));
    const __m128i penAlpha = _mm_set1_epi16(op.color.alpha), zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
      int bytes;
      std::memcpy(&bytes, k + i, 4);
      __m128i k16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero);  // k0 .. k3
      if constexpr (Inverted) k16 = _mm_sub_epi16(_mm_set1_epi16(255), k16);
      const __m128i pairs = _mm_unpacklo_epi16(k16, k16);  // k0 k0 k1 k1 k2 k2 k3 k3
      const __m128i wLo = Weight16(penAlpha, _mm_unpacklo_epi32(pairs, pairs));
      const __m128i wHi = Weight16(penAlpha, _mm_unpackhi_epi32(pairs, pairs));
      Store4(d + i, Blend4(Load4(d + i), pen, wLo, wHi));
    }
  }
  for (; i < n; ++i) ProcessShape(d[i], op, Inverted ? 255u - k[i] : k[i]);
}

}  // namespace mraster
