/*
 * Checks a scroll bar's clamping, input handling, locator geometry, cursors, and loading and
 * saving of state. Most tests build a vertical bar under a bare root control, feed it events or
 * mouse positions directly, and compare the resulting position. Two rules run through the expected
 * numbers: the range includes both ends, and the highest position is maximum - page + 1, so that
 * the last page ends at the maximum. Locator fields are a computed result, so tests that aim at
 * the locator calculate it first for the current position.
 */
#include <gtest/gtest.h>

#include "core/MEventBase.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MScrollBar.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

using E = MSystemEventParams;
// A 216-pixel bar with an arrow of this length at each end leaves a track of 216 - 2 A = 184
// pixels, the figure behind the percentages below.
constexpr int A = MScrollBar::DefaultArrowLength;

// Counts notifications, so a test can tell one call per change from one call per unit moved.
class ScrollBarListener : public MEventTarget {
public:
  void OnNotify(MOnNotifyParams&) { ++calls; }
  int calls = 0;
};

class ScrollBarTest : public guitest::HeadlessFixture<guitest::TestStyle> {
protected:
  // Runs before each test because the definition test creates its bar from an element name and
  // text attributes alone.
  void SetUp() override { RegisterWidgets(); RegisterXmlKeywords(); }
  // A vertical bar 20 x `length` at the root's origin.
  MScrollBar& Bar(int minimum, int maximum, int position, int page, int length = 216) {
    // The size is assigned after construction and the locator is not calculated here; a test that
    // reads LocatorStart or LocatorEnd has to call CalculateLocatorPosition itself.
    auto* bar = new MScrollBar(&root, MString("s"), MOrientation::Vertical, minimum, maximum, position, page, 1);
    bar->Size = MVector2DT<int>(20, length);
    return *bar;
  }
  // Builds an event at a distance along a vertical bar, so only y is set. The left button counts
  // as held for presses and moves, which makes a move a drag, and as released for LeftUp.
  static MSystemEventParams Mouse(E::Type type, int along) {
    MSystemEventParams e;
    e.type = type;
    e.y = along;
    e.buttons = type == E::LeftUp ? 0 : E::LeftButton;
    return e;
  }
  MControl root{nullptr, MString("root")};
};

TEST_F(ScrollBarTest, SetAllClampsAndEnables) {
  struct Row {
    int min, max, pos, page;
    int wantPos, wantPage;
    bool enabled;
  };
  // The page is limited to 0 up to the size of the range, then the position to the last page: 100
  // - 10 + 1 gives 91. In the second row the range 0 to 5 holds 6 units, so page 10 becomes 6 and
  // only position 0 remains. A page that covers the whole range disables the bar, as there is
  // nothing to scroll.
  Row const rows[] = {
      {0, 100, 95, 10, 91, 10, true}, {0, 5, 3, 10, 0, 6, false},     {0, 100, -7, 20, 0, 20, true},
      {10, 20, 0, -3, 10, 0, true},   {0, 99, 0, 100, 0, 100, false},
  };
  for (Row const& r : rows) {
    MScrollBar& bar = Bar(0, 0, 0, 0);
    bar.SetAll(r.min, r.max, r.pos, r.page, 0);
    EXPECT_EQ(bar.Pos, r.wantPos) << r.max << " " << r.pos;
    EXPECT_EQ(bar.PageSize, r.wantPage) << r.max << " " << r.pos;
    EXPECT_EQ(bar.IsEnabled(), r.enabled) << r.max << " " << r.pos;
  }
  MScrollBar& full = Bar(0, 10, 5, 2);
  // Replaces the earlier range and position with a full page, which leaves the bar disabled.
  full.SetFullSize(0);
  EXPECT_EQ(full.Pos, 0);
  EXPECT_EQ(full.PageSize, 100);
  EXPECT_FALSE(full.IsEnabled());
}

TEST_F(ScrollBarTest, OrientationAndConstruction) {
  MScrollBar h(&root, MString("h"), MOrientation::Horizontal, 0, 10, 50, 5, 1);
  EXPECT_EQ(h.ControlType, MControlType::HScrollBar);
  EXPECT_EQ(h.LayoutRatio, MVector2DT<int>(100, 0));
  // The constructor clamps as SetAll does: 10 - 5 + 1 is 6.
  EXPECT_EQ(h.Pos, 6) << "clamped to the last page";
  EXPECT_FALSE(h.Flags.TabStop);
  EXPECT_TRUE(h.Flags.UseParentHelp);
  // A value that is neither orientation falls back to vertical, and the control type and layout
  // ratio follow the change.
  h.SetOrientation(static_cast<MOrientation::Enum>(7));
  EXPECT_EQ(h.ControlType, MControlType::VScrollBar);
  EXPECT_EQ(h.LayoutRatio, MVector2DT<int>(0, 100));
}

