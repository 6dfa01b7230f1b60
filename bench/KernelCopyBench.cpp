// Copy, fill and clear against the C library, conversions against plain loops. After the runs a
// table of ratios is printed: baseline time / kernel time (1.0 = as fast, above 1.0 = faster).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kernels/mkCpu.h"
#include "kernels/mkMemory.h"
#include "kernels/mksConvert.h"
#include "kernels/mksCopy.h"

namespace {

struct Block {
  explicit Block(std::size_t bytes) : p(static_cast<mk8u*>(mkMalloc(int(bytes)))) {
    std::memset(p, 1, bytes);
  }
  ~Block() { mkFree(p); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  mk8u* p;
};

void setBytes(benchmark::State& s, std::size_t bytes) {
  s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(bytes));
}

void copyMk(benchmark::State& s) {
  const std::size_t n = std::size_t(s.range(0));
  Block a(n), b(n);
  for (auto _ : s) {
    mksCopy_32f(reinterpret_cast<mk32f*>(a.p), reinterpret_cast<mk32f*>(b.p), int(n / 4));
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}
void copyW7(benchmark::State& s) {
  const std::size_t n = std::size_t(s.range(0));
  Block a(n), b(n);
  for (auto _ : s) {
    w7_mksCopy_32f(reinterpret_cast<mk32f*>(a.p), reinterpret_cast<mk32f*>(b.p), int(n / 4));
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}
void copyLibc(benchmark::State& s) {
  const std::size_t n = std::size_t(s.range(0));
  Block a(n), b(n);
  for (auto _ : s) {
    std::memcpy(b.p, a.p, n);
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}
void setMk(benchmark::State& s) {
  const std::size_t n = std::size_t(s.range(0));
  Block b(n);
  for (auto _ : s) {
    mksSet_32f(1.0f, reinterpret_cast<mk32f*>(b.p), int(n / 4));
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}
void setLibc(benchmark::State& s) {
  const std::size_t n = std::size_t(s.range(0));
  Block b(n);
  for (auto _ : s) {
    std::memset(b.p, 0x3F, n);
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}
void zeroMk(benchmark::State& s) {
  const std::size_t n = std::size_t(s.range(0));
  Block b(n);
  for (auto _ : s) {
    mksZero_32f(reinterpret_cast<mk32f*>(b.p), int(n / 4));
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}
void zeroLibc(benchmark::State& s) {
  const std::size_t n = std::size_t(s.range(0));
  Block b(n);
  for (auto _ : s) {
    std::memset(b.p, 0, n);
    benchmark::ClobberMemory();
  }
  setBytes(s, n);
}

template <typename S, typename D, typename Kernel>
void convert(benchmark::State& s, Kernel kernel) {
  const int n = int(s.range(0));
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
  convert<mk16s, mk32f>(s, [](const mk16s* a, mk32f* b, int n) {
    for (int i = 0; i < n; ++i) b[i] = mk32f(a[i]);
  });
}
void cvt32sMk(benchmark::State& s) { convert<mk32s, mk32f>(s, mksConvert_32s32f); }
void cvt32sLoop(benchmark::State& s) {
  convert<mk32s, mk32f>(s, [](const mk32s* a, mk32f* b, int n) {
    for (int i = 0; i < n; ++i) b[i] = mk32f(a[i]);
  });
}
void cvt32f16sMk(benchmark::State& s) {
  convert<mk32f, mk16s>(s, [](const mk32f* a, mk16s* b, int n) {
    p8_ownmksCnvrt_32f16s_Sfs(a, b, n, 1, 1);
  });
}
void cvt32f16sLoop(benchmark::State& s) {
  convert<mk32f, mk16s>(s, [](const mk32f* a, mk16s* b, int n) {
    for (int i = 0; i < n; ++i) {
      const float x = std::min(a[i] * 0.5f, 32767.0f);
      const long v = std::lrintf(x);
      b[i] = mk16s(std::clamp(v, -32768L, 32767L));
    }
  });
}

const std::vector<int64_t> kBytes = {1 << 10, 4 << 10, 16 << 10, 64 << 10, 256 << 10, 1 << 20,
                                     4 << 20, 16 << 20, 64 << 20};
const std::vector<int64_t> kElements = {1 << 10, 16 << 10, 256 << 10, 4 << 20};

// Collects the time per iteration of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

void printRatios(const RatioReporter& rep, const char* title, const char* kernel,
                 const char* baseline, const std::vector<int64_t>& sizes) {
  std::printf("%-36s", title);
  for (int64_t n : sizes) {
    const auto k = rep.times.find(std::string(kernel) + "/" + std::to_string(n));
    const auto b = rep.times.find(std::string(baseline) + "/" + std::to_string(n));
    if (k == rep.times.end() || b == rep.times.end() || k->second <= 0) continue;
    std::printf(" %s:%.2f", n >= (1 << 20) ? (std::to_string(n >> 20) + "M").c_str()
                                           : (std::to_string(n >> 10) + "K").c_str(),
                b->second / k->second);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  mkStaticInit();
  auto bytes = [](const char* name, void (*fn)(benchmark::State&)) {
    auto* b = benchmark::RegisterBenchmark(name, fn);
    for (int64_t n : kBytes) b->Arg(n);
  };
  auto elems = [](const char* name, void (*fn)(benchmark::State&)) {
    auto* b = benchmark::RegisterBenchmark(name, fn);
    for (int64_t n : kElements) b->Arg(n);
  };
  bytes("copy_mk", copyMk);
  bytes("copy_w7", copyW7);
  bytes("copy_memcpy", copyLibc);
  bytes("set_mk", setMk);
  bytes("set_memset", setLibc);
  bytes("zero_mk", zeroMk);
  bytes("zero_memset", zeroLibc);
  elems("cvt16s32f_mk", cvt16sMk);
  elems("cvt16s32f_loop", cvt16sLoop);
  elems("cvt32s32f_mk", cvt32sMk);
  elems("cvt32s32f_loop", cvt32sLoop);
  elems("cvt32f16s_sfs_p8", cvt32f16sMk);
  elems("cvt32f16s_sfs_loop", cvt32f16sLoop);
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nRatios (baseline time / kernel time; build index %d):\n", mkJumpIndexForMergedLibs);
  printRatios(rep, "copy (entry) vs memcpy", "copy_mk", "copy_memcpy", kBytes);
  printRatios(rep, "copy (w7) vs memcpy", "copy_w7", "copy_memcpy", kBytes);
  printRatios(rep, "set vs memset", "set_mk", "set_memset", kBytes);
  printRatios(rep, "zero vs memset", "zero_mk", "zero_memset", kBytes);
  printRatios(rep, "16s->32f vs -O3 loop", "cvt16s32f_mk", "cvt16s32f_loop", kElements);
  printRatios(rep, "32s->32f vs -O3 loop", "cvt32s32f_mk", "cvt32s32f_loop", kElements);
  printRatios(rep, "32f->16s sfs vs -O3 loop", "cvt32f16s_sfs_p8", "cvt32f16s_sfs_loop", kElements);
  benchmark::Shutdown();
  return 0;
}
