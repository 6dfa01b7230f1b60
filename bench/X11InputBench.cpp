// Input throughput: 10,000 pointer motions and 1,000 key presses (press and release) made with
// XTest into one of our windows, against the same events into a minimal GLFW window's callbacks on
// the same server. Every event is read into the connection's queue before the clock starts (the
// server hands XTest input out at its own pace), so what is timed is taking them off the queue,
// translating them and reaching the dispatcher (our records) or the callbacks (GLFW): one
// FlushPendingEvents (as many as the queue takes) against one glfwPollEvents. Needs a display: xvfb-run -s "-noreset"
// (a server that resets when our window system disconnects refuses GLFW meanwhile). A second case makes the window as
// an application does (MakeWindow with the window manager instance and a style set up): window lock, tree locks and
// cursor updates are then all live. Each case ends with its ratio over the runs a throughput probe
// either side found on an uncontended core (see Probe). Usage: bench_X11Input [repetitions].

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "gui/MControl.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "tests/gui/GuiTestSupport.h"

// Xlib last: its macros must not reach our headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

// GLFW's own connection (glfw3native.h would want the Xrandr headers for this one declaration).
extern "C" Display* glfwGetX11Display(void);

namespace {

constexpr int Motions = 10000;
constexpr int Keys = 1000;
constexpr int Left = 100, Top = 100;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// CPU time of the calling thread: on a shared machine the waits for a core do not count.
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The core's own throughput: CPU time of a fixed run of independent integer operations. On a
// virtual machine a busy neighbour on the same physical core (another guest's hyperthread) slows
// code that issues several operations per cycle by up to three times, and every case here does.
[[gnu::noinline]] double Probe() {
  double const start = CpuNow();
  unsigned long a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
  for (unsigned long i = 0; i < 300000; ++i) {
    a += i;
    b ^= i;
    c += a;
    d ^= b;
    e += 7;
    f ^= e;
    asm volatile("" : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e), "+r"(f));
  }
  return CpuNow() - start;
}

struct Run {
  double wall;
  double cpu;
  double probe = 0;  // the slower of the probes just before and just after
};

// Times a drain with a probe either side.
template <typename Drain>
Run Timed(Drain drain) {
  double const before = Probe();
  double const start = Now(), cpu = CpuNow();
  drain();
  Run used{Now() - start, CpuNow() - cpu};
  used.probe = std::max(before, Probe());
  return used;
}

// Another program's connection that makes the input.
class Input {
public:
  Input() : display_(XOpenDisplay(nullptr)) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display_ || !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
      std::fprintf(stderr, "needs a display with XTest\n");
      std::exit(1);
    }
  }
  ~Input() { XCloseDisplay(display_); }
  void Park() {
    XTestFakeMotionEvent(display_, -1, Left + 20, Top + 20, CurrentTime);
    XSync(display_, False);
  }
  // Every event, handed to the server before it returns.
  void Send() {
    for (int i = 0; i < Motions; ++i) XTestFakeMotionEvent(display_, -1, Left + 10 + (i & 1), Top + 10, CurrentTime);
    KeyCode const a = XKeysymToKeycode(display_, XK_a);
    for (int i = 0; i < Keys; ++i) {
      // A millisecond apart: GLFW drops a press whose time stamp is not later than the last one's.
      XTestFakeKeyEvent(display_, a, True, 1);
      XTestFakeKeyEvent(display_, a, False, CurrentTime);
    }
    XSync(display_, False);
  }

private:
  Display* display_;
};

class CountingWindow : public MControl {
public:
  using MControl::MControl;
  int Event(MSystemEventParams const& e) override {
    if (e.type == MSystemEventParams::MouseMove) ++moves;
    if (e.type == MSystemEventParams::KeyDown) ++presses;
    return 0;
  }
  int moves = 0;
  int presses = 0;
};

void Fail(char const* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// Takes every event the server delivers off the connection, untimed (the server hands XTest
// input out at its own pace), and puts them back in order, so the timed part finds them queued.
void Gather(Display* display) {
  int const expected = Motions + 2 * Keys;
  std::vector<XEvent> events;
  double const end = Now() + 20;
  while (int(events.size()) < expected && Now() < end) {
    if (XPending(display) == 0) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 10);
      continue;
    }
    XEvent e;
    XNextEvent(display, &e);
    events.push_back(e);
  }
  if (int(events.size()) < expected) Fail("the server did not deliver every event");
  for (auto it = events.rbegin(); it != events.rend(); ++it) XPutBackEvent(display, &*it);
}

