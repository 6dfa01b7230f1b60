// Magnitude, phase, min/max and threshold kernels against plain loops (std::hypot, std::atan2 and
// -O3 scalar loops) on 4096 and 1M elements. After the usual table it prints, per case, the
// ratio loop time / kernel time (above 1: the kernel is faster), with repetitions the median and
// the spread.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kernels/mksMagnitude.h"
#include "kernels/mksMinMax.h"
#include "kernels/mksThreshold.h"

namespace {

// Inputs for one length n, with n elements in every vector. g32 is the second operand of the
// MaxEvery cases, which copy it as their starting destination.
struct Data {
  std::vector<mk32fc> c32;
  std::vector<mk64fc> c64;
  std::vector<float> f32, g32, out32;
  std::vector<double> f64, out64;
};

// Builds the data for a length on first use and returns the cached set afterwards, so the kernel
// and the loop of a case work on identical numbers. Seeding with n makes the values repeatable
// from run to run. The reference stays valid when other lengths are added, because std::map does
// not move its elements. It is const, so cases that write in place must take a copy.
Data const& DataFor(int n) {
  static std::map<int, Data> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return it->second;
  Data& d = cache[n];
  std::mt19937 rng(n);
  std::uniform_real_distribution<float> u(-100.0f, 100.0f);
  d.c32.resize(n);
  d.c64.resize(n);
  d.f32.resize(n);
  d.g32.resize(n);
  d.out32.resize(n);
  d.f64.resize(n);
  d.out64.resize(n);
  for (int i = 0; i < n; ++i) {
    d.c32[i] = {u(rng), u(rng)};
    d.c64[i] = {u(rng), u(rng)};
    d.f32[i] = u(rng);
    d.g32[i] = u(rng);
    // Scaled to about -1e-9 to 1e-9, so that the 1e-10 level of the threshold cases falls inside
    // the range: roughly 55% of the values lie below it and get raised.
    d.f64[i] = u(rng) * 1e-11;
  }
  return d;
}

// ---- plain loops --------------------------------------------------------------------------------

[[gnu::noinline]] void LoopHypot32(mk32fc const* s, float* d, int n) {
  // std::hypot guards against overflow and underflow of the squares, so this baseline does more
  // than a bare sqrt(re * re + im * im).
  for (int i = 0; i < n; ++i) d[i] = std::hypot(s[i].re, s[i].im);
}
[[gnu::noinline]] void LoopHypot64(mk64fc const* s, double* d, int n) {
  for (int i = 0; i < n; ++i) d[i] = std::hypot(s[i].re, s[i].im);
}
// The imaginary part goes first, as atan2 takes y before x; results lie between -pi and pi.
[[gnu::noinline]] void LoopAtan2(mk32fc const* s, float* d, int n) {
  for (int i = 0; i < n; ++i) d[i] = std::atan2(s[i].im, s[i].re);
}
// Starts from s[0], so n must be at least 1. Keeping it out of line stops the compiler from
// merging the loop into the benchmark that calls it.
[[gnu::noinline]] float LoopMax(float const* s, int n) {
  float m = s[0];
  for (int i = 1; i < n; ++i) m = s[i] > m ? s[i] : m;
  return m;
}
[[gnu::noinline]] void LoopMinMax(float const* s, int n, float* lo, float* hi) {
  // The running extremes are locals, so nothing is stored through lo and hi until the end and the
  // compiler need not allow for them overlapping s.
  float a = s[0], b = s[0];
  for (int i = 1; i < n; ++i) {
    a = s[i] < a ? s[i] : a;
    b = s[i] > b ? s[i] : b;
  }
  *lo = a;
  *hi = b;
}
// Tracks only the position and reads the value back at the end. The strict comparison keeps the
// first of equal maxima: for {3, 7, 7} it returns 1.
[[gnu::noinline]] int LoopMaxIndx(float const* s, int n, float* m) {
  int at = 0;
  for (int i = 1; i < n; ++i)
    if (s[i] > s[at]) at = i;
  *m = s[at];
  return at;
}
// d is both an operand and the result, so its former contents are overwritten.
[[gnu::noinline]] void LoopMaxEvery(float const* s, float* d, int n) {
  for (int i = 0; i < n; ++i) d[i] = s[i] > d[i] ? s[i] : d[i];
}
// Raises whatever is not above the level: with 1e-10, 5e-11 becomes 1e-10 and 3e-10 stays. A NaN
// fails the comparison and is replaced by the level too.
[[gnu::noinline]] void LoopThresholdLT(double* d, int n, double level) {
  for (int i = 0; i < n; ++i) d[i] = d[i] > level ? d[i] : level;
}

// ---- cases --------------------------------------------------------------------------------------

void Magnitude32fc_kernel(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  // The output is allocated before the loop, so neither the allocation nor the building of the
  // data is timed.
  std::vector<float> out(st.range(0));
  for (auto _ : st) {
    mksMagnitude_32fc(d.c32.data(), out.data(), static_cast<int>(st.range(0)));
    // Makes the compiler assume that memory is read here, so the stores into out cannot be dropped
    // as unused.
    benchmark::ClobberMemory();
  }
}
void Magnitude32fc_loop(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  std::vector<float> out(st.range(0));
  for (auto _ : st) {
    LoopHypot32(d.c32.data(), out.data(), static_cast<int>(st.range(0)));
    benchmark::ClobberMemory();
  }
}
void Magnitude64fc_kernel(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  std::vector<double> out(st.range(0));
  for (auto _ : st) {
    mksMagnitude_64fc(d.c64.data(), out.data(), static_cast<int>(st.range(0)));
    benchmark::ClobberMemory();
  }
}
void Magnitude64fc_loop(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  std::vector<double> out(st.range(0));
  for (auto _ : st) {
    LoopHypot64(d.c64.data(), out.data(), static_cast<int>(st.range(0)));
    benchmark::ClobberMemory();
  }
}
void Phase32fc_kernel(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  std::vector<float> out(st.range(0));
  for (auto _ : st) {
    mksPhase_32fc(d.c32.data(), out.data(), static_cast<int>(st.range(0)));
    benchmark::ClobberMemory();
  }
}
void Phase32fc_loop(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  std::vector<float> out(st.range(0));
  for (auto _ : st) {
    LoopAtan2(d.c32.data(), out.data(), static_cast<int>(st.range(0)));
    benchmark::ClobberMemory();
  }
}
// The reductions return a single value instead of filling an array, so passing that value to
// DoNotOptimize is enough to keep the work alive.
void Max32f_kernel(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  float m;
  for (auto _ : st) {
    mksMax_32f(d.f32.data(), static_cast<int>(st.range(0)), &m);
    benchmark::DoNotOptimize(m);
  }
}
void Max32f_loop(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  // LoopMax has no side effects; if its result went unused, the call could be removed altogether.
  for (auto _ : st) benchmark::DoNotOptimize(LoopMax(d.f32.data(), static_cast<int>(st.range(0))));
}
void MinMax32f_kernel(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  float lo, hi;
  for (auto _ : st) {
    mksMinMax_32f(d.f32.data(), static_cast<int>(st.range(0)), &lo, &hi);
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
}
void MinMax32f_loop(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  float lo, hi;
  for (auto _ : st) {
    LoopMinMax(d.f32.data(), static_cast<int>(st.range(0)), &lo, &hi);
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
}
void MaxIndx32f_kernel(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  float m;
  int at;
  for (auto _ : st) {
    mksMaxIndx_32f(d.f32.data(), static_cast<int>(st.range(0)), &m, &at);
    // Only the index is consumed here; the maximum comes back through m as in the loop version.
    benchmark::DoNotOptimize(at);
  }
}
void MaxIndx32f_loop(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  float m;
  for (auto _ : st) benchmark::DoNotOptimize(LoopMaxIndx(d.f32.data(), static_cast<int>(st.range(0)), &m));
}
void MaxEvery32f_kernel(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  // The kernel works in place and the cached data is const, hence the copy. After the first pass
  // dst already holds the larger of each pair, so later passes repeat the same work without
  // changing a value. The loop case goes through the same states, which keeps the two comparable.
  std::vector<float> dst = d.g32;
  for (auto _ : st) {
    mksMaxEvery_32f_I(d.f32.data(), dst.data(), static_cast<int>(st.range(0)));
    benchmark::ClobberMemory();
  }
}
void MaxEvery32f_loop(benchmark::State& st) {
  Data const& d = DataFor(st.range(0));
  std::vector<float> dst = d.g32;
  for (auto _ : st) {
    LoopMaxEvery(d.f32.data(), dst.data(), static_cast<int>(st.range(0)));
    benchmark::ClobberMemory();
  }
}
void ThresholdLT64f_kernel(benchmark::State& st) {
  // A private copy, made once and then thresholded again and again. From the second pass on,
  // nothing lies below 1e-10 any more, so almost all of the timing is over settled data, in the
  // loop case as well.
  std::vector<double> v = DataFor(st.range(0)).f64;
  for (auto _ : st) {
    mksThreshold_LT_64f_I(v.data(), static_cast<int>(st.range(0)), 1e-10);
    benchmark::ClobberMemory();
  }
}
void ThresholdLT64f_loop(benchmark::State& st) {
  std::vector<double> v = DataFor(st.range(0)).f64;
  for (auto _ : st) {
    LoopThresholdLT(v.data(), static_cast<int>(st.range(0)), 1e-10);
    benchmark::ClobberMemory();
  }
}

// Named "<case>/<kernel|loop>/<size>" for the ratio table (bench/BenchRatio.h).
void registerAll() {
  // Pairs each kernel with its plain loop under one case name, so a new case needs its two
  // functions and one row here.
  const struct {
    char const* name;
    void (*kernel)(benchmark::State&);
    void (*loop)(benchmark::State&);
  } cases[] = {
      {"Magnitude32fc", Magnitude32fc_kernel, Magnitude32fc_loop},
      {"Magnitude64fc", Magnitude64fc_kernel, Magnitude64fc_loop},
      {"Phase32fc", Phase32fc_kernel, Phase32fc_loop},
      {"Max32f", Max32f_kernel, Max32f_loop},
      {"MinMax32f", MinMax32f_kernel, MinMax32f_loop},
      {"MaxIndx32f", MaxIndx32f_kernel, MaxIndx32f_loop},
      {"MaxEvery32f", MaxEvery32f_kernel, MaxEvery32f_loop},
      {"ThresholdLT64f", ThresholdLT64f_kernel, ThresholdLT64f_loop},
  };
  for (auto const& c : cases) {
    // Arg appends the size to the name, giving for example "Max32f/kernel/4096"; 1 << 20 is
    // 1048576 elements. Both halves of a pair need the same sizes, or a ratio would lack its
    // partner.
    benchmark::RegisterBenchmark((std::string(c.name) + "/kernel").c_str(), c.kernel)->Arg(4096)->Arg(1 << 20);
    benchmark::RegisterBenchmark((std::string(c.name) + "/loop").c_str(), c.loop)->Arg(4096)->Arg(1 << 20);
  }
}

}  // namespace

// The index must be set before the cases run, since it selects the form of the kernels: 3 with
// SSE4.1, otherwise 2 with SSSE3, otherwise 1. Registering only records the functions; they run
// inside benchratio::Main, where "loop" names the baseline of each ratio.
int main(int argc, char** argv) {
  // The form the start-up selection would pick on this processor.
  mkJumpIndexForMergedLibs = __builtin_cpu_supports("sse4.1") ? 3 : __builtin_cpu_supports("ssse3") ? 2 : 1;
  registerAll();
  return benchratio::Main(argc, argv, "loop");
}
