#pragma once

// What the X11 tests share: window handles as Xlib types, a window manager on the display, and a
// fixture that installs the X11 window system with and without one.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/MEventBase.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"

// Xlib last: its macros must not reach our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace x11test {

inline Window AsWindow(void* handle) { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle)); }

inline Atom AtomOf(Display* display, char const* name) { return XInternAtom(display, name, False); }

// The window's rectangle on the screen, as the server has it.
inline MRectT<int> ServerRect(Display* display, Window window) {
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
  XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  return MRectT<int>(x, y, x + int(width) - 1, y + int(height) - 1);
}

// The window a root property names, 0 without one.
inline Window RootWindowProperty(Display* display, char const* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  XGetWindowProperty(display, DefaultRootWindow(display), AtomOf(display, name), 0, 1, False, XA_WINDOW, &type, &format,
                     &count, &after, &data);
  if (data && count == 1) found = static_cast<Window>(reinterpret_cast<long*>(data)[0]);
  if (data) XFree(data);
  return found;
}

// A second connection to the display for synthetic input (XTest); null without the display or
// the extension.
inline Display* OpenInputDisplay() {
  Display* display = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (display && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    display = nullptr;
  }
  return display;
}

// A close request for a top-level window: asked of the window manager (_NET_CLOSE_WINDOW, as the
// user's click on its close button asks it), which sends the window its delete request, or sent
// straight to the window without one.
inline void RequestClose(Display* display, Window window, bool managed) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.format = 32;
  e.xclient.window = window;
  if (managed) {
    e.xclient.message_type = AtomOf(display, "_NET_CLOSE_WINDOW");
    e.xclient.data.l[1] = 2;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    e.xclient.message_type = AtomOf(display, "WM_PROTOCOLS");
    e.xclient.data.l[0] = long(AtomOf(display, "WM_DELETE_WINDOW"));
    XSendEvent(display, window, False, NoEventMask, &e);
  }
  XSync(display, False);
}

// A key pressed and released through XTest, with the modifiers held around it.
inline void PressKey(Display* input, KeySym key, std::vector<KeySym> const& held = {}) {
  for (KeySym modifier : held) XTestFakeKeyEvent(input, XKeysymToKeycode(input, modifier), True, CurrentTime);
  XTestFakeKeyEvent(input, XKeysymToKeycode(input, key), True, CurrentTime);
  XTestFakeKeyEvent(input, XKeysymToKeycode(input, key), False, CurrentTime);
  for (KeySym modifier : held) XTestFakeKeyEvent(input, XKeysymToKeycode(input, modifier), False, CurrentTime);
  XSync(input, False);
}

