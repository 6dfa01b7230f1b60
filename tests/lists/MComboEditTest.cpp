// The edit's context menu and the combo edit's drop-down, on the headless window system.
#include <gtest/gtest.h>

#include <string>

#include "core/MEventBase.h"
#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "gui/MXmlLoader.h"
#include "io/MClipboard.h"
#include "io/MXmlItem.h"
#include "lists/MComboEdit.h"
#include "lists/MMenu.h"
#include "tests/lists/ListTestSupport.h"
#include "widgets/MButton.h"

namespace {

using listtest::E;

// Drives an edit's context menu and a combo edit's drop-down with mouse and key records on the
// headless window system. The fixture puts a known text on the clipboard, builds edits at a fixed
// place with a change listener attached, and sends records either straight to the edit or through
// the window. Menu choices and change notifications are queued, so a test has to pump events
// before it looks at their results; the helpers that choose a row or read the change count do that
// themselves.
class EditMenuTest : public listtest::PopupWindowTest {
protected:
  void SetUp() override {
    PopupWindowTest::SetUp();
    // Created only when the window has no lock yet, so that an existing one is not overwritten.
    if (!window.WindowLock) window.WindowLock = new MERWLock;
    MClipboard::Install(nullptr);
    // A known start value lets a test tell an untouched clipboard from one that was written.
    MClipboard::Set(MString("untouched"));
  }
  // The text goes in through the constructor, before the listener is attached, so the initial text
  // cannot count as a change. The edit is allocated with the window as its parent; a test that
  // builds several deletes each one before making the next.
  template <class Edit>
  Edit& Make(char const* text) {
    auto* edit = new Edit(&window, MString("e"), MString(text));
    edit->TotalPosition = edit->Position = MVector2DT<int>(5, 7);
    edit->Size = MVector2DT<int>(200, 20);
    // The corners are inclusive: a size of 200 by 20 runs from 0, 0 to 199, 19.
    edit->VisibleRect = edit->ControlRect = edit->ClientRect = MRectT<int>(0, 0, 199, 19);
    edit->OnChange.Add(&listener, &Listener::OnChange);
    return *edit;
  }
  // Hands the record straight to the edit, bypassing the window, at a point 3 pixels inside it.
  // The key doubles as the character, so one helper serves key, character and mouse records.
  static int Send(MEdit& edit, E::Type type, int key = 0) {
    MSystemEventParams e;
    e.type = type;
    e.key = key;
    e.character = key;
    e.x = edit.TotalPosition.x + 3;
    e.y = edit.TotalPosition.y + 3;
    return edit.Event(e);
  }
  // A right button record through the window, over the edit.
  int Right(MEdit& edit, E::Type type) {
    MSystemEventParams e;
    e.type = type;
    // The field holds the buttons still down after the event, hence 0 for the release.
    e.buttons = type == E::RightDown ? E::RightButton : 0;
    e.x = edit.TotalPosition.x + 30;
    e.y = edit.TotalPosition.y + 4;
    return system.SendInput(window, e);
  }
  // Gives null when there is no menu, since a dynamic_cast of null is null, so tests can assert on
  // the result.
  static MMenu* EditMenu(MEdit& edit) { return dynamic_cast<MMenu*>(edit.GetEditMenu()); }
  // One digit for each row in menu order: "0101" means that only the second and fourth rows are
  // enabled.
  static std::string Enabled(MMenu& menu) {
    std::string bits;
    for (int i = 0; i < menu.GetCount(); ++i) bits += (menu.GetItem(i)->State & MListItemState::Enabled) ? '1' : '0';
    return bits;
  }
  // Chooses a row of an open menu with the keyboard (a negative row dismisses it) and runs the
  // queued close and change events.
  template <class Menu>
  void Choose(Menu& menu, int row) {
    // This only marks the row; the Return key sent next makes the choice.
    if (row >= 0) menu.SetSelected(row, 0);
    system.PressKey(menu, row >= 0 ? E::KeyCodeReturn : E::KeyCodeEscape, 0);
    guitest::PumpEvents();
  }
  int Changes() {
    // The count is complete only after the queued notifications have run.
    guitest::PumpEvents();
    return listener.changes;
  }

