// Presenting a window bitmap on the X server: XPutImage (baseline) against XShmPutImage, and a
// full repaint plus presentation of a window of 50 controls through the bitmap renderer. Run
// under xvfb-run; every frame ends with XSync and the times are wall-clock times, so the server's
// work is counted. The server is a second process and its core changes both times (XPutImage's
// bytes through the socket cost more across cores, and a shared-memory present overlaps with the
// server's copy only there): pin the server too (taskset -p on the pid in /tmp/.X<n>-lock, or start
// xvfb-run itself under taskset to share the bench's core), and say where it ran.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchRatio.h"
#include "core/MDrawingEnumerations.h"
#include "draw/MDrawer.h"
#include "gui/MControl.h"
#include "gui/MRenderer.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "tests/gui/GuiTestSupport.h"

#include <X11/Xlib.h>

namespace {

class FillStyle : public guitest::TestStyle {
public:
  bool PaintBackground(MControl& c, MDrawer& drawer) override {
    drawer.FillRectangle(MRectT<int>(0, 0, 10000, 10000),
                         MColor(static_cast<unsigned char>(c.ID.GetLength() * 20), 90, 160), MColorOp::Copy);
    return true;
  }
};

struct Scene {
  explicit Scene(int controls) {
    MWindows::EnableGPU = false;
    windows.WindowSystem = &system;
    windows.DefaultStyle = &style;
    MWindowsInstance = &windows;
    system.Initialize(windows);
    window.ControlType = MControlType::Window;
    window.Size = MVector2DT<int>(1024, 768);
    window.VisibleRect = MRectT<int>(0, 0, 1023, 767);
    system.CreateWindowControl(window, "bench", 0, {0, 0}, window.Size, 0);
    window.Flags.HasSystemWindow = true;
    window.Flags.WindowInitialized = true;
    window.Renderer = new MRenderer_MBitmap(0, 1);
    window.Renderer->Initialize(windows);
    // A grid of 10 x 5 controls of 100 x 150 pixels.
    for (int i = 0; i < controls; ++i) {
      auto c = std::make_unique<MControl>(&window, MString(i % 7 == 0 ? "a" : "bb"));
      int const x = (i % 10) * 102, y = (i / 10) * 153;
      c->Position = MVector2DT<int>(x, y);
      c->Size = MVector2DT<int>(100, 150);
      c->TotalPosition = c->Position;
      c->VisibleRect = MRectT<int>(0, 0, 99, 149);
      children.push_back(std::move(c));
    }
    Display* display = static_cast<Display*>(system.GetDisplay());
    XMapWindow(display, reinterpret_cast<Window>(system.GetSystemHandle(window)));
    XSync(display, False);
    system.PaintWindow(window, MRectT<int>(0, 0, 1023, 767));
  }
  ~Scene() {
    children.clear();
    system.DestroyWindowControl(window);
    MWindowsInstance = nullptr;
    windows.WindowSystem = nullptr;
    windows.DefaultStyle = nullptr;
  }
  void Sync() { XSync(static_cast<Display*>(system.GetDisplay()), False); }

  MWindows windows;
  MWindowSystemX11 system;
  FillStyle style;
  MControl window{nullptr, "w"};
  std::vector<std::unique_ptr<MControl>> children;
};

void Present(benchmark::State& state, bool shm) {
  Scene scene(0);
  scene.system.SetUseSharedMemory(shm);
  if (shm && !scene.system.UsesSharedMemory()) {
    state.SkipWithError("no MIT-SHM");
    return;
  }
  for (auto _ : state) {
    scene.system.PaintWindow(scene.window, MRectT<int>(0, 0, 1023, 767));
    scene.Sync();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PresentPlain(benchmark::State& state) { Present(state, false); }
void BM_PresentShm(benchmark::State& state) { Present(state, true); }

void BM_Repaint50(benchmark::State& state) {
  Scene scene(50);
  for (auto _ : state) {
    scene.window.Invalidate();
    scene.window.PerformInvalidate();
    scene.window.Update();
    scene.Sync();
  }
  state.SetItemsProcessed(state.iterations());  // frames: items per second is the frame rate
}

}  // namespace

BENCHMARK(BM_PresentPlain)->Name("present/xputimage/1024x768")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PresentShm)->Name("present/xshm/1024x768")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Repaint50)->Name("repaint/cpu50/1024x768")->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) { return benchratio::Main(argc, argv, {"xputimage"}); }
