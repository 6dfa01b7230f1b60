// Element-wise arithmetic kernels (SSE2 and SSE4.1 forms) against plain loops compiled with -O3.
// Run pinned with repetitions (taskset -c N ... --benchmark_repetitions=5): the ratio table
// prints the median and the spread.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/BenchRatio.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"

namespace {

// Times each arithmetic kernel in its w7 and p8 form and as a plain loop, all on the same input
// values. registerAll hands op three callables per operation, and reg registers each under
// "<op>/<contender>" at three lengths. When a benchmark starts, run builds fresh arrays and calls
// the callable in the timed loop. benchratio::Main then splits the names to divide the loop's time
// by each kernel's, so the name format and the word "loop" must stay in step with it.
template <class T>
T make(double v) {
  if constexpr (std::is_same_v<T, mk32fc>) {
    // A complex element gets v and 1 - v, so the two parts differ: 0.25 becomes {0.25, 0.75}, and
    // 1.5 becomes {1.5, -0.5}.
    return {float(v), float(1.0 - v)};
  } else {
    return T(v);
  }
}

// The three arrays sit in page-aligned blocks at fixed page offsets (sources at 0 and 1 KiB,
// destination at 2 KiB), so the destination never aliases a source modulo 4 KiB and every run
// measures the same layout, whatever the heap hands out.
template <class T>
class Array {
public:
  // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding; the offset
  // is added first so that the shifted array still fits. p_ is computed from block_, which works
  // because block_ is declared, and so initialised, before it. The elements hold nothing until
  // Arrays fills them.
  Array(int n, std::size_t pageOffset)
      : block_(static_cast<char*>(std::aligned_alloc(4096, round(n * sizeof(T) + pageOffset)))),
        p_(reinterpret_cast<T*>(block_ + pageOffset)) {}
  // The block's own start is freed, not p_, which may point 1 or 2 KiB into it.
  ~Array() { std::free(block_); }
  // A copy would share block_ and free it twice.
  Array(Array const&) = delete;
  Array& operator=(Array const&) = delete;
  T* data() { return p_; }
  T& operator[](int i) { return p_[i]; }

private:
  // Rounds up to whole pages: 256 floats at offset 2048 need 3072 bytes and get 4096, while
  // exactly 4096 stays 4096.
  static std::size_t round(std::size_t bytes) { return (bytes + 4095) & ~std::size_t(4095); }
  char* block_;
  T* p_;
};

template <class T>
struct Arrays {
  Array<T> a, b, d;
  // Filling every element here, before timing starts, also touches the pages, so first-use page
  // faults fall outside the measured loop.
  explicit Arrays(int n) : a(n, 0), b(n, 1024), d(n, 2048) {
    for (int i = 0; i < n; ++i) {
      // The periods 97 and 89 share no factor, so a pair of source values recurs only after 8633
      // elements. For real types a runs from 1.0 to 1.96 and b from 0.5 to 2.26.
      a[i] = make<T>(1.0 + (i % 97) * 0.01);
      b[i] = make<T>(0.5 + (i % 89) * 0.02);
      // The destination needs a value too, because the in-place and accumulating forms read it.
      d[i] = make<T>(0.25);
    }
  }
};

// Baselines: what a plain loop gives at -O3.
void plainAdd(float const* __restrict a, float const* __restrict b, float* __restrict d, int n) {
  // __restrict promises that the arrays do not overlap, so the compiler can vectorise without
  // checking for it at run time. Passing overlapping arrays to these loops would be undefined
  // behaviour.
  for (int i = 0; i < n; ++i) d[i] = a[i] + b[i];
}
void plainAddI(float const* __restrict a, float* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] += a[i];
}
void plainSub(float const* __restrict a, float const* __restrict b, float* __restrict d, int n) {
  // The first source is subtracted from the second: a = 1 and b = 0.5 give -0.5.
  for (int i = 0; i < n; ++i) d[i] = b[i] - a[i];
}
void plainSubI(float const* __restrict a, float* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] -= a[i];
}
void plainMul(float const* __restrict a, float const* __restrict b, float* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = a[i] * b[i];
}
void plainAddC(float const* __restrict a, float v, float* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = a[i] + v;
}
void plainAddCI(float v, float* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] += v;
}
void plainMulC(float const* __restrict a, float v, float* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = a[i] * v;
}
void plainMulCI(float v, float* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] *= v;
}
void plainMulC64I(double v, double* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] *= v;
}
void plainAddProduct(float const* __restrict a, float const* __restrict b, float* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] += a[i] * b[i];
}
void plainSqr(float const* __restrict a, float* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = a[i] * a[i];
}
void plainSqrI(float* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] *= d[i];
}
void plainAbs(float const* __restrict a, float* __restrict d, int n) {
  // The builtin takes the absolute value without a branch, so the loop can be vectorised.
  for (int i = 0; i < n; ++i) d[i] = __builtin_fabsf(a[i]);
}
void plainAbsI(float* __restrict d, int n) {
  for (int i = 0; i < n; ++i) d[i] = __builtin_fabsf(d[i]);
}
void plainFlipI(float* __restrict d, int n) {
  // The indices close in from both ends and stop when they meet. With n = 5 it swaps 0 with 4 and
  // 1 with 3 and leaves 2 alone; with n = 0, j starts at -1 and nothing happens.
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    float const t = d[i];
    d[i] = d[j];
    d[j] = t;
  }
}
void plainMulComplex(mk32fc const* __restrict a, mk32fc const* __restrict b, mk32fc* __restrict d, int n) {
  // For example (1 + 2i)(3 + 4i) gives 3 - 8 = -5 and 4 + 6 = 10.
  for (int i = 0; i < n; ++i) d[i] = {a[i].re * b[i].re - a[i].im * b[i].im, a[i].re * b[i].im + a[i].im * b[i].re};
}
void plainAddProductComplex(mk32fc const* __restrict a, mk32fc const* __restrict b, mk32fc* __restrict d, int n) {
  for (int i = 0; i < n; ++i) {
    // Each part adds one product to the old value and then applies the other, rounding in that
    // order. With d = {0.25, 0.75}, a = {1, 0} and b = {0.5, 0.5} the result is {0.75, 1.25}.
    d[i].re = d[i].re + a[i].re * b[i].re - a[i].im * b[i].im;
    d[i].im = d[i].im + a[i].re * b[i].im + a[i].im * b[i].re;
  }
}

