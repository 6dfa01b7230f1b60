// Decompression through MZLibStream and MBZIPStream (over a memory stream, read in 64 KiB pieces)
// against the bare zlib and bzip2 calls on the same compressed data and the same output pieces.
// After the runs the ratio bare time / stream time of the fastest repetitions is printed (1.0 = the
// stream layer costs nothing).

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "io/MBZIPStream.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"

namespace {

constexpr int kPlainBytes = 32 << 20;
constexpr int kPiece = 64 << 10;

using Bytes = std::vector<unsigned char>;

// Text-like data: pseudo-random words from a small vocabulary, compressing about 3:1.
Bytes const& Plain() {
  static Bytes data = [] {
    static char const* const words[] = {"the", "stream", "of", "compressed", "data", "is", "read", "in",
                                        "pieces", "installer", "payload", "archive", "header", "value",
                                        "<item", "name=\"", "\"/>", "\n", "0123", "ABCDEF"};
    Bytes d;
    d.reserve(kPlainBytes);
    uint32_t x = 7;
    while (static_cast<int>(d.size()) < kPlainBytes) {
      x = x * 1664525u + 1013904223u;
      char const* w = words[(x >> 16) % 20];
      while (*w && static_cast<int>(d.size()) < kPlainBytes) d.push_back(static_cast<unsigned char>(*w++));
      if (static_cast<int>(d.size()) < kPlainBytes) d.push_back((x & 3) ? ' ' : static_cast<unsigned char>('a' + (x >> 8) % 26));
    }
    return d;
  }();
  return data;
}

Bytes const& ZlibData() {
  static Bytes packed = [] {
    MMemoryStream out;
    MZLibStream z(&out, 1);
    z.Write(Plain().data(), kPlainBytes);
    z.Finalize();
    z.Close();
    auto const* b = reinterpret_cast<unsigned char const*>(out.GetBuffer().GetBytes());
    return Bytes(b, b + out.GetSize());
  }();
  return packed;
}

Bytes const& BzipData() {
  static Bytes packed = [] {
    MMemoryStream out;
    MBZIPStream z(&out, 1);
    z.Write(Plain().data(), kPlainBytes);
    z.Finalize();
    z.Close();
    auto const* b = reinterpret_cast<unsigned char const*>(out.GetBuffer().GetBytes());
    return Bytes(b, b + out.GetSize());
  }();
  return packed;
}

template <class Stream>
void ThroughStream(benchmark::State& s, Bytes const& packed) {
  Bytes out(kPiece);
  for (auto _ : s) {
    MMemoryStream in;
    in.Attach(const_cast<unsigned char*>(packed.data()), static_cast<int>(packed.size()));
    auto* z = new Stream(&in, 0);
    long long total = 0;
    for (int got; (got = z->Read(out.data(), kPiece)) > 0;) total += got;
    delete z;
    if (total != kPlainBytes) s.SkipWithError("wrong size");
    benchmark::DoNotOptimize(out.data());
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kPlainBytes);
}

void ZlibStream(benchmark::State& s) { ThroughStream<MZLibStream>(s, ZlibData()); }
void BzipStream(benchmark::State& s) { ThroughStream<MBZIPStream>(s, BzipData()); }

// The bare calls, shaped like the stream's Read: output in 64 KiB pieces, input handed over in
// pieces of inputPiece bytes (all of it at once for 0).
void ZlibBare(benchmark::State& s, int inputPiece) {
  Bytes const& packed = ZlibData();
  Bytes out(kPiece);
  for (auto _ : s) {
    z_stream z{};
    inflateInit(&z);
    std::size_t at = 0;
    long long total = 0;
    for (bool done = false; !done;) {
      z.next_out = out.data();
      z.avail_out = kPiece;
      while (z.avail_out > 0) {
        if (z.avail_in == 0) {
          std::size_t n = packed.size() - at;
          if (inputPiece > 0 && n > static_cast<std::size_t>(inputPiece)) n = inputPiece;
          z.next_in = const_cast<Bytef*>(packed.data() + at);
          z.avail_in = static_cast<uInt>(n);
          at += n;
        }
        int result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK) {
          done = true;
          break;
        }
      }
      total += kPiece - z.avail_out;
    }
    inflateEnd(&z);
    if (total != kPlainBytes) s.SkipWithError("wrong size");
    benchmark::DoNotOptimize(out.data());
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kPlainBytes);
}

void BzipBare(benchmark::State& s, int inputPiece) {
  Bytes const& packed = BzipData();
  Bytes out(kPiece);
  for (auto _ : s) {
    bz_stream z{};
    BZ2_bzDecompressInit(&z, 0, 0);
    std::size_t at = 0;
    long long total = 0;
    for (bool done = false; !done;) {
      z.next_out = reinterpret_cast<char*>(out.data());
      z.avail_out = kPiece;
      while (z.avail_out > 0) {
        if (z.avail_in == 0) {
          std::size_t n = packed.size() - at;
          if (inputPiece > 0 && n > static_cast<std::size_t>(inputPiece)) n = inputPiece;
          z.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(packed.data() + at));
          z.avail_in = static_cast<unsigned int>(n);
          at += n;
        }
        int result = BZ2_bzDecompress(&z);
        if (result != BZ_OK) {
          done = true;
          break;
        }
      }
      total += kPiece - z.avail_out;
    }
    BZ2_bzDecompressEnd(&z);
    if (total != kPlainBytes) s.SkipWithError("wrong size");
    benchmark::DoNotOptimize(out.data());
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kPlainBytes);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> times;
  void ReportRuns(std::vector<Run> const& runs) override {
    for (auto const& r : runs) {
      if (r.aggregate_name == "min") times[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintRatio(RatioReporter const& rep, char const* title, char const* stream, char const* bare) {
  auto s = rep.times.find(stream);
  auto b = rep.times.find(bare);
  if (s == rep.times.end() || b == rep.times.end() || s->second <= 0) return;
  std::printf("%-48s %.3f\n", title, b->second / s->second);
}

}  // namespace

int main(int argc, char** argv) {
  ZlibData();
  BzipData();
  // The machine may be shared: each case is repeated and its fastest repetition compared.
  auto add = [](char const* name, void (*fn)(benchmark::State&), int iterations) {
    benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations)
        ->Repetitions(7)
        ->ComputeStatistics("min", [](std::vector<double> const& v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
  };
  add("zlib_stream", ZlibStream, 5);
  add("zlib_bare", [](benchmark::State& s) { ZlibBare(s, 0); }, 5);
  add("zlib_bare_4k", [](benchmark::State& s) { ZlibBare(s, 4096); }, 5);
  add("bzip2_stream", BzipStream, 1);
  add("bzip2_bare", [](benchmark::State& s) { BzipBare(s, 0); }, 1);
  add("bzip2_bare_4k", [](benchmark::State& s) { BzipBare(s, 4096); }, 1);
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nDecompression of %d MiB, bare library time / stream time:\n", kPlainBytes >> 20);
  PrintRatio(rep, "MZLibStream vs inflate, all input at once", "zlib_stream", "zlib_bare");
  PrintRatio(rep, "MZLibStream vs inflate, 4 KiB input", "zlib_stream", "zlib_bare_4k");
  PrintRatio(rep, "MBZIPStream vs BZ2_bzDecompress, all input", "bzip2_stream", "bzip2_bare");
  PrintRatio(rep, "MBZIPStream vs BZ2_bzDecompress, 4 KiB input", "bzip2_stream", "bzip2_bare_4k");
  benchmark::Shutdown();
  return 0;
}
