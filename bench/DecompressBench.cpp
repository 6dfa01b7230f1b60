// Decompression through MZLibStream and MBZIPStream (over a memory stream, read in 64 KiB pieces)
// against the bare zlib and bzip2 calls on the same compressed data and the same output pieces.
// After the runs the ratio bare time / stream time is printed, median of the repetitions with their
// spread (1.0 = the stream layer costs nothing).

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "io/MBZIPStream.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"

namespace {

// 32 << 20 is 33,554,432 bytes, which still fits the int that the streams' Write and Read are
// given as a length.
constexpr int kPlainBytes = 32 << 20;
constexpr int kPiece = 64 << 10;

using Bytes = std::vector<unsigned char>;

// Text-like data: pseudo-random words from a small vocabulary, compressing about 3:1.
Bytes const& Plain() {
  // The lambda runs once, on the first call; later calls return the same vector, so both
  // compressors pack identical input.
  static Bytes data = [] {
    static char const* const words[] = {"the",   "stream",  "of",        "compressed", "data",    "is",     "read",
                                        "in",    "pieces",  "installer", "payload",    "archive", "header", "value",
                                        "<item", "name=\"", "\"/>",      "\n",         "0123",    "ABCDEF"};
    Bytes d;
    d.reserve(kPlainBytes);
    // A fixed seed makes the data the same in each run. The multiplication wraps modulo 2^32,
    // which unsigned arithmetic defines.
    uint32_t x = 7;
    while (static_cast<int>(d.size()) < kPlainBytes) {
      x = x * 1664525u + 1013904223u;
      // The word is picked from bits 16 and up because the low bits of such a generator repeat
      // after a few steps. The 20 is the length of words and must change with it.
      char const* w = words[(x >> 16) % 20];
      while (*w && static_cast<int>(d.size()) < kPlainBytes) d.push_back(static_cast<unsigned char>(*w++));
      // x & 3 runs through 2, 1, 0, 3 and round again, so every fourth word is followed by a
      // letter instead of a space. The size is tested before each byte, so the data ends at
      // exactly kPlainBytes, which the size checks in the benchmarks rely on.
      if (static_cast<int>(d.size()) < kPlainBytes)
        d.push_back((x & 3) ? ' ' : static_cast<unsigned char>('a' + (x >> 8) % 26));
    }
    return d;
  }();
  return data;
}

Bytes const& ZlibData() {
  static Bytes packed = [] {
    // out is declared before z, so it outlives the stream that writes into it.
    MMemoryStream out;
    MZLibStream z(&out, 1);
    z.Write(Plain().data(), kPlainBytes);
    // Deflate holds output back until it is told to end, so the stream is finished and closed
    // before out's bytes and size are taken.
    z.Finalize();
    z.Close();
    auto const* b = reinterpret_cast<unsigned char const*>(out.GetBuffer().GetBytes());
    // The bytes are copied because out goes away when the lambda returns.
    return Bytes(b, b + out.GetSize());
  }();
  return packed;
}

Bytes const& BzipData() {
  static Bytes packed = [] {
    MMemoryStream out;
    // The second argument is 1 for packing here and 0 in ThroughStream, which unpacks.
    MBZIPStream z(&out, 1);
    z.Write(Plain().data(), kPlainBytes);
    z.Finalize();
    z.Close();
    auto const* b = reinterpret_cast<unsigned char const*>(out.GetBuffer().GetBytes());
    return Bytes(b, b + out.GetSize());
  }();
  return packed;
}

// Building and deleting the stream fall inside the timed loop, matching the init and end calls
// that the bare versions also time.
template <class Stream>
void ThroughStream(benchmark::State& s, Bytes const& packed) {
  Bytes out(kPiece);
  for (auto _ : s) {
    MMemoryStream in;
    // The cast is needed to hand over const data. packed is shared by all iterations, so nothing
    // may write through this pointer.
    in.Attach(const_cast<unsigned char*>(packed.data()), static_cast<int>(packed.size()));
    auto* z = new Stream(&in, 0);
    long long total = 0;
    // Zero and negative results both end the loop, so a failed read shows up as a short total in
    // the check below.
    for (int got; (got = z->Read(out.data(), kPiece)) > 0;) total += got;
    delete z;
    if (total != kPlainBytes) s.SkipWithError("wrong size");
    benchmark::DoNotOptimize(out.data());
  }
  // The rate counts decompressed bytes, here and in the bare versions, so the figures can be
  // compared directly.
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
    // Zeroing selects zlib's default allocators and leaves avail_in at 0, so the first pass of the
    // inner loop loads input.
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
          // With 10,000 bytes left and pieces of 4096, the successive sizes are 4096, 4096 and
          // 1808. With inputPiece 0 the whole rest goes in at once.
          if (inputPiece > 0 && n > static_cast<std::size_t>(inputPiece)) n = inputPiece;
          z.next_in = const_cast<Bytef*>(packed.data() + at);
          z.avail_in = static_cast<uInt>(n);
          at += n;
        }
        int result = inflate(&z, Z_NO_FLUSH);
        // Z_STREAM_END is the normal way out. Errors leave here too, including Z_BUF_ERROR when no
        // input is left, and the total then tells whether the data was complete.
        if (result != Z_OK) {
          done = true;
          break;
        }
      }
      // The last piece is usually part full, so what counts is the space used, not kPiece.
      total += kPiece - z.avail_out;
    }
    inflateEnd(&z);
    if (total != kPlainBytes) s.SkipWithError("wrong size");
    benchmark::DoNotOptimize(out.data());
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kPlainBytes);
}

