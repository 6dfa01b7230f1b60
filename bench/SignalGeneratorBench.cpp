// Rendering one period of the signal generator:
//  - harmonics/ours: Actualise in the mode Harmonics with 256 harmonics, against one inverse real
//    transform of 8192 points by FFTW (harmonics/fftw, FFTW_MEASURE), the floor of that render;
//  - normal/sse and normal/plain: Actualise in the mode Normal with every layer on (morph, drawn
//    shape, steps, custom sample, the operations and smoothing), with the SSE routines and with
//    the plain loops (flags forced); the ratio is plain time / SSE time.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <memory>

#include "bench/BenchRatio.h"
#include "generators/MSignalGenerator.h"
#include "kernels/MSystemInformation.h"
#include "tests/generators/SignalGeneratorTestSupport.h"

namespace {

void HarmonicsOurs(benchmark::State& state) {
  auto g = std::make_unique<MSignalGenerator>();
  g->Mode = MSignalGeneratorMode::Harmonics;
  g->Harmonics.Count = 256;
  for (int i = 0; i < 256; ++i) {
    g->Harmonics.Magnitudes[i] = 1.0f / std::sqrt(static_cast<float>(i + 1));
    g->Harmonics.Phases[i] = static_cast<float>(i % 7) / 7;
  }
  for (auto _ : state) {
    g->Actualise();
    benchmark::DoNotOptimize(g->Period[100]);
  }
}

void HarmonicsFftw(benchmark::State& state) {
  int const n = 8192;
  float* real = fftwf_alloc_real(n);
  fftwf_complex* spectrum = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_c2r_1d(n, spectrum, real, FFTW_MEASURE);
  for (int k = 0; k <= n / 2; ++k) {
    spectrum[k][0] = k >= 1 && k <= 256 ? 1.0f / k : 0.0f;
    spectrum[k][1] = k >= 1 && k <= 256 ? 0.5f / k : 0.0f;
  }
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(real[100]);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(spectrum);
  fftwf_free(real);
}

void NormalAllLayers(benchmark::State& state, bool sse) {
  bool const saved = MSystemInformation::SSEAvailable;
  MSystemInformation::SSEAvailable = sse;
  auto g = std::make_unique<MSignalGenerator>();
  siggentest::SetEveryNormalLayer(*g);
  for (auto _ : state) {
    g->Actualise();
    benchmark::DoNotOptimize(g->Period[100]);
  }
  MSystemInformation::SSEAvailable = saved;
}

}  // namespace

int main(int argc, char** argv) {
  MSystemInformation::DetectCPU();
  benchmark::RegisterBenchmark("harmonics/ours", HarmonicsOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("harmonics/fftw", HarmonicsFftw)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("normal/sse", NormalAllLayers, true)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("normal/plain", NormalAllLayers, false)->Unit(benchmark::kMicrosecond);
  return benchratio::Main(argc, argv, std::vector<std::string>{"fftw", "plain"});
}