// A flush handles at most a few milliseconds of events before the timers get their turn: as
// many flushes as the queue takes. Not inlined, here and for GLFW, so a profiler can take the
// timed part alone (valgrind --toggle-collect='*DrainQueue*' --toggle-collect='*GlfwDrain*').
template <typename Window>
[[gnu::noinline]] void DrainQueue(MWindowSystemX11& system, Window const& window) {
  while ((window.moves < Motions || window.presses < Keys) && system.FlushPendingEvents() > 0) {}
}

[[gnu::noinline]] Run OursOnce(Input& input) {
  MWindows::EnableGPU = false;  // the input path is measured, not painting
  MWindows windows;
  auto* system = new MWindowSystemX11();
  windows.WindowSystem = system;
  system->Initialize(windows);
  CountingWindow window(nullptr, "input");
  window.Size = MVector2DT<int>(320, 240);
  system->CreateWindowControl(window, "input", 0, {Left, Top}, window.Size, 0);
  system->Show(window);
  input.Park();
  double const settle = Now() + 0.2;
  while (Now() < settle) system->FlushPendingEvents();
  window.moves = window.presses = 0;
  input.Send();
  Gather(static_cast<Display*>(system->GetDisplay()));
  Run const used = Timed([&] { DrainQueue(*system, window); });
  if (window.moves < Motions || window.presses < Keys) Fail("our window lost events");
  system->DestroyWindowControl(window);
  return used;
}

// The same with a window made by MakeWindow under a window manager instance with a style.
[[gnu::noinline]] Run MadeOnce(Input& input) {
  MWindows::EnableGPU = false;
  MWindows windows;
  MWindowSystemX11 system;
  guitest::TestStyle style;
  windows.WindowSystem = &system;
  windows.DefaultStyle = &style;
  MWindowsInstance = &windows;
  system.Initialize(windows);
  Run used{};
  {
    CountingWindow window(nullptr, "input");
    window.MakeWindow(nullptr, "input", 0, {Left, Top}, {320, 240}, 0);
    window.Flags.AutoDetectMinimalSize = false;
    window.Flags.AutoSaveState = false;
    window.Show();
    // Showing centres a window never placed: back under the pointer, at the other windows' place.
    window.SetWindowPositionAndSize(MRectT<int>(Left, Top, Left + 319, Top + 239));
    input.Park();
    double const settle = Now() + 0.2;
    while (Now() < settle) system.FlushPendingEvents();
    window.moves = window.presses = 0;
    input.Send();
    Gather(static_cast<Display*>(system.GetDisplay()));
    used = Timed([&] { DrainQueue(system, window); });
    if (window.moves < Motions || window.presses < Keys) {
      std::fprintf(stderr, "the made window saw %d moves and %d key presses\n", window.moves, window.presses);
      Fail("the made window lost events");
    }
  }
  MWindowsInstance = nullptr;
  windows.DefaultStyle = nullptr;
  windows.WindowSystem = nullptr;  // ours, on the stack
  return used;
}

[[gnu::noinline]] void GlfwDrain() { glfwPollEvents(); }

int glfwMoves = 0, glfwPresses = 0;
void GlfwError(int code, char const* text) { std::fprintf(stderr, "GLFW error %d: %s\n", code, text); }
void OnCursor(GLFWwindow*, double, double) { ++glfwMoves; }
// GLFW takes a release and a press at the same time for a repeat: every press counts.
void OnKey(GLFWwindow*, int, int, int action, int) {
  if (action != GLFW_RELEASE) ++glfwPresses;
}

Run GlfwOnce(Input& input) {
  glfwSetErrorCallback(GlfwError);
  if (!glfwInit()) Fail("GLFW cannot start");
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  GLFWwindow* window = glfwCreateWindow(320, 240, "input", nullptr, nullptr);
  if (!window) Fail("GLFW cannot open a window");
  glfwSetWindowPos(window, Left, Top);
  glfwSetCursorPosCallback(window, OnCursor);
  glfwSetKeyCallback(window, OnKey);
  glfwFocusWindow(window);
  input.Park();
  double const settle = Now() + 0.2;
  while (Now() < settle) glfwPollEvents();
  glfwMoves = glfwPresses = 0;
  input.Send();
  Gather(glfwGetX11Display());
  Run const used = Timed(GlfwDrain);
  if (glfwMoves < Motions || glfwPresses < Keys) {
    std::fprintf(stderr, "GLFW saw %d moves and %d key presses\n", glfwMoves, glfwPresses);
    Fail("the GLFW window lost events");
  }
  glfwDestroyWindow(window);
  glfwTerminate();
  return used;
}

