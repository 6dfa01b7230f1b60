#pragma once
// Anti-aliased round shapes for every colour operator: filled discs, circle outlines, filled
// rounded rectangles and rounded-rectangle outlines.
//
// Each family is one visit scheme, mraster::Visit<Family>(clip, shape, visitor), that calls
// visitor.Pixel(x, y, coverage) and visitor.Run(y, x0, x1) (full coverage on x0..x1) for the
// pixels inside the clip rectangle, in the order the shape defines; the operator's shape step is
// applied per visit. Coverage arithmetic is single precision as the shapes define it; integer
// differences, squares and sums of squares are formed in 64 bits, and the work is bounded by the
// clip rectangle (rows, runs and outline steps that lie wholly outside it are skipped without
// being computed), so huge radii and far-off centres cost no more than the visible part.
//
// The MBitmap members (FillCircle, Circle, FillRoundRectangle, RoundRectangle) draw nothing into
// a palettised image, whose one index byte per pixel has no room for the pixels written.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/MRectT.h"
#include "core/MVector2DT.h"
#include "draw/MBitmap.h"
#include "raster/MColorOperators.h"
#include "raster/MSpans.h"

namespace mraster {

using i64 = std::int64_t;

inline i64 TruncF(float f) { return i64(f); }

// Coverage of the pixel at offset (dx, dy) from the centre of a disc of radius r: 255 up to the
// radius, falling to 0 one pixel beyond it.
inline unsigned EdgeCoverage(i64 dx, i64 dy, i64 r) {
  float const root = std::sqrt(float(dx * dx + dy * dy));
  float const q = (float(r) - root) + 1.0f;
  if (q > 1.0f) return 255;
  if (q < 0.0f) return 0;
  return unsigned(TruncF(q * 255.0f));
}

inline bool InClip(MRectT<int> const& c, i64 x, i64 y) {
  return x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
}

// Pixels of row y from x0 to x1 (inclusive, in that order) cut to the clip: each gets
// coverage(x); the clip is applied as a range, which visits exactly the pixels a per-pixel test
// would.
template <class V, class Coverage>
void VisitClippedPixels(MRectT<int> const& c, i64 y, i64 x0, i64 x1, V& v, Coverage coverage) {
  if (y < c.top || y > c.bottom) return;
  for (i64 x = std::max<i64>(x0, c.left), e = std::min<i64>(x1, c.right); x <= e; ++x)
    v.Pixel(int(x), int(y), coverage(x));
}

template <class V>
void VisitClippedRun(MRectT<int> const& c, i64 y, i64 x0, i64 x1, V& v) {
  if (y < c.top || y > c.bottom) return;
  x0 = std::max<i64>(x0, c.left);
  x1 = std::min<i64>(x1, c.right);
  if (x0 <= x1) v.Run(int(y), int(x0), int(x1));
}

template <class V>
void VisitPoint(MRectT<int> const& c, i64 x, i64 y, unsigned coverage, V& v) {
  if (InClip(c, x, y)) v.Pixel(int(x), int(y), coverage);
}

// ---- filled discs ---------------------------------------------------------------------------

template <class V>
void VisitFillCircle(MRectT<int> const& clip, MVector2DT<int> const& centre, int radius, V& v) {
  const i64 cx = centre.x, cy = centre.y, r = radius;
  if (r <= 0) return;  // no row has a span
  if (cx - r > clip.right || cx + r < clip.left || cy - r > clip.bottom || cy + r < clip.top) return;
  const i64 top = std::max<i64>(clip.top - cy, -r), bottom = std::min<i64>(clip.bottom - cy, r);
  if (top > bottom) return;
  double const r2 = double(r * r);
  auto row = [&](i64 dy, bool cap) {
    const double d = double(std::fabs(float(dy))) + -0.5;
    const i64 h = TruncF(std::sqrt(float(r2 - d * d)) + 0.5f);
    const i64 x0 = std::max<i64>(clip.left - cx, -h), x1 = std::min<i64>(clip.right - cx, h);
    if (x0 > x1) return;
    const int y = int(cy + dy);
    auto edge = [&](i64 dx) { return EdgeCoverage(dx, dy, r); };
    if (cap) {
      for (i64 dx = x0; dx <= x1; ++dx) v.Pixel(int(cx + dx), y, edge(dx));
      return;
    }
    v.Pixel(int(cx + x0), y, edge(x0));
    if (x1 - x0 >= 2) v.Run(y, int(cx + x0 + 1), int(cx + x1 - 1));
    if (x1 > x0) v.Pixel(int(cx + x1), y, edge(x1));
  };
  i64 dy = top;
  if (top < 0) row(dy++, true);
  for (; dy < bottom; ++dy) row(dy, false);
  if (!(top < 0 && top == bottom)) row(bottom, true);
}

// ---- filled rounded rectangles --------------------------------------------------------------

template <class V>
void VisitFillRoundRectangle(MRectT<int> const& clip, MRectT<int> const& rect, int radius, V& v) {
  const i64 L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  const i64 r = std::min({i64(radius), (R - L) / 2, (B - T) / 2});
  auto run = [&](i64 y0, i64 y1, i64 x0, i64 x1) {
    for (i64 y = std::max<i64>(y0, clip.top), e = std::min<i64>(y1, clip.bottom); y <= e; ++y)
      VisitClippedRun(clip, y, x0, x1, v);
  };
  if (r <= 0) {
    run(T, B, L, R);
    return;
  }
  run(T, T + r - 1, L + r, R - r - 1);
  run(B - r, B, L + r, R - r - 1);
  run(T + r, B - r - 1, L, R);
  float const r2 = float(r * r);
  auto extent = [&](i64 dy) {
    const float d = std::fabs(float(dy)) - 0.5f;
    return TruncF(std::sqrt(r2 - d * d) + 0.99f);
  };
  auto corners = [&](i64 y, i64 dy, bool cap) {
    if (y < clip.top || y > clip.bottom) return;
    const i64 e = extent(dy);
    auto edge = [&](i64 dx) { return EdgeCoverage(dx, dy, r); };
    if (cap) {
      VisitClippedPixels(clip, y, L + r - e, L + r - 1, v, [&](i64 x) { return edge(x - (L + r)); });
      VisitClippedPixels(clip, y, R - r, R - r + e, v, [&](i64 x) { return edge(x - (R - r)); });
      return;
    }
    const unsigned c = edge(e);
    VisitPoint(clip, L + r - e, y, c, v);
    VisitClippedRun(clip, y, L + r - e + 1, L + r - 1, v);
    VisitClippedRun(clip, y, R - r, R - r + e - 1, v);
    VisitPoint(clip, R - r + e, y, c, v);
  };
  corners(T, -r, true);
  // Only the corner rows inside the clip are computed.
  for (i64 y = std::max<i64>(T + 1, clip.top), e = std::min<i64>(T + r - 1, clip.bottom); y <= e; ++y)
    corners(y, y - (T + r), false);
  for (i64 y = std::max<i64>(B - r, clip.top), e = std::min<i64>(B - 1, clip.bottom); y <= e; ++y)
    corners(y, y - (B - r), false);
  corners(B, r, true);
}

// ---- outline steps shared by circles and rounded-rectangle outlines -------------------------

// One step s of a quarter arc of radius r: the height h of the arc over column s, the first whole
// offset n beyond it and the outer coverage co (the inner one is 255 - co).
struct ArcStep {
  i64 n;
  unsigned co;
};

inline ArcStep ComputeArcStep(i64 r, i64 s) {
  float const h = std::sqrt(float(r * r - s * s));
  const i64 n = TruncF(h + 1.0f);
  float const g = std::fabs(float(n) - h);
  return {n, unsigned(TruncF(255.0f - g * 255.0f)) & 255u};
}

// The first step s >= 1 with s + 1 >= n(s). The test stays true once it holds, so large radii
// find it by bisection; small ones walk it step by step.
inline i64 ClosingStep(i64 r) {
  auto closes = [r](i64 s) { return s + 1 >= ComputeArcStep(r, s).n; };
  if (r <= 65536) {
    i64 s = 1;
    while (!closes(s)) ++s;
    return s;
  }
  i64 lo = 1, hi = r;  // closes(r): h = 0, n = 1
  while (lo < hi) {
    const i64 mid = lo + (hi - lo) / 2;
    if (closes(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Calls step(s) for s in [1, last] where some pixel of the step can lie in the clip: the
// columns a step touches are xs + s and xm - s, the rows ys + s and ym - s.
template <class Step>
void ForVisibleSteps(MRectT<int> const& clip, i64 last, i64 xs, i64 xm, i64 ys, i64 ym, Step step) {
  // Intervals of s for which one of the four coordinates is inside its clip range.
  std::array<std::array<i64, 2>, 4> ranges = {{{clip.left - xs, clip.right - xs},
                                               {xm - clip.right, xm - clip.left},
                                               {clip.top - ys, clip.bottom - ys},
                                               {ym - clip.bottom, ym - clip.top}}};
  std::sort(ranges.begin(), ranges.end(), [](auto const& a, auto const& b) { return a[0] < b[0]; });
  i64 next = 1;
  for (auto const& range : ranges) {
    for (i64 s = std::max(next, range[0]), e = std::min(last, range[1]); s <= e; ++s) step(s);
    next = std::max(next, std::min(last, range[1]) + 1);
  }
}

// The arc pixels of the outlines: step s of radius r serves four quarter arcs around the centres
// (xs, ys), (xs, ym), (xm, ys), (xm, ym) (one centre for a circle). The eight images of an
// offset pair (s, m) are (xs + s, ys + m), (xs + s, ym - m), (xm - s, ys + m), (xm - s, ym - m),
// then the same with s and m exchanged; the first four are the column images. Each step visits
// its outer pixels (m = n) with co and its inner ones (m = n - 1) with 255 - co, the closing step
// only the pixels up to the diagonal. innerOnlyWhenCovered leaves out inner visits of coverage 0.
template <class V>
void VisitArcs(MRectT<int> const& clip, i64 r, i64 xs, i64 xm, i64 ys, i64 ym, bool innerOnlyWhenCovered, V& v) {
  auto images = [&](i64 s, i64 m, unsigned c, bool all) {
    VisitPoint(clip, xs + s, ys + m, c, v);
    VisitPoint(clip, xs + s, ym - m, c, v);
    VisitPoint(clip, xm - s, ys + m, c, v);
    VisitPoint(clip, xm - s, ym - m, c, v);
    if (!all) return;
    VisitPoint(clip, xs + m, ys + s, c, v);
    VisitPoint(clip, xs + m, ym - s, c, v);
    VisitPoint(clip, xm - m, ys + s, c, v);
    VisitPoint(clip, xm - m, ym - s, c, v);
  };
  auto inner = [&](unsigned co) { return !innerOnlyWhenCovered || co != 255; };
  const i64 last = ClosingStep(r);
  ForVisibleSteps(clip, last - 1, xs, xm, ys, ym, [&](i64 s) {
    const ArcStep a = ComputeArcStep(r, s);
    images(s, a.n, a.co, true);
    if (inner(a.co)) images(s, a.n - 1, 255 - a.co, true);
  });
  const ArcStep a = ComputeArcStep(r, last);
  if (last < a.n) {
    images(last, a.n, a.co, true);
    if (inner(a.co)) images(last, a.n - 1, 255 - a.co, false);
  } else {
    images(last, a.n, a.co, false);
  }
}

// ---- circle outlines ------------------------------------------------------------------------

template <class V>
void VisitCircle(MRectT<int> const& clip, MVector2DT<int> const& centre, int radius, V& v) {
  const i64 cx = centre.x, cy = centre.y, r = radius;
  // A negative radius draws nothing, as for discs: an outlined disc vanishes as a whole.
  if (r < 0) return;
  if (cx - r > clip.right || cx + r < clip.left || cy - r > clip.bottom || cy + r < clip.top) return;
  VisitPoint(clip, cx, cy + r, 255, v);
  VisitPoint(clip, cx, cy - r, 255, v);
  VisitPoint(clip, cx + r, cy, 255, v);
  VisitPoint(clip, cx - r, cy, 255, v);
  if (r == 0) return;
  VisitArcs(clip, r, cx, cx, cy, cy, false, v);
}

// ---- rounded-rectangle outlines -------------------------------------------------------------

template <class V>
void VisitRoundRectangle(MRectT<int> const& clip, MRectT<int> const& rect, int radius, V& v) {
  const i64 L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  const i64 r = std::min({(R - L) / 2, (B - T) / 2, i64(radius)});
  const i64 Lr = L + r, Rr = R - r, Tr = T + r, Br = B - r;
  VisitClippedRun(clip, T, Lr, Rr - 1, v);
  VisitClippedRun(clip, B, Lr, Rr - 1, v);
  auto column = [&](i64 x) {
    if (x < clip.left || x > clip.right) return;
    for (i64 y = std::max<i64>(Tr, clip.top), e = std::min<i64>(Br - 1, clip.bottom); y <= e; ++y)
      v.Pixel(int(x), int(y), 255);
  };
  column(L);
  column(R);
  VisitPoint(clip, Rr, B, 255, v);
  VisitPoint(clip, Rr, T, 255, v);
  VisitPoint(clip, R, Br, 255, v);
  VisitPoint(clip, L, Br, 255, v);
  if (r == 0) return;
  VisitArcs(clip, r < 0 ? -r : r, Rr, Lr, Br, Tr, true, v);  // the steps use r * r only
}

// Applies the operator's shape step to the visits of a shape on a bitmap.
template <MColorOp::Enum Op>
struct ShapeVisitor {
  MBitmap& bitmap;
  MColorOpT<Op> const& op;

  void Pixel(int x, int y, unsigned c) {
    if constexpr (Op == MColorOp::Color)
      op.ProcessShapePixel(bitmap, x, y, static_cast<unsigned char>(c), 0);
    else
      ProcessShape(bitmap.GetItem(x, y), op, c);
  }
  void Run(int y, int x0, int x1) { ShapeRun(bitmap.GetRow(y) + x0, x1 - x0 + 1, 1, op); }
};

}  // namespace mraster

// The 16 instances of the four families, built once in raster/MRoundShapes.cpp.
template <MColorOp::Enum Op>
struct MRoundShapes {
  static void FillCircle(MBitmap& b, MVector2DT<int> const& centre, int radius, MColorOpT<Op> const& op);
  static void Circle(MBitmap& b, MVector2DT<int> const& centre, int radius, MColorOpT<Op> const& op);
  static void FillRoundRectangle(MBitmap& b, MRectT<int> const& rect, int radius, MColorOpT<Op> const& op);
  static void RoundRectangle(MBitmap& b, MRectT<int> const& rect, int radius, MColorOpT<Op> const& op);
};

template <MColorOp::Enum Op>
void MBitmap::FillCircle(MVector2DT<int> const& centre, int radius, MColorOpT<Op> const& op) {
  MRoundShapes<Op>::FillCircle(*this, centre, radius, op);
}
template <MColorOp::Enum Op>
void MBitmap::Circle(MVector2DT<int> const& centre, int radius, MColorOpT<Op> const& op) {
  MRoundShapes<Op>::Circle(*this, centre, radius, op);
}
template <MColorOp::Enum Op>
void MBitmap::FillRoundRectangle(MRectT<int> const& rect, int radius, MColorOpT<Op> const& op) {
  MRoundShapes<Op>::FillRoundRectangle(*this, rect, radius, op);
}
template <MColorOp::Enum Op>
void MBitmap::RoundRectangle(MRectT<int> const& rect, int radius, MColorOpT<Op> const& op) {
  MRoundShapes<Op>::RoundRectangle(*this, rect, radius, op);
}

extern template struct MRoundShapes<MColorOp::AlphaBlend>;
extern template struct MRoundShapes<MColorOp::Modulate>;
extern template struct MRoundShapes<MColorOp::Copy>;
extern template struct MRoundShapes<MColorOp::Overlay>;
extern template struct MRoundShapes<MColorOp::Color>;
extern template struct MRoundShapes<MColorOp::Invert>;
extern template struct MRoundShapes<MColorOp::Add>;
extern template struct MRoundShapes<MColorOp::Subtract>;
extern template struct MRoundShapes<MColorOp::Lighten>;
extern template struct MRoundShapes<MColorOp::Darken>;
extern template struct MRoundShapes<MColorOp::Difference>;
extern template struct MRoundShapes<MColorOp::IncContrast>;
extern template struct MRoundShapes<MColorOp::DecContrast>;
extern template struct MRoundShapes<MColorOp::LightenByContrast>;
extern template struct MRoundShapes<MColorOp::DarkenByContrast>;
extern template struct MRoundShapes<MColorOp::AddAndOverflow>;
