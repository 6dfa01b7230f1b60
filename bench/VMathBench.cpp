// Vector math against glibc's scalar loops and SLEEF's SSE4 vector functions on 4096 elements.
// After the runs a table prints each form's speed-up over the scalar loop and over SLEEF.
#include <benchmark/benchmark.h>

#include "kernels/VMathInvSqrt.h"
#include "kernels/VMathSinCos.h"

#include <sleef.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kN = 4096;

template <class T>
std::vector<T> makeInput(double lo, double hi, bool signs) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<T> v(kN);
  for (T& x : v)
    x = static_cast<T>((signs && (rng() & 1)) ? -u(rng) : u(rng));
  return v;
}

// The scalar baselines stay scalar: one libm call or one division per element.
#define M_SCALAR_LOOP __attribute__((noinline, optimize("no-tree-vectorize")))

M_SCALAR_LOOP void invLoop(const double* x, double* y, int n) {
  for (int i = 0; i < n; ++i)
    y[i] = 1.0 / x[i];
}
M_SCALAR_LOOP void sqrtfLoop(const float* x, float* y, int n) {
  for (int i = 0; i < n; ++i)
    y[i] = std::sqrt(x[i]);
}
M_SCALAR_LOOP void sinfLoop(const float* x, float* s, int n) {
  for (int i = 0; i < n; ++i)
    s[i] = std::sin(x[i]);
}
M_SCALAR_LOOP void sincosfLoop(const float* x, float* s, float* c, int n) {
  for (int i = 0; i < n; ++i)
    sincosf(x[i], &s[i], &c[i]);
}
M_SCALAR_LOOP void sinLoop(const double* x, double* s, int n) {
  for (int i = 0; i < n; ++i)
    s[i] = std::sin(x[i]);
}
M_SCALAR_LOOP void sincosLoop(const double* x, double* s, double* c, int n) {
  for (int i = 0; i < n; ++i)
    sincos(x[i], &s[i], &c[i]);
}

void sleefSqrtf(const float* x, float* y, int n) {
  for (int i = 0; i < n; i += 4)
    _mm_storeu_ps(y + i, Sleef_sqrtf4_u05sse4(_mm_loadu_ps(x + i)));
}
void sleefSinCosf(const float* x, float* s, float* c, int n) {
  for (int i = 0; i < n; i += 4) {
    const Sleef___m128_2 r = Sleef_sincosf4_u10sse4(_mm_loadu_ps(x + i));
    _mm_storeu_ps(s + i, r.x);
    _mm_storeu_ps(c + i, r.y);
  }
}
void sleefSinCos(const double* x, double* s, double* c, int n) {
  for (int i = 0; i < n; i += 2) {
    const Sleef___m128d_2 r = Sleef_sincosd2_u10sse4(_mm_loadu_pd(x + i));
    _mm_storeu_pd(s + i, r.x);
    _mm_storeu_pd(c + i, r.y);
  }
}

template <class T, class Fn>
void runUnary(benchmark::State& state, Fn fn, const std::vector<T>& x) {
  std::vector<T> y(kN);
  for (auto _ : state) {
    fn(x.data(), y.data(), kN);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kN);
}

template <class T, class Fn>
void runSinCos(benchmark::State& state, Fn fn, const std::vector<T>& x) {
  std::vector<T> s(kN), c(kN);
  for (auto _ : state) {
    fn(x.data(), s.data(), c.data(), kN);
    benchmark::DoNotOptimize(s.data());
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kN);
}

const std::vector<double> kInvInput = makeInput<double>(1.0, 1e4, true);
const std::vector<float> kSqrtInput = makeInput<float>(0.0, 1e4, false);
const std::vector<float> kSin32Input = makeInput<float>(0.0, 10.0, true);
const std::vector<double> kSin64Input = makeInput<double>(0.0, 10.0, true);