  Listener listener;
};

TEST_F(EditMenuTest, TheMenuOpensOnTheRightReleaseWithItsRowsEnabledByTheEditsState) {
  struct Case {
    char const* text;
    int selectionEnd;  // the selection runs from 0; -1 for none
    bool readOnly;
    bool clipboard;
    char const* enabled;  // Copy, Paste, Cut, Clear
  } const cases[] = {
      {"abc", 2, false, true, "1111"},
      {"abc", -1, false, true, "0101"},
      {"abc", 0, false, true, "0101"},  // an empty selection selects nothing
      {"abc", 2, true, true, "1000"},
      {"abc", 2, false, false, "0011"},
      {"", -1, false, true, "0100"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.selectionEnd) + (c.readOnly ? " read-only" : "") +
                 (c.clipboard ? "" : " no clipboard"));
    auto& edit = Make<MEdit>(c.text);
    edit.SetSelection(0, c.selectionEnd);
    edit.SetReadOnly(c.readOnly);
    edit.ClipboardAllowed = c.clipboard;
    EXPECT_EQ(Right(edit, E::RightDown), 1);
    EXPECT_EQ(edit.GetEditMenu(), nullptr) << "the press alone opens nothing";
    EXPECT_EQ(Right(edit, E::RightUp), 1);
    MMenu* menu = EditMenu(edit);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsWindowVisible());
    EXPECT_EQ(menu->OwnerWindow, &window);
    // The records hold window coordinates, while the menu's position has a further offset of 10,
    // 20: x is 5 + 30 = 35 and becomes 45, y is 7 + 4 = 11 and becomes 31.
    EXPECT_EQ(menu->Position, MVector2DT<int>(10 + 5 + 30, 20 + 7 + 4)) << "at the pointer";
    ASSERT_EQ(menu->GetCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(menu->GetItem(i)->ID, i);
    EXPECT_EQ(Enabled(*menu), c.enabled);
    // Dismissed and pumped before the edit goes, so the next round starts without a menu or a
    // waiting event.
    Choose(*menu, -1);
    delete &edit;
  }
}

TEST_F(EditMenuTest, EachRowActsOnTheEdit) {
  struct Case {
    int row;  // -1: dismissed
    char const* text;
    char const* clipboard;
    int changes;
  } const cases[] = {
      {0, "hello world", "hello", 0},
      {1, "untouched world", "untouched", 1},
      {2, " world", "untouched", 1},  // cutting leaves the clipboard alone
      {3, "", "untouched", 1},
      {-1, "hello world", "untouched", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.row);
    MClipboard::Set(MString("untouched"));
    listener.changes = 0;
    auto& edit = Make<MEdit>("hello world");
    // The selection covers "hello" without the space, so a paste gives "untouched world" and a cut
    // or replacement leaves the space in front of "world".
    edit.SetSelection(0, 5);
    // The release alone is enough to open the menu; no press has to come first.
    Send(edit, E::RightUp);
    ASSERT_NE(EditMenu(edit), nullptr);
    Choose(*EditMenu(edit), c.row);
    EXPECT_EQ(Text(edit.GetText()), c.text);
    EXPECT_EQ(Text(MClipboard::Get()), c.clipboard);
    EXPECT_EQ(Changes(), c.changes);
    delete &edit;
  }
}

TEST_F(EditMenuTest, ANewMenuReplacesTheOldOneAndOnlyItsChoiceCounts) {
  auto& edit = Make<MEdit>("one two");
  // The selection covers "one " with its space. If the replaced menu's cut still ran, the text
  // would be "two".
  edit.SetSelection(0, 4);
  Send(edit, E::RightUp);
  MMenu* first = EditMenu(edit);
  ASSERT_NE(first, nullptr);
  // Closed but its close not yet delivered when the next menu replaces it.
  first->SetSelected(2, 0);
  system.PressKey(*first, E::KeyCodeReturn, 0);
  Send(edit, E::RightUp);
  MMenu* second = EditMenu(edit);
  ASSERT_NE(second, nullptr);
  Choose(*second, 0);
  EXPECT_EQ(Text(edit.GetText()), "one two") << "the replaced menu's cut is dropped";
  EXPECT_EQ(Text(MClipboard::Get()), "one ");
  // An edit destroyed with its menu open takes the menu along.
  Send(edit, E::RightUp);
  delete &edit;
  // Runs whatever is still queued after the edit and its menu are gone; none of it may reach the
  // destroyed objects.
  guitest::PumpEvents();
}

// Builds the item below the given parent. A null text leaves the attribute out altogether, which
// is how a test gets a faulty row.
MXmlItem& Row(MXmlItem& items, char const* text) {
  auto* row = new MXmlItem(items, MString("item"));
  if (text) row->SetAttribute(MString("text"), MString(text));
  return *row;
}

