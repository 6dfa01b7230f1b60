#pragma once
// Horizontal and vertical spans one pixel thick and rectangle outlines, for every colour
// operator, at full coverage (the weight is the pen alpha). Each span is clipped by itself to the
// bitmap's clip rectangle.

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "draw/MBitmap.h"
#include "raster/MBlendRows.h"
#include "raster/MColorOperators.h"

namespace mraster {

// n pixels from p, stride elements apart, through the shape form at full coverage. AlphaBlend
// rows go four pixels at a time at the pen's weight, and two at a time in what is left (the short
// rows of markers and ticks).
template <class P>
inline void ShapeRun(MColor* p, int n, std::ptrdiff_t stride, P const& op) {
  int i = 0;
  if constexpr (std::is_same_v<P, MColorOpT<MColorOp::AlphaBlend>>) {
    if (stride == 1) {
      const __m128i pen = Pen4(op.color);
      const __m128i w = _mm_set1_epi16(short(ShapeWeight(op.color.alpha, 255)));
      for (; i + 4 <= n; i += 4) Store4(p + i, Blend4(Load4(p + i), pen, w, w));
      if (i + 2 <= n) {
        __m128i const two = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(p + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + i), Blend4(two, pen, w, w));
        i += 2;
      }
      p += i;
    }
  }
  for (; i < n; ++i, p += stride) ProcessShape(*p, op, 255);
}

}  // namespace mraster

template <class P>
void MBitmap::SpanH(int x1, int y, int x2, P const& op) {
  if (palletized_) return;
  if (y < clipRect_.top || y > clipRect_.bottom) return;
  int const xs = std::max(clipRect_.left, std::min(x1, x2));
  int const xe = std::min(clipRect_.right, std::max(x1, x2));
  if (xe < xs) return;
  mraster::ShapeRun(GetRow(y) + xs, xe - xs + 1, 1, op);
}

template <class P>
void MBitmap::SpanV(int x, int y1, int y2, P const& op) {
  if (palletized_) return;
  if (x < clipRect_.left || x > clipRect_.right) return;
  int const ys = std::max(clipRect_.top, std::min(y1, y2));
  int const ye = std::min(clipRect_.bottom, std::max(y1, y2));
  if (ye < ys) return;
  mraster::ShapeRun(GetRow(ys) + x, ye - ys + 1, width_, op);
}

template <MColorOp::Enum Op>
void MBitmap::HLine(int x1, int y, int x2, MColorOpT<Op> const& op) {
  SpanH(x1, y, x2, op);
}

template <MColorOp::Enum Op>
void MBitmap::VLine(int x, int y1, int y2, MColorOpT<Op> const& op) {
  SpanV(x, y1, y2, op);
}

template <MColorOp::Enum C, MAlphaOp::Enum A>
void MBitmap::VLine(int x, int y1, int y2, MCompoundProcessor<C, A> const& op) {
  SpanV(x, y1, y2, op);
}

template <MColorOp::Enum Op>
void MBitmap::Rectangle(MRectT<int> const& rect, MColorOpT<Op> const& op) {
  SpanH(rect.left, rect.top, rect.right, op);
  SpanH(rect.left, rect.bottom, rect.right, op);
  // The sides leave out the rows of the top and bottom spans.
  if (rect.bottom - rect.top >= 2) {
    SpanV(rect.left, rect.top + 1, rect.bottom - 1, op);
    SpanV(rect.right, rect.top + 1, rect.bottom - 1, op);
  }
}
