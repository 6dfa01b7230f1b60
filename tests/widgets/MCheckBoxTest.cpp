/*
 * Drives check boxes through clicks, raw input events, groups, saved XML state and definitions,
 * and checks the state that results. The boxes are children of one fixture window and get their
 * geometry by hand, so the tests know which pixels belong to which box. State lives in a storage
 * that either holds its own char or points to the caller's, and values outside 0 to 2 are clamped
 * on the way in. Repaint checks read the window's dirty rectangle, which has to be cleared before
 * the action under test.
 */
#include <gtest/gtest.h>

#include "core/MEventBase.h"
#include "core/MException.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MCheckBox.h"
#include "tests/widgets/WidgetWindowTest.h"
#include "widgets/RegisterWidgets.h"

namespace {

using E = MSystemEventParams;
using Storage = MTypeStorage<char, char>;

// Counts change notifications; the tests read the count after the global event processor has run.
class CheckBoxListener : public MEventTarget {
public:
  void OnNotify(MOnNotifyParams&) { ++calls; }
  int calls = 0;
};

class CheckBoxTest : public widgettest::WindowTest<rttest::FontStyle> {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    window.Flags.WindowInitialized = true;  // so changes mark the window dirty
  }
  MCheckBox& Box(char const* id, Storage storage = Storage()) {
    auto* box = new MCheckBox(&window, MString(id), MContent(id, MContent::SingleLine), storage);
    // The new box is already among the children, hence the minus one: the first box starts at y
    // 20, the second at 45, the third at 70. With a height of 20 that leaves gaps of 5 pixels, so
    // a dirty area can end between two boxes.
    int const y = 20 + 25 * (window.Children.GetCount() - 1);
    box->TotalPosition = box->Position = MVector2DT<int>(20, y);
    box->Size = MVector2DT<int>(40, 20);
    // Rectangle edges are inclusive, so a 40 by 20 box ends at 39 and 19.
    box->VisibleRect = box->ControlRect = box->ClientRect = MRectT<int>(0, 0, 39, 19);
    return *box;
  }
  // Whether the box lies in the window's dirty rectangle.
  bool Repainted(MCheckBox& box) {
    // Only the vertical extent is compared, which is enough because the boxes stand in one column.
    MRectT<int> const& dirty = MControlPaintPeer::DirtyRect(window);
    return MControlPaintPeer::DirtyPending(window) && dirty.top <= box.TotalPosition.y &&
           dirty.bottom >= box.TotalPosition.y + box.Size.y - 1;
  }
};

TEST_F(CheckBoxTest, InitialStatesAreClamped) {
  struct Row {
    Storage storage;
    char expected;
  };
  // Values above the range become 2, values below it become 0, and an empty storage starts at 0.
  Row const rows[] = {{Storage(char(5)), 2}, {Storage(char(-1)), 0}, {Storage(char(1)), 1}, {Storage(), 0}};
  for (Row const& row : rows) {
    MCheckBox& box = Box("b", row.storage);
    EXPECT_EQ(box.GetCheck(), row.expected);
    EXPECT_EQ(box.DefaultState, row.expected);
  }
  char owner = 7;
  MCheckBox& bound = Box("bound", Storage(&owner));
  // Clamping writes through the pointer: the owner's 7 is already 2 once the box is built, and the
  // click below takes it on to 0.
  EXPECT_EQ(owner, 2) << "the owner's char is the state";
  bound.Click(0, 0);
  EXPECT_EQ(owner, 0);
  EXPECT_EQ(bound.ControlType, MControlType::CheckBox);
  EXPECT_EQ(bound.LayoutRatio.y, 0);
  EXPECT_EQ(bound.GetCursor({0, 0}, nullptr), MStdCursor::Link);
}

TEST_F(CheckBoxTest, ClicksCycleTheStates) {
  MCheckBox& three = Box("t");
  three.ThreeState = true;
  CheckBoxListener listener;
  three.OnChange.Add(&listener, &CheckBoxListener::OnNotify);
  std::string seen;
  for (int i = 0; i < 3; ++i) {
    three.Click(0, 0);
    seen += char('0' + three.GetCheck());
  }
  // Starting from 0, three clicks pass through 1 and 2 and come back to 0.
  EXPECT_EQ(seen, "120");
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(listener.calls, 3);

  MCheckBox& two = Box("two", Storage(char(2)));
  two.Click(0, 0);
  EXPECT_EQ(two.GetCheck(), 0) << "grayed goes off";
  two.SetCheck(Storage(char(9)));
  EXPECT_EQ(two.GetCheck(), 2) << "set states stay paintable";
}

TEST_F(CheckBoxTest, PressAndSpaceToggleButReturnDoesNot) {
  MCheckBox& box = Box("b");
  MSystemEventParams press;
  press.type = E::LeftDown;
  press.buttons = E::LeftButton;
  // The point 200, 150 lies outside the box, which spans 20 to 59 across and 20 to 39 down. The
  // event is still answered with 1, so the return value says nothing about a toggle.
  press.x = 200;
  press.y = 150;
  EXPECT_EQ(box.Event(press), 1);
  EXPECT_EQ(box.GetCheck(), 0) << "a press outside does not toggle";
  press.x = 30;
  press.y = box.TotalPosition.y + 5;
  // From here the press goes through the window, so routing to the box under the pointer is
  // covered as well.
  system.SendInput(window, press);
  EXPECT_EQ(box.GetCheck(), 1) << "toggles on the press";
  press.type = E::LeftUp;
  system.SendInput(window, press);
  EXPECT_EQ(box.GetCheck(), 1);

  box.SetFocus();
  MSystemEventParams key;
  key.type = E::KeyDown;
  key.key = E::KeyCodeReturn;
  // A result of 0 leaves the key unhandled. The same key is then sent through the window to show
  // that the focused box does not toggle that way either.
  EXPECT_EQ(box.Event(key), 0) << "Return is the default button's";
  system.SendInput(window, key);
  EXPECT_EQ(box.GetCheck(), 1);
  system.TypeText(window, MString(" "));
  EXPECT_EQ(box.GetCheck(), 0) << "Space toggles, once per stroke";
  key.key = E::KeyCodeSpace;
  key.type = E::KeyUp;
  // The key-up is consumed but must not toggle, or one stroke of Space would switch the box twice.
  EXPECT_EQ(box.Event(key), 1);
  EXPECT_EQ(box.GetCheck(), 0) << "the key-up does nothing";
}

