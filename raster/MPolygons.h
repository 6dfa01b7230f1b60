#pragma once
// Filled polygons and polylines for every colour operator.
//
// The fill is a scanline walk over an edge list sorted by (y1, x, x2, x1) with an active list kept
// in x order by a stable sort. On each row an edge counts its direction when the row is one of its
// end rows and twice its direction in between, so the running sum left of a point is the winding
// number above the row plus the one below it: a span runs from an edge to the first edge where the
// sum returns to 0. Spans of a row never overlap, so each pixel is painted at most once. x on every
// row is the exact quotient that the end points give (stepped as quotient and remainder, so no
// error accumulates down long edges); it is held in 64-bit 16.16 fixed point with 128-bit
// intermediate products, so any int coordinates are safe, and the walk starts at the clip's top
// when the outline begins above it.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "draw/MBitmap.h"
#include "raster/MColorOperators.h"
#include "raster/MLines.h"
#include "raster/MSpans.h"

namespace mraster {

// The order of the edge list: y1, then x, x2, x1.
inline int CompareEdges(MBitmap::PolygonEdge const& a, MBitmap::PolygonEdge const& b) {
  auto cmp = [](long long p, long long q) { return p < q ? -1 : p > q ? 1 : 0; };
  if (int c = cmp(a.y1, b.y1)) return c;
  if (int c = cmp(a.x, b.x)) return c;
  if (int c = cmp(a.x2, b.x2)) return c;
  return cmp(a.x1, b.x1);
}

// x of an edge on row y, in 16.16 fixed point (the order of edges where a walk starts below the
// outline's top; the rows after are stepped by ActiveEdge).
template <class Edge>
long long EdgeX(Edge const& e, long long y) {
  __int128 const q = (__int128)((long long)e.x2 - e.x1) * (y - e.y1) * 65536 / ((long long)e.y2 - e.y1);
  return (long long)e.x1 * 65536 + (long long)q;
}

// An active edge stepped from row to row: x = x1 * 65536 + sign(dx) * q, where q and rest are the
// quotient and remainder of |dx| * 65536 * (y - y1) by the edge's height. Adding |dx| * 65536 per
// row keeps both exact, so x is the quotient EdgeX takes from the end points, without a division.
struct ActiveEdge {
  long long x;
  int y1, y2, direction;
  bool negative;
  long long x1, q, rest, qStep, restStep, height;

