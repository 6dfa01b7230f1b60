// The file list over a folder of 100,000 files: SetPath (listing, rows, sort) against the floor of
// reading the same names with readdir and sorting them with std::sort by the same comparison; and
// the list's own sort of 100,000 rows in a shuffled order against std::sort of the same pointers.
// Names mix the case of their letters, so the comparison ignoring case has work to do. The folder
// is made below $TMPDIR (or /tmp) and removed afterwards. The file layer's listing alone is timed
// too, to tell its share from the list's.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/ListBenchSupport.h"
#include "core/MLocale.h"
#include "io/MFile.h"
#include "lists/MFileListBox.h"

namespace {

constexpr int kFiles = 100000;

std::string Name(int i) {
  static char const* const words[] = {"Warm", "cold", "BRIGHT", "Dark", "soft", "Hard", "wide", "Narrow"};
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %05d.mpresets", words[(i * 7) % 8], words[(i / 8) % 8], (i * 7919) % kFiles);
  return text;
}

struct Folder {
  Folder() {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mbench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
    for (int i = 0; i < kFiles; ++i) {
      int const fd = open((path + "/" + Name(i)).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd >= 0) close(fd);
    }
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

struct Scene : guitest::HeadlessMachine<BenchStyle> {
  Scene() {
    guitest::OpenHeadlessWindow(system, window, MVector2DT<int>(400, 400));
    list = new MFileListBox(&window, MString("files"), 0, 0);
    list->Position = list->TotalPosition = MVector2DT<int>(10, 10);
    list->Size = MVector2DT<int>(300, 300);
    list->InitializeAllControls();
  }
  MControl window{nullptr, MString("w")};
  MFileListBox* list = nullptr;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void SetPath_List(benchmark::State& state) {
  MString folder;
  folder.SetUTF8(TheFolder().path.c_str());
  MFileListBox& list = *TheScene().list;
  for (auto _ : state) {
    list.SetPath(folder, nullptr);
    benchmark::DoNotOptimize(list.GetCount());
  }
  if (list.GetCount() != kFiles) state.SkipWithError("the folder lists wrongly");
}

// The floor: the names of the same folder read with readdir, each made a text, sorted by the
// same comparison ignoring case.
void SetPath_ReaddirSort(benchmark::State& state) {
  std::string const& path = TheFolder().path;
  for (auto _ : state) {
    std::vector<MString> names;
    DIR* dir = opendir(path.c_str());
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.' && (!entry->d_name[1] || (entry->d_name[1] == '.' && !entry->d_name[2]))) continue;
      names.emplace_back();
      names.back().SetUTF8(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(),
              [](MString const& a, MString const& b) { return MLocale::CompareStringsNoCS(a, b) < 0; });
    benchmark::DoNotOptimize(names.data());
  }
}

// Rows in one shuffled order, shared by both sorts; each run starts from that order.
std::vector<MFileListBoxItem*> const& Shuffled() {
  static std::vector<MFileListBoxItem*> rows = [] {
    std::vector<MFileListBoxItem*> out;
    for (int i = 0; i < kFiles; ++i) {
      MString name;
      name.SetUTF8(Name(i).c_str());
      out.push_back(new MFileListBoxItem(MString("/"), 0, name, name, i % 50 == 0));
    }
    std::shuffle(out.begin(), out.end(), std::mt19937(7));
    return out;
  }();
  return rows;
}

void Sort_List(benchmark::State& state) {
  auto const& rows = Shuffled();
  MList<MFileListBoxItem, 2> list;
  for (auto _ : state) {
    list.Clear(true);
    for (MFileListBoxItem* row : rows) list.Add(row);
    list.Sort(0, list.GetCount() - 1, MFileListBoxItem::Order());
    benchmark::DoNotOptimize(list.GetItems());
  }
  list.Clear(true);  // the rows are shared
}

void Sort_StdSort(benchmark::State& state) {
  auto const& rows = Shuffled();
  std::vector<MFileListBoxItem*> list;
  for (auto _ : state) {
    list.assign(rows.begin(), rows.end());
    std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->Compare(*b) < 0; });
    benchmark::DoNotOptimize(list.data());
  }
}

// The file layer's listing alone (readdir, name checks, sort), the part of SetPath below the list.
void SetPath_Listing(benchmark::State& state) {
  MString folder;
  folder.SetUTF8(TheFolder().path.c_str());
  for (auto _ : state) {
    MStringList files;
    MFile::GetFileList(0, 1, folder, folder, 0, files, nullptr);
    benchmark::DoNotOptimize(files.GetCount());
  }
}
BENCHMARK(SetPath_ReaddirSort)->Name("SetPath/floor")->Unit(benchmark::kMillisecond);
BENCHMARK(SetPath_Listing)->Name("SetPath/listing")->Unit(benchmark::kMillisecond);
BENCHMARK(SetPath_List)->Name("SetPath/list")->Unit(benchmark::kMillisecond);
BENCHMARK(Sort_StdSort)->Name("Sort/std")->Unit(benchmark::kMillisecond);
BENCHMARK(Sort_List)->Name("Sort/list")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nspeed ratio = baseline time / contender time (aim: SetPath 0.7 or better)\n");
  reporter.PrintRatio("SetPath 100,000 files: list against readdir + std::sort", "SetPath/floor", "SetPath/list");
  reporter.PrintRatio("  of which the file layer's listing alone             ", "SetPath/floor", "SetPath/listing");
  reporter.PrintRatio("Sort 100,000 rows: list sort against std::sort       ", "Sort/std", "Sort/list");
  benchmark::Shutdown();
  return 0;
}
