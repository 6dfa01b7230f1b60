// Installing a payload with the processing engine (MSetupProcessing::Process on the headless
// window system: log, object text, both bars and the mode of every file) into an empty folder,
// against `tar -x` and `tar -xz` of the same files, and against the floor. Two sets of files:
//   "big":   about 1 GiB, 20,000 files in 200 folders, most below 64 KiB, 100 of 4 to 8 MiB;
//   "small": 20,000 files of 4 KiB in 200 folders, where the cost per file shows.
// With --large (not in CI: they take minutes and gigabytes) also "small200k" and "small1m",
// 200,000 and 1,000,000 files of 4 KiB, and "huge", the big set four times over (4 GiB). A header
// of that many files does not fit the 2 MiB a payload's header may take: there the engine is
// given the definition from memory and the payload holds the data alone.
// The engine runs in a transaction with its journal beside the installation's record, committed
// at the end, as the processing page runs it.
// Each set is stored plain (flags 0, against tar -x) and the small and big ones also compressed
// (flags 3, zlib, against tar -xz). Everything lies in $TMPDIR (or /tmp), is read once before so
// that it comes from the page cache, and the target of the run before is renamed aside (untimed)
// and removed after the timed part: a disk that discards on unlink would otherwise charge the
// removal to the next run. The "over" cases install the small set plain over the same files
// already there (put there untimed by tar): every file is replaced, so the engine writes each
// beside the old one and puts all in place once synced. Real time, since tar runs in a child
// process. Prints tar time / engine time (above 1: the engine is faster). The engine's commit
// waits until the disk holds what it wrote; "tar+sync" is tar followed by the same wait (a sync
// of the target's file system), what tar costs with that guarantee. "floor" is the least a road
// with that guarantee does, written here: the payload read in large blocks, each folder made,
// each file created exclusively (beside the old one, "over"), written in one write and closed,
// one syncfs, and "over" the renames into place.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

enum SetKind { Big, Small, Small200k, Small1m, Huge, SetCount };

struct Shape {
  char const* name;
  int folders;
  bool big;         // the big set's mix of sizes, else 4 KiB each
  bool compressed;  // a zlib payload and a tar.gz too
};

constexpr Shape kShapes[SetCount] = {{"big", installerbench::kFolders, true, true},
                                     {"small", installerbench::kFolders, false, true},
                                     {"small200k", 2000, false, false},
                                     {"small1m", 10000, false, false},
                                     {"huge", 4 * installerbench::kFolders, true, false}};


// One set of files: the tree on disk (for tar), its tar archives, the payloads and what the floor
// writes.
struct FileSet {
  explicit FileSet(Shape const& shape) : folder(Root() + "/" + shape.name) {
    std::filesystem::create_directories(folder + "/tree");
    int const perFolder = installerbench::kFilesPerFolder;
    definition = std::make_unique<MXmlItem>();
    MXmlItem& header = *definition;
    header.SetName(MString("setup"));
    MXmlItem& files = *new MXmlItem(header, MString("files"));
    files.SetAttribute(MString("enabled"), 1);
    std::vector<std::pair<MXmlItem*, std::string>> contents;
    std::vector<char> bytes;
    uint32_t x = 99;
    for (int d = 0; d < shape.folders; ++d) {
      std::string const dirName = "folder" + std::to_string(d);
      std::filesystem::create_directories(folder + "/tree/" + dirName);
      folders.push_back(dirName);
      MXmlItem& dir = *new MXmlItem(files, MString("dir"));
      dir.SetAttribute(MString("name"), FromUtf8(dirName));
      dir.SetAttribute(MString("op"), MString("create"));
      for (int f = 0; f < perFolder; ++f) {
        x = x * 1664525u + 1013904223u;
        std::size_t size = 4096;
        if (shape.big) size = (d * perFolder + f) % 200 == 7 ? (4u << 20) + (x >> 10) % (4u << 20) : 1024 + (x >> 8) % 48000;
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
        plainFiles.push_back({dirName + "/" + fileName, 0, static_cast<long long>(size)});
      }
    }
    for (unsigned flags : {0u, 3u}) {
      if (flags && !shape.compressed) continue;
      std::string const path = folder + (flags ? "/zlib.dat" : "/plain.dat");
      MFileStream out(FromUtf8(path), MSet<unsigned char>(OpenWrite | OpenCreate));
      MPayloadWriter writer(out, flags, 60);
      std::size_t i = 0;
      for (auto& [element, source] : contents) {
        MFileStream in(FromUtf8(source), MSet<unsigned char>(OpenRead));
        if (!flags) plainFiles[i++].start = writer.GetPosition();
        writer.AddFile(*element, in);
      }
      // The plain payload's header text, positions written, decides: stored as it is, one of
      // 200,000 files passes the 2 MiB a payload's header may take.
      if (!flags) {
        MMemoryStream text;
        header.Save(text, 0, MString("utf-8"));
        headerInPayload = text.GetSize() <= MLargeResourceLibrary::kMaxHeaderSize;
      }
      if (headerInPayload) {
        writer.Finish(header);
      } else {
        // The data alone: the definition stays in memory with the plain payload's positions.
        MMemoryStream text;
        text.Write("<setup/>", 8);
        text.Seek(0, MStream::Begin);
        writer.FinishText(text);
      }
    }
    if (headerInPayload) definition.reset();
    Run("tar -cf '" + folder + "/plain.tar' -C '" + folder + "/tree' .");
    if (shape.compressed) Run("tar -czf '" + folder + "/zlib.tar.gz' -C '" + folder + "/tree' .");
    std::filesystem::remove_all(folder + "/tree");
    Run("cat '" + folder + "'/*.dat '" + folder + "'/*.tar* > /dev/null");
  }
  struct PlainFile {
    std::string path;  // below the target
    long long start;   // in the plain payload
    long long size;
  };
  std::string folder;
  long long totalBytes = 0;
  bool headerInPayload = true;
  // The definition, when the payload's header does not hold it.
  std::unique_ptr<MXmlItem> definition;
  std::vector<std::string> folders;
  std::vector<PlainFile> plainFiles;
};