// Takes the window system's events and runs the queued ones until done() holds; false when it
// did not within ms milliseconds.
inline bool FlushUntil(MWindowSystemX11& system, std::function<bool()> const& done, int ms = 3000) {
  auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    system.FlushPendingEvents();
    MEventProcessor::Global.ExecuteEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// openbox on the test's display for the life of the object; nothing without a program to start.
class Openbox {
public:
  Openbox() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    // A manager that ran before on this display leaves its check window's name on the root: taken
    // for the new one, the tests would make windows that the new one then takes over, focus and all.
    XDeleteProperty(display, DefaultRootWindow(display), AtomOf(display, "_NET_SUPPORTING_WM_CHECK"));
    XSync(display, False);
    char const* argv[] = {"openbox", "--sm-disable", nullptr};
    if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    // Running once it owns the screen's manager selection and has named its check window.
    for (int i = 0; pid_ && i < 500 && !running_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      running_ = XGetSelectionOwner(display, AtomOf(display, "WM_S0")) != None &&
                 RootWindowProperty(display, "_NET_SUPPORTING_WM_CHECK") != 0;
    }
    // It takes a while longer before it maps new windows: a window shown meanwhile may never be.
    if (running_) running_ = ManagesNewWindows(display);
    XCloseDisplay(display);
  }
  ~Openbox() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Openbox(Openbox const&) = delete;
  Openbox& operator=(Openbox const&) = delete;
  bool Running() const { return running_; }

private:
  // Whether a new window is put into a frame and mapped within 5 s. A window mapped while the
  // manager still starts may never be: each probe gets 200 ms, then the next one is made.
  static bool ManagesNewWindows(Display* display) {
    Window const root = DefaultRootWindow(display);
    bool managed = false;
    for (int probes = 0; probes < 25 && !managed; ++probes) {
      Window const probe = XCreateSimpleWindow(display, root, 0, 0, 16, 16, 0, 0, 0);
      XMapWindow(display, probe);
      for (int i = 0; i < 20 && !managed; ++i) {
        XSync(display, False);
        Window up = 0, top = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XWindowAttributes attributes{};
        if (XQueryTree(display, probe, &top, &up, &children, &count) && children) XFree(children);
        managed = up != root && XGetWindowAttributes(display, probe, &attributes) && attributes.map_state == IsViewable;
        if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      XDestroyWindow(display, probe);
      XSync(display, False);
    }
    return managed;
  }

  pid_t pid_ = 0;
  bool running_ = false;
};

// A work area of width x height at the screen's top left for the life of the object, as a panel
// along the right and the bottom edge leaves it: with a window manager a dock window reserves the
// rest and the manager publishes the area; without one the root's _NET_WORKAREA is written as a
// manager would. A window system reads the work area when it is initialised.
class SmallWorkArea {
public:
  SmallWorkArea(bool managed, int width, int height) : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    Window const root = DefaultRootWindow(display_);
    int const screenWidth = DisplayWidth(display_, DefaultScreen(display_));
    int const screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    if (managed) {
      dock_ = XCreateSimpleWindow(display_, root, width, height, 1, 1, 0, 0, 0);
      Atom const dock = AtomOf(display_, "_NET_WM_WINDOW_TYPE_DOCK");
      XChangeProperty(display_, dock_, AtomOf(display_, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char const*>(&dock), 1);
      long const strut[12] = {0, screenWidth - width, 0, screenHeight - height, 0, 0, 0, screenHeight - 1, 0, 0,
                              0, screenWidth - 1};
      XChangeProperty(display_, dock_, AtomOf(display_, "_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char const*>(strut), 12);
      XChangeProperty(display_, dock_, AtomOf(display_, "_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char const*>(strut), 4);
      XMapWindow(display_, dock_);
    } else {
      long const area[4] = {0, 0, width, height};
      XChangeProperty(display_, root, AtomOf(display_, "_NET_WORKAREA"), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char const*>(area), 4);
    }
    XSync(display_, False);
    for (int i = 0; i < 300 && !ready_; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(display_, root, AtomOf(display_, "_NET_WORKAREA"), 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data);
      long const* v = reinterpret_cast<long const*>(data);
      ready_ = data && count == 4 && v[0] == 0 && v[1] == 0 && v[2] == width && v[3] == height;
      if (data) XFree(data);
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~SmallWorkArea() {
    if (!display_) return;
    if (dock_)
      XDestroyWindow(display_, dock_);
    else
      XDeleteProperty(display_, DefaultRootWindow(display_), AtomOf(display_, "_NET_WORKAREA"));
    XCloseDisplay(display_);
  }
  SmallWorkArea(SmallWorkArea const&) = delete;
  SmallWorkArea& operator=(SmallWorkArea const&) = delete;
  // Whether the root publishes the area.
  bool Ready() const { return ready_; }

private:
  Display* display_;
  Window dock_ = 0;
  bool ready_ = false;
};

// Param: whether openbox manages the windows. Installs a window manager with the X11 system and
// a `Style` for the process (software painting); a derived SetUp goes on only when this one did.
template <class Style>
class ManagedTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (GetParam()) {
      manager_ = std::make_unique<Openbox>();
      ASSERT_TRUE(manager_->Running()) << "openbox did not start (scripts/install-deps.sh installs it)";
    }
    MWindows::EnableGPU = false;
    windows.WindowSystem = &system;
    windows.DefaultStyle = &style;
    MWindowsInstance = &windows;
    system.Initialize(windows);
  }
  void TearDown() override {
    MWindowsInstance = nullptr;
    windows.DefaultStyle = nullptr;
    windows.WindowSystem = nullptr;
    MWindows::EnableGPU = true;
  }
  bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }

  std::unique_ptr<Openbox> manager_;
  MWindows windows;
  MWindowSystemX11 system;
  Style style;
};

}  // namespace x11test