TEST_F(ScrollBarTest, WheelAndKeys) {
  MScrollBar& bar = Bar(0, 100, 50, 10);
  ScrollBarListener listener;
  bar.OnChange.Add(&listener, &ScrollBarListener::OnNotify);
  struct Step {
    int delta;
    int pos;
  };
  // Each step continues from the last position, starting at 50. A delta of 120 moves one unit and
  // 360 moves three, but a smaller delta still moves a full unit: 60 goes from 49 to 48, and -1
  // goes back from 45 to 46.
  for (Step const& s : {Step{120, 49}, Step{60, 48}, Step{360, 45}, Step{-1, 46}}) {
    MSystemEventParams e;
    e.type = E::Wheel;
    e.wheel = s.delta;
    EXPECT_EQ(bar.Event(e), 1);
    EXPECT_EQ(bar.Pos, s.pos) << s.delta;
  }
  // The notifications are counted only after the pending events have run. Four wheel events give
  // four calls, although the third moved the bar by three units.
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(listener.calls, 4);

  bar.SetOrientation(MOrientation::Horizontal);
  MSystemEventParams wheel;
  wheel.type = E::Wheel;
  wheel.wheel = 240;
  bar.Event(wheel);
  // The same sign now adds: 46 + 240 / 120 is 48.
  EXPECT_EQ(bar.Pos, 48) << "horizontal bars move forward";

  struct Key {
    int code;
    int pos;
  };
  bar.Step = 3;
  // The rows depend on their order, as each starts where the one before ended. The second lands on
  // the last page, 100 - 10 + 1 = 91, and the next two move by the page of 10, to 81 and back.
  for (Key const& k : {Key{1, 0}, Key{4, 91}, Key{11, 81}, Key{12, 91}, Key{E::KeyCodeRight, 88}, Key{E::KeyCodeUp, 85},
                       Key{E::KeyCodeLeft, 88}, Key{E::KeyCodeDown, 91}}) {
    MSystemEventParams e;
    e.type = E::KeyDown;
    e.key = k.code;
    EXPECT_EQ(bar.Event(e), 1) << k.code;
    EXPECT_EQ(bar.Pos, k.pos) << k.code;
    e.type = E::KeyUp;
    // The release is reported as handled too, but must not move the bar a second time.
    EXPECT_EQ(bar.Event(e), 1) << k.code;
    EXPECT_EQ(bar.Pos, k.pos) << k.code;
  }
}

TEST_F(ScrollBarTest, LocatorPlacement) {
  MScrollBar& whole = Bar(0, 99, 0, 100);
  whole.CalculateLocatorPosition(A, 8);
  EXPECT_EQ(whole.LocatorStart, A);
  EXPECT_EQ(whole.LocatorEnd, 216 - A);

  // One unit of 10000 would get 184 / 10000 of a pixel, so the minimum length of 8 applies. At the
  // last position that longer locator has to shift back to stay off the arrow.
  MScrollBar& tiny = Bar(0, 9999, 9999, 1);
  tiny.CalculateLocatorPosition(A, 8);
  EXPECT_EQ(tiny.LocatorEnd, 216 - A) << "kept inside the track";
  // Both ends belong to the locator, hence the + 1 in its length.
  EXPECT_GE(tiny.LocatorEnd - tiny.LocatorStart + 1, 8);

  MScrollBar& mid = Bar(0, 99, 50, 10);
  mid.CalculateLocatorPosition(A, 8);
  // Position 50 of 100 units is half of the 184-pixel track, 92.
  EXPECT_EQ(mid.LocatorStart, A + 92);
  EXPECT_EQ(mid.LocatorEnd, A + 110);  // 60 % of 184 = 110.4
}

TEST_F(ScrollBarTest, ArrowsPagesAndDragging) {
  // With a minimum of 10 the offset matters: position 50 lies 40 units into a range of 100.
  MScrollBar& bar = Bar(10, 109, 50, 10);
  bar.CalculateLocatorPosition(A, 8);
  ASSERT_EQ(bar.LocatorStart, A + 74);  // 40 % of 184 = 73.6
  bar.DefaultProcessScrollBarMouseEvent(A, Mouse(E::LeftDown, 3));
  bar.DefaultProcessScrollBarMouseEvent(A, Mouse(E::LeftUp, 3));
  // The press and the release each move one unit, 50 to 49 to 48.
  EXPECT_EQ(bar.Pos, 48) << "a click on an arrow steps twice";
  bar.DefaultProcessScrollBarMouseEvent(A, Mouse(E::LeftDown, 215));
  EXPECT_EQ(bar.Pos, 49);
  bar.DefaultProcessScrollBarMouseEvent(A, Mouse(E::LeftDown, A + 2));
  EXPECT_EQ(bar.Pos, 39) << "page up before the locator";
  // An offset of -1 means that no drag is under way; a press on the track pages without starting
  // one.
  EXPECT_EQ(bar.DragOffset, -1);

  bar.SetPosition(50, 0);
  // The position has just changed, so the locator is recalculated before the press is aimed at it.
  bar.CalculateLocatorPosition(A, 8);
  bar.DefaultProcessScrollBarMouseEvent(A, Mouse(E::LeftDown, bar.LocatorStart + 2));
  EXPECT_TRUE(bar.Dragging);
  // The offset is the distance from the locator's start to the grabbed point. Later moves subtract
  // it, so the locator does not jump to the pointer.
  EXPECT_EQ(bar.DragOffset, 2);
  bar.DefaultProcessScrollBarMouseEvent(A, Mouse(E::MouseMove, A + 2));
  EXPECT_EQ(bar.Pos, 10) << "the track start is the minimum";
  bar.DefaultProcessScrollBarMouseEvent(A, Mouse(E::MouseMove, A + 2 + 92));
  // Taking off the grab offset and the arrow leaves 92 of 184 pixels, half of 100 units, which
  // added to the minimum of 10 gives 60.
  EXPECT_EQ(bar.Pos, 60);
  bar.DefaultProcessScrollBarMouseEvent(A, Mouse(E::LeftUp, A + 2 + 92));
  EXPECT_FALSE(bar.Dragging);
  EXPECT_EQ(bar.DragOffset, -1);
}

