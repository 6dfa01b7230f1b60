// Loading a payload archive's header (MLargeResourceLibrary::Load) of 100,000 and 200,000 files,
// as the installer's payloads have it: "setup" > "files" > 100 files a "dir", each "file" with
// "name", "op", "filestart" and "filesize", the header zlib- or bzip2-compressed. The archive
// holds the header alone (no file is read here); it lies in the temporary folder and is in the
// page cache for every run. Cases, each per file count and compressor:
//   inflate  the stored header read and inflated into memory, with its MD5;
//   parse    the inflated text through the mark-up tokenizer alone, building nothing;
//   tree     the inflated text loaded into an MXmlItem tree (MXmlItem::Load);
//   load     the whole of MLargeResourceLibrary::Load from the archive file;
//   walk     the installer's look over a loaded header: every "file" by a walk of the tree, its
//            "op", "name" and "filesize" read (what sizing and listing a folder read).
// Memory, after the timings: a loaded library's heap (mallinfo2, in use after less before) and the
// peak resident growth during a load (a child process of its own, its high-water mark reset before
// the load), both per file; --no-memory leaves them out.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/MList.h"
#include "core/MLocale.h"
#include "io/MBZIPStream.h"
#include "io/MFileStream.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MMD5Stream.h"
#include "io/MMLParser.h"
#include "io/MMemoryStream.h"
#include "io/MStreamTextReader.h"
#include "io/MWordParser.h"
#include "io/MXmlItem.h"
#include "io/MZLibStream.h"
#include "tools/mkpayload/MPayloadWriter.h"

namespace {

constexpr int kFilesPerDir = 100;

std::string Root() {
  char const* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/payload-header-bench-" + std::to_string(getpid());
}

MString FromUtf8(std::string const& s) {
  MString m;
  m.SetUTF8(s.c_str());
  return m;
}

struct Archive {
  std::string path;
  int files = 0;
  bool bzip2 = false;
  std::vector<char> text;  // the inflated header
};

// Writes the archive of `files` files (header only; positions as 4 KiB files back to back would have).
Archive& Get(int files, bool bzip2) {
  static std::vector<std::unique_ptr<Archive>> made;
  for (auto& a : made)
    if (a->files == files && a->bzip2 == bzip2) return *a;
  auto archive = std::make_unique<Archive>();
  archive->files = files;
  archive->bzip2 = bzip2;
  archive->path = Root() + "/" + std::to_string(files) + (bzip2 ? "-bzip2.dat" : "-zlib.dat");
  MXmlItem header;
  header.SetName(MString("setup"));
  MXmlItem& list = *new MXmlItem(header, MString("files"));
  list.SetAttribute(MString("enabled"), 1);
  MXmlItem* dir = nullptr;
  for (int i = 0; i < files; ++i) {
    if (i % kFilesPerDir == 0) {
      dir = new MXmlItem(list, MString("dir"));
      dir->SetAttribute(MString("name"), FromUtf8("folder" + std::to_string(i / kFilesPerDir)));
      dir->SetAttribute(MString("op"), MString("create"));
    }
    MXmlItem& file = *new MXmlItem(*dir, MString("file"));
    file.SetAttribute(MString("name"), FromUtf8("file" + std::to_string(i % kFilesPerDir) + ".dat"));
    file.SetAttribute(MString("op"), MString("create"));
    file.SetAttribute(MString("filestart"), 4096ll * i);
    file.SetAttribute(MString("filesize"), 4096ll);
  }
  MMemoryStream text;
  header.Save(text, 0, MString("utf-8"));
  int const size = static_cast<int>(text.GetSize());
  archive->text.assign(text.GetBuffer().GetBytes(), text.GetBuffer().GetBytes() + size);
  text.Seek(0, MStream::Begin);
  {
    MFileStream out(FromUtf8(archive->path), MSet<unsigned char>(OpenWrite | OpenCreate));
    MPayloadWriter writer(out, bzip2 ? 6u : 2u);
    writer.FinishText(text);
  }
  made.push_back(std::move(archive));
  return *made.back();
}

void Inflate(benchmark::State& s, int files, bool bzip2) {
  Archive& a = Get(files, bzip2);
  std::ifstream in(a.path, std::ios::binary);
  std::vector<char> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stored.resize(stored.size() - 28);
  std::vector<char> out(a.text.size() + 1);
  for (auto _ : s) {
    MMemoryStream source;
    source.Attach(stored.data(), static_cast<int>(stored.size()));
    std::unique_ptr<MStream> inflater;
    if (bzip2)
      inflater = std::make_unique<MBZIPStream>(&source, 0, 100);
    else
      inflater = std::make_unique<MZLibStream>(&source, 0, 100);
    int done = 0;
    for (int got; (got = inflater->Read(out.data() + done, static_cast<int>(out.size()) - done)) > 0;) done += got;
    MMD5Stream md5;
    md5.Write(out.data(), done);
    md5.Finalize();
    benchmark::DoNotOptimize(done);
  }
}

// The tokenizer's grammar with handlers that keep nothing.
class NullHandler : public MMLParser<MAttribute> {
public:
  bool ProcessTag(MString, MList<MAttribute, MItemType::OwnedPointer>& attributes, char) override {
    attributes.Clear();
    return false;
  }
  bool ProcessText(MString) override { return false; }
};

void Parse(benchmark::State& s, int files, bool bzip2) {
  Archive& a = Get(files, bzip2);
  for (auto _ : s) {
    MMemoryStream text;
    text.Attach(a.text.data(), static_cast<int>(a.text.size()));
    MStreamTextReader reader(text, MString("utf-8"), 65536);
    MWordParser parser(reader);
    NullHandler handler;
    benchmark::DoNotOptimize(handler.Process(parser));
  }
}

void Tree(benchmark::State& s, int files, bool bzip2) {
  Archive& a = Get(files, bzip2);
  for (auto _ : s) {
    MMemoryStream text;
    text.Attach(a.text.data(), static_cast<int>(a.text.size()));
    MXmlItem tree;
    tree.Load(text);
  }
}

void Load(benchmark::State& s, int files, bool bzip2) {
  Archive& a = Get(files, bzip2);
  for (auto _ : s) {
    MLargeResourceLibrary library;
    library.file.Open(FromUtf8(a.path), MSet<unsigned char>(OpenRead));
    library.Load(library.file);
  }
}

void Walk(benchmark::State& s, int files, bool bzip2) {
  Archive& a = Get(files, bzip2);
  MLargeResourceLibrary library;
  library.file.Open(FromUtf8(a.path), MSet<unsigned char>(OpenRead));
  library.Load(library.file);
  for (auto _ : s) {
    MPointerList<MXmlItem> list;
    library.header.GetListOfSubItemsAnyLevel(MString("file"), list);
    long long bytes = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
      MXmlItem& file = *list[i];
      MString const op = file.GetExistingAttribute(MString("op"));
      MString const name = file.GetExistingAttribute(MString("name"));
      bytes += MLocale::StringToInteger(file.GetExistingAttribute(MString("filesize")), 10) + op.GetLength() +
               name.GetLength();
    }
    benchmark::DoNotOptimize(bytes);
  }
}

