/*
 * Feeds keys, wheel turns and mouse events to a list box and checks the current row, the selected
 * bits, the check marks, the row order and the scroll position. Most events go straight to the
 * list, where the return value 1 means that the list took the event and 0 that it passes it on;
 * the last test goes through the window. Selects() gives the select events since it was last read,
 * so a bare call clears the count before a step. Other events are counted by handlers, and are
 * read after the queue has been pumped.
 */
#include <gtest/gtest.h>

#include "tests/lists/ListTestSupport.h"

namespace {

using namespace listtest;

// Plain ints, so they can stand in the same tables and calls as the key codes from E.
enum : int { Home = 1, End = 4, PageUp = 11, PageDown = 12, Space = 32, LetterA = 65 };

class ListBoxInputTest : public ListFixture {
protected:
  // Takes a point relative to the list and adds TotalPosition, because events carry window
  // coordinates. A MouseMove with a button in buttons is a drag; without one it is plain hovering.
  static MSystemEventParams At(MListBox& list, E::Type type, int x, int y, unsigned char buttons = 0) {
    MSystemEventParams e;
    e.type = type;
    e.x = x + list.TotalPosition.x;
    e.y = y + list.TotalPosition.y;
    e.buttons = buttons;
    return e;
  }
  // The point lies inside the first row, and delta is the raw wheel value, where 120 stands for
  // one row.
  static int Wheel(MListBox& list, int delta) {
    MSystemEventParams e = At(list, E::Wheel, 5, 5);
    e.wheel = delta;
    return list.Event(e);
  }
  // Reads the IDs in list order, which shows how rows were rearranged.
  std::vector<std::string> Texts(MListBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(Text(list.GetItem(i)->GetID()));
    return out;
  }
};

TEST_F(ListBoxInputTest, SingleSelectionKeys) {
  // Each step starts from the row where the previous one ended. PageUp from row 2 would reach -3
  // and does nothing, while PageDown goes from 2 to 7.
  struct Step {
    int key;
    int selected;
    int selects;
  };
  // 20 rows, 5 of them painted: Page keys move by 5; keys that would leave the list do nothing.
  Step const steps[] = {
      {E::KeyCodeUp, 0, 0},    {E::KeyCodeDown, 1, 1},  {Home, 0, 1},     {Home, 0, 0}, {E::KeyCodeDown, 1, 1},
      {E::KeyCodeDown, 2, 1},  {PageUp, 2, 0},          {PageDown, 7, 1}, {End, 19, 1}, {PageDown, 19, 0},
      {E::KeyCodeDown, 19, 0}, {E::KeyCodeLeft, 19, 0},
  };
  MListBox& list = MakeList(20, 20, 106, 95);
  ASSERT_EQ(list.VisibleCount, 5);
  Selects();
  // A key that cannot move the selection is still taken, so the window does not act on it; only
  // the select count shows that nothing changed.
  for (Step const& s : steps) {
    EXPECT_EQ(Key(list, s.key), 1) << s.key;
    EXPECT_EQ(Key(list, s.key, 0, E::KeyUp), 1) << "its release too, " << s.key;
    EXPECT_EQ(list.SelectedIndex, s.selected) << s.key;
    EXPECT_EQ(Selects(), s.selects) << s.key;
  }
  // Four rows of 20 pixels fit whole in 95, so showing row 19 whole needs 19 - 4 + 1 = 16 at the
  // top.
  EXPECT_EQ(list.FirstVisible, 16) << "the selection is kept in view";
  EXPECT_TRUE(SelectedBits(list).empty()) << "single selection leaves the bits alone";
}

TEST_F(ListBoxInputTest, ColumnsMoveLeftRightAndByRows) {
  MListBox& list = MakeList(20, 20, 106, 95);
  // Items run along the rows, so item 4 is the middle of the second row: Left gives 3, Down adds
  // the column count and gives 6, Right gives 7.
  list.SetColumnCount(3);
  list.SetSelected(4, 0);
  Key(list, E::KeyCodeLeft);
  EXPECT_EQ(list.SelectedIndex, 3);
  Key(list, E::KeyCodeDown);
  EXPECT_EQ(list.SelectedIndex, 6);
  Key(list, E::KeyCodeRight);
  EXPECT_EQ(list.SelectedIndex, 7);
}

TEST_F(ListBoxInputTest, WheelWithoutTheBarMovesTheSelection) {
  MListBox& list = MakeList(20, 20, 106, 95, false);
  list.SetSelected(5, 0);
  struct Step {
    int delta, selected;
  };
  // Starting from row 5, 60 is half a notch but still moves one row up, and -360 moves three down.
  // 1200 would go ten rows up, past the start, so the selection stays.
  for (Step s : {Step{60, 4}, Step{-360, 7}, Step{240, 5}, Step{0, 5}, Step{1200, 5}}) {
    EXPECT_EQ(Wheel(list, s.delta), 1);
    EXPECT_EQ(list.SelectedIndex, s.selected) << s.delta;
  }
  // With the bar shown the wheel scrolls the view and leaves the selection.
  MListBox& scrolled = MakeList(20, 20, 116, 95);
  Wheel(scrolled, -240);
  guitest::PumpEvents();
  EXPECT_EQ(scrolled.FirstVisible, 2);
  EXPECT_EQ(scrolled.SelectedIndex, 0);
}

TEST_F(ListBoxInputTest, SpaceTogglesAndReturnActivates) {
  MListBox& list = MakeList(5, 20, 106, 95);
  list.GetItem(0)->State &= ~MListItemState::HasCheckBox;
  // No check boxes shown, no handler: Return goes on to the control base, Space too.
  for (int key : {int(E::KeyCodeReturn), int(Space)}) {
    EXPECT_EQ(Key(list, key), 0) << key;
    EXPECT_EQ(Key(list, key, 0, E::KeyUp), 0) << key;
  }
  // Registered by address, and taken off again below to show what Return does without a handler.
  Counter activated;
  list.OnActivate.Add(&activated, &Counter::OnNotify);
  EXPECT_EQ(Key(list, E::KeyCodeReturn), 1);
  EXPECT_EQ(Key(list, E::KeyCodeReturn, 0, E::KeyUp), 1);
  EXPECT_EQ(Key(list, Space), 0) << "Space never activates";
  guitest::PumpEvents();
  // One press with its release makes one activation, not two.
  EXPECT_EQ(activated.calls, 1);

  // With check boxes shown Space toggles the current row's check; Return still activates, and
  // without a handler goes on (to the window's default button), leaving the tick alone.
  list.ItemChecks = true;
  list.SetSelected(2, 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Key(list, Space), 1);
    EXPECT_EQ(Key(list, Space, 0, E::KeyUp), 1);
  }
  EXPECT_EQ(list.GetItem(2)->State & MListItemState::CheckMask, 0) << "on, then off again";
  EXPECT_EQ(Key(list, E::KeyCodeReturn), 1);
  guitest::PumpEvents();
  // Each of the two Space presses reported its own check change, and Return added none.
  EXPECT_EQ(counter.checked.size(), 2u);
  EXPECT_EQ(activated.calls, 2);
  list.OnActivate.Delete(&activated);
  EXPECT_EQ(Key(list, E::KeyCodeReturn), 0);
  EXPECT_EQ(Key(list, E::KeyCodeReturn, 0, E::KeyUp), 0);
  EXPECT_EQ(list.GetItem(2)->State & MListItemState::CheckMask, 0);

