// Reading every file of a 1 GiB payload archive through MLargeResourceLibrary windows (1 MiB
// pieces, each window read to its end before the next, as the installer does) against the plain
// tools on the same bytes: /bin/cat of the plain archive into /dev/null, and the bare zlib calls
// inflating each file's stream of the compressed archive read straight from the file. The archives
// (64 files of 16 MiB of text-like data) are written once to the temporary folder and are in the
// page cache for every run. Prints bare time / window time (1.0: the windows cost nothing).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "io/MFileStream.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MMemoryStream.h"
#include "tools/mkpayload/MPayloadWriter.h"

namespace {

constexpr int kFiles = 64;
constexpr int kFileBytes = 16 << 20;
constexpr long long kTotal = static_cast<long long>(kFiles) * kFileBytes;
constexpr int kPiece = 1 << 20;

// Text-like content, about 3:1 under zlib; every file differs.
void FillFile(std::vector<char>& out, int index) {
  static char const* const words[] = {"the",   "stream",  "of",        "compressed", "data",    "is",     "read",
                                      "in",    "pieces",  "installer", "payload",    "archive", "header", "value",
                                      "<item", "name=\"", "\"/>",      "\n",         "0123",    "ABCDEF"};
  out.resize(kFileBytes);
  uint32_t x = 7 + static_cast<uint32_t>(index);
  std::size_t at = 0;
  while (at < out.size()) {
    x = x * 1664525u + 1013904223u;
    for (char const* w = words[(x >> 16) % 20]; *w && at < out.size(); ++w) out[at++] = *w;
    if (at < out.size()) out[at++] = (x & 3) ? ' ' : static_cast<char>('a' + (x >> 8) % 26);
  }
}

MString FromUtf8(std::string const& s) {
  MString m;
  m.SetUTF8(s.c_str());
  return m;
}

struct Archives {
  Archives() {
    folder = (std::filesystem::temp_directory_path() / ("mpayload-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    plain = folder + "/plain.dat";
    zlib = folder + "/zlib.dat";
    Write(plain, 0);
    Write(zlib, 1);
  }
  ~Archives() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  static void Write(std::string const& path, unsigned flags) {
    MFileStream out(FromUtf8(path), MSet<unsigned char>(OpenWrite | OpenCreate));
    // Level 1: the writing is set-up only; reading costs about the same at any level.
    MPayloadWriter writer(out, flags, 20);
    MXmlItem header;
    header.SetName(MString("payload"));
    std::vector<char> content;
    for (int i = 0; i < kFiles; ++i) {
      FillFile(content, i);
      MMemoryStream m;
      m.Attach(content.data(), kFileBytes);
      writer.AddFile(*new MXmlItem(header, MString("file")), m);
    }
    writer.Finish(header);
  }

  std::string folder, plain, zlib;
};

Archives& TheArchives() {
  static Archives archives;
  return archives;
}

void Windows(benchmark::State& s, std::string const& path) {
  std::vector<char> buffer(kPiece);
  for (auto _ : s) {
    MLargeResourceLibrary library;
    library.file.Open(FromUtf8(path), MSet<unsigned char>(OpenRead));
    library.Load(library.file);
    long long total = 0;
    MXmlItem::Iterator files;
    files.Reset(library.header, MString("file"));
    while (MXmlItem* element = files.GetNext()) {
      MLargeResourceLibraryStream* window = library.GetFile(*element, 0);
      for (int got; (got = window->Read(buffer.data(), kPiece)) > 0;) total += got;
      library.ReleaseFile(*element, window);
    }
    if (total != kTotal) s.SkipWithError("wrong size");
    benchmark::DoNotOptimize(buffer.data());
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kTotal);
}

void PlainWindows(benchmark::State& s) { Windows(s, TheArchives().plain); }
void ZlibWindows(benchmark::State& s) { Windows(s, TheArchives().zlib); }

// /bin/cat of the whole plain archive (its header and trailer too) into /dev/null.
void PlainCat(benchmark::State& s) {
  std::string const path = TheArchives().plain;
  for (auto _ : s) {
    pid_t const child = fork();
    if (child == 0) {
      int const null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execl("/bin/cat", "cat", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) s.SkipWithError("cat failed");
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kTotal);
}

// The compressed file streams one after the other, read with read() in 1 MiB pieces and
// inflated by zlib into a 1 MiB buffer.
void ZlibBare(benchmark::State& s) {
  std::string const path = TheArchives().zlib;
  std::vector<unsigned char> in(kPiece), out(kPiece);
  for (auto _ : s) {
    int const fd = open(path.c_str(), O_RDONLY);
    long long total = 0;
    z_stream z{};
    for (int file = 0; file < kFiles; ++file) {
      inflateInit(&z);
      for (int result = Z_OK; result != Z_STREAM_END;) {
        if (z.avail_in == 0) {
          ssize_t const got = read(fd, in.data(), in.size());
          if (got <= 0) break;
          z.next_in = in.data();
          z.avail_in = static_cast<uInt>(got);
        }
        z.next_out = out.data();
        z.avail_out = kPiece;
        result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        total += kPiece - z.avail_out;
      }
      // The rest of the input belongs to the next file's stream.
      unsigned char const* rest = z.next_in;
      uInt const restSize = z.avail_in;
      inflateEnd(&z);
      z = z_stream{};
      z.next_in = const_cast<unsigned char*>(rest);
      z.avail_in = restSize;
    }
    close(fd);
    if (total != kTotal) s.SkipWithError("wrong size");
    benchmark::DoNotOptimize(out.data());
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kTotal);
}

}  // namespace

// Named "<archive>/<reader>"; the time type completes the name that the ratio table splits.
BENCHMARK(PlainCat)->Name("plain/bare")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWindows)->Name("plain/windows")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibBare)->Name("zlib/bare")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibWindows)->Name("zlib/windows")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Three repetitions unless the command line says otherwise; the table takes their medians.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=3";
  bool given = false;
  for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
  if (!given) args.push_back(repetitions.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  TheArchives();
  return benchratio::Main(count, args.data(), "bare");
}
