// The translation of X input into input records, fed with synthetic X events on a clock of the
// test's own. Key events read the keyboard map of the display the tests run on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../GuiTestSupport.h"
#include "core/MEvent.h"
#include "core/MEventBase.h"
#include "gui/MControl.h"
#include "gui/MEventLoop.h"
#include "gui/MSystemEventParams.h"
#include "gui/x11/MX11Window.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace mx11inputtest {
namespace {

using E = MSystemEventParams;

struct Seen {
  std::uint32_t type;
  int key;
  int character;
  int buttons;
  int wheel;
  bool operator==(Seen const&) const = default;
};

std::ostream& operator<<(std::ostream& out, Seen const& s) {
  return out << "{type " << s.type << ", key " << s.key << ", char " << s.character << ", buttons 0x" << std::hex
             << s.buttons << std::dec << ", wheel " << s.wheel << "}";
}

// Sees every record first and answers what the test asks for its type.
class RecordingStyle : public guitest::TestStyle {
public:
  int Event(MControl&, MSystemEventParams const& e) override {
    // Only what the platform sends: the control core's own focus and hover records are left out.
    bool const core =
        e.type == E::MouseEnter || e.type == E::MouseLeave || e.type == E::FocusGained || e.type == E::FocusLost;
    if (!core) seen.push_back({e.type, e.key, e.character, e.buttons, e.wheel});
    if (e.type <= E::MiddleDown && queueOnPress) queued.Execute(MEventProcessor::Global, MOnNotifyParams(nullptr));
    return e.type < answers.size() ? answers[e.type] : 0;
  }
  std::vector<Seen> seen;
  std::vector<int> answers = std::vector<int>(32, 0);
  bool queueOnPress = false;
  MEvent<MOnNotifyParams> queued;
};

class ResizeProbe : public MControl {
public:
  using MControl::MControl;
  void AcceptResize(MVector2DT<int> const& size) override { resizes.push_back(size); }
  std::vector<MVector2DT<int>> resizes;
};

class Counter : public MEventTarget {
public:
  void OnNotify(MOnNotifyParams&) { ++count; }
  int count = 0;
};

class X11InputTest : public ::testing::Test {
protected:
  struct Clock : MClock::Source {
    long long Now() override { return now; }
    long long now = 100000;
  };

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    MClock::SetSource(&clock);
    window.Style = &style;
    window.Size = MVector2DT<int>(200, 100);
    object.view = 42;
    object.Size = window.Size;
  }
  void TearDown() override {
    MClock::SetSource(nullptr);
    if (display) XCloseDisplay(display);
  }

  XEvent Button(int type, unsigned button, int x, int y, unsigned state = 0) {
    XEvent e{};
    e.type = type;
    e.xbutton.display = display;
    e.xbutton.window = object.view;
    e.xbutton.button = button;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.state = state;
    return e;
  }
  int Press(unsigned button, int x = 10, int y = 10, unsigned state = 0) {
    XEvent e = Button(ButtonPress, button, x, y, state);
    return object.HandleEvent(e);
  }
  int Release(unsigned button, int x = 10, int y = 10, unsigned state = 0) {
    XEvent e = Button(ButtonRelease, button, x, y, state | (Button1Mask << (button - 1)));
    return object.HandleEvent(e);
  }
  XEvent Key(int type, KeySym keysym, unsigned state = 0) {
    XEvent e{};
    e.type = type;
    e.xkey.display = display;
    e.xkey.window = object.view;
    e.xkey.keycode = XKeysymToKeycode(display, keysym);
    e.xkey.state = state;
    return e;
  }
  unsigned NumLock() { return XkbKeysymToModifiers(display, XK_Num_Lock); }
  std::vector<std::uint32_t> Types() const {
    std::vector<std::uint32_t> types;
    for (Seen const& s : style.seen) types.push_back(s.type);
    return types;
  }