TEST_F(ScrollBarTest, DragOnABarNoLongerThanItsArrowsIsIgnored) {
  // These lengths leave a track of 0 and of -5 pixels, on which a pointer position cannot be
  // turned into a scroll position. The drag state is set directly, and the position has to stay as
  // it was.
  for (int length : {2 * A, 2 * A - 5}) {
    MScrollBar& bar = Bar(0, 99, 50, 10, length);
    bar.Dragging = true;
    bar.DragOffset = 0;
    bar.DefaultProcessScrollBarMouseEvent(A, Mouse(E::MouseMove, 5));
    EXPECT_EQ(bar.Pos, 50) << length;
  }
}

TEST_F(ScrollBarTest, Cursors) {
  MScrollBar& bar = Bar(0, 99, 50, 10);
  bar.CalculateLocatorPosition(A, 8);
  EXPECT_EQ(bar.GetCursor({5, 3}, nullptr), MStdCursor::Link);
  EXPECT_EQ(bar.GetCursor({5, 214}, nullptr), MStdCursor::Link);
  EXPECT_EQ(bar.GetCursor({5, bar.LocatorStart + 1}, nullptr), MStdCursor::Move);
  EXPECT_EQ(bar.GetCursor({5, A + 5}, nullptr), MStdCursor::Arrow);
  bar.Dragging = true;
  // A running drag takes precedence over the place under the pointer: the same point on the arrow
  // gave Link before.
  EXPECT_EQ(bar.GetCursor({5, 3}, nullptr), MStdCursor::Move);
}

TEST_F(ScrollBarTest, DefinitionAndSavedState) {
  MXmlItem item;
  auto* sub = new MXmlItem(item, MString("scrollbar"));
  sub->SetAttribute("id", MString("s"));
  sub->SetAttribute("vertical", MString("0"));
  sub->SetAttribute("mmin", MString("5"));
  sub->SetAttribute("mmax", MString("50"));
  sub->SetAttribute("pagesize", MString("7"));
  sub->SetAttribute("increase", MString("3"));
  sub->SetAttribute("position", MString("9"));
  root.LoadDefinitionSubcontrols(item, 0);
  ASSERT_EQ(root.Children.GetCount(), 1);
  auto* bar = dynamic_cast<MScrollBar*>(root.Children[0]);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetOrientation(), MOrientation::Horizontal);
  EXPECT_EQ(bar->Minimum, 5);
  EXPECT_EQ(bar->Maximum, 50);
  EXPECT_EQ(bar->PageSize, 7);
  EXPECT_EQ(bar->Step, 3);
  EXPECT_EQ(bar->Pos, 9);

  MXmlItem saved;
  EXPECT_TRUE(bar->SaveState(saved));
  EXPECT_EQ(Text(saved.GetAttribute("pos", MString())), "9");
  // Overwrites range, position and page, so the values checked after LoadState can only have come
  // from the saved item.
  bar->SetAll(0, 1, 0, 1, 0);
  bar->LoadState(saved);
  EXPECT_EQ(bar->Minimum, 5);
  EXPECT_EQ(bar->Maximum, 50);
  EXPECT_EQ(bar->Pos, 9);
  EXPECT_EQ(bar->PageSize, 7);

  // This state names no range, so 5 to 50 stays in force. The page of -4 becomes 0, and the
  // position is then limited to 50 - 0 + 1 = 51.
  MXmlItem bad;
  bad.SetAttribute("pos", 1000);
  bad.SetAttribute("pagesize", -4);
  bar->LoadState(bad);
  EXPECT_EQ(bar->PageSize, 0);
  EXPECT_EQ(bar->Pos, 51) << "a saved state is clamped like SetAll";
}

}  // namespace
