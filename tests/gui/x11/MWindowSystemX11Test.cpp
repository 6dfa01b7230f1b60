/*
 * Drives the X11 window system against a live display and checks most results from a second
 * connection, as another client would see them. Most cases share a fixture that ties a window
 * manager to the system under test and swaps the message box for a recorder, so that a report
 * becomes a string and not a window that waits. Requests go out on the system's connection and are
 * synced before the observer asks the server about them. Modal and application loops are ended by
 * timers that fire inside them, and the alert is answered by a helper thread with synthetic input.
 * The cases without GLX or without a display change DISPLAY for their duration.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "../GuiTestSupport.h"
#include "MOpenGLDriverPin.h"
#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MSynchronizationObject.h"
#include "draw/MBitmap.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "gui/MControl.h"
#include "gui/MControlTestSeam.h"
#include "gui/MRenderer.h"
#include "gui/MSystemEventParams.h"
#include "gui/MTimer.h"
#include "gui/MWindows.h"
#include "gui/x11/MAlertX11.h"
#include "gui/x11/MWindowSystemX11.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "tests/support/MXvfb.h"

#include <GL/gl.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include "X11TestSupport.h"

extern char** environ;

namespace mwindowsystemx11test {
namespace {

// Grows across tests, so the fixture's SetUp and the test without GLX clear it before they count.
std::vector<std::string> shownMessages;

// Returns at once, so the code that reports a problem carries on without a user.
void RecordMessage(MString const& text) {
  // Kept in a local so that the bytes live until they are copied. The empty literal replaces a
  // null pointer, which std::string must not be given.
  MCHARBuffer const utf8 = text.GetUTF8(false);
  shownMessages.emplace_back(utf8.GetBytes() ? utf8.GetBytes() : "", utf8.GetSize());
}

using x11test::AsWindow;

// A second connection that looks at the windows as another program would.
class Observer {
public:
  Observer() : display(XOpenDisplay(nullptr)) {}
  ~Observer() {
    if (display) XCloseDisplay(display);
  }
  // For a destroyed window the server answers BadWindow and the call returns 0. That needs an X
  // error handler that returns, since Xlib's default one ends the process.
  bool Exists(Window w) {
    XWindowAttributes a;
    XSync(display, False);
    return XGetWindowAttributes(display, w, &a) != 0;
  }
  // Xlib allocates the list of children even though the parent alone is wanted, so it has to be
  // freed here. Without a window manager the parent of a top-level window is the root.
  Window ParentOf(Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, w, &root, &parent, &children, &count);
    if (children) XFree(children);
    return parent;
  }
  // Asks for the type UTF8_STRING, so a property that is absent or of another type yields a count
  // of 0 and an empty string. The limit of 1024 is in units of four bytes, thus 4096 bytes of
  // text.
  std::string Utf8Property(Window w, char const* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, w, XInternAtom(display, name, False), 0, 1024, False,
                       XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &data);
    std::string text(data ? reinterpret_cast<char*>(data) : "", count);
    if (data) XFree(data);
    return text;
  }
  // Public because the tests also make Xlib calls of their own on this connection.
  Display* display;
};

// Members are destroyed in reverse order, so the window system goes before the window manager it
// was initialized with. Keep that order when adding members.
class X11Test : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    shownMessages.clear();
    // Taken before Initialize, so that TearDown puts back what was there before the fixture and
    // not the alert window.
    previousBox = MShowMessageBoxFunction;
    // The flag is static and a failed binding switches it off, so it is set anew here, before the
    // system is initialized.
    MWindows::EnableGPU = true;
    windows.WindowSystem = &system;
    system.Initialize(windows);
    // After Initialize, which installs the alert window.
    alertBox = MShowMessageBoxFunction;
    MShowMessageBoxFunction = RecordMessage;
    ASSERT_NE(system.GetDisplay(), nullptr);
  }
  void TearDown() override {
    MShowMessageBoxFunction = previousBox;
    // The hook is global: left in place, the one that throws would make the bindings of later
    // tests fail too.
    MSetInitializeOpenGLHookForTests(nullptr);
    MWindows::EnableGPU = true;
    // The system member is destroyed before the window manager, which would otherwise be left
    // holding a pointer to a dead object.
    windows.WindowSystem = nullptr;  // the fixture's
  }

  // Goes straight to the window system and not through MControl::MakeWindow, so what MakeWindow
  // would set up is absent and some tests add it by hand. A nonzero child asks for a view without
  // a top-level window.
  void Open(MControl& window, MString const& caption, MVector2DT<int> position, MVector2DT<int> size, char child = 0) {
    window.Size = size;
    system.CreateWindowControl(window, caption, 0, position, size, child);
    // A window with a context has loaded the driver, which must outlive it (MOpenGLDriverPin.h).
    if (system.HasOpenGLContext(window)) MPinOpenGLDriverForTests();
  }

  // For a scope, the fixture's window manager is the program's, with a test style and the CPU
  // drawer; declared before the windows of the scope, so that they go first.
  class ProgramWindows {
  public:
    explicit ProgramWindows(MWindows& windows) : windows_(windows) {
      MWindows::EnableGPU = false;
      windows_.DefaultStyle = &style_;
      MWindowsInstance = &windows_;
    }
    // Clears the pointers while the style still lives, as members are destroyed after this body.
    // EnableGPU stays off until TearDown sets it again.
    ~ProgramWindows() {
      MWindowsInstance = nullptr;
      windows_.DefaultStyle = nullptr;
    }
    // The destructor of a copy would clear the global pointer and the style while the first object
    // is still in use.
    ProgramWindows(ProgramWindows const&) = delete;
    ProgramWindows& operator=(ProgramWindows const&) = delete;

  private:
    MWindows& windows_;
    guitest::TestStyle style_;
  };

  // What the window system sent is done by the server before an observer, on a connection of its
  // own, looks: a flush only sends it.
  void SyncSystem() { XSync(static_cast<Display*>(system.GetDisplay()), False); }

  MWindows windows;
  MWindowSystemX11 system;
  MMessageBoxFunction previousBox = nullptr;
  // Kept for the alert test, which puts it back for the length of one message.
  MMessageBoxFunction alertBox = nullptr;
};

TEST_F(X11Test, AWindowHasTheAskedPlaceSizeAndName) {
  MControl window(nullptr, "w");
  MString caption;
  // The caption holds a two-byte character, so a conversion that treated the bytes as single
  // characters would show in the property.
  caption.SetUTF8("Fen\xc3\xaatre 1");
  Open(window, caption, {30, 40}, {220, 120});
  Window const w = AsWindow(system.GetSystemHandle(window));
  ASSERT_NE(w, 0u);
  Observer observer;
  SyncSystem();
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  // The position is relative to the parent. With no window manager to add a frame that is the
  // root, so x and y are screen coordinates.
  ASSERT_TRUE(XGetGeometry(observer.display, w, &root, &x, &y, &width, &height, &border, &depth));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  EXPECT_EQ(width, 220u);
  EXPECT_EQ(height, 120u);
  EXPECT_EQ(observer.Utf8Property(w, "_NET_WM_NAME"), "Fen\xc3\xaatre 1");
  EXPECT_EQ(observer.ParentOf(AsWindow(system.GetSystemViewHandle(window))), w);
  EXPECT_EQ(system.GetCapabilities(), 3);
  // Right and bottom belong to the rectangle: a screen of 1440 by 900 pixels ends at 1439 and 899.
  MRectT<int> const screen = system.GetScreenRect(nullptr);
  EXPECT_EQ(screen, MRectT<int>(0, 0, 1439, 899));  // the test command's Xvfb screen
}

// Follows one view from its creation without a top-level window, through a host owned by another
// client, back to the root.
TEST_F(X11Test, AChildIsOnlyAViewThatCanBeEmbeddedAndDetached) {
  MControl view(nullptr, "v");
  Open(view, "view", {0, 0}, {50, 40}, 1);
  EXPECT_EQ(system.GetSystemHandle(view), nullptr);
  Window const v = AsWindow(system.GetSystemViewHandle(view));
  ASSERT_NE(v, 0u);
  Observer observer;
  SyncSystem();
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(observer.display, v, &attributes));
  EXPECT_EQ(attributes.map_state, IsUnmapped);

  Window const host =
      XCreateSimpleWindow(observer.display, DefaultRootWindow(observer.display), 0, 0, 300, 200, 0, 0, 0);
  // The host's id is known here before the server has made the window. Without this sync the
  // system's connection could name a parent that does not exist yet.
  XSync(observer.display, False);
  system.SetSystemParent(view, reinterpret_cast<void*>(static_cast<std::uintptr_t>(host)), nullptr);
  SyncSystem();
  EXPECT_EQ(observer.ParentOf(v), host);
  // A null parent detaches the view: it moves back under the root and lives on.
  system.SetSystemParent(view, nullptr, nullptr);
  SyncSystem();
  EXPECT_TRUE(observer.Exists(v));
  EXPECT_EQ(observer.ParentOf(v), DefaultRootWindow(observer.display));
  // Done after the view was detached, since the server destroys child windows along with their
  // parent.
  XDestroyWindow(observer.display, host);
}

TEST_F(X11Test, DestroyingRemovesTheXWindows) {
  MControl window(nullptr, "w");
  Open(window, "gone", {0, 0}, {64, 64});
  // Both ids are taken now because the record they come from is gone after the destruction.
  Window const w = AsWindow(system.GetSystemHandle(window));
  Window const v = AsWindow(system.GetSystemViewHandle(window));
  Observer observer;
  SyncSystem();
  ASSERT_TRUE(observer.Exists(w));
  system.DestroyWindowControl(window);
  SyncSystem();
  // Find gives -1 when the control holds no entry under the key, so the control no longer refers
  // to the X windows.
  EXPECT_EQ(window.SystemData.Find(MControl::WindowRecordKey), -1);
  EXPECT_FALSE(observer.Exists(w));
  EXPECT_FALSE(observer.Exists(v));
  system.DestroyWindowControl(window);  // no record any more: nothing happens
}

TEST_F(X11Test, WithGLXAWindowGetsAContextAndAFailedBindingSwitchesToTheCPU) {
  MControl first(nullptr, "first");
  Open(first, "first", {0, 0}, {64, 64});
  // Shows that a binding works on this display, so the failure below can come from the hook alone.
  ASSERT_TRUE(system.HasOpenGLContext(first)) << "the display offers no GLX";
  EXPECT_TRUE(shownMessages.empty());

  // Throws in the middle of setting up the context. The text given here has to come back at the
  // end of the message, after "Information:".
  MSetInitializeOpenGLHookForTests([](MControl&, MDrawerOpenGL&) { MThrowText("Binding failed.", 0); });
  MControl second(nullptr, "second");
  Open(second, "second", {0, 0}, {64, 64});
  ASSERT_EQ(shownMessages.size(), 1u);
  EXPECT_EQ(shownMessages[0],
            "Sorry, your system is out of GPU resources. The software will switch to CPU emulated mode. "
            "Please consider buying a modern graphics card. Check software settings or documentation about "
            "disabling this message by permanently switching to CPU emulated mode.\n\nInformation: Binding failed.");
  EXPECT_FALSE(MWindows::EnableGPU);
  EXPECT_NE(system.GetSystemViewHandle(second), nullptr);  // creation went on

  // The hook is still set, so another attempt to bind would report again. The count staying at 1
  // shows that the switch to the CPU holds for later windows.
  MControl third(nullptr, "third");
  Open(third, "third", {0, 0}, {64, 64});
  EXPECT_FALSE(system.HasOpenGLContext(third));
  EXPECT_EQ(shownMessages.size(), 1u);
}

// The drawer of a window with a context is its OpenGL drawer, bound to the window; a frame lands
// in the frame texture and the screenshot reads it back, top row first and opaque.
TEST_F(X11Test, AnOpenGLWindowPaintsThroughItsDrawerAndShowsItInTheScreenshot) {
  MControl window(nullptr, "w");
  Open(window, "gl", {0, 0}, {2, 2});
  ASSERT_TRUE(system.HasOpenGLContext(window)) << "the display offers no GLX";
  MPinOpenGLDriverForTests();
  // Unmapped on purpose: the screenshot does not depend on what the screen shows.
  system.PresentOpenGL(
      window, {2, 2},
      [](MDrawerOpenGL& drawer, void*) {
        drawer.UpdateBeforeDrawing();
        // Without a bound texture the colours below arrive as they are given.
        glBindTexture(GL_TEXTURE_2D, 0);
        // Replaces the target with the source, alpha included. The frame therefore holds alpha 0,
        // and the 255 checked below must come from the screenshot.
        glBlendFunc(GL_ONE, GL_ZERO);
        glColor4ub(0, 0, 255, 0);
        glRecti(-1, -1, 2, 2);
        glColor4ub(255, 0, 0, 0);
        // Drawn over the blue square, this one has to cover pixel (0, 0) and leave (1, 1) blue. A
        // screenshot with its rows upside down would have blue at (0, 0) and fail.
        glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
      },
      nullptr);
  MDrawer* drawer = system.GetDrawer(window);
  auto* openGL = dynamic_cast<MDrawerOpenGL*>(drawer);
  ASSERT_NE(openGL, nullptr);
  EXPECT_EQ(openGL->GetWindowControl(), &window);
  // The clip rectangle includes its last pixel, so a width and height of 2 give 1 and 1.
  MRectT<int> const clip = drawer->GetClipRect();
  EXPECT_EQ(clip.right, 1);
  EXPECT_EQ(clip.bottom, 1);

  MBitmap shot;
  ASSERT_TRUE(system.GetScreenshot(window, shot));
  ASSERT_EQ(shot.GetWidth(), 2);
  ASSERT_EQ(shot.GetHeight(), 2);
  MColor const red = shot.GetItem(0, 0), blue = shot.GetItem(1, 1);
  EXPECT_EQ(red.red, 255);
  EXPECT_EQ(red.blue, 0);
  EXPECT_EQ(red.alpha, 255);
  EXPECT_EQ(blue.blue, 255);
  EXPECT_EQ(blue.red, 0);
  EXPECT_EQ(blue.alpha, 255);
}

// The timer is the sole source of progress here: DoModal has to dispatch it, and the third tick
// ends the loop from inside.
TEST_F(X11Test, AModalLoopRunsTimersUntilItsWindowIsEnded) {
  MControl window(nullptr, "w");
  Open(window, "modal", {0, 0}, {64, 64});
  struct Ender : MTimer {
    void OnTimer() override {
      ++ticks;
      if (ticks == 3) system->EndModal(*window, MModalValue::Ok);
    }
    MWindowSystemX11* system = nullptr;
    MControl* window = nullptr;
    int ticks = 0;
  } ender;
  ender.system = &system;
  ender.window = &window;
  ender.Start(20);
  auto const start = std::chrono::steady_clock::now();
  system.DoModal(window);
  auto const elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(window.ModalResult, MModalValue::Ok);
  // Exactly 3 means that the loop returned before it ran another tick.
  EXPECT_EQ(ender.ticks, 3);
  // Three periods of 20 ms make 60; the bound of 55 leaves 5 ms for timer rounding.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 55);
  EXPECT_EQ(system.FlushPendingEvents(), 0);
}

TEST(X11WithoutGLX, AWindowWithoutGLXHasNoContextAndNobodyIsTold) {
  // A server of this test's own, started with the GLX extension switched off. It is declared
  // outside the inner scope and so outlives the connection made there.
  MXvfb server({"-screen", "0", "640x480x24", "-extension", "GLX"});
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  char const* old = std::getenv("DISPLAY");
  // Copied because setenv may invalidate the text that getenv returned. The pointer itself is used
  // later just to tell an unset variable from a set one.
  std::string const saved = old ? old : "";
  setenv("DISPLAY", server.Display().c_str(), 1);
  shownMessages.clear();
  MMessageBoxFunction const previousBox = MShowMessageBoxFunction;
  MWindows::EnableGPU = true;
  {
    // The inner scope destroys the window system, and with it the use of this server, before
    // DISPLAY is put back.
    MWindows windows;
    MWindowSystemX11 system;
    system.Initialize(windows);
    MShowMessageBoxFunction = RecordMessage;  // after the alert window is installed
    ASSERT_NE(system.GetDisplay(), nullptr);
    MControl window(nullptr, "w");
    window.Size = MVector2DT<int>(64, 64);
    system.CreateWindowControl(window, "plain", 0, {0, 0}, {64, 64}, 0);
    EXPECT_NE(system.GetSystemHandle(window), nullptr);
    EXPECT_FALSE(system.HasOpenGLContext(window));
    // A display without GLX is no error, unlike a binding that fails: no message appears and
    // EnableGPU stays on.
    EXPECT_TRUE(shownMessages.empty());
    EXPECT_TRUE(MWindows::EnableGPU);
    system.DestroyWindowControl(window);
  }
  MShowMessageBoxFunction = previousBox;
  if (old)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

// Initialize carries on without a display; it is the creation of a window that throws.
TEST(X11WithoutDisplay, WindowsCannotBeCreated) {
  char const* old = std::getenv("DISPLAY");
  std::string const saved = old ? old : "";
  setenv("DISPLAY", ":65000", 1);  // no server there
  {
    MWindows windows;
    MWindowSystemX11 system;
    system.Initialize(windows);
    // With inclusive edges a right of -1 and a left of 0 make a width of 0, so this is the empty
    // rectangle.
    EXPECT_EQ(system.GetScreenRect(nullptr), MRectT<int>(0, 0, -1, -1));
    MControl window(nullptr, "w");
    try {
      system.CreateWindowControl(window, "none", 0, {0, 0}, {64, 64}, 0);
      // Records the failure without leaving the function, so DISPLAY is still restored below.
      ADD_FAILURE() << "created";
    } catch (MException const& e) {
      EXPECT_EQ(MLocale::CompareStrings(e.message, "Cannot create main window."), 0);
    }
  }
  if (old)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace

namespace {

// Finds the alert window from another connection, reads what it drew, and answers it with XTest:
// a click on its OK button, or the Return key.
struct AlertAnswer {
  // The helper thread writes the answer and the test reads it after the join, so no lock is
  // needed.
  bool found = false;
  // Counts pixels of pure black in the band above the button, as evidence that the text was drawn.
  int darkTextPixels = 0;
};

// Looks at the direct children of the parent, which is enough for a top-level window when no
// window manager puts a frame around it. A match counts once it is viewable, so that it can be
// read and clicked. The result is 0 if there is none.
Window FindByName(Display* display, Window parent, char const* name) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  Window result = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !result; ++i) {
    char* title = nullptr;
    XWindowAttributes a;
    // The title is tested for null before it is compared, as a window without a name leaves the
    // pointer null.
    if (XFetchName(display, children[i], &title) && title && std::string(title) == name &&
        XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
      result = children[i];
    if (title) XFree(title);
  }
  if (children) XFree(children);
  return result;
}

// Runs on a second thread while the main one waits inside the alert. It opens its own connection,
// so it never touches the window system's connection from here.
void AnswerAlert(AlertAnswer& answer, bool click) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  Window alert = 0;
  // Polls up to 500 times with 10 ms between, about five seconds, and then gives up with found
  // still false.
  for (int i = 0; i < 500 && !alert; ++i) {
    alert = FindByName(display, DefaultRootWindow(display), MAlertX11::Title);
    if (!alert) usleep(10000);
  }
  if (alert) {
    answer.found = true;
    usleep(100000);  // let it draw
    XWindowAttributes a;
    XGetWindowAttributes(display, alert, &a);
    // The text band above the button.
    int const bandHeight = a.height - MAlertX11::ButtonHeight - MAlertX11::ButtonBottomMargin - 4;
    // The image stops above the button, so the letters of its label are not counted as message
    // text.
    if (XImage* image = XGetImage(display, alert, 0, 0, a.width, bandHeight, AllPlanes, ZPixmap)) {
      // The mask drops the byte above the 24 colour bits, whose content does not matter.
      for (int y = 0; y < bandHeight; ++y)
        for (int x = 0; x < a.width; ++x)
          if ((XGetPixel(image, x, y) & 0xffffff) == 0) ++answer.darkTextPixels;
      XDestroyImage(image);
    }
    if (click) {
      Window child = 0;
      int rx = 0, ry = 0;
      // XTest moves the pointer in root coordinates, so the middle of the button is translated
      // from the alert's own. Vertically that is the window's height less the bottom margin and
      // half the button's height.
      XTranslateCoordinates(display, alert, DefaultRootWindow(display), a.width / 2,
                            a.height - MAlertX11::ButtonBottomMargin - MAlertX11::ButtonHeight / 2, &rx, &ry, &child);
      XTestFakeMotionEvent(display, -1, rx, ry, CurrentTime);
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
    } else {
      // XTest takes key codes, which depend on the keyboard map, so the symbol is looked up first.
      // The key goes to whichever window has the focus, not to a named one.
      KeyCode const key = XKeysymToKeycode(display, XK_Return);
      XTestFakeKeyEvent(display, key, True, CurrentTime);
      XTestFakeKeyEvent(display, key, False, CurrentTime);
    }
    XFlush(display);
  }
  XCloseDisplay(display);
}

}  // namespace

TEST_F(X11Test, TheAlertShowsItsTextAndReturnsOnOKOrReturn) {
  for (bool click : {true, false}) {
    AlertAnswer answer;
    // Has to start before the message is shown, because that call does not return until someone
    // answers it.
    std::thread answering([&] { AnswerAlert(answer, click); });
    // The recorder would return without making a window, so the real alert is put back for this
    // one call.
    MShowMessageBoxFunction = alertBox;
    MShowMessageBox("The disk is full.\nFree some space and try again.");
    MShowMessageBoxFunction = RecordMessage;
    answering.join();
    EXPECT_TRUE(answer.found) << click;
    EXPECT_GT(answer.darkTextPixels, 50) << click;
  }
}

TEST(X11WithoutDisplay, AMessageGoesToStandardError) {
  char const* old = std::getenv("DISPLAY");
  std::string const saved = old ? old : "";
  // Unset before Initialize, so the system finds no display to connect to.
  unsetenv("DISPLAY");
  {
    MWindows windows;
    MWindowSystemX11 system;
    system.Initialize(windows);
    // Begins after Initialize, so that anything written during start-up is not taken for the
    // message.
    testing::internal::CaptureStderr();
    MShowMessageBox("Nobody can see this.");
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Nobody can see this."), std::string::npos);
  }
  if (old) setenv("DISPLAY", saved.c_str(), 1);
}

// Tick 1 opens the inner loop from inside the outer one, so ticks 2 and 3 are dispatched by the
// inner loop. Tick 2 ends the outer window, but its DoModal lies further down the stack and cannot
// return before the inner one does. That gives the order "outer ended", "inner returned", "outer
// returned".
TEST_F(X11Test, ModalLoopsEndFromATickAndNestInnermostFirst) {
  MControl outer(nullptr, "outer"), inner(nullptr, "inner");
  Open(outer, "outer", {0, 0}, {64, 64});
  Open(inner, "inner", {10, 10}, {64, 64});
  std::vector<std::string> order;
  struct Driver : MTimer {
    void OnTimer() override {
      ++ticks;
      if (ticks == 1) {
        // Returns after tick 3. Until then this call of OnTimer stays on the stack while the timer
        // enters it again, which is why ticks is raised first.
        system->DoModal(*inner);
        order->push_back("inner returned");
      } else if (ticks == 2) {
        system->EndModal(*outer, MModalValue::No);  // while the inner loop runs
        order->push_back("outer ended");
      } else if (ticks == 3) {
        system->EndModal(*inner, MModalValue::Yes);
        system->EndModal(*inner, MModalValue::Cancel);  // the first value stays
      }
    }
    MWindowSystemX11* system = nullptr;
    MControl* outer = nullptr;
    MControl* inner = nullptr;
    std::vector<std::string>* order = nullptr;
    int ticks = 0;
  } driver;
  driver.system = &system;
  driver.outer = &outer;
  driver.inner = &inner;
  driver.order = &order;
  driver.Start(5);
  system.DoModal(outer);
  order.push_back("outer returned");
  EXPECT_EQ(order, (std::vector<std::string>{"outer ended", "inner returned", "outer returned"}));
  EXPECT_EQ(outer.ModalResult, MModalValue::No);
  EXPECT_EQ(inner.ModalResult, MModalValue::Yes);
  EXPECT_EQ(system.FlushMessages(outer), 0);
}

namespace {

// Counts the activation records a window receives, with their flag.
struct ActivationLog : MControl {
  using MControl::MControl;
  // Records the flag, 1 for gained and 0 for lost, and then passes the event on so that the
  // control still handles it.
  int Event(MSystemEventParams const& event) override {
    if (event.type == MSystemEventParams::Activation) flags.push_back(event.flag);
    return MControl::Event(event);
  }
  std::vector<int> flags;
};

// Syncs the observer's own connection alone, so a caller must first call SyncSystem for changes
// the window system has just sent.
bool HasAtom(Observer& observer, Window w, char const* property, char const* value) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XSync(observer.display, False);
  XGetWindowProperty(observer.display, w, XInternAtom(observer.display, property, False), 0, 64, False, XA_ATOM, &type,
                     &format, &count, &after, &data);
  bool found = false;
  Atom const wanted = XInternAtom(observer.display, value, False);
  // Xlib hands out 32-bit property items as an array of long, which is 8 bytes wide on 64-bit
  // Linux, so the data must not be read as 32-bit integers.
  for (unsigned long i = 0; data && i < count; ++i) found = found || reinterpret_cast<long*>(data)[i] == long(wanted);
  if (data) XFree(data);
  return found;
}

}  // namespace

TEST_F(X11Test, ShowHideCaptionPlacementAndStates) {
  ActivationLog window(nullptr, "w");
  Open(window, "first", {30, 40}, {220, 120});
  Window const w = AsWindow(system.GetSystemHandle(window));
  Observer observer;
  EXPECT_FALSE(system.IsVisible(window));
  system.Show(window);
  EXPECT_TRUE(system.IsVisible(window));
  SyncSystem();
  EXPECT_FALSE(HasAtom(observer, w, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE")) << "above its owner only";

  MString caption;
  // The literal is split because a hex escape takes in every hex digit that follows: the letter e
  // would become part of the last byte.
  caption.SetUTF8(
      "Gr\xc3\xbc\xc3\x9f"
      "e");
  window.Caption = caption;
  system.SetCaption(window);
  SyncSystem();
  EXPECT_EQ(observer.Utf8Property(w, "_NET_WM_NAME"),
            "Gr\xc3\xbc\xc3\x9f"
            "e");

  system.SetPositionAndSize(window, MRectT<int>(100, 60, 399, 259));
  EXPECT_EQ(system.GetPositionAndSize(window), MRectT<int>(100, 60, 399, 259));
  // Moving keeps the size. The rectangle before was 300 by 200, so from (5, 7) it ends at 5 + 300
  // - 1 = 304 and 7 + 200 - 1 = 206.
  system.SetPosition(window, MVector2DT<int>(5, 7));
  EXPECT_EQ(window.Position, MVector2DT<int>(5, 7));
  EXPECT_EQ(system.GetPositionAndSize(window), MRectT<int>(5, 7, 304, 206));

  // Without a window manager, minimizing unmaps and restoring maps again.
  system.Minimize(window);
  EXPECT_TRUE(system.IsMinimized(window));
  EXPECT_FALSE(system.IsVisible(window));
  // The same call leads back from minimized as well as from maximized.
  system.UnMaximize(window);
  EXPECT_FALSE(system.IsMinimized(window));
  EXPECT_TRUE(system.IsVisible(window));

  system.Hide(window);
  EXPECT_FALSE(system.IsVisible(window));
  SyncSystem();
  EXPECT_TRUE(observer.Exists(w));  // hidden, never destroyed
}

TEST_F(X11Test, ActivationIsTrackedByTheLayerItself) {
  ActivationLog a(nullptr, "a");
  ActivationLog b(nullptr, "b");
  Open(a, "a", {0, 0}, {50, 50});
  Open(b, "b", {60, 0}, {50, 50});
  // These windows come from Open and not from MakeWindow, so the lock and the flag are set by hand
  // before any activation.
  a.WindowLock = new MERWLock;
  b.WindowLock = new MERWLock;
  a.Flags.HasSystemWindow = b.Flags.HasSystemWindow = true;
  EXPECT_EQ(system.GetActiveWindow(), nullptr);
  system.Show(a);
  system.Show(b);
  system.Activate(a);
  EXPECT_EQ(system.GetActiveWindow(), &a);
  system.Activate(b);
  EXPECT_EQ(system.GetActiveWindow(), &b);
  // The records are one gain and one loss for a, then one gain for b. Show alone adds none.
  EXPECT_EQ(a.flags, (std::vector<int>{1, 0}));
  EXPECT_EQ(b.flags, (std::vector<int>{1}));
  // Hiding the active window leaves none active; a does not take its place.
  system.Hide(b);
  EXPECT_EQ(system.GetActiveWindow(), nullptr);

  // An owned window is transient for its owner, and forgets it when detached.
  Observer observer;
  Window const wa = AsWindow(system.GetSystemHandle(a));
  Window const wb = AsWindow(system.GetSystemHandle(b));
  Window owner = 0;
  system.SetParent(b, &a, 0);
  SyncSystem();
  EXPECT_TRUE(XGetTransientForHint(observer.display, wb, &owner));
  EXPECT_EQ(owner, wa);
  system.SetParent(b, nullptr, 0);
  SyncSystem();
  // The call returns 0 once the property is gone, so the hint was removed and not merely pointed
  // elsewhere.
  EXPECT_FALSE(XGetTransientForHint(observer.display, wb, &owner));
  a.Flags.HasSystemWindow = b.Flags.HasSystemWindow = false;
}

TEST_F(X11Test, MadeWindowsKnowTheirOwnerAndClosingTheLastEndsTheApplicationLoop) {
  ProgramWindows program(windows);
  {
    MControl main(nullptr, "main");
    MControl dialog(nullptr, "dialog");
    main.MakeWindow(nullptr, "Main", 0, {0, 0}, {60, 40}, 0);
    dialog.MakeWindow(&main, "Dialog", 0, {20, 20}, {30, 20}, 0);
    // ProgramWindows has turned the GPU off, so MakeWindow picks the bitmap renderer.
    EXPECT_NE(dynamic_cast<MRenderer_MBitmap*>(dialog.Renderer), nullptr);
    Observer observer;
    Window owner = 0;
    SyncSystem();
    ASSERT_TRUE(XGetTransientForHint(observer.display, AsWindow(system.GetSystemHandle(dialog)), &owner));
    EXPECT_EQ(owner, AsWindow(system.GetSystemHandle(main)));

    for (MControl* w : {&main, &dialog}) {
      w->Flags.AutoDetectMinimalSize = false;
      w->Flags.AutoSaveState = false;
      w->Show();
      EXPECT_TRUE(w->IsWindowVisible());
    }
    struct Closer : MTimer {
      void OnTimer() override {
        ++ticks;
        if (ticks == 1) dialog->Close();
        if (ticks == 2) main->Close();
        if (ticks == 50) system->EndMWindows();  // a safety net: never reached when all goes well
      }
      MControl* main = nullptr;
      MControl* dialog = nullptr;
      MWindowSystemX11* system = nullptr;
      int ticks = 0;
    } closer;
    closer.main = &main;
    closer.dialog = &dialog;
    closer.system = &system;
    closer.Start(5);
    system.DoMWindows();
    // The loop outlived the closing of the dialog, as main was still open, and ended with main at
    // tick 2. Ending at the first close would leave 1 here.
    EXPECT_EQ(closer.ticks, 2);
    EXPECT_FALSE(main.IsWindowVisible());
    EXPECT_FALSE(dialog.IsWindowVisible());
  }
}

// Three cases for UnMaximize: after Maximize it restores the saved placement, after Minimize it
// just brings the window back, and on a window that was not maximized it changes nothing.
TEST_F(X11Test, MaximizingRemembersTheFirstPlacementAndViewsKeepTheirPlaceInTheHost) {
  ProgramWindows program(windows);
  {
    MControl window(nullptr, "w");
    window.MakeWindow(nullptr, "w", 0, {0, 0}, {20, 20}, 0);
    window.Flags.LayoutValid = true;
    window.SetWindowPositionAndSize(MRectT<int>(100, 50, 399, 249));
    window.Maximize();
    // The window fills the screen by now. Saving the placement again would lose (100, 50, 399,
    // 249), and UnMaximize could not return to it.
    window.Maximize();  // the second keeps the first placement
    EXPECT_TRUE(window.IsMaximized());
    EXPECT_EQ(system.GetPositionAndSize(window), MRectT<int>(0, 0, 1439, 899));
    window.UnMaximize();
    EXPECT_FALSE(window.IsMaximized());
    EXPECT_EQ(system.GetPositionAndSize(window), MRectT<int>(100, 50, 399, 249));

    // Back from minimized: the maximized state is forgotten and no placement restored.
    window.Show();
    window.Maximize();
    window.Minimize();
    EXPECT_TRUE(system.IsMinimized(window));
    window.UnMaximize();
    EXPECT_FALSE(system.IsMinimized(window));
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_FALSE(window.IsMaximized());
    // The window keeps the size of the screen, 1440 by 900, because this UnMaximize was spent on
    // leaving the minimized state.
    EXPECT_EQ(system.GetPositionAndSize(window), MRectT<int>(0, 0, 1439, 899));

    // A window never maximized by the framework has no placement to return to.
    MControl fresh(nullptr, "fresh");
    fresh.MakeWindow(nullptr, "fresh", 0, {30, 40}, {20, 20}, 0);
    MRectT<int> const placed = system.GetPositionAndSize(fresh);
    fresh.UnMaximize();
    EXPECT_EQ(system.GetPositionAndSize(fresh), placed);

    MControl view(nullptr, "view");
    view.WindowLock = new MERWLock;
    view.CreateSystemWindow("v", 0, {30, 40}, {120, 80}, nullptr, 1);
    system.SetPosition(view, MVector2DT<int>(7, 9));
    EXPECT_EQ(view.Position, MVector2DT<int>(7, 9));
    // A view reports its rectangle from (0, 0) whatever its place in the host: 120 by 80 pixels
    // end at 119 and 79, while Position holds (7, 9).
    EXPECT_EQ(system.GetPositionAndSize(view), MRectT<int>(0, 0, 119, 79));
    view.Flags.Collapsed = true;
    view.CollapsedSize = MVector2DT<int>(120, 10);
    EXPECT_EQ(system.GetPositionAndSize(view), MRectT<int>(0, 0, 119, 79));  // the pixel size
    // Has no effect on a view, which has no top-level window to enlarge.
    view.Maximize();
    EXPECT_FALSE(view.IsMaximized());
  }
}

// Loads a stored state whose position is usable and whose size is zero: the position must be
// applied and the size left alone, both in the control and on the server.
TEST_F(X11Test, AStoredZeroSizeKeepsTheWindowsSize) {
  ProgramWindows program(windows);
  {
    MControl window(nullptr, "w");
    window.MakeWindow(nullptr, "w", 0, {30, 40}, {200, 100}, 0);
    window.Flags.LayoutValid = true;  // an empty window: no minimal size
    MVector2DT<int> const size = window.Size;
    MXmlItem item;
    item.SetName("ControlState");
    item.SetAttribute("windowposx", 10);
    item.SetAttribute("windowposy", 20);
    item.SetAttribute("windowsizex", 0);
    item.SetAttribute("windowsizey", 0);
    window.LoadState(item);
    EXPECT_EQ(window.Size, size);
    Observer observer;
    XSync(static_cast<Display*>(system.GetDisplay()), False);
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(observer.display, AsWindow(system.GetSystemHandle(window)), &root, &x, &y, &width, &height,
                             &border, &depth));
    // The rectangle serves as a holder for four numbers here: the last two are width and height,
    // not right and bottom.
    EXPECT_EQ(MRectT<int>(x, y, int(width), int(height)), MRectT<int>(10, 20, size.x, size.y));
  }
}
}  // namespace mwindowsystemx11test
