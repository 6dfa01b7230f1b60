/*
 * Exercises the selector, the scroller and the viewer inside a test window by building each
 * widget, laying it out and comparing its state, rectangles and recorded drawing calls with worked
 * values. A selector test usually places the control first, because item rectangles and hits are
 * derived from its client area. Input then goes straight to the control's own event handler, so
 * the return value is that control's answer and not the window's. Painting is judged from a
 * recording drawer, by call name, colour and rectangle, so no pixels are involved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/widgets/WidgetWindowTest.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/ValueTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MPanel.h"
#include "widgets/MScrollBar.h"
#include "widgets/MScroller.h"
#include "widgets/MSelector.h"
#include "widgets/MStatic.h"
#include "widgets/RegisterWidgets.h"

namespace {

using E = MSystemEventParams;
using valuetest::RatioValue;

// Widgets are created with `window` as their parent and laid out by Place, which writes position
// and size directly, so the rectangles under test follow from the given size and the style.
class SelectorTest : public widgettest::WindowTest<rttest::FontStyle> {
protected:
  // Places the control at (0, 0) with the given size and lays it out.
  void Place(MControl& c, int w, int h) {
    window.Flags.WindowInitialized = true;
    c.Position = MVector2DT<int>(0, 0);
    c.Size = MVector2DT<int>(w, h);
    c.InitializeAllControls();
  }
  // Takes x and y relative to the control and adds TotalPosition, because the event record carries
  // the position in the outer coordinates. Returns what Event returns, which the tests compare
  // with 1 for a consumed event. Mouse events leave key at 0.
  int Send(MControl& c, std::uint32_t type, int x, int y, int key = 0) {
    E record;
    record.type = type;
    record.x = c.TotalPosition.x + x;
    record.y = c.TotalPosition.y + y;
    record.key = key;
    return c.Event(record);
  }
};

// The index and the bound ratio convert over count minus one: with three values, ratio 0.5 is
// index 0.5 * 2 = 1, and choosing index 2 writes 2 / 2 = 1.0 back.
TEST_F(SelectorTest, BoundValueGivesTheItemsAndFollowsTheChoice) {
  auto* value = new RatioValue(3, 0.5);
  auto* s = new MSelector(&window, MString("s"), value, 1);
  EXPECT_EQ(s->GetItemCount(), 3);
  EXPECT_EQ(s->GetSelected(), 1) << "ratio 0.5 of three values";
  Place(*s, 90, 20);
  EXPECT_EQ(s->GetSelected(), 1);

  MRectT<int> const r = s->GetItemRect(2);
  // The multiplication comes before the division, so rounding does not add up from cell to cell. A
  // client area 90 pixels wide puts the third cell at 2 * 90 / 3 = 60 from its left edge.
  EXPECT_EQ(r.left, s->ClientRect.left + 2 * (s->ClientRect.right - s->ClientRect.left + 1) / 3);
  EXPECT_EQ(s->GetItemAtPos(r.left, r.top), 2);
  // One pixel inside the cell. The press alone makes the choice; no release is sent.
  EXPECT_EQ(Send(*s, E::LeftDown, r.left + 1, r.top + 1), 1);
  EXPECT_EQ(s->GetSelected(), 2);
  EXPECT_DOUBLE_EQ(value->ratio, 1.0) << "the value took the choice";

  // The arrows stop at both ends; their releases are consumed too.
  EXPECT_EQ(Send(*s, E::KeyDown, 0, 0, E::KeyCodeRight), 1);
  EXPECT_EQ(s->GetSelected(), 2);
  // Starting at index 2, three presses give 1, then 0, then 0 again: the selection does not wrap
  // round to the last item.
  for (int expected : {1, 0, 0}) {
    Send(*s, E::KeyDown, 0, 0, E::KeyCodeLeft);
    EXPECT_EQ(s->GetSelected(), expected);
  }
  EXPECT_DOUBLE_EQ(value->ratio, 0.0);
  EXPECT_EQ(Send(*s, E::KeyUp, 0, 0, E::KeyCodeLeft), 1);

  // Out of range: an empty cell and no hit.
  MRectT<int> const none = s->GetItemRect(3);
  // Rectangle edges are inclusive, so right equal to left would still be one pixel wide; an empty
  // one needs right below left.
  EXPECT_LT(none.right, none.left);
  EXPECT_EQ(s->GetItemAtPos(-50, -50), -1);
}

// Four values allow the indices 0 to 3. The saved 9 is therefore read as 3, and saving again
// writes the clamped index, not the one that was loaded.
TEST_F(SelectorTest, SavedSelectionIsClampedAndAnOutsideIntegerCanHoldIt) {
  auto* s = new MSelector(&window, MString("s"), new RatioValue(4, 0), 1);
  MXmlItem state;
  valuetest::Parse(state, "<s selected=\"9\"/>");
  s->LoadState(state);
  EXPECT_EQ(s->GetSelected(), 3);
  MXmlItem saved;
  EXPECT_TRUE(s->SaveState(saved));
  EXPECT_EQ(Text(saved.GetExistingAttribute("selected")), "3");

  int outside = 1;
  // Built from an address, the storage refers to `outside` itself: the selection reads 1 from it
  // at once, and the Right key writes 2 back into it.
  s->SetSelected(MTypeStorage<int, int>(&outside), 0);
  EXPECT_EQ(s->GetSelected(), 1);
  Send(*s, E::KeyDown, 0, 0, E::KeyCodeRight);
  EXPECT_EQ(outside, 2) << "the bound integer follows";
}

TEST_F(SelectorTest, PaintHighlightsTheSelectedItem) {
  auto* s = new MSelector(&window, MString("s"));
  for (char const* text : {"a", "b", "c"}) s->AddItem(MContent(text, MContent::SingleLine));
  Place(*s, 240, 60);
  // Built from a plain value instead of an address, the storage holds the index itself, with no
  // outside variable.
  s->SetSelected(MTypeStorage<int, int>(1), 0);
  mdtest::RecordingDrawer drawer;
  drawer.colors[MStdColor::Shape] = MColor(100, 50, 200, 255);
  drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
  drawer.defaultFont = &style.font;
  drawer.SetClipRect(MRectT<int>(0, 0, 999, 999));
  s->Paint(drawer);
  // The selected cell: a double gradient from the shape colour at alpha 180 to the same hue
  // darkened by 40 on its largest channel, and back.
  MColor const c1(100, 50, 200, 180), c2(80, 40, 160, 180);
  // The expected second colour comes from scaling by (200 - 40) / 200 = 0.8, which turns 100, 50,
  // 200 into 80, 40, 160 and leaves the alpha at 180.
  std::vector<mdtest::RecordingDrawer::Call> gradients;
  for (auto const& call : drawer.calls)
    if (call.name == "Gradient2") gradients.push_back(call);
  // The count is asserted first because the next checks index both entries.
  ASSERT_EQ(gradients.size(), 2u);
  MRectT<int> const cell = s->GetItemRect(1);
  EXPECT_EQ(gradients[0].rect.left, cell.left);
  EXPECT_EQ(gradients[1].rect.bottom, cell.bottom);
  EXPECT_EQ(gradients[0].color, c1);
  EXPECT_EQ(gradients[1].color, c2);
  EXPECT_EQ(drawer.Named("Text").size(), 3u) << "every caption paints";

  // Plain highlight: the selected cell at 90 and the hot cell at 30 of 256.
  s->GradientHighlight = false;
  // Item 1 is still selected, so the hot item must be a different one for both fills to show up.
  s->HotItem = 2;
  mdtest::RecordingDrawer plain;
  plain.colors[MStdColor::Shape] = MColor(100, 50, 200, 255);
  plain.defaultFont = &style.font;
  s->Paint(plain);
  std::vector<unsigned char> alphas;
  for (auto const& call : plain.calls)
    if (call.name == "Fill") alphas.push_back(call.color.alpha);
  // Comparing the whole list also fixes the order and shows that no background fill was made in
  // this state.
  EXPECT_EQ(alphas, (std::vector<unsigned char>{90, 30}));

  // Without items only the background paints, and only with the focus or when asked.
  auto* empty = new MSelector(&window, MString("e"));
  Place(*empty, 30, 10);
  empty->BackgroundAlways = true;
  mdtest::RecordingDrawer back;
  back.colors[MStdColor::Shape] = MColor(100, 50, 200, 255);
  empty->Paint(back);
  // With no items there must be exactly one call, the faint background fill.
  ASSERT_EQ(back.calls.size(), 1u);
  EXPECT_EQ(back.calls[0].name, "Fill");
  EXPECT_EQ(back.calls[0].color.alpha, 15);
}

TEST_F(SelectorTest, MinimalSizes) {
  auto* empty = new MSelector(&window, MString("e"));
  // The -1 start values cannot pass the checks below, so both outputs must really be written, even
  // for a selector without items.
  int w = -1, h = -1;
  empty->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 2);

  auto* s = new MSelector(&window, MString("s"));
  for (char const* text : {"a", "bb", "c", "d", "e"}) s->AddItem(MContent(text, MContent::SingleLine));
  int rowW = 0, rowH = 0;
  s->GetMinimalClientAreaSize(rowW, rowH);
  // In a single row the cells are equally wide although the captions differ, so the total divides
  // by five. The result is reused as the cell width for column mode.
  int const cellW = rowW / 5;
  EXPECT_EQ(rowW % 5, 0);
  s->ColumnMode = true;
  s->ColumnCount = 2;
  int colW = 0, colH = 0;
  s->GetMinimalClientAreaSize(colW, colH);
  EXPECT_EQ(colW, 2 * cellW);
  // The row count rounds up: 5 / 2 gives 3, and the last row holds one item.
  EXPECT_EQ(colH, 3 * rowH) << "five items in two columns take three rows";
  Place(*s, 100, 60);
  MRectT<int> const fifth = s->GetItemRect(4);
  // Index 4 falls in row 4 / 2 = 2 and column 4 % 2 = 0, hence the left edge and a top two thirds
  // of the way down.
  EXPECT_EQ(fifth.left, s->ClientRect.left);
  EXPECT_EQ(fifth.top, s->ClientRect.top + 2 * (s->ClientRect.bottom - s->ClientRect.top + 1) / 3);
}

TEST_F(SelectorTest, ScrollerShiftsItsContainerByTheBars) {
  auto* scroller = new MScroller(&window, MString("sc"), 3);
  // Content is parented to the scroller's Container, not to the scroller, since the Container is
  // what the bars move.
  auto* inner = new MSpacer(scroller->Container, MString("big"), MVector2DT<int>(50, 400));
  (void)inner;
  Place(*scroller, 120, 100);
  int const w = scroller->ClientRect.right - scroller->ClientRect.left + 1;
  int const h = scroller->ClientRect.bottom - scroller->ClientRect.top + 1;
  // Narrower than the client area: full size, and the container fills the width.
  EXPECT_FALSE(scroller->HScrollBar->Flags.Enabled);
  EXPECT_EQ(scroller->Container->Size.x, w);
  // Taller: the bar scrolls over the whole height and the container moves up with it.
  EXPECT_TRUE(scroller->VScrollBar->Flags.Enabled);
  EXPECT_EQ(scroller->VScrollBar->Maximum, scroller->Container->MinimalSize.y);
  EXPECT_EQ(scroller->VScrollBar->PageSize, h);
  EXPECT_EQ(scroller->Container->Size.y, scroller->Container->MinimalSize.y);
  scroller->VScrollBar->SetPosition(30, 1);
  // Runs pending events before the container is read, so a move that arrives through the event
  // queue has taken effect.
  guitest::PumpEvents();
  EXPECT_EQ(scroller->Container->Position.y, -30);

  // The scroller is part of its parent: the pointer over it shows the parent's cursor.
  auto* holder = new MControl(&window, "holder");
  // The flag is set on the holder alone, so the Link cursor returned by the scroller below can
  // only come from its parent.
  holder->Flags.ClickOnPress = true;
  auto* inHolder = new MScroller(holder, MString("sc2"), 3);
  EXPECT_EQ(inHolder->GetCursor(MVector2DT<int>(1, 1), nullptr), MStdCursor::Link);
}

TEST_F(SelectorTest, ViewerOfAShortTextIsAnEighthOfTheScreenWide) {
  MRectT<int> const screen = system.GetWorkArea();
  // Work area edges are inclusive too, hence the added 1.
  int const sw = screen.right - screen.left + 1;
  auto* viewer = new MViewer(&window, MString("v"), MContent("Short.", MContent::SingleLine), 1);
  MVector2DT<int> const fit = viewer->GetFitSize();
  EXPECT_GE(fit.x, sw / 8);
  EXPECT_GT(fit.y, 0);
  int w = 0, h = 0;
  viewer->GetDefaultClientAreaSize(w, h);
  // The default client size obeys the same lower bound as the fitted size.
  EXPECT_GE(w, sw / 8);

  // A long text is wrapped into a box of the screen's proportions, never past half its height.
  MString text;
  for (int i = 0; i < 400; ++i) text << "word ";
  auto* longViewer = new MViewer(&window, MString("l"), MContent(text, 0x08), 1);
  MVector2DT<int> const big = longViewer->GetFitSize();
  EXPECT_LE(big.x, sw / 2);
  EXPECT_LE(big.y, (screen.bottom - screen.top + 1) / 2);
  // The long text must give a box wider than the lower bound, or the two upper limits would also
  // hold for a viewer that ignored its text.
  EXPECT_GT(big.x, sw / 8);
}

TEST_F(SelectorTest, ViewerWindowCaptionAndButton) {
  for (char const* caption : {"", "Notes"}) {
    MViewerWindow viewer(nullptr, MString("help"), MContent("Text", MContent::SingleLine), MString(caption), 1);
    // `*caption` tests the first character: an empty caption falls back to "Information", any
    // other is kept.
    EXPECT_EQ(Text(viewer.Caption), *caption ? caption : "Information");
    ASSERT_NE(viewer.OkButton, nullptr);
    EXPECT_EQ(Text(viewer.OkButton->ID), "okbutton");
    EXPECT_EQ(viewer.ButtonLayout->Controls.GetCount(), 1) << "no cancel button";
    EXPECT_EQ(viewer.ClientLayoutControl, viewer.Viewer);
  }
}

}  // namespace
