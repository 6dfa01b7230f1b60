// The tree control with 1k, 10k and 100k shown items (a root, groups of 100 under it, all open):
// Actualise, End (from the top), Page Down (from the middle), a click on a row and a full paint
// into a bitmap. The items are made from the root down, in the order a definition or a folder
// listing makes them. After the runs it prints the growth of each operation: painting and the
// click look only at the rows of the page and should not grow from 1k to 100k items; Actualise,
// End and Page Down walk the shown items and should grow linearly (near 10 from 10k to 100k).
//
// Two floors: Chain walks a plain array of nodes of an item's size through their links (no tree
// code: its growth is the caches' alone), Walk makes one step of the visible walk per shown item.
// Where a core's own cache holds 10k items (about 800 KB) but not 100k, and the shared cache
// holds 100k but not 1M, each size lies one level further out and both floors grow past 10 per
// step; the last lines divide each walk's growth by Walk's, which is what the operations add
// (1.0: nothing).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/ListBenchSupport.h"
#include "draw/MBitmap.h"
#include "draw/MFont.h"
#include "gui/MSystemEventParams.h"
#include "lists/MTreeControl.h"
#include "widgets/MScrollBar.h"

namespace {

struct Scene : guitest::HeadlessMachine<BenchStyle> {
  Scene() {
    guitest::OpenHeadlessWindow(system, window, MVector2DT<int>(400, 400));
  }

