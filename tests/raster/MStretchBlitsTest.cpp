/*
 * Checks the stretched blits pixel by pixel against the source's own fractional sampling. The
 * tests stretch small sources onto fresh white canvases and compare the result with what GetItemf
 * gives at a position worked out by hand. StretchBlt interpolates along both axes, while
 * StretchBltH repeats whole rows of a band and StretchBltV whole columns. Rectangles include their
 * right and bottom edges, so a step is the source range divided by R - L, not by the number of
 * pixels. The last tests reach the same sampling through CreateSized and ChangeSize.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/MBitmap.h"
#include "raster/MStretchBlits.h"
#include "tests/support/MBitmapTestUtil.h"

namespace mstretchblitstest {
namespace {

using E = MColorOp;
MColorOpT<E::Copy> const kCopy{MColor(255, 255, 255, 255)};

// A source whose red is 20 * x and green 20 * y: with Copy, samples at whole positions tell their
// position (the blends lose at most two steps).
MBitmap Ramp(int w, int h) {
  MBitmap b({w, h});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.GetItem(x, y) = MColor(20 * x, 20 * y, 0, 255);
  return b;
}

// The sample GetItemf gives at (x, y), through Copy at full opacity.
MColor Sample(MBitmap const& src, float x, float y) {
  MColor c = src.GetItemf(x, y);
  // Mirrors the opacity step of Copy at alpha 255. It gives back the alpha it was handed: 253
  // becomes 254 * 255 >> 8 = 253, and 255 stays 255.
  c.alpha = static_cast<unsigned char>(((c.alpha + 1) * 255) >> 8);
  return c;
}

}  // namespace

TEST(MStretchBlitsTest, ScaledAxisStepsAndClipping) {
  MBitmap const src = Ramp(10, 3);
  // Ten source columns into twenty: step 9/19, column 19 samples x = 9.
  MBitmap d({20, 1});
  d.StretchBlt({0, 0, 19, 0}, src, 0.0f, 1.0f, 9.0f, 1.0f, kCopy);
  float const step = 9.0f / 19.0f;
  for (int x = 0; x < 20; ++x) ASSERT_EQ(d.GetItem(x, 0), Sample(src, float(x) * step, 1.0f)) << x;
  EXPECT_EQ(d.GetItem(19, 0), Sample(src, 9.0f, 1.0f));

  // One destination column: step 0, every pixel samples x0.
  MBitmap one({3, 4});
  // With L equal to R there is no distance to divide by, so x1 = 8 plays no part. The rows still
  // run from 0 to 2 in steps of 2/3.
  one.StretchBlt({1, 0, 1, 3}, src, 4.0f, 0.0f, 8.0f, 2.0f, kCopy);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(one.GetItem(1, y), Sample(src, 4.0f, float(y) * (2.0f / 3.0f)));

  // x0 = -2.5 at step 1 from L = 10: L moves to 12 and sampling starts at 0.
  MBitmap left({30, 1});
  // Two whole columns are skipped and the remaining half is dropped, so column 20 samples 8 rather
  // than 7.5.
  left.StretchBlt({10, 0, 20, 0}, src, -2.5f, 0.0f, 7.5f, 0.0f, kCopy);
  EXPECT_EQ(left.GetItem(11, 0), MColor(255, 255, 255, 255));
  for (int x = 12; x <= 20; ++x) EXPECT_EQ(left.GetItem(x, 0), Sample(src, float(x - 12), 0.0f)) << x;

  // x1 = 15 on a source 10 wide: R stops at 9.
  MBitmap right({16, 1});
  right.StretchBlt({0, 0, 15, 0}, src, 0.0f, 0.0f, 15.0f, 0.0f, kCopy);
  EXPECT_EQ(right.GetItem(9, 0), Sample(src, 9.0f, 0.0f));
  EXPECT_EQ(right.GetItem(10, 0), MColor(255, 255, 255, 255));

  // Clipped 5 columns on the left at step 0.5: the visible part equals the unclipped call.
  MBitmap whole({21, 1}), clipped({21, 1});
  whole.StretchBlt({0, 0, 20, 0}, src, 0.0f, 0.0f, 10.0f, 0.0f, kCopy);
  clipped.SetClipRect({5, 0, 20, 0});
  // The step must come from the full rectangle, 10 / 20 = 0.5, which puts column 5 at 2.5. Taken
  // from the clipped one it would be 10 / 15, and the picture would shift with the clip.
  clipped.StretchBlt({0, 0, 20, 0}, src, 0.0f, 0.0f, 10.0f, 0.0f, kCopy);
  EXPECT_EQ(clipped.GetItem(5, 0), Sample(src, 2.5f, 0.0f));
  for (int x = 5; x <= 20; ++x) EXPECT_EQ(clipped.GetItem(x, 0), whole.GetItem(x, 0)) << x;
  EXPECT_EQ(clipped.GetItem(4, 0), MColor(255, 255, 255, 255));
}

TEST(MStretchBlitsTest, RepeatedBandsKeepTheirPhase) {
  MBitmap const src = Ramp(4, 6);
  MBitmap d({2, 16}), c({2, 16});
  // The band's rows are whole numbers with both ends included, so 3 to 4 has a period of two and
  // row y shows 3 + (y - 10) % 2.
  d.StretchBltH({0, 10, 1, 14}, src, 0.0f, 3, 1.0f, 4, kCopy);
  int const rows[] = {3, 4, 3, 4, 3};
  for (int y = 10; y <= 14; ++y) EXPECT_EQ(d.GetItem(0, y), Sample(src, 0.0f, float(rows[y - 10]))) << y;
  // The phase counts from the rectangle's top at 10, not from the clip: row 11 must show source
  // row 4.
  c.SetClipRect({0, 11, 1, 15});
  c.StretchBltH({0, 10, 1, 14}, src, 0.0f, 3, 1.0f, 4, kCopy);
  for (int y = 11; y <= 14; ++y) EXPECT_EQ(c.GetItem(0, y), d.GetItem(0, y)) << y;
  // A band past the last row repeats up to it: rows 4 and 5.
  MBitmap e({1, 3});
  // The band is cut before it repeats, so the period is 2 and row 2 is back at source row 4. With
  // a period of 37 it would ask for row 6, one past the last.
  e.StretchBltH({0, 0, 0, 2}, src, 1.0f, 4, 1.0f, 40, kCopy);
  EXPECT_EQ(e.GetItem(0, 2), Sample(src, 1.0f, 4.0f));
  EXPECT_EQ(e.GetItem(0, 1), Sample(src, 1.0f, 5.0f));

  // The mirror image across columns.
  MBitmap v({5, 2});
  v.StretchBltV({0, 0, 4, 1}, src, 1, 0.0f, 2, 3.0f, kCopy);
  int const columns[] = {1, 2, 1, 2, 1};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(v.GetItem(x, 1), Sample(src, float(columns[x]), 3.0f)) << x;
}

TEST(MStretchBlitsTest, NothingToSampleDrawsNothing) {
  MBitmap const src = Ramp(4, 4);
  MBitmap const empty;
  MBitmap d({4, 4});
  d.StretchBltH({0, 0, 3, 3}, src, 0.0f, 7, 3.0f, 9, kCopy);  // band below the source
  d.StretchBltV({0, 0, 3, 3}, src, -5, 0.0f, -1, 3.0f, kCopy);
  d.StretchBlt({0, 0, 0, 0}, empty, 0.0f, 0.0f, 0.0f, 0.0f, kCopy);
  d.StretchBltH({0, 0, 0, 0}, empty, 0.0f, 0, 0.0f, 0, kCopy);
  d.StretchBltV({0, 0, 0, 0}, empty, 0, 0.0f, 0, 0.0f, kCopy);
  d.StretchBlt({0, 0, 3, 3}, src, 3.0f, 0.0f, 1.0f, 3.0f, kCopy);  // inverted range
  EXPECT_EQ(mdtest::Pixels(d), std::vector<MColor>(16, MColor(255, 255, 255, 255)));
}

TEST(MStretchBlitsTest, ResizingStretchesWithCopy) {
  MBitmap white({2, 2});
  MBitmap d({3, 3});
  // The middle pixel samples (0.5, 0.5), a blend of four white pixels. Rounding in the blends
  // takes 255 down to 253, in alpha as well.
  d.StretchBlt({0, 0, 2, 2}, white, 0.0f, 0.0f, 1.0f, 1.0f, kCopy);
  EXPECT_EQ(d.GetItem(1, 1), MColor(253, 253, 253, 253));

  MBitmap const src = Ramp(4, 3);
  MBitmap same({4, 3});
  // At an unchanged size the pixels arrive exact, yet the target counts as changed.
  same.CreateSized(src, {4, 3});
  EXPECT_TRUE(mdtest::SamePixels(same, src));
  EXPECT_TRUE(same.IsChanged());
  MBitmap bigger({1, 1});
  bigger.CreateSized(src, {7, 5});
  EXPECT_EQ(bigger.GetSize(), MVector2DT<int>(7, 5));
  EXPECT_EQ(bigger.GetItem(6, 4), Sample(src, 3.0f, 2.0f));
  EXPECT_EQ(bigger.GetItem(2, 2), Sample(src, 2.0f * 3.0f / 6.0f, 1.0f));

  MBitmap resized = Ramp(4, 3);
  // Asking for the present size must not raise the changed flag, unlike CreateSized above.
  resized.ChangeSize({4, 3});
  EXPECT_FALSE(resized.IsChanged());
  EXPECT_TRUE(mdtest::SamePixels(resized, src));
  resized.ChangeSize({8, 6});
  EXPECT_TRUE(resized.IsChanged());
  EXPECT_EQ(resized.GetSize(), MVector2DT<int>(8, 6));
  EXPECT_EQ(resized.GetClipRect(), MRectT<int>(0, 0, 7, 5));
  EXPECT_EQ(resized.GetItem(7, 5), Sample(src, 3.0f, 2.0f));
}

TEST(MStretchBlitsTest, EverySampleIsTheBilinearSample) {
  // Fractional ranges over a noisy source, for one and two rows and columns too.
  unsigned seed = 3;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16 & 255; };
  for (MVector2DT<int> size :
       {MVector2DT<int>(7, 5), MVector2DT<int>(1, 4), MVector2DT<int>(6, 1), MVector2DT<int>(2, 2)}) {
    MBitmap src(size);
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x) src.GetItem(x, y) = MColor(next(), next(), next(), next());
    // For a source one pixel wide x1 is -0.1. It is raised to the start of the range below, since
    // an inverted range draws nothing.
    float const x1 = float(size.x) - 1.1f, y1 = float(size.y) - 1.3f;
    MColorOpT<E::AlphaBlend> const op{MColor(255, 255, 255, 200)};
    MBitmap got({13, 11});
    got.StretchBlt({0, 0, 12, 10}, src, 0.2f, 0.1f, x1 < 0.2f ? 0.2f : x1, y1 < 0.1f ? 0.1f : y1, op);
    float const sx = ((x1 < 0.2f ? 0.2f : x1) - 0.2f) / 12.0f, sy = ((y1 < 0.1f ? 0.1f : y1) - 0.1f) / 10.0f;
    for (int y = 0; y <= 10; ++y)
      for (int x = 0; x <= 12; ++x) {
        // AlphaBlend reads what it draws over, so the expected pixel starts as the white of a new
        // bitmap.
        MColor want(255, 255, 255, 255);
        mraster::ProcessBlit(want, src.GetItemf(0.2f + float(x) * sx, 0.1f + float(y) * sy), op);
        ASSERT_EQ(got.GetItem(x, y), want) << size.x << "x" << size.y << " at " << x << "," << y;
      }
  }
}

TEST(MStretchBlitsTest, WideAndRepeatedStretchesSampleExactly) {
  // Past one strip of columns, magnified and shrunk, and the repeated forms.
  MBitmap src({9, 6});
  for (int i = 0; i < 54; ++i)
    src.GetItem(i % 9, i / 9) = MColor((i * 53) & 255, (i * 91) & 255, (i * 7) & 255, (i * 29) & 255);
  MColorOpT<E::Copy> const op{MColor(255, 255, 255, 255)};
  MBitmap got({600, 9});
  got.StretchBlt({0, 0, 599, 8}, src, 0.0f, 0.0f, 8.0f, 5.0f, op);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 600; x += 7)
      ASSERT_EQ(got.GetItem(x, y), Sample(src, float(x) * (8.0f / 599.0f), float(y) * (5.0f / 8.0f))) << x << "," << y;
  MBitmap h({300, 4});
  // Rows 2 to 4 repeat with a period of three, so destination rows 0 to 3 show 2, 3, 4, 2, while
  // the columns advance by 6.5 / 299.
  h.StretchBltH({0, 0, 299, 3}, src, 1.0f, 2, 7.5f, 4, op);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 300; x += 11)
      ASSERT_EQ(h.GetItem(x, y), Sample(src, 1.0f + float(x) * (6.5f / 299.0f), float(2 + y % 3)));
  MBitmap v({4, 300});
  v.StretchBltV({0, 0, 3, 299}, src, 6, 0.5f, 7, 5.0f, op);
  for (int y = 0; y < 300; y += 13)
    for (int x = 0; x < 4; ++x)
      ASSERT_EQ(v.GetItem(x, y), Sample(src, float(6 + x % 2), 0.5f + float(y) * (4.5f / 299.0f)));
}

TEST(MStretchBlitsTest, PalettisedImagesResizeThroughTheirColours) {
  MPalette palette;
  palette.entries[1] = MColor(10, 20, 30, 255);
  palette.entries[2] = MColor(200, 100, 50, 255);
  MBitmap p;
  p.CreatePalletized({2, 1}, palette);
  p.GetIndices()[0] = 1;
  p.GetIndices()[1] = 2;
  // Blended colours need not be in the palette, so the result holds colour pixels. The step is
  // 1/3, which puts column 3 exactly on the second source pixel.
  p.ChangeSize({4, 1});
  EXPECT_FALSE(p.IsPalletized());
  MBitmap const colours = mdtest::MakeBitmap(2, 1, {palette.entries[1], palette.entries[2]});
  EXPECT_EQ(p.GetItem(3, 0), Sample(colours, 1.0f, 0.0f));
  EXPECT_EQ(p.GetItem(0, 0), Sample(colours, 0.0f, 0.0f));
}
}  // namespace mstretchblitstest