  Display* display = nullptr;
  Clock clock;
  RecordingStyle style;
  ResizeProbe window{nullptr, "window"};
  MX11Window object{&window, nullptr};
};

TEST_F(X11InputTest, KeysGiveTheirCodesAndCharacters) {
  unsigned const numLock = NumLock();
  ASSERT_NE(numLock, 0u);
  struct Case {
    KeySym keysym;
    unsigned state;
    std::vector<Seen> records;  // on key down
  };
  auto key = [](int code, int buttons = 0) { return Seen{E::KeyDown, code, 0, buttons, 0}; };
  auto chr = [](int c, int buttons = 0) { return Seen{E::Character, 0, c, buttons, 0}; };
  std::vector<Case> cases = {
      {XK_BackSpace, 0, {key(8)}},
      {XK_Delete, 0, {key(127)}},
      {XK_Escape, 0, {key(27)}},
      {XK_Up, 0, {key(30)}},
      {XK_Down, 0, {key(31)}},
      {XK_Left, 0, {key(28)}},
      {XK_Right, 0, {key(29)}},
      {XK_Insert, 0, {key(5)}},
      {XK_Home, 0, {key(1)}},
      {XK_End, 0, {key(4)}},
      {XK_Prior, 0, {key(11)}},
      {XK_Next, 0, {key(12)}},
      {XK_Print, 0, {key(321)}},
      // Tab and Return are keys only; Space types its character too.
      {XK_Tab, 0, {key(9)}},
      {XK_Tab, ShiftMask, {key(9, 0x40)}},  // ISO_Left_Tab
      {XK_Return, 0, {key(13)}},
      {XK_Return, ControlMask, {key(13, 0x10)}},
      {XK_space, 0, {chr(32), key(32)}},
      {XK_a, 0, {chr(97), key(65)}},
      {XK_a, ShiftMask, {chr(65, 0x40), key(65, 0x40)}},
      // Control and Alt make a command of a key: no text.
      {XK_a, ControlMask, {key(65, 0x10)}},
      {XK_a, Mod1Mask, {key(65, 0x20)}},
      {XK_space, ControlMask, {key(32, 0x10)}},
      {XK_1, ControlMask | ShiftMask, {key('!', 0x50)}},
      {XK_1, 0, {chr('1'), key('1')}},
      {XK_KP_Enter, 0, {key(13)}},
      {XK_KP_Multiply, 0, {key(266)}},
      {XK_KP_Add, 0, {key(267)}},
      {XK_KP_Subtract, 0, {key(268)}},
      {XK_KP_Divide, 0, {key(270)}},
  };
  for (int i = 1; i <= 12; ++i) cases.push_back({KeySym(XK_F1 + i - 1), 0, {key(299 + i)}});
  // Keypad digits and the decimal key by the key, whatever Num Lock says.
  for (unsigned lock : {0u, numLock}) {
    for (int i = 0; i <= 9; ++i) cases.push_back({KeySym(XK_KP_0 + i), lock, {key(256 + i)}});
    cases.push_back({XK_KP_Decimal, lock, {key(269)}});
  }
  for (Case const& c : cases) {
    SCOPED_TRACE(XKeysymToString(c.keysym) + std::string(" state ") + std::to_string(c.state));
    style.seen.clear();
    XEvent down = Key(KeyPress, c.keysym, c.state);
    ASSERT_NE(down.xkey.keycode, 0u);
    object.HandleEvent(down);
    EXPECT_EQ(style.seen, c.records);
    // Releases send the key record alone.
    style.seen.clear();
    XEvent up = Key(KeyRelease, c.keysym, c.state);
    object.HandleEvent(up);
    Seen last = c.records.back();
    last.type = E::KeyUp;
    EXPECT_EQ(style.seen, std::vector<Seen>{last});
  }
}

