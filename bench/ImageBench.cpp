// Bitmap block copy and fill (BitBltFast, FillRectangleFast over the image kernels) against
// pixman's pixman_blt and pixman_fill and against memcpy/memset row loops, on square images of
// 32 to 4096 pixels. The ratio table prints pixman time / contender time per size.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>

#include "bench/BenchRatio.h"
#include "draw/MBitmap.h"
#include "kernels/mkCpu.h"

namespace {

// Side lengths n of the square images. At four bytes a pixel they run from 4 KiB (32 x 32) to 64
// MiB (4096 x 4096) per image, and a copy case holds two of them.
constexpr int kSizes[] = {32, 64, 128, 256, 512, 1024, 2048, 4096};

// Source and destination of equal size, made before the timed loop. The source gets a pattern that
// wraps at 256: pixel (300, 2) becomes (44, 2, 46, 255).
struct Pair {
  explicit Pair(int n) : src({n, n}), dst({n, n}) {
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) src.GetItem(x, y) = MColor(x & 255, y & 255, (x + y) & 255, 255);
  }
  MBitmap src, dst;
};

// The pixman cases pass n as the stride in 32-bit words, so they rely on four-byte pixels and on
// rows that follow each other without padding.
std::uint32_t* Words(MBitmap& b) { return reinterpret_cast<std::uint32_t*>(b.GetPixels()); }

// Widens to 64 bits before multiplying: at n = 4096 one iteration is 67,108,864 bytes, so 32
// iterations would already pass a 32-bit int. The inset cases pass n - 2, the side they really
// touch.
void SetBytes(benchmark::State& s, int n) { s.SetBytesProcessed(std::int64_t(s.iterations()) * n * n * 4); }

void CopyOurs(benchmark::State& s) {
  int const n = int(s.range(0));
  Pair p(n);
  for (auto _ : s) {
    // The far corner is inclusive, hence n - 1 here where pixman takes the width n.
    p.dst.BitBltFast({0, 0, n - 1, n - 1}, p.src, {0, 0});
    // Makes the compiler treat the written pixels as observed, so that it cannot drop or merge the
    // repeated copies.
    benchmark::ClobberMemory();
  }
  SetBytes(s, n);
}

// A sub-rectangle one pixel in from every side, so that rows are not contiguous.
void CopyInsetOurs(benchmark::State& s) {
  int const n = int(s.range(0));
  Pair p(n);
  for (auto _ : s) {
    p.dst.BitBltFast({1, 1, n - 2, n - 2}, p.src, {1, 1});
    benchmark::ClobberMemory();
  }
  SetBytes(s, n - 2);
}

void CopyPixman(benchmark::State& s) {
  int const n = int(s.range(0));
  Pair p(n);
  for (auto _ : s) {
    pixman_blt(Words(p.src), Words(p.dst), n, n, 32, 32, 0, 0, 0, 0, n, n);
    benchmark::ClobberMemory();
  }
  SetBytes(s, n);
}

void CopyInsetPixman(benchmark::State& s) {
  int const n = int(s.range(0));
  Pair p(n);
  for (auto _ : s) {
    // Offset 1 in both images and n - 2 pixels each way: for n = 32 that is 30 x 30, the area
    // CopyInsetOurs covers.
    pixman_blt(Words(p.src), Words(p.dst), n, n, 32, 32, 1, 1, 1, 1, n - 2, n - 2);
    benchmark::ClobberMemory();
  }
  SetBytes(s, n - 2);
}

void CopyMemcpy(benchmark::State& s) {
  int const n = int(s.range(0));
  Pair p(n);
  for (auto _ : s) {
    for (int y = 0; y < n; ++y) std::memcpy(static_cast<void*>(p.dst.GetRow(y)), p.src.GetRow(y), std::size_t(n) * 4);
    benchmark::ClobberMemory();
  }
  SetBytes(s, n);
}

void CopyInsetMemcpy(benchmark::State& s) {
  int const n = int(s.range(0));
  Pair p(n);
  for (auto _ : s) {
    // Rows 1 to n - 2, each from its second pixel; the + 1 steps a whole pixel, not a byte.
    for (int y = 1; y < n - 1; ++y)
      std::memcpy(static_cast<void*>(p.dst.GetRow(y) + 1), p.src.GetRow(y) + 1, std::size_t(n - 2) * 4);
    benchmark::ClobberMemory();
  }
  SetBytes(s, n - 2);
}

void FillOurs(benchmark::State& s) {
  int const n = int(s.range(0));
  MBitmap b({n, n});
  for (auto _ : s) {
    b.FillRectangleFast({0, 0, n - 1, n - 1}, MColor(10, 20, 30, 255));
    benchmark::ClobberMemory();
  }
  SetBytes(s, n);
}

void FillInsetOurs(benchmark::State& s) {
  int const n = int(s.range(0));
  MBitmap b({n, n});
  for (auto _ : s) {
    b.FillRectangleFast({1, 1, n - 2, n - 2}, MColor(10, 20, 30, 255));
    benchmark::ClobberMemory();
  }
  SetBytes(s, n - 2);
}

void FillPixman(benchmark::State& s) {
  int const n = int(s.range(0));
  MBitmap b({n, n});
  for (auto _ : s) {
    // The same colour as in FillOurs, as one word: 0xFF, 0x1E, 0x14, 0x0A are 255, 30, 20, 10,
    // with the first component in the lowest byte.
    pixman_fill(Words(b), n, 32, 0, 0, n, n, 0xFF1E140Au);
    benchmark::ClobberMemory();
  }
  SetBytes(s, n);
}

void FillInsetPixman(benchmark::State& s) {
  int const n = int(s.range(0));
  MBitmap b({n, n});
  for (auto _ : s) {
    pixman_fill(Words(b), n, 32, 1, 1, n - 2, n - 2, 0xFF1E140Au);
    benchmark::ClobberMemory();
  }
  SetBytes(s, n - 2);
}

// memset writes one byte value: a grey pixel stands in for the colour.
void FillMemset(benchmark::State& s) {
  int const n = int(s.range(0));
  MBitmap b({n, n});
  for (auto _ : s) {
    for (int y = 0; y < n; ++y) std::memset(static_cast<void*>(b.GetRow(y)), 0x3F, std::size_t(n) * 4);
    benchmark::ClobberMemory();
  }
  SetBytes(s, n);
}

// Adds one run per size; the library appends the argument to the name, as in "blt/ours/32". Must
// be called before benchratio::Main runs the benchmarks.
void Register(char const* name, void (*fn)(benchmark::State&)) {
  auto* b = benchmark::RegisterBenchmark(name, fn);
  for (int n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  mkStaticInit();
  Register("blt/ours", CopyOurs);
  Register("blt/pixman", CopyPixman);
  Register("blt/memcpy", CopyMemcpy);
  Register("blt_inset/ours", CopyInsetOurs);
  Register("blt_inset/pixman", CopyInsetPixman);
  Register("blt_inset/memcpy", CopyInsetMemcpy);
  Register("fill/ours", FillOurs);
  Register("fill/pixman", FillPixman);
  Register("fill/memset", FillMemset);
  Register("fill_inset/ours", FillInsetOurs);
  Register("fill_inset/pixman", FillInsetPixman);
  return benchratio::Main(argc, argv, "pixman");
}
