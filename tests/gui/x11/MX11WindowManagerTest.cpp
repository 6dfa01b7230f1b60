// Windows made as an application makes them, driven from outside as a user and a window manager
// drive them: resize bursts, floods of events, close requests, the program's properties, and the
// same again with openbox running on the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../GuiTestSupport.h"
#include "core/MEventParams.h"
#include "gui/MControl.h"
#include "gui/MTimer.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>
#include "X11TestSupport.h"

namespace mx11windowmanagertest {
namespace {

using x11test::AsWindow;
using x11test::AtomOf;
using Clock = std::chrono::steady_clock;

long long Ms(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Runs `work` with a display connection of its own in a child process (another program, as far
// as the server can tell) and returns at once; Wait collects it.
class Program {
public:
  template <typename Work>
  explicit Program(Work work) {
    pid_ = fork();
    if (pid_ == 0) {
      Display* display = XOpenDisplay(nullptr);
      if (!display) _exit(2);
      work(display);
      XSync(display, False);
      _exit(0);
    }
  }
  ~Program() { Wait(); }
  // Whether it has ended (collected then).
  bool Done() {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = 0;
    return pid_ <= 0;
  }
  int Wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = 0;
    return status;
  }

private:
  pid_t pid_ = 0;
};

// CPU time of the calling thread, ms.
long long CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The longest time between two ticks of the loop (or from its start to the first, or from the
// last to its end): on the clock, and in CPU time of the loop's thread. On a busy machine the
// first also holds the waits for a core and for the X server; the second is the loop's own.
struct Gaps {
  long long wall = 0;
  long long cpu = 0;
  // The second longest in processor time: one gap a shared machine stretched stands out alone.
  long long secondCpu = 0;
  void Take(long long w, long long c) {
    wall = std::max(wall, w);
    if (c > cpu) std::swap(c, cpu);
    secondCpu = std::max(secondCpu, c);
  }
};

// Runs the application loop, calling `tick` every 10 ms with the time since the start, until it
// returns false or 10 s have passed.
template <typename Tick>
Gaps RunLoop(MWindowSystemX11& system, Tick tick) {
  struct Ticker : MTimer {
    void OnTimer() override {
      long long const now = Ms(Clock::now()), cpu = CpuMs();
      gaps.Take(now - last, cpu - lastCpu);
      last = now;
      lastCpu = cpu;
      if (now - start > 10000 || !(*tick)(now - start)) system->EndMWindows();
    }
    Tick* tick = nullptr;
    MWindowSystemX11* system = nullptr;
    long long start = 0, last = 0, lastCpu = 0;
    Gaps gaps;
  } ticker;
  ticker.tick = &tick;
  ticker.system = &system;
  ticker.start = ticker.last = Ms(Clock::now());
  ticker.lastCpu = CpuMs();
  ticker.Start(10);
  system.DoMWindows();
  Gaps gaps = ticker.gaps;
  gaps.Take(Ms(Clock::now()) - ticker.last, CpuMs() - ticker.lastCpu);
  return gaps;
}

// A window whose layout and paint take the time a real window's scene takes.
class SlowWindow : public MControl {
public:
  using MControl::MControl;
  void Paint(MDrawer& drawer) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
    MControl::Paint(drawer);
  }
};

class ClosingWindow : public MControl {
public:
  using MControl::MControl;
  bool CanClose() override {
    ++asked;
    return allow;
  }
  void ExecuteOnClose() override {
    ++closed;
    MControl::ExecuteOnClose();
  }
  bool allow = false;
  int asked = 0;
  int closed = 0;
};

class X11ManagedTest : public x11test::ManagedTest<guitest::TestStyle> {
protected:
  void SetUp() override {
    ManagedTest::SetUp();
    if (!Ready()) return;
    observer = XOpenDisplay(nullptr);
    ASSERT_NE(observer, nullptr);
  }
  void TearDown() override {
    if (observer) XCloseDisplay(observer);
    ManagedTest::TearDown();
  }

  void Make(MControl& window, MControl* owner, MVector2DT<int> position, MVector2DT<int> size) {
    window.MakeWindow(owner, "window", 0, position, size, 0);
    window.Flags.AutoDetectMinimalSize = false;
    window.Flags.AutoSaveState = false;
    window.MinimalSize = MVector2DT<int>(1, 1);
    window.Show();
  }
  Window TopOf(MControl& window) { return AsWindow(system.GetSystemHandle(window)); }
  MVector2DT<int> ServerSize(Window w) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(observer, w, &root, &x, &y, &width, &height, &border, &depth);
    return MVector2DT<int>(int(width), int(height));
  }
  // A client message about window `about`, as window managers and pagers send them: to the root
  // (which a window manager takes) or to the window itself.
  void SendMessage(Window about, char const* type, long l0, long l1, long l2, bool toRoot) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.format = 32;
    e.xclient.window = about;
    e.xclient.message_type = AtomOf(observer, type);
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    if (toRoot)
      XSendEvent(observer, DefaultRootWindow(observer), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    else
      XSendEvent(observer, about, False, NoEventMask, &e);
    XSync(observer, False);
  }
  // Lets the loop run for `ms`.
  void Run(int ms) {
    RunLoop(system, [&](long long t) { return t < ms; });
  }
  // Where the window is on the screen, as the server says.
  MVector2DT<int> ServerPlace(Window w) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(observer, w, DefaultRootWindow(observer), 0, 0, &x, &y, &child);
    return MVector2DT<int>(x, y);
  }
  // The place in the stacking order (bottom first) of the frame that holds the window, or of the
  // window itself without a window manager.
  long StackPlace(Window w) {
    for (;;) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      XQueryTree(observer, w, &root, &parent, &children, &count);
      if (children) XFree(children);
      if (parent == root || !parent) break;
      w = parent;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(observer, DefaultRootWindow(observer), &root, &parent, &children, &count);
    std::vector<Window> const order(children, children + count);
    if (children) XFree(children);
    return std::find(order.begin(), order.end(), w) - order.begin();
  }
  // A move or resize as the user asks it of the window manager (source 2), or as another program
  // makes it without one.
  void PlaceFromOutside(Window w, MVector2DT<int> const* place, MVector2DT<int> const* size) {
    if (GetParam()) {
      long const flags = (place ? 0x300 : 0) | (size ? 0xC00 : 0) | (2 << 12);
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.format = 32;
      e.xclient.window = w;
      e.xclient.message_type = AtomOf(observer, "_NET_MOVERESIZE_WINDOW");
      e.xclient.data.l[0] = flags;
      e.xclient.data.l[1] = place ? place->x : 0;
      e.xclient.data.l[2] = place ? place->y : 0;
      e.xclient.data.l[3] = size ? size->x : 0;
      e.xclient.data.l[4] = size ? size->y : 0;
      XSendEvent(observer, DefaultRootWindow(observer), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
      XWindowChanges changes{};
      unsigned mask = 0;
      if (place) {
        changes.x = place->x;
        changes.y = place->y;
        mask |= CWX | CWY;
      }
      if (size) {
        changes.width = size->x;
        changes.height = size->y;
        mask |= CWWidth | CWHeight;
      }
      XConfigureWindow(observer, w, mask, &changes);
    }
    XSync(observer, False);
  }

  Display* observer = nullptr;
};

TEST_P(X11ManagedTest, ABurstOfResizesSettlesAtTheLastSizeAndTheTickKeepsRunning) {
  SlowWindow window(nullptr, "w");
  Make(window, nullptr, {40, 40}, {300, 200});
  Run(300);
  Window const top = TopOf(window);
  // 100 resizes of random sizes, 5 ms apart (faster than the window paints), from another program.
  std::mt19937 random(7);
  std::vector<MVector2DT<int>> sizes;
  for (int i = 0; i < 100; ++i) sizes.emplace_back(200 + int(random() % 400), 150 + int(random() % 300));
  Display* watcher = XOpenDisplay(nullptr);
  ASSERT_NE(watcher, nullptr);
  XSelectInput(watcher, top, StructureNotifyMask);
  XSync(watcher, False);
  Program resizer([&](Display* display) {
    for (MVector2DT<int> s : sizes) {
      XResizeWindow(display, top, unsigned(s.x), unsigned(s.y));
      XFlush(display);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  int configures = 0, late = 0;
  long long lastConfigure = 0;
  auto drain = [&](long long t) {
    XSync(watcher, False);
    int n = 0;
    while (XPending(watcher)) {
      XEvent e;
      XNextEvent(watcher, &e);
      if (e.type == ConfigureNotify && e.xconfigure.window == top) ++n;
    }
    if (n) lastConfigure = t;
    return n;
  };
  long long doneAt = -1;
  MVector2DT<int> settledServer, settledControl;
  Gaps const gaps = RunLoop(system, [&](long long t) {
    int const n = drain(t);
    if (doneAt < 0) {
      configures += n;
      // The resizer has sent everything once its process has gone.
      if (resizer.Done()) doneAt = t;
      return true;
    }
    if (t < doneAt + 1000) {
      configures += n;
      return true;
    }
    if (settledServer.x == 0) {
      configures += n;
      settledServer = ServerSize(top);
      settledControl = window.Size;
      return true;
    }
    late += n;
    return t < doneAt + 2000;
  });
  resizer.Wait();
  XCloseDisplay(watcher);
  std::printf(
      "[ burst ] %s: %d configures, last %lld ms after the burst, %d in the second after settling; "
      "longest tick gap %lld ms (%lld ms CPU)\n",
      GetParam() ? "openbox" : "no window manager", configures, lastConfigure - doneAt, late, gaps.wall, gaps.cpu);
  EXPECT_EQ(settledServer, sizes.back());
  EXPECT_EQ(settledControl, sizes.back());
  EXPECT_EQ(late, 0);
  // A loop that kept taking the burst's events without ticking would show the whole burst (100
  // resizes 5 ms apart, each painting a slow window) as one gap. On a loaded machine the resizes
  // pile up while the loop waits for a core and one flush takes all that is pending, so the CPU
  // gap grows with the load (6-23 ms quiet; 119 and 134 ms seen on two busy cores).
  EXPECT_LE(gaps.wall, 500);
  EXPECT_LE(gaps.cpu, 400);
}

TEST_P(X11ManagedTest, ADeleteRequestAsksCanCloseAndClosesLikeTheCloseButton) {
  ClosingWindow window(nullptr, "w");
  Make(window, nullptr, {60, 60}, {200, 120});
  Run(200);
  Window const top = TopOf(window);
  auto requestClose = [&] {
    if (GetParam())  // asked of the window manager, which sends the window its delete request
      SendMessage(top, "_NET_CLOSE_WINDOW", CurrentTime, 2, 0, true);
    else
      SendMessage(top, "WM_PROTOCOLS", long(AtomOf(observer, "WM_DELETE_WINDOW")), CurrentTime, 0, false);
  };
  requestClose();
  RunLoop(system, [&](long long t) { return window.asked == 0 && t < 3000; });
  EXPECT_EQ(window.asked, 1);
  EXPECT_EQ(window.closed, 0);
  EXPECT_TRUE(window.IsWindowVisible());
  window.allow = true;
  requestClose();
  RunLoop(system, [&](long long t) { return window.asked == 1 && t < 3000; });
  EXPECT_EQ(window.asked, 2);
  EXPECT_EQ(window.closed, 1);
  EXPECT_FALSE(window.IsWindowVisible());
}

TEST_P(X11ManagedTest, MinimizingAndRestoring) {
  MControl window(nullptr, "w");
  Make(window, nullptr, {80, 80}, {200, 120});
  Run(200);
  window.Minimize();
  Run(300);
  EXPECT_TRUE(system.IsMinimized(window));
  EXPECT_FALSE(window.IsWindowVisible());
  // openbox keeps an iconified window's state on the window (WM_STATE); without a manager the
  // layer unmaps it and remembers.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(observer, TopOf(window), AtomOf(observer, "WM_STATE"), 0, 2, False, AtomOf(observer, "WM_STATE"),
                     &type, &format, &count, &after, &data);
  EXPECT_EQ(data && count >= 1 && reinterpret_cast<long*>(data)[0] == IconicState, GetParam());
  if (data) XFree(data);
  window.UnMaximize();
  Run(300);
  EXPECT_FALSE(system.IsMinimized(window));
  EXPECT_TRUE(window.IsWindowVisible());
}

TEST_P(X11ManagedTest, MaximizingThroughTheWindowManagerStateResizesTheWindow) {
  MControl window(nullptr, "w");
  Make(window, nullptr, {80, 80}, {200, 120});
  Run(200);
  MVector2DT<int> const before = ServerSize(TopOf(window));
  SendMessage(TopOf(window), "_NET_WM_STATE", 1 /* add */, long(AtomOf(observer, "_NET_WM_STATE_MAXIMIZED_HORZ")),
              long(AtomOf(observer, "_NET_WM_STATE_MAXIMIZED_VERT")), true);
  Run(500);
  MVector2DT<int> const server = ServerSize(TopOf(window));
  // Only a window manager acts on the state; the window follows whatever size the server reports.
  EXPECT_EQ(window.Size, server);
  if (GetParam())
    EXPECT_EQ(server, MVector2DT<int>(1440, 900));
  else
    EXPECT_EQ(server, before);
}

TEST_P(X11ManagedTest, ADialogStaysAboveItsOwnerOnlyUnderAWindowManager) {
  MControl owner(nullptr, "owner");
  MControl dialog(nullptr, "dialog");
  Make(owner, nullptr, {100, 100}, {300, 200});
  Make(dialog, &owner, {150, 150}, {120, 80});
  Run(200);
  owner.Activate();
  XRaiseWindow(observer, TopOf(owner));
  XSync(observer, False);
  Run(300);
  EXPECT_EQ(StackPlace(TopOf(dialog)) > StackPlace(TopOf(owner)), GetParam());
  dialog.Hide();
}

// Another program's window activated over ours comes to the front: ours stay above their owners
// only, never above everything.
TEST_P(X11ManagedTest, AnotherProgramsWindowActivatedOverOursComesToTheFront) {
  MControl window(nullptr, "w");
  Make(window, nullptr, {100, 100}, {300, 200});
  Run(200);
  Window const other = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 150, 150, 200, 120, 0, 0, 0);
  XStoreName(observer, other, "another program");
  XMapRaised(observer, other);
  XSync(observer, False);
  Run(200);
  if (GetParam()) SendMessage(other, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0, true);
  Run(300);
  EXPECT_GT(StackPlace(other), StackPlace(TopOf(window)));
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(observer, TopOf(window), AtomOf(observer, "_NET_WM_STATE"), 0, 16, False, XA_ATOM, &type, &format,
                     &count, &after, &data);
  for (unsigned long i = 0; data && i < count; ++i)
    EXPECT_NE(Atom(reinterpret_cast<long*>(data)[i]), AtomOf(observer, "_NET_WM_STATE_ABOVE"));
  if (data) XFree(data);
  XDestroyWindow(observer, other);
  XSync(observer, False);
}

// The window manager learns the real place, the least size (no more than the work area) and the
// largest; a size below the least that reaches the window anyway is not taken.
TEST_P(X11ManagedTest, TheSizeHintsCarryThePlaceAndTheLimits) {
  MRectT<int> const area = system.GetScreenRect(nullptr);
  MVector2DT<int> const screen(area.right - area.left + 1, area.bottom - area.top + 1);
  struct Row {
    char const* what;
    MVector2DT<int> minimal, maximal;
    bool resizableY;
    MVector2DT<int> least, most;  // most 0: no largest size
  } const rows[] = {
      {"least only", {300, 200}, {0x7fffffff, 0x7fffffff}, true, {300, 200}, {0, 0}},
      {"least and largest", {300, 200}, {600, 400}, true, {300, 200}, {600, 400}},
      {"fixed height", {300, 200}, {0x7fffffff, 0x7fffffff}, false, {300, 240}, {32767, 240}},
      {"content larger than the work area",
       {screen.x + 300, screen.y + 100},
       {0x7fffffff, 0x7fffffff},
       true,
       screen,
       {0, 0}},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    MControl window(nullptr, "w");
    Make(window, nullptr, {60, 50}, {320, 240});
    window.MinimalSize = row.minimal;
    window.MaximalSize = row.maximal;
    window.Flags.ResizableY = row.resizableY;
    window.SetWindowPositionAndSize(MRectT<int>(70, 60, 70 + 320 - 1, 60 + 240 - 1));
    Run(300);
    Window const top = TopOf(window);
    MVector2DT<int> const size = window.GetSizeInUse();
    MVector2DT<int> const place = ServerPlace(top);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer, top, &hints, &supplied));
    EXPECT_EQ(MVector2DT<int>(hints.x, hints.y), place);
    EXPECT_EQ(MVector2DT<int>(hints.width, hints.height), size);
    ASSERT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(MVector2DT<int>(hints.min_width, hints.min_height), row.least);
    EXPECT_EQ((hints.flags & PMaxSize) != 0, row.most.x != 0);
    if (row.most.x) {
      EXPECT_EQ(MVector2DT<int>(hints.max_width, hints.max_height), row.most);
    }
    // A window too large for the work area stands in it.
    if (row.minimal.x > screen.x) {
      EXPECT_EQ(place, MVector2DT<int>(area.left, area.top));
    }

    // Smaller than its content from outside: a manager keeps to the hints, and without one the
    // window takes its size back.
    MVector2DT<int> const small(100, 80);
    PlaceFromOutside(top, nullptr, &small);
    Run(400);
    EXPECT_EQ(ServerSize(top), window.GetSizeInUse());
    EXPECT_GE(ServerSize(top).x, std::min(row.minimal.x, screen.x));
    EXPECT_GE(ServerSize(top).y, std::min(row.minimal.y, screen.y));
    window.Hide();
  }
}

// A window placed before it is first shown opens there, at the size its content gives it on
// showing: a window manager may pass the request on only after the window has read its place back.
TEST_P(X11ManagedTest, AWindowPlacedBeforeItIsShownOpensThere) {
  struct Row {
    char const* how;
    void (*place)(MControl&);
  } const rows[] = {
      {"moved", [](MControl& w) { w.SetWindowPosition(MVector2DT<int>(380, 260)); }},
      {"moved and sized", [](MControl& w) { w.SetWindowPositionAndSize(MRectT<int>(380, 260, 399, 279)); }},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.how);
    MControl window(nullptr, "w");
    window.MakeWindow(nullptr, "window", 0, {40, 40}, {1, 1}, 0);
    window.Flags.AutoSaveState = window.Flags.MoveToScreenCenter = false;
    window.MinimalClientSize = MVector2DT<int>(300, 180);
    row.place(window);
    window.Show();
    Run(200);
    EXPECT_EQ(ServerPlace(TopOf(window)), MVector2DT<int>(380, 260));
    EXPECT_EQ(window.Position, MVector2DT<int>(380, 260));
    EXPECT_GE(ServerSize(TopOf(window)).x, 300);
    window.Hide();
  }
}

