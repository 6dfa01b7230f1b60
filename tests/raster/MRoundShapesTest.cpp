/*
 * Checks discs, circles and rounded rectangles, filled and as outlines, down to the coverage of
 * single pixels. Shapes are drawn either through the bitmap, where Written reads the coverage back
 * from the alpha channel, or through the visit functions into a Recorder, which also keeps the
 * order and the repeats. Fixed expectations come first; random tests then compare clipped with
 * uncut drawings, and the bitmap's drawing with a replay of its visits. Visits with coverage 0
 * matter throughout, because some operators change the pixel even then.
 */
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "draw/MBitmap.h"
#include "raster/MRoundShapes.h"
#include "tests/support/MBitmapTestUtil.h"

namespace mroundshapestest {
namespace {

using E = MColorOp;
using Visit = std::tuple<int, int, int>;  // x, y, coverage
using Cover = std::map<std::pair<int, int>, int>;
// Untouched pixels are recognised by this exact colour. The Copy pen has other colour channels, so
// a pixel visited with coverage 0 still differs from it and appears in the map with value 0.
const MColor kSentinel(1, 2, 3, 77);
MColorOpT<E::Copy> const kCopy{MColor(200, 100, 50, 255)};

// The visit scheme's record: every visit, runs spelled out pixel by pixel.
struct Recorder {
  std::vector<Visit> visits;
  void Pixel(int x, int y, unsigned c) { visits.emplace_back(x, y, int(c)); }
  // The row comes first here, unlike in Pixel, and both ends of the run are included. A run stands
  // for full coverage.
  void Run(int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) visits.emplace_back(x, y, 255);
  }
};

MBitmap Canvas(int w, int h, MRectT<int> clip) {
  MBitmap b({w, h});
  // The fill covers the whole bitmap before the clip is set, so a write outside the clip would
  // show up in Written too.
  b.Fill(kSentinel);
  b.SetClipRect(clip);
  return b;
}

// Copy at pen alpha 255 writes the coverage as alpha: the covered pixels of a drawing.
Cover Written(MBitmap const& b) {
  Cover c;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x)
      if (!(b.GetItem(x, y) == kSentinel)) c[{x, y}] = b.GetItem(x, y).alpha;
  return c;
}

// The order matters: the clipping test turns i % 4 into a Family.
enum Family { Disc, Ring, FilledRound, RoundOutline };

template <class Draw>
Cover Draw40(Draw draw, MRectT<int> clip = {0, 0, 39, 39}) {
  MBitmap b = Canvas(40, 40, clip);
  draw(b);
  return Written(b);
}

Cover Row(Cover const& c, int y) {
  Cover out;
  for (auto const& [p, v] : c)
    if (p.second == y) out[p] = v;
  return out;
}

}  // namespace

