/*
 * Tests how drawers pass work and questions along a chain: a drawer with a parent shifts
 * coordinates by its origin and hands the call on until one draws into a bitmap. Most drawing
 * tests paint twice, once through the chain and once directly at the expected place, and compare
 * all pixels. Others check that style questions arrive with the right control and state, that
 * drawers without parent or target answer but draw nothing, and that the clip guard restores the
 * clip. Control state and clip are shared along the chain, so setting them on a sub-drawer also
 * changes its parent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "draw/MFont.h"
#include "gui/MControl.h"
#include "raster/MPolygons.h"
#include "tests/draw/DrawerTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MBitmapTestUtil.h"
#include "tests/support/MFontTestUtil.h"

namespace {

using mdtest::NumberedBitmap;
using mdtest::SamePixels;

// The alpha of 180 lets the background show through when blending, so drawing twice or in a wrong
// place changes the pixels.
constexpr MColor kPen(30, 160, 90, 180);

// A style that answers from its own objects and remembers what it was asked.
class QueryStyle : public guitest::TestStyle {
public:
  MAlphaMask* GetIcon(MStdIcon::Enum e, MControl* c, MControlState::Set s) override {
    Note(int(e), c, s);
    return &icon;
  }
  MBitmap* GetBitmap(MStdBitmap::Enum e, MControl* c, MControlState::Set s) override {
    Note(int(e), c, s);
    return &bitmap;
  }
  MFont* GetFont(MStdFont::Enum e, MControl* c, MControlState::Set s) override {
    Note(int(e), c, s);
    return &font;
  }
  // Packs the requested colour into blue and the state into alpha, so the returned colour alone
  // shows what the style was asked.
  MColor GetColor(MStdColor::Enum e, MControl* c, MControlState::Set s) override {
    Note(int(e), c, s);
    return MColor(1, 2, static_cast<unsigned char>(e), static_cast<unsigned char>(s));
  }
  // Reports the incoming red as the asked value and changes only blue, which proves that the
  // colour travels in and the altered one travels back.
  MColor AdjustColor(MColor color, MControl* c, MControlState::Set s) override {
    Note(color.red, c, s);
    color.blue = 77;
    return color;
  }
  int GetTextShadowAlpha(MControl&) override { return shadow; }

  void Note(int value, MControl* c, MControlState::Set s) {
    lastValue = value;
    lastControl = c;
    lastState = s;
  }

  MAlphaMask icon;
  MBitmap bitmap;
  MFont font;
  int shadow = 120;
  // The starting values of -100 and -1 match no question asked in these tests, so an answer that
  // bypassed the style is noticed.
  int lastValue = -100;
  MControl* lastControl = nullptr;
  MControlState::Set lastState = -1;
};

// The size is what remains of the parent after the origin: 100 - 10 = 90 and 50 - 5 = 45. An
// explicit size, as for the last drawer, replaces this calculation.
TEST(Drawer, SubDrawerSizeFollowsTheParentUnlessOverridden) {
  MBitmap b({100, 50});
  MDrawerToMBitmap root(&b);
  MDrawer sub(&root, {10, 5});
  EXPECT_EQ(sub.GetWidth(), 90);
  EXPECT_EQ(sub.GetHeight(), 45);
  b.Create({40, 30});  // asked again on every call
  EXPECT_EQ(sub.GetWidth(), 30);
  EXPECT_EQ(sub.GetHeight(), 25);
  MDrawer fixed(&root, {10, 5}, {7, 8});
  EXPECT_EQ(fixed.GetWidth(), 7);
  EXPECT_EQ(fixed.GetHeight(), 8);
}

// Adding the origin gives -10, 7, 510, 35, which the root cuts to its bitmap as 0, 7, 99, 35.
// Reading subtracts the origin again, so the result is the clip in force and not the one
// requested.
TEST(Drawer, ClipRectangleIsTranslatedBothWaysAndKeptAsTheFinalDrawerKeptIt) {
  MBitmap b({100, 50});
  MDrawerToMBitmap root(&b);
  MDrawer sub(&root, {10, 5});
  sub.SetClipRect({-20, 2, 500, 30});
  EXPECT_EQ(root.GetClipRect(), MRectT<int>(0, 7, 99, 35));
  EXPECT_EQ(sub.GetClipRect(), MRectT<int>(-10, 2, 89, 30));
}

// Every operation drawn through a sub-drawer lands where the same operation drawn straight into
// the bitmap with the origin added lands.
TEST(Drawer, ForwardedOperationsAddTheOriginAndANegativeOriginMovesUpAndLeft) {
  MBitmap source = NumberedBitmap(6, 5);
  MAlphaMask mask;
  mask.Create({4, 4});
  for (int i = 0; i < 16; ++i) mask.GetCoverage()[i] = static_cast<unsigned char>(i * 16);
  MPolygonT<MVector2DT<int>> poly;
  for (MVector2DT<int> v : {MVector2DT<int>(2, 2), MVector2DT<int>(14, 4), MVector2DT<int>(6, 13)}) poly.Add(v);
  MPolygonT<MVector2DT<double>> graph;
  graph.Add({1.5, 3});
  graph.Add({12, 6.5});

  // Runs one fixed list of operations with every coordinate moved by o. The sub-drawer gets o = 0
  // and has to add its origin itself, while the direct drawer gets the origin as o.
  auto paint = [&](MDrawer& d, MVector2DT<int> o) {
    auto at = [&](int x, int y) { return MVector2DT<int>(x + o.x, y + o.y); };
    auto rect = [&](int l, int t, int r, int b) { return MRectT<int>(l + o.x, t + o.y, r + o.x, b + o.y); };
    const MDrawer::LineParams pen{kPen, MColorOp::AlphaBlend, 1};
    d.FillRectangle(rect(1, 1, 6, 4), kPen, MColorOp::AlphaBlend);
    d.Rectangle(rect(3, 8, 12, 14), kPen, MColorOp::Add);
    d.BitBlt(rect(15, 2, 19, 5), source, {1, 0}, 200, MColorOp::AlphaBlend);
    d.AlphaMask(rect(8, 15, 11, 18), mask, {0, 0}, kPen, MColorOp::AlphaBlend);
    d.StretchBlt(rect(18, 10, 26, 18), source, {0, 0, 5, 4}, 255, MColorOp::AlphaBlend);
    d.Line(at(0, 19), at(20, 12), pen);
    d.LineF({0.5 + o.x, 2.25 + o.y}, {22.0 + o.x, 17.5 + o.y}, pen);
    d.FillCircle(at(22, 5), 4, kPen, MColorOp::AlphaBlend);
    d.FillRoundRectangle(rect(12, 14, 20, 20), 3, kPen, MColorOp::Invert);
    d.FillTriangle(at(1, 10), at(6, 12), at(2, 19), kPen, MColorOp::Subtract);
    // The points are passed unshifted and the last argument carries the offset, because the
    // polygon is shared by all runs.
    d.FillPolygon(poly, kPen, MColorOp::AlphaBlend, at(0, 0));
    d.PaintHorizontalGraph(graph, 9, kPen, MColorOp::AlphaBlend, at(0, 0));
    d.SetPixel(at(27, 1), MColor(1, 2, 3, 4));
    d.LineFinish();
    d.LineTo(at(4, 20), pen);
    d.LineTo(at(24, 21), pen);
  };
  // The negative origin pushes some shapes over the left and top edges, so clipping is compared as
  // well.
  for (MVector2DT<int> origin : {MVector2DT<int>(3, 2), MVector2DT<int>(-3, -2)}) {
    SCOPED_TRACE(origin.x);
    // Both bitmaps start with the same pattern, since blending and inverting depend on what lies
    // underneath.
    MBitmap viaSub = NumberedBitmap(30, 24), direct = NumberedBitmap(30, 24);
    MDrawerToMBitmap root(&viaSub), plain(&direct);
    MDrawer sub(&root, origin);
    paint(sub, {0, 0});
    paint(plain, origin);
    EXPECT_TRUE(SamePixels(viaSub, direct));
    EXPECT_EQ(poly[1].x, 14);  // the polygon itself is never shifted
    EXPECT_EQ(graph.GetCount(), 2);
  }
}

// One overloaded call must choose by image type: a bitmap is copied with an opacity, a mask is
// painted in a colour.
TEST(Drawer, BitBltImageDrawsExactlyWhatBitBltAndAlphaMaskDraw) {
  MBitmap source = NumberedBitmap(6, 5);
  MAlphaMask mask;
  mask.Create({5, 5});
  for (int i = 0; i < 25; ++i) mask.GetCoverage()[i] = static_cast<unsigned char>(i * 10);
  MBitmap a = NumberedBitmap(20, 20), b = NumberedBitmap(20, 20);
  MDrawerToMBitmap da(&a), db(&b);
  MDrawer subA(&da, {2, 3}), subB(&db, {2, 3});
  subA.BitBltImage({1, 1, 5, 4}, source, {1, 1}, 150, MColorOp::AlphaBlend);
  subB.BitBlt({1, 1, 5, 4}, source, {1, 1}, 150, MColorOp::AlphaBlend);
  subA.BitBltImage({7, 7, 11, 11}, mask, {0, 0}, kPen, MColorOp::AlphaBlend);
  subB.AlphaMask({7, 7, 11, 11}, mask, {0, 0}, kPen, MColorOp::AlphaBlend);
  EXPECT_TRUE(SamePixels(a, b));
  // Without this check the test would also pass if neither side had drawn anything.
  EXPECT_FALSE(SamePixels(a, NumberedBitmap(20, 20)));
}

// AlignedTextOut adds the calling drawer's origin and the base passes the text rectangle on
// unchanged, so a sub-drawer inside a sub-drawer places text by its own origin only.
TEST(Drawer, NestedSubDrawersPlaceTextByTheOuterOriginOnly) {
  MFontLibrary::Start();
  MFont font;
  mdtest::LoadFixtureFont(font, 14);
  MBitmap nested = NumberedBitmap(60, 30), direct = NumberedBitmap(60, 30);
  MDrawerToMBitmap root(&nested), plain(&direct);
  MDrawer inner(&root, {5, 3});
  MDrawer outer(&inner, {7, 4});
  outer.AlignedTextOut(font, {0, 0, 40, 20}, MString("Ab"), 0, MColor(0, 0, 0), MColorOp::AlphaBlend);
  // Only the outer origin counts: 0 + 7, 0 + 4, 40 + 7 and 20 + 4. The inner origin 5, 3 is left
  // out.
  plain.AlignedTextOut(font, {7, 4, 47, 24}, MString("Ab"), 0, MColor(0, 0, 0), MColorOp::AlphaBlend);
  EXPECT_TRUE(SamePixels(nested, direct));
  EXPECT_FALSE(SamePixels(nested, NumberedBitmap(60, 30)));

  MBitmap filled = NumberedBitmap(60, 30), filledDirect = NumberedBitmap(60, 30);
  MDrawerToMBitmap root2(&filled), plain2(&filledDirect);
  MDrawer inner2(&root2, {5, 3});
  MDrawer outer2(&inner2, {7, 4});
  outer2.FillRectangle({0, 0, 3, 3}, kPen, MColorOp::AlphaBlend);
  // Filling, unlike text, adds up both origins: 5 + 7 = 12 and 3 + 4 = 7 for the top left corner.
  plain2.FillRectangle({12, 7, 15, 10}, kPen, MColorOp::AlphaBlend);
  EXPECT_TRUE(SamePixels(filled, filledDirect));
}

TEST(Drawer, WithoutAParentNothingIsDrawnAndTheDrawerHasNoArea) {
  MDrawer orphan;
  MBitmap source = NumberedBitmap(3, 3);
  MPolygonT<MVector2DT<int>> poly;
  poly.Add({0, 0});
  EXPECT_EQ(orphan.GetWidth(), 0);
  EXPECT_EQ(orphan.GetHeight(), 0);
  MRectT<int> const clip = orphan.GetClipRect();
  // Right edges are inclusive, so an empty clip needs right below left; equal values would still
  // leave one column.
  EXPECT_LT(clip.right, clip.left);
  // These calls have no result to compare; they only have to return normally when there is nowhere
  // to forward to.
  orphan.SetClipRect({0, 0, 5, 5});
  orphan.FillRectangle({0, 0, 5, 5}, kPen, 1);
  orphan.BitBltImage({0, 0, 2, 2}, source, {0, 0}, 255, 1);
  orphan.LineTo({1, 1}, {kPen, 1, 1});
  orphan.FillPolygon(poly, kPen, 1, {0, 0});
  orphan.SetPixel({0, 0}, kPen);
  orphan.FillRectangleGradientFull({0, 0, 5, 5}, kPen, MColor(), MGradientType::VerticalDouble, 1);
  EXPECT_EQ(orphan.GetControlState(), 0);
  EXPECT_EQ(orphan.AdjustColor(kPen), kPen);
}

TEST(DrawerUsingStyle, StyleQueriesCarryTheControlAndTheDrawersState) {
  QueryStyle style;
  MControl control(nullptr, "c");
  control.Font = MStdFont::Large2;
  MDrawerUsingStyle<MDrawer> d(control, style);
  // The drawer starts with the control's state, but from the next line on it carries its own,
  // whatever the control says.
  EXPECT_EQ(d.GetControlState(), control.GetControlState());
  d.SetControlState(MControlState::Clicked | MControlState::Enabled);

  EXPECT_EQ(d.GetIcon(MStdIcon::Enum(3)), &style.icon);
  EXPECT_EQ(style.lastValue, 3);
  EXPECT_EQ(style.lastControl, &control);
  EXPECT_EQ(style.lastState, 9);
  EXPECT_EQ(d.GetBitmap(MStdBitmap::Question), &style.bitmap);
  EXPECT_EQ(style.lastValue, int(MStdBitmap::Question));
  EXPECT_EQ(d.GetColor(MStdColor::Blue), MColor(1, 2, MStdColor::Blue, 9));
  EXPECT_EQ(d.AdjustColor(MColor(50, 0, 0)), MColor(50, 0, 77));
  EXPECT_EQ(style.lastValue, 50);

  // A font number of -1 stands for the font set on the control, here Large2. Once the control is
  // removed below, the same request falls back to font 0.
  EXPECT_EQ(d.GetFont(MStdFont::Enum(-1)), &style.font);
  EXPECT_EQ(style.lastValue, int(MStdFont::Large2));
  d.GetFont(MStdFont::Small);
  EXPECT_EQ(style.lastValue, int(MStdFont::Small));
  d.styledControl = nullptr;
  d.GetFont(MStdFont::Enum(-1));
  EXPECT_EQ(style.lastValue, 0);
  EXPECT_EQ(style.lastControl, nullptr);

  // Metrics and units are asked without control and state.
  EXPECT_EQ(d.GetMetrics(MStyleMetrics::Enum(0)), 4);
  EXPECT_EQ(d.ConvertStandardX(5), 10);
  EXPECT_EQ(d.ConvertStandardY(-3), -6);
  EXPECT_EQ(style.lastValue, 0);

  // A sub-drawer over the style drawer asks through it.
  MDrawer sub(&d, {4, 4});
  // The alpha of 9 shows that the state set on the parent is still used, even though its control
  // was removed.
  EXPECT_EQ(sub.GetColor(MStdColor::Red), MColor(1, 2, MStdColor::Red, 9));
  // Setting the state goes up the chain too, so the parent reports 2 afterwards.
  sub.SetControlState(2);
  EXPECT_EQ(d.GetControlState(), 2);
}

// The strength is read from a newly built drawer each time, so the flag has to be set before the
// drawer is constructed.
TEST(DrawerUsingStyle, TextShadowStrengthComesFromTheStyleOnlyWhenTheControlAsksForIt) {
  QueryStyle style;
  MControl control(nullptr, "c");
  control.Flags.TextShadow = true;
  EXPECT_EQ(MDrawerUsingStyle<MDrawerToMBitmap>(control, style).textShadowStrength, 120);
  control.Flags.TextShadow = false;
  EXPECT_EQ(MDrawerUsingStyle<MDrawerToMBitmap>(control, style).textShadowStrength, 0);
}

// The renderers hand out style drawers with no parent and no target for measuring.
TEST(DrawerUsingStyle, MeasuringDrawersAnswerQueriesAndDrawNothing) {
  QueryStyle style;
  MControl control(nullptr, "c");
  MDrawerUsingStyle<MDrawerToMBitmap> software(control, style);
  MDrawerUsingStyle<MDrawer> forwarding(control, style);
  // Both kinds are used through the base pointer, as measuring code that knows only the general
  // drawer would do.
  for (MDrawer* d : {static_cast<MDrawer*>(&software), static_cast<MDrawer*>(&forwarding)}) {
    EXPECT_EQ(d->GetWidth(), 0);
    EXPECT_EQ(d->GetHeight(), 0);
    EXPECT_LT(d->GetClipRect().right, d->GetClipRect().left);
    d->FillRectangle({0, 0, 9, 9}, kPen, MColorOp::Copy);
    d->FillCircle({3, 3}, 3, kPen, MColorOp::AlphaBlend);
    d->AlignedTextOut(style.font, {0, 0, 9, 9}, MString("x"), 0, kPen, 1);
    EXPECT_EQ(d->GetFont(MStdFont::Bold), &style.font);
  }
}

TEST(ClipRect, NarrowsTheClipForItsScopeAndRestoresIt) {
  MBitmap b({100, 50});
  MDrawerToMBitmap d(&b);
  d.SetClipRect({10, 10, 80, 40});
  {
    MClipRect clip(d);
    // The second argument asks for intersection with the clip found at construction: 10, 10, 80,
    // 40 and 0, 0, 30, 20 share 10, 10, 30, 20.
    clip.Set({0, 0, 30, 20}, 1);
    EXPECT_FALSE(clip.Empty);
    EXPECT_EQ(d.GetClipRect(), MRectT<int>(10, 10, 30, 20));
    // Empty must be tested before drawing, because the drawer keeps its previous clip and would
    // still paint there.
    clip.Set({90, 0, 95, 5}, 1);  // outside the remembered clip: only marks itself empty
    EXPECT_TRUE(clip.Empty);
    EXPECT_EQ(d.GetClipRect(), MRectT<int>(10, 10, 30, 20));
    clip.Set({0, 0, 95, 45}, 0);  // without intersection the rectangle itself
    EXPECT_FALSE(clip.Empty);
    EXPECT_EQ(d.GetClipRect(), MRectT<int>(0, 0, 95, 45));
  }
  EXPECT_EQ(d.GetClipRect(), MRectT<int>(10, 10, 80, 40));

  d.SetClipRect({0, 0, 99, 49});
  {
    MClipRect clip(d);
    clip.Set({200, 0, 300, 5}, 1);
    EXPECT_TRUE(clip.Empty);
    // The guard restores only if one of its own Set calls reached the drawer. This clip, set
    // behind its back, therefore survives the end of the scope.
    d.SetClipRect({1, 1, 2, 2});  // nothing was set through the guard: nothing to restore
  }
  EXPECT_EQ(d.GetClipRect(), MRectT<int>(1, 1, 2, 2));
}

}  // namespace
