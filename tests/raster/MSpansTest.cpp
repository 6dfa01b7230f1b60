/*
 * Checks horizontal and vertical spans and the rectangle outline built from them: which pixels are
 * visited, how often and in what order. Visits turns a drawing into a count per pixel, which
 * Expected spells out by hand. The blending tests compare spans with single-pixel steps, and
 * rectangles with their four spans drawn one by one. The last test makes sure that drawing calls
 * leave a palettised bitmap untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "draw/MBitmap.h"
#include "raster/MBlits.h"
#include "raster/MLines.h"
#include "raster/MPolygons.h"
#include "raster/MRoundShapes.h"
#include "raster/MSpans.h"
#include "raster/MStretchBlits.h"
#include "tests/support/MBitmapTestUtil.h"

using mdtest::SamePixels;

namespace {

using E = MColorOp;

// Counts how often each pixel was processed: Add with pen (1, 0, 0) at alpha 255 adds exactly 1
// to red per visit ((255 * 2) >> 8).
std::vector<int> Visits(MRectT<int> const& clip, MRectT<int> const& rect) {
  MBitmap b({10, 10});
  b.Fill(MColor(0, 0, 0, 255));
  b.SetClipRect(clip);
  b.Rectangle(rect, MColorOpT<E::Add>{MColor(1, 0, 0, 255)});
  std::vector<int> v;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) v.push_back(b.GetItem(x, y).red);
  return v;
}

std::vector<int> Expected(std::initializer_list<std::pair<int, int>> once,
                          std::initializer_list<std::pair<int, int>> twice = {}) {
  // Same layout as Visits: row by row, ten counts to a row.
  std::vector<int> v(100, 0);
  for (auto [x, y] : once) v[y * 10 + x] += 1;
  for (auto [x, y] : twice) v[y * 10 + x] += 2;
  return v;
}

}  // namespace

TEST(MSpansTest, SpansTakeEitherOrderAndClip) {
  MBitmap b({12, 8});
  MColorOpT<E::Copy> const pen{MColor(9, 9, 9, 255)};
  // The arguments are x, row, x, and the ends may come in either order; both are painted.
  // Unpainted pixels keep the new bitmap's 255.
  b.HLine(10, 5, 3, pen);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(b.GetItem(x, 5).red, x >= 3 && x <= 10 ? 9 : 255) << x;
  b.VLine(2, 4, 4, pen);  // one pixel
  EXPECT_EQ(b.GetItem(2, 4).red, 9);
  EXPECT_EQ(b.GetItem(2, 3).red, 255);
  EXPECT_EQ(b.GetItem(2, 5).red, 255);

  MBitmap c({12, 8});
  c.SetClipRect({2, 1, 9, 6});
  c.HLine(0, 0, 11, pen);  // row above the clip
  c.HLine(0, 7, 11, pen);  // row below
  c.VLine(1, 0, 7, pen);   // column left of it
  c.VLine(10, 0, 7, pen);  // right of it
  EXPECT_EQ(mdtest::Pixels(c), mdtest::Pixels(MBitmap({12, 8})));
  // Both ends lie far outside and are cut to the clip, columns 2 to 9 here and rows 1 to 6 for the
  // vertical line.
  c.HLine(-100, 3, 100, pen);
  c.VLine(5, 100, -100, pen);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(c.GetItem(x, 3).red, x >= 2 && x <= 9 ? 9 : 255) << x;
  for (int y = 0; y < 8; ++y) EXPECT_EQ(c.GetItem(5, y).red, y >= 1 && y <= 6 ? 9 : 255) << y;
  EXPECT_FALSE(c.IsChanged());  // raster primitives leave the flag alone
}

// AlphaBlend spans of every length (the four-, two- and one-pixel steps) equal the per-pixel
// step, and leave the pixels beside them alone.
TEST(MSpansTest, AlphaBlendSpansEqualThePerPixelStep) {
  // Lengths up to 13 combine the step sizes, such as 7 = 4 + 2 + 1, and four start columns shift
  // the span against any block of four pixels. The longest span ends at column 15, so pixels
  // remain on its right to show an overrun.
  for (int alpha : {0, 1, 127, 128, 200, 254, 255})
    for (int from = 0; from < 4; ++from)
      for (int n = 1; n <= 13; ++n) {
        MColorOpT<E::AlphaBlend> const pen{MColor(250, 3, 130, std::uint8_t(alpha))};
        MBitmap b({20, 1});
        for (int x = 0; x < 20; ++x) b.GetItem(x, 0) = MColor(x * 13, 255 - x * 7, x * 5 + 1, x * 11);
        std::vector<MColor> expected(b.GetPixels(), b.GetPixels() + 20);
        // Full coverage, as a span has; pixels outside the range keep their start values in
        // expected.
        for (int x = from; x < from + n; ++x) mraster::ProcessShape(expected[std::size_t(x)], pen, 255);
        b.HLine(from, 0, from + n - 1, pen);
        for (int x = 0; x < 20; ++x)
          ASSERT_EQ(b.GetItem(x, 0), expected[std::size_t(x)])
              << "alpha " << alpha << ", " << n << " from " << from << ", pixel " << x;
      }
}

TEST(MSpansTest, RectangleVisitsEachOutlinePixelOnce) {
  MRectT<int> const all(0, 0, 9, 9);
  EXPECT_EQ(Visits(all, {2, 2, 6, 5}), Expected({{2, 2},
                                                 {3, 2},
                                                 {4, 2},
                                                 {5, 2},
                                                 {6, 2},
                                                 {2, 5},
                                                 {3, 5},
                                                 {4, 5},
                                                 {5, 5},
                                                 {6, 5},
                                                 {2, 3},
                                                 {2, 4},
                                                 {6, 3},
                                                 {6, 4}}));
  // Two rows leave nothing between top and bottom, so the sides add no visits.
  EXPECT_EQ(Visits(all, {2, 2, 6, 3}),
            Expected({{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}));
  // One row: top and bottom coincide.
  EXPECT_EQ(Visits(all, {2, 2, 6, 2}), Expected({}, {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}));
  // One column: rows 2 to 7 from both sides.
  EXPECT_EQ(Visits(all, {4, 1, 4, 8}), Expected({{4, 1}, {4, 8}}, {{4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}}));
  // Ends exchanged draw the same outline; with bottom above top only the two rows.
  EXPECT_EQ(Visits(all, {6, 2, 2, 5}), Visits(all, {2, 2, 6, 5}));
  // The sides are not drawn when bottom lies above top, while exchanged left and right change
  // nothing.
  EXPECT_EQ(Visits(all, {2, 5, 6, 2}),
            Expected({{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}));
  // A clipped-away top row: the sides still start at top + 1.
  EXPECT_EQ(Visits({0, 3, 9, 9}, {2, 2, 6, 5}),
            Expected({{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {2, 3}, {2, 4}, {6, 3}, {6, 4}}));
}

TEST(MSpansTest, RectangleEqualsTheDrawersSpanOrderForEveryOperator) {
  for (int op = 1; op <= 16; ++op) {
    SCOPED_TRACE(MColorOp::Names[op]);
    for (MRectT<int> r :
         {MRectT<int>(1, 1, 7, 6), MRectT<int>(2, 2, 6, 3), MRectT<int>(3, 1, 3, 8), MRectT<int>(-2, 4, 12, 5)}) {
      MBitmap a = mdtest::NumberedBitmap(10, 10), b = mdtest::NumberedBitmap(10, 10);
      a.SetClipRect({0, 1, 8, 9});
      b.SetClipRect({0, 1, 8, 9});
      const MColor pen(200, 40, 90, 150);
      // Where spans overlap, as in the one-column rectangle, blending a pixel twice shows in the
      // result, so both the number of visits and the operator's effect are compared.
      mraster::DispatchOperator(op, pen, [&](auto const& o) {
        a.Rectangle(r, o);
        b.HLine(r.left, r.top, r.right, o);
        b.HLine(r.left, r.bottom, r.right, o);
        // The check is needed because VLine accepts its ends in either order. With rows 2 and 3
        // the sides would run from 3 to 2 and paint both rows a second time.
        if (r.bottom - r.top >= 2) {
          b.VLine(r.left, r.top + 1, r.bottom - 1, o);
          b.VLine(r.right, r.top + 1, r.bottom - 1, o);
        }
      });
      EXPECT_TRUE(SamePixels(a, b));
    }
  }
}

TEST(MSpansTest, CopyAndAddAndOverflowOutlines) {
  MBitmap b({6, 6});
  b.Fill(MColor(10, 20, 30, 40));
  b.Rectangle({1, 1, 4, 4}, MColorOpT<E::Copy>{MColor(5, 6, 7, 99)});
  // Copy replaces the alpha too, scaled by full coverage: (100 * 255) >> 8 = 99.
  EXPECT_EQ(b.GetItem(1, 2), MColor(5, 6, 7, 99));
  EXPECT_EQ(b.GetItem(2, 2), MColor(10, 20, 30, 40));
  b.Rectangle({0, 0, 5, 5}, MColorOpT<E::AddAndOverflow>{MColor(250, 1, 2, 0)});
  // 10 + 250 wraps to 4, and the bitmap's alpha 40 stays.
  EXPECT_EQ(b.GetItem(0, 3), MColor(4, 21, 32, 40));
}

TEST(MSpansTest, RasterPrimitivesLeavePalettisedImagesAlone) {
  // One index byte per pixel has no room for 4-byte pixels: nothing is drawn.
  MPalette palette;
  MBitmap p;
  p.CreatePalletized({6, 6}, palette);
  // Each byte holds its own position, so a stray write shows at once. The image has 36 bytes,
  // while 36 pixels of 4 bytes would need 144 and run past its end.
  for (int i = 0; i < 36; ++i) p.GetIndices()[i] = static_cast<unsigned char>(i);
  MBitmap const src({6, 6});
  MColorOpT<E::Copy> const op{MColor(1, 2, 3, 4)};
  p.HLine(0, 2, 5, op);
  p.VLine(2, 0, 5, op);
  p.Rectangle({0, 0, 5, 5}, op);
  p.BitBlt({0, 0, 5, 5}, src, {0, 0}, op);
  p.PatBltFromRect({0, 0, 5, 5}, src, {0, 0, 1, 1}, op, 0, 0);
  p.StretchBlt({0, 0, 5, 5}, src, 0.0f, 0.0f, 5.0f, 5.0f, op);
  p.Line({0, 0}, {5, 5}, op);
  p.LineF({0.0, 0.0}, {5.0, 3.0}, op);
  p.FillPolygon(MArray<MVector2DT<int>, 3>{{{0, 0}, {5, 0}, {0, 5}}}, op);
  p.FillCircle({3, 3}, 2, op);
  p.Circle({3, 3}, 2, op);
  p.FillRoundRectangle({0, 0, 5, 5}, 2, op);
  p.RoundRectangle({0, 0, 5, 5}, 2, op);
  for (int i = 0; i < 36; ++i) ASSERT_EQ(p.GetIndices()[i], i);
  // The palette must stay as it was too, not just the indices.
  EXPECT_EQ(p.GetPalette()[0], MColor());
}
