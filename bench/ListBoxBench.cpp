// The list box at 1k, 10k and 100k rows, in fixed-height rows (20 pixels) and in variable-height
// mode (each row measured from its text): filling by AddItem (also with multiple selection), a
// full paint into a bitmap, hit tests, a scroll to the end and back, and the saved state with
// every row checked. After the runs it prints the growth of each operation from 1k to 100k rows
// (and for filling from 10k to 100k): painting, hit tests and scrolling visit only the visible
// rows and should not grow; filling is linear in the rows (a ratio near 10 for 10k to 100k). Row
// texts have one length, so no size measures longer texts.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include "bench/BenchRatio.h"
#include "bench/ListBenchSupport.h"
#include "draw/MBitmap.h"
#include "draw/MFont.h"
#include "io/MXmlItem.h"
#include "lists/MListBox.h"
#include "widgets/MScrollBar.h"

namespace {

struct Scene : guitest::HeadlessMachine<BenchStyle> {
  Scene() {
    guitest::OpenHeadlessWindow(system, window, MVector2DT<int>(400, 400));
  }
  ~Scene() { delete list; }
  // A 300 x 300 list box of `rows` rows with check boxes; 0 row height measures every row.
  MListBox& Make(int rows, int rowHeight, bool multi) {
    delete list;
    list = new MListBox(&window, MString("list"));
    list->ItemHeight = rowHeight;
    list->PixelItemHeight = true;
    list->ItemChecks = true;
    list->MultiSelect = multi;
    list->ScrollBar->Size = list->ScrollBar->MinimalSize = MVector2DT<int>(16, 300);
    list->Position = list->TotalPosition = MVector2DT<int>(10, 10);
    list->Size = MVector2DT<int>(316, 300);
    list->InitializeAllControls();
    for (int i = 0; i < rows; ++i) {
      auto* item = new MListBoxItem;
      item->Content.Change().Set(MString::Printf("Component number %06d", i));
      list->AddItem(item);
    }
    return *list;
  }

  MControl window{nullptr, MString("w")};
  MListBox* list = nullptr;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// One list box per mode and size, built once for the benchmarks that only read or scroll it; the
// scene's window owns them.
MListBox& Built(int rows, int rowHeight) {
  Scene& scene = TheScene();
  static std::map<std::pair<int, int>, MListBox*> built;
  MListBox*& slot = built[{rows, rowHeight}];
  if (!slot) {
    slot = &scene.Make(rows, rowHeight, false);
    scene.list = nullptr;
  }
  return *slot;
}

int RowHeight(benchmark::State const& state) { return static_cast<int>(state.range(1)); }

void Fill(benchmark::State& state, bool multi) {
  int const rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    MListBox& list = TheScene().Make(rows, RowHeight(state), multi);
    benchmark::DoNotOptimize(list.VisibleCount);
    state.PauseTiming();
    delete TheScene().list;
    TheScene().list = nullptr;
    state.ResumeTiming();
  }
}

void PaintAll(benchmark::State& state) {
  MListBox& list = Built(static_cast<int>(state.range(0)), RowHeight(state));
  list.SetFirstVisible(list.GetCount() / 2);
  MBitmap bitmap;
  bitmap.Create(MVector2DT<int>(316, 300));
  StyledDrawer drawer(&bitmap, TheScene().style.font);
  drawer.SetClipRect(MRectT<int>(0, 0, 315, 299));
  for (auto _ : state) list.Paint(drawer);
}

void HitTests(benchmark::State& state) {
  MListBox& list = Built(static_cast<int>(state.range(0)), RowHeight(state));
  list.SetFirstVisible(list.GetCount() / 2);
  for (auto _ : state) {
    int sum = 0;
    for (int y = -40; y < 340; y += 10) sum += list.GetItemAtPos(100, y);
    benchmark::DoNotOptimize(sum);
  }
}

void ScrollEndAndBack(benchmark::State& state) {
  MListBox& list = Built(static_cast<int>(state.range(0)), RowHeight(state));
  for (auto _ : state) {
    list.SetFirstVisible(list.GetCount() - 1);
    list.SetFirstVisible(0);
    benchmark::DoNotOptimize(list.FirstVisible);
  }
}

void SaveAllChecked(benchmark::State& state) {
  MListBox& list = Built(static_cast<int>(state.range(0)), RowHeight(state));
  for (int i = 0; i < list.GetCount(); ++i) list.SetItemCheck(i, 1, 0);
  for (auto _ : state) {
    MXmlItem saved;
    benchmark::DoNotOptimize(list.SaveState(saved));
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int height : {20, 0})
    for (int rows : {1000, 10000, 100000}) b->Args({rows, height});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(Fill, single, false)->Apply(Sizes)->Iterations(1)->Repetitions(5);
BENCHMARK_CAPTURE(Fill, multi, true)->Apply(Sizes)->Iterations(1)->Repetitions(5);
BENCHMARK(PaintAll)->Apply(Sizes);
BENCHMARK(HitTests)->Apply(Sizes);
BENCHMARK(ScrollEndAndBack)->Apply(Sizes);
BENCHMARK(SaveAllChecked)->Apply(Sizes)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\ngrowth = time at the larger size / time at the smaller (1.0: no growth)\n");
  for (char const* mode : {"20", "0"}) {
    auto name = [&](char const* op, char const* rows) { return std::string(op) + "/" + rows + "/" + mode; };
    char label[96];
    for (char const* op : {"PaintAll", "HitTests", "ScrollEndAndBack", "SaveAllChecked"}) {
      std::snprintf(label, sizeof label, "%-18s rows %-8s 100k / 1k ", op, *mode == '0' ? "variable" : "fixed");
      reporter.PrintRatio(label, name(op, "100000"), name(op, "1000"));
    }
    for (char const* op : {"Fill/single", "Fill/multi"}) {
      std::snprintf(label, sizeof label, "%-18s rows %-8s 100k / 10k", op, *mode == '0' ? "variable" : "fixed");
      reporter.PrintRatio(label, name(op, "100000"), name(op, "10000"));
    }
  }
  benchmark::Shutdown();
  return 0;
}
