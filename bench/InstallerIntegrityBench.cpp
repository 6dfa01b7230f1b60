// The installer's integrity check of a 1 GiB data file (1 MiB blocks through MMD5Stream, the
// progress window set after each block, on the headless window system) against `md5sum` of the
// same file. The file is read once before, so both run from the page cache. Real time, since
// md5sum runs in a child process. Prints md5sum time / our time (above 1: the check is faster).
// The file goes to $TMPDIR (or /tmp) and is removed afterwards.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "installer/MSetupApplication.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MMD5Stream.h"
#include "tests/richtext/ContentTestSupport.h"
#include "widgets/RegisterWidgets.h"

namespace {

constexpr long long kBytes = 1LL << 30;

std::string DataPath() {
  char const* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/installer-integrity-bench.dat";
}

// Writes the data file and its ".md5", then reads it once so that both contenders find it cached.
void WriteData() {
  MFileStream out(MString(DataPath()), MSet<unsigned char>(OpenWrite | OpenCreate));
  MMD5Stream md5;
  std::vector<unsigned char> block(1 << 20);
  uint32_t x = 12345;
  for (long long done = 0; done < kBytes; done += static_cast<long long>(block.size())) {
    for (auto& b : block) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<unsigned char>(x >> 24);
    }
    out.Write(block.data(), static_cast<int>(block.size()));
    md5.Write(block.data(), static_cast<int>(block.size()));
  }
  out.Close();
  md5.Finalize();
  std::string const md5Path = DataPath() + ".md5";
  MFileStream hash(MString(md5Path), MSet<unsigned char>(OpenWrite | OpenCreate));
  hash.WriteLine(md5.GetHash());
  hash.Close();
  std::string const warm = "cat '" + DataPath() + "' > /dev/null";
  if (std::system(warm.c_str()) != 0) std::fprintf(stderr, "warming the cache failed\n");
}

void CheckOurs(benchmark::State& s) {
  guitest::HeadlessMachine<rttest::FontStyle> machine;
  // Without its ".md5" the check passes at once, having hashed nothing.
  if (!MFile::Exists(MString(DataPath() + ".md5"))) s.SkipWithError("no integrity file");
  for (auto _ : s) {
    MFileStream data(MString(DataPath()), MSet<unsigned char>(OpenRead | OpenNoLink));
    bool const passed = MCheckSetupDataFile(data);
    if (!passed) s.SkipWithError("the check did not pass");
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kBytes);
}

void CheckMd5sum(benchmark::State& s) {
  std::string const command = "md5sum '" + DataPath() + "' > /dev/null";
  for (auto _ : s) {
    if (std::system(command.c_str()) != 0) s.SkipWithError("md5sum failed");
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kBytes);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterWidgets();
  WriteData();
  struct Case {
    char const* name;
    void (*fn)(benchmark::State&);
  };
  for (Case c : {Case{"integrity/md5sum", CheckMd5sum}, Case{"integrity/ours", CheckOurs}}) {
    benchmark::RegisterBenchmark(c.name, c.fn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(7);
  }
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter rep("md5sum");
  benchmark::RunSpecifiedBenchmarks(&rep);
  rep.PrintRatios();
  benchmark::Shutdown();
  std::remove(DataPath().c_str());
  std::remove((DataPath() + ".md5").c_str());
  return 0;
}