TEST_F(EditMenuTest, ComboDefinitionReadsTheItems) {
  MXmlItem item;
  item.SetName(MString("comboedit"));
  item.SetAttribute(MString("text"), MString("x"));
  auto* items = new MXmlItem(item, MString("items"));
  Row(*items, "alpha");
  Row(*items, "beta");
  MControl::XmlLoader.GetCreator(item)->Create(window, item, 0);
  // The creator returns no control to the test, so the new one is picked up as the window's last
  // child.
  auto* combo = dynamic_cast<MComboEdit*>(window.Children[window.Children.GetCount() - 1]);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(Text(combo->GetText()), "x");
  ASSERT_EQ(combo->Menu.GetCount(), 2);
  EXPECT_EQ(Text(combo->Menu.GetItem(1)->Text), "beta");
  ASSERT_NE(combo->MenuButton, nullptr);
  EXPECT_EQ(Text(combo->MenuButton->ID), "Menu");
  EXPECT_TRUE(combo->MenuButton->Flags.TabStop);
  EXPECT_TRUE(combo->MenuButton->Flags.UseParentHelp);

  MXmlItem none;
  none.SetName(MString("comboedit"));
  MComboEdit empty(&window, MString());
  empty.LoadDefinition(none);
  EXPECT_EQ(empty.Menu.GetCount(), 0);

  // The definition that loaded before gets a third row without a text, so this row alone makes the
  // next load throw.
  Row(*items, nullptr);
  MComboEdit broken(&window, MString());
  try {
    broken.LoadDefinition(item);
    ADD_FAILURE() << "an item without text loaded";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Could not find required attribute (text).");
  }
}

TEST_F(EditMenuTest, ComboChoiceKeysAndHelp) {
  auto& combo = Make<MComboEdit>("beta");
  EXPECT_NE(combo.KeyboardButton, nullptr) << "a combo edit has the keyboard button too";
  MStringList list;
  for (char const* s : {"alpha", "BETA", "gamma"}) list.Add(MString(s));
  combo.SetList(list);
  ASSERT_EQ(combo.Menu.GetCount(), 3);

  // The button opens the menu; the second row differs only in case and is taken over silently.
  combo.MenuButton->Click(0, 0);
  // The click only queues the opening, so the menu is not visible until the events have run.
  guitest::PumpEvents();
  ASSERT_TRUE(combo.Menu.IsWindowVisible());
  Choose(combo.Menu, 1);
  EXPECT_EQ(Text(combo.GetText()), "BETA");
  // Taking over "BETA" for "beta" replaces the text but must not notify the listener.
  EXPECT_EQ(Changes(), 0);

  // Up and Down open it, the cursor stays; Escape leaves the text.
  combo.SetTextCursorPos(2);
  for (int key : {E::KeyCodeUp, E::KeyCodeDown}) {
    EXPECT_EQ(Send(combo, E::KeyDown, key), 1);
    EXPECT_TRUE(combo.Menu.IsWindowVisible());
    EXPECT_EQ(Send(combo, E::KeyUp, key), 1);
    Choose(combo.Menu, -1);
    EXPECT_FALSE(combo.Menu.IsWindowVisible());
    EXPECT_EQ(combo.GetTextCursorPos(), 2);
    EXPECT_EQ(Text(combo.GetText()), "BETA");
  }
  EXPECT_EQ(Send(combo, E::KeyDown, ' '), 1);
  // The cursor still stands at 2 after the menus were dismissed, so the space lands between "BE"
  // and "TA".
  Send(combo, E::Character, ' ');
  Send(combo, E::KeyUp, ' ');
  EXPECT_FALSE(combo.Menu.IsWindowVisible());
  EXPECT_EQ(Text(combo.GetText()), "BE TA");

  // A list replaced while a choice waits for its handler gives no text.
  combo.MenuButton->Click(0, 0);
  guitest::PumpEvents();
  combo.Menu.SetSelected(2, 0);
  system.PressKey(combo.Menu, E::KeyCodeReturn, 0);
  combo.SetList(MStringList());
  // Row 2 was chosen while the menu had three rows, but the handler runs only here, when no row is
  // left to take a text from.
  guitest::PumpEvents();
  EXPECT_EQ(Text(combo.GetText()), "BE TA");

  MXmlItem help;
  help.SetName(MString("help"));
  combo.GetHelpInfo(help);
  EXPECT_EQ(Text(help.GetAttribute(MString(MControl::HelpInfoControlName), MString())), "Combo-edit");
  MPointerList<MXmlItem> lines;
  help.GetListOfSubItemsAnyLevel(MString(MControl::HelpInfoControlItemElement), lines);
  ASSERT_EQ(lines.GetCount(), 6);
  EXPECT_EQ(Text(lines[5]->GetValue()), "<control>Up, Down or Space key</control> or a click on the button shows the menu.");
}

}  // namespace