// The arrays are built once per call, outside the timed loop, and d is not reset between
// iterations: in-place forms work on what the previous iteration left.
template <class T, class F>
void run(benchmark::State& state, F f) {
  int const n = static_cast<int>(state.range(0));
  Arrays<T> x(n);
  for (auto _ : state) {
    f(x.a.data(), x.b.data(), x.d.data(), n);
    benchmark::ClobberMemory();
  }
  // Counts one array of n elements per iteration, however many sources the operation reads or
  // passes it makes: 256 floats count as 1024 bytes.
  state.SetBytesProcessed(state.iterations() * int64_t(n) * int64_t(sizeof(T)));
}

// The lambda captures f by value because it runs long after reg has returned. The library appends
// the length to the name, as in "Add_32f/loop/256".
template <class T, class F>
void reg(char const* op, char const* contender, F f) {
  benchmark::RegisterBenchmark((std::string(op) + "/" + contender).c_str(), [f](benchmark::State& s) { run<T>(s, f); })
      ->Arg(256)
      ->Arg(4096)
      ->Arg(1 << 20);
}

// One op: the -O3 loop, the SSE2 form and the SSE4.1 form, all through one calling shape.
template <class T>
using Call = void (*)(const T*, const T*, T*, int);

// T has to be given explicitly at the call, since a lambda converts to a function pointer but T
// cannot be deduced through that conversion. All three contenders are thus called through a
// pointer and carry the same call cost.
template <class T>
void op(char const* name, Call<T> plain, Call<T> w7, Call<T> p8) {
  reg<T>(name, "loop", plain);
  reg<T>(name, "w7", w7);
  reg<T>(name, "p8", p8);
}

