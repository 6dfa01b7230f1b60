// Float dot product (SSE2 and SSE4.1 forms) against Eigen, the system BLAS sdot and a plain loop.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "kernels/mksDotProd.h"

#if M_BENCH_EIGEN
#include <Eigen/Core>
#endif
#if M_BENCH_BLAS
// The Fortran calling convention passes each argument by address, the length and strides included.
extern "C" float sdot_(int const* n, float const* x, int const* incx, float const* y, int const* incy);
#endif

namespace {

// __restrict promises that the arrays don't overlap. Under strict floating-point rules the
// additions must still happen in index order, which limits how far a compiler can vectorise the
// sum.
float plainDot(float const* __restrict a, float const* __restrict b, int n) {
  float s = 0.0f;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

template <class F>
void reg(char const* contender, int offset, F f) {
  // An offset of one float is 4 bytes, hence "plus4".
  const std::string name = std::string(offset == 0 ? "DotProd_aligned" : "DotProd_plus4") + "/" + contender;
  benchmark::RegisterBenchmark(name.c_str(),
                               [f, offset](benchmark::State& state) {
                                 const int n = static_cast<int>(state.range(0));
                                 // The 8 spare elements leave room for the shifted source: at
                                 // offset 1 the last read is b[n].
                                 std::vector<float> a(n + 8), b(n + 8);
                                 for (int i = 0; i < n + 8; ++i) {
                                   // a stays within 1.00 to 1.96 and b within -0.38 to 0.50, so
                                   // even the sum over 1 << 20 elements is far from overflowing.
                                   a[i] = 1.0f + (i % 97) * 0.01f;
                                   b[i] = 0.5f - (i % 89) * 0.01f;
                                 }
                                 // std::vector's storage is 16-byte aligned; the second source moves by `offset`
                                 // elements.
                                 const float* x = a.data();
                                 const float* y = b.data() + offset;
                                 for (auto _ : state) benchmark::DoNotOptimize(f(x, y, n));
                                 // Each element reads two floats, 8 bytes: n = 256 counts as 2048
                                 // bytes per call.
                                 state.SetBytesProcessed(state.iterations() * int64_t(n) * 8);
                               })
      ->Arg(256)
      ->Arg(4096)
      ->Arg(1 << 20);
}

void registerAll() {
  for (int offset : {0, 1}) {
#if M_BENCH_EIGEN
    reg("eigen", offset, [](float const* x, float const* y, int n) {
      return Eigen::Map<const Eigen::VectorXf>(x, n).dot(Eigen::Map<const Eigen::VectorXf>(y, n));
    });
#endif
#if M_BENCH_BLAS
    reg("sdot", offset, [](float const* x, float const* y, int n) {
      // The stride needs an address, so it can't be passed as a literal.
      const int one = 1;
      return sdot_(&n, x, &one, y, &one);
    });
#endif
    reg("loop", offset, [](float const* x, float const* y, int n) { return plainDot(x, y, n); });
    reg("w7", offset, [](float const* x, float const* y, int n) {
      // The kernel returns its result through a pointer; the wrapper gives it the same signature
      // as the other contenders.
      float r;
      w7_mksDotProd_32f(x, y, n, &r);
      return r;
    });
    reg("p8", offset, [](float const* x, float const* y, int n) {
      float r;
      p8_mksDotProd_32f(x, y, n, &r);
      return r;
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
#if M_BENCH_EIGEN
  // The name must be that of a contender registered in this build, so without Eigen the plain loop
  // is the reference.
  return benchratio::Main(argc, argv, "eigen");
#else
  return benchratio::Main(argc, argv, "loop");
#endif
}