void Summary(char const* name, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("  %-6s ms per run: median %.2f, min %.2f, max %.2f (%zu runs)\n", name, v[v.size() / 2] * 1e3,
              v.front() * 1e3, v.back() * 1e3, v.size());
}

// glfw / ours of the medians of one figure of the runs (CPU or wall time), with the spread of the
// runs taken in pairs (run i against run i).
void Ratio(char const* what, std::vector<Run> const& oursRuns, std::vector<Run> const& glfwRuns, double Run::*figure) {
  std::vector<double> ours, glfw;
  for (Run const& r : oursRuns) ours.push_back(r.*figure);
  for (Run const& r : glfwRuns) glfw.push_back(r.*figure);
  std::printf("%s\n", what);
  Summary("ours", ours);
  Summary("glfw", glfw);
  double lo = 1e300, hi = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    lo = std::min(lo, glfw[i] / ours[i]);
    hi = std::max(hi, glfw[i] / ours[i]);
  }
  std::sort(ours.begin(), ours.end());
  std::sort(glfw.begin(), glfw.end());
  std::printf("  ratio glfw / ours (above 1: ours faster; goal 0.8 or better): %.2f  [%.2f-%.2f]\n",
              glfw[glfw.size() / 2] / ours[ours.size() / 2], lo, hi);
}

// The same ratio over the runs whose probes found the core at full speed (the slower probe within
// 10% of the fastest probe of the whole benchmark): the neighbour's load left out of the figure.
void UncontendedRatio(std::vector<Run> const& ours, std::vector<Run> const& glfw, double fastestProbe) {
  auto cpuOfQuiet = [fastestProbe](std::vector<Run> const& runs) {
    std::vector<double> kept;
    for (Run const& r : runs) {
      if (r.probe <= fastestProbe * 1.1) kept.push_back(r.cpu);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
  };
  std::vector<double> const o = cpuOfQuiet(ours), g = cpuOfQuiet(glfw);
  std::printf("CPU time on an uncontended core (probe within 10%% of its fastest, %.3f ms)\n", fastestProbe * 1e3);
  if (o.empty() || g.empty()) {
    std::printf("  too few runs: %zu of ours, %zu of glfw\n", o.size(), g.size());
    return;
  }
  std::printf("  ours   ms per run: median %.2f (%zu of %zu runs)\n", o[o.size() / 2] * 1e3, o.size(), ours.size());
  std::printf("  glfw   ms per run: median %.2f (%zu of %zu runs)\n", g[g.size() / 2] * 1e3, g.size(), glfw.size());
  std::printf("  ratio glfw / ours (goal 0.8 or better): %.2f\n", g[g.size() / 2] / o[o.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  int const repetitions = argc > 1 ? std::atoi(argv[1]) : 7;
  if (repetitions < 1) Fail("usage: bench_X11Input [repetitions, 1 or more]");
  if (!std::getenv("DISPLAY")) Fail("needs a display (run under xvfb-run)");
  Input input;
  std::vector<Run> ours, glfw, made, glfw2;
  for (int i = 0; i < repetitions; ++i) {
    ours.push_back(OursOnce(input));
    glfw.push_back(GlfwOnce(input));
  }
  // Afterwards, so the first case runs as it always has; its own GLFW runs make the pairs.
  for (int i = 0; i < repetitions; ++i) {
    made.push_back(MadeOnce(input));
    glfw2.push_back(GlfwOnce(input));
  }
  double fastestProbe = 1e300;
  for (auto const* runs : {&ours, &glfw, &made, &glfw2}) {
    for (Run const& r : *runs) fastestProbe = std::min(fastestProbe, r.probe);
  }
  std::printf("%d XTest motions and %d key presses, read and translated to the dispatcher / callbacks\n", Motions,
              Keys);
  Ratio("CPU time of the reading thread", ours, glfw, &Run::cpu);
  Ratio("wall time", ours, glfw, &Run::wall);
  UncontendedRatio(ours, glfw, fastestProbe);
  std::printf("\nthe same into a window made by MakeWindow (window manager instance, style, window lock)\n");
  Ratio("CPU time of the reading thread", made, glfw2, &Run::cpu);
  Ratio("wall time", made, glfw2, &Run::wall);
  UncontendedRatio(made, glfw2, fastestProbe);
  return 0;
}
