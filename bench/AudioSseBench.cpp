// The audio vector routines that have callers, on 256 and 8192 floats, against a plain loop
// compiled with -O3 (which the compiler vectorises) and against Eigen's maps of the same
// operation. After the runs the ratios loop time / our time and eigen time / our time are
// printed (above 1: ours is faster). The arrays start on a 16-byte boundary plus one float, so the
// routines run their scalar heads as callers' arrays often make them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "audio/MAudioSse.h"
#include "bench/BenchRatio.h"

#if M_BENCH_EIGEN
#include <Eigen/Core>
#endif

namespace {

// Times the vector routines on float arrays and sets them against plain loops and, where
// M_BENCH_EIGEN is set, Eigen expressions. RegisterAll gives Register one Body per operation and
// contender; each benchmark run then builds its own Data and calls the Body repeatedly on it. The
// curve contenders evaluate polynomials at positions that start at kStart and advance by kStep,
// while the others read and write the Data arrays directly. The contender names "loop" and "eigen"
// are the baselines that main asks for.
struct Data {
  // The eight spare elements cover the one skipped by A(), B() and D(), and leave seven after the
  // last element used.
  explicit Data(int n) : a(n + 8), b(n + 8), d(n + 8), dd(n + 8) {
    for (int i = 0; i < n + 8; ++i) {
      a[i] = std::sin(0.01f * static_cast<float>(i));
      // b runs from 0.5 down to -0.38, so both signs occur.
      b[i] = 0.5f - static_cast<float>(i % 89) * 0.01f;
      d[i] = 0.25f;
    }
  }
  // Skipping one float leaves three to go before the next 16-byte boundary.
  float* A() { return a.data() + 1; }
  float* B() { return b.data() + 1; }
  float* D() { return d.data() + 1; }
  std::vector<float> a, b, d;
  // Positions for the Eigen curves, in double as in the other contenders; used from index 0,
  // without the one-float shift.
  std::vector<double> dd;
};

using Body = std::function<void(Data&, int)>;

// The body is copied into the registered lambda, which outlives this call. Every contender goes
// through the same std::function, so its call cost weighs equally on each, and shows most at 256
// elements.
void Register(char const* op, char const* contender, Body body) {
  std::string const name = std::string(op) + "/" + contender;
  benchmark::RegisterBenchmark(name.c_str(),
                               [body](benchmark::State& state) {
                                 int const n = static_cast<int>(state.range(0));
                                 // Fresh data for each run, so one contender's in-place changes
                                 // never reach another.
                                 Data data(n);
                                 for (auto _ : state) {
                                   body(data, n);
                                   benchmark::ClobberMemory();
                                 }
                               })
      ->Arg(256)
      ->Arg(8192);
}

// Coefficients run from the highest power down to the constant: at x = 0.5 this one gives 0.075 -
// 0.55 + 0.7 = 0.225.
double const kQuad[3] = {0.3, -1.1, 0.7};
double const kCubic[4] = {0.3, -1.1, 0.7, 0.1};
double const kFourth[5] = {-0.2, 0.3, -1.1, 0.7, 0.1};
// In order: offset, addend, factor and scale for t = sqrt(x * 1.0 + 0.2) * 0.5 + 0.1, the
// parameter at which the quadratic is then evaluated.
double const kSolve[4] = {0.1, 0.2, 1.0, 0.5};
// The step is a power of two, so the running sum stays exact here: 8192 points cover 0 up to, but
// not including, 1.
double const kStart = 0.0, kStep = 1.0 / 8192.0;

// Callers hand the coefficients over at run time: the loops must not fold them into constants.
double const* Runtime(double const* k) {
  benchmark::DoNotOptimize(k);
  return k;
}

// Positions and curve are computed in double and narrowed only when stored. Curve is a template
// parameter so that the compiler can inline it into the loop; a std::function here would add a
// call per element.
template <class Curve>
void PlainCurve(float* __restrict dst, int n, Curve curve) {
  double x = kStart;
  for (int i = 0; i < n; ++i) {
    dst[i] = static_cast<float>(curve(x));
    x = x + kStep;
  }
}

#if M_BENCH_EIGEN
using MapF = Eigen::Map<Eigen::ArrayXf>;
using MapD = Eigen::Map<Eigen::ArrayXd>;
#endif

void RegisterAll() {
  Register("GetMaxAbs", "ours", [](Data& x, int n) {
    float r;
    _asm_GetMaxAbs(x.A(), n, &r);
    // Without this the compiler could drop a result that nothing reads, and the loop version with
    // it.
    benchmark::DoNotOptimize(r);
  });
  Register("GetMaxAbs", "loop", [](Data& x, int n) {
    float const* __restrict s = x.A();
    float r = 0.0f;
    // Starting from 0 suits absolute values, which are never below it, and makes an empty array
    // give 0.
    for (int i = 0; i < n; ++i) r = std::fmax(r, std::fabs(s[i]));
    benchmark::DoNotOptimize(r);
  });
  Register("GetSum", "ours", [](Data& x, int n) {
    float r;
    _asm_GetSum(x.A(), n, &r);
    benchmark::DoNotOptimize(r);
  });
  Register("GetSum", "loop", [](Data& x, int n) {
    float const* __restrict s = x.A();
    float r = 0.0f;
    // Each addition depends on the one before, and strict floating-point rules forbid reordering
    // them, which limits what vectorising can do.
    for (int i = 0; i < n; ++i) r += s[i];
    benchmark::DoNotOptimize(r);
  });
  // Works in place on the first source: after one pass the values already lie within the limits,
  // and later passes leave them unchanged.
  Register("Limit", "ours", [](Data& x, int n) { _asm_Limit(x.A(), n, -0.5f, 0.5f); });
  Register("Limit", "loop", [](Data& x, int n) {
    float* __restrict d = x.A();
    for (int i = 0; i < n; ++i) d[i] = std::fmin(std::fmax(d[i], -0.5f), 0.5f);
  });
  // The factor is barely above 1 because the result feeds the next pass: after a million passes
  // 0.25 has only grown to about 0.28.
  Register("MultiplySrc", "ours", [](Data& x, int n) { _asm_MultiplySrc(x.D(), n, 1.0000001f); });
  Register("MultiplySrc", "loop", [](Data& x, int n) {
    float* __restrict d = x.D();
    for (int i = 0; i < n; ++i) d[i] *= 1.0000001f;
  });
  Register("MultiplySrcDst", "ours", [](Data& x, int n) { _asm_MultiplySrcDst(x.D(), x.A(), n, 0.7f); });
  Register("MultiplySrcDst", "loop", [](Data& x, int n) {
    float* __restrict d = x.D();
    float const* __restrict s = x.A();
    for (int i = 0; i < n; ++i) d[i] = s[i] * 0.7f;
  });
  Register("MultiplyAddSrcDst", "ours", [](Data& x, int n) { _asm_MultiplyAddSrcDst(x.D(), x.A(), n, 1e-3f); });
  Register("MultiplyAddSrcDst", "loop", [](Data& x, int n) {
    float* __restrict d = x.D();
    float const* __restrict s = x.A();
    for (int i = 0; i < n; ++i) d[i] = s[i] * 1e-3f + d[i];
  });
  Register("MultiplyAndAddArrays", "ours",
           [](Data& x, int n) { _asm_MultiplyAndAddArrays(x.D(), x.A(), 0.5f, x.B(), 0.25f, n); });
  Register("MultiplyAndAddArrays", "loop", [](Data& x, int n) {
    float* __restrict d = x.D();
    float const* __restrict a = x.A();
    float const* __restrict b = x.B();
    for (int i = 0; i < n; ++i) d[i] = a[i] * 0.5f + b[i] * 0.25f;
  });
  Register("QuadraticFloat", "ours",
           [](Data& x, int n) { _asm_InterpolationQuadraticFloat(kQuad, x.D(), &kStart, &kStep, n); });
  Register("QuadraticFloat", "loop", [](Data& x, int n) {
    double const* k = Runtime(kQuad);
    // The grouping decides the rounding: linear and constant terms first, then the square. The
    // Eigen form below groups its terms the same way.
    PlainCurve(x.D(), n, [k](double v) { return ((v * k[1]) + k[2]) + (v * v) * k[0]; });
  });
  Register("CubicFloat", "ours",
           [](Data& x, int n) { _asm_InterpolationCubicFloat(kCubic, x.D(), &kStart, &kStep, n); });
  Register("CubicFloat", "loop", [](Data& x, int n) {
    double const* k = Runtime(kCubic);
    PlainCurve(x.D(), n, [k](double v) {
      double const v2 = v * v, v3 = v2 * v;
      return (((v * k[2]) + k[3]) + v3 * k[0]) + v2 * k[1];
    });
  });
  Register("FourthOrderFloat", "ours",
           [](Data& x, int n) { _asm_InterpolationFourthOrderFloat(kFourth, x.D(), &kStart, &kStep, n); });
  Register("FourthOrderFloat", "loop", [](Data& x, int n) {
    double const* k = Runtime(kFourth);
    PlainCurve(x.D(), n, [k](double v) {
      double const v2 = v * v, v3 = v2 * v;
      return ((((v * k[3]) + k[4]) + v2 * k[2]) + (v3 * v) * k[0]) + v3 * k[1];
    });
  });
  Register("BezierFloat", "ours",
           [](Data& x, int n) { _asm_InterpolationBezierQuadraticFloat(kQuad, kSolve, x.D(), &kStart, &kStep, n); });
  Register("BezierFloat", "loop", [](Data& x, int n) {
    double const* k = Runtime(kQuad);
    double const* r = Runtime(kSolve);
    PlainCurve(x.D(), n, [k, r](double v) {
      double u = v * r[2] + r[1];
      // Written as a negated comparison so that NaN also becomes 0 before the square root. With
      // these constants u is at least 0.2, so the clamp does not take effect.
      if (!(u > 0.0)) u = 0.0;
      // At v = 0, u is 0.2 and t is about 0.3236, which puts the curve at about 0.375.
      double const t = std::sqrt(u) * r[3] + r[0];
      return ((t * k[1]) + k[2]) + (t * t) * k[0];
    });
  });
#if M_BENCH_EIGEN
  Register("GetMaxAbs", "eigen", [](Data& x, int n) { benchmark::DoNotOptimize(MapF(x.A(), n).abs().maxCoeff()); });
  Register("GetSum", "eigen", [](Data& x, int n) { benchmark::DoNotOptimize(MapF(x.A(), n).sum()); });
  Register("Limit", "eigen", [](Data& x, int n) {
    // A Map is a view of the existing floats, so assigning to it writes straight into the array.
    MapF d(x.A(), n);
    d = d.max(-0.5f).min(0.5f);
  });
  Register("MultiplySrc", "eigen", [](Data& x, int n) { MapF(x.D(), n) *= 1.0000001f; });
  Register("MultiplySrcDst", "eigen", [](Data& x, int n) { MapF(x.D(), n) = MapF(x.A(), n) * 0.7f; });
  Register("MultiplyAddSrcDst", "eigen", [](Data& x, int n) { MapF(x.D(), n) += MapF(x.A(), n) * 1e-3f; });
  Register("MultiplyAndAddArrays", "eigen",
           [](Data& x, int n) { MapF(x.D(), n) = MapF(x.A(), n) * 0.5f + MapF(x.B(), n) * 0.25f; });
  // Eigen has no running sum of steps: the positions come from LinSpaced, close to the same.
  auto positions = [](Data& x, int n) {
    MapD p(x.dd.data(), n);
    // LinSpaced includes its end point, hence n - 1 steps: 256 points end at 255/8192. This runs
    // in every timed iteration, as the other contenders also generate their positions each time.
    p = Eigen::ArrayXd::LinSpaced(n, kStart, kStart + (n - 1) * kStep);
    return p;
  };
  // positions is captured by value since it is local to RegisterAll and gone by the time the
  // benchmarks run. The Map it returns copies only a pointer and a size, and stays valid as long
  // as x.
  Register("QuadraticFloat", "eigen", [positions](Data& x, int n) {
    MapD v = positions(x, n);
    MapF(x.D(), n) = (((v * kQuad[1]) + kQuad[2]) + (v * v) * kQuad[0]).cast<float>();
  });
  Register("CubicFloat", "eigen", [positions](Data& x, int n) {
    MapD v = positions(x, n);
    MapF(x.D(), n) = ((((v * kCubic[2]) + kCubic[3]) + v * v * v * kCubic[0]) + v * v * kCubic[1]).cast<float>();
  });
  Register("FourthOrderFloat", "eigen", [positions](Data& x, int n) {
    MapD v = positions(x, n);
    MapF(x.D(), n) =
        (((((v * kFourth[3]) + kFourth[4]) + v * v * kFourth[2]) + v * v * v * v * kFourth[0]) + v * v * v * kFourth[1])
            .cast<float>();
  });
  Register("BezierFloat", "eigen", [positions](Data& x, int n) {
    MapD v = positions(x, n);
    // The explicit array type evaluates t once and stores it; with auto it would remain an
    // expression, and the square root would be recomputed at each of its three uses below.
    Eigen::ArrayXd const t = (v * kSolve[2] + kSolve[1]).max(0.0).sqrt() * kSolve[3] + kSolve[0];
    MapF(x.D(), n) = (((t * kQuad[1]) + kQuad[2]) + (t * t) * kQuad[0]).cast<float>();
  });
#endif
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  // Baselines are not listed as contenders, so each table has lines only for "ours". Without Eigen
  // the second table prints just its heading.
  return benchratio::Main(argc, argv, std::vector<std::string>{"loop", "eigen"});
}