TEST(MRoundShapesTest, FilledCircles) {
  auto disc = [](MVector2DT<int> c, int r, MRectT<int> clip = {0, 0, 39, 39}) {
    return Draw40([&](MBitmap& b) { b.FillCircle(c, r, kCopy); }, clip);
  };
  // The corner value fits 255 * (r + 1 - distance), rounded down: the distance is sqrt(2) = 1.414,
  // and 255 * (2 - 1.414) gives 149. The same rule gives the 100 and 213 of radius 3, from
  // sqrt(13) and sqrt(10).
  EXPECT_EQ(disc({5, 5}, 1), (Cover{{{4, 4}, 149},
                                    {{5, 4}, 255},
                                    {{6, 4}, 149},
                                    {{4, 5}, 255},
                                    {{5, 5}, 255},
                                    {{6, 5}, 255},
                                    {{4, 6}, 149},
                                    {{5, 6}, 255},
                                    {{6, 6}, 149}}));
  const Cover r3 = disc({10, 10}, 3);
  // Two outer rows of 5 pixels and five rows of 7 make 45.
  EXPECT_EQ(r3.size(), 45u);
  for (int y : {7, 13})
    EXPECT_EQ(Row(r3, y), (Cover{{{8, y}, 100}, {{9, y}, 213}, {{10, y}, 255}, {{11, y}, 213}, {{12, y}, 100}}));
  for (int y : {8, 12}) EXPECT_EQ(r3.at({7, y}), 100);
  for (int y : {9, 11}) EXPECT_EQ(r3.at({7, y}), 213);
  for (int x = 7; x <= 13; ++x) EXPECT_EQ(r3.at({x, 10}), 255);

  const Cover r10 = disc({20, 20}, 10);
  // Indexed by the distance from the centre row. A row has 2 * halfWidth + 1 pixels, so the
  // outermost row, dy = 10, has 7.
  int const halfWidths[] = {10, 10, 10, 10, 9, 9, 8, 8, 7, 5, 3};
  for (int dy = 0; dy <= 10; ++dy) {
    EXPECT_EQ(Row(r10, 20 + dy).size(), size_t(2 * halfWidths[dy] + 1)) << dy;
    EXPECT_EQ(Row(r10, 20 - dy).size(), size_t(2 * halfWidths[dy] + 1)) << dy;
  }
  int const cap[] = {255, 242, 204, 142};
  for (int dx = 0; dx <= 3; ++dx) EXPECT_EQ(r10.at({20 + dx, 10}), cap[dx]);

  // Radius 8: rows +-7 span -5..5 with 101 at the ends; dx = +-4 in row -7 is 255 uncut, 239 when
  // row -7 is the first visible row (a cap row above the centre), and the last visible row below
  // the centre is a cap row too while the first one below it is a body row.
  const Cover r8 = disc({20, 20}, 8);
  EXPECT_EQ(Row(r8, 13).size(), 11u);
  EXPECT_EQ(r8.at({15, 13}), 101);
  EXPECT_EQ(r8.at({16, 13}), 255);
  // The pixel lies sqrt(65) = 8.062 from the centre, so as part of a cap row it gets 255 * (9 -
  // 8.062) = 239 instead of the solid 255 of a body row.
  EXPECT_EQ(disc({20, 20}, 8, {0, 13, 39, 39}).at({16, 13}), 239);
  EXPECT_EQ(disc({20, 20}, 8, {0, 27, 39, 39}).at({16, 27}), 255);

  // The bounding square touching the clip's left edge: only that column.
  EXPECT_EQ(disc({10, 10}, 3, {13, 0, 39, 39}),
            (Cover{{{13, 8}, 100}, {{13, 9}, 213}, {{13, 10}, 255}, {{13, 11}, 213}, {{13, 12}, 100}}));
  // A filled disc of radius 0 paints nothing, while the outline of radius 0 visits its centre four
  // times.
  EXPECT_TRUE(disc({10, 10}, 0).empty());
  EXPECT_TRUE(disc({10, 10}, -3).empty());
  EXPECT_TRUE(disc({60, 10}, 5).empty());
  EXPECT_TRUE(disc({10, 10}, 5, {5, 5, 4, 20}).empty());
}

