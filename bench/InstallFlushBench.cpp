// What keeping the window on screen costs an installation: the processing engine installs 100,000
// small files (1 KiB each, 500 folders of 200, stored plain under a compressed header) into an empty folder, its texts and
// bars in a shown X11 window painted in the program's own style, once with the X11 window
// system's FlushMessages after every step (events, paint and presentation, as the program runs)
// and once with a window system whose FlushMessages does nothing (baseline). Everything else is
// the same: the engine, its log, the texts and bars and their invalidation. The target is emptied
// (untimed) before every run. Prints baseline time / flushed time (1.0: the flushes cost nothing)
// and, for the flushed runs, the calls and the milliseconds spent inside them (flush_calls,
// flush_ms). TMPDIR=/dev/shm keeps the disk's own spread out of the figures.
// Needs an X server: xvfb-run -a -s "-screen 0 1440x900x24" build-bench/bench/bench_InstallFlush
// (--benchmark_enable_random_interleaving=true spreads a changing load over both).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/InstallerBenchSupport.h"
#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "installer/MSetupApplication.h"
#include "installer/MSetupProcessing.h"
#include "installer/MSetupStartUp.h"
#include "io/MFileStream.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MMemoryStream.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "tools/mkpayload/MPayloadWriter.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

namespace {

constexpr int kFlushFolders = 500;
constexpr int kFlushFilesPerFolder = 200;
constexpr int kFlushFileSize = 1024;

std::string FlushRoot() { return installerbench::ProcessRoot("install-flush-bench"); }
std::string FlushTarget() { return FlushRoot() + "/target"; }

MString Utf8(std::string const& s) {
  MString m;
  m.SetUTF8(s.c_str());
  return m;
}

// The X11 window system, whose FlushMessages can be switched off; while on, it counts the calls and
// the time spent in them.
class SwitchedX11 : public MWindowSystemX11 {
public:
  int FlushMessages(MControl& control) override {
    if (!flushes) return 0;
    auto const start = std::chrono::steady_clock::now();
    int const count = MWindowSystemX11::FlushMessages(control);
    spent += std::chrono::steady_clock::now() - start;
    ++calls;
    return count;
  }
  bool flushes = true;
  long long calls = 0;
  std::chrono::steady_clock::duration spent{};
};

// The payload on disk: every file its own bytes.
void WritePayload(std::string const& path) {
  MXmlItem header;
  header.SetName(MString("setup"));
  MXmlItem& files = *new MXmlItem(header, MString("files"));
  files.SetAttribute(MString("enabled"), 1);
  MFileStream out(Utf8(path), MSet<unsigned char>(OpenWrite | OpenCreate));
  MPayloadWriter writer(out, 2, 60);  // the header compressed: 100,000 entries are large
  std::vector<char> bytes(kFlushFileSize);
  uint32_t x = 7;
  for (int d = 0; d < kFlushFolders; ++d) {
    MXmlItem& dir = *new MXmlItem(files, MString("dir"));
    dir.SetAttribute(MString("name"), Utf8("folder" + std::to_string(d)));
    dir.SetAttribute(MString("op"), MString("create"));
    for (int f = 0; f < kFlushFilesPerFolder; ++f) {
      for (char& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<char>('a' + (x >> 24) % 26);
      }
      MXmlItem& file = *new MXmlItem(dir, MString("file"));
      file.SetAttribute(MString("name"), Utf8("file" + std::to_string(f) + ".dat"));
      file.SetAttribute(MString("op"), MString("create"));
      MMemoryStream content;
      content.Write(bytes.data(), static_cast<int>(bytes.size()));
      content.Seek(0, MStream::Begin);
      writer.AddFile(file, content);
    }
  }
  writer.Finish(header, 1);
}

// A window like the processing page: step and file texts, total and file bars.
struct ProcessingWindow {
  ProcessingWindow() : window(nullptr, MString("processing"), MString("Installing"), 1) {
    phase = new MStatic(&window, MString("Info"));
    object = new MStatic(&window, MString("FileInfo"));
    total = new MProgressBar(&window, MString("TotalProgess"), 0, 100);
    file = new MProgressBar(&window, MString("OpProgress"), 0, 100);
    for (MControl* control : std::vector<MControl*>{phase, object, total, file}) (new MLayoutTop(&window))->Add(control);
    window.MinimalClientSize = MVector2DT<int>(600, 300);
    window.Show();
  }
  MWindow window;
  MStatic* phase;
  MStatic* object;
  MProgressBar* total;
  MProgressBar* file;
};

struct Setup {
  MLargeResourceLibrary library;
  SwitchedX11* system = nullptr;
  std::unique_ptr<ProcessingWindow> window;
};

Setup* setup = nullptr;

void Install(benchmark::State& s, bool flushes) {
  SwitchedX11& system = *setup->system;
  system.flushes = flushes;
  system.calls = 0;
  system.spent = {};
  for (auto _ : s) {
    s.PauseTiming();
    std::filesystem::remove_all(FlushTarget());
    installerbench::Run("sync");
    s.ResumeTiming();
    MSetupProcessing engine;
    ProcessingWindow& w = *setup->window;
    engine.Process(&setup->library.header, &setup->library, w.phase, w.object, w.file, w.total, 0);
  }
  s.SetItemsProcessed(int64_t(s.iterations()) * kFlushFolders * kFlushFilesPerFolder);
  // The flushes' own time, the part of the run a profile would give them.
  s.counters["flush_calls"] = static_cast<double>(system.calls) / static_cast<double>(s.iterations());
  s.counters["flush_ms"] =
      std::chrono::duration<double, std::milli>(system.spent).count() / static_cast<double>(s.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs an X server (xvfb-run)\n");
    return 1;
  }
  std::filesystem::create_directories(FlushRoot() + "/home");
  setenv("HOME", (FlushRoot() + "/home").c_str(), 1);
  WritePayload(FlushRoot() + "/payload.dat");
  installerbench::Run("cat '" + FlushRoot() + "/payload.dat' > /dev/null");

  // The program's start-up: its layers, its module with the built-in style, the X11 system.
  MRegisterSetupLayers();
  MSetupApplication module;
  module.path = Utf8(FlushRoot() + "/setup.app");
  MModuleInstance = &module;
  module.Initialize();
  MWindows::EnableGPU = false;
  auto* system = new SwitchedX11();
  module.InitMWindows(nullptr, nullptr, system);

  Setup state;
  setup = &state;
  state.system = system;
  state.library.file.Open(Utf8(FlushRoot() + "/payload.dat"), MSet<unsigned char>(OpenRead));
  state.library.Load(state.library.file);
  state.library.header.GetSubItem(MString("files"))->SetAttribute(MString("currentpath"), Utf8(FlushTarget()));
  state.window = std::make_unique<ProcessingWindow>();

  for (char const* name : {"install/noflush", "install/flush"}) {
    bool const flushes = std::string(name) == "install/flush";
    benchmark::RegisterBenchmark(name, [flushes](benchmark::State& s) { Install(s, flushes); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5);
  }
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter rep("noflush");
  benchmark::RunSpecifiedBenchmarks(&rep);
  rep.PrintRatios();
  benchmark::Shutdown();

  state.window.reset();
  module.CloseMWindows();
  MModuleInstance = nullptr;
  std::filesystem::remove_all(FlushRoot());
  return 0;
}
