// Power, power by a constant, exponential and decimal logarithm against glibc's scalar loops and
// SLEEF's SSE4 vector functions on 4096 elements. After the runs a table prints each form's
// speed-up over the scalar loop and over SLEEF.
#include "kernels/vmath/VMathExp.h"
#include "kernels/vmath/VMathLog10.h"
#include "kernels/vmath/VMathPow.h"

#include "bench/VMathBenchSupport.h"

#include <sleef.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using vmathbench::kN;
using vmathbench::runUnary;
// Shared by the scalar loop, the SLEEF loop and powxOf, so all contenders raise to the same power;
// changing it here changes it for each of them.
constexpr float kPowxExponent = 2.5f;

std::vector<float> makeInput(double lo, double hi, bool logScale, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(logScale ? std::log(lo) : lo, logScale ? std::log(hi) : hi);
  std::vector<float> v(kN);
  for (float& x : v) x = static_cast<float>(logScale ? std::exp(u(rng)) : u(rng));
  return v;
}

// Takes a separate exponent for each element, unlike powxfLoop below, whose exponent is a
// compile-time constant.
M_SCALAR_LOOP void powfLoop(float const* x, float const* y, float* r, int n) {
  for (int i = 0; i < n; ++i) r[i] = powf(x[i], y[i]);
}
M_SCALAR_LOOP void powxfLoop(float const* x, float* r, int n) {
  for (int i = 0; i < n; ++i) r[i] = powf(x[i], kPowxExponent);
}
M_SCALAR_LOOP void expfLoop(float const* x, float* r, int n) {
  for (int i = 0; i < n; ++i) r[i] = expf(x[i]);
}
M_SCALAR_LOOP void log10fLoop(float const* x, float* r, int n) {
  for (int i = 0; i < n; ++i) r[i] = log10f(x[i]);
}

// Works in whole vectors of four without a tail, as the three loops below do, so n must be a
// multiple of 4; kN is.
void sleefPow(float const* x, float const* y, float* r, int n) {
  for (int i = 0; i < n; i += 4) _mm_storeu_ps(r + i, Sleef_powf4_u10sse4(_mm_loadu_ps(x + i), _mm_loadu_ps(y + i)));
}
void sleefPowx(float const* x, float* r, int n) {
  // The exponent is spread over the four lanes once, outside the loop, so this contender also
  // profits from its being constant.
  const __m128 y = _mm_set1_ps(kPowxExponent);
  for (int i = 0; i < n; i += 4) _mm_storeu_ps(r + i, Sleef_powf4_u10sse4(_mm_loadu_ps(x + i), y));
}
void sleefExp(float const* x, float* r, int n) {
  for (int i = 0; i < n; i += 4) _mm_storeu_ps(r + i, Sleef_expf4_u10sse4(_mm_loadu_ps(x + i)));
}
void sleefLog10(float const* x, float* r, int n) {
  for (int i = 0; i < n; i += 4) _mm_storeu_ps(r + i, Sleef_log10f4_u10sse4(_mm_loadu_ps(x + i)));
}

// Same loop as runUnary but with two inputs, both of which must hold at least kN elements.
// ClobberMemory makes the compiler treat the results as read, so each iteration has to write them.
template <class Fn>
void runBinary(benchmark::State& state, Fn fn, std::vector<float> const& a, std::vector<float> const& b) {
  std::vector<float> y(kN);
  for (auto _ : state) {
    fn(a.data(), b.data(), y.data(), kN);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kN);
}

// Bases and exponents use different seeds: equal seeds would pair small bases with small exponents
// and large with large. The extremes are 100^10 = 1e20 and 100^-10 = 1e-20, so no result overflows
// or becomes subnormal in float.
const std::vector<float> kBases = makeInput(0.01, 100.0, true, 5);
const std::vector<float> kExponents = makeInput(-10.0, 10.0, false, 6);
// e^80 is about 5.5e34 and e^-80 about 1.8e-35, both normal floats, so the timing leaves out
// overflow and underflow handling.
const std::vector<float> kExpInput = makeInput(-80.0, 80.0, false, 7);
// The log scale matters here: a linear draw up to 1e30 would leave nearly all values within the
// top two decades, while this one spreads the logarithms evenly from -30 to 30.
const std::vector<float> kLogInput = makeInput(1e-30, 1e30, true, 8);