TEST_F(CheckBoxTest, GroupRules) {
  MCheckBoxGroup group;
  MCheckBox& a = Box("a");
  MCheckBox& b = Box("b", Storage(char(1)));
  MCheckBox& c = Box("c", Storage(char(1)));
  group.Add(a);
  // Adding a box that is off selects nothing, so a group may have no selection until a member is
  // turned on.
  EXPECT_EQ(group.GetSelected(), nullptr);
  group.Add(b);
  EXPECT_EQ(group.GetSelected(), &b);
  group.Add(c);
  EXPECT_EQ(c.GetCheck(), 0) << "a further on box is turned off";
  EXPECT_EQ(group.GetSelected(), &b);

  // Creating and adding the boxes may have marked areas dirty; clearing the flag leaves only what
  // the click repaints.
  MControlPaintPeer::DirtyPending(window) = 0;
  a.Click(0, 0);
  EXPECT_EQ(a.GetCheck(), 1);
  EXPECT_EQ(b.GetCheck(), 0);
  EXPECT_EQ(c.GetCheck(), 0);
  EXPECT_EQ(group.GetSelected(), &a);
  EXPECT_TRUE(Repainted(a));
  EXPECT_TRUE(Repainted(b));
  // Boxes a and b together cover y 20 to 64, while c starts at 70, so a dirty area reaching c
  // would mean that it was repainted without a change.
  EXPECT_FALSE(Repainted(c)) << "an unchanged member keeps its pixels";

  a.Click(0, 0);
  EXPECT_EQ(a.GetCheck(), 1) << "the selected member stays on";
  // The three-state flag is set first, so it is the group and not a two-state box that turns the 2
  // into a 1.
  a.ThreeState = true;
  a.SetCheck(Storage(char(2)));
  EXPECT_EQ(a.GetCheck(), 1) << "no grayed state in a group";
}

TEST_F(CheckBoxTest, ImagesAndSavedState) {
  MCheckBox& box = Box("b");
  for (int state : {0, 1, 2}) EXPECT_EQ(box.GetImage(state), nullptr);
  for (int state : {3, -1}) {
    try {
      box.GetImage(state);
      // Reached only if no exception was thrown, which would otherwise pass unnoticed.
      ADD_FAILURE() << state;
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), "Invalid checkbox state to get image to.");
    }
  }

  box.SetCheck(Storage(char(2)));
  MXmlItem saved;
  EXPECT_TRUE(box.SaveState(saved));
  EXPECT_EQ(Text(saved.GetAttribute("check", MString())), "2");
  box.SetCheck(Storage(char(0)));
  box.LoadState(saved);
  // The box was set to 0 before loading, so the 2 can only come from the saved item.
  EXPECT_EQ(box.GetCheck(), 2) << "a saved grayed state stays, even on a two-state box";

  MXmlItem bad;
  bad.SetAttribute("check", 77);
  box.LoadState(bad);
  EXPECT_EQ(box.GetCheck(), 2) << "clamped";
  // The current state is 2, so a default of 1 shows whether loading an empty item applies the
  // default or leaves the state alone.
  box.DefaultState = 1;
  MXmlItem empty;
  box.LoadState(empty);
  EXPECT_EQ(box.GetCheck(), 1) << "the default when nothing was saved";
  box.SetCheck(Storage(char(0)));
  box.SetDefaultState();
  EXPECT_EQ(box.GetCheck(), 1);
}

TEST_F(CheckBoxTest, Definition) {
  MXmlItem item;
  auto* sub = new MXmlItem(item, MString("checkbox"));
  sub->SetAttribute("id", MString("c"));
  sub->SetAttribute("text", MString("Option"));
  sub->SetAttribute("threestate", MString("1"));
  sub->SetAttribute("default", MString("2"));
  // Differs from the default of 2, so the checks below can tell that the initial state and the
  // default are read separately.
  sub->SetAttribute("check", MString("1"));
  sub->SetAttribute("radiobutton", MString("1"));
  window.LoadDefinitionSubcontrols(item, 0);
  ASSERT_EQ(window.Children.GetCount(), 1);
  auto* box = dynamic_cast<MCheckBox*>(window.Children[0]);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->ThreeState);
  EXPECT_TRUE(box->RadioButton);
  EXPECT_EQ(box->DefaultState, 2);
  EXPECT_EQ(box->GetCheck(), 1);
  EXPECT_EQ(Text(box->GetContent().GetText()), "Option");

  MCheckBoxWithInfo info(&window, MString("i"), MString("Title"), MString("More"), Storage(char(1)));
  EXPECT_EQ(info.GetCheck(), 1);
  EXPECT_NE(info.GetContent().Data().document, nullptr);
  EXPECT_EQ(info.GetContent().Data().placement, MAlignment::Left);
}

}  // namespace
