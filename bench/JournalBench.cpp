// What a planted journal of 256 MiB costs the recovery that refuses it: lines of 512 KiB, each
// longer than any path (refused as damaged), and well-formed lines of 4,000-byte paths, more than a
// run without a record writes (refused by their count). Real time per refusal, and through the journal's read
// seam the most heap the run held above what it held before (heap_peak_mib), the bytes it read
// (read_mib) and the most entries it kept (kept). The journal is written once (untimed) below
// $TMPDIR; TMPDIR=/dev/shm keeps the disk out of the figures.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "installer/MSetupTestSeam.h"
#include "installer/MSetupTransaction.h"
#include "io/MFileSystem.h"

namespace {

constexpr std::size_t kJournalSize = std::size_t(256) << 20;

std::size_t heapBefore = 0, heapPeak = 0, read = 0, kept = 0;

std::size_t Heap() {
  struct mallinfo2 const info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void Sample(std::size_t fed, std::size_t keeps) {
  read += fed;
  kept = std::max(kept, keeps);
  heapPeak = std::max(heapPeak, Heap());
}

std::string Folder() {
  char const* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/journal-bench-" + std::to_string(getpid());
}

// A journal of lines "N <folder>/<name of length>-<number>" up to kJournalSize.
std::string Plant(char const* name, std::size_t length) {
  std::string const folder = Folder() + "/" + name;
  std::filesystem::create_directories(folder);
  std::string const path = folder + "/setup.state.journal";
  FILE* out = std::fopen(path.c_str(), "wb");
  std::string const head = "msetup-journal 2\n";
  std::fwrite(head.data(), 1, head.size(), out);
  std::string const stem(length, 'x');
  std::string line;
  for (std::size_t size = head.size(), i = 0; size < kJournalSize; size += line.size(), ++i) {
    line = "N " + folder + "/" + stem + "-" + std::to_string(i) + "\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  std::fclose(out);
  chmod(path.c_str(), 0600);
  return path;
}

void Refuse(benchmark::State& state, char const* name, std::size_t length) {
  std::string const path = Plant(name, length);
  MString const journal = MFileSystem::FromSystemPath(path.c_str());
  MSetJournalReadForTests(&Sample);
  std::size_t peak = 0;
  for (auto _ : state) {
    read = kept = 0;
    heapBefore = heapPeak = Heap();
    MSetupTransaction::Recover(journal, {});
    peak = std::max(peak, heapPeak - heapBefore);
  }
  MSetJournalReadForTests(nullptr);
  state.counters["heap_peak_mib"] = static_cast<double>(peak) / (1 << 20);
  state.counters["read_mib"] = static_cast<double>(read) / (1 << 20);
  state.counters["kept"] = static_cast<double>(kept);
  std::filesystem::remove_all(Folder() + "/" + name);
}

void BM_LinesLongerThanAPath(benchmark::State& state) { Refuse(state, "long", std::size_t(1) << 19); }
void BM_MoreEntriesThanARunWrites(benchmark::State& state) { Refuse(state, "many", 4000); }

BENCHMARK(BM_LinesLongerThanAPath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MoreEntriesThanARunWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(Folder());
  return 0;
}