TEST(MRoundShapesTest, FilledRoundRectangles) {
  auto rr = [](MRectT<int> rect, int r, MRectT<int> clip = {0, 0, 39, 39}) {
    return Draw40([&](MBitmap& b) { b.FillRoundRectangle(rect, r, kCopy); }, clip);
  };
  const Cover a = rr({0, 0, 9, 9}, 3);
  for (int y : {0, 9}) {
    // The corner circles have their centres at x 3 and 6, so the row is the radius 3 cap cut in
    // the middle and widened by the straight part.
    EXPECT_EQ(Row(a, y), (Cover{{{1, y}, 100},
                                {{2, y}, 213},
                                {{3, y}, 255},
                                {{4, y}, 255},
                                {{5, y}, 255},
                                {{6, y}, 255},
                                {{7, y}, 213},
                                {{8, y}, 100}}));
  }
  for (int y : {1, 8}) EXPECT_EQ(std::make_pair(a.at({0, y}), a.at({9, y})), std::make_pair(100, 100));
  for (int y : {2, 7}) EXPECT_EQ(std::make_pair(a.at({0, y}), a.at({9, y})), std::make_pair(213, 213));
  for (int y = 3; y <= 6; ++y) EXPECT_EQ(Row(a, y).size(), 10u);
  EXPECT_EQ(a.at({1, 1}), 255);

  const Cover b = rr({0, 0, 8, 8}, 4);
  for (int y : {0, 8})
    EXPECT_EQ(Row(b, y), (Cover{{{2, y}, 134}, {{3, y}, 223}, {{4, y}, 255}, {{5, y}, 223}, {{6, y}, 134}}));
  for (int y : {1, 7}) {
    // This pixel lies exactly 5 = r + 1 from the centre (4, 4), so its coverage is 0, yet it is
    // visited.
    EXPECT_EQ(b.at({0, y}), 0);
    EXPECT_EQ(b.at({1, y}), 255);
  }
  // The radius is limited to half of the shorter side difference, rounded down: for rows 0 to 3
  // that is 3 / 2 = 1, so 100 draws the same corners as 1.
  for (auto [rect, radius] : {std::pair{MRectT<int>(0, 0, 9, 5), 1}, std::pair{MRectT<int>(0, 0, 9, 3), 100}}) {
    const Cover c = rr(rect, radius);
    EXPECT_EQ(c.size(), size_t((rect.right + 1) * (rect.bottom + 1)));
    for (auto const& [p, v] : c) {
      bool const corner = (p.first == 0 || p.first == rect.right) && (p.second == 0 || p.second == rect.bottom);
      EXPECT_EQ(v, corner ? 149 : 255);
    }
  }
  EXPECT_EQ(rr({2, 2, 7, 5}, 0).size(), 24u);
  EXPECT_EQ(rr({2, 2, 7, 5}, -1).size(), 24u);
  // A single column has a side difference of 0, which leaves no radius, and its five pixels are
  // all painted.
  EXPECT_EQ(rr({5, 5, 5, 9}, 4).size(), 5u);
  EXPECT_TRUE(rr({9, 0, 0, 9}, 3).empty());
  Cover clipped = rr({0, 0, 9, 9}, 3, {2, 0, 9, 9});
  Cover expected;
  for (auto const& [p, v] : a)
    if (p.first >= 2) expected[p] = v;
  EXPECT_EQ(clipped, expected);

  // No pixel is blended twice; AddAndOverflow adds the pen at coverage-0 pixels too.
  MBitmap blend({12, 12});
  blend.Fill(MColor(0, 0, 0, 255));
  blend.FillRoundRectangle({0, 0, 11, 11}, 4, MColorOpT<E::AlphaBlend>{MColor(255, 255, 255, 127)});
  // Columns 4 to 7 lie between the corners, so each pixel there takes one full blend: (255 * 127)
  // >> 8 = 126. A second blend would be brighter.
  for (int y = 0; y < 12; ++y)
    for (int x = 4; x < 8; ++x) EXPECT_EQ(blend.GetItem(x, y), MColor(126, 126, 126, 255));
  MBitmap add({9, 9});
  add.Fill(MColor(10, 10, 10, 255));
  add.FillRoundRectangle({0, 0, 8, 8}, 4, MColorOpT<E::AddAndOverflow>{MColor(250, 1, 2, 0)});
  // The sum wraps at 256: 10 + 250 = 260 becomes 4, although the coverage of these pixels is 0.
  for (auto [x, y] : {std::pair{0, 1}, {8, 1}, {0, 7}, {8, 7}}) EXPECT_EQ(add.GetItem(x, y), MColor(4, 11, 12, 255));
  // (1, 0) is as far from the centre (4, 4) as (0, 1), but the outer row leaves it out while row 1
  // visits its end pixel with coverage 0. Only this operator makes the difference visible as a
  // colour.
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {7, 0}, {8, 0}}) EXPECT_EQ(add.GetItem(x, y), MColor(10, 10, 10, 255));
}

