// Idle cost of an open modal window with nothing to do: CPU time of the process over a span of
// wall time, our X11 modal loop (its 25 ms modal timer and a 25 ms module-style timer on the one
// timer list) against a minimal GLFW window that waits for events with a 25 ms time-out on the
// same server. Needs a display: xvfb-run -s "-noreset" (a server that resets when our window
// system disconnects refuses GLFW meanwhile). Usage: bench_Idle [seconds] [repetitions].

#include <GLFW/glfw3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/MEventBase.h"
#include "gui/MControl.h"
#include "gui/MTimer.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The module's tick as it runs with nothing queued, ending the loop after the span.
class Tick : public MTimer {
public:
  void OnTimer() override {
    MEventProcessor::Global.ExecuteEvents();
    if (Now() >= end) system->EndModal(*window, MModalValue::Ok);
  }
  double end = 0;
  MWindowSystemX11* system = nullptr;
  MControl* window = nullptr;
};

double OursOnce(double seconds) {
  MWindows::EnableGPU = false;  // an idle loop; OpenGL set-up is not what is measured
  MWindows windows;
  auto* system = new MWindowSystemX11();
  windows.WindowSystem = system;
  system->Initialize(windows);
  MControl window(nullptr, "idle");
  window.Size = MVector2DT<int>(320, 240);
  system->CreateWindowControl(window, "idle", 0, {0, 0}, window.Size, 0);
  Tick tick;
  tick.system = system;
  tick.window = &window;
  tick.Start(25);
  double const cpu = CpuSeconds();
  tick.end = Now() + seconds;
  window.ModalResult = MModalValue::None;
  system->DoModal(window);
  double const used = CpuSeconds() - cpu;
  system->DestroyWindowControl(window);
  return used;
}

void GlfwError(int code, char const* text) { std::fprintf(stderr, "GLFW error %d: %s\n", code, text); }

double GlfwOnce(double seconds) {
  glfwSetErrorCallback(GlfwError);
  if (!glfwInit()) {
    std::fprintf(stderr, "GLFW cannot start\n");
    std::exit(1);
  }
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  GLFWwindow* window = glfwCreateWindow(320, 240, "idle", nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "GLFW cannot open a window\n");
    std::exit(1);
  }
  double const cpu = CpuSeconds();
  double const end = Now() + seconds;
  while (Now() < end && !glfwWindowShouldClose(window)) glfwWaitEventsTimeout(0.025);
  double const used = CpuSeconds() - cpu;
  glfwDestroyWindow(window);
  glfwTerminate();
  return used;
}

void Summary(char const* name, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("%-6s CPU ms per run: median %.1f, min %.1f, max %.1f (%zu runs)\n", name, v[v.size() / 2] * 1e3,
              v.front() * 1e3, v.back() * 1e3, v.size());
}

}  // namespace

int main(int argc, char** argv) {
  double const seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  int const repetitions = argc > 2 ? std::atoi(argv[2]) : 3;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs a display (run under xvfb-run)\n");
    return 1;
  }
  std::vector<double> ours, glfw;
  for (int i = 0; i < repetitions; ++i) {
    ours.push_back(OursOnce(seconds));
    glfw.push_back(GlfwOnce(seconds));
  }
  std::printf("idle modal window, %.1f s of wall time per run\n", seconds);
  Summary("ours", ours);
  Summary("glfw", glfw);
  // Spread of the ratio over the runs taken in pairs (run i of ours against run i of glfw).
  double lo = 1e300, hi = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (glfw[i] <= 0) continue;
    lo = std::min(lo, ours[i] / glfw[i]);
    hi = std::max(hi, ours[i] / glfw[i]);
  }
  std::sort(ours.begin(), ours.end());
  std::sort(glfw.begin(), glfw.end());
  double const o = ours[ours.size() / 2], g = glfw[glfw.size() / 2];
  std::printf("ratio ours / glfw (median CPU time; goal 1.5 or lower): %.2f", g > 0 ? o / g : 0.0);
  if (hi > 0) std::printf("  [%.2f-%.2f]", lo, hi);
  std::printf("\n");
  return 0;
}
