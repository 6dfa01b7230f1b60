#pragma once
// Rows of the blit and mask transfers. Every operator runs its per-pixel step; AlphaBlend, the
// operator of nearly every blit and glyph, blends four pixels at a time with SSE2 (the x86-64
// baseline), with exactly the results of the per-pixel step: each channel is
// (d * (255 - w) + s * w) >> 8, worked in 16-bit lanes (see Blend4). The lane operations are
// the kernels' vocabulary (kernels/simd/Sse2.h); the fast paths are listed in
// raster/MColorOperators.h.

#include <cstring>

#include "kernels/simd/Sse2.h"
#include "raster/MColorOperators.h"

namespace mraster {

inline __m128i Load4(MColor const* p) { return mksimd::loadi(p); }
inline void Store4(MColor* p, __m128i v) { mksimd::storei(p, v); }

// The alpha byte of each of four pixels.
inline __m128i AlphaBytes() { return _mm_set1_epi32(int(0xFF000000u)); }

// Red, green and blue of rgb with the alpha bytes of keep.
inline __m128i WithAlphaOf(__m128i rgb, __m128i keep) {
  return _mm_or_si128(_mm_andnot_si128(AlphaBytes(), rgb), _mm_and_si128(AlphaBytes(), keep));
}

// Red, green and blue of four pixels d mixed with s at the weights wLo (pixels 0 and 1) and wHi
// (pixels 2 and 3), each weight repeated over its pixel's four 16-bit lanes; d's alpha is kept.
// d * (255 - w) + s * w = 256 * d + t with t = (s - d) * w - d, one multiply. Worked modulo 2^16,
// t's high byte is the result less d, modulo 256 (the result lies in 0..254), so it is added to d
// bytewise; with the alpha byte's step cleared, d's alpha stays as it is.
inline __m128i Blend4(__m128i d, __m128i s, __m128i wLo, __m128i wHi) {
  const __m128i dLo = mksimd::widenLo8(d), dHi = mksimd::widenHi8(d);
  const __m128i tLo = _mm_sub_epi16(_mm_mullo_epi16(_mm_sub_epi16(mksimd::widenLo8(s), dLo), wLo), dLo);
  const __m128i tHi = _mm_sub_epi16(_mm_mullo_epi16(_mm_sub_epi16(mksimd::widenHi8(s), dHi), wHi), dHi);
  const __m128i steps = mksimd::narrow16(_mm_srli_epi16(tLo, 8), _mm_srli_epi16(tHi, 8));
  return _mm_add_epi8(d, _mm_andnot_si128(AlphaBytes(), steps));
}

// (x * 255) >> 8 for red, green and blue of four pixels: one less, 0 staying 0; alpha unchanged.
// It is the mix at full weight (x the source) and at zero weight (x the destination).
inline __m128i MinusOne4(__m128i x) { return _mm_subs_epu8(x, _mm_set1_epi32(0x00010101)); }

// True when the alpha byte of each of four pixels v equals that of value.
inline bool AlphasAre(__m128i v, __m128i value) {
  return (_mm_movemask_epi8(_mm_cmpeq_epi8(v, value)) & 0x8888) == 0x8888;
}

// ((a + 1) * b) >> 8 in 16-bit lanes; a and b are at most 255.
inline __m128i Weight16(__m128i a, __m128i b) {
  return _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(a, _mm_set1_epi16(1)), b), 8);
}

// Each pixel's alpha (16-bit lanes of two pixels) repeated over its four lanes.
inline __m128i SpreadAlpha(__m128i px16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF); }

// The pen's red, green and blue in each of four pixels.
inline __m128i Pen4(MColor const& pen) { return _mm_set1_epi32(int(pen.red | pen.green << 8 | pen.blue << 16)); }

// The shape weights of four coverage values (16-bit lanes 0-3 of k16) at the pen alpha penAlpha
// (in every lane): pixels 0 and 1 in wLo, 2 and 3 in wHi, each over its four lanes.
inline void CoverageWeights(__m128i k16, __m128i penAlpha, __m128i& wLo, __m128i& wHi) {
  const __m128i pairs = _mm_unpacklo_epi16(k16, k16);  // k0 k0 k1 k1 k2 k2 k3 k3
  wLo = Weight16(penAlpha, _mm_unpacklo_epi32(pairs, pairs));
  wHi = Weight16(penAlpha, _mm_unpackhi_epi32(pairs, pairs));
}

