// Opening a folder of 20,000 sub-folders in the directory tree (its root holds 300 folders):
// reading the folder into nodes, the first ActualiseState and a paint of the page, with and
// without icons and folder settings. The floor reads the same names with readdir and sorts them
// with the same comparison; the ratio is floor time / tree time (1.0: as fast as the floor).

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/ListBenchSupport.h"
#include "core/MLocale.h"
#include "draw/MBitmap.h"
#include "lists/MDirectoryTreeControl.h"
#include "tests/support/MTempFolder.h"
#include "widgets/MScrollBar.h"

namespace {

constexpr int SubFolders = 20000;
constexpr int RootFolders = 300;

struct Scene : guitest::HeadlessMachine<BenchStyle> {
  Scene() {
    guitest::OpenHeadlessWindow(system, window, MVector2DT<int>(400, 400));
    mkdir(folder.At("root").c_str(), 0755);
    for (int i = 0; i < RootFolders; ++i) mkdir(folder.At("root/Folder " + std::to_string(i)).c_str(), 0755);
    mkdir(folder.At("root/big").c_str(), 0755);
    // Names in no order, mixed case.
    for (int i = 0; i < SubFolders; ++i) {
      unsigned const k = (static_cast<unsigned>(i) * 2654435761u) % 1000003u;
      std::string const name = (i % 2 ? "Sub " : "sub ") + std::to_string(k) + "-" + std::to_string(i);
      mkdir(folder.At("root/big/" + name).c_str(), 0755);
    }
  }

  MTempFolder folder;
  MControl window{nullptr, MString("w")};
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Floor(benchmark::State& state) {
  std::string const path = TheScene().folder.At("root/big");
  for (auto _ : state) {
    std::vector<MString> names;
    DIR* dir = opendir(path.c_str());
    while (dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      MString name;
      name.SetUTF8(e->d_name);
      names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(),
              [](MString const& a, MString const& b) { return MLocale::CompareStringsNoCS(a, b) < 0; });
    benchmark::DoNotOptimize(names.data());
  }
}

// Opens "big" in a laid-out tree, lays the page out and paints it; closing it again (which drops
// the nodes) is not timed.
void Tree(benchmark::State& state, char icons) {
  Scene& scene = TheScene();
  auto* tree = new MDirectoryTreeControl(&scene.window, MString("tree"), scene.folder.M("root"), 0, icons);
  tree->ItemHeight = 20;
  tree->PixelItemHeight = true;
  tree->ScrollBar->Size = tree->ScrollBar->MinimalSize = MVector2DT<int>(16, 300);
  tree->Position = tree->TotalPosition = MVector2DT<int>(10, 10);
  tree->Size = MVector2DT<int>(316, 300);
  tree->InitializeAllControls();
  MDirectoryTreeDynamic* big = tree->GetSubPathItem(MString("big"), 0);
  MBitmap bitmap;
  bitmap.Create(MVector2DT<int>(400, 400));
  StyledDrawer drawer(&bitmap, scene.style.font);
  for (auto _ : state) {
    big->SetOpen(true);
    big->GetSubItemCount();  // LoadSubItems
    tree->SetSelectedItem(big, 0);
    tree->FirstVisibleItem = big;
    tree->ActualiseState();
    tree->Paint(drawer);
    state.PauseTiming();
    if (big->GetSubItemCount() != SubFolders) state.SkipWithError("not every sub-folder was read");
    big->SetOpen(false);
    state.ResumeTiming();
  }
  delete tree;
}

void TreeWithIcons(benchmark::State& state) { Tree(state, 1); }
void TreePlain(benchmark::State& state) { Tree(state, 0); }

BENCHMARK(Floor)->Name("Open/floor")->Unit(benchmark::kMillisecond);
BENCHMARK(TreePlain)->Name("Open/tree")->Unit(benchmark::kMillisecond);
BENCHMARK(TreeWithIcons)->Name("Open/tree+icons")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter reporter("floor");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nfloor time / tree time (aim: 0.5 or better)\n");
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