// Adapts a form that takes the exponent as its second argument to the (input, output, count) call
// runUnary makes. fn is captured by value, so the returned lambda stays valid after this function
// ends. The wrapper is entered once per array, not per element, so its cost is spread over 4096
// results.
template <class Fn>
auto powxOf(Fn fn) {
  return [fn](float const* x, float* r, int n) { fn(x, kPowxExponent, r, n); };
}

// runWithSpeedUps calls this after benchmark::Initialize and later looks the times up by these
// names, so a renamed routine must be renamed in main too.
void registerAll() {
  using benchmark::RegisterBenchmark;
  RegisterBenchmark("Pow_32f/loop", [](auto& s) { runBinary(s, powfLoop, kBases, kExponents); });
  RegisterBenchmark("Pow_32f/sleef", [](auto& s) { runBinary(s, sleefPow, kBases, kExponents); });
  RegisterBenchmark("Pow_32f/w7", [](auto& s) { runBinary(s, w7_mksPow_32f_A24, kBases, kExponents); });
  RegisterBenchmark("Pow_32f/v8", [](auto& s) { runBinary(s, v8_mksPow_32f_A24, kBases, kExponents); });
  RegisterBenchmark("Pow_32f/p8", [](auto& s) { runBinary(s, p8_mksPow_32f_A24, kBases, kExponents); });

  // Uses the same bases as Pow_32f, so the two routines' times show what a fixed exponent saves.
  RegisterBenchmark("Powx_32f/loop", [](auto& s) { runUnary(s, powxfLoop, kBases); });
  RegisterBenchmark("Powx_32f/sleef", [](auto& s) { runUnary(s, sleefPowx, kBases); });
  RegisterBenchmark("Powx_32f/w7", [](auto& s) { runUnary(s, powxOf(w7_mksPowx_32f_A24), kBases); });
  RegisterBenchmark("Powx_32f/v8", [](auto& s) { runUnary(s, powxOf(v8_mksPowx_32f_A24), kBases); });
  RegisterBenchmark("Powx_32f/p8", [](auto& s) { runUnary(s, powxOf(p8_mksPowx_32f_A24), kBases); });

  RegisterBenchmark("Exp_32f/loop", [](auto& s) { runUnary(s, expfLoop, kExpInput); });
  RegisterBenchmark("Exp_32f/sleef", [](auto& s) { runUnary(s, sleefExp, kExpInput); });
  RegisterBenchmark("Exp_32f/w7", [](auto& s) { runUnary(s, w7_mksExp_32f_A24, kExpInput); });
  RegisterBenchmark("Exp_32f/v8", [](auto& s) { runUnary(s, v8_mksExp_32f_A24, kExpInput); });
  RegisterBenchmark("Exp_32f/p8", [](auto& s) { runUnary(s, p8_mksExp_32f_A24, kExpInput); });

  RegisterBenchmark("Log10_32f/loop", [](auto& s) { runUnary(s, log10fLoop, kLogInput); });
  RegisterBenchmark("Log10_32f/sleef", [](auto& s) { runUnary(s, sleefLog10, kLogInput); });
  RegisterBenchmark("Log10_32f/w7", [](auto& s) { runUnary(s, w7_mksLog10_32f_A24, kLogInput); });
  RegisterBenchmark("Log10_32f/v8", [](auto& s) { runUnary(s, v8_mksLog10_32f_A24, kLogInput); });
  RegisterBenchmark("Log10_32f/p8", [](auto& s) { runUnary(s, p8_mksLog10_32f_A24, kLogInput); });
}

}  // namespace

int main(int argc, char** argv) {
  // Every routine here has both a loop and a SLEEF entry, so a "-" in the table means that
  // benchmark did not run, for instance because a filter on the command line excluded it.
  return vmathbench::runWithSpeedUps(argc, argv, registerAll, {"Pow_32f", "Powx_32f", "Exp_32f", "Log10_32f"},
                                     {{"scalar loop", "loop", 14}, {"SLEEF", "sleef", 10}});
}
