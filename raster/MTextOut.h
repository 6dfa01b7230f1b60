#pragma once
// Text into bitmaps for every colour operator: the glyphs of a text layout painted through their
// coverage masks.

#include <cstdint>
#include <cstring>

#include "draw/MBitmap.h"
#include "draw/MFontLayout.h"
#include "raster/MBlendRows.h"
#include "raster/MBlits.h"

namespace mraster {

// AlphaBlend of four pixels through four coverage bytes (little-endian in k4); pixels of zero
// coverage are left exactly as they are, as the span walk of the mask blit leaves them.
inline void GlyphBlend4(MColor* d, std::uint32_t k4, __m128i pen, __m128i penAlpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k16 = mksimd::widenLo8(_mm_cvtsi32_si128(int(k4)));
  __m128i wLo, wHi;
  CoverageWeights(k16, penAlpha, wLo, wHi);
  const __m128i old = Load4(d);
  const __m128i keep = _mm_cmpeq_epi32(_mm_unpacklo_epi16(k16, zero), zero);
  Store4(d, mksimd::Sse2::select(keep, old, Blend4(old, pen, wLo, wHi)));
}

// One glyph row of n pixels with AlphaBlend. Glyph rows hold short runs, so the row is blended
// four pixels at a time as a whole instead of run by run.
inline void GlyphRowAlphaBlend(MColor* d, unsigned char const* k, int n, MColorOpT<MColorOp::AlphaBlend> const& op) {
  const __m128i pen = Pen4(op.color);
  const __m128i penAlpha = _mm_set1_epi16(op.color.alpha);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t k4;
    std::memcpy(&k4, k + i, 4);
    if (k4) GlyphBlend4(d + i, k4, pen, penAlpha);
  }
  for (; i < n; ++i)
    if (k[i]) ProcessShape(d[i], op, k[i]);
}

}  // namespace mraster

template <MColorOp::Enum Op, class Drawer>
void MBitmap::TextOut(Drawer d, MColorOpT<Op> const& op) {
  // A palettised image has one index byte per pixel: no room for the pixels written.
  if (IsPalletized()) return;
  MFont::GetNextParams glyph;
  while (d.linesStarted < d.lineCount) {
    if (!d.GetNext(glyph)) {
      // Lines that would start below the rectangle are not drawn.
      if (d.nextLineTop > d.rect.bottom) return;
      d.InitNextLine();
      if (++d.linesStarted >= d.lineCount) return;
      continue;
    }
    if (glyph.kind != 0 || !glyph.mask) continue;
    MAlphaMask const& mask = *glyph.mask;
    MRectT<int> dest(glyph.maskX, glyph.maskY, glyph.maskX + mask.GetWidth() - 1, glyph.maskY + mask.GetHeight() - 1);
    if constexpr (Op == MColorOp::AlphaBlend) {
      // The operator of nearly all text: the same pixels as AlphaMask, faster on glyph-sized masks.
      MVector2DT<int> maskPos(0, 0);
      if (ClipBlockTransfer(dest, maskPos, mask)) continue;
      int const n = dest.right - dest.left + 1;
      unsigned char const* k = mask.GetCoverage() + std::size_t(maskPos.y) * std::size_t(mask.GetWidth()) + maskPos.x;
      for (int y = dest.top; y <= dest.bottom; ++y, k += mask.GetWidth())
        mraster::GlyphRowAlphaBlend(GetRow(y) + dest.left, k, n, op);
    } else {
      AlphaMask(dest, mask, MVector2DT<int>(0, 0), op, 0);
    }
  }
}

template <MColorOp::Enum Op>
void MBitmap::AlignedTextOut(MRectT<int> rect, MString const& text, MFont& font, MSet<char> flags,
                             MColorOpT<Op> const& op) {
  MFont::StringSource source(text, &font, 0);
  MFont::Drawer<MFont::StringSource> drawer(rect, source, flags);
  TextOut<Op>(drawer, op);
}
