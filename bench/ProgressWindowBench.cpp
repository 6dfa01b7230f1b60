// The installer's check of its data: the MD5 of a 256 MiB file read in 64 KiB pieces, once with a
// shown progress window set after every piece (headless window system, real clock, so the window
// repaints every 100 ms as it would on screen) and once without (baseline). After the runs the
// ratio baseline time / windowed time is printed (median of the repetitions, with their spread):
// 1.0 means the window costs nothing.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "gui/MEventLoop.h"
#include "io/MFileStream.h"
#include "io/MMD5Stream.h"
#include "tests/richtext/ContentTestSupport.h"
#include "widgets/MProgressWindow.h"
#include "widgets/RegisterWidgets.h"

namespace {

constexpr int kBytes = 256 << 20;
constexpr int kPiece = 64 << 10;

// The tests' machine, but on the steady clock: repaints come every 100 ms of real time.
struct Machine : guitest::HeadlessMachine<rttest::FontStyle> {
  Machine() {
    MClock::SetSource(nullptr);
    RegisterWidgets();
  }
};

std::string const& DataFile() {
  static std::string path = [] {
    char const* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/progress_bench_XXXXXX";
    int fd = mkstemp(name.data());
    std::vector<unsigned char> piece(kPiece);
    uint32_t x = 12345;
    for (int done = 0; done < kBytes; done += kPiece) {
      for (auto& b : piece) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(x >> 24);
      }
      if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) std::abort();
    }
    close(fd);
    return name;
  }();
  return path;
}

MString HashFile(MProgressWindow* window) {
  MFileStream in(MString(DataFile()), OpenRead);
  MMD5Stream md5;
  std::vector<unsigned char> buffer(kPiece);
  long long position = 0;
  for (;;) {
    int const n = in.Read(buffer.data(), kPiece);
    if (n <= 0) break;
    md5.Write(buffer.data(), n);
    position += n;
    if (window) window->Set(static_cast<double>(position), 0);
  }
  md5.Finalize();
  return md5.GetHash();
}

void Plain(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(HashFile(nullptr));
  s.SetBytesProcessed(int64_t(s.iterations()) * kBytes);
}

void Windowed(benchmark::State& s) {
  Machine machine;
  for (auto _ : s) {
    MProgressWindow window(MContent("Checking the installation data...", MContent::SingleLine), nullptr, 0, kBytes, 0,
                           0, 1, MString());
    window.Show();
    benchmark::DoNotOptimize(HashFile(&window));
    window.Hide();
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kBytes);
}

}  // namespace

int main(int argc, char** argv) {
  DataFile();
  HashFile(nullptr);  // the file into the page cache
  struct Case {
    char const* name;
    void (*fn)(benchmark::State&);
  };
  for (Case c : {Case{"md5file/plain", Plain}, Case{"md5file/window", Windowed}}) {
    benchmark::RegisterBenchmark(c.name, c.fn)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(7);
  }
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter rep("plain");
  benchmark::RunSpecifiedBenchmarks(&rep);
  rep.PrintRatios();
  benchmark::Shutdown();
  std::remove(DataFile().c_str());
  return 0;
}