// A window the user moved stays where it was put when its content later changes its size.
TEST_P(X11ManagedTest, AWindowTheUserPlacedStaysThereWhenItsContentChanges) {
  MControl window(nullptr, "w");
  Make(window, nullptr, {80, 80}, {300, 200});
  Run(200);
  Window const top = TopOf(window);
  MVector2DT<int> const target(400, 300);
  PlaceFromOutside(top, &target, nullptr);
  Run(300);
  MVector2DT<int> const placed = ServerPlace(top);
  EXPECT_NE(placed, MVector2DT<int>(80, 80)) << "the move reached the window";
  EXPECT_EQ(window.Position, placed);
  window.SetSize(MVector2DT<int>(340, 220));
  Run(300);
  EXPECT_EQ(ServerPlace(top), placed);
  EXPECT_EQ(ServerSize(top), MVector2DT<int>(340, 220));
  EXPECT_EQ(window.Position, placed);
}

// A window the user put near the bottom of the work area that its content grows past the bottom
// moves up just enough to stay inside; its left edge stays where the user put it.
TEST_P(X11ManagedTest, AWindowItsContentGrowsPastTheWorkAreaMovesUpInsideIt) {
  MRectT<int> const area = system.GetScreenRect(nullptr);
  MControl window(nullptr, "w");
  Make(window, nullptr, {80, 80}, {100, 100});
  Run(200);
  Window const top = TopOf(window);
  MVector2DT<int> const size = ServerSize(top);
  MVector2DT<int> const target(400, area.bottom - size.y - 50);
  PlaceFromOutside(top, &target, nullptr);
  Run(300);
  ASSERT_EQ(ServerPlace(top), target) << "the move reached the window";
  MVector2DT<int> const grown(size.x + 40, size.y + 120);
  window.SetSize(grown);
  Run(300);
  MVector2DT<int> const inside(target.x, area.bottom - grown.y + 1);
  EXPECT_EQ(ServerPlace(top), inside);
  EXPECT_EQ(ServerSize(top), grown);
  EXPECT_EQ(window.Position, inside);
}