FileSet& Set(SetKind kind) {
  static std::unique_ptr<FileSet> sets[SetCount];
  if (!sets[kind]) sets[kind] = std::make_unique<FileSet>(kShapes[kind]);
  return *sets[kind];
}

std::string Target() { return Root() + "/target"; }

// Moves the last run's target aside, or with over fills a new one with the set's files, untimed.
void EmptyTarget(benchmark::State& s, FileSet const* over = nullptr) {
  s.PauseTiming();
  static int aside = 0;
  if (std::filesystem::exists(Target()))
    std::filesystem::rename(Target(), Root() + "/aside" + std::to_string(aside++));
  if (over) Run("mkdir -p '" + Target() + "' && tar -xf '" + over->folder + "/plain.tar' -C '" + Target() + "'");
  Run("sync");
  s.ResumeTiming();
}

// Removes the targets moved aside, after the timed part.
void RemoveAside() {
  for (auto const& entry : std::filesystem::directory_iterator(Root()))
    if (entry.path().filename().string().rfind("aside", 0) == 0) std::filesystem::remove_all(entry.path());
}

void Tar(benchmark::State& s, SetKind kind, bool compressed, bool over, bool synced) {
  FileSet& set = Set(kind);
  std::string command = std::string("mkdir -p '") + Target() + "' && tar -x" + (compressed ? "z" : "") + "f '" +
                        set.folder + (compressed ? "/zlib.tar.gz" : "/plain.tar") + "' -C '" + Target() + "'";
  if (synced) command += " && sync -f '" + Target() + "'";
  for (auto _ : s) {
    EmptyTarget(s, over ? &set : nullptr);
    Run(command);
  }
  RemoveAside();
  s.SetBytesProcessed(int64_t(s.iterations()) * set.totalBytes);
}

[[noreturn]] void Fail(char const* what) {
  std::perror(what);
  std::abort();
}