  // In multiple selection both toggle the current row's selection.
  list.MultiSelect = true;
  // ItemChecks is still true here, so multiple selection comes before the check box when Space is
  // pressed.
  Key(list, Space);
  EXPECT_EQ(SelectedBits(list), std::vector<int>{2});
  Key(list, E::KeyCodeReturn);
  EXPECT_TRUE(SelectedBits(list).empty());
  // The count has not been read before in this test, so it also shows that the SetSelected calls
  // and the check toggles raised no select event.
  EXPECT_EQ(Selects(), 2);
}

TEST_F(ListBoxInputTest, CtrlAInBothModes) {
  MListBox& list = MakeList(4, 20, 106, 95);
  EXPECT_EQ(Key(list, LetterA, E::ControlKey), 0) << "single selection passes it on";
  list.MultiSelect = true;
  Selects();
  EXPECT_EQ(Key(list, LetterA, E::ControlKey), 1);
  EXPECT_EQ(SelectedBits(list), (std::vector<int>{0, 1, 2, 3}));
  // Selecting all four rows is reported once, not once per row.
  EXPECT_EQ(Selects(), 1);
  EXPECT_EQ(Key(list, LetterA), 0) << "a plain A is not the list's";
}

TEST_F(ListBoxInputTest, MultipleSelectionClicks) {
  MListBox& list = MakeList(8, 20, 106, 200);
  list.MultiSelect = true;
  Selects();
  ClickItem(list, 2);
  // The first click set the anchor at 2. Shift selects from the anchor to the clicked row and
  // leaves the anchor, whereas the Ctrl click below toggles one row and moves the anchor to it.
  ClickItem(list, 5, E::ShiftKey);
  EXPECT_EQ(SelectedBits(list), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(list.SelectedIndex, 5);
  EXPECT_EQ(list.AnchorIndex, 2);
  ClickItem(list, 3, E::ControlKey);
  EXPECT_EQ(SelectedBits(list), (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(list.AnchorIndex, 3);
  EXPECT_EQ(list.SelectedIndex, 3);
  EXPECT_EQ(Selects(), 3) << "one event per click";
  ClickItem(list, 3, E::ControlKey);
  EXPECT_EQ(SelectedBits(list), (std::vector<int>{2, 3, 4, 5})) << "Ctrl on the cursor toggles it";
  EXPECT_EQ(Selects(), 1);
  // The anchor is 3 by now, so the range 3 to 6 is added to the selected rows and row 2 stays.
  ClickItem(list, 6, E::ControlKey | E::ShiftKey);
  EXPECT_EQ(SelectedBits(list), (std::vector<int>{2, 3, 4, 5, 6})) << "extends without clearing";
  ClickItem(list, 0);
  EXPECT_EQ(SelectedBits(list), std::vector<int>{0});
  Selects();
  // The last argument 0 keeps SelectAll silent, so the one event counted below comes from
  // SetSelectedOnly.
  list.SelectAll(1, 0);
  list.SetSelectedOnly(4, 1);
  EXPECT_EQ(SelectedBits(list), std::vector<int>{4});
  EXPECT_EQ(list.SelectedIndex, 4);
  EXPECT_EQ(Selects(), 1);
}

TEST_F(ListBoxInputTest, CheckBoxClicksToggleWithoutSelecting) {
  style.metrics[MStyleMetrics::ListBoxItemCheckBoxSize] = 10;
  MListBox& list = MakeList(5, 20, 106, 95);
  list.ItemChecks = true;
  Selects();
  // The box starts 4 pixels in and is 10 wide, so x = 8 hits it; y = 30 is the middle of row 1.
  Click(list, 8, 20 + 10);
  EXPECT_EQ(list.GetItem(1)->State & MListItemState::CheckMask, 1);
  EXPECT_EQ(list.SelectedIndex, 0);
  EXPECT_EQ(Selects(), 0);
  ASSERT_EQ(counter.checked.size(), 1u);
  EXPECT_EQ(counter.checked[0], list.GetItem(1));

  // A disabled row keeps its check and shows "no" over its box; an enabled one "link".
  list.GetItem(3)->State &= ~MListItemState::Enabled;
  Click(list, 8, 60 + 10);
  EXPECT_EQ(list.GetItem(3)->State & MListItemState::CheckMask, 0);
  EXPECT_EQ(list.GetCursor({8, 70}, nullptr), MStdCursor::No);
  EXPECT_EQ(list.GetCursor({8, 30}, nullptr), MStdCursor::Link);
  // Beside the box the list has no cursor of its own and gives the base control's.
  EXPECT_EQ(list.GetCursor({60, 30}, nullptr), list.MControl::GetCursor({60, 30}, nullptr));

  // Without the boxes shown the same click selects.
  list.ItemChecks = false;
  // The check set by the first click must survive this one, since the click now only moves the
  // selection.
  Click(list, 8, 20 + 10);
  EXPECT_EQ(list.SelectedIndex, 1);
  EXPECT_EQ(list.GetItem(1)->State & MListItemState::CheckMask, 1);

  // In multiple selection a box of a selected row checks every selected, enabled row.
  list.ItemChecks = true;
  list.MultiSelect = true;
  list.SelectAll(1, 0);
  // Row 2 was unchecked, so its new value 1 is given to the others. Row 1 was already checked and
  // stays so: the value is set, not toggled row by row.
  Click(list, 8, 40 + 10);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetItem(i)->State & MListItemState::CheckMask, i == 3 ? 0 : 1) << i;
}

TEST_F(ListBoxInputTest, DraggingMovesTheSelectedRowsTogether) {
  MListBox& list = MakeList(6, 20, 106, 200);
  list.MultiSelect = true;
  list.ItemMovable = true;
  list.SetSelected(2, 0);
  // The call with two arguments sets the current row, the one with three sets a row's selected
  // bit; the drag needs both.
  list.SetSelected(2, 1, 0);
  list.SetSelected(4, 1, 0);
  Counter moves, moved;
  list.OnItemsMove.Add(&moves, &Counter::OnNotify);
  list.OnItemsMoved.Add(&moved, &Counter::OnNotify);
  list.Event(At(list, E::LeftDown, 50, 2 * 20 + 5, E::LeftButton));
  EXPECT_EQ(SelectedBits(list), (std::vector<int>{2, 4})) << "pressing on a selected row keeps both";
  // The pointer moves three rows down, but row 4 can only go one. It stops at 5 and row 2 stacks
  // behind it at 4, so their order is kept. SelectedIndex ends at the pointer's row, 5, which now
  // holds item 4.
  list.Event(At(list, E::MouseMove, 50, 5 * 20 + 5, E::LeftButton));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"item 0", "item 1", "item 3", "item 5", "item 2", "item 4"}));
  EXPECT_EQ(list.SelectedIndex, 5);
  EXPECT_EQ(SelectedBits(list), (std::vector<int>{4, 5}));
  list.Event(At(list, E::LeftUp, 50, 5 * 20 + 5));
  guitest::PumpEvents();
  // The gesture had one move and one release, and each of the two events was raised once for it.
  EXPECT_EQ(moves.calls, 1);
  EXPECT_EQ(moved.calls, 1);
  EXPECT_FALSE(list.MousePressed);

  // Upwards the rows stack against the start; without ItemMovable moves do nothing.
  list.Event(At(list, E::LeftDown, 50, 5 * 20 + 5, E::LeftButton));
  list.Event(At(list, E::MouseMove, 50, 5, E::LeftButton));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"item 2", "item 4", "item 0", "item 1", "item 3", "item 5"}));
  list.Event(At(list, E::LeftUp, 50, 5));
  list.ItemMovable = false;
  // The press is on row 0 and the move reaches row 3, far enough to reorder the rows if moving
  // were still allowed.
  list.Event(At(list, E::LeftDown, 50, 5, E::LeftButton));
  list.Event(At(list, E::MouseMove, 50, 65, E::LeftButton));
  EXPECT_EQ(Text(list.GetItem(0)->GetID()), "item 2");
}

