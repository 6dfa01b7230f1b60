/*
 * Checks that drawing through MDrawerToMBitmap changes exactly the pixels it should, operator by
 * operator and shape by shape. Most tests begin with two identical bitmaps: the drawer paints one,
 * direct calls to the raster templates paint the other, and the two are then compared. Where
 * nothing may be drawn, the second bitmap simply stays untouched. Other tests cover the state a
 * drawer keeps between calls, namely its clip and the pen position of connected lines, and
 * polygons that must come back with their original points. The last one runs a drawer that has no
 * bitmap at all.
 */
#include <gtest/gtest.h>

#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "gui/MControl.h"
#include "raster/MBlits.h"
#include "raster/MLines.h"
#include "raster/MPolygons.h"
#include "raster/MRoundShapes.h"
#include "raster/MSpans.h"
#include "raster/MStretchBlits.h"
#include "tests/draw/DrawerTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MBitmapTestUtil.h"

namespace {

using mdtest::ForOperator;
using mdtest::NumberedBitmap;
using mdtest::SamePixels;

// The four channels all differ, so a swapped channel shows up in a comparison, and the partial
// alpha keeps a blend distinct from a plain copy.
constexpr MColor kBitmapPen(200, 60, 30, 140);

// A drawer over its own copy of a numbered background, and the same background for the expected
// pixels.
struct Scene {
  // Members are initialised in the order they are declared, so target exists before expected is
  // copied from it and before the drawer receives its address. The drawer goes on painting into
  // that address, so a Scene has to stay where it was built.
  explicit Scene(int w = 24, int h = 20) : target(NumberedBitmap(w, h)), expected(target), drawer(&target) {}
  MBitmap target;
  MBitmap expected;
  MDrawerToMBitmap drawer;
};

TEST(DrawerToMBitmap, ClipIsClampedToTheBitmapAndAnEmptyClipStopsDrawing) {
  MBitmap b({100, 50});
  MDrawerToMBitmap d(&b);
  // Clip edges are inclusive: a bitmap of 100 by 50 ends at column 99 and row 49, so an oversized
  // request comes back as 0, 0, 99, 49.
  d.SetClipRect({-5, -5, 10000, 10000});
  EXPECT_EQ(d.GetClipRect(), MRectT<int>(0, 0, 99, 49));
  EXPECT_EQ(d.GetWidth(), 100);
  EXPECT_EQ(d.GetHeight(), 50);

  // Column 200 lies past the last column, 99, so nothing remains of the clip. An empty clip is
  // recognised by right being less than left; the exact numbers are not part of the check.
  d.SetClipRect({200, 10, 300, 20});
  MRectT<int> const clip = d.GetClipRect();
  EXPECT_LT(clip.right, clip.left);
  // The copy is taken just before drawing, so the comparison holds whatever pixels the new bitmap
  // started with.
  const MBitmap before(b);
  d.FillRectangle({0, 0, 99, 49}, MColor(1, 2, 3), MColorOp::Copy);
  d.SetPixel({0, 0}, MColor(1, 2, 3));
  d.FillCircle({50, 25}, 10, MColor(1, 2, 3), MColorOp::AlphaBlend);
  EXPECT_TRUE(SamePixels(b, before));
}

TEST(DrawerToMBitmap, SetPixelWritesTheColourUnblendedInsideTheClipOnly) {
  Scene s;
  // Columns 1 and 11 are each one step outside this clip, while (2, 2) and (10, 10) are its
  // inclusive corners. The alpha values 0 and 70 must arrive unchanged, which shows that the
  // colour is stored and not mixed with the background.
  s.drawer.SetClipRect({2, 2, 10, 10});
  s.drawer.SetPixel({1, 5}, MColor(9, 9, 9));
  s.drawer.SetPixel({11, 5}, MColor(9, 9, 9));
  s.drawer.SetPixel({2, 2}, MColor(10, 20, 30, 0));
  s.drawer.SetPixel({10, 10}, MColor(40, 50, 60, 70));
  s.expected.GetItem(2, 2) = MColor(10, 20, 30, 0);
  s.expected.GetItem(10, 10) = MColor(40, 50, 60, 70);
  EXPECT_TRUE(SamePixels(s.target, s.expected));
}

TEST(DrawerToMBitmap, CopyBlitIgnoresTheOpacity) {
  Scene s;
  MBitmap source = NumberedBitmap(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) source.GetItem(x, y).red = 250;
  // The destination is 4 by 3 pixels and the source is read from (1, 1), so (3, 2) takes source
  // (1, 1) and (6, 4) takes source (4, 3), the last pixel of the 5 by 4 source. An opacity of 0
  // would show if Copy used it.
  s.drawer.BitBlt({3, 2, 6, 4}, source, {1, 1}, 0, MColorOp::Copy);
  s.expected.BitBltFast({3, 2, 6, 4}, source, {1, 1});
  EXPECT_TRUE(SamePixels(s.target, s.expected));
  EXPECT_EQ(s.target.GetItem(3, 2), source.GetItem(1, 1));
}

TEST(DrawerToMBitmap, OpaqueAlphaBlendFillEqualsCopyAndZeroAlphaLowersEachChannelByOne) {
  Scene a, b;
  a.drawer.FillRectangle({2, 3, 9, 7}, MColor(10, 20, 30, 255), MColorOp::AlphaBlend);
  b.drawer.FillRectangle({2, 3, 9, 7}, MColor(10, 20, 30, 255), MColorOp::Copy);
  EXPECT_TRUE(SamePixels(a.target, b.target));
  // Comparing the two scenes alone would also pass if both fills were wrong in the same way, so
  // one pixel is checked against the real colour.
  EXPECT_EQ(a.target.GetItem(2, 3), MColor(10, 20, 30, 255));

  // A blend with alpha 0 is not a no-op: a channel of 7 becomes 6, while 0 stays 0 and alpha is
  // kept. The fill covers the whole scene, and the untouched expected bitmap supplies the old
  // values.
  Scene c;
  c.drawer.FillRectangle({0, 0, 23, 19}, MColor(200, 200, 200, 0), MColorOp::AlphaBlend);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 24; ++x) {
      const MColor d = c.expected.GetItem(x, y);
      // Without the test for zero, 0 - 1 would wrap to 255 in an unsigned char.
      auto down = [](unsigned char v) { return static_cast<unsigned char>(v ? v - 1 : 0); };
      ASSERT_EQ(c.target.GetItem(x, y), MColor(down(d.red), down(d.green), down(d.blue), d.alpha)) << x << "," << y;
    }
}