void registerAll() {
  using benchmark::RegisterBenchmark;
  RegisterBenchmark("Inv_64f/loop", [](auto& s) { runUnary(s, invLoop, kInvInput); });
  RegisterBenchmark("Inv_64f/w7", [](auto& s) { runUnary(s, w7_mksInv_64f_A53, kInvInput); });
  RegisterBenchmark("Inv_64f/v8", [](auto& s) { runUnary(s, v8_mksInv_64f_A53, kInvInput); });
  RegisterBenchmark("Inv_64f/p8", [](auto& s) { runUnary(s, p8_mksInv_64f_A53, kInvInput); });

  RegisterBenchmark("Sqrt_32f/loop", [](auto& s) { runUnary(s, sqrtfLoop, kSqrtInput); });
  RegisterBenchmark("Sqrt_32f/sleef", [](auto& s) { runUnary(s, sleefSqrtf, kSqrtInput); });
  RegisterBenchmark("Sqrt_32f/w7", [](auto& s) { runUnary(s, w7_mksSqrt_32f_A24, kSqrtInput); });
  RegisterBenchmark("Sqrt_32f/v8", [](auto& s) { runUnary(s, v8_mksSqrt_32f_A24, kSqrtInput); });
  RegisterBenchmark("Sqrt_32f/p8", [](auto& s) { runUnary(s, p8_mksSqrt_32f_A24, kSqrtInput); });

  RegisterBenchmark("SinCos_32f/loop", [](auto& s) { runSinCos(s, sincosfLoop, kSin32Input); });
  RegisterBenchmark("SinCos_32f/sinloop", [](auto& s) { runUnary(s, sinfLoop, kSin32Input); });
  RegisterBenchmark("SinCos_32f/sleef", [](auto& s) { runSinCos(s, sleefSinCosf, kSin32Input); });
  RegisterBenchmark("SinCos_32f/w7",
                    [](auto& s) { runSinCos(s, w7_mksSinCos_32f_A24, kSin32Input); });
  RegisterBenchmark("SinCos_32f/v8",
                    [](auto& s) { runSinCos(s, v8_mksSinCos_32f_A24, kSin32Input); });
  RegisterBenchmark("SinCos_32f/p8",
                    [](auto& s) { runSinCos(s, p8_mksSinCos_32f_A24, kSin32Input); });

  RegisterBenchmark("SinCos_64f/loop", [](auto& s) { runSinCos(s, sincosLoop, kSin64Input); });
  RegisterBenchmark("SinCos_64f/sinloop", [](auto& s) { runUnary(s, sinLoop, kSin64Input); });
  RegisterBenchmark("SinCos_64f/sleef", [](auto& s) { runSinCos(s, sleefSinCos, kSin64Input); });
  RegisterBenchmark("SinCos_64f/w7",
                    [](auto& s) { runSinCos(s, w7_mksSinCos_64f_A53, kSin64Input); });
  RegisterBenchmark("SinCos_64f/v8",
                    [](auto& s) { runSinCos(s, v8_mksSinCos_64f_A53, kSin64Input); });
  RegisterBenchmark("SinCos_64f/p8",
                    [](auto& s) { runSinCos(s, p8_mksSinCos_64f_A53, kSin64Input); });
}

// Keeps, per benchmark, the least CPU time per iteration over its repetitions (the least
// disturbed by other load) for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration)
        continue;
      const std::string name = r.run_name.function_name;
      const double t = r.GetAdjustedCPUTime();
      const auto it = times.find(name);
      if (it == times.end() || t < it->second)
        times[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  registerAll();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nSpeed-up on %d elements (CPU time of the other / ours, best of the repetitions; "
              "> 1 is faster):\n",
              kN);
  std::printf("%-12s %-5s %14s %14s %10s\n", "routine", "form", "scalar loop", "sin-only loop",
              "SLEEF");
  for (const char* routine : {"Inv_64f", "Sqrt_32f", "SinCos_32f", "SinCos_64f"}) {
    const std::string base(routine);
    auto time = [&](const char* what) {
      const auto it = reporter.times.find(base + "/" + what);
      return it == reporter.times.end() ? 0.0 : it->second;
    };
    for (const char* form : {"w7", "v8", "p8"}) {
      const double ours = time(form);
      if (ours <= 0)
        continue;
      auto ratio = [&](const char* other) {
        const double t = time(other);
        return t > 0 ? t / ours : NAN;
      };
      std::printf("%-12s %-5s %14.2f %14.2f %10.2f\n", routine, form, ratio("loop"),
                  ratio("sinloop"), ratio("sleef"));
    }
  }
  benchmark::Shutdown();
  return 0;
}