// The same fixture, without a window manager only.
class X11UnmanagedTest : public X11ManagedTest {};

// What the program tells about itself, and answers to pings.
TEST_P(X11UnmanagedTest, TopLevelWindowsTellTheirProgramAndAnswerPings) {
  MControl main(nullptr, "main");
  MControl dialog(nullptr, "dialog");
  Make(main, nullptr, {0, 0}, {100, 80});
  Make(dialog, &main, {20, 20}, {60, 40});
  Run(100);
  Window const top = TopOf(main);
  Atom* protocols = nullptr;
  int n = 0;
  ASSERT_TRUE(XGetWMProtocols(observer, top, &protocols, &n));
  std::vector<Atom> const taken(protocols, protocols + n);
  XFree(protocols);
  EXPECT_NE(std::find(taken.begin(), taken.end(), AtomOf(observer, "WM_DELETE_WINDOW")), taken.end());
  EXPECT_NE(std::find(taken.begin(), taken.end(), AtomOf(observer, "_NET_WM_PING")), taken.end());
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(observer, top, &hint));
  EXPECT_STREQ(hint.res_name, program_invocation_short_name);
  std::string expectedClass = program_invocation_short_name;
  expectedClass[0] = char(std::toupper(static_cast<unsigned char>(expectedClass[0])));
  EXPECT_EQ(hint.res_class, expectedClass);
  XFree(hint.res_name);
  XFree(hint.res_class);
  auto cardinal = [&](Window w, char const* name, Atom kind) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(observer, w, AtomOf(observer, name), 0, 1, False, kind, &type, &format, &count, &after, &data);
    long const value = data && count == 1 ? reinterpret_cast<long*>(data)[0] : -1;
    if (data) XFree(data);
    return value;
  };
  EXPECT_EQ(cardinal(top, "_NET_WM_PID", XA_CARDINAL), long(getpid()));
  EXPECT_EQ(Atom(cardinal(top, "_NET_WM_WINDOW_TYPE", XA_ATOM)), AtomOf(observer, "_NET_WM_WINDOW_TYPE_NORMAL"));
  EXPECT_EQ(Atom(cardinal(TopOf(dialog), "_NET_WM_WINDOW_TYPE", XA_ATOM)),
            AtomOf(observer, "_NET_WM_WINDOW_TYPE_DIALOG"));
  XTextProperty machine{};
  ASSERT_TRUE(XGetWMClientMachine(observer, top, &machine));
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
  XFree(machine.value);

  // A ping comes back to the root with its time stamp.
  XSelectInput(observer, DefaultRootWindow(observer), SubstructureNotifyMask);
  SendMessage(top, "WM_PROTOCOLS", long(AtomOf(observer, "_NET_WM_PING")), 4242, long(top), false);
  Run(100);
  XSync(observer, False);
  bool answered = false;
  while (XPending(observer)) {
    XEvent r;
    XNextEvent(observer, &r);
    if (r.type == ClientMessage && r.xclient.window == DefaultRootWindow(observer) &&
        Atom(r.xclient.data.l[0]) == AtomOf(observer, "_NET_WM_PING"))
      answered = r.xclient.data.l[1] == 4242 && Window(r.xclient.data.l[2]) == top;
  }
  EXPECT_TRUE(answered);
}

