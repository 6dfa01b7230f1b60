// Installing a payload with the processing engine (MSetupProcessing::Process on the headless
// window system: log, object text, both bars and the mode of every file) into an empty folder,
// against `tar -x` and `tar -xz` of the same files. Two sets of files:
//   "big":   about 1 GiB, 20,000 files in 200 folders, most below 64 KiB, 100 of 4 to 8 MiB;
//   "small": 20,000 files of 4 KiB in 200 folders, where the cost per file shows.
// The engine runs in a transaction with its journal beside the installation's record, committed
// at the end, as the processing page runs it.
// Each set is stored plain (flags 0, against tar -x) and compressed (flags 3, zlib, against
// tar -xz). Everything lies in $TMPDIR (or /tmp), is read once before so that it comes from the
// page cache, and the target is emptied (untimed) before every run. The "over" cases install the
// small set plain over the same files already there (put there untimed by tar): every file is
// replaced, so the engine writes each beside the old one and puts all in place once synced. Real time, since tar runs in a
// child process. Prints tar time / engine time (above 1: the engine is faster). The engine's
// commit waits until the disk holds what it wrote; "tar+sync" is tar followed by the same wait
// (a sync of the target's file system), what tar costs with that guarantee.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/InstallerBenchSupport.h"
#include "installer/MSetupApplication.h"
#include "installer/MSetupProcessing.h"
#include "installer/MSetupTransaction.h"
#include "io/MFileStream.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tools/mkpayload/MPayloadWriter.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

