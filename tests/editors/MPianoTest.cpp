/*
 * Checks a piano keyboard control of 120 keys, 110 pixels to the octave: hit testing, scrolling,
 * selecting, marking and painting. The fixture fixes the client rectangle so that columns and rows
 * can be computed, and input goes through the control's event handler. One position links the
 * parts: the scroll offset is added to a mouse column before a key is looked up. Painting is read
 * back from a recording drawer by key number. Two counters keep the piano's own queued event apart
 * from the control's change event, and events are pumped before either is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/MPiano.h"
#include "tests/editors/EditorControlTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MScrollBar.h"

namespace {

using E = MSystemEventParams;

// A 600 x 100 piano with arrow buttons over its client rectangle (0, 0)-(599, 99).
class PianoTest : public edtest::ControlTest {
protected:
  // The base set-up runs first because the piano is created on its window. The client rectangle is
  // set after the layout so that the layout cannot replace it. The piano declares an OnChange that
  // hides the control's, so the cast is needed to reach the second event.
  void SetUp() override {
    ControlTest::SetUp();
    piano = new MPiano(&window, MString("piano"), 1);
    Lay(*piano, MVector2DT<int>(600, 100));
    piano->ClientRect = MRectT<int>(0, 0, 599, 99);
    piano->OnChange.Add(&queued, &edtest::ChangeCounter::OnNotify);
    static_cast<MControl*>(piano)->OnChange.Add(&changed, &edtest::ChangeCounter::OnNotify);
  }
  std::vector<std::string> Labels(graphtest::GraphDrawer const& d) {
    std::vector<std::string> out;
    for (auto const& t : d.texts) out.push_back(Text(t.first));
    return out;
  }
  // The upper-zone gradient of a key in a painting: its rectangle and first colour.
  static mdtest::RecordingDrawer::Call Upper(graphtest::GraphDrawer const& d, int key) {
    // Painting issues two gradients for each key in key order, the upper part at 2 * key and the
    // lower at 2 * key + 1. Any additional gradient drawn before or between the keys would shift
    // these indexes.
    return d.Named("Gradient2")[2 * key];
  }

  MPiano* piano = nullptr;
  edtest::ChangeCounter queued;   // the piano's own OnChange
  edtest::ChangeCounter changed;  // the control's change event
};

TEST_F(PianoTest, KeysAreHitByZone) {
  struct Case {
    int x, y, key;
  } const cases[] = {
      {20, 30, 2},   {14, 70, 1},   {20, 90, -1},                     // upper D, lower C sharp strip, below h = 86
      {18, 57, 1},   {18, 58, 2},                                     // the black zone ends at row 57
      {0, 86, 0},    {0, 87, -1},                                     // keys down to row h
      {108, 10, 11}, {109, 10, 12}, {1098, 10, 119}, {1099, 10, -1},  // a right edge starts the next key
  };
  // Columns up to 1098 find a key although just 600 are visible, so the lookup is not cut off at
  // the client rectangle.
  for (Case const& c : cases) EXPECT_EQ(piano->KeyAtPos(c.x, c.y), c.key) << c.x << "," << c.y;
  piano->SetScrollBarPosition(110);
  // Column 20 plus the offset 110 is 130, which is 20 columns into the second octave: key 12 + 2 =
  // 14.
  EXPECT_EQ(piano->KeyAtPos(20, 30), 14) << "scrolled by an octave";
}

TEST_F(PianoTest, ScrollingStaysInsideTheKeyboard) {
  piano->SetScrollBarPosition(800);
  EXPECT_EQ(piano->GetScrollBarPosition(), 500) << "1100 wide, 600 visible";
  piano->SetScrollBarPosition(-40);
  EXPECT_EQ(piano->GetScrollBarPosition(), 0);
  piano->EnsureVisible(69);
  // Key 69 starts near 69 * 1100 / 120 = 632, and an offset of 332 brings that column to the
  // middle of the 600 visible ones. Key 70 is then on screen already, so asking for it must not
  // scroll.
  EXPECT_EQ(piano->GetScrollBarPosition(), 332);
  piano->EnsureVisible(70);
  EXPECT_EQ(piano->GetScrollBarPosition(), 332) << "already visible";

  struct Case {
    int wheel, expected;
  } const wheels[] = {{120, 352}, {-30, 332}, {360, 392}, {-119, 372}};
  for (Case const& c : wheels) {
    EXPECT_EQ(piano->Event(Input(E::Wheel, 300, 40, 0, c.wheel)), 1);
    EXPECT_EQ(piano->GetScrollBarPosition(), c.expected) << c.wheel;
  }

  ASSERT_TRUE(piano->RightButton && piano->LeftButton);
  EXPECT_EQ(piano->ScrollBar, nullptr);
  piano->RightButton->Click(0, 0);
  guitest::PumpEvents();
  // An arrow click moves half an octave, 55 pixels. The two clicks to the left then go from 427 to
  // 317. Clicks act through queued events, so the position is read after pumping.
  EXPECT_EQ(piano->GetScrollBarPosition(), 372 + 55);
  piano->LeftButton->Click(0, 0);
  piano->LeftButton->Click(0, 0);
  guitest::PumpEvents();
  EXPECT_EQ(piano->GetScrollBarPosition(), 372 - 55);
}

TEST_F(PianoTest, AScrollBarPianoScrollsThroughItsBar) {
  // The last argument picks the way of scrolling: 0 gives a scroll bar and no arrow buttons, 1 the
  // reverse.
  auto* bar = new MPiano(&window, MString("barpiano"), 0);
  Lay(*bar, MVector2DT<int>(600, 120));
  ASSERT_NE(bar->ScrollBar, nullptr);
  EXPECT_EQ(bar->LeftButton, nullptr);
  EXPECT_EQ(bar->ScrollBar->Maximum, 1100);
  bar->SetScrollBarPosition(5000);
  EXPECT_EQ(bar->GetScrollBarPosition(), bar->ScrollBar->Pos);
  // The exact end depends on how much the bar shows at once, so the test only brackets it; 1100 -
  // 600 = 500 lies inside.
  EXPECT_GT(bar->GetScrollBarPosition(), 400) << "the bar clamps to its end";
  EXPECT_LT(bar->GetScrollBarPosition(), 1100 - 400);
  int w = 0, h = 0;
  bar->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 56);
  bar->SetScrollable(0);
  EXPECT_FALSE(bar->ScrollBar->Flags.Visible);
  bar->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 1100) << "the whole keyboard when it does not scroll";
}

TEST_F(PianoTest, ClicksChooseAKeyAndAlwaysQueueOnChange) {
  struct Case {
    int x, y, selected, queued, changed;
  } const cases[] = {
      {20, 30, 2, 1, 1},  // a new key
      {20, 30, 2, 2, 1},  // the selected key again: queued only
      {20, 90, 2, 3, 1},  // outside every key: queued, nothing changes
      {14, 70, 1, 4, 2},
  };
  // The counts in the table add up over the cases, since the counters are not reset. Every click
  // raises the queued count, but the change count rises just when the selected key becomes another
  // one.
  for (Case const& c : cases) {
    EXPECT_EQ(piano->Event(Input(E::LeftDown, c.x, c.y, E::LeftButton)), 1);
    guitest::PumpEvents();
    EXPECT_EQ(piano->Selected.Get(), c.selected) << c.x << "," << c.y;
    EXPECT_EQ(queued.count, c.queued) << c.x << "," << c.y;
    EXPECT_EQ(changed.count, c.changed) << c.x << "," << c.y;
  }

  // A bound integer follows the clicks; binding scrolls the key into view.
  int note = 69;
  piano->SetSelected(MTypeStorage<int, int>(&note));
  EXPECT_EQ(piano->GetScrollBarPosition(), 332);
  piano->Event(Input(E::LeftDown, 20, 30, E::LeftButton));
  // Binding has scrolled to 332, so column 20 is column 352 of the keyboard: three octaves of 110
  // and 22 more, which is key 3 * 12 + 2 = 38.
  EXPECT_EQ(note, 38);
  piano->SetSelected(MTypeStorage<int, int>(5));
  EXPECT_EQ(note, 5) << "a value is written into the bound integer";
}

TEST_F(PianoTest, MarkingTogglesKeysOfTheCallersArray) {
  unsigned char marks[24] = {};
  // The piano writes into this array directly, so it must live as long as it is in use. Passing
  // false keeps ownership with the caller, which a local array needs because it cannot be deleted.
  piano->SetMarkedKeys(marks, false);
  piano->Event(Input(E::LeftDown, 20, 30, E::LeftButton));
  piano->Event(Input(E::LeftDown, 130, 30, E::LeftButton));
  guitest::PumpEvents();
  EXPECT_EQ(marks[2], 1);
  EXPECT_EQ(marks[14], 1);
  EXPECT_EQ(piano->Selected.Get(), 0) << "marking leaves the selection alone";
  // Each toggle counts as a change of the control, even though the selection stays where it was.
  EXPECT_EQ(changed.count, 2);
  piano->Event(Input(E::LeftDown, 20, 30, E::LeftButton));
  EXPECT_EQ(marks[2], 0);

  graphtest::GraphDrawer d(&style.font);
  marks[3] = 1;
  piano->Paint(d);
  EXPECT_EQ(Upper(d, 14).color.red, 255) << "a marked key is drawn like a selected one";
  // 255 * 0.8 = 204, and brightening by 20 gives 224.
  EXPECT_EQ(Upper(d, 3).color, MColor(224, 0, 0, 255)) << "a black key takes 0.8 of the colour, brightened";
  EXPECT_EQ(Upper(d, 0).color, MColor(255, 255, 255, 255)) << "key 0 is not selected while marking";
}

// The caller's arrays are shorter than the keyboard: nothing beyond them is read or written.
TEST_F(PianoTest, KeysAndOctavesBeyondShortArraysCountAsUnmarkedAndUnnamed) {
  unsigned char marks[24] = {};
  unsigned char highlights[24] = {};
  highlights[23] = 1;
  char const* const names[2] = {"low", "high"};
  piano->SetMarkedKeys(marks, false);
  piano->SetHighlightedKeys(highlights, false);
  piano->SetOctaveNames(names);
  piano->SetScrollBarPosition(500);
  piano->Event(Input(E::LeftDown, 100, 30, E::LeftButton));  // key 12 * 5 + 5 at x 600
  guitest::PumpEvents();
  EXPECT_EQ(queued.count, 1);
  EXPECT_EQ(changed.count, 0) << "no mark to toggle";
  piano->Event(Input(E::MouseMove, 100, 30));
  // Column 100 plus the offset 500 is 600, or five octaves and 50 columns, which is key 65.
  // Hovering works there even though both arrays end at key 23.
  EXPECT_EQ(piano->HoverKey, 65);
  graphtest::GraphDrawer d(&style.font);
  piano->Paint(d);
  std::vector<std::string> const labels = Labels(d);
  ASSERT_EQ(labels.size(), 10u);
  EXPECT_EQ(labels[0], "low");
  EXPECT_EQ(labels[1], "high");
  EXPECT_EQ(labels[2], "0") << "octaves beyond the names show their numbers";
  EXPECT_EQ(Upper(d, 23).color.blue, 255);
  // Key 34 is the eleventh of its octave and lies past both arrays, so it keeps the plain black of
  // 20, brightened by 20 to 40.
  EXPECT_EQ(Upper(d, 34).color, MColor(40, 40, 40, 255)) << "black key beyond the arrays";

  // An owned array is the piano's to delete.
  piano->SetMarkedKeys(std::span<unsigned char>(new unsigned char[12](), 12), true);
  EXPECT_TRUE(piano->OwnsMarkedKeys);
}

TEST_F(PianoTest, ASelectionBeyondTheKeyboardStaysStoredAndShowsNowhere) {
  piano->Selected = 500;
  graphtest::GraphDrawer d(&style.font);
  piano->Paint(d);
  EXPECT_EQ(piano->Selected.Get(), 500);
  // A selected key is painted in red with no blue, 255 on a white key and 224 on a black one,
  // while plain keys have some blue. A first colour without blue would therefore betray a selected
  // key.
  for (auto const& ends : d.gradientEnds) EXPECT_NE(ends.first.blue, 0) << "no key in red";
}

TEST_F(PianoTest, PaintingDrawsEveryKeyWithLabelsUnderTheOctaves) {
  piano->Selected = 2;
  unsigned char highlights[12] = {};
  highlights[1] = 1;
  piano->SetHighlightedKeys(highlights, false);
  piano->Event(Input(E::MouseMove, 50, 30));  // hover over key 5
  graphtest::GraphDrawer d(&style.font);
  piano->Paint(d);
  EXPECT_EQ(d.Named("Gradient2").size(), 2u * 120);
  std::vector<std::string> const labels = Labels(d);
  std::vector<std::string> const expected = {"-2", "-1", "0", "1", "2", "3", "4", "5", "6", "7"};
  EXPECT_EQ(labels, expected);
  ASSERT_EQ(d.texts.size(), 10u);
  EXPECT_EQ(d.texts[0].second, MSet<char>(9)) << "centred both ways";

  struct Case {
    int key;
    MRectT<int> upper;
    MColor top;
  } const cases[] = {
      {0, {0, 0, 9, 57}, {255, 255, 255, 255}},    // white, brightened by 20 and capped
      {1, {10, 0, 19, 57}, {0, 0, 224, 255}},      // highlighted black: 0.8 of blue, brightened
      {2, {20, 0, 28, 57}, {255, 0, 0, 255}},      // selected white: red
      {4, {39, 0, 45, 57}, {255, 255, 255, 255}},  // E ends a pixel early
      {5, {47, 0, 55, 57}, {255, 255, 255, 255}},  // hovered
      {12, {110, 0, 119, 57}, {255, 255, 255, 255}},
  };
  // These are the upper parts. Key 4 stops at column 45 and key 5 starts at 47, so column 46 stays
  // free between two white keys with no black one between them.
  for (Case const& c : cases) {
    auto const call = Upper(d, c.key);
    EXPECT_EQ(call.rect, c.upper) << c.key;
    EXPECT_EQ(call.color, c.top) << c.key;
    EXPECT_EQ(call.op, MColorOp::AlphaBlend);
  }
  // The lower part runs from the normal colour to the darkened one; a hovered key is brighter.
  auto const& ends = d.gradientEnds;
  // The darker end is 40 below the normal colour, 255 to 215, and a channel already at 0 stays
  // there. Plain white starts from 240, so the 20 added by hovering is capped at 255.
  EXPECT_EQ(ends[2 * 2 + 1], std::make_pair(MColor(255, 0, 0, 255), MColor(215, 0, 0, 255)));
  EXPECT_EQ(ends[2 * 0 + 1].first, MColor(240, 240, 240, 255));
  EXPECT_EQ(ends[2 * 5 + 1].first, MColor(255, 255, 255, 255)) << "hovered: brightened by 20";
  EXPECT_EQ(ends[2 * 3 + 1].first, MColor(20, 20, 20, 255));
  EXPECT_EQ(d.Named("Gradient2")[2 * 1 + 1].rect, MRectT<int>(14, 58, 15, 86)) << "the C sharp strip";

  piano->Event(Input(E::MouseLeave, 0, 0));
  // -1 stands for no key, the same value that the lookup returns outside the keyboard.
  EXPECT_EQ(piano->HoverKey, -1);
}

TEST_F(PianoTest, HelpNamesThePianoAndItsUse) {
  MXmlItem help;
  piano->GetHelpInfo(help);
  EXPECT_EQ(Text(help.GetAttribute(MString("controlname"), MString())), "Piano");
  // The first entry's text is fixed word for word, while the second just has to exist. Adding or
  // reordering help entries must keep the mouse button entry first.
  MXmlItem::Iterator it;
  it.Reset(help, MString("controlitem"));
  MXmlItem* first = it.GetNext();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Text(first->GetValue()), "<control>Left mouse button</control> marks or unmarks particular key.");
  EXPECT_NE(it.GetNext(), nullptr) << "and the scrolling";
}

}  // namespace