// The AlphaBlend blit of whole groups of four of n pixels at the opacity (255 when FullOpacity);
// returns how many it did. Images of the style are mostly runs of source alpha 0 (weight 0 at every
// opacity) and 255 (weight 255 at opacity 255): such pixels, eight at a time, skip the multiplies
// (MinusOne4).
template <bool FullOpacity>
inline int BlitRowAlphaBlend(MColor* d, MColor const* s, int n, unsigned char opacityByte) {
  const __m128i opacity = _mm_set1_epi16(opacityByte), zero = _mm_setzero_si128();
  // At opacity 255 the weight ((a + 1) * 255) >> 8 is the source alpha a itself.
  auto weight = [&](__m128i px16) {
    if constexpr (FullOpacity)
      return SpreadAlpha(px16);
    else
      return Weight16(SpreadAlpha(px16), opacity);
  };
  auto four = [&](int j, __m128i sv) {
    Store4(d + j, Blend4(Load4(d + j), sv, weight(mksimd::widenLo8(sv)), weight(mksimd::widenHi8(sv))));
  };
  const __m128i ones = _mm_set1_epi32(-1), rgb = _mm_set1_epi32(0x00FFFFFF);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i s0 = Load4(s + i), s1 = Load4(s + i + 4);
    if (AlphasAre(_mm_or_si128(s0, s1), zero)) {
      Store4(d + i, MinusOne4(Load4(d + i)));
      Store4(d + i + 4, MinusOne4(Load4(d + i + 4)));
    } else if (FullOpacity && AlphasAre(_mm_and_si128(s0, s1), ones)) {
      // The source's alpha 255 anded with the destination's keeps the latter.
      Store4(d + i, _mm_and_si128(MinusOne4(s0), _mm_or_si128(Load4(d + i), rgb)));
      Store4(d + i + 4, _mm_and_si128(MinusOne4(s1), _mm_or_si128(Load4(d + i + 4), rgb)));
    } else {
      four(i, s0);
      four(i + 4, s1);
    }
  }
  if (i + 4 <= n) {
    four(i, Load4(s + i));
    i += 4;
  }
  return i;
}

// n source pixels through the operator in the blit form (its alpha is the opacity).
template <MColorOp::Enum Op>
inline void BlitRow(MColor* d, MColor const* s, int n, MColorOpT<Op> const& op) {
  int i = 0;
  if constexpr (Op == MColorOp::AlphaBlend) {
    i = op.color.alpha == 255 ? BlitRowAlphaBlend<true>(d, s, n, 255)
                              : BlitRowAlphaBlend<false>(d, s, n, op.color.alpha);
  } else if constexpr (Op == MColorOp::Copy) {
    // The source colour with its alpha turned into the weight.
    const __m128i opacity = _mm_set1_epi16(op.color.alpha);
    for (; i + 4 <= n; i += 4) {
      const __m128i sv = Load4(s + i);
      const __m128i w =
          mksimd::narrow16(Weight16(mksimd::widenLo8(sv), opacity), Weight16(mksimd::widenHi8(sv), opacity));
      Store4(d + i, WithAlphaOf(sv, w));
    }
  }
  for (; i < n; ++i) ProcessBlit(d[i], s[i], op);
}

// n pixels through the operator in the shape form, coverage from k (or 255 - k when inverted).
template <bool Inverted, MColorOp::Enum Op>
inline void MaskRow(MColor* d, unsigned char const* k, int n, MColorOpT<Op> const& op) {
  int i = 0;
  if constexpr (Op == MColorOp::AlphaBlend) {
    const __m128i pen = Pen4(op.color), penAlpha = _mm_set1_epi16(op.color.alpha);
    for (; i + 4 <= n; i += 4) {
      int bytes;
      std::memcpy(&bytes, k + i, 4);
      __m128i k16 = mksimd::widenLo8(_mm_cvtsi32_si128(bytes));  // k0 .. k3
      if constexpr (Inverted) k16 = _mm_sub_epi16(_mm_set1_epi16(255), k16);
      __m128i wLo, wHi;
      CoverageWeights(k16, penAlpha, wLo, wHi);
      Store4(d + i, Blend4(Load4(d + i), pen, wLo, wHi));
    }
  }
  for (; i < n; ++i) ProcessShape(d[i], op, Inverted ? 255u - k[i] : k[i]);
}

}  // namespace mraster