TEST(MRoundShapesTest, CircleOutlines) {
  auto ring = [](MVector2DT<int> c, int r, MRectT<int> clip = {0, 0, 39, 39}) {
    Recorder rec;
    mraster::VisitCircle(clip, c, r, rec);
    return rec.visits;
  };
  MRectT<int> const big(-100, -100, 100, 100);
  auto at = [](std::vector<Visit> const& v, int x, int y) {
    // -1 means never visited, which must stay distinct from a visit with coverage 0.
    int found = -1;
    for (auto const& [vx, vy, c] : v)
      if (vx == x && vy == y) found = c;
    return found;
  };
  auto const r5 = ring({0, 0}, 5, big);
  // Four axis points, 16 visits for each of the columns 1 to 3 (two pixels, eight mirrors) and
  // four on the diagonal: 4 + 48 + 4 = 56.
  EXPECT_EQ(r5.size(), 56u);
  // Each column shares 255 between the two rows next to the true circle. At x = 1 the circle is at
  // sqrt(24) = 4.899, so row 5 gets 0.899 * 255 = 229 and row 4 the remaining 26. At x = 3 it is
  // exactly 4, so row 5 is visited with 0.
  const std::pair<std::pair<int, int>, int> octant[] = {{{0, 5}, 255}, {{1, 5}, 229}, {{1, 4}, 26}, {{2, 5}, 148},
                                                        {{2, 4}, 107}, {{3, 5}, 0},   {{3, 4}, 255}};
  for (auto const& [p, c] : octant) {
    EXPECT_EQ(at(r5, p.first, p.second), c) << p.first << "," << p.second;
    EXPECT_EQ(at(r5, -p.second, -p.first), c) << p.first << "," << p.second;  // a mirror
  }
  for (auto [x, y] : {std::pair{4, 4}, {-4, 4}, {4, -4}, {-4, -4}}) EXPECT_EQ(at(r5, x, y), 0);

  auto const r10 = ring({0, 0}, 10, big);
  EXPECT_EQ(r10.size(), 112u);
  // The order is part of the contract: the axis points, then the eight mirrors of the outer pixel,
  // then those of the inner one. Where visits overlap, blending depends on it.
  const std::vector<Visit> first = {{0, 10, 255},  {0, -10, 255},  {10, 0, 255},   {-10, 0, 255}, {1, 10, 242},
                                    {1, -10, 242}, {-1, 10, 242},  {-1, -10, 242}, {10, 1, 242},  {10, -1, 242},
                                    {-10, 1, 242}, {-10, -1, 242}, {1, 9, 13},     {1, -9, 13},   {-1, 9, 13},
                                    {-1, -9, 13},  {9, 1, 13},     {9, -1, 13},    {-9, 1, 13},   {-9, -1, 13}};
  EXPECT_EQ(std::vector<Visit>(r10.begin(), r10.begin() + 20), first);
  EXPECT_EQ(std::get<2>(r10.back()), 219);
  EXPECT_EQ(at(r10, 7, 8), 36);
  EXPECT_EQ(at(r10, -8, 7), 36);
  EXPECT_EQ(at(r10, 7, -7), 219);

  auto const r2 = ring({0, 0}, 2, big);
  EXPECT_EQ(r2.size(), 16u);
  EXPECT_EQ(at(r2, 1, 2), 186);
  EXPECT_EQ(at(r2, -2, -1), 186);
  EXPECT_EQ(at(r2, 1, 1), 69);
  auto const r1 = ring({0, 0}, 1, big);
  EXPECT_EQ(r1.size(), 8u);
  EXPECT_EQ(at(r1, 1, 0), 255);
  EXPECT_EQ(at(r1, -1, -1), 0);

  // Radius 0: the centre four times.
  MBitmap add({1, 1}), inv({1, 1});
  add.Fill(MColor(0, 0, 0, 255));
  // With radius 0 all four axis points fall on one pixel, and the pen is added four times: 4 * 10
  // = 40.
  add.Circle({0, 0}, 0, MColorOpT<E::Add>{MColor(10, 20, 30, 255)});
  EXPECT_EQ(add.GetItem(0, 0), MColor(40, 80, 120, 255));
  inv.Circle({0, 0}, 0, MColorOpT<E::Invert>{MColor(0, 0, 0, 255)});
  EXPECT_EQ(inv.GetItem(0, 0), MColor(254, 254, 254, 255));

  // The bounding square touching the clip: the seven visits of that column, in order.
  EXPECT_EQ(ring({10, 10}, 5, {15, 0, 39, 39}),
            (std::vector<Visit>{
                {15, 10, 255}, {15, 11, 229}, {15, 9, 229}, {15, 12, 148}, {15, 8, 148}, {15, 13, 0}, {15, 7, 0}}));
  EXPECT_TRUE(ring({10, 10}, -5).empty());
}

