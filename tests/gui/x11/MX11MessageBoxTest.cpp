// Message boxes in real windows, answered as a user answers them: keys and clicks through the X
// server (XTest), with and without a window manager.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/MControl.h"
#include "gui/MEventLoop.h"
#include "gui/MTimer.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MMessageDialog.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "X11TestSupport.h"

extern char** environ;

namespace mx11messageboxtest {
namespace {

using x11test::AsWindow;

// What the user does once the window it acts in is shown and holds the keyboard focus: a key
// (with Shift when asked) or a click on a control. Steps act in the message box unless they name
// another window.
struct Step {
  KeySym key = 0;
  bool shift = false;
  int button = -1;              // a button of the box
  MControl* control = nullptr;  // or this control
  MControl* window = nullptr;   // the window of the step, null for the box
};

Step Key(KeySym key, bool shift = false, MControl* window = nullptr) { return Step{key, shift, -1, nullptr, window}; }
Step Click(int button) { return Step{0, false, button, nullptr, nullptr}; }
Step Click(MControl& control) { return Step{0, false, -1, &control, control.Window}; }

// Plays the steps, one per tick once their window is ready; after 5 s ends the owner's modal box
// and the owner's own run with "cancel".
// Whether the window is mapped and holds the focus, itself or its view.
bool ShownAndFocused(Display* input, Window top, Window view) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(input, top, &attributes);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(input, &focus, &revert);
  return attributes.map_state == IsViewable && (focus == top || focus == view);
}

class User : public MTimer {
public:
  User(MWindowSystemX11& system, Display* input, MControl& owner, std::vector<Step> steps)
      : system_(system), input_(input), owner_(owner), steps_(std::move(steps)) {
    Start(20);
  }
  bool TimedOut() const { return timedOut_; }
  bool Played() const { return next_ == steps_.size(); }
  // The control the box had focused when its first step came.
  MString FirstFocus() const { return firstFocus_; }

