// Destroying a window's control tree against building the same tree: 2*10^4 and 10^5 controls, flat in one
// layout of the window or in panels of a few hundred, every tenth control with a label linked to
// it and every hundredth registered for post-event processing. Destroying frees what building
// made and unlinks each control from the focus ring, the window and its neighbours, so it should
// cost about as much as building: the ratio is build time / destroy time.
// Usage: bench_ControlTree [--benchmark_repetitions=N].

#include <benchmark/benchmark.h>

#include <memory>

#include "BenchRatio.h"
#include "core/MSynchronizationObject.h"
#include "gui/MControl.h"
#include "gui/MLayout.h"

namespace {

// The window with its controls: panels of perPanel controls each, or all on the window itself
// (perPanel 0).
std::unique_ptr<MControl> Build(int controls, int perPanel) {
  auto window = std::make_unique<MControl>(nullptr, "w");
  window->WindowLock = new MERWLock;
  auto* windowLayout = new MLayout(window.get());
  MControl* parent = window.get();
  MLayout* layout = windowLayout;
  MControl* lastLabel = nullptr;
  for (int i = 0; i < controls; ++i) {
    if (perPanel > 0 && i % perPanel == 0) {
      parent = new MControl(window.get(), MString());
      windowLayout->Add(parent);
      layout = new MLayout(parent);
    }
    auto* control = new MControl(parent, MString());
    layout->Add(control);
    if (i % 10 == 0) {
      lastLabel = control;
    } else if (i % 10 == 1) {
      control->LinkedLabel = lastLabel;
    }
    if (i % 100 == 0) window->PostEventControls.Add(control);
  }
  window->ActualiseControlChain();
  return window;
}

template <int perPanel>
void TreeBuild(benchmark::State& state) {
  int const controls = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<MControl> window = Build(controls, perPanel);
    benchmark::DoNotOptimize(window.get());
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * controls);
}

template <int perPanel>
void TreeDestroy(benchmark::State& state) {
  int const controls = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<MControl> window = Build(controls, perPanel);
    state.ResumeTiming();
    window.reset();
  }
  state.SetItemsProcessed(state.iterations() * controls);
}

}  // namespace

// "flat": every control on the window; "panels": panels of 316.
BENCHMARK(TreeBuild<0>)->Name("flat/build")->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeDestroy<0>)->Name("flat/destroy")->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeBuild<316>)->Name("panels/build")->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeDestroy<316>)->Name("panels/destroy")->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchratio::Main(argc, argv, "build"); }
