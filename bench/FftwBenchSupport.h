#pragma once

// The floor of a period's harmonic analysis: FFTW's forward real transform, shared by the
// benchmarks that measure the analysis against it (link fftw3f through pkg-config).

#include <benchmark/benchmark.h>
#include <fftw3.h>

namespace fftwbench {

// Runs FFTW's measured forward real transform of n points over the period `fill` writes (after
// planning, which overwrites the buffer).
template <class Fill>
void RealForward(benchmark::State& state, int n, Fill&& fill) {
  float* real = fftwf_alloc_real(n);
  fftwf_complex* spectrum = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, real, spectrum, FFTW_MEASURE);
  fill(real);
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(spectrum[1][0]);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(spectrum);
  fftwf_free(real);
}

}  // namespace fftwbench