long StatusKiB(char const* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  std::size_t const n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

// Heap held by a loaded library, and the peak resident growth of a load, in bytes per file.
void PrintMemory(int files, bool bzip2) {
  Archive& a = Get(files, bzip2);
  double held = 0;
  {
    malloc_trim(0);
    std::size_t const before = mallinfo2().uordblks;
    MLargeResourceLibrary library;
    library.file.Open(FromUtf8(a.path), MSet<unsigned char>(OpenRead));
    library.Load(library.file);
    held = static_cast<double>(mallinfo2().uordblks - before) / files;
  }
  int pipes[2];
  if (pipe(pipes) != 0) return;
  pid_t const child = fork();
  if (child == 0) {
    close(pipes[0]);
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    long const base = StatusKiB("VmRSS:");
    MLargeResourceLibrary library;
    library.file.Open(FromUtf8(a.path), MSet<unsigned char>(OpenRead));
    library.Load(library.file);
    long const peak = StatusKiB("VmHWM:") - base;
    if (write(pipes[1], &peak, sizeof peak) != sizeof peak) _exit(1);
    _exit(0);
  }
  close(pipes[1]);
  long peak = -1;
  if (read(pipes[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(pipes[0]);
  waitpid(child, nullptr, 0);
  std::printf("%7d files %-5s  text %6.2f MiB  held %6.0f B/file  peak %6.0f B/file\n", files,
              bzip2 ? "bzip2" : "zlib", static_cast<double>(a.text.size()) / 1048576.0, held,
              peak < 0 ? -1.0 : peak * 1024.0 / files);
}

}  // namespace

int main(int argc, char** argv) {
  // --no-memory: the timings alone (for a profiler).
  bool memory = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-memory") != 0) continue;
    memory = false;
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  std::filesystem::create_directories(Root());
  struct Part {
    char const* name;
    void (*run)(benchmark::State&, int, bool);
  };
  Part const parts[] = {{"inflate", Inflate}, {"parse", Parse}, {"tree", Tree}, {"load", Load}, {"walk", Walk}};
  for (int files : {100000, 200000})
    for (bool bzip2 : {false, true})
      for (Part const& part : parts) {
        std::string const name =
            std::string(part.name) + "/" + std::to_string(files / 1000) + "k-" + (bzip2 ? "bzip2" : "zlib");
        auto run = part.run;
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { run(s, files, bzip2); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
      }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (memory) {
    std::printf("\nmemory of one load\n");
    for (int files : {100000, 200000})
      for (bool bzip2 : {false, true}) PrintMemory(files, bzip2);
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(Root());
  return 0;
}
