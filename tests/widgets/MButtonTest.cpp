/*
 * Drives buttons through a headless window system and checks their clicks, key handling,
 * switching, saved state, painting and repeat timing. Input goes in through Send, through the
 * system's own helpers, or straight to a button's Event and PostEvent. Change and click
 * notifications wait in the global event queue until Events runs it, so a test reads them as a
 * short string: 'c' for a change, 'k' for a click. No layout places the controls; tests that need
 * a position give it with Place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/MEventBase.h"
#include "gui/MSystemEventParams.h"
#include "gui/MLayouts.h"
#include "io/MXmlItem.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "tests/widgets/WidgetWindowTest.h"
#include "widgets/RegisterWidgets.h"

namespace {

using E = MSystemEventParams;

// Records the order of change and click events.
class Listener : public MEventTarget {
public:
  void OnChange(MOnNotifyParams&) { log.push_back('c'); }
  void OnClick(MOnClickParams&) { log.push_back('k'); }
  std::string log;
};

// A repeater that notes the virtual time of every click.
class TimedRepeater : public MRepeaterButton {
public:
  TimedRepeater(MControl* parent, MWindowSystemHeadless& system)
      : MRepeaterButton(parent, MString("rep")), system(system) {}
  // Notes the time before passing the click on, relative to `start`, which the test sets just
  // before the input it measures.
  void Click(int x, int y) override {
    times.push_back(system.GetTime() - start);
    MRepeaterButton::Click(x, y);
  }
  MWindowSystemHeadless& system;
  long long start = 0;
  std::vector<long long> times;
};

class ButtonTest : public widgettest::WindowTest<rttest::FontStyle> {
protected:
  // Puts the control at (x, y) of the window, 40 x 20.
  static void Place(MControl& control, int x, int y) {
    // Position and TotalPosition are the same because the tests place direct children of the
    // window. The rectangles are inclusive, so 0 to 39 is the width of 40.
    control.TotalPosition = MVector2DT<int>(x, y);
    control.Position = control.TotalPosition;
    control.Size = MVector2DT<int>(40, 20);
    control.VisibleRect = control.ControlRect = control.ClientRect = MRectT<int>(0, 0, 39, 19);
  }
  // Sends the record through the window system, which picks the control that gets it, unlike a
  // direct call of Event. The result is nonzero when something took the input.
  int Send(E::Type type, int x, int y, int key = 0) {
    MSystemEventParams record;
    record.type = type;
    record.x = x;
    record.y = y;
    record.key = key;
    record.buttons = type == E::LeftDown ? E::LeftButton : 0;
    return system.SendInput(window, record);
  }
  // Returns the same button, so a test can create and connect it in one expression.
  MButton& Listened(MButton& button) {
    button.OnChange.Add(&listener, &Listener::OnChange);
    button.OnButtonClick.Add(&listener, &Listener::OnClick);
    return button;
  }
  // Runs the queued events first, since the listener hears nothing before that, and then empties
  // the log, so each call reports just what happened since the last one.
  std::string Events() {
    MEventProcessor::Global.ExecuteEvents();
    std::string log = listener.log;
    listener.log.clear();
    return log;
  }

  Listener listener;
};

TEST_F(ButtonTest, ReleaseClicksOnlyInside) {
  auto& b = Listened(*new MButton(&window, MString("b"), MContent("Go")));
  Place(b, 50, 50);
  // The button covers 50 to 89 across and 50 to 69 down, so the press at (60, 60) is inside and
  // the release at (150, 150) is outside. The release still ends the pushed state.
  Send(E::LeftDown, 60, 60);
  EXPECT_TRUE(b.IsPushed());
  Send(E::LeftUp, 150, 150);
  EXPECT_FALSE(b.IsPushed());
  EXPECT_EQ(Events(), "") << "released outside";
  system.ClickControl(window, "b");
  EXPECT_EQ(Events(), "k");
  EXPECT_EQ(b.GetCursor({0, 0}, nullptr), MStdCursor::Link);
}

TEST_F(ButtonTest, ReturnReleaseClicksWithoutThePress) {
  auto& b = Listened(*new MButton(&window, MString("b"), MContent("Go")));
  Place(b, 50, 50);
  b.SetFocus();
  ASSERT_TRUE(b.IsFocused());
  // A Return release clicks even though this button never saw the press. Space differs: its
  // release needs a press first.
  Send(E::KeyUp, 0, 0, E::KeyCodeReturn);
  EXPECT_EQ(Events(), "k");
  Send(E::KeyDown, 0, 0, E::KeyCodeReturn);
  EXPECT_TRUE(b.PushedByKey);
  EXPECT_EQ(b.GetControlState() & MControlState::Clicked, MControlState::Clicked);
  EXPECT_EQ(Events(), "") << "the press does not click";
  Send(E::KeyUp, 0, 0, E::KeyCodeReturn);
  EXPECT_FALSE(b.PushedByKey);
  EXPECT_EQ(Events(), "k");
}

// Space comes as the program gets it: its character, then its key.
TEST_F(ButtonTest, SpacePressesTheFocusedButtonButNeverTheDefaultOne) {
  auto& b = Listened(*new MButton(&window, MString("b"), MContent("Go")));
  auto& ok = *new MButton(&window, MString("ok"), MButton::Preset::Ok);
  Place(b, 50, 50);
  Place(ok, 150, 50);
  ok.SetDefault();
  b.SetFocus();
  MSystemEventParams space;
  space.type = E::KeyDown;
  space.key = E::KeyCodeSpace;
  // The record goes directly to the button, so the result tells whether the button itself took the
  // key. It also takes a release that has no press before it, but does not click for it.
  EXPECT_EQ(b.Event(space), 1);
  EXPECT_TRUE(b.PushedByKey);
  EXPECT_EQ(Events(), "") << "the press does not click";
  space.type = E::KeyUp;
  EXPECT_EQ(b.Event(space), 1);
  EXPECT_FALSE(b.PushedByKey);
  EXPECT_EQ(Events(), "k");
  EXPECT_EQ(b.Event(space), 1);
  EXPECT_EQ(Events(), "") << "a release without its press clicks nothing";
  system.TypeText(window, MString(" "));
  EXPECT_EQ(Events(), "k");
  // Focus on a control that takes no keys: the default button sees them after it.
  ok.OnButtonClick.Add(&listener, &Listener::OnClick);
  // The focused control does not take the key, so it is offered to the default button, which
  // reacts to Return but must ignore Space.
  auto& plain = *new MControl(&window, MString("plain"));
  Place(plain, 250, 50);
  plain.SetFocus();
  ASSERT_TRUE(plain.IsFocused());
  system.TypeText(window, MString(" "));
  EXPECT_FALSE(ok.PushedByKey);
  EXPECT_EQ(Events(), "") << "Space is not Return";
}

TEST_F(ButtonTest, DefaultButtonSeesReturnOfItsWindow) {
  auto& b = Listened(*new MButton(&window, MString("ok"), MButton::Preset::Ok));
  auto& other = *new MButton(&window, MString("other"), MContent("x"));
  Place(b, 50, 50);
  Place(other, 150, 50);
  b.SetDefault();
  EXPECT_EQ(b.Font, MStdFont::Bold);
  // SetDefault enters the button in the window's list of controls that see input after the focused
  // one; PostEvent is the call they get it through.
  ASSERT_EQ(window.PostEventControls.GetCount(), 1);
  EXPECT_EQ(b.PostEvent([] {
    MSystemEventParams r;
    r.type = E::KeyDown;
    r.key = E::KeyCodeReturn;
    return r;
  }()),
            1);
  EXPECT_TRUE(b.PushedByKey);
  MSystemEventParams up;
  up.type = E::KeyUp;
  up.key = E::KeyCodeReturn;
  EXPECT_EQ(b.PostEvent(up), 1);
  EXPECT_EQ(Events(), "k");
}

// Return pressed in a control that does not take it reaches the default button only while a
// click could: a disabled or hidden one leaves it to the window.
TEST_F(ButtonTest, ADefaultButtonThatCannotBeClickedLeavesReturnAlone) {
  struct Case {
    char const* what;
    bool enabled, visible;
    char const* events;
  } const cases[] = {
      {"enabled and shown", true, true, "k"},
      {"disabled", false, true, ""},
      {"hidden", true, false, ""},
  };
  for (Case const& c : cases) {
    auto* ok = &Listened(*new MButton(&window, MString("ok"), MButton::Preset::Ok));
    auto* plain = new MControl(&window, MString("plain"));
    Place(*ok, 50, 50);
    Place(*plain, 150, 50);
    // The button becomes the default and focus moves to the other control while the button can
    // still be clicked. Only then is it disabled or hidden, so the case tests its state at the
    // time of the key.
    ok->SetDefault();
    plain->SetFocus();
    ASSERT_TRUE(plain->IsFocused()) << c.what;
    ok->SetEnabled(c.enabled ? 1 : 0);
    ok->SetVisible(c.visible ? 1 : 0);
    // The send must report the key as not taken when the button cannot be clicked, so that the
    // window is still free to handle Return.
    EXPECT_EQ(Send(E::KeyDown, 0, 0, E::KeyCodeReturn) != 0, c.enabled && c.visible) << c.what;
    EXPECT_EQ(ok->PushedByKey, c.enabled && c.visible) << c.what;
    Send(E::KeyUp, 0, 0, E::KeyCodeReturn);
    EXPECT_EQ(Events(), c.events) << c.what;
    // Both controls go before the next case, which creates new ones with the same IDs and sets its
    // own default button.
    delete plain;
    delete ok;
  }
}

// A window takes its first focus before it shows, so a hidden button may hold it: it is not there
// to be pressed, and Return and Space pass it by until it shows again.
TEST_F(ButtonTest, AHiddenFocusedButtonTakesNoKeys) {
  auto& b = Listened(*new MButton(&window, MString("b"), MContent("Go")));
  Place(b, 50, 50);
  // Hidden comes first, then the same button is shown again, which proves that the refusal leaves
  // nothing behind. Event is called directly, so the button itself has to turn the keys down.
  for (bool visible : {false, true}) {
    b.SetVisible(visible ? 1 : 0);
    for (int key : {E::KeyCodeReturn, E::KeyCodeSpace}) {
      MSystemEventParams record;
      record.key = key;
      record.type = E::KeyDown;
      b.Event(record);
      EXPECT_EQ(b.PushedByKey, visible) << key;
      record.type = E::KeyUp;
      b.Event(record);
      EXPECT_EQ(Events(), visible ? "k" : "") << key;
    }
  }
}

TEST_F(ButtonTest, CloseRowIsOneDefaultButtonInABottomLayout) {
  // The window may already have layouts, so the new one is expected at the index equal to the old
  // count.
  int const layoutsBefore = window.Layouts.GetCount();
  MButtonClose row;
  row.Create(window);
  ASSERT_EQ(window.Layouts.GetCount(), layoutsBefore + 1);
  EXPECT_EQ(window.Layouts[layoutsBefore], row.Layout);
  ASSERT_NE(dynamic_cast<MLayoutBottom*>(row.Layout), nullptr);
  ASSERT_EQ(row.Layout->Controls.GetCount(), 1);
  EXPECT_EQ(row.Layout->Controls[0], row.Button);
  ASSERT_EQ(window.Children.GetCount(), 1);
  EXPECT_EQ(Text(row.Button->ID), "closebutton");
  EXPECT_EQ(row.Button->ModalValue, MModalValue::Cancel);
  EXPECT_TRUE(row.Button->Default);
  ASSERT_EQ(window.PostEventControls.GetCount(), 1);
  EXPECT_EQ(window.PostEventControls[0], row.Button);
}

TEST_F(ButtonTest, Presets) {
  struct Row {
    // A plain int, so that the last two rows can pass values outside the presets. Those must give
    // an empty caption and no modal value.
    int preset;
    char const* caption;
    MStdIcon::Enum icon;
    MModalValue::Enum modal;
  };
  Row const rows[] = {
      {0, "Ok", MStdIcon::Ok, MModalValue::Ok},
      {1, "Cancel", MStdIcon::Cancel, MModalValue::Cancel},
      {2, "Close", MStdIcon::Cancel, MModalValue::Cancel},
      {3, "Yes", MStdIcon::Ok, MModalValue::Yes},
      {4, "No", MStdIcon::Cancel, MModalValue::No},
      {5, "Process", MStdIcon::Process, MModalValue::None},
      {6, "", MStdIcon::Ok, MModalValue::None},
      {-1, "", MStdIcon::Ok, MModalValue::None},
  };
  for (Row const& row : rows) {
    MButton b(&window, MString("p"), static_cast<MButton::Preset::Enum>(row.preset));
    MContent content = b.GetContent();
    EXPECT_EQ(Text(content.GetText()), row.caption) << row.preset;
    EXPECT_EQ(b.ModalValue, row.modal) << row.preset;
    EXPECT_GE(b.MinimalClientSize.y, 24) << row.preset;
    EXPECT_EQ(content.Data().placement, MAlignment::Center) << row.preset;
    // The icon is compared only for rows with a caption; the icon named in the last two rows is
    // not checked.
    if (*row.caption) {
      EXPECT_EQ(content.Data().pictureIndex, row.icon) << row.preset;
    }
  }
}

TEST_F(ButtonTest, ModalValueEndsTheRunProcessDoesNot) {
  struct Case {
    MButton::Preset::Enum preset;
    MModalValue::Enum result;
    int actionsLeft;
  };
  // Process has no modal value, so its click leaves the dialog running and the scripted end closes
  // it with Cancel, using up both actions. Yes ends the run at the click and leaves the end action
  // queued. It comes last so that this leftover does not count in another case.
  Case const cases[] = {{MButton::Preset::Process, MModalValue::Cancel, 0},
                        {MButton::Preset::Yes, MModalValue::Yes, 1}};
  for (Case const& c : cases) {
    MControl dialog(nullptr, MString("d"));
    dialog.Size = MVector2DT<int>(200, 100);
    system.CreateWindowControl(dialog, dialog.ID, 0, {10, 20}, dialog.Size, 0);
    dialog.Flags.HasSystemWindow = true;
    dialog.Flags.Modal = true;
    Place(*new MButton(&dialog, MString("b"), c.preset), 10, 10);
    // Both actions are queued before DoModal, because that call returns only when the dialog has
    // ended.
    system.ScriptClick(MString("d"), MString("b"));
    system.ScriptEndModal(MModalValue::Cancel, MString("d"));
    system.DoModal(dialog);
    EXPECT_EQ(dialog.ModalResult, c.result) << c.preset;
    EXPECT_EQ(system.GetPendingActionCount(), c.actionsLeft) << c.preset;  // Yes ended before the end action
  }
}

// Each button counts as on while the shared int equals its own switched value, so a click on one
// turns the other off without the two knowing each other.
TEST_F(ButtonTest, ButtonsSharingAnInt) {
  int shared = 0;
  for (bool unswitchable : {false, true}) {
    shared = 0;
    MButton first(&window, MString("a"), MContent("1"));
    MButton second(&window, MString("b"), MContent("2"));
    first.SetValueStorage(&shared);
    second.SetValueStorage(&shared);
    first.SetSwitchedValue(1);
    second.SetSwitchedValue(2);
    first.Switchable = second.Switchable = true;  // a radio choice
    second.Unswitchable = unswitchable;
    second.Click(0, 0);
    EXPECT_EQ(shared, 2);
    EXPECT_TRUE(second.IsSwitched());
    EXPECT_FALSE(first.IsSwitched());
    second.Click(0, 0);
    // Clicking the button that is already on changes nothing in a radio choice and leaves 2. With
    // Unswitchable set, the same click turns it off by storing -1, which matches neither button.
    EXPECT_EQ(shared, unswitchable ? -1 : 2) << unswitchable;
    first.Click(0, 0);
    EXPECT_EQ(shared, 1);
  }
}

TEST_F(ButtonTest, SwitchTogglesAndFiresChangeBeforeClick) {
  auto& b = Listened(*new MButton(&window, MString("b"), MContent("Off")));
  b.Switchable = true;
  b.SetSwitchedContent(MContent("On"));
  EXPECT_EQ(Text(b.GetContent().GetText()), "Off");
  b.Click(0, 0);
  EXPECT_TRUE(b.IsSwitched());
  EXPECT_EQ(Text(b.GetContent().GetText()), "On");
  // The change is reported before the click, so a click handler already finds the new state.
  EXPECT_EQ(Events(), "ck");
  {
    // What is painted is the caption in use.
    Place(b, 0, 0);
    mdtest::RecordingDrawer drawer;
    drawer.defaultFont = &style.font;
    drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
    b.Paint(drawer);
    ASSERT_EQ(drawer.texts.size(), 1u);
    EXPECT_EQ(Text(drawer.texts[0].first), "On");
  }
  b.Click(0, 0);
  EXPECT_FALSE(b.IsSwitched());
  EXPECT_EQ(Events(), "ck");

  // Bound to a caller's char, then back to its own.
  char mine = 1;
  // From here on the switch reads and writes `mine`: it is on at once because `mine` is 1, and the
  // click sets `mine` to 0.
  b.SetSwitchStorage(MTypeStorage<char, char>(&mine));
  EXPECT_TRUE(b.IsSwitched());
  b.Click(0, 0);
  EXPECT_EQ(mine, 0);
  b.SetSwitchStorage(MTypeStorage<char, char>(char(1)));
  EXPECT_EQ(mine, 1) << "a value goes into the storage in use";
  // An empty storage returns the button to its own char. That was last set to 0 by the second
  // click, and the later click and the value 1 went into `mine`, so the button is off.
  b.SetSwitchStorage(MTypeStorage<char, char>());
  EXPECT_FALSE(b.IsSwitched()) << "the button's own char again";
  EXPECT_TRUE(static_cast<MSwitchable&>(b).IsSwitched() == b.IsSwitched());
}

TEST_F(ButtonTest, SavedSwitchedState) {
  MButton plain(&window, MString("p"), MContent("x"));
  MXmlItem item;
  plain.SaveState(item);
  // A button that is not switchable writes no attribute, so its saved item carries no state to
  // restore.
  EXPECT_FALSE(item.HasAttribute("switched"));

  MButton sw(&window, MString("s"), MContent("x"));
  sw.Switchable = true;
  sw.SetSwitched(1);
  MXmlItem saved;
  sw.SaveState(saved);
  EXPECT_EQ(Text(saved.GetAttribute("switched", MString())), "1");
  sw.SetSwitched(0);
  sw.LoadState(saved);
  EXPECT_TRUE(sw.IsSwitched());
  MXmlItem empty;
  sw.LoadState(empty);
  EXPECT_TRUE(sw.IsSwitched()) << "a missing attribute keeps the state";

  int shared = 5;
  MButton bound(&window, MString("v"), MContent("x"));
  bound.SetValueStorage(&shared);
  bound.SetSwitchedValue(3);
  bound.Unswitchable = true;
  // Loading the on state stores the button's switched value, so the shared 5 becomes 3. The second
  // load must set the state and not toggle it: with Unswitchable on, a toggle would store -1.
  bound.LoadState(saved);
  EXPECT_EQ(shared, 3);
  bound.LoadState(saved);
  EXPECT_EQ(shared, 3) << "a button already on stays on";
}

TEST_F(ButtonTest, DefinitionAttributes) {
  MXmlItem item;
  // Creating an item with a parent puts it below that parent, so `item` ends up with two children,
  // and the window makes one control for each in the same order.
  auto* sub = new MXmlItem(item, MString("button"));
  sub->SetAttribute("id", MString("b"));
  sub->SetAttribute("text", MString("Go"));
  sub->SetAttribute("switchable", MString("1"));
  sub->SetAttribute("switched", MString("1"));
  sub->SetAttribute("modalvalue", MString("yes"));
  sub->SetAttribute("showbackground", MString("0"));
  auto* rep = new MXmlItem(item, MString("repeaterbutton"));
  rep->SetAttribute("modalvalue", MString("maybe"));
  window.LoadDefinitionSubcontrols(item, 0);
  ASSERT_EQ(window.Children.GetCount(), 2);
  auto* b = dynamic_cast<MButton*>(window.Children[0]);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->Switchable);
  EXPECT_TRUE(b->IsSwitched());
  EXPECT_EQ(b->ModalValue, MModalValue::Yes);
  // The background attribute set to 0 shows up as a control type, not as a separate flag.
  EXPECT_EQ(b->ControlType, MControlType::NoBackground);
  EXPECT_EQ(Text(b->GetContent().GetText()), "Go");
  EXPECT_EQ(b->GetContent().Data().placement, MAlignment::Center);
  auto* r = dynamic_cast<MRepeaterButton*>(window.Children[1]);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ModalValue, MModalValue::None) << "an unknown keyword is none";
}

TEST_F(ButtonTest, PaintWithoutBackground) {
  mdtest::RecordingDrawer drawer;
  drawer.colors[MStdColor::Shape] = MColor(200, 200, 200, 100);
  MButton b(&window, MString("b"), MContent("x"));
  b.ControlType = MControlType::NoBackground;
  b.Size = MVector2DT<int>(30, 12);
  b.PaintBackground(drawer);
  EXPECT_TRUE(drawer.Named("Fill").empty()) << "idle: nothing";
  EXPECT_FALSE(b.Inverted);

  b.Flags.MouseInside = true;
  b.PaintBackground(drawer);
  auto fills = drawer.Named("Fill");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rect, MRectT<int>(0, 0, 29, 11));
  // Under the mouse the shape colour is drawn faintly: (100 * 30 + 30) >> 8 is 3030 >> 8, which is
  // 11.
  EXPECT_EQ(fills[0].color.alpha, (100 * 30 + 30) >> 8);

  // Earlier calls are dropped because Named would return the old fill along with the new one.
  drawer.calls.clear();
  b.PushedByMouse = true;
  b.PaintBackground(drawer);
  fills = drawer.Named("Fill");
  ASSERT_EQ(fills.size(), 1u);
  MColor expected(200, 200, 200, 100);
  expected.SetMostDifferentBrightness();
  EXPECT_EQ(fills[0].color.red, expected.red);
  // The pushed look uses the contrasting colour and a much higher opacity: an alpha of 100 would
  // come out as 23230 >> 8 = 90.
  EXPECT_EQ(fills[0].color.alpha, (expected.alpha * 230 + 230) >> 8);
  EXPECT_TRUE(b.Inverted);

  b.NoPushedLook = true;
  b.PaintBackground(drawer);
  EXPECT_FALSE(b.Inverted) << "a tab set's button keeps its plain look";
}

TEST_F(ButtonTest, RepeaterTimingAndReturnWhileHeld) {
  auto* r = new TimedRepeater(&window, system);
  Place(*r, 50, 50);
  r->SetFocus();
  // Set before the press, because the first click comes with the press itself and must read 0.
  r->start = system.GetTime();
  Send(E::LeftDown, 60, 60);
  system.AdvanceTime(1000);
  // The first wait is 200 ms and each later one is nine tenths of the one before, cut to whole
  // milliseconds: 180, 162, 145, 130, 117. The next wait would be 105, which puts the following
  // click at 1039.
  EXPECT_EQ(r->times, (std::vector<long long>{0, 200, 380, 542, 687, 817, 934}));

  r->times.clear();
  // The clock now stands at 1000 after the press, so the click due at 1039 is expected 39 ms from
  // here. Advancing by 38 and then by 1 pins it to the exact millisecond.
  r->start = system.GetTime();
  Send(E::KeyDown, 0, 0, E::KeyCodeReturn);
  EXPECT_TRUE(r->times.empty()) << "Return while the mouse holds it does not click";
  // The repeats go on where they were: 934 + 105 ms after the press.
  system.AdvanceTime(38);
  EXPECT_TRUE(r->times.empty()) << "nor restart the delay";
  system.AdvanceTime(1);
  EXPECT_EQ(r->times, std::vector<long long>{39});
  // The mouse button is still down here, yet letting go of Return ends the repeating, and the
  // mouse release afterwards adds no click.
  Send(E::KeyUp, 0, 0, E::KeyCodeReturn);
  r->times.clear();
  system.AdvanceTime(500);
  EXPECT_TRUE(r->times.empty()) << "releasing Return stops the repeats";
  Send(E::LeftUp, 60, 60);
  EXPECT_TRUE(r->times.empty()) << "no click on release";
}

TEST_F(ButtonTest, ButtonWithInfoCaption) {
  MButtonWithInfo with(&window, MString("a"), MString("Title"), MString("Info"), MStdIcon::Ok);
  // An icon value of -1 stands for no icon. Title and info are still built into a document placed
  // at the left, the same as with an icon.
  MButtonWithInfo without(&window, MString("b"), MString("Title"), MString("Info"), static_cast<MStdIcon::Enum>(-1));
  for (MButtonWithInfo* b : {&with, &without}) {
    MContent content = b->GetContent();
    EXPECT_NE(content.Data().document, nullptr);
    EXPECT_EQ(content.Data().placement, MAlignment::Left);
  }
}

}  // namespace