// The floor: what any road that leaves the files on disk, synced, must do.
void Floor(benchmark::State& s, SetKind kind, bool over) {
  FileSet& set = Set(kind);
  std::vector<char> block(std::size_t(8) << 20);
  std::string const staged = over ? ".new" : "";
  for (auto _ : s) {
    EmptyTarget(s, over ? &set : nullptr);
    int const payload = open((set.folder + "/plain.dat").c_str(), O_RDONLY | O_CLOEXEC);
    if (payload < 0) Fail("payload");
    if (!over && mkdir(Target().c_str(), 0755) != 0) Fail("target");
    int const target = open(Target().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!over)
      for (std::string const& folder : set.folders)
        if (mkdirat(target, folder.c_str(), 0755) != 0) Fail("folder");
    // The payload is read in blocks; each file is written from the block that holds it.
    long long blockStart = 0, blockEnd = 0;
    for (auto const& file : set.plainFiles) {
      if (file.start + file.size > blockEnd) {
        blockStart = file.start;
        std::size_t const want = std::max<std::size_t>(block.size(), static_cast<std::size_t>(file.size));
        if (want > block.size()) block.resize(want);
        ssize_t const got = pread(payload, block.data(), want, blockStart);
        if (got < file.size) Fail("read");
        blockEnd = blockStart + got;
      }
      int const out = openat(target, (file.path + staged).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
      if (out < 0) Fail("create");
      if (write(out, block.data() + (file.start - blockStart), static_cast<std::size_t>(file.size)) != file.size)
        Fail("write");
      close(out);
    }
    if (syncfs(target) != 0) Fail("syncfs");
    if (over)
      for (auto const& file : set.plainFiles)
        if (renameat(target, (file.path + staged).c_str(), target, file.path.c_str()) != 0) Fail("rename");
    close(target);
    close(payload);
  }
  RemoveAside();
  s.SetBytesProcessed(int64_t(s.iterations()) * set.totalBytes);
}

void Engine(benchmark::State& s, SetKind kind, bool compressed, bool over) {
  FileSet& set = Set(kind);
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
  MXmlItem& definition = set.headerInPayload ? library.header : *set.definition;
  definition.GetSubItem(MString("files"))->SetAttribute(MString("currentpath"), FromUtf8(Target()));
  for (auto _ : s) {
    EmptyTarget(s, over ? &set : nullptr);
    std::filesystem::create_directories(Target());
    MSetupTransaction transaction(FromUtf8(Target() + "/setup.state.journal"));
    MSetupProcessing engine;
    engine.transaction = &transaction;
    engine.Process(&definition, &library, phase, object, fileBar, totalBar, 0);
    transaction.Commit();
  }
  RemoveAside();
  s.SetBytesProcessed(int64_t(s.iterations()) * set.totalBytes);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterWidgets();
  bool large = false;
  // Five repetitions unless asked otherwise: a large case takes minutes a run.
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitionsGiven = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--large") != 0) continue;
    large = true;
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  std::filesystem::create_directories(Root() + "/home");
  setenv("HOME", (Root() + "/home").c_str(), 1);
  MSetupApplication module;  // starts the font library of the style's font
  enum Road { TarRoad, TarSync, FloorRoad, EngineRoad };
  struct Case {
    std::string name;
    SetKind set;
    Road road;
    bool compressed = false;
    bool over = false;
  };
  std::vector<Case> cases;
  auto plain = [&](SetKind set, bool over = false) {
    std::string const op = std::string(over ? "small-over" : std::string(kShapes[set].name) + "-plain");
    cases.push_back({op + "/tar", set, TarRoad, false, over});
    cases.push_back({op + "/tar+sync", set, TarSync, false, over});
    cases.push_back({op + "/floor", set, FloorRoad, false, over});
    cases.push_back({op + "/engine", set, EngineRoad, false, over});
  };
  auto zlib = [&](SetKind set) {
    std::string const op = std::string(kShapes[set].name) + "-zlib";
    cases.push_back({op + "/tar", set, TarRoad, true});
    cases.push_back({op + "/engine", set, EngineRoad, true});
  };
  plain(Big);
  zlib(Big);
  plain(Small);
  zlib(Small);
  plain(Small, true);
  if (large) {
    plain(Small200k);
    plain(Small1m);
    plain(Huge);
  }
  for (Case const& c : cases) {
    auto* registered = benchmark::RegisterBenchmark(c.name.c_str(),
                                 [c](benchmark::State& s) {
                                   switch (c.road) {
                                     case TarRoad:
                                     case TarSync: Tar(s, c.set, c.compressed, c.over, c.road == TarSync); break;
                                     case FloorRoad: Floor(s, c.set, c.over); break;
                                     case EngineRoad: Engine(s, c.set, c.compressed, c.over); break;
                                   }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    if (!repetitionsGiven) registered->Repetitions(5);
  }
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter rep(std::vector<std::string>{"tar", "tar+sync", "floor"});
  benchmark::RunSpecifiedBenchmarks(&rep);
  rep.PrintRatios();
  benchmark::Shutdown();
  std::filesystem::remove_all(Root());
  return 0;
}
