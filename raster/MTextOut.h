#pragma once
// Text into bitmaps for every colour operator: the glyphs of a text layout painted through their
// coverage masks.

#include "draw/MBitmap.h"
#include "draw/MFontLayout.h"
#include "raster/MBlits.h"

template <MColorOp::Enum Op, class Drawer>
void MBitmap::TextOut(Drawer d, MColorOpT<Op> const& op) {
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
    AlphaMask(MRectT<int>(glyph.maskX, glyph.maskY, glyph.maskX + mask.GetWidth() - 1, glyph.maskY + mask.GetHeight() - 1),
              mask, MVector2DT<int>(0, 0), op, 0);
  }
}

template <MColorOp::Enum Op>
void MBitmap::AlignedTextOut(MRectT<int> rect, MString const& text, MFont& font, MSet<char> flags,
                             MColorOpT<Op> const& op) {
  MFont::StringSource source(text, &font, 0);
  MFont::Drawer<MFont::StringSource> drawer(rect, source, flags);
  TextOut<Op>(drawer, op);
}