void registerAll() {
  using F = float const*;
  using C = mk32fc const*;
  op<float>(
      "Add_32f", [](F a, F b, float* d, int n) { plainAdd(a, b, d, n); },
      [](F a, F b, float* d, int n) { w7_mksAdd_32f(a, b, d, n); },
      [](F a, F b, float* d, int n) { p8_mksAdd_32f(a, b, d, n); });
  // In-place forms leave the second source unnamed and unused; the shared signature still passes
  // it.
  op<float>(
      "Add_32f_I", [](F a, F, float* d, int n) { plainAddI(a, d, n); },
      [](F a, F, float* d, int n) { w7_mksAdd_32f_I(a, d, n); },
      [](F a, F, float* d, int n) { p8_mksAdd_32f_I(a, d, n); });
  op<float>(
      "Sub_32f", [](F a, F b, float* d, int n) { plainSub(a, b, d, n); },
      [](F a, F b, float* d, int n) { w7_mksSub_32f(a, b, d, n); },
      [](F a, F b, float* d, int n) { p8_mksSub_32f(a, b, d, n); });
  op<float>(
      "Sub_32f_I", [](F a, F, float* d, int n) { plainSubI(a, d, n); },
      [](F a, F, float* d, int n) { w7_mksSub_32f_I(a, d, n); },
      [](F a, F, float* d, int n) { p8_mksSub_32f_I(a, d, n); });
  op<float>(
      "Mul_32f", [](F a, F b, float* d, int n) { plainMul(a, b, d, n); },
      [](F a, F b, float* d, int n) { w7_mksMul_32f(a, b, d, n); },
      [](F a, F b, float* d, int n) { p8_mksMul_32f(a, b, d, n); });
  op<float>(
      "AddC_32f", [](F a, F, float* d, int n) { plainAddC(a, 0.5f, d, n); },
      [](F a, F, float* d, int n) { w7_mksAddC_32f(a, 0.5f, d, n); },
      [](F a, F, float* d, int n) { p8_mksAddC_32f(a, 0.5f, d, n); });
  // The in-place constant forms alternate +v / -v and *v / *(1/v) so values stay bounded.
  op<float>(
      "AddC_32f_I",
      [](F, F, float* d, int n) {
        // Both steps are exact in float: 0.25 goes to 0.75 and back to 0.25. Every contender makes
        // the same two passes per iteration, so the ratio stays like for like.
        plainAddCI(0.5f, d, n);
        plainAddCI(-0.5f, d, n);
      },
      [](F, F, float* d, int n) {
        w7_mksAddC_32f_I(0.5f, d, n);
        w7_mksAddC_32f_I(-0.5f, d, n);
      },
      [](F, F, float* d, int n) {
        p8_mksAddC_32f_I(0.5f, d, n);
        p8_mksAddC_32f_I(-0.5f, d, n);
      });
  op<float>(
      "MulC_32f", [](F a, F, float* d, int n) { plainMulC(a, 1.5f, d, n); },
      [](F a, F, float* d, int n) { w7_mksMulC_32f(a, 1.5f, d, n); },
      [](F a, F, float* d, int n) { p8_mksMulC_32f(a, 1.5f, d, n); });
  op<float>(
      "MulC_32f_I",
      [](F, F, float* d, int n) {
        // Powers of two change only the exponent, so 0.25 goes to 0.5 and returns exactly, with no
        // drift over many iterations.
        plainMulCI(2.0f, d, n);
        plainMulCI(0.5f, d, n);
      },
      [](F, F, float* d, int n) {
        w7_mksMulC_32f_I(2.0f, d, n);
        w7_mksMulC_32f_I(0.5f, d, n);
      },
      [](F, F, float* d, int n) {
        p8_mksMulC_32f_I(2.0f, d, n);
        p8_mksMulC_32f_I(0.5f, d, n);
      });
  using D = double const*;
  op<double>(
      "MulC_64f_I",
      [](D, D, double* d, int n) {
        plainMulC64I(2.0, d, n);
        plainMulC64I(0.5, d, n);
      },
      [](D, D, double* d, int n) {
        w7_mksMulC_64f_I(2.0, d, n);
        w7_mksMulC_64f_I(0.5, d, n);
      },
      [](D, D, double* d, int n) {
        p8_mksMulC_64f_I(2.0, d, n);
        p8_mksMulC_64f_I(0.5, d, n);
      });
  op<float>(
      "AddProduct_32f", [](F a, F b, float* d, int n) { plainAddProduct(a, b, d, n); },
      [](F a, F b, float* d, int n) { w7_mksAddProduct_32f(a, b, d, n); },
      [](F a, F b, float* d, int n) { p8_mksAddProduct_32f(a, b, d, n); });
  op<float>(
      "Sqr_32f", [](F a, F, float* d, int n) { plainSqr(a, d, n); },
      [](F a, F, float* d, int n) { w7_mksSqr_32f(a, d, n); }, [](F a, F, float* d, int n) { p8_mksSqr_32f(a, d, n); });
  op<float>(
      "Sqr_32f_I", [](F, F, float* d, int n) { plainSqrI(d, n); }, [](F, F, float* d, int n) { w7_mksSqr_32f_I(d, n); },
      [](F, F, float* d, int n) { p8_mksSqr_32f_I(d, n); });
  op<float>(
      "Abs_32f", [](F a, F, float* d, int n) { plainAbs(a, d, n); },
      [](F a, F, float* d, int n) { w7_mksAbs_32f(a, d, n); }, [](F a, F, float* d, int n) { p8_mksAbs_32f(a, d, n); });
  op<float>(
      "Abs_32f_I", [](F, F, float* d, int n) { plainAbsI(d, n); }, [](F, F, float* d, int n) { w7_mksAbs_32f_I(d, n); },
      [](F, F, float* d, int n) { p8_mksAbs_32f_I(d, n); });
  op<float>(
      "Flip_32f_I", [](F, F, float* d, int n) { plainFlipI(d, n); },
      [](F, F, float* d, int n) { w7_mksFlip_32f_I(d, n); }, [](F, F, float* d, int n) { p8_mksFlip_32f_I(d, n); });
  op<mk32fc>(
      "Mul_32fc", [](C a, C b, mk32fc* d, int n) { plainMulComplex(a, b, d, n); },
      [](C a, C b, mk32fc* d, int n) { w7_mksMul_32fc(a, b, d, n); },
      [](C a, C b, mk32fc* d, int n) { p8_mksMul_32fc(a, b, d, n); });
  op<mk32fc>(
      "AddProduct_32fc", [](C a, C b, mk32fc* d, int n) { plainAddProductComplex(a, b, d, n); },
      [](C a, C b, mk32fc* d, int n) { w7_mksAddProduct_32fc(a, b, d, n); },
      [](C a, C b, mk32fc* d, int n) { p8_mksAddProduct_32fc(a, b, d, n); });
}

}  // namespace

int main(int argc, char** argv) {
  // Registration has to come first, because Main runs whatever is registered at that moment.
  registerAll();
  return benchratio::Main(argc, argv, "loop");
}