TEST_F(X11InputTest, KeysBeyondLatin1GiveTheirCharacter) {
  // A free key code gets a Cyrillic letter for the test.
  int low = 0, high = 0;
  XDisplayKeycodes(display, &low, &high);
  int free = 0;
  for (int code = high; code >= low && !free; --code) {
    if (XkbKeycodeToKeysym(display, KeyCode(code), 0, 0) == NoSymbol) free = code;
  }
  ASSERT_NE(free, 0);
  KeySym letters[2] = {XK_Cyrillic_ef, XK_Cyrillic_EF};
  XChangeKeyboardMapping(display, free, 2, letters, 1);
  XSync(display, False);
  Display* fresh = XOpenDisplay(nullptr);  // reads the new map
  XEvent down{};
  down.type = KeyPress;
  down.xkey.display = fresh;
  down.xkey.keycode = unsigned(free);
  object.HandleEvent(down);
  down.xkey.state = ShiftMask;
  object.HandleEvent(down);
  XCloseDisplay(fresh);
  KeySym none[2] = {NoSymbol, NoSymbol};
  XChangeKeyboardMapping(display, free, 2, none, 1);
  XSync(display, False);
  EXPECT_EQ(style.seen, (std::vector<Seen>{{E::Character, 0, 0x444, 0, 0},
                                           {E::KeyDown, 0x444, 0, 0, 0},
                                           {E::Character, 0, 0x424, 0x40, 0},
                                           {E::KeyDown, 0x424, 0, 0x40, 0}}));
}

TEST_F(X11InputTest, WhatCountsAsAHandledKey) {
  // A digit no control used counts as handled; a letter does not.
  XEvent digit = Key(KeyPress, XK_7);
  EXPECT_EQ(object.HandleEvent(digit), 1);
  XEvent letter = Key(KeyPress, XK_q);
  EXPECT_EQ(object.HandleEvent(letter), 0);
  // A handled character record ends the key: no key record follows.
  style.answers[E::Character] = 1;
  style.seen.clear();
  EXPECT_EQ(object.HandleEvent(letter), 1);
  EXPECT_EQ(Types(), std::vector<std::uint32_t>{E::Character});
  // A key without text (a dead key, a modifier) is not handled and dispatches nothing.
  style.seen.clear();
  XEvent shift = Key(KeyPress, XK_Shift_L);
  EXPECT_EQ(object.HandleEvent(shift), 0);
  EXPECT_TRUE(style.seen.empty());
  // Nothing is dispatched under a modal dependent window, nor without a control.
  MControl dialog(nullptr, "dialog");
  dialog.Size = MVector2DT<int>(10, 10);
  dialog.OwnerWindow = &window;
  window.DependentWindows.Add(&dialog);
  dialog.Flags.Modal = true;
  EXPECT_EQ(object.HandleEvent(digit), 0);
  EXPECT_TRUE(style.seen.empty());
  window.DependentWindows.Clear();
  dialog.OwnerWindow = nullptr;
  object.Destroy();
  EXPECT_EQ(object.HandleEvent(digit), 0);
  EXPECT_TRUE(style.seen.empty());
}