// Each operator number reaches its own instance of each template: the drawer's result equals the
// template called directly with the matching operator object.
TEST(DrawerToMBitmap, EveryOperatorNumberDrawsThroughItsOwnTemplateInstance) {
  for (int op = 1; op <= 16; ++op) {
    SCOPED_TRACE(op);
    // The lambdas capture nothing, so they convert to plain function pointers. Each pair therefore
    // has to repeat the same coordinates by hand; changing them on one side alone makes the test
    // fail.
    struct Shape {
      char const* name;
      void (*draw)(MDrawer&, int);
      void (*reference)(MBitmap&, int);
    } const shapes[] = {
        {"FillRectangle",
         [](MDrawer& d, int o) {
           d.FillRectangle({-2, 3, 13, 8}, kBitmapPen, o);
         },
         [](MBitmap& b, int o) {
           ForOperator(o, kBitmapPen, [&](auto const& p) {
             // Copy is compared with the separate fast fill, the other operators with one HLine
             // per row. Rows 3 to 8 are inclusive, so six lines are drawn, and the start at column
             // -2 exercises clipping on the left.
             if (o == MColorOp::Copy) {
               b.FillRectangleFast({-2, 3, 13, 8}, kBitmapPen);
             } else {
               for (int y = 3; y <= 8; ++y) b.HLine(-2, y, 13, p);
             }
           });
         }},
        {"Rectangle",
         [](MDrawer& d, int o) {
           d.Rectangle({2, 2, 15, 11}, kBitmapPen, o);
         },
         [](MBitmap& b, int o) { ForOperator(o, kBitmapPen, [&](auto const& p) {
                                   b.Rectangle({2, 2, 15, 11}, p);
                                 }); }},
        {"RoundRectangle",
         [](MDrawer& d, int o) {
           d.RoundRectangle({1, 1, 20, 16}, 5, kBitmapPen, o);
         },
         [](MBitmap& b, int o) {
           ForOperator(o, kBitmapPen, [&](auto const& p) { b.RoundRectangle({1, 1, 20, 16}, 5, p); });
         }},
        {"FillRoundRectangle",
         [](MDrawer& d, int o) {
           d.FillRoundRectangle({1, 1, 20, 16}, 5, kBitmapPen, o);
         },
         [](MBitmap& b, int o) {
           ForOperator(o, kBitmapPen, [&](auto const& p) { b.FillRoundRectangle({1, 1, 20, 16}, 5, p); });
         }},
        {"Circle",
         [](MDrawer& d, int o) {
           d.Circle({10, 9}, 7, kBitmapPen, o);
         },
         [](MBitmap& b, int o) { ForOperator(o, kBitmapPen, [&](auto const& p) {
                                   b.Circle({10, 9}, 7, p);
                                 }); }},
        {"FillCircle",
         [](MDrawer& d, int o) {
           d.FillCircle({10, 9}, 7, kBitmapPen, o);
         },
         [](MBitmap& b, int o) { ForOperator(o, kBitmapPen, [&](auto const& p) {
                                   b.FillCircle({10, 9}, 7, p);
                                 }); }},
        {"Line",
         [](MDrawer& d, int o) {
           d.Line({1, 2}, {20, 15}, {kBitmapPen, o, 1});
         },
         [](MBitmap& b, int o) { ForOperator(o, kBitmapPen, [&](auto const& p) {
                                   b.Line({1, 2}, {20, 15}, p);
                                 }); }},
        {"FillTriangle",
         [](MDrawer& d, int o) {
           d.FillTriangle({1, 1}, {20, 4}, {6, 18}, kBitmapPen, o);
         },
         [](MBitmap& b, int o) {
           ForOperator(o, kBitmapPen, [&](auto const& p) {
             // There is no separate triangle reference: the result must match a polygon fill of
             // the same three corners in the same order.
             b.FillPolygon(MArray<MVector2DT<int>, 3>{{{1, 1}, {20, 4}, {6, 18}}}, p);
           });
         }},
    };
    for (Shape const& shape : shapes) {
      SCOPED_TRACE(shape.name);
      // A new scene for each shape keeps blends from piling up on earlier ones.
      Scene s;
      shape.draw(s.drawer, op);
      shape.reference(s.expected, op);
      EXPECT_TRUE(SamePixels(s.target, s.expected));
      // Guards against a false pass in which drawer and reference both leave the background alone.
      EXPECT_FALSE(SamePixels(s.target, NumberedBitmap(24, 20))) << "nothing drawn";
    }
  }
}

