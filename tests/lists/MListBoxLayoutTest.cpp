/*
 * Checks how a list box divides its client area: the scroll bar's place and range, rows and
 * columns per page, and the way between item indices, rectangles and points. It does so for rows
 * of one fixed height and for items that bring their own heights, then looks at painting through a
 * recording drawer and through the software renderer. Rectangles include their right and bottom
 * pixels, so a width of 100 ends at 99. The scroll bar takes 16 pixels, which is why lists are
 * made 106 or 116 wide to get 90 or 100 for the rows. Style metrics and scale belong to the
 * fixture and affect every list made in the same test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "draw/MBitmap.h"
#include "draw/MClipRect.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "gui/MRenderer.h"
#include "lists/MDirectoryTreeControl.h"
#include "lists/MFileListBox.h"
#include "lists/MMenu.h"
#include "lists/MTreeControl.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "widgets/MButton.h"
#include "widgets/MScroller.h"
#include "widgets/MStatic.h"

namespace {

using namespace listtest;
using Rect = MRectT<int>;
// Right and bottom are inclusive, so -1 is what makes the size zero; all zeros would be one pixel.
Rect const Empty(0, 0, -1, -1);

class ListBoxLayoutTest : public ListFixture {};

TEST_F(ListBoxLayoutTest, LaysOutTheClientBesideTheScrollBar) {
  MListBox& list = MakeList(3, 20, 116, 95);
  // 116 less the bar's 16 leaves 100 pixels, 0 to 99, and the bar starts right after them.
  EXPECT_EQ(list.ClientRect, Rect(0, 0, 99, 94));
  EXPECT_EQ(list.ScrollBar->Position.x, 100);
  EXPECT_EQ(list.ColumnWidth, 100);
  EXPECT_EQ(list.ControlType, MControlType::ListBox);
  EXPECT_FALSE(list.Flags.UpperCaseText);
}

// Names, paths and running text keep their own letter case; labels and buttons are drawn in capitals.
TEST_F(ListBoxLayoutTest, WhichControlsDrawInCapitals) {
  // The menu has no parent, so the pointer here owns it; the controls below get the window as
  // parent and are not deleted in the test.
  auto menu = std::make_unique<MMenu>(nullptr, MString("menu"));
  struct Case {
    char const* kind;
    MControl* control;
    bool capitals;
  } const cases[] = {
      {"list box", &MakeList(1, 20, 100, 40), false},
      {"tree", new MTreeControl(&window, MString("tree")), false},
      {"directory tree", new MDirectoryTreeControl(&window, MString("dirs"), MString("/"), 0, 0), false},
      {"file list", new MFileListBox(&window, MString("files"), 0, 0), false},
      {"menu", menu.get(), false},
      {"multi-line static", new MStaticMultiLine(&window, MString("text")), false},
      {"viewer", new MViewer(&window, MString("viewer"), MContent(MString("text")), 0), false},
      {"static", new MStatic(&window, MString("label"), MContent(MString("Name")), 0), true},
      {"button", new MButton(&window, MString("ok"), MContent(MString("Ok"))), true},
  };
  for (Case const& c : cases) EXPECT_EQ(c.control->Flags.UpperCaseText, c.capitals) << c.kind;
}

TEST_F(ListBoxLayoutTest, FixedRowsFillThePage) {
  struct Case {
    int items, columns, clientHeight;
    int rows, fully, visible, maximum, page;
    bool enabled;
  };
  // In 95 pixels 4 rows of 20 fit whole and a fifth partly, so three columns give 12 and 15 items.
  // With one column the range ends at the last index, 9 for 10 items; with three it is the item
  // count rounded up to full rows, 12. A client of 15 holds no whole row, but one is still partly
  // visible.
  Case const cases[] = {
      {10, 1, 95, 4, 4, 5, 9, 4, true},  {10, 3, 95, 4, 12, 15, 12, 12, true}, {3, 1, 95, 4, 4, 5, 2, 3, false},
      {10, 1, 100, 5, 5, 5, 9, 5, true}, {10, 1, 15, 0, 0, 1, 9, 0, true},
  };
  for (Case const& c : cases) {
    MListBox& list = MakeList(c.items, 20, 16 + 90, c.clientHeight);
    list.SetColumnCount(c.columns);
    list.Actualise();
    SCOPED_TRACE(testing::Message() << c.items << " items, " << c.columns << " columns, " << c.clientHeight);
    EXPECT_EQ(list.RowsPerPage, c.rows);
    EXPECT_EQ(list.FullyVisibleCount, c.fully);
    EXPECT_EQ(list.VisibleCount, c.visible);
    EXPECT_EQ(list.ScrollBar->Minimum, 0);
    EXPECT_EQ(list.ScrollBar->Maximum, c.maximum);
    EXPECT_EQ(list.ScrollBar->PageSize, c.page);
    EXPECT_EQ(list.ScrollBar->IsEnabled(), c.enabled);
    EXPECT_EQ(list.ColumnWidth, 90 / c.columns);
    delete &list;
  }
}

TEST_F(ListBoxLayoutTest, SetFirstVisibleKeepsThePageFull) {
  // One column of 10 items with 4 whole rows can start at 10 - 4 = 6 at the latest, so 8 becomes
  // 6. With three columns a request for 5 goes back to the start of its row, 3. Ten items in three
  // columns all fit, so the page stays at 0.
  struct Case {
    int items, columns, request, expected;
  };
  // 30 items in 3 columns: the bar's range ends at 30 and clamps 21 to 19; the page keeps
  // starting a row, at 18.
  for (Case c : {Case{10, 1, 8, 6}, Case{10, 1, -3, 0}, Case{10, 1, 2, 2}, Case{30, 3, 5, 3}, Case{10, 3, 40, 0},
                 Case{30, 3, 40, 18}}) {
    MListBox& list = MakeList(c.items, 20, 106, 95);
    list.SetColumnCount(c.columns);
    list.SetFirstVisible(c.request);
    EXPECT_EQ(list.FirstVisible, c.expected) << c.columns << " columns, " << c.request;
    EXPECT_EQ(list.ScrollBar->Pos, list.FirstVisible);
    delete &list;
  }
  MListBox& list = MakeList(10, 20, 106, 95);
  Counter scrolls;
  list.OnScroll.Add(&scrolls, &Counter::OnNotify);
  // 8 is limited to 6, so the next call asks for the place already reached and raises no event.
  list.SetFirstVisible(8);
  list.SetFirstVisible(6);
  guitest::PumpEvents();
  EXPECT_EQ(scrolls.calls, 1) << "only an effective change scrolls";
  // The scroll bar's change comes back through the handler.
  list.ScrollBar->SetPosition(2, 1);
  guitest::PumpEvents();
  EXPECT_EQ(list.FirstVisible, 2);
}

TEST_F(ListBoxLayoutTest, RectanglesAndHitsInFixedRows) {
  MListBox& list = MakeList(30, 20, 106, 95);
  list.SetColumnCount(3);
  list.SetFirstVisible(3);
  ASSERT_EQ(list.FirstVisible, 3);
  EXPECT_EQ(list.GetItemRect(2), Empty) << "above the page";
  EXPECT_EQ(list.GetItemRect(3), Rect(0, 0, 29, 19));
  // The page starts at item 3, so item 7 is four further on: second row, second column, at 30, 20.
  EXPECT_EQ(list.GetItemRect(7), Rect(30, 20, 59, 39));
  struct Hit {
    int x, y, index;
  };
  // 89, 45 is row 2 and column 2, so 3 + 2 * 3 + 2 = 11. Points outside are limited: x = 500 to
  // the last column, y = -5 to the first row, and y = 900 to the last item.
  for (Hit h : {Hit{0, 0, 3}, Hit{35, 25, 7}, Hit{89, 45, 11}, Hit{500, -5, 5}, Hit{-50, 900, 29}}) {
    EXPECT_EQ(list.GetItemAtPos(h.x, h.y), h.index) << h.x << "," << h.y;
  }
  // The client is lower than one row, so no item gets a rectangle and painting has to leave the
  // drawer untouched.
  MListBox& low = MakeList(10, 20, 106, 15);
  EXPECT_EQ(low.RowsPerPage, 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(low.GetItemRect(i), Empty) << i;
  mdtest::RecordingDrawer drawer;
  style.items.clear();
  low.Paint(drawer);
  EXPECT_TRUE(style.items.empty()) << "nothing fits";
  EXPECT_TRUE(drawer.calls.empty());
}

TEST_F(ListBoxLayoutTest, CheckBoxIsCentredInItsRow) {
  style.metrics[MStyleMetrics::ListBoxItemCheckBoxSize] = 12;
  MListBox& list = MakeList(4, 30, 116, 200);
  list.ItemChecks = true;
  Rect const row = list.GetItemRect(1);
  Rect const box = list.GetItemCheckRect(1);
  EXPECT_EQ(box.top - row.top, 9);
  // Row 1 starts at 30 and (30 - 12) / 2 = 9 pixels lie above the box, so it covers 39 to 50. The
  // left edge is a fixed margin of 4.
  EXPECT_EQ(box, Rect(4, 39, 15, 50));
  // The list has only four items; an index past the end gives the empty rectangle.
  EXPECT_EQ(list.GetItemCheckRect(9), Empty);
  int w = 0, h = 0;
  list.MinVisibleRows = 3;
  list.GetMinimalClientAreaSize(w, h);
  // The width holds just the box with its margin on both sides, the height MinVisibleRows rows of
  // 30.
  EXPECT_EQ(w, 12 + 2 * 4);
  EXPECT_EQ(h, 90);
}

// Column count, column width and row height are used as divisors when a point is turned into an
// item, so each is held at 1 or more.
TEST_F(ListBoxLayoutTest, ZeroDivisorsAreKeptAway) {
  MListBox& list = MakeList(5, 20, 106, 95);
  list.SetColumnCount(0);
  list.SetColumnWidth(0);
  EXPECT_EQ(list.ColumnCount, 1);
  EXPECT_EQ(list.ColumnWidth, 1);
  list.SetComputeColumnCount(1);
  EXPECT_GE(list.ColumnCount, 1);
  // A client narrower than the columns still gives columns of a pixel.
  list.SetComputeColumnCount(0);
  // 90 pixels over 500 columns is 0 in whole numbers, which has to become 1 before a point is
  // looked up.
  list.SetColumnCount(500);
  list.Actualise();
  EXPECT_EQ(list.ColumnWidth, 1);
  EXPECT_GE(list.GetItemAtPos(3, 3), 0);
  // A converted height of 0 still divides.
  list.PixelItemHeight = false;
  list.ItemHeight = 1;
  style.scale = 0;
  EXPECT_EQ(list.GetItemHeightValue(), 1);
  list.Actualise();
  EXPECT_GE(list.GetItemAtPos(3, 50), 0);
  // The next list uses the same style, so the normal scale has to come back first.
  style.scale = 1;

  // Above the client the distance is divided by the first visible item's height, which is 0 for
  // these items.
  MListBox& tall = MakeList(0, 0, 106, 95);
  tall.AddItem(TallItem(0, 0));
  tall.AddItem(TallItem(1, 0));
  EXPECT_EQ(tall.GetItemAtPos(3, -40), 0) << "an item 0 pixels high above the client";
  EXPECT_EQ(tall.GetItemAtPos(3, 400), 1);
}

// A row height of 0 passed to MakeList makes the list use the height of each item, so positions
// come from adding heights up rather than from multiplying.
class VariableHeightTest : public ListFixture {
protected:
  // A one-column list of items with the given heights, client 100 high.
  MListBox& Heights(std::vector<int> const& heights, int clientHeight = 100) {
    MListBox& list = MakeList(0, 0, 116, clientHeight);
    for (int i = 0; i < static_cast<int>(heights.size()); ++i) list.AddItem(TallItem(i, heights[i]));
    return list;
  }
};

TEST_F(VariableHeightTest, AllFittingItemsLeaveTheBarDisabled) {
  MListBox& list = Heights({30, 20, 40});
  EXPECT_EQ(list.FirstVisible, 0);
  EXPECT_EQ(list.FullyVisibleCount, 3);
  EXPECT_EQ(list.VisibleCount, 3);
  EXPECT_FALSE(list.ScrollBar->IsEnabled());
  // The heights add up to 90 of 100 pixels; the third item starts after 30 + 20 and ends at 89.
  EXPECT_EQ(list.GetItemRect(2), Rect(0, 50, 99, 89));
  EXPECT_EQ(list.GetItemHeightOfItem(1), 20);
}

TEST_F(VariableHeightTest, TheLastPageIsFilledBackwards) {
  MListBox& list = Heights({30, 30, 30, 30, 30, 30, 20, 20});
  EXPECT_EQ(list.FullyVisibleCount, 3);
  // Three items take 90 pixels, which leaves 10 for the top of the fourth.
  EXPECT_EQ(list.VisibleCount, 4) << "the fourth row shows partly";
  list.SetFirstVisible(6);
  // 6 and 7 take 40 pixels; 5 and 4 fit in the 60 left, 3 would not.
  EXPECT_EQ(list.FirstVisible, 4);
  // 30 + 30 + 20 + 20 is exactly 100, so the last item ends on the client's last pixel and still
  // counts as whole.
  EXPECT_EQ(list.FullyVisibleCount, 4);
  EXPECT_EQ(list.GetItemRect(7), Rect(0, 80, 99, 99));
  // Scrolling into view from above moves the page until the item shows whole.
  list.SetFirstVisible(0);
  list.EnsureVisible(4);
  // Items 2, 3 and 4 take 90 pixels; starting at 1 would need 120 and cut off item 4.
  EXPECT_EQ(list.FirstVisible, 2);
  EXPECT_EQ(list.GetItemRect(4).bottom, 89);
}

TEST_F(VariableHeightTest, PointsAboveBelowAndInside) {
  MListBox& list = Heights({30, 30, 30, 20, 30, 30, 30, 30});
  list.SetFirstVisible(3);
  ASSERT_EQ(list.FirstVisible, 3);
  // The first visible item is 20 high, so -45 is two steps up, 3 - 2 = 1. Inside, items 3 to 6
  // start at 0, 20, 50 and 80, so 95 falls on item 6, which runs past the client's edge.
  struct Hit {
    int y, index;
  };
  // Above: by the first visible item's height; inside by the accumulated bottoms; a partly shown
  // last item is the item under the point; below: past the page.
  for (Hit h : {Hit{-25, 2}, Hit{-45, 1}, Hit{0, 3}, Hit{19, 3}, Hit{20, 4}, Hit{95, 6}, Hit{140, 7}}) {
    EXPECT_EQ(list.GetItemAtPos(10, h.y), h.index) << h.y;
  }
  list.SetFirstVisible(0);
  EXPECT_EQ(list.GetItemAtPos(10, -25), 0) << "limited to the first item";
}

TEST_F(VariableHeightTest, ColumnsStartWhereAnItemNoLongerFits) {
  MListBox& list = MakeList(0, 0, 216, 100);
  for (int i = 0; i < 6; ++i) list.AddItem(TallItem(i, 40));
  list.SetColumnCount(2);
  // Two whole items per column: the third starts the second column.
  EXPECT_EQ(list.ColumnWidth, 100);
  EXPECT_EQ(list.GetItemRect(2), Rect(100, 0, 199, 39));
  // Items 0 and 1 fill the first column, 2 and 3 the second. Item 4 shows partly below item 3,
  // because there is no further column for it to start.
  EXPECT_EQ(list.FullyVisibleCount, 4);
  EXPECT_EQ(list.VisibleCount, 5);
  EXPECT_EQ(list.GetItemAtPos(150, 50), 3);
  // Item 2 was moved to the next column, so the space left under item 1 counts as the item that
  // follows.
  EXPECT_EQ(list.GetItemAtPos(50, 90), 2) << "below the first column's last item";
  // Left and Right go to the item beside, at the same height.
  list.SetSelected(3, 0);
  Key(list, E::KeyCodeLeft);
  EXPECT_EQ(list.SelectedIndex, 1);
  Key(list, E::KeyCodeLeft);
  EXPECT_EQ(list.SelectedIndex, 0) << "the first column goes to the first visible item";
  Key(list, E::KeyCodeRight);
  EXPECT_EQ(list.SelectedIndex, 2);
  Key(list, E::KeyCodeRight);
  EXPECT_EQ(list.SelectedIndex, 4) << "the last column goes to the last visible item";
}

// Half as high as it is wide.
class HalfWidthHigh : public FixedHeight {
public:
  // The base's fixed height is not used, since GetHeight is overridden below.
  HalfWidthHigh() : FixedHeight(0) {}
  // A copy has to be of this class too, or it would lose the rule that ties height to width.
  MContentCustomObject* Duplicate() const override { return new HalfWidthHigh; }
  int GetHeight(MContent&, MDrawer&, int width, int*) override { return width / 2; }
};

TEST_F(VariableHeightTest, RowsAreMeasuredBesideTheirCheckBoxes) {
  style.metrics[MStyleMetrics::ListBoxItemCheckBoxSize] = 12;
  MListBox& list = Heights({});
  for (int i = 0; i < 2; ++i) {
    MListBoxItem* item = TallItem(i, 0);
    // The content holds a plain pointer, so the object that TallItem made is freed before it is
    // replaced.
    delete item->Content.Change().customObject;
    item->Content.Change().customObject = new HalfWidthHigh;
    list.AddItem(item);
  }
  list.GetItem(1)->State &= ~MListItemState::HasCheckBox;
  EXPECT_EQ(list.GetItemHeightOfItem(0), 50);
  list.ItemChecks = true;
  // The box and its margins leave 100 - 8 - 12 = 80 pixels of width, so the item is 40 high. The
  // new height counts as soon as ItemChecks is set.
  EXPECT_EQ(list.GetItemHeightOfItem(0), (100 - 2 * 4 - 12) / 2);
  EXPECT_EQ(list.GetItemHeightOfItem(1), 50) << "no check box to leave room for";
  // An index past the end has height 0.
  EXPECT_EQ(list.GetItemHeightOfItem(7), 0);
}

TEST_F(ListBoxLayoutTest, PaintVisitsOnlyTheVisibleRowsAndMarksTheCurrentOne) {
  style.metrics[MStyleMetrics::ListBoxItemCheckBoxSize] = 10;
  MListBox& list = MakeList(20, 20, 116, 95);
  list.ItemChecks = true;
  list.GetItem(6)->State &= ~MListItemState::HasCheckBox;
  list.GetItem(7)->State &= ~MListItemState::Enabled;
  // Row 7 is disabled and current at once, so one painted row shows both states; with row 4 at the
  // top it is the fourth painted, items[3].
  list.SetSelected(7, 0);
  list.SetFirstVisible(4);
  mdtest::RecordingDrawer drawer;
  drawer.defaultFont = &style.font;
  drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
  // Larger than the list, so a clip left narrowed by the painting would be noticed at the end.
  drawer.clip = Rect(0, 0, 399, 299);
  style.items.clear();
  list.Paint(drawer);
  ASSERT_EQ(style.items.size(), 5u);
  EXPECT_EQ(style.items[0].rect, Rect(0, 0, 99, 19));
  EXPECT_EQ(style.items[4].rect, Rect(0, 80, 99, 99)) << "the partly shown row gets its whole rectangle";
  // Five rows less row 6 leaves four; the disabled row 7 keeps its box.
  EXPECT_EQ(style.checks.size(), 4u) << "row 6 has no check box";
  // Single selection: the current row is painted selected though its bit is clear.
  MListItemState::Set const current = style.items[3].state;
  EXPECT_TRUE(current & MListItemState::Selected);
  EXPECT_FALSE(current & MListItemState::Enabled);
  EXPECT_EQ(style.items[3].current, 1);
  EXPECT_EQ(style.items[0].current, 0);
  EXPECT_EQ(drawer.clip, Rect(0, 0, 399, 299)) << "the clip comes back";
  // Contents: a texts per row, 2 pixels in from the row (or from the check box and its margin).
  auto texts = drawer.Named("Text");
  ASSERT_EQ(texts.size(), 5u);
  // The box covers 4 to 13; then come its margin of 4 and the text's own 2 pixels.
  EXPECT_EQ(texts[0].rect.left, 4 + 10 - 1 + 4 + 2);
  EXPECT_EQ(texts[2].rect.left, 2) << "row 6 without a check box";
  EXPECT_EQ(Text(drawer.texts[0].first), "item 4");
}

// A list box with a selection and checks painted by the software drawer of the window; the
// picture is written for a person to look at (LISTBOX_SCREENSHOT names the file).
TEST_F(ListBoxLayoutTest, SoftwarePaintShowsSelectionAndChecks) {
  style.metrics[MStyleMetrics::ListBoxItemCheckBoxSize] = 12;
  window.Renderer = new MRenderer_MBitmap(0, 1);
  window.Renderer->Initialize(windows);
  MListBox& list = MakeList(8, 22, 196, 120);
  list.ItemChecks = true;
  list.MultiSelect = true;
  // The current row and the selected bits are set apart, so that rows 2 and 3 are both selected.
  list.SetSelected(2, 0);
  list.SetSelected(2, 1, 0);
  list.SetSelected(3, 1, 0);
  list.SetItemCheck(0, 1, 0);
  list.SetItemCheck(3, 1, 0);
  list.GetItem(4)->State &= ~MListItemState::Enabled;
  list.Actualise();
  // The list is not painted directly here: the window is invalidated and updated, and the pixels
  // are then read from its headless record.
  window.Invalidate();
  window.PerformInvalidate();
  system.Update(window);
  MBitmap& pixels = MWindowSystemHeadless::GetRecord(window)->Bitmap;
  // Takes points within the list and adds the 10 pixels by which it is set off in the window. Rows
  // are 22 high, so adding 11 gives a row's middle, and 4 + 6 is the middle of a box.
  auto at = [&](int x, int y) { return pixels.GetRow(y + 10)[x + 10]; };
  EXPECT_EQ(at(150, 2 * 22 + 11), MColor(120, 160, 230, 255)) << "selected row";
  EXPECT_EQ(at(150, 1 * 22 + 11), MColor(250, 250, 250, 255)) << "plain row";
  EXPECT_EQ(at(4 + 6, 3 * 22 + 11), MColor(30, 130, 50, 255)) << "checked box";
  EXPECT_EQ(at(4 + 6, 1 * 22 + 11), MColor(255, 255, 255, 255)) << "empty box";
  bool text = false;
  // Looks for one dark pixel to the right of the box, since where the letters fall depends on the
  // font. The plain row's green is 250, so a value below 100 can only come from text.
  for (int x = 20; x < 80 && !text; ++x) text = at(x, 1 * 22 + 11).green < 100;
  EXPECT_TRUE(text) << "the row's text is drawn";
  if (char const* path = std::getenv("LISTBOX_SCREENSHOT")) pixels.SavePNG(MString(path));
}

// A second rectangle that misses the first leaves nothing to draw, but the drawer's clip stays as
// it was. Code that paints must therefore look at Empty after Set and not rely on the clip to hold
// its output back.
TEST(ClipRectTest, AnEmptySecondSetKeepsTheFirstUntilTheEnd) {
  mdtest::RecordingDrawer drawer;
  drawer.clip = Rect(0, 0, 99, 99);
  {
    // The inner block ends this object's life, and that is what gives the drawer its first clip
    // back.
    MClipRect clip(drawer);
    clip.Set(Rect(10, 10, 50, 50), 1);
    EXPECT_FALSE(clip.Empty);
    clip.Set(Rect(200, 200, 300, 300), 1);
    EXPECT_TRUE(clip.Empty);
    EXPECT_EQ(drawer.clip, Rect(10, 10, 50, 50));
  }
  EXPECT_EQ(drawer.clip, Rect(0, 0, 99, 99));
}

}  // namespace