  MControl window{nullptr, MString("w")};
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// One 316 x 300 tree (15 rows of 20 pixels) per size, built once; the scene's window owns them.
MTreeControl& Built(int shown) {
  static std::map<int, MTreeControl*> built;
  MTreeControl*& tree = built[shown];
  if (tree) return *tree;
  tree = new MTreeControl(&TheScene().window, MString("tree"));
  tree->ItemHeight = 20;
  tree->PixelItemHeight = true;
  tree->ScrollBar->Size = tree->ScrollBar->MinimalSize = MVector2DT<int>(16, 300);
  tree->Position = tree->TotalPosition = MVector2DT<int>(10, 10);
  tree->Size = MVector2DT<int>(316, 300);
  auto* root = new MTreeControlItem;
  root->Content.Change().Set(MString("Components"));
  for (int g = 0; g < shown / 100; ++g) {
    auto* group = new MTreeControlItem;
    group->Content.Change().Set(MString::Printf("Group %04d", g));
    root->AddSubItem(group);
    for (int i = 0; i < 99; ++i) {
      auto* leaf = new MTreeControlItem;
      leaf->Content.Change().Set(MString::Printf("Component %06d", g * 100 + i));
      group->AddSubItem(leaf);
    }
  }
  tree->SetRoot(root);
  tree->InitializeAllControls();
  return *tree;
}

int Shown(benchmark::State const& state) { return static_cast<int>(state.range(0)); }

MTreeControlItem* Middle(MTreeControl& tree) { return tree.GetnthVisibleItem(tree.VisibleItemCount / 2); }

int Key(MTreeControl& tree, int key) {
  MSystemEventParams e;
  e.type = MSystemEventParams::KeyDown;
  e.key = key;
  return tree.Event(e);
}

// The floor of every walk: one step of the visible walk per shown item and nothing else. Its
// growth is that of the memory the items lie in, which the walks of the control share.
void Walk(benchmark::State& state) {
  MTreeControl& tree = Built(Shown(state));
  for (auto _ : state) {
    int count = 0;
    for (MTreeControlItem* i = tree.GetFirstItem(); i; i = tree.GetNextVisibleItem(i)) ++count;
    benchmark::DoNotOptimize(count);
  }
}

// The machine's own floor: a chain of plain nodes of an item's size, side by side in one array,
// walked through their links. No tree code at all: its growth is the caches' alone.
void Chain(benchmark::State& state) {
  struct Node {
    Node* next;
    char rest[sizeof(MTreeControlItem) - sizeof(Node*)];
  };
  std::vector<Node> nodes(static_cast<std::size_t>(Shown(state)));
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
  nodes.back().next = nullptr;
  for (auto _ : state) {
    int count = 0;
    for (Node* n = nodes.data(); n; n = n->next) ++count;
    benchmark::DoNotOptimize(count);
  }
}

void Actualise(benchmark::State& state) {
  MTreeControl& tree = Built(Shown(state));
  tree.ScrollTo(Middle(tree));
  for (auto _ : state) {
    tree.Actualise();
    benchmark::DoNotOptimize(tree.VisibleItemCount);
  }
}

void End(benchmark::State& state) {
  MTreeControl& tree = Built(Shown(state));
  for (auto _ : state) {
    state.PauseTiming();
    tree.SetSelectedItem(tree.Root, 0);
    tree.ScrollTo(tree.Root);
    state.ResumeTiming();
    Key(tree, 4);
    benchmark::DoNotOptimize(tree.SelectedItem);
  }
}

void PageDown(benchmark::State& state) {
  MTreeControl& tree = Built(Shown(state));
  MTreeControlItem* middle = Middle(tree);
  for (auto _ : state) {
    state.PauseTiming();
    tree.SetSelectedItem(middle, 0);
    tree.ScrollTo(middle);
    state.ResumeTiming();
    Key(tree, 12);
    benchmark::DoNotOptimize(tree.SelectedItem);
  }
}

void Click(benchmark::State& state) {
  MTreeControl& tree = Built(Shown(state));
  tree.ScrollTo(Middle(tree));
  MSystemEventParams e;
  e.type = MSystemEventParams::LeftDown;
  e.buttons = MSystemEventParams::LeftButton;
  e.x = tree.TotalPosition.x + 150;
  int row = 0;
  for (auto _ : state) {
    e.y = tree.TotalPosition.y + 10 + 20 * row;
    row = (row + 1) % 14;
    benchmark::DoNotOptimize(tree.Event(e));
  }
}

void Paint(benchmark::State& state) {
  MTreeControl& tree = Built(Shown(state));
  tree.ScrollTo(Middle(tree));
  MBitmap bitmap;
  bitmap.Create(MVector2DT<int>(316, 300));
  StyledDrawer drawer(&bitmap, TheScene().style.font);
  drawer.SetClipRect(MRectT<int>(0, 0, 315, 299));
  for (auto _ : state) tree.Paint(drawer);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int shown : {1000, 10000, 100000}) b->Arg(shown);
  b->Unit(benchmark::kMicrosecond);
}

void WalkSizes(benchmark::internal::Benchmark* b) {
  Sizes(b);
  b->Arg(1000000);
}

BENCHMARK(Chain)->Apply(WalkSizes);
BENCHMARK(Walk)->Apply(WalkSizes);
BENCHMARK(Actualise)->Apply(WalkSizes);
BENCHMARK(End)->Apply(WalkSizes);
BENCHMARK(PageDown)->Apply(WalkSizes);
BENCHMARK(Click)->Apply(Sizes);
BENCHMARK(Paint)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\ngrowth = time at the larger size / time at the smaller (1.0: no growth)\n");
  char label[96];
  for (char const* op : {"Paint", "Click"}) {
    std::snprintf(label, sizeof label, "%-10s 100k / 1k  (at most 1.2)", op);
    reporter.PrintRatio(label, std::string(op) + "/100000", std::string(op) + "/1000");
  }
  for (char const* op : {"Chain", "Walk", "Actualise", "End", "PageDown"}) {
    std::snprintf(label, sizeof label, "%-10s 100k / 10k (linear: at most 12)", op);
    reporter.PrintRatio(label, std::string(op) + "/100000", std::string(op) + "/10000");
  }
  for (char const* op : {"Chain", "Walk", "Actualise", "End", "PageDown"}) {
    std::snprintf(label, sizeof label, "%-10s 1M / 100k", op);
    reporter.PrintRatio(label, std::string(op) + "/1000000", std::string(op) + "/100000");
  }
  auto growth = [&reporter](std::string const& op) {
    double const small = reporter.Median(op + "/10000");
    return small > 0 ? reporter.Median(op + "/100000") / small : 0;
  };
  if (double const floor = growth("Walk"); floor > 0) {
    for (char const* op : {"Actualise", "End", "PageDown"}) {
      if (double const g = growth(op); g > 0) std::printf("%-10s 100k / 10k over Walk's growth  %6.2f\n", op, g / floor);
    }
  }
  benchmark::Shutdown();
  return 0;
}
