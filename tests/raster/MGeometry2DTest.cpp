/*
 * Pins down how segments are clipped to a rectangle, in integer and in double coordinates.
 * ClipLine changes both end points in place and returns whether anything is left. Integer
 * rectangles include their right and bottom edges, while double ones of zero width or height count
 * as empty.
 */
#include <gtest/gtest.h>

#include <climits>

#include "raster/MGeometry2D.h"

namespace {

using P = MVector2DT<int>;
using D = MVector2DT<double>;

}  // namespace

TEST(MGeometry2DTest, IntegerSegments) {
  // ra and rb count only when kept is true. The reversed (15, 5)-(-5, 5) comes back left end
  // first. Fractions are truncated: (-5, 5)-(5, -6) crosses x = 0 at y = -0.5, which becomes 0, so
  // the segment is kept.
  struct Case {
    MRectT<int> rect;
    P a, b;
    bool kept;
    P ra, rb;
  } const cases[] = {
      {{0, 0, 9, 9}, {-5, 5}, {15, 5}, true, {0, 5}, {9, 5}},
      {{0, 0, 9, 9}, {15, 5}, {-5, 5}, true, {0, 5}, {9, 5}},
      {{0, 0, 9, 9}, {5, -3}, {5, 20}, true, {5, 0}, {5, 9}},
      {{0, 0, 9, 9}, {-3, -3}, {12, 12}, true, {0, 0}, {9, 9}},
      {{0, 0, 9, 9}, {-10, 4}, {20, 5}, true, {0, 4}, {9, 5}},
      {{0, 0, 9, 9}, {-1, -100}, {1, 100}, true, {0, 0}, {1, 9}},
      {{0, 0, 9, 9}, {-5, 5}, {5, -6}, true, {0, 0}, {0, 0}},
      {{0, 0, 9, 9}, {2, 2}, {2, 2}, true, {2, 2}, {2, 2}},
      {{0, 0, 9, 9}, {9, 5}, {9, 5}, true, {9, 5}, {9, 5}},
      {{3, 0, 3, 9}, {0, 0}, {9, 9}, true, {3, 3}, {3, 3}},
      {{0, 0, 9, 9}, {-5, 3}, {3, -5}, false, {}, {}},
      {{0, 0, 9, 9}, {12, 2}, {12, 2}, false, {}, {}},
      {{0, 0, 9, 9}, {-1, 0}, {-1, 9}, false, {}, {}},
  };
  for (auto const& c : cases) {
    P a = c.a, b = c.b;
    SCOPED_TRACE(testing::Message() << "(" << c.a.x << "," << c.a.y << ")-(" << c.b.x << "," << c.b.y << ")");
    ASSERT_EQ(MGeometry2D::ClipLine(c.rect, a, b), c.kept);
    if (!c.kept) continue;
    EXPECT_EQ(a, c.ra);
    EXPECT_EQ(b, c.rb);
  }
  P a(1, 2), b(3, 4);
  EXPECT_FALSE(MGeometry2D::ClipLine(MRectT<int>(0, 0, -1, -1), a, b));
  EXPECT_EQ(a, P(1, 2));
  EXPECT_EQ(b, P(3, 4));
}

TEST(MGeometry2DTest, FarOffIntegerEndsClipWithoutOverflow) {
  // Products of these differences need more than 32 (and 64) bits.
  P a(-2000000000, -2000000000), b(2000000000, 2000000000);
  ASSERT_TRUE(MGeometry2D::ClipLine(MRectT<int>(0, 0, 99, 99), a, b));
  EXPECT_EQ(a, P(0, 0));
  EXPECT_EQ(b, P(99, 99));
  // The difference of these two x values is 4294967295, too large for a 32-bit int.
  P c(INT_MIN, 50), d(INT_MAX, 50);
  ASSERT_TRUE(MGeometry2D::ClipLine(MRectT<int>(0, 0, 99, 99), c, d));
  EXPECT_EQ(c, P(0, 50));
  EXPECT_EQ(d, P(99, 50));
  P e(-100000, 0), f(100000, 100);  // slope 1/2000: y at x = 0 is 50
  ASSERT_TRUE(MGeometry2D::ClipLine(MRectT<int>(0, 0, 99, 99), e, f));
  EXPECT_EQ(e, P(0, 50));
}

TEST(MGeometry2DTest, DoubleSegments) {
  // In doubles the crossing at x = 0 stays at -0.5, outside the rectangle, so the segment that
  // integers keep is dropped.
  D a(-5, 5), b(5, -6);
  EXPECT_FALSE(MGeometry2D::ClipLine(MRectT<double>(0, 0, 9, 9), a, b));  // p1 becomes (0, -0.5)
  D c(-3, -3), d(12, 12);
  ASSERT_TRUE(MGeometry2D::ClipLine(MRectT<double>(0, 0, 9, 9), c, d));
  EXPECT_EQ(c, D(0, 0));
  EXPECT_EQ(d, D(9, 9));
  D e(12, 1), f(-1, 2);
  ASSERT_TRUE(MGeometry2D::ClipLine(MRectT<double>(0, 0, 9, 9), e, f));
  EXPECT_EQ(e.x, 0.0);
  EXPECT_EQ(e.y, 2.0 - (1.0 * 1.0) / 13.0);  // the product, the quotient, then the difference
  EXPECT_EQ(f.x, 9.0);
  // The integer rectangle with these bounds is one column wide and keeps (3, 3).
  D g(0, 0), h(9, 9);
  EXPECT_FALSE(MGeometry2D::ClipLine(MRectT<double>(3, 0, 3, 9), g, h));  // zero width is empty
  EXPECT_FALSE(MGeometry2D::ClipLine(MRectT<double>(0, 4, 9, 4), g, h));
}