TEST_F(X11InputTest, ButtonsWheelAndControlClick) {
  Press(Button1);
  Release(Button1);
  Press(Button2, 100, 10);
  Release(Button2, 100, 10);
  Press(Button3, 10, 50);
  Release(Button3, 10, 50);
  EXPECT_EQ(Types(),
            (std::vector<std::uint32_t>{E::LeftDown, E::LeftUp, E::MiddleDown, E::MiddleUp, E::RightDown, E::RightUp}));
  EXPECT_EQ(style.seen[0].buttons, 0x01);
  EXPECT_EQ(style.seen[1].buttons, 0x00);  // released
  EXPECT_EQ(style.seen[2].buttons, 0x02);
  EXPECT_EQ(style.seen[4].buttons, 0x04);

  // Control with the left button is the right button alone.
  style.seen.clear();
  Press(Button1, 150, 80, ControlMask);
  Release(Button1, 150, 80, ControlMask);
  EXPECT_EQ(style.seen, (std::vector<Seen>{{E::RightDown, 0, 0, 0x14, 0}, {E::RightUp, 0, 0, 0x10, 0}}));

  // Buttons 4 and 5 are wheel steps; 6 and 7 (sideways) and the releases give nothing.
  style.seen.clear();
  Press(Button4, 5, 5, ShiftMask);
  Release(Button4, 5, 5);
  Press(Button5);
  Press(6);
  Press(7);
  Release(7);
  EXPECT_EQ(style.seen, (std::vector<Seen>{{E::Wheel, 0, 0, 0x40, 120}, {E::Wheel, 0, 0, 0, -120}}));

  // Motion with a held button.
  style.seen.clear();
  XEvent motion{};
  motion.type = MotionNotify;
  motion.xmotion.window = object.view;
  motion.xmotion.state = Button1Mask | ShiftMask;
  object.HandleEvent(motion);
  EXPECT_EQ(style.seen, (std::vector<Seen>{{E::MouseMove, 0, 0, 0x41, 0}}));
}

// The buttons byte straight from a held mask, a modifier state and the record's type: a press or
// double click counts its own button even when the mask does not have it yet, a release or a move
// counts only what is held.
TEST(X11Buttons, ByteOfHeldButtonsModifiersAndType) {
  struct Case {
    unsigned long long pressed;
    unsigned state;
    int type;
    unsigned char byte;
  };
  unsigned long long const left = 1, right = 2, other = 4;
  std::vector<Case> const cases = {
      {0, 0, -1, 0},
      {left | other, ShiftMask, -1, E::LeftButton | E::MiddleButton | E::ShiftKey},
      {0, Mod1Mask, E::LeftDown, E::LeftButton | E::OptionKey},
      {0, 0, E::RightDown, E::RightButton},
      {0, 0, E::MiddleDown, E::MiddleButton},
      {0, 0, E::LeftDoubleClick, E::LeftButton},
      {0, 0, E::RightDoubleClick, E::RightButton},
      {0, 0, E::MiddleDoubleClick, E::MiddleButton},
      {0, 0, E::LeftUp, 0},
      {right, 0, E::RightUp, E::RightButton},
      {0, 0, E::MiddleUp, 0},
      {0, 0, E::Wheel, 0},
      {0, ControlMask, E::LeftDown, E::RightButton | E::ControlKey},
      {left, ControlMask, -1, E::RightButton | E::ControlKey},
      {other, ControlMask | ShiftMask | Mod1Mask, E::MiddleDoubleClick,
       E::MiddleButton | E::ControlKey | E::ShiftKey | E::OptionKey},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case const& c = cases[i];
    EXPECT_EQ(MX11ModifiersToButtons(c.pressed, c.state, c.type), c.byte) << "case " << i;
  }
}

