#pragma once
// Stretched transfers for every colour operator: each destination pixel takes a bilinear sample
// of the source (MBitmap::GetItemf) at a position computed afresh from its index, so long rows do
// not accumulate rounding. Positions are single precision.

#include <algorithm>

#include "draw/MBitmap.h"
#include "raster/MColorOperators.h"

namespace mraster {

// One scaled axis, shown for x: destination columns lo..hi sample s0..s1 of a source sourceSize
// wide. Sets the step, moves lo and s0 past the clip and before source column 0, and hi and s1
// past the clip and the source's last column. hi < lo afterwards means nothing is left.
inline void ScaleAxis(int& lo, int& hi, float& s0, float& s1, int clipLo, int clipHi, int sourceSize, float& step) {
  step = hi == lo ? 0.0f : (s1 - s0) / float(hi - lo);
  const float inv = step == 0.0f ? 0.0f : 1.0f / step;
  if (lo < clipLo) {
    s0 = s0 + float(clipLo - lo) * step;
    lo = clipLo;
  }
  // Whole steps that lie before source column 0 are skipped.
  if (s0 < 0.0f) {
    lo = lo - int(s0 * inv);
    s0 = 0.0f;
  }
  if (hi > clipHi) {
    s1 = s1 - float(hi - clipHi) * step;
    hi = clipHi;
  }
  if (s1 >= float(sourceSize)) hi = lo + int(inv * (float(sourceSize - 1) - s0));
}

// One repeated axis, shown for y: the destination rows drawn (first..last) and the band of source
// rows (band0, n rows) that repeats from the edge lo as passed. False when nothing is drawn.
inline bool RepeatAxis(int lo, int hi, int b0, int b1, int clipLo, int clipHi, int sourceSize, int& first, int& last,
                       int& band0, int& n) {
  first = std::max(lo, clipLo);
  last = std::min(hi, clipHi);
  band0 = std::max(b0, 0);
  n = std::min(b1, sourceSize - 1) - band0 + 1;
  // A band that starts past the source has no rows to repeat.
  return n >= 1 && first <= last;
}

}  // namespace mraster

template <MColorOp::Enum Op>
void MBitmap::StretchBlt(MRectT<int> dest, MBitmap const& source, float x0, float y0, float x1, float y1,
                         MColorOpT<Op> const& op) {
  if (dest.right < dest.left || dest.bottom < dest.top || x0 > x1 || y0 > y1) return;
  if (source.IsEmpty()) return;  // nothing to sample
  float stepX, stepY;
  mraster::ScaleAxis(dest.left, dest.right, x0, x1, clipRect_.left, clipRect_.right, source.width_, stepX);
  mraster::ScaleAxis(dest.top, dest.bottom, y0, y1, clipRect_.top, clipRect_.bottom, source.height_, stepY);
  if (dest.right < dest.left || dest.bottom < dest.top) return;
  for (int y = dest.top; y <= dest.bottom; ++y) {
    const float sy = y0 + float(y - dest.top) * stepY;
    MColor* d = GetRow(y);
    for (int x = dest.left; x <= dest.right; ++x)
      mraster::ProcessBlit(d[x], source.GetItemf(x0 + float(x - dest.left) * stepX, sy), op);
  }
}

template <MColorOp::Enum Op>
void MBitmap::StretchBltH(MRectT<int> dest, MBitmap const& source, float x0, int y0, float x1, int y1,
                          MColorOpT<Op> const& op) {
  if (dest.right < dest.left || dest.top > dest.bottom || x0 > x1 || y0 > y1) return;
  if (source.IsEmpty()) return;
  float stepX;
  mraster::ScaleAxis(dest.left, dest.right, x0, x1, clipRect_.left, clipRect_.right, source.width_, stepX);
  int first, last, band0, n;
  if (!mraster::RepeatAxis(dest.top, dest.bottom, y0, y1, clipRect_.top, clipRect_.bottom, source.height_, first,
                           last, band0, n) ||
      dest.right < dest.left)
    return;
  for (int y = first; y <= last; ++y) {
    const float sy = float(band0 + (y - dest.top) % n);
    MColor* d = GetRow(y);
    for (int x = dest.left; x <= dest.right; ++x)
      mraster::ProcessBlit(d[x], source.GetItemf(x0 + float(x - dest.left) * stepX, sy), op);
  }
}

template <MColorOp::Enum Op>
void MBitmap::StretchBltV(MRectT<int> dest, MBitmap const& source, int x0, float y0, int x1, float y1,
                          MColorOpT<Op> const& op) {
  if (dest.left > dest.right || dest.bottom < dest.top || x0 > x1 || y0 > y1) return;
  if (source.IsEmpty()) return;
  float stepY;
  mraster::ScaleAxis(dest.top, dest.bottom, y0, y1, clipRect_.top, clipRect_.bottom, source.height_, stepY);
  int first, last, band0, n;
  if (!mraster::RepeatAxis(dest.left, dest.right, x0, x1, clipRect_.left, clipRect_.right, source.width_, first,
                           last, band0, n) ||
      dest.bottom < dest.top)
    return;
  for (int y = dest.top; y <= dest.bottom; ++y) {
    const float sy = y0 + float(y - dest.top) * stepY;
    MColor* d = GetRow(y);
    for (int x = first; x <= last; ++x)
      mraster::ProcessBlit(d[x], source.GetItemf(float(band0 + (x - dest.left) % n), sy), op);
  }
}