TEST(MRoundShapesTest, RoundRectangleOutlines) {
  auto outline = [](MRectT<int> rect, int r) {
    MBitmap b({45, 45});
    b.Fill(MColor(0, 0, 0, 0));
    b.RoundRectangle(rect, r, kCopy);
    Cover c;
    for (int y = 0; y < 45; ++y)
      for (int x = 0; x < 45; ++x)
        if (!(b.GetItem(x, y) == MColor(0, 0, 0, 0))) c[{x, y}] = b.GetItem(x, y).alpha;
    return c;
  };
  const Cover a = outline({2, 2, 21, 17}, 6);
  // The straight parts have 2 * 8 + 2 * 4 = 24 pixels, and each of the four corners adds 15.
  EXPECT_EQ(a.size(), 84u);
  for (int x = 8; x <= 15; ++x) EXPECT_EQ(std::make_pair(a.at({x, 2}), a.at({x, 17})), std::make_pair(255, 255));
  for (int y = 8; y <= 11; ++y) EXPECT_EQ(std::make_pair(a.at({2, y}), a.at({21, y})), std::make_pair(255, 255));
  const std::pair<std::pair<int, int>, int> corner[] = {{{16, 17}, 233}, {{16, 16}, 22}, {{17, 17}, 167},
                                                        {{17, 16}, 88},  {{18, 17}, 50}, {{18, 16}, 205},
                                                        {{19, 16}, 120}, {{19, 15}, 135}};
  for (auto const& [p, c] : corner) {
    EXPECT_EQ(a.at(p), c) << p.first << "," << p.second;
    // The shape is symmetric, so x maps to left + right - x = 23 - x and y to top + bottom - y =
    // 19 - y.
    EXPECT_EQ(a.at({23 - p.first, 19 - p.second}), c) << "top-left mirror of " << p.first << "," << p.second;
  }

  Recorder small;
  mraster::VisitRoundRectangle({0, 0, 39, 39}, {0, 0, 4, 4}, 3, small);
  // The side difference 4 limits the radius to 2, so this is the circle of radius 2 around (2, 2),
  // with the same 16 visits and the same values 186 and 69.
  EXPECT_EQ(small.visits.size(), 16u);
  const Cover b = outline({0, 0, 4, 4}, 3);
  for (auto [x, y] : {std::pair{2, 4}, {2, 0}, {4, 2}, {0, 2}}) EXPECT_EQ(b.at({x, y}), 255);
  for (auto [x, y] : {std::pair{3, 4}, {3, 0}, {1, 4}, {1, 0}, {4, 3}, {4, 1}, {0, 3}, {0, 1}})
    EXPECT_EQ(b.at({x, y}), 186);
  for (auto [x, y] : {std::pair{3, 3}, {3, 1}, {1, 3}, {1, 1}}) EXPECT_EQ(b.at({x, y}), 69);
  EXPECT_EQ(b.count({0, 0}), 0u);

  const Cover circle = outline({0, 0, 10, 10}, 100);
  EXPECT_EQ(circle.at({5, 0}), 255);
  EXPECT_EQ(circle.count({4, 0}) + circle.count({6, 0}), 2u);  // arc pixels beside the point
  const Cover wide = outline({0, 0, 11, 11}, 100);
  // The side difference 11 also limits the radius to 5, which leaves a straight part of two
  // pixels, columns 5 and 6.
  EXPECT_EQ(std::make_pair(wide.at({5, 0}), wide.at({6, 0})), std::make_pair(255, 255));
  EXPECT_EQ(std::make_pair(wide.at({5, 11}), wide.at({6, 11})), std::make_pair(255, 255));

  Recorder square;
  mraster::VisitRoundRectangle({0, 0, 39, 39}, {0, 0, 5, 5}, 0, square);
  // A 6 x 6 outline has 20 pixels, but each side is drawn in full, so the four corners are visited
  // twice: 4 * 6 = 24.
  EXPECT_EQ(square.visits.size(), 24u);
  const Cover neg = outline({3, 3, 40, 30}, -2);
  // A negative radius is not raised to 0 for outlines. The sides run from left + r to right - r,
  // here 3 - 2 = 1 to 40 + 2 = 42, and cross beyond the corners. Filled rectangles treat -1 like
  // 0.
  for (int x = 1; x <= 42; ++x) EXPECT_EQ(std::make_pair(neg.at({x, 3}), neg.at({x, 30})), std::make_pair(255, 255));
  for (int y = 1; y <= 32; ++y) EXPECT_EQ(std::make_pair(neg.at({3, y}), neg.at({40, y})), std::make_pair(255, 255));

  // A coverage-0 visit through AlphaBlend lowers each colour channel one step.
  MBitmap one({5, 5});
  one.Fill(MColor(100, 150, 200, 77));
  one.RoundRectangle({0, 0, 4, 4}, 1, MColorOpT<E::AlphaBlend>{MColor(9, 9, 9, 255)});
  // The old colour is still scaled by 255 / 256: (100 * 255) >> 8 = 99. An extra visit with
  // coverage 0 is therefore a visible change.
  EXPECT_EQ(one.GetItem(0, 0), MColor(99, 149, 199, 77));
}

