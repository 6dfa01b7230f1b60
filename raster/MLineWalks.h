#pragma once
// The pixel walks of the one-pixel lines, shared by the bitmap lines of every operator and the
// coverage mask: each clips the segment, then calls paint(x, y, coverage) for the pixels it
// chooses inside the clip rectangle, in the order of the walk.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/MRectT.h"
#include "core/MVector2DT.h"
#include "raster/MGeometry2D.h"

namespace mraster {

inline bool Inside(MRectT<int> const& clip, long long x, long long y) {
  return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

// Integer line: a Bresenham walk along the major axis that also paints the neighbour across the
// line, splitting 255 between the two by the distance m (in 1/256 pixel) of the exact line from
// the chosen pixel's centre. Both ends get 255; no pixel is painted twice.
template <class Paint>
void WalkLine(MRectT<int> const& clip, MVector2DT<int> a, MVector2DT<int> b, Paint paint) {
  if (!MGeometry2D::ClipLine(clip, a, b)) return;
  long long const dx = (long long)b.x - a.x, dy = (long long)b.y - a.y;
  int const sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
  bool const xMajor = std::llabs(dx) > std::llabs(dy);
  long long const D = xMajor ? std::llabs(dx) : std::llabs(dy), d = xMajor ? std::llabs(dy) : std::llabs(dx);
  int const major = xMajor ? sx : sy;
  int const t = xMajor ? (sy ? sy : 1) : (sx ? sx : 1);
  long long M = xMajor ? a.x : a.y, n = xMajor ? a.y : a.x;
  long long const end = xMajor ? b.x : b.y;
  auto plot = [&](long long major_, long long minor_, unsigned k) {
    const long long x = xMajor ? major_ : minor_, y = xMajor ? minor_ : major_;
    if (Inside(clip, x, y)) paint(int(x), int(y), k);
  };
  long long err = -D;
  while (M != end) {
    long long const m = ((D + err) * 256) / (2 * D);
    plot(M, n, unsigned(255 - std::llabs(m)));
    if (m != 0) plot(M, m > 0 ? n + t : n - t, unsigned(std::llabs(m)));
    err += 2 * d;
    if (err >= 0) {
      err -= 2 * D;
      n += t;
    }
    M += major;
  }
  plot(M, xMajor ? b.y : n, 255);
}

inline int TruncToInt(double f) {
  if (!(f > -2147483648.0)) return f != f ? 0 : INT32_MIN;
  if (f >= 2147483648.0) return INT32_MAX;
  return int(f);
}

// Fractional line: samples one unit of length apart from the start (the end may be missed by the
// rounding of the summed steps), each spread over the 2 x 2 pixels around it with weights of 8
// bits. Nearly vertical lines are walked from their upper end. A clip rectangle one pixel wide or
// high is empty here.
template <class Paint>
void WalkLineF(MRectT<int> const& clip, MVector2DT<double> a, MVector2DT<double> b, Paint paint) {
  MRectT<double> const r(clip.left, clip.top, clip.right, clip.bottom);
  if (!MGeometry2D::ClipLine(r, a, b)) return;
  auto splat = [&](MVector2DT<double> p) {
    const int ix = TruncToInt(p.x), iy = TruncToInt(p.y);
    const unsigned fx = unsigned(TruncToInt((p.x - ix) * 255.0)) & 255u;
    const unsigned fy = unsigned(TruncToInt((p.y - iy) * 255.0)) & 255u;
    const unsigned w[4] = {((fx + 1) * fy) >> 8, ((fx + 1) * (255 - fy)) >> 8, ((256 - fx) * fy) >> 8,
                           ((256 - fx) * (255 - fy)) >> 8};
    const int ox[4] = {1, 1, 0, 0}, oy[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
      if ((w[i] & 255u) && Inside(clip, (long long)ix + ox[i], (long long)iy + oy[i]))
        paint(ix + ox[i], iy + oy[i], w[i] & 255u);
  };
  double const dx = b.x - a.x, dy = b.y - a.y;
  double const len = std::sqrt(dy * dy + dx * dx);
  MVector2DT<double> u(1.0, 0.0);
  if (len != 0.0) {
    double const inv = 1.0 / len;
    u = {dx * inv, dy * inv};
  }
  double const eps = double(1.2e-38f);
  if (std::fabs(u.x) >= 0.001) {
    for (MVector2DT<double> p = a; b.x + eps >= p.x; p.x += u.x, p.y += u.y) splat(p);
  } else {
    bool const fromA = a.y <= b.y;
    MVector2DT<double> const v = fromA ? u : MVector2DT<double>(-u.x, -u.y);
    double const e = (fromA ? b.y : a.y) + eps;
    for (MVector2DT<double> p = fromA ? a : b; e >= p.y; p.x += v.x, p.y += v.y) splat(p);
  }
}

}  // namespace mraster
