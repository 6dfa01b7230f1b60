// The menu of a value control's available values: the popup menu, the grouped window and the
// ways the value controls open it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MEventBase.h"
#include "gui/MLayouts.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "lists/MMenu.h"
#include "lists/MWindowMenu.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/widgets/ValueTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MSwitcher.h"
#include "widgets/MValueButton.h"
#include "widgets/MValueNumber.h"

namespace {

using listtest::E;

// A value whose available values show the given names.
class NamedValue : public valuetest::RatioValue {
public:
  // The base is built first, so names.size() is read before the parameter is moved into the member
  // of the same name.
  explicit NamedValue(std::vector<std::string> names, int columns = 0)
      : RatioValue(static_cast<int>(names.size()), 0), names(std::move(names)), columns(columns) {}
  // index must be 0 to names.size() - 1, as nothing checks it here. The name goes in through "%s",
  // so a percent sign in it is not read as a format.
  MContent GetAvailableValueContent(int index) override {
    return MContent(MString::Printf("%s", names[static_cast<std::size_t>(index)].c_str()), MContent::SingleLine);
  }
  int GetOptimalColumnCount() override { return columns; }

  std::vector<std::string> names;
  int columns;
};

// Names made of words, each repeated: {"Saw", 2} gives "Saw 1", "Saw 2".
std::vector<std::string> Words(std::vector<std::pair<char const*, int>> const& runs) {
  std::vector<std::string> names;
  for (auto const& [word, count] : runs) {
    // A count of 1 keeps the word bare: {"Alpha", 1} gives "Alpha", not "Alpha 1".
    for (int i = 1; i <= count; ++i) names.push_back(count == 1 ? word : std::string(word) + " " + std::to_string(i));
  }
  return names;
}

// Builds value controls on a headless window and opens their menus by key or mouse. Enter calls
// the control's Event directly; Send goes through the window system with window coordinates, so it
// needs a control that Placed has given a position. Index then tells what was chosen, and the
// listener how often a change was reported.
class ValueSetMenuTest : public listtest::PopupWindowTest {
protected:
  // A switcher over the named values, reporting its changes to the listener.
  MSwitcher& Switcher(std::vector<std::string> names, int columns = 0) {
    // Made with new but handed out as a reference; a test that loops deletes it at the end of the
    // round. The id "switch" returns in the grouped window's id, "switchMenu".
    auto* switcher = new MSwitcher(&window, MString("switch"), new NamedValue(std::move(names), columns), 1);
    switcher->OnChange.Add(&listener, &Listener::OnChange);
    return *switcher;
  }
  // Null both when there is no menu and when ValueMenu is something other than an MMenu.
  static MMenu* Popup(MControlValue& control) { return dynamic_cast<MMenu*>(control.ValueMenu); }
  static int Index(MControlValue& control) { return control.Value->GetAvailableValue(); }
  static MSystemEventParams Record(int type, int key = 0, unsigned char buttons = 0) {
    MSystemEventParams record;
    record.type = type;
    record.key = key;
    record.buttons = buttons;
    return record;
  }
  static int Enter(MControl& control) { return control.Event(Record(E::KeyDown, E::KeyCodeReturn)); }
  // Puts the control at (50, 50) of the window, 40 x 20.
  template <class T>
  static T& Placed(T& control) {
    // The rectangles start at 0 in the control's own coordinates and include their last pixel, so
    // window point (55, 55) is (5, 5) inside the control.
    control.TotalPosition = control.Position = MVector2DT<int>(50, 50);
    control.Size = MVector2DT<int>(40, 20);
    control.VisibleRect = control.ControlRect = control.ClientRect = MRectT<int>(0, 0, 39, 19);
    return control;
  }
  int Send(int type, int x, int y, unsigned char buttons = 0) {
    MSystemEventParams record = Record(type, 0, buttons);
    record.x = x;
    record.y = y;
    return system.SendInput(window, record);
  }

