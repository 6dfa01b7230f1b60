// Vector math against glibc's scalar loops and SLEEF's SSE4 vector functions on 4096 elements.
// After the runs a table prints each form's speed-up over the scalar loop and over SLEEF.
#include "kernels/vmath/VMathInvSqrt.h"
#include "kernels/vmath/VMathSinCos.h"

#include "bench/VMathBenchSupport.h"

#include <sleef.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using vmathbench::kN;
using vmathbench::runUnary;

// The fixed seed gives every run the same numbers, so all contenders for a routine are timed on
// identical data. lo and hi bound the magnitude; with signs set, one extra random bit per element
// decides whether it is negated. So (1.0, 1e4, true) yields values from -1e4 to -1 and from 1 to
// 1e4, with nothing near zero between them.
template <class T>
std::vector<T> makeInput(double lo, double hi, bool signs) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<T> v(kN);
  for (T& x : v) x = static_cast<T>((signs && (rng() & 1)) ? -u(rng) : u(rng));
  return v;
}

M_SCALAR_LOOP void invLoop(double const* x, double* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = 1.0 / x[i];
}
// std::sqrt picks its float overload here, so the baseline works in single precision like the
// forms it is set against.
M_SCALAR_LOOP void sqrtfLoop(float const* x, float* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = std::sqrt(x[i]);
}
// Computes the sine alone, half of what the SinCos forms deliver, so a speed-up over this loop
// compares unequal work.
M_SCALAR_LOOP void sinfLoop(float const* x, float* s, int n) {
  for (int i = 0; i < n; ++i) s[i] = std::sin(x[i]);
}
// One call fills both outputs, which makes this the like-for-like baseline; sincosf and sincos are
// GNU extensions of the C library.
M_SCALAR_LOOP void sincosfLoop(float const* x, float* s, float* c, int n) {
  for (int i = 0; i < n; ++i) sincosf(x[i], &s[i], &c[i]);
}
M_SCALAR_LOOP void sinLoop(double const* x, double* s, int n) {
  for (int i = 0; i < n; ++i) s[i] = std::sin(x[i]);
}
M_SCALAR_LOOP void sincosLoop(double const* x, double* s, double* c, int n) {
  for (int i = 0; i < n; ++i) sincos(x[i], &s[i], &c[i]);
}

// Four floats per step with no tail loop: n must be a multiple of 4, or the last step reads and
// writes past the arrays. kN = 4096 gives exactly 1024 steps. In SLEEF's names u05 and u10 state
// the error bound, 0.5 and 1.0 ULP.
void sleefSqrtf(float const* x, float* y, int n) {
  for (int i = 0; i < n; i += 4) _mm_storeu_ps(y + i, Sleef_sqrtf4_u05sse4(_mm_loadu_ps(x + i)));
}
void sleefSinCosf(float const* x, float* s, float* c, int n) {
  for (int i = 0; i < n; i += 4) {
    // SLEEF returns both results as a pair, the sine in x and the cosine in y.
    const Sleef___m128_2 r = Sleef_sincosf4_u10sse4(_mm_loadu_ps(x + i));
    _mm_storeu_ps(s + i, r.x);
    _mm_storeu_ps(c + i, r.y);
  }
}
// Only two doubles fit a vector, so the same array takes 2048 steps and n must be even.
void sleefSinCos(double const* x, double* s, double* c, int n) {
  for (int i = 0; i < n; i += 2) {
    const Sleef___m128d_2 r = Sleef_sincosd2_u10sse4(_mm_loadu_pd(x + i));
    _mm_storeu_pd(s + i, r.x);
    _mm_storeu_pd(c + i, r.y);
  }
}

// Counterpart of runUnary for routines with two outputs. The outputs are allocated before the
// timed loop, and both pointers are handed to DoNotOptimize so that neither store can be dropped.
// An item is one sine and cosine pair, not two results.
template <class T, class Fn>
void runSinCos(benchmark::State& state, Fn fn, std::vector<T> const& x) {
  std::vector<T> s(kN), c(kN);
  for (auto _ : state) {
    fn(x.data(), s.data(), c.data(), kN);
    benchmark::DoNotOptimize(s.data());
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kN);
}

// The inputs have static storage and are filled before main starts, so generating them is never
// timed and the lambdas below can use them without a capture. Inputs to the reciprocal stay at
// least 1 in magnitude, so no division by zero occurs.
const std::vector<double> kInvInput = makeInput<double>(1.0, 1e4, true);
// No signs here: a negative input would turn the root into NaN.
const std::vector<float> kSqrtInput = makeInput<float>(0.0, 1e4, false);
// From -10 to 10 is a little over three periods, so large-argument reduction is not exercised. The
// double set below repeats the same draws, since seed and bounds are equal; only the rounding to
// float differs.
const std::vector<float> kSin32Input = makeInput<float>(0.0, 10.0, true);
const std::vector<double> kSin64Input = makeInput<double>(0.0, 10.0, true);

// The part before the slash must match a routine listed in main and the part after it a form or a
// column's contender, because the table finds its times by the joined name. A form without times
// loses its row; a missing contender prints as "-", as SLEEF does for Inv_64f.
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
  RegisterBenchmark("SinCos_32f/w7", [](auto& s) { runSinCos(s, w7_mksSinCos_32f_A24, kSin32Input); });
  RegisterBenchmark("SinCos_32f/v8", [](auto& s) { runSinCos(s, v8_mksSinCos_32f_A24, kSin32Input); });
  RegisterBenchmark("SinCos_32f/p8", [](auto& s) { runSinCos(s, p8_mksSinCos_32f_A24, kSin32Input); });

  RegisterBenchmark("SinCos_64f/loop", [](auto& s) { runSinCos(s, sincosLoop, kSin64Input); });
  RegisterBenchmark("SinCos_64f/sinloop", [](auto& s) { runUnary(s, sinLoop, kSin64Input); });
  RegisterBenchmark("SinCos_64f/sleef", [](auto& s) { runSinCos(s, sleefSinCos, kSin64Input); });
  RegisterBenchmark("SinCos_64f/w7", [](auto& s) { runSinCos(s, w7_mksSinCos_64f_A53, kSin64Input); });
  RegisterBenchmark("SinCos_64f/v8", [](auto& s) { runSinCos(s, v8_mksSinCos_64f_A53, kSin64Input); });
  RegisterBenchmark("SinCos_64f/p8", [](auto& s) { runSinCos(s, p8_mksSinCos_64f_A53, kSin64Input); });
}

}  // namespace

int main(int argc, char** argv) {
  // The third number is a column's width, to which the table adds 12 characters for the range, so
  // 14 makes 26. The sin-only column is filled just for the two SinCos routines.
  return vmathbench::runWithSpeedUps(
      argc, argv, registerAll, {"Inv_64f", "Sqrt_32f", "SinCos_32f", "SinCos_64f"},
      {{"scalar loop", "loop", 14}, {"sin-only loop", "sinloop", 14}, {"SLEEF", "sleef", 10}});
}