// Blits carry white with the opacity as the operator colour; Copy blits copy.
TEST(DrawerToMBitmap, EveryOperatorNumberBlitsThroughItsOwnTemplateInstance) {
  MBitmap source = NumberedBitmap(9, 7);
  // Blue runs from 90 at x = 0 to 90 + 15 * 8 = 210 at x = 8, so it fits a byte. The mask values
  // below end at 35 * 7 = 245 for the same reason.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) source.GetItem(x, y).blue = static_cast<unsigned char>(90 + 15 * x);
  MAlphaMask mask;
  mask.Create({6, 6});
  for (int i = 0; i < 36; ++i) mask.GetCoverage()[i] = static_cast<unsigned char>(i * 7);
  const MColor white(255, 255, 255, 150);
  for (int op = 1; op <= 16; ++op) {
    SCOPED_TRACE(op);
    Scene s;
    // The order of these calls matters: the mask covers columns 16 to 21 and overlaps the pattern,
    // which ends at column 20. The reference must therefore also draw the mask after the pattern.
    s.drawer.BitBlt({1, 1, 6, 5}, source, {2, 1}, 150, op);
    s.drawer.PatBltFromRect({8, 0, 20, 6}, source, {1, 1, 3, 4}, 150, op);
    s.drawer.StretchBlt({0, 8, 12, 19}, source, {0, 0, 8, 6}, 150, op);
    s.drawer.StretchBltH({13, 8, 18, 19}, source, {1, 1, 7, 3}, 150, op);
    s.drawer.StretchBltV({19, 8, 23, 19}, source, {1, 1, 3, 5}, 150, op);
    s.drawer.AlphaMask({16, 1, 21, 6}, mask, {0, 0}, kBitmapPen, op);
    ForOperator(op, white, [&](auto const& o) {
      if (op == MColorOp::Copy) {
        s.expected.BitBltFast({1, 1, 6, 5}, source, {2, 1});
      } else {
        s.expected.BitBlt({1, 1, 6, 5}, source, {2, 1}, o);
      }
      // The final 8 and 0 are the left and top of the destination, so the drawer has to start the
      // pattern at that corner and not at the bitmap's origin.
      s.expected.PatBltFromRect({8, 0, 20, 6}, source, {1, 1, 3, 4}, o, 8, 0);
      s.expected.StretchBlt({0, 8, 12, 19}, source, 0.0f, 0.0f, 8.0f, 6.0f, o);
      // The stretched axis takes its source range as floats and the other axis as whole pixels, so
      // the float arguments trade places between the H and V calls.
      s.expected.StretchBltH({13, 8, 18, 19}, source, 1.0f, 1, 7.0f, 3, o);
      s.expected.StretchBltV({19, 8, 23, 19}, source, 1, 1.0f, 3, 5.0f, o);
    });
    // The mask takes its colour from the pen, not from white with an opacity, so it needs its own
    // ForOperator call.
    ForOperator(op, kBitmapPen, [&](auto const& o) { s.expected.AlphaMask({16, 1, 21, 6}, mask, {0, 0}, o, 0); });
    EXPECT_TRUE(SamePixels(s.target, s.expected));
  }
}

