// Real FFT against FFTW (single precision, FFTW_MEASURE) and KISS FFT: real transforms through
// each form's in-place entry points, and the 16- and 32-point complex kernels. All contenders
// run on the same arrays.

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "kernels/fft/FFTKernels.h"
#include "kernels/fft/mksFFT.h"

namespace {

struct OurForm {
  const char* name;
  MksFFTInitAllocFn initAlloc;
  MksFFTFreeFn free;
  MksFFTTransformIFn fwd, inv;
  const MksCplxSmallFn* cFwd;
  const MksCplxSmallFn* cInv;
};

const OurForm kForms[] = {
    {"w7", w7_mksFFTInitAlloc_R_32f, w7_mksFFTFree_R_32f, w7_mksFFTFwd_RToPerm_32f_I, w7_mksFFTInv_PermToR_32f_I,
     w7_tbl_cFFTfwd_small, w7_tbl_cFFTinv_small},
    {"v8", v8_mksFFTInitAlloc_R_32f, v8_mksFFTFree_R_32f, v8_mksFFTFwd_RToPerm_32f_I, v8_mksFFTInv_PermToR_32f_I,
     v8_tbl_cFFTfwd_small, v8_tbl_cFFTinv_small},
    {"p8", p8_mksFFTInitAlloc_R_32f, p8_mksFFTFree_R_32f, p8_mksFFTFwd_RToPerm_32f_I, p8_mksFFTInv_PermToR_32f_I,
     p8_tbl_cFFTfwd_small, p8_tbl_cFFTinv_small},
};

bool formRuns(const OurForm& f) {
  if (std::string(f.name) == "v8") return __builtin_cpu_supports("ssse3");
  if (std::string(f.name) == "p8") return __builtin_cpu_supports("sse4.1");
  return true;
}

void fill(float* p, int n) {
  for (int i = 0; i < n; ++i) p[i] = float((i * 37) % 101) / 101.0f - 0.5f;
}

std::string name(const char* op, const char* contender, int n) {
  return std::string(op) + "/" + contender + "/" + std::to_string(n);
}

// Real transforms of order 0 to 4.
void registerReal(int order) {
  const int n = 1 << order;
  for (const bool inverse : {false, true}) {
    const char* op = inverse ? "rinv" : "rfwd";
    for (const OurForm& f : kForms) {
      if (!formRuns(f)) continue;
      benchmark::RegisterBenchmark(name(op, f.name, n).c_str(), [f, order, n, inverse](benchmark::State& state) {
        FFTSpec_R_32f* spec = nullptr;
        f.initAlloc(&spec, order, 8, 1);
        alignas(32) float x[16];
        fill(x, n);
        for (auto _ : state) {
          (inverse ? f.inv : f.fwd)(x, spec, nullptr);
          benchmark::ClobberMemory();
        }
        f.free(spec);
      });
    }
    benchmark::RegisterBenchmark(name(op, "fftw", n).c_str(), [n, inverse](benchmark::State& state) {
      float* x = fftwf_alloc_real(n);
      fftwf_complex* X = fftwf_alloc_complex(n / 2 + 1);
      fftwf_plan p = inverse ? fftwf_plan_dft_c2r_1d(n, X, x, FFTW_MEASURE) : fftwf_plan_dft_r2c_1d(n, x, X, FFTW_MEASURE);
      fill(x, n);
      fill(reinterpret_cast<float*>(X), n + 2);
      for (auto _ : state) {
        fftwf_execute(p);
        benchmark::ClobberMemory();
      }
      fftwf_destroy_plan(p);
      fftwf_free(X);
      fftwf_free(x);
    });
    if (n < 2) continue;  // KISS FFT's real transform needs an even size
    benchmark::RegisterBenchmark(name(op, "kiss", n).c_str(), [n, inverse](benchmark::State& state) {
      kiss_fftr_cfg cfg = kiss_fftr_alloc(n, inverse ? 1 : 0, nullptr, nullptr);
      std::vector<float> x(n);
      std::vector<kiss_fft_cpx> X(n / 2 + 1);
      fill(x.data(), n);
      fill(reinterpret_cast<float*>(X.data()), n + 2);
      for (auto _ : state) {
        if (inverse) kiss_fftri(cfg, X.data(), x.data());
        else kiss_fftr(cfg, x.data(), X.data());
        benchmark::ClobberMemory();
      }
      kiss_fftr_free(cfg);
    });
  }
}

// Complex kernels of 16 and 32 points.
void registerComplex(int entry) {
  const int n = 1 << entry;
  for (const bool inverse : {false, true}) {
    const char* op = inverse ? "cinv" : "cfwd";
    for (const OurForm& f : kForms) {
      if (!formRuns(f)) continue;
      benchmark::RegisterBenchmark(name(op, f.name, n).c_str(), [f, entry, n, inverse](benchmark::State& state) {
        alignas(32) float x[64];
        fill(x, 2 * n);
        auto* v = reinterpret_cast<mk32fc*>(x);
        const MksCplxSmallFn k = (inverse ? f.cInv : f.cFwd)[entry];
        for (auto _ : state) {
          k(v, v);
          benchmark::ClobberMemory();
        }
      });
    }
    benchmark::RegisterBenchmark(name(op, "fftw", n).c_str(), [n, inverse](benchmark::State& state) {
      fftwf_complex* x = fftwf_alloc_complex(n);
      fftwf_plan p = fftwf_plan_dft_1d(n, x, x, inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_MEASURE);
      fill(reinterpret_cast<float*>(x), 2 * n);
      for (auto _ : state) {
        fftwf_execute(p);
        benchmark::ClobberMemory();
      }
      fftwf_destroy_plan(p);
      fftwf_free(x);
    });
    benchmark::RegisterBenchmark(name(op, "kiss", n).c_str(), [n, inverse](benchmark::State& state) {
      kiss_fft_cfg cfg = kiss_fft_alloc(n, inverse ? 1 : 0, nullptr, nullptr);
      std::vector<kiss_fft_cpx> x(n), y(n);
      fill(reinterpret_cast<float*>(x.data()), 2 * n);
      for (auto _ : state) {
        kiss_fft(cfg, x.data(), y.data());
        benchmark::ClobberMemory();
      }
      kiss_fft_free(cfg);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int order = 0; order <= 4; ++order) registerReal(order);
  registerComplex(4);
  registerComplex(5);
  return benchratio::Main(argc, argv, {"fftw", "kiss"});
}
