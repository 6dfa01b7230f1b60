/*
 * Checks polygon filling and polyline drawing by painting small bitmaps and reading the pixels
 * back. Most fill tests go through Fill, which paints on a transparent bitmap and returns the set
 * of changed pixels, to be compared with a Box or a few chosen pixels. Two random tests go
 * further: one compares a clipped drawing with the uncut one, the other compares the fill with
 * ReferenceFill, a plain scanline walk over the edges that BuildEdges makes. The seeds are fixed,
 * so a reported outline number can be run again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "core/MList.h"
#include "draw/MBitmap.h"
#include "raster/MPolygons.h"
#include "tests/support/MBitmapTestUtil.h"
#include "tests/support/MPlainListSort.h"

namespace mpolygonstest {
namespace {

using E = MColorOp;
using Pixels = std::set<std::pair<int, int>>;
using Edge = MBitmap::PolygonEdge;
MColorOpT<E::Copy> const kCopy{MColor(10, 20, 30, 255)};
const MColor kClear(0, 0, 0, 0);

template <class P>
MPolygonT<P> Polygon(std::initializer_list<P> points) {
  MPolygonT<P> p;
  for (P const& v : points) p.Add(v);
  return p;
}

// A pixel counts as painted when it differs from kClear, so the bitmap must start as Blank and the
// pen must not itself be transparent black.
Pixels Painted(MBitmap const& b) {
  Pixels out;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x)
      if (!(b.GetItem(x, y) == kClear)) out.insert({x, y});
  return out;
}

MBitmap Blank(int w = 40, int h = 40) {
  MBitmap b({w, h});
  b.Fill(kClear);
  return b;
}

Pixels Fill(std::initializer_list<MVector2DT<int>> points, MVector2DT<int> offset = {0, 0},
            MRectT<int> clip = {0, 0, 39, 39}) {
  MBitmap b = Blank();
  b.SetClipRect(clip);
  b.FillPolygon(Polygon(points), offset, kCopy);
  return Painted(b);
}

Pixels Box(int x0, int y0, int x1, int y1) {
  Pixels p;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) p.insert({x, y});
  return p;
}

}  // namespace

TEST(MPolygonsTest, FillGeometry) {
  EXPECT_EQ(Fill({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), Box(0, 0, 10, 10));
  EXPECT_EQ(Fill({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {5, 7}), Box(5, 7, 15, 17));
  MBitmap d = Blank();
  // Real coordinates are cut toward zero: -0.5 becomes 0 and 3.5 becomes 3, which leaves a 4 x 4
  // box.
  d.FillPolygon(Polygon<MVector2DT<double>>({{-0.5, -0.5}, {3.5, -0.5}, {3.5, 3.5}, {-0.5, 3.5}}), {0, 0}, kCopy);
  EXPECT_EQ(Painted(d), Box(0, 0, 3, 3));
  MBitmap t = Blank();  // 2.999 + 1 is 3, -2.999 + 1 is -1 (truncation toward zero)
  t.FillPolygon(Polygon<MVector2DT<double>>({{-2.999, 2.999}, {2.999, 2.999}, {2.999, 5.0}, {-2.999, 5.0}}), {1, 1},
                kCopy);
  EXPECT_EQ(Painted(t), Box(0, 3, 3, 6));
  // The apex and a bottom vertex paint one pixel; a span between two pixel centres paints xs.
  const Pixels tri = Fill({{10, 0}, {16, 6}, {4, 6}});
  EXPECT_EQ(tri.count({10, 0}) + tri.count({9, 0}) + tri.count({11, 0}), 1u);
  const Pixels down = Fill({{4, 0}, {16, 0}, {10, 6}});
  EXPECT_EQ(down.count({10, 6}) + down.count({9, 6}) + down.count({11, 6}), 1u);
  const Pixels thin = Fill({{10, 0}, {11, 10}, {10, 10}});  // row 5: edges at 10.5 and 10
  EXPECT_TRUE(thin.count({10, 5}));
  MBitmap tr = Blank();
  tr.FillPolygon(MArray<MVector2DT<int>, 3>{{{0, 0}, {10, 0}, {0, 10}}}, kCopy);
  EXPECT_EQ(Painted(tr).size(), 66u);  // 11 + 10 + ... + 1
}

TEST(MPolygonsTest, DegenerateAndSelfIntersectingOutlines) {
  // Down and back along one column: the two edges share x 5 in opposite directions, and a span of
  // no width still paints its start pixel in each of the 11 rows.
  EXPECT_EQ(Fill({{5, 0}, {5, 10}}), Box(5, 0, 5, 10));
  // The repeated vertex adds an edge without length; the rest is a line of slope 1 through rows 1
  // to 7, one pixel in each.
  const Pixels twoEqual = Fill({{2, 1}, {2, 1}, {8, 7}});
  EXPECT_EQ(twoEqual.size(), 7u);
  EXPECT_TRUE(Fill({}).empty());
  EXPECT_TRUE(Fill({{3, 3}}).empty());
  EXPECT_TRUE(Fill({{1, 3}, {5, 3}, {9, 3}}).empty());
  // A five-pointed star as one outline: its centre has winding 2 and is filled.
  const Pixels star = Fill({{20, 2}, {27, 36}, {2, 14}, {38, 14}, {13, 36}});
  EXPECT_TRUE(star.count({20, 20}));
  EXPECT_EQ(Fill({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}), Box(0, 0, 10, 10));
  EXPECT_EQ(Fill({{3, 1}, {30, 5}, {20, 33}, {8, 25}}), Fill({{8, 25}, {20, 33}, {30, 5}, {3, 1}}));
}

TEST(MPolygonsTest, ClippingAndBlending) {
  const Pixels cut = Fill({{-5, -5}, {50, -5}, {50, 50}, {-5, 50}}, {0, 0}, {3, 4, 20, 30});
  EXPECT_EQ(cut, Box(3, 4, 20, 30));
  EXPECT_TRUE(Fill({{0, 0}, {5, 0}, {5, 10}, {0, 10}}, {0, 0}, {10, 0, 39, 39}).empty());

  MBitmap b({40, 40});
  b.Fill(MColor(0, 0, 0, 255));
  b.FillPolygon(Polygon<MVector2DT<int>>({{20, 1}, {38, 20}, {25, 38}, {2, 30}, {8, 12}}), {0, 0},
                MColorOpT<E::AlphaBlend>{MColor(255, 255, 255, 128)});
  std::set<int> values;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) values.insert(b.GetItem(x, y).red);
  // White at alpha 128 over black gives (255 * 128) >> 8 = 127. A pixel blended a second time
  // would show (127 * 127 + 255 * 128) >> 8 = 190 and add a third value to the set.
  EXPECT_EQ(values, (std::set<int>{0, 127}));  // one tint, no pixel blended twice

  MBitmap c = Blank();
  c.FillPolygon(Polygon<MVector2DT<int>>({{1, 1}, {5, 1}, {5, 5}}), {0, 0}, MColorOpT<E::Copy>{MColor(9, 8, 7, 100)});
  EXPECT_EQ(c.GetItem(5, 3), MColor(9, 8, 7, (101 * 255) >> 8));
}

TEST(MPolygonsTest, EdgeSortFollowsItsProcedure) {
  unsigned seed = 5;
  auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
  for (int n : {1, 2, 7, 8, 9, 50, 1024, 1025, 1500, 3000}) {
    MStaticList<Edge> list;
    std::vector<Edge> ref;
    for (int i = 0; i < n; ++i) {
      // Few distinct keys; y2 and direction tell equal keys apart.
      int const x1 = next(4);
      // The fields are x in 16.16 fixed point, x1, y1, x2, y2 and direction. y2 differs for each
      // edge of a list, so it serves as the edge's identity below. Braces evaluate from left to
      // right, which keeps the random draws in a fixed order.
      const Edge e{(long long)next(3) * 65536, x1, next(5), next(3), 100 + i, i % 2 ? 1 : -1};
      list.Add(e);
      ref.push_back(e);
    }
    list.Sort(mraster::CompareEdges);
    MPlainListSort(ref, mraster::CompareEdges).Sort(0, n - 1);
    for (int i = 0; i < n; ++i) ASSERT_EQ(list[i].y2, ref[i].y2) << "n=" << n << " at " << i;
  }
}

TEST(MPolygonsTest, WalkFromTheClipTopPaintsWhatTheWholeWalkPaints) {
  unsigned seed = 17;
  auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
  // Vertices on a small grid, so that many edges meet at equal x and their order matters.
  for (int i = 0; i < 3000; ++i) {
    MPolygonT<MVector2DT<int>> p;
    int const n = 3 + next(12);
    for (int k = 0; k < n; ++k) p.Add({next(30) - 5, next(30) - 5});
    // The clip's left edge is left alone: a span closing left of it paints nothing there, where the
    // uncut drawing paints the pixel at the span's start.
    MRectT<int> const clip(0, 1 + next(20), 30 + next(10), 30 + next(10));
    MBitmap whole = Blank(), cut = Blank();
    // Add with a pen of 1 counts visits, so a pixel painted twice or left out shows as a different
    // number.
    whole.FillPolygon(p, {0, 0}, MColorOpT<E::Add>{MColor(1, 1, 1, 255)});
    cut.SetClipRect(clip);
    cut.FillPolygon(p, {0, 0}, MColorOpT<E::Add>{MColor(1, 1, 1, 255)});
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        bool const inside = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
        ASSERT_EQ(cut.GetItem(x, y), inside ? whole.GetItem(x, y) : kClear)
            << "outline " << i << " at " << x << "," << y;
      }
  }
}

// The scanline walk written step by step from its description (x from a 128-bit quotient, the
// active list re-sorted by a cocktail sort on x, ended edges deleted in place), from the outline's
// top; the rows above the clip are stepped without painting.
void ReferenceFill(MBitmap& b, MStaticList<Edge> edges, MColorOpT<E::Add> const& op) {
  if (edges.GetCount() == 0) return;
  // The list came by value, so sorting leaves the caller's edges alone. The walk needs the lowest
  // y1 first, both for its starting row and for taking up edges in turn through next.
  edges.Sort(mraster::CompareEdges);
  MRectT<int> const clip = b.GetClipRect();
  auto xOf = [](auto const& e, long long y) {
    // The distance from x1 at row y, in 16.16. Two 32-bit differences times 65536 can need 80
    // bits, hence the 128-bit product; y1 and y2 must differ. For the edge (10, 0) to (11, 10) at
    // row 5, 1 * 5 * 65536 / 10 = 32768, half a pixel right of 10.
    __int128 const q = (__int128)((long long)e.x2 - e.x1) * (y - e.y1) * 65536 / ((long long)e.y2 - e.y1);
    return (long long)e.x1 * 65536 + (long long)q;
  };
  std::vector<MBitmap::PolygonEdgeWorking> active;
  long long y = edges[0].y1;
  int next = 0;
  auto activate = [&](Edge const& e) { active.push_back({xOf(e, y), e.x1, e.y1, e.x2, e.y2, e.direction}); };
  for (; next < edges.GetCount() && edges[next].y1 == y; ++next) activate(edges[next]);
  if (y > clip.bottom) return;
  for (;;) {
    // An edge counts half in its first and last row. Where one edge ends at a vertex and the next
    // goes on downward, both are active in that row and their halves make one full crossing: 1 + 1
    // = 2. At a peak the two edges have opposite directions, so 1 - 1 = 0 closes the span on the
    // vertex.
    auto weight = [&](auto const& w) { return (y == w.y1 || y == w.y2) ? w.direction : 2 * w.direction; };
    if (y >= clip.top) {
      long long e = clip.left;
      for (std::size_t k = 0; k < active.size();) {
        // The first column is x rounded up, but not before e, the first column after the last
        // painted span, so that no pixel of a row is visited twice.
        long long const start = std::max((active[k].x + 65535) >> 16, e);
        if (start > clip.right) break;
        int s = weight(active[k]);
        std::size_t m = k + 1;
        // Edges are added until the weights cancel; crossings that leave a nonzero sum lie inside
        // the span, as in the middle of a star.
        for (; m < active.size(); ++m)
          if ((s += weight(active[m])) == 0) break;
        if (m >= active.size()) break;
        long long const xe = active[m].x >> 16;
        if (xe < clip.left) {
          e = start;
        } else {
          // The end is never left of the start: edges at 10.2 and 10.7 give start 11 and xe 10,
          // and column 11 is painted.
          long long const end = std::max(start, std::min<long long>(xe, clip.right));
          for (long long x = start; x <= end; ++x) mraster::ProcessShape(b.GetItem(int(x), int(y)), op, 255);
          e = end + 1;
        }
        k = m + 1;
      }
    }
    for (std::size_t i = 0; i < active.size();) {
      // An edge is dropped only after its last row has been handled. Erasing keeps the order of
      // the others, which decides how edges at equal x are paired.
      if (y >= active[i].y2) {
        active.erase(active.begin() + std::ptrdiff_t(i));
        continue;
      }
      active[i].x = xOf(active[i], y + 1);
      ++i;
    }
    ++y;
    for (; next < edges.GetCount() && edges[next].y1 == y; ++next) activate(edges[next]);
    for (bool swapped = true, forward = true; swapped; forward = !forward) {
      swapped = false;
      for (std::size_t j = 1; j < active.size(); ++j) {
        std::size_t const i = forward ? j : active.size() - j;
        // Only a strictly greater x is swapped, so edges at equal x keep their order and newly
        // added ones stay behind the older.
        if (active[i - 1].x > active[i].x) std::swap(active[i - 1], active[i]), swapped = true;
      }
    }
    // One closed outline leaves no empty row between its edges, so an empty active list means the
    // end.
    if (active.empty() || y > clip.bottom) break;
  }
}

TEST(MPolygonsTest, TheFillPaintsWhatTheWalkAsWrittenPaints) {
  unsigned seed = 5;
  auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
  MColorOpT<E::Add> const add{MColor(1, 1, 1, 255)};
  for (int i = 0; i < 2000; ++i) {
    MPolygonT<MVector2DT<int>> p;
    int const kind = i % 4;
    if (kind == 0) {
      // The area under a jagged graph, as the envelope and audio views fill it.
      for (int x = 0; x < 60; ++x) p.Add({x - 5, next(70) - 10});
      p.Add({54, 30 + next(20)});
      p.Add({-5, p[p.GetCount() - 1].y});
    } else {
      int const n = 3 + next(kind == 1 ? 40 : 10);
      for (int k = 0; k < n; ++k) p.Add({next(70) - 10, next(70) - 10});
      // Far vertices give edges too long for 64-bit products.
      if (kind == 3) p[next(n)].x = next(2) ? 300000000 : -300000000;
    }
    MRectT<int> const clip(next(10), next(20), 40 + next(20), 40 + next(20));
    MBitmap fill = Blank(64, 64), reference = Blank(64, 64);
    fill.SetClipRect(clip);
    reference.SetClipRect(clip);
    fill.FillPolygon(p, {0, 0}, add);
    MStaticList<Edge> edges;
    mraster::BuildEdges(
        p.GetCount(), [&](int k) { return p[k]; }, edges);
    ReferenceFill(reference, edges, add);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(fill.GetItem(x, y), reference.GetItem(x, y)) << "outline " << i << " at " << x << "," << y;
  }
}

TEST(MPolygonsTest, FarOffAndInvalidVertices) {
  // A vertex two billion rows up: the walk starts at the clip and x does not overflow.
  const Pixels far = Fill({{20, -2000000000}, {30, 30}, {10, 30}});
  EXPECT_TRUE(far.count({20, 10}));
  EXPECT_TRUE(far.count({20, 30}));
  MBitmap nan = Blank();
  // The two good vertices do not save the outline: one NaN coordinate and nothing at all is
  // painted.
  nan.FillPolygon(Polygon<MVector2DT<double>>({{1, 1}, {std::numeric_limits<double>::quiet_NaN(), 5}, {1, 9}}), {0, 0},
                  kCopy);
  EXPECT_TRUE(Painted(nan).empty());
  MBitmap huge = Blank();
  // Converting a double outside int's range is undefined in C++, so such coordinates have to be
  // limited first; the outline then still covers the full bitmap.
  huge.FillPolygon(Polygon<MVector2DT<double>>({{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}, {-1e300, 1e300}}),
                   {0, 0}, kCopy);
  EXPECT_EQ(Painted(huge), Box(0, 0, 39, 39));
  // An edge list that does not close paints nothing past its last edge and reads nothing beyond it.
  MBitmap open = Blank();
  MStaticList<Edge> edges;
  edges.Add({2 * 65536, 2, 0, 2, 10, 1});
  // A lone edge of direction 1 has no partner to bring the sum back to 0.
  open.FillPolygonProcessing(edges, kCopy);
  EXPECT_TRUE(Painted(open).empty());
}

TEST(MPolygonsTest, Polylines) {
  MBitmap b = Blank();
  b.pen = {3, 3};
  b.LineTo({3, 3}, kCopy);
  EXPECT_TRUE(Painted(b).empty());
  b.LineTo({6, 3}, kCopy);
  EXPECT_EQ(Painted(b), Box(3, 3, 6, 3));

  MBitmap one = Blank();
  one.PolyLine(Polygon<MVector2DT<int>>({{2, 2}}), {5, 7}, kCopy);
  EXPECT_TRUE(Painted(one).empty());
  EXPECT_EQ(one.pen, MVector2DT<int>(7, 9));

  MBitmap corner({12, 12});
  corner.Fill(MColor(0, 0, 0, 255));
  corner.PolyLine(Polygon<MVector2DT<int>>({{0, 0}, {10, 0}, {10, 10}}), {0, 0},
                  MColorOpT<E::AlphaBlend>{MColor(255, 255, 255, 128)});
  EXPECT_EQ(corner.GetItem(5, 0).red, 127);
  // The corner belongs to both segments: 127 after the first, 190 after the second.
  EXPECT_EQ(corner.GetItem(10, 0).red, (127 * 127 + 255 * 128) >> 8);  // blended twice
  EXPECT_EQ(corner.GetItem(10, 5).red, 127);

  MBitmap closed = Blank();
  closed.PolyLine(Polygon<MVector2DT<int>>({{0, 0}, {10, 0}, {10, 10}, {0, 0}}), {0, 0}, kCopy);
  EXPECT_TRUE(Painted(closed).count({5, 5}));
  EXPECT_TRUE(Painted(closed).count({0, 0}));

  MBitmap f = Blank();
  f.PolyLineF(Polygon<MVector2DT<double>>({{0.5, 0.25}}), {5, 7}, kCopy);
  EXPECT_EQ(f.penF, MVector2DT<double>(5.5, 7.25));
  f.penF = {2.0, 2.0};
  // Doubles near 2 lie about 4e-16 apart, so 2.0 + 1e-21 is 2.0 again and the line has no length.
  f.LineToF({2.0, 2.0 + 1e-21}, kCopy);
  EXPECT_TRUE(Painted(f).empty());

  // A segment outside the clip paints nothing; the next starts from its end.
  MBitmap clipped = Blank();
  clipped.SetClipRect({0, 0, 19, 19});
  clipped.PolyLine(Polygon<MVector2DT<int>>({{25, 25}, {30, 25}, {10, 10}}), {0, 0}, kCopy);
  EXPECT_TRUE(Painted(clipped).count({10, 10}));
  EXPECT_FALSE(Painted(clipped).count({25, 25}));
  EXPECT_EQ(clipped.pen, MVector2DT<int>(10, 10));
}
}  // namespace mpolygonstest