TEST(DrawerToMBitmap, AStyleDrawerWithATargetDrawsLikeThePlainDrawer) {
  guitest::TestStyle style;
  MControl control(nullptr, "c");
  Scene plain, styled;
  MDrawerUsingStyle<MDrawerToMBitmap> d(control, style);
  // The bitmap is assigned before the clip is set, because a clip is clamped to the size of the
  // target.
  d.targetBitmap = &styled.target;
  d.SetClipRect({2, 2, 15, 12});
  plain.drawer.SetClipRect({2, 2, 15, 12});
  // Both drawers are called through the MDrawer interface with identical arguments. The fill
  // reaches beyond the clip on every side, and the circle then inverts pixels that the fill has
  // already changed, so clip, operator and order all count.
  for (MDrawer* drawer : {static_cast<MDrawer*>(&d), static_cast<MDrawer*>(&plain.drawer)}) {
    drawer->FillRectangle({0, 0, 30, 30}, kBitmapPen, MColorOp::Add);
    drawer->FillCircle({10, 10}, 6, kBitmapPen, MColorOp::Invert);
  }
  EXPECT_EQ(d.GetWidth(), 24);
  EXPECT_TRUE(SamePixels(styled.target, plain.target));
  EXPECT_FALSE(SamePixels(styled.target, styled.expected));
}

TEST(DrawerToMBitmap, OperatorNumbersOutsideTheFamilyDrawNothing) {
  MBitmap source = NumberedBitmap(6, 6);
  MPolygonT<MVector2DT<int>> poly;
  for (MVector2DT<int> v : {MVector2DT<int>(1, 1), MVector2DT<int>(15, 2), MVector2DT<int>(8, 14)}) poly.Add(v);
  // 0 and 17 are the direct neighbours of the valid range 1 to 16, and -1 covers negative numbers.
  for (int op : {0, 17, -1}) {
    SCOPED_TRACE(op);
    // One scene serves all the calls, since none may leave a mark. A failure names the operator
    // but not the call that drew.
    Scene s;
    MDrawer& d = s.drawer;
    d.FillRectangle({0, 0, 10, 10}, kBitmapPen, op);
    d.Rectangle({0, 0, 10, 10}, kBitmapPen, op);
    d.RoundRectangle({0, 0, 20, 15}, 4, kBitmapPen, op);
    d.FillRoundRectangle({0, 0, 20, 15}, 4, kBitmapPen, op);
    d.Circle({10, 10}, 6, kBitmapPen, op);
    d.FillCircle({10, 10}, 6, kBitmapPen, op);
    d.Line({0, 0}, {20, 19}, {kBitmapPen, op, 1});
    d.LineF({0.5, 0}, {20, 18.5}, {kBitmapPen, op, 1});
    d.FillTriangle({1, 1}, {20, 4}, {6, 18}, kBitmapPen, op);
    d.FillPolygon(poly, kBitmapPen, op, {0, 0});
    d.PolyLine(poly, {kBitmapPen, op, 1}, {0, 0});
    d.BitBlt({0, 0, 5, 5}, source, {0, 0}, 255, op);
    d.StretchBlt({0, 0, 15, 15}, source, {0, 0, 5, 5}, 255, op);
    d.PatBltFromRect({0, 0, 15, 15}, source, {0, 0, 2, 2}, 255, op);
    d.FillRectangleGradient({0, 0, 23, 19}, kBitmapPen, MColor(0, 0, 0), MOrientation::Vertical, op);
    EXPECT_TRUE(SamePixels(s.target, s.expected));
  }
}