// Built step for step like ZlibBare, so that the two libraries are measured under the same feeding
// pattern.
void BzipBare(benchmark::State& s, int inputPiece) {
  Bytes const& packed = BzipData();
  Bytes out(kPiece);
  for (auto _ : s) {
    bz_stream z{};
    // The zeros ask for no diagnostic output and for the faster of the library's two decompression
    // methods, which takes more memory.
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
        // The end of the data arrives as BZ_STREAM_END, which differs from BZ_OK and so stops both
        // loops.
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

}  // namespace

int main(int argc, char** argv) {
  // Both packed buffers are made before any benchmark starts, which keeps generating and
  // compressing the data out of the first case's time.
  ZlibData();
  BzipData();
  // The machine may be shared: each case is repeated; the median ratio is printed with its spread.
  auto add = [](char const* name, void (*fn)(benchmark::State&), int iterations) {
    // The iteration count is fixed rather than chosen by the library, so each of the 7 repetitions
    // does the same work: 5 passes for zlib, 1 for bzip2.
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(iterations)->Repetitions(7);
  };
  add("zlib_stream", ZlibStream, 5);
  // add takes a plain function pointer, so inputPiece is written into a lambda without captures.
  add(
      "zlib_bare", [](benchmark::State& s) { ZlibBare(s, 0); }, 5);
  add(
      "zlib_bare_4k", [](benchmark::State& s) { ZlibBare(s, 4096); }, 5);
  add("bzip2_stream", BzipStream, 1);
  add(
      "bzip2_bare", [](benchmark::State& s) { BzipBare(s, 0); }, 1);
  add(
      "bzip2_bare_4k", [](benchmark::State& s) { BzipBare(s, 4096); }, 1);
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nDecompression of %d MiB", kPlainBytes >> 20);
  benchratio::Reporter::PrintHeading("bare library");
  // The two names must match the registered ones, with the bare case first as the numerator of the
  // ratio.
  rep.PrintRatio("MZLibStream vs inflate, all input at once    ", "zlib_bare", "zlib_stream");
  rep.PrintRatio("MZLibStream vs inflate, 4 KiB input         ", "zlib_bare_4k", "zlib_stream");
  rep.PrintRatio("MBZIPStream vs BZ2_bzDecompress, all input  ", "bzip2_bare", "bzip2_stream");
  rep.PrintRatio("MBZIPStream vs BZ2_bzDecompress, 4 KiB input", "bzip2_bare_4k", "bzip2_stream");
  benchmark::Shutdown();
  return 0;
}