TEST_F(X11InputTest, DoubleClicksComeFromTwoNearPressesInTime) {
  struct Step {
    long long after;  // milliseconds since the previous press
    int x;
    unsigned button;
    std::vector<std::uint32_t> types;
  };
  // Each series starts at least a second after the last.
  std::vector<Step> const steps = {
      {1000, 10, Button1, {E::LeftDown}},
      {400, 14, Button1, {E::LeftDoubleClick, E::LeftDown}},  // at the limits: a double click
      {100, 14, Button1, {E::LeftDown}},                      // a third press is a plain press
      {100, 14, Button1, {E::LeftDown}},                      // and so is a fourth
      {1000, 10, Button1, {E::LeftDown}},
      {401, 10, Button1, {E::LeftDown}},  // too late
      {1000, 10, Button1, {E::LeftDown}},
      {100, 15, Button1, {E::LeftDown}},  // too far
      {1000, 10, Button1, {E::LeftDown}},
      {100, 10, Button3, {E::RightDown}},  // another button
      {100, 10, Button3, {E::RightDoubleClick, E::RightDown}},
      {1000, 10, Button2, {E::MiddleDown}},
      {100, 10, Button2, {E::MiddleDoubleClick, E::MiddleDown}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("press " + std::to_string(i));
    clock.now += steps[i].after;
    style.seen.clear();
    Press(steps[i].button, steps[i].x, 10);
    EXPECT_EQ(Types(), steps[i].types);
  }
  // A handled double click sends no press after it.
  style.answers[E::LeftDoubleClick] = 1;
  clock.now += 1000;
  Press(Button1);
  clock.now += 100;
  style.seen.clear();
  EXPECT_EQ(Press(Button1), 1);
  EXPECT_EQ(Types(), std::vector<std::uint32_t>{E::LeftDoubleClick});
}

TEST_F(X11InputTest, ALeftPressRunsTheQueuedEventsBeforeItReturns) {
  Counter counter;
  style.queued.Add(&counter, &Counter::OnNotify);
  style.queueOnPress = true;
  Press(Button1);
  EXPECT_EQ(counter.count, 1);
  // Other presses, a Control-click among them, leave the queue to the tick.
  clock.now += 1000;
  Press(Button1, 10, 10, ControlMask);
  clock.now += 1000;
  Press(Button2);
  EXPECT_EQ(counter.count, 1);
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(counter.count, 3);
}

TEST_F(X11InputTest, AWindowBlockedByAModalChildSwallowsMovesAndTakesReleases) {
  MControl dialog(nullptr, "dialog");
  dialog.Size = MVector2DT<int>(10, 10);
  dialog.OwnerWindow = &window;
  window.DependentWindows.Add(&dialog);
  dialog.Flags.Modal = true;
  XEvent motion{};
  motion.type = MotionNotify;
  motion.xmotion.window = object.view;
  EXPECT_EQ(object.HandleEvent(motion), 1);  // swallowed, answered as handled
  Release(Button1);
  Release(Button3);
  EXPECT_EQ(Types(), (std::vector<std::uint32_t>{E::LeftUp, E::RightUp}));
  window.DependentWindows.Clear();
  dialog.OwnerWindow = nullptr;
}

TEST_F(X11InputTest, ResizesReachTheControlWhileItLives) {
  XEvent configure{};
  configure.type = ConfigureNotify;
  configure.xconfigure.window = object.view;
  configure.xconfigure.width = 300;
  configure.xconfigure.height = 120;
  object.HandleEvent(configure);
  object.HandleEvent(configure);  // the same frame again is no resize
  ASSERT_EQ(window.resizes.size(), 1u);
  EXPECT_EQ(window.resizes[0], MVector2DT<int>(300, 120));
  EXPECT_EQ(object.Size, MVector2DT<int>(300, 120));
  // Once the control is gone only the frame changes.
  object.Destroy();
  configure.xconfigure.width = 310;
  object.HandleEvent(configure);
  EXPECT_EQ(window.resizes.size(), 1u);
  EXPECT_EQ(object.Size, MVector2DT<int>(310, 120));
}

TEST_F(X11InputTest, LosingTheFocusDeactivatesTheWindowOnce) {
  object.window = 41;
  window.Flags.Active = true;
  XEvent out{};
  out.type = FocusOut;
  out.xfocus.window = object.window;
  out.xfocus.mode = NotifyNormal;
  out.xfocus.detail = NotifyInferior;  // into the view: no loss
  object.HandleEvent(out);
  out.xfocus.mode = NotifyGrab;  // a grab: no loss either
  out.xfocus.detail = NotifyNonlinear;
  object.HandleEvent(out);
  EXPECT_TRUE(style.seen.empty());
  out.xfocus.mode = NotifyNormal;
  object.HandleEvent(out);
  ASSERT_EQ(Types(), std::vector<std::uint32_t>{E::Activation});
  EXPECT_FALSE(window.Flags.Active);
  object.HandleEvent(out);  // already inactive
  EXPECT_EQ(style.seen.size(), 1u);
}

}  // namespace
}  // namespace mx11inputtest