TEST(MRoundShapesTest, ClippedDrawingsEqualTheUncutOnes) {
  unsigned seed = 11;
  auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
  for (int i = 0; i < 200; ++i) {
    const Family family = Family(i % 4);
    MVector2DT<int> const c(next(40), next(40));
    int const radius = next(25) - 3;
    // The corners are drawn independently, so left may exceed right and the clip may be empty;
    // such cases must agree as well.
    MRectT<int> const rect(next(40), next(40), next(40), next(40));
    MRectT<int> const clip(next(40), next(40), next(40), next(40));
    auto draw = [&](MBitmap& b) {
      const MColorOpT<E::Add> op{MColor(1, 1, 1, 255)};  // counts visits per pixel
      switch (family) {
        case Disc:
          b.FillCircle(c, radius, op);
          break;
        case Ring:
          b.Circle(c, radius, op);
          break;
        case FilledRound:
          b.FillRoundRectangle(rect, radius, op);
          break;
        case RoundOutline:
          b.RoundRectangle(rect, radius, op);
          break;
      }
    };
    MBitmap whole({40, 40}), cut({40, 40});
    whole.Fill(MColor(0, 0, 0, 0));
    cut.Fill(MColor(0, 0, 0, 0));
    cut.SetClipRect(clip);
    draw(whole);
    draw(cut);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        bool const inside = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
        ASSERT_EQ(cut.GetItem(x, y), inside ? whole.GetItem(x, y) : MColor(0, 0, 0, 0))
            << "family " << family << " case " << i << " at " << x << "," << y;
      }
  }
}

// Discs and circles drawn through the bitmap paint what their visit schemes paint, pixel by pixel
// and in the same order, inside the clip, across it and outside it, for every operator and pen
// alpha: blending shows a changed order or a visit more or less.
TEST(MRoundShapesTest, DiscsAndCirclesPaintWhatTheirVisitsPaint) {
  unsigned seed = 23;
  auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
  for (int i = 0; i < 3000; ++i) {
    bool const ring = i % 2;
    int const radius = next(22) - 2;
    MVector2DT<int> const c(next(50) - 5, next(50) - 5);
    MRectT<int> const clip =
        i % 3 ? MRectT<int>(0, 0, 39, 39) : MRectT<int>(next(20), next(20), 20 + next(20), 20 + next(20));
    int const op = 1 + i % 16;
    MColor const pen(next(256), next(256), next(256), i % 5 ? next(256) : 255);
    MBitmap drawn({40, 40}), visited({40, 40});
    for (MBitmap* b : {&drawn, &visited}) {
      // Each channel rises along the bitmap and stays at 234 or below, so nothing wraps, and
      // neighbouring pixels start from different colours.
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) b->GetItem(x, y) = MColor(x * 6, y * 6, (x + y) * 3, 200);
      b->SetClipRect(clip);
    }
    mraster::DispatchOperator(op, pen, [&](auto const& o) {
      // The operator number is only known at run time. DispatchOperator passes an object whose
      // type carries the operator, and the visitor is instantiated from that type.
      constexpr MColorOp::Enum Op = std::decay_t<decltype(o)>::Operator;
      mraster::ShapeVisitor<Op> v{visited, o};
      if (ring) {
        drawn.Circle(c, radius, o);
        // The visits get the clip as an argument, while the drawing takes the same rectangle from
        // its bitmap.
        mraster::VisitCircle(clip, c, radius, v);
      } else {
        drawn.FillCircle(c, radius, o);
        mraster::VisitFillCircle(clip, c, radius, v);
      }
    });
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(drawn.GetItem(x, y), visited.GetItem(x, y))
            << (ring ? "circle" : "disc") << " radius " << radius << " at " << c.x << "," << c.y << ", operator " << op
            << ", pixel " << x << "," << y;
  }
}

