/*
 * These tests drive a zoomer directly and compare its position and page size with worked numbers,
 * without a modal loop. The visible part runs from Pos to Pos + PageSize and has to stay between
 * Minimum and Maximum, with the page no smaller than MinimalPageSize. Buttons, scroll bar, output
 * pointers and saved state are then checked against those values.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/MEventBase.h"
#include "gui/MXmlLoader.h"
#include "io/MXmlItem.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/ValueTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MScrollBar.h"
#include "widgets/MZoomer.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

using valuetest::Parse;

// Counts notifications and ignores their parameters.
class ZoomerListener : public MEventTarget {
public:
  void OnChange(MOnNotifyParams&) { ++changes; }
  int changes = 0;
};

class ZoomerTest : public guitest::HeadlessFixture<> {
protected:
  MZoomer& Make(double minimum, double maximum, double minimalPage) {
    return *new MZoomer(&window, MString("z"), MOrientation::Horizontal, minimum, maximum, 7, minimalPage);
  }
  MControl window{nullptr, MString("w")};
};

// The steps share one zoomer, so each starts from the result of the one before and their order
// matters. Zooming in multiplies the page by 0.8 and zooming out divides by it. From 0..1 the
// middle 0.5 stays put, giving position 0.5 - 0.4 = 0.1. At the point 0.25 a quarter of the page
// stays to its left, giving 0.25 - 0.25 * 0.8 = 0.05.
TEST_F(ZoomerTest, ZoomingKeepsTheMiddleOrThePointAndStopsAtTheEnds) {
  MZoomer& z = Make(0, 1, 0.1);
  struct Step {
    char const* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*act)(MZoomer&);
    double pos, page;
  } const steps[] = {
      {"in", [](MZoomer& x) { x.ZoomIn(0); }, 0.1, 0.8},
      {"in again", [](MZoomer& x) { x.ZoomIn(0); }, 0.18, 0.64},
      {"out", [](MZoomer& x) { x.ZoomOut(0); }, 0.1, 0.8},
      {"out again", [](MZoomer& x) { x.ZoomOut(0); }, 0, 1},
      {"out past the range", [](MZoomer& x) { x.ZoomOut(0); }, 0, 1},
      {"in at 0.25", [](MZoomer& x) { x.ZoomInAtPos(0.25, 0); }, 0.05, 0.8},
      {"out at 0.25", [](MZoomer& x) { x.ZoomOutAtPos(0.25, 0); }, 0, 1},
      {"page below the minimum", [](MZoomer& x) { x.SetPageSize(0.01, 0); }, 0, 0.1},
      {"position past the end", [](MZoomer& x) { x.SetPosition(5, 0); }, 0.9, 0.1},
      {"default", [](MZoomer& x) { x.ZoomDefault(0); }, 0, 1},
  };
  for (Step const& s : steps) {
    s.act(z);
    // Repeated scaling by 0.8 is not exact in binary, hence the small tolerance.
    EXPECT_NEAR(z.Pos, s.pos, 1e-12) << s.name;
    EXPECT_NEAR(z.PageSize, s.page, 1e-12) << s.name;
  }
}

TEST_F(ZoomerTest, ButtonsAndBarAreEnabledOnlyWhereTheyCanZoomOrScroll) {
  MZoomer& z = Make(0, 1, 0.1);
  ASSERT_NE(z.ZoomInControl, nullptr);
  EXPECT_TRUE(z.ZoomInControl->IsEnabled());
  EXPECT_FALSE(z.ZoomOutControl->IsEnabled()) << "at the full range";
  EXPECT_FALSE(z.ZoomDefaultControl->IsEnabled());
  EXPECT_FALSE(z.ScrollBar->IsEnabled()) << "nothing to scroll: no locator";
  // A page of 0.1 equals the minimum, so zooming in is exhausted while zooming out and scrolling
  // become possible.
  z.SetPageSize(0.1, 0);
  EXPECT_FALSE(z.ZoomInControl->IsEnabled()) << "at the minimal page";
  EXPECT_TRUE(z.ZoomOutControl->IsEnabled());
  EXPECT_TRUE(z.ZoomDefaultControl->IsEnabled());
  EXPECT_TRUE(z.ScrollBar->IsEnabled());
  z.ZoomDefault(0);
  EXPECT_FALSE(z.ScrollBar->IsEnabled());
  // The layouts put the buttons in the order default, out, in.
  ASSERT_EQ(z.Layouts.GetCount(), 3);
  EXPECT_EQ(Text(z.Layouts[0]->Controls[0]->ID), "ZoomDefault");
  EXPECT_EQ(Text(z.Layouts[2]->Controls[0]->ID), "ZoomIn");
}

// The bar is the zoomer's client-layout control, not a free child: a zoomer laid out wide can
// shrink again to the bar's and the buttons' minimum.
TEST_F(ZoomerTest, AZoomerLaidOutWideCanShrinkAgain) {
  MZoomer& z = Make(0, 1, 0.1);
  z.DetectMinimalSize();
  // Taken before widening, as the reference for the second measurement.
  int const minimum = z.MinimalSize.x;
  z.SetSize(MVector2DT<int>(minimum + 400, z.MinimalSize.y));
  z.ExecuteLayout();
  // Proves that the bar really took up the extra width; otherwise the unchanged minimum below
  // would show nothing.
  ASSERT_GE(z.ScrollBar->Size.x, 400);
  z.DetectMinimalSize();
  EXPECT_EQ(z.MinimalSize.x, minimum);
  EXPECT_TRUE(z.ScrollBar->Flags.IsClientLayout);
}

TEST_F(ZoomerTest, TheBarShowsThePageAndMovesThePosition) {
  MZoomer& z = Make(10, 20, 0.1);
  double position = 0, end = 0;
  z.PositionOutput = &position;
  z.EndOutput = &end;
  ZoomerListener listener;
  z.OnChange.Add(&listener, &ZoomerListener::OnChange);
  // The bar works on a scale of 0 to BarRange. Position 12 in 10..20 maps to (12 - 10) / 10 = 0.2
  // of it, and the page of 2 to 2 / 10 = 0.2. The end output is 12 + 2 = 14.
  z.SetAll(10, 20, 12, 2, 0);
  MScrollBar& bar = *z.ScrollBar;
  EXPECT_EQ(bar.Maximum, MZoomer::BarRange);
  EXPECT_NEAR(double(bar.Pos) / MZoomer::BarRange, 0.2, 1e-9);
  EXPECT_NEAR(double(bar.PageSize) / MZoomer::BarRange, 0.2, 1e-9);
  // One step is 15 percent of the page, cut to a whole bar unit.
  EXPECT_EQ(bar.Step, static_cast<int>(0.15 * 0.2 * MZoomer::BarRange));
  EXPECT_EQ(position, 12);
  EXPECT_EQ(end, 14);
  bar.ScrollHome(1);
  // Pending events run here, so the checks below see how the zoomer followed its bar back to the
  // minimum of 10.
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(z.Pos, 10);
  EXPECT_EQ(position, 10);
  // A lower bound, since the count also includes any notification from SetAll.
  EXPECT_GE(listener.changes, 1);
  // A range without extent maps with the factor 1 and leaves no NaN in the bar.
  z.SetAll(5, 5, 5, 0, 0);
  EXPECT_EQ(bar.Pos, 0);
}

TEST_F(ZoomerTest, DefinitionUsesPositionAndSavedStateUsesPos) {
  RegisterWidgets();
  RegisterXmlKeywords();
  MXmlItem item;
  Parse(item, R"(<zoomer id="zx" vertical="0" mmin="0" mmax="100" minpagesize="5" pagesize="50" position="30"/>)");
  MControl::XmlLoader.GetCreator(item)->Create(window, item, 0);
  // The created control is fetched as the window's last child.
  auto* z = dynamic_cast<MZoomer*>(window.Children[window.Children.GetCount() - 1]);
  ASSERT_NE(z, nullptr);
  ASSERT_NE(z->ScrollBar, nullptr);
  EXPECT_EQ(z->ScrollBar->GetOrientation(), MOrientation::Horizontal);
  EXPECT_EQ(z->Pos, 30);
  EXPECT_EQ(z->PageSize, 50);
  EXPECT_EQ(z->MinimalPageSize, 5);
  EXPECT_NE(z->ZoomDefaultControl, nullptr);

  MXmlItem state;
  z->SaveState(state);
  EXPECT_TRUE(state.HasAttribute(MString("pos")));
  EXPECT_FALSE(state.HasAttribute(MString("position")));
  // This zoomer starts with the range 0..1, so the values compared below can only come from the
  // loaded state.
  MZoomer& other = Make(0, 1, 0.1);
  other.LoadState(state);
  EXPECT_EQ(other.Minimum, 0);
  EXPECT_EQ(other.Maximum, 100);
  EXPECT_EQ(other.Pos, 30);
  EXPECT_EQ(other.PageSize, 50);
  MXmlItem partial;
  Parse(partial, R"(<state pos="60"/>)");
  // Attributes missing from a state keep their current values: the range stays 0..100 and the page
  // 50, and 60 is cut to 100 - 50.
  other.LoadState(partial);
  EXPECT_EQ(other.Pos, 50) << "the page stays 50, so the position stops at 50";
}

}  // namespace
