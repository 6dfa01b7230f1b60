// Where the scroller puts its bars and its visible content area.
#include <gtest/gtest.h>

#include "tests/widgets/WidgetWindowTest.h"
#include "widgets/MPanel.h"
#include "widgets/MScrollBar.h"
#include "widgets/MScroller.h"

namespace {

// Bars of a fixed thickness, the scroller's spacing `gap` and a general layout space that must
// not reach the scroller's bars.
class BarStyle : public guitest::TestStyle {
public:
  BarStyle() { scale = 1; }
  int GetMetrics(MStyleMetrics::Enum metric) override {
    if (metric == MStyleMetrics::ScrollerLayoutSpace) return gap;
    return metric == MStyleMetrics::DefLayoutSpace ? 5 : 0;
  }
  MVector2DT<int> GetMinimalClientSize(MControl& c) override {
    if (c.ControlType == MControlType::HScrollBar) return MVector2DT<int>(0, thickness);
    if (c.ControlType == MControlType::VScrollBar) return MVector2DT<int>(thickness, 0);
    return minimalClient;
  }
  int gap = 1;
  int thickness = 12;
};

class ScrollerTest : public widgettest::WindowTest<BarStyle> {
protected:
  MScroller* Make(MOrientation::Set bars, MVector2DT<int> content) {
    auto* scroller = new MScroller(&window, MString("sc"), bars);
    new MSpacer(scroller->Container, MString("content"), content);
    return scroller;
  }
  void Place(MControl& c, int w, int h) {
    window.Flags.WindowInitialized = true;
    c.DetectMinimalSize();
    c.Position = MVector2DT<int>(0, 0);
    c.Size = MVector2DT<int>(w, h);
    c.InitializeAllControls();
  }
  static MRectT<int> RectOf(MControl const& c) {
    return MRectT<int>(c.Position.x, c.Position.y, c.Position.x + c.Size.x - 1, c.Position.y + c.Size.y - 1);
  }
};

// The bars lie against the scroller's edges at the style's thickness, and the visible content area
// stops "scrollerlayoutspace" pixels before each shown bar.
TEST_F(ScrollerTest, BarsLieAtTheEdgesAndTheSpacingSeparatesThemFromTheContent) {
  struct Case {
    MOrientation::Set bars;
    int gap;
    MRectT<int> client, hbar, vbar;  // an empty bar rectangle: that bar is hidden
  };
  MRectT<int> const none(0, 0, -1, -1);
  Case const cases[] = {
      {3, 1, MRectT<int>(0, 0, 106, 86), MRectT<int>(0, 88, 107, 99), MRectT<int>(108, 0, 119, 87)},
      {3, 4, MRectT<int>(0, 0, 103, 83), MRectT<int>(0, 88, 107, 99), MRectT<int>(108, 0, 119, 87)},
      {3, 0, MRectT<int>(0, 0, 107, 87), MRectT<int>(0, 88, 107, 99), MRectT<int>(108, 0, 119, 87)},
      {2, 3, MRectT<int>(0, 0, 104, 99), none, MRectT<int>(108, 0, 119, 99)},
      {1, 3, MRectT<int>(0, 0, 119, 84), MRectT<int>(0, 88, 119, 99), none},
      {0, 3, MRectT<int>(0, 0, 119, 99), none, none},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "bars " << int(c.bars) << " gap " << c.gap);
    style.gap = c.gap;
    MScroller* scroller = Make(c.bars, MVector2DT<int>(50, 40));
    Place(*scroller, 120, 100);
    MRectT<int> const client = scroller->ClientRect;
    EXPECT_EQ(client.left, c.client.left);
    EXPECT_EQ(client.top, c.client.top);
    EXPECT_EQ(client.right, c.client.right);
    EXPECT_EQ(client.bottom, c.client.bottom);
    for (auto [bar, expected] : {std::pair{scroller->HScrollBar, c.hbar}, std::pair{scroller->VScrollBar, c.vbar}}) {
      EXPECT_EQ(bar->Flags.Visible, expected.right >= expected.left);
      if (!bar->Flags.Visible) continue;
      MRectT<int> const r = RectOf(*bar);
      EXPECT_EQ(r.left, expected.left);
      EXPECT_EQ(r.top, expected.top);
      EXPECT_EQ(r.right, expected.right);
      EXPECT_EQ(r.bottom, expected.bottom);
    }
    // The container starts at the visible area and covers it.
    EXPECT_EQ(scroller->Container->TotalPosition.x, scroller->TotalPosition.x + client.left);
    EXPECT_EQ(scroller->Container->TotalPosition.y, scroller->TotalPosition.y + client.top);
    EXPECT_EQ(scroller->Container->Size.x, client.right - client.left + 1);
    EXPECT_EQ(scroller->Container->Size.y, client.bottom - client.top + 1);
  }
}

// At its minimal size the scroller still shows its content whole beside a single bar: the
// spacing counts in the minimal size.
TEST_F(ScrollerTest, MinimalSizeKeepsTheSpacingBesideASingleBar) {
  style.gap = 3;
  MVector2DT<int> const content(50, 40);
  for (MOrientation::Set bars : {MOrientation::Set(MOrientation::Vertical), MOrientation::Set(MOrientation::Horizontal)}) {
    SCOPED_TRACE(int(bars));
    MScroller* scroller = Make(bars, content);
    scroller->DetectMinimalSize();
    bool const vertical = bars == MOrientation::Vertical;
    MVector2DT<int> const minimal = scroller->MinimalSize;
    EXPECT_EQ(vertical ? minimal.x : minimal.y, (vertical ? content.x : content.y) + 12 + 3);
    Place(*scroller, minimal.x + (vertical ? 0 : 30), minimal.y + (vertical ? 30 : 0));
    MControl const& container = *scroller->Container;
    EXPECT_EQ(vertical ? container.Size.x : container.Size.y, vertical ? container.MinimalSize.x : container.MinimalSize.y);
  }
}

}  // namespace
