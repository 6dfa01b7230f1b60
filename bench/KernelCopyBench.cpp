// Copy, fill and clear against the C library, conversions against plain loops. After the runs a
// table of ratios is printed: baseline time / kernel time (1.0 = as fast, above 1.0 = faster),
// the median of the repetitions and their spread. Copies are measured in two layouts side by
// side: copy_alias (destination 32 bytes ahead of the source modulo 4 KiB) and copy_apart (half
// a page between them).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "kernels/mkCpu.h"
#include "kernels/mkMemory.h"
#include "kernels/mksConvert.h"
#include "kernels/mksCopy.h"

namespace {

// A page-aligned block with the data at a chosen page offset, so the layout of source and
// destination modulo 4 KiB is fixed by the benchmark rather than by the heap.
struct Block {
  Block(std::size_t bytes, std::size_t pageOffset)
      : base(static_cast<mk8u*>(std::aligned_alloc(4096, (bytes + pageOffset + 4095) & ~std::size_t(4095)))),
        p(base + pageOffset) {
    std::memset(p, 1, bytes);
  }
  ~Block() { std::free(base); }
  Block(Block const&) = delete;
  Block& operator=(Block const&) = delete;
  mk8u* base;
  mk8u* p;
};

void setBytes(benchmark::State& s, std::size_t bytes) { s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(bytes)); }

// Copies with the destination 32 bytes ahead of the source modulo 4 KiB (loads may alias earlier
// stores) or half a page away from it (they never do).
constexpr std::size_t kAliasOffset = 32;
constexpr std::size_t kApartOffset = 2048;

template <std::size_t DstOffset, class Copy>
void copyCase(benchmark::State& s, Copy copy) {
  const std::size_t n = std::size_t(s.range(0));
  Block a(n, 0), b(n, DstOffset);
  for (auto _ : s) {
    copy(a.p, b.p, n);
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}
template <std::size_t DstOffset>
void copyMk(benchmark::State& s) {
  copyCase<DstOffset>(s, [](mk8u const* a, mk8u* b, std::size_t n) {
    mksCopy_32f(reinterpret_cast<const mk32f*>(a), reinterpret_cast<mk32f*>(b), int(n / 4));
  });
}
template <std::size_t DstOffset>
void copyW7(benchmark::State& s) {
  copyCase<DstOffset>(s, [](mk8u const* a, mk8u* b, std::size_t n) {
    w7_mksCopy_32f(reinterpret_cast<const mk32f*>(a), reinterpret_cast<mk32f*>(b), int(n / 4));
  });
}
template <std::size_t DstOffset>
void copyLibc(benchmark::State& s) {
  copyCase<DstOffset>(s, [](mk8u const* a, mk8u* b, std::size_t n) { std::memcpy(b, a, n); });
}
void setMk(benchmark::State& s) {
  const std::size_t n = std::size_t(s.range(0));
  Block b(n, 0);
  for (auto _ : s) {
    mksSet_32f(1.0f, reinterpret_cast<mk32f*>(b.p), int(n / 4));
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}
void setLibc(benchmark::State& s) {
  const std::size_t n = std::size_t(s.range(0));
  Block b(n, 0);
  for (auto _ : s) {
    std::memset(b.p, 0x3F, n);
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}
void zeroMk(benchmark::State& s) {
  const std::size_t n = std::size_t(s.range(0));
  Block b(n, 0);
  for (auto _ : s) {
    mksZero_32f(reinterpret_cast<mk32f*>(b.p), int(n / 4));
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}
void zeroLibc(benchmark::State& s) {
  const std::size_t n = std::size_t(s.range(0));
  Block b(n, 0);
  for (auto _ : s) {
    std::memset(b.p, 0, n);
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}

template <typename S, typename D, typename Kernel>
void convert(benchmark::State& s, Kernel kernel) {
  int const n = int(s.range(0));
  std::vector<S> src(n);
  std::vector<D> dst(n);
  for (int i = 0; i < n; ++i) src[i] = S(((i * 7919) % 2001) - 1000);
  for (auto _ : s) {
    kernel(src.data(), dst.data(), n);
    benchmark::ClobberMemory();
  }
  setBytes(s, std::size_t(n) * (sizeof(S) + sizeof(D)));
}

void cvt16sMk(benchmark::State& s) { convert<mk16s, mk32f>(s, mksConvert_16s32f); }
void cvt16sLoop(benchmark::State& s) {
  convert<mk16s, mk32f>(s, [](mk16s const* a, mk32f* b, int n) {
    for (int i = 0; i < n; ++i) b[i] = mk32f(a[i]);
  });
}
void cvt32sMk(benchmark::State& s) { convert<mk32s, mk32f>(s, mksConvert_32s32f); }
void cvt32sLoop(benchmark::State& s) {
  convert<mk32s, mk32f>(s, [](mk32s const* a, mk32f* b, int n) {
    for (int i = 0; i < n; ++i) b[i] = mk32f(a[i]);
  });
}
void cvt32f16sMk(benchmark::State& s) {
  convert<mk32f, mk16s>(s, [](mk32f const* a, mk16s* b, int n) { p8_ownmksCnvrt_32f16s_Sfs(a, b, n, 1, 1); });
}
void cvt32f16sLoop(benchmark::State& s) {
  convert<mk32f, mk16s>(s, [](mk32f const* a, mk16s* b, int n) {
    for (int i = 0; i < n; ++i) {
      const float x = std::min(a[i] * 0.5f, 32767.0f);
      const long v = std::lrintf(x);
      b[i] = mk16s(std::clamp(v, -32768L, 32767L));
    }
  });
}

const std::vector<int64_t> kBytes = {64,        256,     1 << 10, 4 << 10,  16 << 10, 64 << 10,
                                     256 << 10, 1 << 20, 4 << 20, 16 << 20, 64 << 20};
const std::vector<int64_t> kElements = {1 << 10, 16 << 10, 256 << 10, 4 << 20};

}  // namespace

int main(int argc, char** argv) {
  mkStaticInit();
  auto bytes = [](char const* name, void (*fn)(benchmark::State&)) {
    auto* b = benchmark::RegisterBenchmark(name, fn);
    for (int64_t n : kBytes) b->Arg(n);
  };
  auto elems = [](char const* name, void (*fn)(benchmark::State&)) {
    auto* b = benchmark::RegisterBenchmark(name, fn);
    for (int64_t n : kElements) b->Arg(n);
  };
  bytes("copy_alias/memcpy", copyLibc<kAliasOffset>);
  bytes("copy_alias/mk", copyMk<kAliasOffset>);
  bytes("copy_alias/w7", copyW7<kAliasOffset>);
  bytes("copy_apart/memcpy", copyLibc<kApartOffset>);
  bytes("copy_apart/mk", copyMk<kApartOffset>);
  bytes("copy_apart/w7", copyW7<kApartOffset>);
  bytes("set/memset", setLibc);
  bytes("set/mk", setMk);
  bytes("zero/memset", zeroLibc);
  bytes("zero/mk", zeroMk);
  elems("cvt16s32f/loop", cvt16sLoop);
  elems("cvt16s32f/mk", cvt16sMk);
  elems("cvt32s32f/loop", cvt32sLoop);
  elems("cvt32s32f/mk", cvt32sMk);
  elems("cvt32f16s_sfs/loop", cvt32f16sLoop);
  elems("cvt32f16s_sfs/p8", cvt32f16sMk);
  std::printf("build index %d (mk = the dispatched entry)\n", mkJumpIndexForMergedLibs);
  return benchratio::Main(argc, argv, std::vector<std::string>{"memcpy", "memset", "loop"});
}