TEST_F(ListBoxInputTest, SelectOnMoveSelectsWithoutAButtonAndIgnoresTheWheel) {
  MListBox& list = MakeList(6, 20, 106, 200);
  list.SelectOnMove = true;
  list.Event(At(list, E::MouseMove, 50, 3 * 20 + 5));
  EXPECT_EQ(list.SelectedIndex, 3);
  // The wheel event is taken, yet it neither scrolls nor moves the row that the pointer chose.
  EXPECT_EQ(Wheel(list, 120), 1);
  EXPECT_EQ(list.SelectedIndex, 3);
  EXPECT_EQ(list.FirstVisible, 0);
  // y = 5 would be row 0, so an unchanged selection shows that the x outside the list was noticed.
  list.Event(At(list, E::MouseMove, 300, 5));
  EXPECT_EQ(list.SelectedIndex, 3) << "outside the client nothing happens";
}

// The same gestures through the window's dispatch: the press reaches the row under the pointer,
// keys reach the focused list.
TEST_F(ListBoxInputTest, ThroughTheWindow) {
  MListBox& list = MakeList(10, 20, 116, 95);
  MSystemEventParams press = At(list, E::LeftDown, 30, 2 * 20 + 5, E::LeftButton);
  system.SendInput(window, press);
  press.type = E::LeftUp;
  press.buttons = 0;
  system.SendInput(window, press);
  EXPECT_EQ(list.SelectedIndex, 2);
  // The window sends keys to the focused control, so the list needs the focus before PressKey.
  list.SetFocus();
  ASSERT_TRUE(list.IsFocused());
  system.PressKey(window, E::KeyCodeDown, 0);
  EXPECT_EQ(list.SelectedIndex, 3);
  // One event from the click and one from the Down key.
  EXPECT_EQ(Selects(), 2);
  // The list stands at 10, 10 in the window, so this point is 30, 30 within the list.
  system.TurnWheel(window, {10 + 30, 10 + 30}, -2);
  guitest::PumpEvents();
  EXPECT_EQ(list.FirstVisible, 2) << "the bar scrolls two rows";
}

}  // namespace