namespace {

using installerbench::kFilesPerFolder;
using installerbench::kFolders;
using installerbench::Run;

std::string Root() { return installerbench::ProcessRoot("install-bench"); }

MString FromUtf8(std::string const& s) {
  MString m;
  m.SetUTF8(s.c_str());
  return m;
}

// Text-like bytes (about 3:1 under zlib), different for every file.
void Fill(std::vector<char>& out, std::size_t size, uint32_t seed) {
  static char const* const words[] = {"plug", "in", "preset", "<item", "name=\"", "\"/>", "\n", "gain", "0.5", "filter"};
  out.resize(size);
  uint32_t x = seed * 2654435761u + 1;
  std::size_t at = 0;
  while (at < size) {
    x = x * 1664525u + 1013904223u;
    for (char const* w = words[(x >> 16) % 10]; *w && at < size; ++w) out[at++] = *w;
    if (at < size) out[at++] = (x & 3) ? ' ' : static_cast<char>('a' + (x >> 8) % 26);
  }
}

// One set of files: the tree on disk (for tar), its tar archives and the two payloads.
struct FileSet {
  FileSet(std::string const& name, bool big) : folder(Root() + "/" + name) {
    std::filesystem::create_directories(folder + "/tree");
    MXmlItem header;
    header.SetName(MString("setup"));
    MXmlItem& files = *new MXmlItem(header, MString("files"));
    files.SetAttribute(MString("enabled"), 1);
    std::vector<std::pair<MXmlItem*, std::string>> contents;
    std::vector<char> bytes;
    uint32_t x = 99;
    for (int d = 0; d < kFolders; ++d) {
      std::string const dirName = "folder" + std::to_string(d);
      std::filesystem::create_directories(folder + "/tree/" + dirName);
      MXmlItem& dir = *new MXmlItem(files, MString("dir"));
      dir.SetAttribute(MString("name"), FromUtf8(dirName));
      dir.SetAttribute(MString("op"), MString("create"));
      for (int f = 0; f < kFilesPerFolder; ++f) {
        x = x * 1664525u + 1013904223u;
        std::size_t size = 4096;
        if (big) size = (d * kFilesPerFolder + f) % 200 == 7 ? (4u << 20) + (x >> 10) % (4u << 20) : 1024 + (x >> 8) % 48000;
        std::string const fileName = "file" + std::to_string(f) + ".dat";
        Fill(bytes, size, x);
        std::string const path = folder + "/tree/" + dirName + "/" + fileName;
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        totalBytes += static_cast<long long>(size);
        MXmlItem& file = *new MXmlItem(dir, MString("file"));
        file.SetAttribute(MString("name"), FromUtf8(fileName));
        file.SetAttribute(MString("op"), MString("create"));
        contents.emplace_back(&file, path);
      }
    }
    for (unsigned flags : {0u, 3u}) {
      std::string const path = folder + (flags ? "/zlib.dat" : "/plain.dat");
      MFileStream out(FromUtf8(path), MSet<unsigned char>(OpenWrite | OpenCreate));
      MPayloadWriter writer(out, flags, 60);
      for (auto& [element, source] : contents) {
        MFileStream in(FromUtf8(source), MSet<unsigned char>(OpenRead));
        writer.AddFile(*element, in);
      }
      writer.Finish(header);
    }
    Run("tar -cf '" + folder + "/plain.tar' -C '" + folder + "/tree' .");
    Run("tar -czf '" + folder + "/zlib.tar.gz' -C '" + folder + "/tree' .");
    std::filesystem::remove_all(folder + "/tree");
    Run("cat '" + folder + "'/*.dat '" + folder + "'/*.tar* > /dev/null");
  }
  std::string folder;
  long long totalBytes = 0;
};

FileSet& Set(bool big) {
  static std::unique_ptr<FileSet> sets[2];
  if (!sets[big]) sets[big] = std::make_unique<FileSet>(big ? "big" : "small", big);
  return *sets[big];
}

std::string Target() { return Root() + "/target"; }

// Empties the target, or with over fills it with the set's files, untimed.
void EmptyTarget(benchmark::State& s, FileSet const* over = nullptr) {
  s.PauseTiming();
  std::filesystem::remove_all(Target());
  if (over) Run("mkdir -p '" + Target() + "' && tar -xf '" + over->folder + "/plain.tar' -C '" + Target() + "'");
  Run("sync");
  s.ResumeTiming();
}

void Tar(benchmark::State& s, bool big, bool compressed, bool over, bool synced) {
  FileSet& set = Set(big);
  std::string command = std::string("mkdir -p '") + Target() + "' && tar -x" + (compressed ? "z" : "") + "f '" +
                        set.folder + (compressed ? "/zlib.tar.gz" : "/plain.tar") + "' -C '" + Target() + "'";
  if (synced) command += " && sync -f '" + Target() + "'";
  for (auto _ : s) {
    EmptyTarget(s, over ? &set : nullptr);
    Run(command);
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * set.totalBytes);
}

void Engine(benchmark::State& s, bool big, bool compressed, bool over) {
  FileSet& set = Set(big);
  guitest::HeadlessMachine<rttest::FontStyle> machine;
  MControl window(nullptr, MString("w"));
  window.ControlType = MControlType::Window;
  window.Size = MVector2DT<int>(400, 200);
  machine.system.CreateWindowControl(window, window.ID, 0, {0, 0}, window.Size, 0);
  window.Flags.HasSystemWindow = true;
  window.Flags.WindowInitialized = true;
  auto* phase = new MStatic(&window, MString("phase"));
  auto* object = new MStatic(&window, MString("object"));
  auto* fileBar = new MProgressBar(&window, MString("file"));
  auto* totalBar = new MProgressBar(&window, MString("total"));
  MLargeResourceLibrary library;
  library.file.Open(FromUtf8(set.folder + (compressed ? "/zlib.dat" : "/plain.dat")), MSet<unsigned char>(OpenRead));
  library.Load(library.file);
  library.header.GetSubItem(MString("files"))->SetAttribute(MString("currentpath"), FromUtf8(Target()));
  for (auto _ : s) {
    EmptyTarget(s, over ? &set : nullptr);
    std::filesystem::create_directories(Target());
    MSetupTransaction transaction(FromUtf8(Target() + "/setup.state.journal"));
    MSetupProcessing engine;
    engine.transaction = &transaction;
    engine.Process(&library.header, &library, phase, object, fileBar, totalBar, 0);
    transaction.Commit();
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * set.totalBytes);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterWidgets();
  std::filesystem::create_directories(Root() + "/home");
  setenv("HOME", (Root() + "/home").c_str(), 1);
  MSetupApplication module;  // starts the font library of the style's font
  struct Case {
    char const* name;
    bool big;
    bool compressed;
    bool tar;
    bool over;
    bool synced = false;
  };
  for (Case c : {Case{"big-plain/tar", true, false, true, false},
                 Case{"big-plain/tar+sync", true, false, true, false, true},
                 Case{"big-plain/engine", true, false, false, false},
                 Case{"big-zlib/tar", true, true, true, false}, Case{"big-zlib/engine", true, true, false, false},
                 Case{"small-plain/tar", false, false, true, false},
                 Case{"small-plain/tar+sync", false, false, true, false, true},
                 Case{"small-plain/engine", false, false, false, false},
                 Case{"small-zlib/tar", false, true, true, false}, Case{"small-zlib/engine", false, true, false, false},
                 Case{"small-over/tar", false, false, true, true},
                 Case{"small-over/tar+sync", false, false, true, true, true},
                 Case{"small-over/engine", false, false, false, true}}) {
    benchmark::RegisterBenchmark(c.name,
                                 [c](benchmark::State& s) {
                                   if (c.tar)
                                     Tar(s, c.big, c.compressed, c.over, c.synced);
                                   else
                                     Engine(s, c.big, c.compressed, c.over);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5);
  }
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter rep(std::vector<std::string>{"tar", "tar+sync"});
  benchmark::RunSpecifiedBenchmarks(&rep);
  rep.PrintRatios();
  benchmark::Shutdown();
  std::filesystem::remove_all(Root());
  return 0;
}