  Listener listener;
};

// Enter blocks while the grouped window is open, so what happens in it is scripted beforehand:
// first the checks, then the click. The cases have 25, 20 and 20 values with words that come five
// times; in the second, "Q1" to "Q9" are nine different words and end up together in the column of
// 9.
TEST_F(ValueSetMenuTest, LongListsWithRunsOfAWordGetOneColumnPerGroup) {
  struct Case {
    char const* what;
    std::vector<std::string> names;
    std::vector<int> columns;  // values per column
  } const cases[] = {
      {"five words, five times each", Words({{"Saw", 5}, {"Sine", 5}, {"Square", 5}, {"Tri", 5}, {"Noise", 5}}),
       {5, 5, 5, 5, 5}},
      {"value 0 alone, single values share a column",
       Words({{"Alpha", 1}, {"Saw", 5}, {"Sine", 5}, {"Q1", 1}, {"Q2", 1}, {"Q3", 1}, {"Q4", 1}, {"Q5", 1},
              {"Q6", 1}, {"Q7", 1}, {"Q8", 1}, {"Q9", 1}}),
       {1, 5, 5, 9}},
      {"words in any case", {"saw 1", "SAW 2", "Saw 3", "sAw 4", "saw 5", "Sine 1", "Sine 2", "Sine 3", "Sine 4",
                             "Sine 5", "Tri 1", "Tri 2", "Tri 3", "Tri 4", "Tri 5", "Pulse 1", "Pulse 2", "Pulse 3",
                             "Pulse 4", "Pulse 5"},
       {5, 5, 5, 5}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    MSwitcher& switcher = Switcher(c.names);
    int const chosen = static_cast<int>(c.names.size()) - 2;
    // A failed ASSERT in here leaves just the lambda, not the test.
    system.ScriptCall([&] {
      auto* grouped = dynamic_cast<MWindowMenu*>(system.GetInnermostModalWindow());
      ASSERT_NE(grouped, nullptr);
      EXPECT_EQ(Text(grouped->ID), "switchMenu");
      ASSERT_EQ(grouped->Layouts.GetCount(), static_cast<int>(c.columns.size()));
      // Runs on from column to column, so the values keep their order: with columns of 1, 5, 5 and
      // 9, column 2 starts at value 6.
      int index = 0;
      for (int column = 0; column < grouped->Layouts.GetCount(); ++column) {
        auto* layout = dynamic_cast<MLayoutSide*>(grouped->Layouts[column]);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->Side, MSide::Left);
        ASSERT_EQ(layout->Controls.GetCount(), c.columns[static_cast<std::size_t>(column)]) << "column " << column;
        for (int row = 0; row < layout->Controls.GetCount(); ++row, ++index) {
          auto* button = dynamic_cast<MButton*>(layout->Controls[row]);
          ASSERT_NE(button, nullptr);
          EXPECT_EQ(Text(button->ID), std::to_string(index));
          EXPECT_EQ(Text(button->GetContent().GetText()), c.names[static_cast<std::size_t>(index)]);
          EXPECT_EQ(static_cast<int>(button->ModalValue), 100 + index);
        }
      }
    });
    system.ScriptClick(MString(), MString::Printf("%d", chosen));
    listener.changes = 0;
    EXPECT_EQ(Enter(switcher), 1);
    // Both scripted actions have run, so the window did open during Enter.
    EXPECT_EQ(system.GetPendingActionCount(), 0);
    EXPECT_EQ(system.GetInnermostModalWindow(), nullptr);
    EXPECT_EQ(switcher.ValueMenu, nullptr) << "the window is gone once it answered";
    EXPECT_EQ(Index(switcher), chosen);
    // The value is already set before the pump; the change count is read after it, once queued
    // events have run.
    guitest::PumpEvents();
    EXPECT_EQ(listener.changes, 1);

    // Closing it without a choice changes nothing.
    system.ScriptEndModal(MModalValue::Cancel);
    Enter(switcher);
    guitest::PumpEvents();
    EXPECT_EQ(Index(switcher), chosen);
    EXPECT_EQ(listener.changes, 1);
    // The next case makes a switcher with the same id on the same window.
    delete &switcher;
  }
}

// Twenty values in runs of five get columns in the test above; here a case falls short by having
// 19 values, runs of four, or words that all differ. Enter returns with the popup still open, so
// the test works on it afterwards instead of scripting.
TEST_F(ValueSetMenuTest, ShortOrUngroupedListsUseThePopupMenu) {
  std::vector<std::string> ungrouped;
  for (int i = 0; i < 30; ++i) ungrouped.push_back("V" + std::to_string(i));
  struct Case {
    char const* what;
    std::vector<std::string> names;
  } const cases[] = {
      {"19 values", Words({{"Saw", 5}, {"Sine", 5}, {"Square", 5}, {"Tri", 4}})},
      {"runs of four", Words({{"Saw", 4}, {"Sine", 4}, {"Square", 4}, {"Tri", 4}, {"Noise", 4}})},
      {"no shared words", ungrouped},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    MSwitcher& switcher = Switcher(c.names, 3);
    Enter(switcher);
    MMenu* menu = Popup(switcher);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsWindowVisible());
    EXPECT_EQ(system.GetInnermostModalWindow(), nullptr) << "the popup does not block";
    ASSERT_EQ(menu->GetCount(), static_cast<int>(c.names.size()));
    for (int i = 0; i < menu->GetCount(); ++i) {
      EXPECT_EQ(menu->GetItem(i)->ID, i);
      EXPECT_EQ(Text(menu->GetItem(i)->Content.GetText()), c.names[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(menu->ColumnCount, 3) << "the value's column count";

    listener.changes = 0;
    // Selecting a row just highlights it; the Return key makes it the choice.
    menu->SetSelected(4, 0);
    system.PressKey(*menu, E::KeyCodeReturn, 0);
    guitest::PumpEvents();
    EXPECT_EQ(Index(switcher), 4);
    EXPECT_EQ(listener.changes, 1);

    // The next menu replaces it; closed without a choice it changes nothing, though a row was
    // highlighted.
    Enter(switcher);
    ASSERT_NE(Popup(switcher), nullptr);
    EXPECT_NE(Popup(switcher), menu);
    // Fetched again through Popup, as menu still points to the earlier one.
    Popup(switcher)->SetSelected(7, 0);
    system.PressKey(*Popup(switcher), E::KeyCodeEscape, 0);
    guitest::PumpEvents();
    EXPECT_EQ(Index(switcher), 4);
    EXPECT_EQ(listener.changes, 1);
    delete &switcher;
  }
}

TEST_F(ValueSetMenuTest, AChoiceOutsideTheCurrentValuesIsIgnored) {
  MSwitcher& switcher = Switcher(Words({{"Saw", 9}}));
  Enter(switcher);
  MMenu* menu = Popup(switcher);
  ASSERT_NE(menu, nullptr);
  // The value changes while the menu is open.
  switcher.SetValue(new NamedValue({"Off", "On"}), 1);
  // Row 8 exists in the menu, which was filled with nine values, but the new value has just 0 and
  // 1. The choice is dropped, so index and change count stay as they are.
  menu->SetSelected(8, 0);
  system.PressKey(*menu, E::KeyCodeReturn, 0);
  guitest::PumpEvents();
  EXPECT_EQ(Index(switcher), 0);
  EXPECT_EQ(listener.changes, 0);
}

TEST_F(ValueSetMenuTest, ValueControlsOpenTheMenuByClickOrKey) {
  std::vector<std::string> const names = Words({{"Low", 1}, {"Mid", 1}, {"High", 1}});
  // Answers whether a popup is up and removes it, so that the next check starts without one. The
  // pointer is cleared by hand, for otherwise a later Popup could cast a deleted menu.
  auto opened = [](MControlValue& control) {
    bool const shown = Popup(control) && Popup(control)->IsWindowVisible();
    delete control.ValueMenu;
    control.ValueMenu = nullptr;
    return shown;
  };

  MSwitcher& switcher = Placed(Switcher(names));
  Send(E::LeftDown, 55, 55, E::LeftButton);
  Send(E::LeftUp, 55, 55);
  EXPECT_TRUE(opened(switcher)) << "a click";
  // The release is handled, hence the 1, yet must not open another menu.
  EXPECT_EQ(switcher.Event(Record(E::KeyUp, E::KeyCodeReturn)), 1);
  EXPECT_FALSE(opened(switcher)) << "the release of Enter";
  EXPECT_EQ(Enter(switcher), 1);
  EXPECT_TRUE(opened(switcher)) << "Enter";
  switcher.ValueMenuAllowed = false;
  Enter(switcher);
  EXPECT_FALSE(opened(switcher)) << "menu not allowed";
  // The button below takes the same place at (50, 50); with the switcher still there the clicks
  // could reach it instead.
  delete &switcher;

  // Three values: nine drag pixels per step, so Shift+click and double click pick from the menu.
  auto& button = Placed(*new MValueButton(&window, MString("button"), new NamedValue(names), 1));
  struct Step {
    char const* what;
    unsigned char modifiers;
    bool doubleClick, clickOpensMenu, menu;
  } const steps[] = {
      {"Shift+click", E::ShiftKey, false, false, true},
      {"double click", 0, true, false, true},
      {"plain click", 0, false, false, false},
      {"plain click opening the menu", 0, false, true, true},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    button.ClickOpensMenu = step.clickOpensMenu;
    Send(E::LeftDown, 55, 55, E::LeftButton | step.modifiers);
    Send(step.doubleClick ? E::LeftDoubleClick : E::LeftUp, 55, 55, step.modifiers);
    EXPECT_EQ(opened(button), step.menu);
    // The double click round sends LeftDoubleClick in place of LeftUp, so a drag begun by the
    // press is ended by hand before the next round.
    button.Dragging = false;
  }
  delete &button;

  // Many values: one pixel per step; Shift+click is for the text editor, not the menu.
  std::vector<std::string> many;
  for (int i = 0; i < 150; ++i) many.push_back("v" + std::to_string(i));
  auto& fine = Placed(*new MValueButton(&window, MString("fine"), new NamedValue(many), 1));
  Send(E::LeftDown, 55, 55, E::LeftButton | E::ShiftKey);
  Send(E::LeftUp, 55, 55, E::ShiftKey);
  EXPECT_FALSE(opened(fine));
}

TEST_F(ValueSetMenuTest, ASwitcherWithoutAvailableValuesPassesEnterOn) {
  double d = 0.5;
  MSwitcher& switcher = Placed(*new MSwitcher(&window, MString("s"), new MValueDouble(&d, 0, 1), 1));
  // The qualified call skips the switcher's own Event. Equal results show that, without available
  // values, the key is answered as the base class answers it.
  EXPECT_EQ(Enter(switcher), switcher.MControlValue::Event(Record(E::KeyDown, E::KeyCodeReturn)));
  EXPECT_EQ(switcher.ValueMenu, nullptr);
}

}  // namespace