TEST(DrawerToMBitmap, ConnectedLinesStartWithAMoveAndCountInvalidOperators) {
  const MDrawer::LineParams pen{kBitmapPen, MColorOp::AlphaBlend, 1};
  Scene s;
  s.drawer.LineTo({2, 2}, pen);  // fresh drawer: only a move
  EXPECT_TRUE(SamePixels(s.target, s.expected));
  // The pen was left at (2, 2), so this call draws from there to (15, 9). Blending makes a segment
  // drawn twice visible as well.
  s.drawer.LineTo({15, 9}, pen);
  s.expected.Line({2, 2}, {15, 9}, MColorOpT<MColorOp::AlphaBlend>{kBitmapPen});
  EXPECT_TRUE(SamePixels(s.target, s.expected));

  Scene t;
  t.drawer.LineTo({3, 3}, pen);
  t.drawer.LineFinish();
  t.drawer.LineTo({1, 10}, {kBitmapPen, 0, 1});  // nothing drawn, yet it moves the pen and counts
  EXPECT_TRUE(SamePixels(t.target, t.expected));
  // The line starts at (1, 10), the end point of the call with operator 0. Had that call been
  // ignored, this one would start elsewhere or be no more than a move.
  t.drawer.LineTo({20, 12}, pen);
  t.expected.Line({1, 10}, {20, 12}, MColorOpT<MColorOp::AlphaBlend>{kBitmapPen});
  EXPECT_TRUE(SamePixels(t.target, t.expected));
}

TEST(DrawerToMBitmap, SpanOutlinesDrawAOneRowRectangleTwiceAndNoSides) {
  MColorOpT<MColorOp::Overlay> const overlay{kBitmapPen};
  Scene one;
  // Top and bottom edge are both row 5, so the row is blended twice, as the two identical HLine
  // calls expect. With two rows, as below, each is blended once, and no row is left between them
  // for the sides.
  one.drawer.Rectangle({2, 5, 12, 5}, kBitmapPen, MColorOp::Overlay);
  one.expected.HLine(2, 5, 12, overlay);
  one.expected.HLine(2, 5, 12, overlay);
  EXPECT_TRUE(SamePixels(one.target, one.expected));

  Scene two;
  two.drawer.Rectangle({2, 5, 12, 6}, kBitmapPen, MColorOp::Overlay);
  two.expected.HLine(2, 5, 12, overlay);
  two.expected.HLine(2, 6, 12, overlay);
  EXPECT_TRUE(SamePixels(two.target, two.expected));
}

TEST(DrawerToMBitmap, EmptySourcesDrawNothing) {
  Scene s;
  MBitmap empty;
  // The source rectangles ask for 4 by 4 pixels that the bitmap does not have, so the calls must
  // go by the bitmap's own size and not by the rectangle.
  s.drawer.PatBltFromRect({0, 0, 10, 10}, empty, {0, 0, 3, 3}, 255, MColorOp::AlphaBlend);
  s.drawer.StretchBltH({0, 0, 10, 10}, empty, {0, 0, 3, 3}, 255, MColorOp::AlphaBlend);
  s.drawer.StretchBltV({0, 0, 10, 10}, empty, {0, 0, 3, 3}, 255, MColorOp::AlphaBlend);
  EXPECT_TRUE(SamePixels(s.target, s.expected));
}

