/*
 * Draws integer and fractional lines into small bitmaps and checks which pixels they touch and how
 * strongly. The helpers clear a bitmap, draw with Copy and an opaque pen, and turn the result into
 * a map from position to coverage, which is compared with literal values. Other cases use
 * AddAndOverflow and the compound Copy, where coverage acts differently.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "draw/MBitmap.h"
#include "raster/MLines.h"
#include "tests/support/MBitmapTestUtil.h"

namespace {

using E = MColorOp;
using Coverage = std::map<std::pair<int, int>, int>;
const MColor kClear(0, 0, 0, 0);

// Copy at pen alpha 255 writes the coverage as alpha; every other pixel keeps alpha 0.
Coverage Painted(MBitmap const& b) {
  // The whole colour is compared, so a pixel painted with coverage 0 would still be listed, with
  // value 0, because the pen's red, green and blue are 1.
  Coverage c;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x)
      if (!(b.GetItem(x, y) == kClear)) c[{x, y}] = b.GetItem(x, y).alpha;
  return c;
}

// Clearing comes before the clip is set, so the clip cannot limit it. Clip bounds are inclusive,
// and 0, 0, -1, -1 is empty.
MBitmap Blank(MRectT<int> clip = {0, 0, 19, 19}) {
  MBitmap b({20, 20});
  b.Fill(kClear);
  b.SetClipRect(clip);
  return b;
}

Coverage IntegerLine(MVector2DT<int> a, MVector2DT<int> b, MRectT<int> clip = {0, 0, 19, 19}) {
  MBitmap m = Blank(clip);
  m.Line(a, b, MColorOpT<E::Copy>{MColor(1, 1, 1, 255)});
  return Painted(m);
}

Coverage FractionalLine(MVector2DT<double> a, MVector2DT<double> b, MRectT<int> clip = {0, 0, 19, 19}) {
  MBitmap m = Blank(clip);
  m.LineF(a, b, MColorOpT<E::Copy>{MColor(1, 1, 1, 255)});
  return Painted(m);
}

}  // namespace

TEST(MLinesTest, IntegerLinesSplitCoverageAcrossTheLine) {
  // At x = 1 the line is at y = 0.5, so 255 is split into 127 and 128; the two shares of an inner
  // step add up to 255.
  EXPECT_EQ(IntegerLine({0, 0}, {2, 1}), (Coverage{{{0, 0}, 255}, {{1, 1}, 127}, {{1, 0}, 128}, {{2, 1}, 255}}));
  EXPECT_EQ(IntegerLine({0, 0}, {4, 1}), (Coverage{{{0, 0}, 255},
                                                   {{1, 0}, 191},
                                                   {{1, 1}, 64},
                                                   {{2, 1}, 127},
                                                   {{2, 0}, 128},
                                                   {{3, 1}, 191},
                                                   {{3, 0}, 64},
                                                   {{4, 1}, 255}}));
  EXPECT_EQ(IntegerLine({0, 0}, {1, 3}),
            (Coverage{{{0, 0}, 255}, {{0, 1}, 170}, {{1, 1}, 85}, {{1, 2}, 170}, {{0, 2}, 85}, {{1, 3}, 255}}));
  EXPECT_EQ(IntegerLine({2, 0}, {0, 3}), IntegerLine({0, 3}, {2, 0}));
  EXPECT_EQ(IntegerLine({2, 0}, {0, 3}),
            (Coverage{{{0, 3}, 255}, {{1, 2}, 170}, {{0, 2}, 85}, {{1, 1}, 170}, {{2, 1}, 85}, {{2, 0}, 255}}));
  EXPECT_EQ(IntegerLine({5, 5}, {5, 1}).size(), 5u);
  EXPECT_EQ(IntegerLine({3, 3}, {3, 3}), (Coverage{{{3, 3}, 255}}));
  EXPECT_EQ(IntegerLine({0, 5}, {3, 2}), (Coverage{{{0, 5}, 255}, {{1, 4}, 255}, {{2, 3}, 255}, {{3, 2}, 255}}));
  // Clipped first, then walked.
  EXPECT_EQ(IntegerLine({0, 5}, {20, 5}, {3, 0, 3, 9}), (Coverage{{{3, 5}, 255}}));
  // Clipping moves the right end to (0, 0), so the 191, 128 and 64 that the unclipped line leaves
  // in row 0 do not appear.
  EXPECT_EQ(IntegerLine({0, 0}, {4, 1}, {0, 0, 3, 0}), (Coverage{{{0, 0}, 255}}));
  EXPECT_TRUE(IntegerLine({0, 0}, {4, 1}, {0, 0, -1, -1}).empty());
}

TEST(MLinesTest, IntegerLineInstances) {
  MBitmap add({3, 2});
  add.Fill(MColor(250, 10, 0, 7));
  // Coverage does not scale this operator: (1, 1) and (1, 0) get the full pen just as the end
  // points do, and red wraps, 250 + 10 - 256 = 4.
  add.Line({0, 0}, {2, 1}, MColorOpT<E::AddAndOverflow>{MColor(10, 1, 1, 0)});
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {1, 0}, {2, 1}}) EXPECT_EQ(add.GetItem(x, y), MColor(4, 11, 1, 7));
  EXPECT_EQ(add.GetItem(2, 0), MColor(250, 10, 0, 7));

  // The compound Copy writes the pen colour with alpha ((v + 1) * k) >> 8.
  MBitmap c = Blank();
  MCompoundProcessor<E::Copy, MAlphaOp::Set> const proc{{MColor(9, 8, 7, 3)}, 240};
  c.pen = {0, 0};
  c.LineTo({2, 1}, proc);
  EXPECT_EQ(c.pen, MVector2DT<int>(2, 1));
  // Coverage 127 gives 241 * 127 >> 8 = 119 and 128 gives 120; the pen's own alpha of 3 does not
  // enter.
  EXPECT_EQ(Painted(c), (Coverage{{{0, 0}, 240}, {{1, 1}, 119}, {{1, 0}, 120}, {{2, 1}, 240}}));
  EXPECT_EQ(c.GetItem(1, 1), MColor(9, 8, 7, 119));
  c.LineTo({2, 1}, proc);  // to the pen itself: nothing
  // Line paints one pixel when its ends are equal, but LineTo paints none. A fresh bitmap shows
  // this, as repainting (2, 1) above would leave the same value.
  MBitmap o = Blank();
  o.pen = {4, 4};
  o.LineTo({4, 4}, MColorOpT<E::Copy>{MColor(1, 1, 1, 255)});
  EXPECT_TRUE(Painted(o).empty());
}

TEST(MLinesTest, FractionalLinesSplatUnitSamples) {
  EXPECT_EQ(FractionalLine({0.0, 5.0}, {3.0, 5.0}),
            (Coverage{{{0, 5}, 255}, {{1, 5}, 255}, {{2, 5}, 255}, {{3, 5}, 255}}));
  const Coverage vertical{{{2, 1}, 255}, {{2, 2}, 255}, {{2, 3}, 255}, {{2, 4}, 255}};
  EXPECT_EQ(FractionalLine({2.0, 1.0}, {2.0, 4.0}), vertical);
  EXPECT_EQ(FractionalLine({2.0, 4.0}, {2.0, 1.0}), vertical);
  EXPECT_EQ(FractionalLine({1.5, 1.5}, {1.5, 1.5}), (Coverage{{{2, 2}, 63}, {{2, 1}, 64}, {{1, 2}, 63}, {{1, 1}, 64}}));
  // The rows share 255 as 127 and 128, then the columns take 1/4 and 3/4, truncated: 127 gives 31
  // and 95, 128 gives 32 and 96.
  EXPECT_EQ(FractionalLine({1.25, 1.5}, {1.25, 1.5}),
            (Coverage{{{2, 2}, 31}, {{2, 1}, 32}, {{1, 2}, 95}, {{1, 1}, 96}}));
  // Five samples; the end point is never reached and (3, 4) gets the last sample's 20 only.
  const Coverage slant = FractionalLine({0.0, 0.0}, {3.0, 4.0});
  // The fifth sample lies four units along, at (2.4, 3.2), so (3, 4) gets 0.4 * 0.2 * 255 = 20.
  EXPECT_EQ(slant.at({3, 4}), 20);
  EXPECT_EQ(slant.count({4, 4}), 0u);
  EXPECT_TRUE(FractionalLine({0.0, 0.0}, {9.0, 9.0}, {3, 0, 3, 9}).empty());
  // A steep line walks from its upper end: (5.5, 0) paints (6, 0) 127 and (5, 0) 128.
  MBitmap tall({10, 1000});
  tall.Fill(kClear);
  tall.LineF({5.0, 600.0}, {5.5, 0.0}, MColorOpT<E::Copy>{MColor(1, 1, 1, 255)});
  EXPECT_EQ(tall.GetItem(6, 0).alpha, 127);
  EXPECT_EQ(tall.GetItem(5, 0).alpha, 128);

  // AddAndOverflow adds the whole pen wherever the weight is not 0.
  MBitmap add({4, 4});
  add.Fill(MColor(0, 0, 0, 5));
  add.LineF({1.5, 1.5}, {1.5, 1.5}, MColorOpT<E::AddAndOverflow>{MColor(3, 4, 5, 0)});
  // On whole coordinates only (2, 3) has any weight, so its neighbours in row 3 stay unchanged.
  add.LineF({2.0, 3.0}, {2.0, 3.0}, MColorOpT<E::AddAndOverflow>{MColor(3, 4, 5, 0)});
  EXPECT_EQ(add.GetItem(1, 1), MColor(3, 4, 5, 5));
  EXPECT_EQ(add.GetItem(2, 2), MColor(3, 4, 5, 5));
  EXPECT_EQ(add.GetItem(2, 3), MColor(3, 4, 5, 5));
  EXPECT_EQ(add.GetItem(3, 3), MColor(0, 0, 0, 5));
  EXPECT_EQ(add.GetItem(1, 3), MColor(0, 0, 0, 5));
}