TEST(MRoundShapesTest, HugeShapesCostOnlyTheirVisiblePart) {
  // Edges of radius 1,000,000 crossing a 64 x 64 clip; nothing outside the clip is touched.
  int const r = 1000000;
  MBitmap b({100, 100});
  b.Fill(MColor(0, 0, 0, 0));
  b.SetClipRect({18, 18, 81, 81});
  MColorOpT<E::Copy> const pen{MColor(9, 9, 9, 255)};
  // Centres lie a full radius away from the wanted edge: the disc ends at x = 30 and the circle
  // below begins at x = 70, both in row 50.
  b.FillCircle({30 - r, 50}, r, pen);
  b.Circle({70 + r, 50}, r, pen);
  // Squares 2r + 1 wide: their corners make one circle, whose edge crosses the clip.
  b.FillRoundRectangle({40 - 2 * r, 50 - r, 40, 50 + r}, r, pen);
  b.RoundRectangle({60, 50 - r, 60 + 2 * r, 50 + r}, r, pen);
  int drawn = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      bool const inside = x >= 18 && x <= 81 && y >= 18 && y <= 81;
      if (!inside) {
        ASSERT_EQ(b.GetItem(x, y), MColor(0, 0, 0, 0)) << x << "," << y;
      }
      drawn += !(b.GetItem(x, y) == MColor(0, 0, 0, 0));
    }
  EXPECT_GT(drawn, 64);
  EXPECT_EQ(b.GetItem(25, 50).alpha, 255);  // inside the disc
  EXPECT_EQ(b.GetItem(35, 50).alpha, 255);  // inside the filled rounded rectangle
  EXPECT_EQ(b.GetItem(60, 50).alpha, 255);  // on the outline
  EXPECT_EQ(b.GetItem(70, 50).alpha, 255);  // on the circle
  // Between the outline at 60 and the circle at 70: an outline must not fill its inside.
  EXPECT_EQ(b.GetItem(65, 50), MColor(0, 0, 0, 0));
}

TEST(MRoundShapesTest, CoverageZeroAndFullVisitsPerOperator) {
  const MColor d(200, 100, 50, 90), pen(20, 40, 60, 255);
  // zero and full are the results of one visit to d with coverage 0 and 255. AlphaBlend loses a
  // step even with coverage 0, Copy writes the coverage into alpha, and AddAndOverflow ignores the
  // coverage, so its two results are equal.
  struct Case {
    int op;
    MColor zero, full;
  } const cases[] = {
      {E::AlphaBlend, MColor(199, 99, 49, 90), MColor(19, 39, 59, 90)},
      {E::Copy, MColor(20, 40, 60, 0), MColor(20, 40, 60, 255)},
      {E::Add, d, MColor(220, 140, 110, 90)},
      {E::Subtract, d, MColor(180, 60, 0, 90)},
      {E::Lighten, d, MColor(255, 127, 63, 90)},
      {E::Darken, d, MColor(5, 2, 1, 90)},
      {E::LightenByContrast, d, MColor(217, 118, 65, 90)},
      {E::DarkenByContrast, d, MColor(0, 0, 0, 90)},
      {E::AddAndOverflow, MColor(220, 140, 110, 90), MColor(220, 140, 110, 90)},
  };
  for (auto const& c : cases) {
    mraster::DispatchOperator(c.op, pen, [&](auto const& op) {
      MColor zero = d, full = d;
      mraster::ProcessShape(zero, op, 0);
      mraster::ProcessShape(full, op, 255);
      EXPECT_EQ(zero, c.zero) << MColorOp::Names[c.op];
      EXPECT_EQ(full, c.full) << MColorOp::Names[c.op];
    });
  }
  MColor dec(200, 200, 200, 9);
  mraster::ProcessShape(dec, MColorOpT<E::DecContrast>{MColor(0, 0, 0, 255)}, 255);
  EXPECT_EQ(dec, MColor(126, 126, 126, 9));
}
}  // namespace mroundshapestest