  void OnTimer() override {
    MControl* active = system_.GetActiveWindow();
    if (++ticks_ > 250) {
      timedOut_ = true;
      if (MControl* modal = owner_.GetBottomLevelModalChild()) modal->EndModal(MModalValue::Cancel);
      if (MControl* alone = system_.GetInnermostModalWindow(); alone && alone != &owner_)
        alone->EndModal(MModalValue::Cancel);
      if (owner_.Flags.Modal) owner_.EndModal(MModalValue::Cancel);
      return;
    }
    if (!active) return;
    if (Played()) return;
    Step const& step = steps_[next_];
    auto* box = dynamic_cast<MMessageDialogWindow*>(active);
    if (step.window ? step.window != active : !box) return;
    // A window manager may map and focus a window a little later than asked.
    Window const top = AsWindow(system_.GetSystemHandle(*active));
    Window const view = AsWindow(system_.GetSystemViewHandle(*active));
    if (!ShownAndFocused(input_, top, view)) return;
    if (box && firstFocus_.GetLength() == 0 && box->FocusedControl) firstFocus_ = box->FocusedControl->ID;
    ++next_;
    if (step.key) {
      PressKey(step.key, step.shift);
    } else {
      MControl& control = step.control ? *step.control : *box->Buttons[step.button];
      ClickAt(view, control.TotalPosition.x + control.Size.x / 2, control.TotalPosition.y + control.Size.y / 2);
    }
  }

private:
  void PressKey(KeySym keysym, bool shift) {
    KeyCode const shiftKey = XKeysymToKeycode(input_, XK_Shift_L);
    KeyCode const key = XKeysymToKeycode(input_, keysym);
    if (shift) XTestFakeKeyEvent(input_, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(input_, key, True, CurrentTime);
    XTestFakeKeyEvent(input_, key, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(input_, shiftKey, False, CurrentTime);
    XSync(input_, False);
  }
  void ClickAt(Window view, int x, int y) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(input_, view, DefaultRootWindow(input_), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(input_, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(input_, 1, True, CurrentTime);
    XTestFakeButtonEvent(input_, 1, False, CurrentTime);
    XSync(input_, False);
  }

  MWindowSystemX11& system_;
  Display* input_;
  MControl& owner_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int ticks_ = 0;
  bool timedOut_ = false;
  MString firstFocus_;
};

// The viewable window below parent whose program (WM_CLASS) has the name, or 0.
Window WindowOfProgram(Display* display, Window parent, char const* name) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XClassHint hint{};
    XWindowAttributes a{};
    if (XGetClassHint(display, children[i], &hint)) {
      if (hint.res_name && std::string(hint.res_name) == name && XGetWindowAttributes(display, children[i], &a) &&
          a.map_state == IsViewable)
        found = children[i];
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (!found) found = WindowOfProgram(display, children[i], name);
  }
  if (children) XFree(children);
  return found;
}

// Another program's window (xmessage), up until the scope ends; shown stays 0 when it never came.
struct OtherProgram {
  explicit OtherProgram(Display* input) {
    char const* argv[] = {"xmessage", "-name", "otherprogram", "-geometry", "+0+0", "another program", nullptr};
    if (posix_spawnp(&pid, "xmessage", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid = 0;
      return;
    }
    for (int i = 0; i < 500 && !shown; ++i) {
      MClock::Sleep(10);
      shown = WindowOfProgram(input, DefaultRootWindow(input), "otherprogram");
    }
  }
  ~OtherProgram() {
    if (pid == 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  OtherProgram(OtherProgram const&) = delete;
  OtherProgram& operator=(OtherProgram const&) = delete;
  pid_t pid = 0;
  Window shown = 0;
};


// Asks the question from an event of a window and ends that window's modal run, if it has one.
class Asker : public MEventTarget {
public:
  explicit Asker(MControl& window) : window_(window) {}
  void Ask(MOnClickParams&) {
    answer = MShowYesNoIgnore(MContent("Retry?", MContent::SingleLine), &window_, 1);
    if (window_.Flags.Modal) window_.EndModal(MModalValue::Ok);
  }
  int answer = 99;

private:
  MControl& window_;
};

// The widgets' keywords and a second connection that sends the user's input through XTest.
class X11InputTest : public x11test::ManagedTest<rttest::FontStyle> {
protected:
  void SetUp() override {
    ManagedTest::SetUp();
    if (!Ready()) return;
    RegisterWidgets();
    RegisterXmlKeywords();
    input = x11test::OpenInputDisplay();
    ASSERT_NE(input, nullptr) << "no XTest on the display";
  }
  void TearDown() override {
    if (input) XCloseDisplay(input);
    ManagedTest::TearDown();
  }
  Display* input = nullptr;
};

class X11MessageBoxTest : public X11InputTest {
protected:
  void SetUp() override {
    X11InputTest::SetUp();
    if (!Ready() || HasFatalFailure()) return;
    owner = std::make_unique<MControl>(nullptr, "owner");
    owner->MakeWindow(nullptr, "owner", 0, MVector2DT<int>(40, 40), MVector2DT<int>(700, 500), 0);
    owner->Flags.AutoSaveState = false;
    ask = new MButton(owner.get(), MString("ask"), MContent(MString("Ask"), MContent::SingleLine));
    owner->SetClientLayout(ask);
    owner->Show();
  }
  void TearDown() override {
    owner.reset();
    X11InputTest::TearDown();
  }

  std::unique_ptr<MControl> owner;
  MButton* ask = nullptr;  // a button of the owner that asks nothing unless a test says so
};

TEST_P(X11MessageBoxTest, YesNoIgnoreIsAnsweredWithKeysAndClicks) {
  struct Case {
    char const* what;
    int defaultChoice;
    std::vector<Step> steps;
    char const* firstFocus;
    int answer;
  };
  std::vector<Case> const cases = {
      {"Return takes the default Yes", 0, {Key(XK_Return)}, "Button0", 1},
      {"Return takes the default Ignore", 7, {Key(XK_Return)}, "Button2", -1},
      {"keypad Enter takes the default No", 1, {Key(XK_KP_Enter)}, "Button1", 0},
      {"Escape answers No", 0, {Key(XK_Escape)}, "Button0", 0},
      {"Tab moves on to No", 0, {Key(XK_Tab), Key(XK_Return)}, "Button0", 0},
      {"Shift+Tab moves back from No to Yes", 1, {Key(XK_Tab, true), Key(XK_Return)}, "Button1", 1},
      {"a click on Ignore", 0, {Click(2)}, "Button0", -1},
      {"Escape answers No, not the default Ignore", 7, {Key(XK_Escape)}, "Button2", 0},
      {"a click on No", 7, {Click(1)}, "Button2", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    User user(system, input, *owner, c.steps);
    int const answer = MShowYesNoIgnore(MContent("Retry?", MContent::SingleLine), owner.get(), c.defaultChoice);
    ASSERT_FALSE(user.TimedOut()) << "the box never answered";
    EXPECT_TRUE(user.Played());
    EXPECT_EQ(Text(user.FirstFocus()), c.firstFocus);
    EXPECT_EQ(answer, c.answer);
  }
}

// The installer's questions (the exit question among them): Escape answers No whatever the
// default, Return takes the default.
TEST_P(X11MessageBoxTest, EscapeAnswersAYesNoQuestionNo) {
  for (bool yesIsDefault : {true, false}) {
    for (bool escape : {true, false}) {
      SCOPED_TRACE(std::string(yesIsDefault ? "Yes is the default" : "No is the default") +
                   (escape ? ", Escape" : ", Return"));
      User user(system, input, *owner, {Key(escape ? XK_Escape : XK_Return)});
      bool const yes =
          MShowYesNo(MContent("Exit?", MContent::SingleLine), owner.get(), yesIsDefault ? 1 : 0, MString());
      ASSERT_FALSE(user.TimedOut()) << "the box never answered";
      EXPECT_TRUE(user.Played());
      EXPECT_EQ(yes, !escape && yesIsDefault);
    }
  }
}

TEST_P(X11MessageBoxTest, EscapeClosesAnInformationBox) {
  User user(system, input, *owner, {Key(XK_Escape)});
  MShowInfo(MContent("Done.", MContent::SingleLine), owner.get());
  EXPECT_FALSE(user.TimedOut()) << "Escape did not close the box";
}

// The box as an application meets it: asked from a button's click handler inside a modal window.
TEST_P(X11MessageBoxTest, ABoxAskedFromAButtonOfAModalWindowTakesKeys) {
  Asker asker(*owner);
  ask->OnButtonClick.Add(&asker, &Asker::Ask);
  for (bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "asked by Return" : "asked by a click");
    asker.answer = 99;
    if (byKey) ask->SetFocus();
    User user(system, input, *owner,
              {byKey ? Key(XK_Return, false, owner.get()) : Click(*ask), Key(XK_Tab), Key(XK_Return)});
    owner->DoModal(nullptr);
    ASSERT_FALSE(user.TimedOut()) << "the box never answered";
    EXPECT_EQ(asker.answer, -1) << "Tab from the default No to Ignore";
  }
}

// A progress window lets only its own events through while it flushes them; a box asked from a
// press handled in such a flush runs a loop of its own and takes input.
TEST_P(X11MessageBoxTest, ABoxAskedDuringAnExclusiveFlushTakesInput) {
  Asker asker(*owner);
  ask->Flags.ClickOnPress = true;
  ask->OnPress.Add(&asker, &Asker::Ask);
  owner->Activate();
  User user(system, input, *owner, {Click(*ask), Key(XK_Tab), Key(XK_Return)});
  while (asker.answer == 99 && !user.TimedOut()) {
    owner->FlushMessagesOfThisWindow();
    MTimerList::Global.FireDue(MClock::Now());
    MClock::Sleep(5);
  }
  ASSERT_FALSE(user.TimedOut()) << "the box took no input";
  EXPECT_EQ(asker.answer, -1);
}

// A box standing alone (a program's first window, a second uninstaller's "already under way")
// comes up over another program's window that holds the keyboard, and takes it: Return closes it.
TEST_P(X11MessageBoxTest, ABoxStandingAloneTakesTheKeyboardFromAnotherProgram) {
  OtherProgram const other(input);
  ASSERT_NE(other.shown, 0u) << "xmessage did not show";
  Window const shown = other.shown;
  owner->Hide();
  XSetInputFocus(input, shown, RevertToParent, CurrentTime);
  XSync(input, False);
  MClock::Sleep(300);
  // The user's last act is in the other program.
  x11test::PressKey(input, XK_Shift_L);
  XSync(input, False);
  MClock::Sleep(100);
  User user(system, input, *owner, {Key(XK_Return)});
  MShowInfo(MContent("This is already under way in another window. Please wait until it has finished.",
                     MContent::SingleLine),
            nullptr);
  EXPECT_FALSE(user.TimedOut()) << "the box never took the keyboard";
}

INSTANTIATE_TEST_SUITE_P(WindowManager, X11MessageBoxTest, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });


// A program whose only window is a box (a second run told that the first is under way): no window
// of its own was ever up, and the user's last act was a click in another program.
class X11LoneBoxTest : public X11InputTest {};

// Presses Return once the box is viewable and has the keyboard (the focus and, with a window
// manager, its active window), reading the box's user time then; gives up after 5 s.
class ReturnOnFocus : public MTimer {
public:
  ReturnOnFocus(MWindowSystemX11& system, Display* input, bool managed)
      : system_(system), input_(input), managed_(managed) {
    Start(20);
  }
  void OnTimer() override {
    auto* box = dynamic_cast<MMessageDialogWindow*>(system_.GetInnermostModalWindow());
    if (!box) return;
    if (++ticks_ > 250) {
      timedOut = true;
      box->EndModal(MModalValue::Cancel);
      return;
    }
    if (pressed) return;
    Window const top = AsWindow(system_.GetSystemHandle(*box));
    Window const view = AsWindow(system_.GetSystemViewHandle(*box));
    if (!ShownAndFocused(input_, top, view)) return;
    if (managed_ && x11test::RootWindowProperty(input_, "_NET_ACTIVE_WINDOW") != top) return;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(input_, top, x11test::AtomOf(input_, "_NET_WM_USER_TIME"), 0, 1, False, XA_CARDINAL, &type,
                       &format, &count, &after, &data);
    if (data && count == 1) userTime = static_cast<unsigned long>(reinterpret_cast<long*>(data)[0]);
    if (data) XFree(data);
    pressed = true;
    x11test::PressKey(input_, XK_Return);
  }
  bool pressed = false;
  bool timedOut = false;
  unsigned long userTime = 0;

private:
  MWindowSystemX11& system_;
  Display* input_;
  bool managed_;
  int ticks_ = 0;
};

TEST_P(X11LoneBoxTest, ABoxThatIsTheProgramsOnlyWindowTakesTheKeyboard) {
  OtherProgram const other(input);
  ASSERT_NE(other.shown, 0u) << "xmessage did not show";
  Window const shown = other.shown;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(input, shown, DefaultRootWindow(input), 5, 5, &x, &y, &child);
  XTestFakeMotionEvent(input, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(input, 1, True, CurrentTime);
  XTestFakeButtonEvent(input, 1, False, CurrentTime);
  XSync(input, False);
  ReturnOnFocus user(system, input, GetParam());
  MShowInfo(MContent("This is already under way in another window. Please wait until it has finished.",
                     MContent::SingleLine),
            nullptr);
  EXPECT_TRUE(user.pressed) << "the box never took the keyboard";
  EXPECT_FALSE(user.timedOut) << "Return did not end the box";
  // The time a window manager measures the box's claim to the focus by.
  EXPECT_NE(user.userTime, 0u);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, X11LoneBoxTest, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace mx11messageboxtest
