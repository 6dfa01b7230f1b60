/*
 * Three MBitmap transfers that turn away palletized bitmaps, clip the destination, then feed
 * pixels to the operator's blit or shape step. BitBlt and AlphaMask pass whole row pieces to
 * BlitRow and MaskRow and so gain the four-pixel paths; PatBltFromRect steps pixel by pixel
 * because its source column wraps. Clipping must precede the row pointers, since the loops test no
 * bounds themselves.
 */
#pragma once
// Block transfers into a bitmap for every colour operator: BitBlt, PatBltFromRect and AlphaMask.
// The destination's clip rectangle limits every write; rows run from top to bottom and pixels
// from left to right.

#include <algorithm>

#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "raster/MBlendRows.h"
#include "raster/MColorOperators.h"

template <MColorOp::Enum Op>
void MBitmap::BitBlt(MRectT<int> dest, MBitmap const& source, MVector2DT<int> sourcePos, MColorOpT<Op> const& op) {
  if (palletized_ || source.palletized_) return;
  if (ClipBlockTransfer(dest, sourcePos, source)) return;
  int const n = dest.right - dest.left + 1;
  for (int y = dest.top; y <= dest.bottom; ++y) {
    MColor* d = GetRow(y) + dest.left;
    MColor const* s = source.GetRow(sourcePos.y + y - dest.top) + sourcePos.x;
    mraster::BlitRow(d, s, n, op);
  }
}

template <MColorOp::Enum Op>
void MBitmap::PatBltFromRect(MRectT<int> dest, MBitmap const& source, MRectT<int> sourceRect, MColorOpT<Op> const& op,
                             int originX, int originY) {
  if (palletized_ || source.palletized_) return;
  // Source rectangles come from style files: only the part inside the source image is used.
  sourceRect.left = std::max(sourceRect.left, 0);
  sourceRect.top = std::max(sourceRect.top, 0);
  sourceRect.right = std::min(sourceRect.right, source.width_ - 1);
  sourceRect.bottom = std::min(sourceRect.bottom, source.height_ - 1);
  // Past this test pw and ph are at least 1, which the modulo in phase needs.
  if (sourceRect.IsEmpty()) return;
  if (ClipRectangle(dest)) return;
  int const pw = sourceRect.right - sourceRect.left + 1, ph = sourceRect.bottom - sourceRect.top + 1;
  // The phase comes from the origin, so clipping never shifts the pattern.
  auto phase = [](long long v, int n) { return int(((v % n) + n) % n); };
  // The second modulo lifts negative remainders: dest.left 3, originX 5 and pw 4 give -2, then 2,
  // so the row starts at pattern column 2.
  int const firstColumn = phase((long long)dest.left - originX, pw);
  int row = phase((long long)dest.top - originY, ph);
  for (int y = dest.top; y <= dest.bottom; ++y) {
    MColor* d = GetRow(y) + dest.left;
    MColor const* s = source.GetRow(sourceRect.top + row) + sourceRect.left;
    int column = firstColumn;
    for (int x = dest.left; x <= dest.right; ++x, ++d) {
      mraster::ProcessBlit(*d, s[column], op);
      if (++column == pw) column = 0;
    }
    if (++row == ph) row = 0;
  }
}

template <MColorOp::Enum Op>
void MBitmap::AlphaMask(MRectT<int> dest, MAlphaMask const& mask, MVector2DT<int> maskPos, MColorOpT<Op> const& op,
                        int inverted) {
  if (palletized_) return;
  if (ClipBlockTransfer(dest, maskPos, mask)) return;
  int const dx = dest.left - maskPos.x, dy = dest.top - maskPos.y;  // mask (mx, my) -> (mx + dx, my + dy)
  int const lastRow = maskPos.y + dest.bottom - dest.top, lastColumn = maskPos.x + dest.right - dest.left;
  auto const* lines = mask.GetLineList();
  // The list path leaves pixels outside the listed runs untouched. Inverting turns coverage 0 into
  // 255, so the inverted form has to walk the full rectangle instead.
  if (!inverted && lines) {
    // The binary search and the early stop at lastRow both rely on the lines being sorted by y; a
    // row may hold several runs.
    auto it = std::lower_bound(lines->begin(), lines->end(), maskPos.y,
                               [](MAlphaMask::MAlphaMaskLine const& l, int row) { return l.y < row; });
    for (; it != lines->end() && it->y <= lastRow; ++it) {
      // Trims the run to the clipped columns: a run 2..9 with maskPos.x 4 and lastColumn 7 paints
      // columns 4..7, four pixels.
      int const first = std::max(it->left, maskPos.x), last = std::min(it->right, lastColumn);
      if (last < first) continue;
      unsigned char const* k = mask.GetCoverage() + std::size_t(it->y) * std::size_t(mask.GetWidth());
      mraster::MaskRow<false>(GetRow(it->y + dy) + (first + dx), k + first, last - first + 1, op);
    }
    return;
  }
  for (int my = maskPos.y; my <= lastRow; ++my) {
    unsigned char const* k = mask.GetCoverage() + std::size_t(my) * std::size_t(mask.GetWidth());
    MColor* d = GetRow(my + dy) + dest.left;
    if (inverted)
      mraster::MaskRow<true>(d, k + maskPos.x, lastColumn - maskPos.x + 1, op);
    else
      mraster::MaskRow<false>(d, k + maskPos.x, lastColumn - maskPos.x + 1, op);
  }
}