TEST(DrawerToMBitmap, HorizontalGraphFillsDownToTheBaselineAndGivesThePolygonBack) {
  MColorOpT<MColorOp::AlphaBlend> const blend{kBitmapPen};
  MPolygonT<MVector2DT<double>> line;
  line.Add({0, 5});

  Scene one(30, 30);
  // A single point spans no width above the baseline, so nothing is filled, and the polygon must
  // still hold just that point.
  one.drawer.PaintHorizontalGraph(line, 20, kBitmapPen, MColorOp::AlphaBlend, {0, 0});
  EXPECT_TRUE(SamePixels(one.target, one.expected));
  EXPECT_EQ(line.GetCount(), 1);

  line.Add({10, 7});
  Scene s(30, 30);
  s.drawer.PaintHorizontalGraph(line, 20, kBitmapPen, MColorOp::AlphaBlend, {2, 1});
  MPolygonT<MVector2DT<double>> quad;
  // The graph is closed by going down from the last point to the baseline and back under the
  // first: (10, 20), then (0, 20). The offset {2, 1} applies to these points too, so the baseline
  // lands on row 21.
  for (MVector2DT<double> v :
       {MVector2DT<double>(0, 5), MVector2DT<double>(10, 7), MVector2DT<double>(10, 20), MVector2DT<double>(0, 20)})
    quad.Add(v);
  s.expected.FillPolygon(quad, {2, 1}, blend);
  EXPECT_TRUE(SamePixels(s.target, s.expected));
  // The caller's polygon must have its two points again, with the old values, and not the four of
  // the filled outline.
  ASSERT_EQ(line.GetCount(), 2);
  EXPECT_EQ(line[0].x, 0);
  EXPECT_EQ(line[1].y, 7);

  // An invalid operator still adds and removes its points.
  s.drawer.PaintHorizontalGraph(line, 20, kBitmapPen, 0, {0, 0});
  EXPECT_EQ(line.GetCount(), 2);
}

TEST(DrawerToMBitmap, IntervalGraphFillsTheBandAndLeavesTheUpperLineAsItWas) {
  MPolygonT<MVector2DT<double>> upper, lower;
  for (MVector2DT<double> v : {MVector2DT<double>(1, 2), MVector2DT<double>(8, 4), MVector2DT<double>(16, 3)})
    upper.Add(v);
  for (MVector2DT<double> v :
       {MVector2DT<double>(1, 12), MVector2DT<double>(6, 15), MVector2DT<double>(11, 13), MVector2DT<double>(16, 17)})
    lower.Add(v);
  Scene s;
  s.drawer.PaintHorizontalIntervalGraph(upper, lower, kBitmapPen, MColorOp::AlphaBlend, {0, 0});
  MPolygonT<MVector2DT<double>> band;
  for (int i = 0; i < 3; ++i) band.Add(upper[i]);
  // The lower line is added backwards, so the outline runs right along the top and returns left
  // along the bottom without crossing itself. The lines may differ in length: 3 + 4 gives 7
  // corners here.
  for (int i = 3; i >= 0; --i) band.Add(lower[i]);
  s.expected.FillPolygon(band, {0, 0}, MColorOpT<MColorOp::AlphaBlend>{kBitmapPen});
  EXPECT_TRUE(SamePixels(s.target, s.expected));
  EXPECT_EQ(upper.GetCount(), 3);
  EXPECT_EQ(upper[2].x, 16);
  EXPECT_EQ(lower.GetCount(), 4);
}

TEST(DrawerToMBitmap, WithoutATargetNothingIsDrawnAndTheDrawerHasNoArea) {
  MDrawerToMBitmap d;
  MBitmap source = NumberedBitmap(4, 4);
  MPolygonT<MVector2DT<double>> line;
  line.Add({0, 0});
  line.Add({5, 5});
  EXPECT_EQ(d.GetWidth(), 0);
  EXPECT_EQ(d.GetHeight(), 0);
  MRectT<int> const clip = d.GetClipRect();
  EXPECT_LT(clip.right, clip.left);
  // Setting a clip cannot give a drawer without a bitmap an area to draw on, so the calls that
  // follow must still do nothing.
  d.SetClipRect({0, 0, 10, 10});
  d.FillRectangle({0, 0, 5, 5}, kBitmapPen, MColorOp::Copy);
  // Copy and Add are both tried because a Copy fill is matched to a different raster routine than
  // the other operators.
  d.FillRectangle({0, 0, 5, 5}, kBitmapPen, MColorOp::Add);
  d.BitBlt({0, 0, 3, 3}, source, {0, 0}, 255, MColorOp::Copy);
  d.LineTo({1, 1}, {kBitmapPen, 1, 1});
  // The first LineTo just moves the pen, so a second one is needed to reach the drawing of a
  // segment.
  d.LineTo({3, 1}, {kBitmapPen, 1, 1});
  d.SetPixel({0, 0}, kBitmapPen);
  d.FillRectangleGradient({0, 0, 5, 5}, kBitmapPen, kBitmapPen, MOrientation::Vertical, 1);
  d.PaintHorizontalGraph(line, 9, kBitmapPen, 1, {0, 0});
  // The polygon must be handed back with its two points even when there is nothing to paint on.
  EXPECT_EQ(line.GetCount(), 2);
}

}  // namespace
