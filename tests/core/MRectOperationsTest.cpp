/*
 * Checks the rectangle operations on integer coordinates: intersection, union, moving and
 * insetting. Both corners belong to the rectangle, so {0, 0, 9, 9} is ten pixels wide, and one
 * whose right edge lies left of its left edge is empty.
 */
#include <gtest/gtest.h>

#include "core/MRectT.h"

namespace {

using RectOpsRect = MRectT<int>;
RectOpsRect const kNoRect(0, 0, -1, -1);

}  // namespace

TEST(MRectOperationsTest, IntersectionAndUnion) {
  struct Case {
    // An intersection takes the larger left and top and the smaller right and bottom. Side by
    // side, that gives left 10 and right 9, an empty result.
    char const* what;
    RectOpsRect a, b;
    RectOpsRect intersection;
    bool intersects;
    RectOpsRect united;
  } const cases[] = {
      {"overlapping", {0, 0, 9, 9}, {5, 5, 14, 14}, {5, 5, 9, 9}, true, {0, 0, 14, 14}},
      {"nested", {0, 0, 9, 9}, {2, 3, 4, 5}, {2, 3, 4, 5}, true, {0, 0, 9, 9}},
      {"touching in one pixel column", {0, 0, 9, 9}, {9, 0, 19, 9}, {9, 0, 9, 9}, true, {0, 0, 19, 9}},
      {"side by side", {0, 0, 9, 9}, {10, 0, 19, 9}, {10, 0, 9, 9}, false, {0, 0, 19, 9}},
      // An empty target takes the other unchanged; an empty other leaves the target alone.
      {"empty target", kNoRect, {3, 3, 4, 4}, {3, 3, -1, -1}, false, {3, 3, 4, 4}},
      {"empty other", {3, 3, 4, 4}, {10, 10, 5, 5}, {10, 10, 4, 4}, false, {3, 3, 4, 4}},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.a.Intersection(c.b), c.intersection) << c.what;
    EXPECT_EQ(c.a.Intersection(c.b).IsEmpty(), !c.intersects) << c.what;
    EXPECT_EQ(c.a.Intersects(c.b), c.intersects) << c.what;
    // Uniting changes its target, so it works on a copy.
    RectOpsRect united = c.a;
    united.Unite(c.b);
    EXPECT_EQ(united, c.united) << c.what;
  }
  EXPECT_EQ(RectOpsRect(1, 2, 3, 4).Moved(-1, 10), RectOpsRect(0, 12, 2, 14));
  EXPECT_EQ(RectOpsRect(1, 2, 9, 8).Inset(2), RectOpsRect(3, 4, 7, 6));
  EXPECT_EQ(RectOpsRect(1, 2, 9, 8).Inset(-1), RectOpsRect(0, 1, 10, 9));
  // Both edges pass each other: left becomes 3 and right 1.
  EXPECT_TRUE(RectOpsRect(1, 2, 3, 4).Inset(2).IsEmpty()) << "inset past its middle";
}
