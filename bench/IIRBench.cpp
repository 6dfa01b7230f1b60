// IIR filters in every form against plain scalar filter loops compiled with -O3: a 4-biquad
// cascade through mksIIR_32f ("20II") and mksIIR64f_32f ("81II") against a transposed-direct-form-
// II biquad loop, and a filter of order 8 ("10II", "71II") against a direct-form loop, each
// baseline in the precision of the taps; and the single-precision complex kernels in the block
// scheme at order 4 against a plain complex direct-form loop.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "kernels/iir/IIRComplexKernels.h"
#include "kernels/iir/IIRKernels.h"
#include "kernels/iir/mksIIR.h"

namespace {

constexpr int kBiquads = 4;

// Six taps per biquad in the order b0, b1, b2, a0, a1, a2. They are not normalised: a0 is 1 +
// alpha, and the baselines divide by it. The cut-off of section j is 0.05 + 0.03 * j of the sample
// rate, so four sections give 0.05, 0.08, 0.11 and 0.14, each with a Q of 0.7.
std::vector<double> lowPassTaps(int numBq) {
  std::vector<double> t;
  for (int j = 0; j < numBq; ++j) {
    double const w = 2 * M_PI * (0.05 + 0.03 * j), alpha = std::sin(w) / 1.4, c = std::cos(w);
    t.insert(t.end(), {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha});
  }
  return t;
}

std::vector<float> input(int n) {
  std::vector<float> x(n);
  unsigned s = 12345;
  for (float& v : x) {
    s = s * 1664525u + 1013904223u;
    // The top 24 bits of s, less 2^23, give an integer that a float holds exactly; the division
    // brings it into -1 up to, but not including, 1. The seed is fixed, so a longer input begins
    // with the same values as a shorter one.
    v = float(int(s >> 8) - (1 << 23)) / float(1 << 23);
  }
  return x;
}

// Baseline: the cascade one sample at a time, each biquad in transposed direct form II.
template <class T>
struct PlainCascade {
  // Taps are stored one array per coefficient, already divided by a0. d0 and d1 are the delays of
  // each biquad and carry over from one call of run to the next.
  std::vector<T> b0, b1, b2, a1, a2, d0, d1;
  explicit PlainCascade(std::vector<double> const& t) {
    for (std::size_t j = 0; j < t.size() / 6; ++j) {
      double const* q = &t[6 * j];
      b0.push_back(T(q[0] / q[3])), b1.push_back(T(q[1] / q[3])), b2.push_back(T(q[2] / q[3]));
      a1.push_back(T(q[4] / q[3])), a2.push_back(T(q[5] / q[3]));
      d0.push_back(0), d1.push_back(0);
    }
  }
  void run(float const* __restrict x, float* __restrict y, int n) {
    int const nb = int(b0.size());
    for (int i = 0; i < n; ++i) {
      T v = x[i];
      for (int j = 0; j < nb; ++j) {
        const T out = b0[j] * v + d0[j];
        // d0 takes the old d1, so it has to be updated before d1 is. The output then becomes the
        // input of the next biquad.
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
  // Expects the N + 1 feed-forward taps followed by the N + 1 feedback taps: 18 values give N = 8,
  // and t[9] is the a0 that divides them all.
  explicit PlainDirect(std::vector<double> const& t) : N(int(t.size() / 2) - 1) {
    for (int k = 0; k <= N; ++k) b.push_back(T(t[k] / t[N + 1])), a.push_back(T(t[N + 1 + k] / t[N + 1]));
  }
  void run(float const* __restrict x, float* __restrict y, int n) {
    // The first N places hold the end of the previous block. On the first call resize fills them
    // with zeros; later the last N values are moved to the front before new ones are written. This
    // relies on n being the same in every call, since resize comes before the move.
    xh.resize(N + n), yh.resize(N + n);
    for (int i = 0; i < N; ++i) xh[i] = xh[xh.size() - N + i], yh[i] = yh[yh.size() - N + i];
    for (int i = 0; i < n; ++i) xh[N + i] = x[i];
    for (int i = 0; i < n; ++i) {
      T v = 0;
      for (int k = 0; k <= N; ++k) v += b[k] * xh[N + i - k];
      // Starts at k = 1: a[0] is 1 after the normalisation and belongs to the output being
      // computed.
      for (int k = 1; k <= N; ++k) v -= a[k] * yh[N + i - k];
      yh[N + i] = v;
      y[i] = float(v);
    }
  }
};

// Order 8: four low-pass sections multiplied out.
std::vector<double> order8Taps() {
  std::vector<double> b = {1.0}, a = {1.0};
  // Multiplies two polynomials given by their coefficients, lowest power first: {1, 2} by {1, 3}
  // gives {1, 5, 6}. Multiplying by a section's three coefficients raises the order by two, so
  // four sections give nine coefficients.
  auto mul = [](std::vector<double> const& p, std::vector<double> const& q) {
    std::vector<double> r(p.size() + q.size() - 1, 0.0);
    for (std::size_t i = 0; i < p.size(); ++i)
      for (std::size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
    return r;
  };
  auto const t = lowPassTaps(4);
  for (int j = 0; j < 4; ++j) {
    double const* q = &t[6 * j];
    b = mul(b, {q[0] / q[3], q[1] / q[3], q[2] / q[3]});
    a = mul(a, {1.0, q[4] / q[3], q[5] / q[3]});
  }
  // The layout PlainDirect expects: b0..b8, then a0..a8 with a0 = 1.
  b.insert(b.end(), a.begin(), a.end());
  return b;
}

// Complex filter of order 4 in single precision: normalised taps b'0..b'4, a'1..a'4.
struct ComplexTaps {
  float br[5], bi[5], ar[5], ai[5];
  ComplexTaps() {
    auto const t = order8Taps();  // the first sections' poles and zeros, rotated
    double const turn = 0.3;
    std::vector<double> b = {1.0}, a = {1.0};
    auto mul = [](std::vector<double> const& p, std::vector<double> const& q) {
      std::vector<double> r(p.size() + q.size() - 1, 0.0);
      for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
      return r;
    };
    auto const lp = lowPassTaps(2);
    for (int j = 0; j < 2; ++j) {
      double const* q = &lp[6 * j];
      b = mul(b, {q[0] / q[3], q[1] / q[3], q[2] / q[3]});
      a = mul(a, {1.0, q[4] / q[3], q[5] / q[3]});
    }
    (void)t;
    for (int k = 0; k <= 4; ++k) {
      // Tap k is multiplied by exp(-i * turn * k), which turns every pole and zero by 0.3 radians
      // about the origin. Their distance from it does not change, so the filter stays as stable as
      // the real one, while its taps become truly complex.
      br[k] = float(b[k] * std::cos(turn * k)), bi[k] = float(-b[k] * std::sin(turn * k));
      ar[k] = float(a[k] * std::cos(turn * k)), ai[k] = float(-a[k] * std::sin(turn * k));
    }
  }
};

// Baseline: complex direct form of order 4, one sample at a time.
struct PlainComplex {
  ComplexTaps c;
  std::vector<mk32fc> xh, yh;
  void run(mk32fc const* __restrict x, mk32fc* __restrict y, int n) {
    // Keeps its history in the first four places, as PlainDirect does, and so also needs the same
    // n in every call.
    xh.resize(4 + n), yh.resize(4 + n);
    for (int i = 0; i < 4; ++i) xh[i] = xh[xh.size() - 4 + i], yh[i] = yh[yh.size() - 4 + i];
    for (int i = 0; i < n; ++i) xh[4 + i] = x[i];
    for (int i = 0; i < n; ++i) {
      float re = 0, im = 0;
      for (int k = 0; k <= 4; ++k) {
        const mk32fc v = xh[4 + i - k];
        re += c.br[k] * v.re - c.bi[k] * v.im, im += c.br[k] * v.im + c.bi[k] * v.re;
      }
      for (int k = 1; k <= 4; ++k) {
        const mk32fc v = yh[4 + i - k];
        re -= c.ar[k] * v.re - c.ai[k] * v.im, im -= c.ar[k] * v.im + c.ai[k] * v.re;
      }
      yh[4 + i] = y[i] = {re, im};
    }
  }
};

// The single family in the block scheme: feed-forward kernel, the first four outputs by the
// one-sample kernel, feedback kernel, delay line rebuilt; blocks of 1024.
struct ComplexBlocks {
  using Fx = decltype(&w7_ownsIIRxAR_32fc);
  using Fy = decltype(&w7_ownsIIRyAR_32fc);
  using Fo = decltype(&w7_ownsIIRAROne_32fc);
  Fx xk;
  Fy yk;
  Fo one;
  ComplexTaps c;
  // Sizes for order 4, in floats: taps has b0..b4 and a1..a4 as real and imaginary parts (18),
  // xTab 8 for each of 5 taps, yTab 16 for each of 5 rows, and oneTaps 4 for b0 plus two groups of
  // 16.
  alignas(16) float taps[18], dly[12] = {}, oneTaps[36], xTab[40], yTab[80];
  alignas(16) mk32fc work[1024];
  // Points into this object's own arrays, so a copied or moved object would still refer to the old
  // ones; the benchmarks keep theirs behind a unique_ptr.
  IIRState_32f st{};

  ComplexBlocks(Fx x, Fy y, Fo o) : xk(x), yk(y), one(o) {
    int const N = 4;
    std::complex<float> cc[4], g[5][4];
    for (int k = 0; k <= N; ++k) taps[2 * k] = c.br[k], taps[2 * k + 1] = c.bi[k];
    for (int k = 1; k <= N; ++k) taps[2 * (N + k)] = c.ar[k], taps[2 * (N + k) + 1] = c.ai[k];
    // The feedback taps are negated here, so that the recurrence below only adds.
    for (int i = 0; i < N; ++i) cc[i] = {-c.ar[i + 1], -c.ai[i + 1]};
    auto C = [&](int i) { return i < N ? cc[i] : std::complex<float>(0); };
    // Feedback looked ahead by four samples: g[i][j] is the weight of the earlier output y[n-1-i]
    // in y[n+j], with the outputs between them substituted. With real taps C(0) = 0.5 and C(1) =
    // 0.25, y[n-1] enters y[n+1] with 0.5 * 0.5 + 0.25 = 0.5. C gives zero past the order.
    for (int i = 0; i < N; ++i) {
      g[i][0] = C(i);
      g[i][1] = C(0) * g[i][0] + C(i + 1);
      g[i][2] = C(0) * g[i][1] + C(1) * g[i][0] + C(i + 2);
      g[i][3] = C(0) * g[i][2] + C(1) * g[i][1] + C(2) * g[i][0] + C(i + 3);
    }
    // The last row is the impulse response of the feedback part: the weight of a feed-forward
    // value in its own output and in the next three.
    g[N][0] = 1, g[N][1] = g[0][0], g[N][2] = g[0][1], g[N][3] = g[0][2];
    for (int k = 0; k <= N; ++k) {
      float const r = c.br[k], i = c.bi[k];
      // Laid out for two complex samples at once: the samples times the first four floats, plus
      // the samples with real and imaginary parts swapped times the last four, is the complex
      // product.
      float const v[8] = {r, r, r, r, -i, i, -i, i};
      std::copy(v, v + 8, xTab + 8 * k);
    }
    for (int i = 0; i <= N; ++i)
      for (int j = 0; j < 4; j += 2) {
        auto const p = g[i][j], q = g[i][j + 1];
        // Here one complex input meets two weights: its real part times the first four floats plus
        // its imaginary part times the last four gives both products.
        float const v[8] = {p.real(), p.imag(), q.real(), q.imag(), -p.imag(), p.real(), -q.imag(), q.real()};
        std::copy(v, v + 8, yTab + 16 * i + 4 * j);
      }
    float const o0[4] = {c.br[0], c.br[0], -c.bi[0], c.bi[0]};
    std::copy(o0, o0 + 4, oneTaps);
    for (int k = 0; k < N; k += 2) {
      // Each group of 16 floats covers two delays: feed-forward taps k + 1 and k + 2 first, then
      // the two feedback taps from cc, which already carry their minus sign.
      float const v[16] = {c.br[k + 1],   c.br[k + 1],  c.br[k + 2],       c.br[k + 2],
                           -c.bi[k + 1],  c.bi[k + 1],  -c.bi[k + 2],      c.bi[k + 2],
                           cc[k].real(),  cc[k].imag(), cc[k + 1].real(),  cc[k + 1].imag(),
                           -cc[k].imag(), cc[k].real(), -cc[k + 1].imag(), cc[k + 1].real()};
      std::copy(v, v + 16, oneTaps + 4 + 8 * k);
    }
    st.order = N, st.taps = taps, st.dlyLine = dly, st.oneTaps = oneTaps;
  }
  // x and y must not overlap, because the delay line is rebuilt from the input after the output
  // has been written. Blocks are cut at 1024, the size of work.
  void run(mk32fc const* x, mk32fc* y, int len) {
    int const N = 4;
    for (int off = 0; off < len; off += 1024) {
      int const n = std::min(1024, len - off);
      mk32fc const* in = x + off;
      mk32fc* out = y + off;
      // A block of 16 samples or fewer goes wholly through the one-sample kernel, which works on
      // the delay line in st.
      if (n <= 4 * N) {
        for (int i = 0; i < n; ++i) one(in[i], out + i, &st);
        continue;
      }
      // The feed-forward sums of samples 4 to n - 1 need only input of this block, so work[0]
      // belongs to sample 4. The first four samples depend on the previous block through the delay
      // line, and their outputs must exist before the feedback kernel continues from them.
      xk(in, work, n - N, xTab, N);
      for (int i = 0; i < N; ++i) one(in[i], out + i, &st);
      yk(work, out, n - N, yTab, N);
      for (int i = 0; i < N; ++i) {
        float re = 0, im = 0;
        // Entry i gathers what this block adds to sample i of the next one, through the taps that
        // reach back past the border. For i = 3 that is only tap 4 with the last sample; for i = 0
        // it is taps 1 to 4 with the last four.
        for (int m = N; m >= i + 1; --m) {
          const mk32fc u = in[n + i - m], v = out[n + i - m];
          re += taps[2 * m] * u.re - taps[2 * m + 1] * u.im, im += taps[2 * m] * u.im + taps[2 * m + 1] * u.re;
          re -= taps[2 * (N + m)] * v.re - taps[2 * (N + m) + 1] * v.im;
          im -= taps[2 * (N + m)] * v.im + taps[2 * (N + m) + 1] * v.re;
        }
        dly[2 * i] = re, dly[2 * i + 1] = im;
      }
    }
  }
};

void complexLoop(benchmark::State& state, std::function<void(mk32fc const*, mk32fc*, int)> run) {
  int const n = int(state.range(0));
  const std::vector<float> re = input(n), im = input(n + 7);
  std::vector<mk32fc> x(n), y(n);
  // The offset of 7 keeps the imaginary part from being a copy of the real one, as input starts
  // from the same seed each time.
  for (int i = 0; i < n; ++i) x[i] = {re[i], im[i + 7]};
  for (auto _ : state) {
    run(x.data(), y.data(), n);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}

template <class Run>
void loop(benchmark::State& state, Run run) {
  int const n = int(state.range(0));
  const std::vector<float> x = input(n);
  std::vector<float> y(n);
  for (auto _ : state) {
    run(x.data(), y.data(), n);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}

// A block of 64 shows the cost of each call, a block of a million the cost per sample.
void reg(std::string const& name, std::function<void(benchmark::State&)> fn) {
  benchmark::RegisterBenchmark(name.c_str(), fn)->Arg(64)->Arg(1000000);
}

void registerAll() {
  auto const taps = lowPassTaps(kBiquads);
  // The lambdas capture the taps by value, because they run from Main, after registerAll has
  // returned.
  const std::vector<float> taps32(taps.begin(), taps.end());
  reg("BQ_32f/loop", [taps](benchmark::State& s) {
    PlainCascade<float> c(taps);
    loop(s, [&](const float* x, float* y, int n) { c.run(x, y, n); });
  });
  reg("BQ64f_32f/loop", [taps](benchmark::State& s) {
    PlainCascade<double> c(taps);
    loop(s, [&](const float* x, float* y, int n) { c.run(x, y, n); });
  });
  auto const ar = order8Taps();
  const std::vector<float> ar32(ar.begin(), ar.end());
  reg("AR8_32f/loop", [ar](benchmark::State& s) {
    PlainDirect<float> c(ar);
    loop(s, [&](const float* x, float* y, int n) { c.run(x, y, n); });
  });
  reg("AR8_64f_32f/loop", [ar](benchmark::State& s) {
    PlainDirect<double> c(ar);
    loop(s, [&](const float* x, float* y, int n) { c.run(x, y, n); });
  });
  benchmark::RegisterBenchmark("AR4_32fc/loop", [](benchmark::State& s) {
    PlainComplex c;
    complexLoop(s, [&](const mk32fc* x, mk32fc* y, int n) { c.run(x, y, n); });
  })->Arg(1000000);
  // Forms whose instructions the processor lacks are marked here at run time and not registered,
  // so their kernels are never called.
  const struct {
    char const* name;
    bool runs;
    ComplexBlocks::Fx x;
    ComplexBlocks::Fy y;
    ComplexBlocks::Fo o;
  } complexForms[] = {
      {"w7", true, w7_ownsIIRxAR_32fc, w7_ownsIIRyAR_32fc, w7_ownsIIRAROne_32fc},
      {"v8", bool(__builtin_cpu_supports("ssse3")), v8_ownsIIRxAR_32fc, v8_ownsIIRyAR_32fc, v8_ownsIIRAROne_32fc},
      {"p8", bool(__builtin_cpu_supports("sse4.1")), p8_ownsIIRxAR_32fc, p8_ownsIIRyAR_32fc, p8_ownsIIRAROne_32fc},
  };
  for (auto const& f : complexForms) {
    if (!f.runs) continue;
    benchmark::RegisterBenchmark((std::string("AR4_32fc/") + f.name).c_str(), [f](benchmark::State& s) {
      // The block scheme filters as the one-sample kernel does (largest difference reported).
      auto a = std::make_unique<ComplexBlocks>(f.x, f.y, f.o), b = std::make_unique<ComplexBlocks>(f.x, f.y, f.o);
      std::vector<mk32fc> x(3000), ya(3000), yb(3000);
      const auto re = input(3000);
      for (int i = 0; i < 3000; ++i) x[i] = {re[i], re[2999 - i]};
      // 3000 samples make blocks of 1024, 1024 and 952, so the comparison crosses two block
      // borders and tests the rebuilt delay line. The difference is only reported as a counter; no
      // limit is applied.
      a->run(x.data(), ya.data(), 3000);
      for (int i = 0; i < 3000; ++i) f.o(x[i], &yb[i], &b->st);
      double diff = 0;
      for (int i = 0; i < 3000; ++i)
        diff = std::max({diff, double(std::fabs(ya[i].re - yb[i].re)), double(std::fabs(ya[i].im - yb[i].im))});
      // A fresh object, as the comparison has left its samples in the delay line of the first.
      auto c = std::make_unique<ComplexBlocks>(f.x, f.y, f.o);
      complexLoop(s, [&](const mk32fc* x, mk32fc* y, int n) { c->run(x, y, n); });
      s.counters["maxdiff"] = diff;
    })->Arg(1000000);
  }
  // The types are taken from the w7 functions, so the other forms must have the same signatures to
  // fit in the table.
  struct FormEntries {
    char const* name;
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
      {"w7", true, w7_mksIIRInitAlloc_BiQuad_32f, w7_mksIIR_32f, w7_mksIIRFree_32f, w7_mksIIRInitAlloc64f_BiQuad_32f,
       w7_mksIIR64f_32f, w7_mksIIRFree64f_32f, w7_ownsIIRInitAlloc_32f, w7_ownsIIRInitAlloc64f_32f},
      {"v8", bool(__builtin_cpu_supports("ssse3")), v8_mksIIRInitAlloc_BiQuad_32f, v8_mksIIR_32f, v8_mksIIRFree_32f,
       v8_mksIIRInitAlloc64f_BiQuad_32f, v8_mksIIR64f_32f, v8_mksIIRFree64f_32f, v8_ownsIIRInitAlloc_32f,
       v8_ownsIIRInitAlloc64f_32f},
      {"p8", bool(__builtin_cpu_supports("sse4.1")), p8_mksIIRInitAlloc_BiQuad_32f, p8_mksIIR_32f, p8_mksIIRFree_32f,
       p8_mksIIRInitAlloc64f_BiQuad_32f, p8_mksIIR64f_32f, p8_mksIIRFree64f_32f, p8_ownsIIRInitAlloc_32f,
       p8_ownsIIRInitAlloc64f_32f},
  };
  for (FormEntries const& f : forms) {
    if (!f.needs) continue;
    reg(std::string("BQ_32f/") + f.name, [f, taps32](benchmark::State& s) {
      IIRState_32f* st = nullptr;
      // init allocates the state, which lives through all iterations and is released after the
      // loop.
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
      // The order-8 state has the same type as the biquad one, and the same function frees it.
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
  // "loop" is the last part of each baseline's name; the compared runs share the part before it.
  return benchratio::Main(argc, argv, "loop");
}