  ActiveEdge(MBitmap::PolygonEdge const& e, long long y)
      : y1(e.y1), y2(e.y2), direction(e.direction), negative(e.x2 < e.x1), x1(e.x1) {
    long long const dx = negative ? (long long)e.x1 - e.x2 : (long long)e.x2 - e.x1;
    height = (long long)e.y2 - e.y1;
    qStep = dx * 65536 / height;
    restStep = dx * 65536 % height;
    __int128 const n = (__int128)dx * 65536 * (y - e.y1);
    q = (long long)(n / height);
    rest = (long long)(n % height);
    Place();
  }
  void Place() { x = x1 * 65536 + (negative ? -q : q); }
  void Step() {
    q += qStep;
    rest += restStep;
    if (rest >= height) {
      rest -= height;
      ++q;
    }
    Place();
  }
};

// Whether the walk from the top has edge a (list index ia) before edge b on row y: by x, and for
// equal x by their order on the row above (the active list is re-sorted stably each row, and
// edges that start on a row are appended after the older ones, in list order). Edges that
// coincide for long (duplicates, collinear overlaps) are ordered as their start rows order them.
inline bool WalkOrderBefore(MBitmap::PolygonEdge const& a, int ia, MBitmap::PolygonEdge const& b, int ib, long long y) {
  for (int steps = 0;; --y, ++steps) {
    long long const xa = EdgeX(a, y), xb = EdgeX(b, y);
    if (xa != xb) return xa < xb;
    bool const aOlder = a.y1 < y, bOlder = b.y1 < y;
    if (aOlder != bOlder) return aOlder;
    if (!aOlder || steps == 64) return a.y1 != b.y1 ? a.y1 < b.y1 : ia < ib;
  }
}

// Sorts the edges and calls span(y, x0, x1) for the spans inside the clip, rows from the top.
template <class Span>
void FillEdges(MStaticList<MBitmap::PolygonEdge>& edges, MRectT<int> const& clip, Span span) {
  using Working = ActiveEdge;
  int const count = edges.GetCount();
  if (count == 0) return;
  edges.Sort(CompareEdges);
  std::vector<Working> active;
  long long const top = edges[0].y1;
  long long y = std::max<long long>(top, clip.top);
  int next = 0;
  if (y > clip.bottom) return;
  // Rows above the clip are not walked: the first row drawn takes every edge that spans it, in
  // the order the walk from the top would have left them.
  std::vector<int> spanning;
  for (; next < count && edges[next].y1 <= y; ++next)
    if (edges[next].y2 >= y) spanning.push_back(next);
  if (y > top)
    std::stable_sort(spanning.begin(), spanning.end(),
                     [&](int a, int b) { return WalkOrderBefore(edges[a], a, edges[b], b, y); });
  active.reserve(spanning.size());
  for (int i : spanning) active.emplace_back(edges[i], y);
  auto weight = [&y](Working const& w) { return (y == w.y1 || y == w.y2) ? w.direction : 2 * w.direction; };
  for (;;) {
    int const n = int(active.size());
    long long e = clip.left;
    for (int k = 0; k < n;) {
      long long const start = std::max((active[k].x + 65535) >> 16, e);
      if (start > clip.right) break;
      int s = weight(active[k]), m = k + 1;
      for (; m < n; ++m) {
        s += weight(active[m]);
        if (s == 0) break;
      }
      if (m >= n) break;  // no closing edge (an unclosed outline): nothing more on this row
      long long const xe = active[m].x >> 16;
      if (xe < clip.left) {
        e = start;
      } else {
        long long const end = std::max(start, std::min<long long>(xe, clip.right));
        span(int(y), int(start), int(end));
        e = end + 1;
      }
      k = m + 1;
    }
    // Ended edges leave, the others keep their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < active.size(); ++i) {
      if (y >= active[i].y2) continue;
      // Stepped in a copy and stored once: reading an edge just written in part stalls.
      Working w = active[i];
      w.Step();
      active[kept++] = w;
    }
    active.erase(active.begin() + std::ptrdiff_t(kept), active.end());
    for (; next < count && edges[next].y1 == y + 1; ++next) active.emplace_back(edges[next], y + 1);
    // A stable sort by x, as the walk defines it (equal x keep their order); the list is nearly
    // sorted from the row before, so an insertion sort does little.
    for (std::size_t i = 1; i < active.size(); ++i) {
      if (active[i - 1].x <= active[i].x) continue;
      Working const w = active[i];
      std::size_t j = i;
      for (; j > 0 && active[j - 1].x > w.x; --j) active[j] = active[j - 1];
      active[j] = w;
    }
    if (active.empty() || y >= clip.bottom) break;
    ++y;
  }
}

// The edge list of the closed outline through vertex(0) .. vertex(n - 1), from the closing edge
// on; horizontal edges are left out.
template <class Vertex>
void BuildEdges(int n, Vertex vertex, MStaticList<MBitmap::PolygonEdge>& edges) {
  if (n <= 0) return;
  MVector2DT<int> prev = vertex(n - 1);
  for (int i = 0; i < n; ++i) {
    MVector2DT<int> const cur = vertex(i);
    if (prev.y != cur.y) {
      bool const up = prev.y > cur.y;
      MVector2DT<int> const a = up ? cur : prev, b = up ? prev : cur;
      edges.Add({(long long)a.x * 65536, a.x, a.y, b.x, b.y, up ? -1 : 1});
    }
    prev = cur;
  }
}