// A flood of input from another program: the batches end, and the tick runs between them.
TEST_P(X11UnmanagedTest, AFloodOfEventsLeavesTheTickRunning) {
  MControl window(nullptr, "w");
  Make(window, nullptr, {0, 0}, {200, 150});
  Run(100);
  Window const view = AsWindow(system.GetSystemViewHandle(window));
  Program flood([&](Display* display) {
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.window = view;
    e.xmotion.same_screen = True;
    auto const end = Clock::now() + std::chrono::milliseconds(1500);
    for (int i = 0; Clock::now() < end; ++i) {
      e.xmotion.x = i % 200;
      e.xmotion.y = 10;
      XSendEvent(display, view, False, NoEventMask, &e);
      // About 100,000 a second: more than the window takes, without taking a core from it.
      if (i % 100 == 99) {
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  Gaps const gaps = RunLoop(system, [&](long long t) { return t < 1500; });
  flood.Wait();
  std::printf("[ flood ] longest tick gap %lld ms (%lld ms CPU, the next %lld ms CPU)\n", gaps.wall, gaps.cpu,
              gaps.secondCpu);
  // Under AddressSanitizer every handled event costs several times as much (single gaps of 58 and
  // 215 ms CPU were seen). On a shared machine one gap now and then is stretched by what the
  // machine does beside (106 ms CPU once, under two cores); slow batches show in many gaps, and a
  // loop that keeps taking events without end shows the whole 1500 ms of the flood as one gap.
#if defined(__SANITIZE_ADDRESS__)
  long long const slower = 10;
#else
  long long const slower = 1;
#endif
  EXPECT_LE(gaps.secondCpu, 50 * slower);
  EXPECT_LE(gaps.cpu, 500);
  // The clock also counts the waits for a core and for the server, long on a loaded machine.
  EXPECT_LE(gaps.wall, std::max(750LL, 100 * slower));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, X11ManagedTest, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });
INSTANTIATE_TEST_SUITE_P(WindowManager, X11UnmanagedTest, ::testing::Values(false),
                         [](auto const&) { return std::string("None"); });

}  // namespace
}  // namespace mx11windowmanagertest
