// IIR filters in every form against plain scalar filter loops compiled with -O3: a 4-biquad
// cascade through mksIIR_32f ("20II") and mksIIR64f_32f ("81II") against a transposed-direct-form-
// II biquad loop, and a filter of order 8 ("10II", "71II") against a direct-form loop, each
// baseline in the precision of the taps.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "kernels/iir/IIRKernels.h"
#include "kernels/iir/mksIIR.h"

namespace {

constexpr int kBiquads = 4;

std::vector<double> lowPassTaps(int numBq) {
  std::vector<double> t;
  for (int j = 0; j < numBq; ++j) {
    const double w = 2 * M_PI * (0.05 + 0.03 * j), alpha = std::sin(w) / 1.4, c = std::cos(w);
    t.insert(t.end(), {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha});
  }
  return t;
}

std::vector<float> input(int n) {
  std::vector<float> x(n);
  unsigned s = 12345;
  for (float& v : x) {
    s = s * 1664525u + 1013904223u;
    v = float(int(s >> 8) - (1 << 23)) / float(1 << 23);
  }
  return x;
}

// Baseline: the cascade one sample at a time, each biquad in transposed direct form II.
template <class T>
struct PlainCascade {
  std::vector<T> b0, b1, b2, a1, a2, d0, d1;
  explicit PlainCascade(const std::vector<double>& t) {
    for (std::size_t j = 0; j < t.size() / 6; ++j) {
      const double* q = &t[6 * j];
      b0.push_back(T(q[0] / q[3])), b1.push_back(T(q[1] / q[3])), b2.push_back(T(q[2] / q[3]));
      a1.push_back(T(q[4] / q[3])), a2.push_back(T(q[5] / q[3]));
      d0.push_back(0), d1.push_back(0);
    }
  }
  void run(const float* __restrict x, float* __restrict y, int n) {
    const int nb = int(b0.size());
    for (int i = 0; i < n; ++i) {
      T v = x[i];
      for (int j = 0; j < nb; ++j) {
        const T out = b0[j] * v + d0[j];
        d0[j] = b1[j] * v - a1[j] * out + d1[j];
        d1[j] = b2[j] * v - a2[j] * out;
        v = out;
      }
      y[i] = float(v);
    }
  }
};

// Baseline: direct form of order N over the block, the history of the previous call in front.
template <class T>
struct PlainDirect {
  int N;
  std::vector<T> b, a, xh, yh;
  explicit PlainDirect(const std::vector<double>& t) : N(int(t.size() / 2) - 1) {
    for (int k = 0; k <= N; ++k) b.push_back(T(t[k] / t[N + 1])), a.push_back(T(t[N + 1 + k] / t[N + 1]));
  }
  void run(const float* __restrict x, float* __restrict y, int n) {
    xh.resize(N + n), yh.resize(N + n);
    for (int i = 0; i < N; ++i) xh[i] = xh[xh.size() - N + i], yh[i] = yh[yh.size() - N + i];
    for (int i = 0; i < n; ++i) xh[N + i] = x[i];
    for (int i = 0; i < n; ++i) {
      T v = 0;
      for (int k = 0; k <= N; ++k) v += b[k] * xh[N + i - k];
      for (int k = 1; k <= N; ++k) v -= a[k] * yh[N + i - k];
      yh[N + i] = v;
      y[i] = float(v);
    }
  }
};

// Order 8: four low-pass sections multiplied out.
std::vector<double> order8Taps() {
  std::vector<double> b = {1.0}, a = {1.0};
  auto mul = [](const std::vector<double>& p, const std::vector<double>& q) {
    std::vector<double> r(p.size() + q.size() - 1, 0.0);
    for (std::size_t i = 0; i < p.size(); ++i)
      for (std::size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
    return r;
  };
  const auto t = lowPassTaps(4);
  for (int j = 0; j < 4; ++j) {
    const double* q = &t[6 * j];
    b = mul(b, {q[0] / q[3], q[1] / q[3], q[2] / q[3]});
    a = mul(a, {1.0, q[4] / q[3], q[5] / q[3]});
  }
  b.insert(b.end(), a.begin(), a.end());
  return b;
}

template <class Run>
void loop(benchmark::State& state, Run run) {
  const int n = int(state.range(0));
  const std::vector<float> x = input(n);
  std::vector<float> y(n);
  for (auto _ : state) {
    run(x.data(), y.data(), n);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}

void reg(const std::string& name, std::function<void(benchmark::State&)> fn) {
  benchmark::RegisterBenchmark(name.c_str(), fn)->Arg(64)->Arg(1000000);
}

void registerAll() {
  const auto taps = lowPassTaps(kBiquads);
  const std::vector<float> taps32(taps.begin(), taps.end());
  reg("BQ_32f/loop", [taps](benchmark::State& s) {
    PlainCascade<float> c(taps);
    loop(s, [&](const float* x, float* y, int n) { c.run(x, y, n); });
  });
  reg("BQ64f_32f/loop", [taps](benchmark::State& s) {
    PlainCascade<double> c(taps);
    loop(s, [&](const float* x, float* y, int n) { c.run(x, y, n); });
  });
  const auto ar = order8Taps();
  const std::vector<float> ar32(ar.begin(), ar.end());
  reg("AR8_32f/loop", [ar](benchmark::State& s) {
    PlainDirect<float> c(ar);
    loop(s, [&](const float* x, float* y, int n) { c.run(x, y, n); });
  });
  reg("AR8_64f_32f/loop", [ar](benchmark::State& s) {
    PlainDirect<double> c(ar);
    loop(s, [&](const float* x, float* y, int n) { c.run(x, y, n); });
  });
  struct FormEntries {
    const char* name;
    bool needs;
    decltype(&w7_mksIIRInitAlloc_BiQuad_32f) init;
    decltype(&w7_mksIIR_32f) iir;
    decltype(&w7_mksIIRFree_32f) free;
    decltype(&w7_mksIIRInitAlloc64f_BiQuad_32f) init64;
    decltype(&w7_mksIIR64f_32f) iir64;
    decltype(&w7_mksIIRFree64f_32f) free64;
    decltype(&w7_ownsIIRInitAlloc_32f) initAR;
    decltype(&w7_ownsIIRInitAlloc64f_32f) initAR64;
  };
  const FormEntries forms[] = {
      {"w7", true, w7_mksIIRInitAlloc_BiQuad_32f, w7_mksIIR_32f, w7_mksIIRFree_32f,
       w7_mksIIRInitAlloc64f_BiQuad_32f, w7_mksIIR64f_32f, w7_mksIIRFree64f_32f,
       w7_ownsIIRInitAlloc_32f, w7_ownsIIRInitAlloc64f_32f},
      {"v8", bool(__builtin_cpu_supports("ssse3")), v8_mksIIRInitAlloc_BiQuad_32f, v8_mksIIR_32f,
       v8_mksIIRFree_32f, v8_mksIIRInitAlloc64f_BiQuad_32f, v8_mksIIR64f_32f, v8_mksIIRFree64f_32f,
       v8_ownsIIRInitAlloc_32f, v8_ownsIIRInitAlloc64f_32f},
      {"p8", bool(__builtin_cpu_supports("sse4.1")), p8_mksIIRInitAlloc_BiQuad_32f, p8_mksIIR_32f,
       p8_mksIIRFree_32f, p8_mksIIRInitAlloc64f_BiQuad_32f, p8_mksIIR64f_32f, p8_mksIIRFree64f_32f,
       p8_ownsIIRInitAlloc_32f, p8_ownsIIRInitAlloc64f_32f},
  };
  for (const FormEntries& f : forms) {
    if (!f.needs) continue;
    reg(std::string("BQ_32f/") + f.name, [f, taps32](benchmark::State& s) {
      IIRState_32f* st = nullptr;
      f.init(&st, taps32.data(), kBiquads, nullptr);
      loop(s, [&](const float* x, float* y, int n) { f.iir(x, y, n, st); });
      f.free(st);
    });
    reg(std::string("BQ64f_32f/") + f.name, [f, taps](benchmark::State& s) {
      IIRState64f_32f* st = nullptr;
      f.init64(&st, taps.data(), kBiquads, nullptr);
      loop(s, [&](const float* x, float* y, int n) { f.iir64(x, y, n, st); });
      f.free64(st);
    });
    reg(std::string("AR8_32f/") + f.name, [f, ar32](benchmark::State& s) {
      IIRState_32f* st = nullptr;
      f.initAR(&st, ar32.data(), 8, nullptr);
      loop(s, [&](const float* x, float* y, int n) { f.iir(x, y, n, st); });
      f.free(st);
    });
    reg(std::string("AR8_64f_32f/") + f.name, [f, ar](benchmark::State& s) {
      IIRState64f_32f* st = nullptr;
      f.initAR64(&st, ar.data(), 8, nullptr);
      loop(s, [&](const float* x, float* y, int n) { f.iir64(x, y, n, st); });
      f.free64(st);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  return benchratio::Main(argc, argv, "loop");
}