inline int ClampToInt(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// A double coordinate plus the offset, truncated toward zero and kept inside the int range.
inline int TruncatedCoordinate(double v, int offset) {
  double const t = std::trunc(double(offset) + v);
  if (t <= double(INT_MIN)) return INT_MIN;
  if (t >= double(INT_MAX)) return INT_MAX;
  return int(t);
}

}  // namespace mraster

template <MColorOp::Enum Op>
void MBitmap::FillPolygonProcessing(MStaticList<PolygonEdge>& edges, MColorOpT<Op> const& op) {
  if (palletized_) return;
  mraster::FillEdges(edges, clipRect_,
                     [&](int y, int x0, int x1) { mraster::ShapeRun(GetRow(y) + x0, x1 - x0 + 1, 1, op); });
}

template <MColorOp::Enum Op>
void MBitmap::FillPolygon(MArray<MVector2DT<int>, 3> const& points, MColorOpT<Op> const& op) {
  MStaticList<PolygonEdge> edges;
  mraster::BuildEdges(
      3, [&](int i) { return points[i]; }, edges);
  FillPolygonProcessing(edges, op);
}

template <MColorOp::Enum Op>
void MBitmap::FillPolygon(MPolygonT<MVector2DT<int>> const& polygon, MVector2DT<int> const& offset,
                          MColorOpT<Op> const& op) {
  MStaticList<PolygonEdge> edges;
  mraster::BuildEdges(
      polygon.GetCount(),
      [&](int i) {
        MVector2DT<int> const& p = polygon.GetItems()[i];
        return MVector2DT<int>(mraster::ClampToInt((long long)p.x + offset.x),
                               mraster::ClampToInt((long long)p.y + offset.y));
      },
      edges);
  FillPolygonProcessing(edges, op);
}

template <MColorOp::Enum Op>
void MBitmap::FillPolygon(MPolygonT<MVector2DT<double>> const& polygon, MVector2DT<int> const& offset,
                          MColorOpT<Op> const& op) {
  MVector2DT<double> const* points = polygon.GetItems();
  for (int i = 0; i < polygon.GetCount(); ++i)
    if (std::isnan(points[i].x) || std::isnan(points[i].y)) return;  // no outline to speak of
  MStaticList<PolygonEdge> edges;
  mraster::BuildEdges(
      polygon.GetCount(),
      [&](int i) {
        return MVector2DT<int>(mraster::TruncatedCoordinate(points[i].x, offset.x),
                               mraster::TruncatedCoordinate(points[i].y, offset.y));
      },
      edges);
  FillPolygonProcessing(edges, op);
}

template <MColorOp::Enum Op>
void MBitmap::LineToF(MVector2DT<double> const& to, MColorOpT<Op> const& op) {
  if (std::fabs(penF.x - to.x) < 1e-20 && std::fabs(penF.y - to.y) < 1e-20) return;
  LineF(penF, to, op);
  penF = to;
}

template <MColorOp::Enum Op>
void MBitmap::PolyLine(MPolygonT<MVector2DT<int>> const& polygon, MVector2DT<int> const& offset,
                       MColorOpT<Op> const& op) {
  auto at = [&](int i) {
    MVector2DT<int> const& p = polygon.GetItems()[i];
    return MVector2DT<int>(mraster::ClampToInt((long long)p.x + offset.x),
                           mraster::ClampToInt((long long)p.y + offset.y));
  };
  if (polygon.GetCount() == 0) return;
  pen = at(0);
  for (int i = 1; i < polygon.GetCount(); ++i) LineTo(at(i), op);
}

template <MColorOp::Enum Op>
void MBitmap::PolyLineF(MPolygonT<MVector2DT<double>> const& polygon, MVector2DT<int> const& offset,
                        MColorOpT<Op> const& op) {
  auto at = [&](int i) {
    MVector2DT<double> const& p = polygon.GetItems()[i];
    return MVector2DT<double>(p.x + double(offset.x), p.y + double(offset.y));
  };
  if (polygon.GetCount() == 0) return;
  penF = at(0);
  for (int i = 1; i < polygon.GetCount(); ++i) LineToF(at(i), op);
}
