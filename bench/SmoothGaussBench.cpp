// Gaussian smoothing of one 8192-sample period against a plain direct circular convolution and
// against FFTW's circular convolution with the kernel spectrum computed once; and the pitch
// detector's throughput on 10 s of a tone.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "audio/MPitchDetectorFFT.h"
#include "audio/MSmoothGauss.h"
#include "bench/BenchRatio.h"

namespace {

using Smooth = MInterpolation::SmoothGauss<float, 256>;
constexpr int kCount = 8192;

// Neither sine completes a whole number of cycles in 8192 samples, so the period has a jump where
// it wraps.
std::vector<float> Signal() {
  std::vector<float> v(kCount);
  for (int i = 0; i < kCount; ++i) v[i] = static_cast<float>(std::sin(0.01 * i) + 0.2 * std::sin(1.3 * i));
  return v;
}

// Gives Direct and Fftw the same weights as Ours. The items are copied because the smoother dies
// on return; callers read 2 * radius + 1 of them.
std::vector<float> KernelOf(int radius) {
  Smooth s(radius);
  return std::vector<float>(s.GetKernel().GetItems(), s.GetKernel().GetItems() + s.GetKernel().GetCount());
}

void Ours(benchmark::State& state, int radius) {
  Smooth s(radius);
  std::vector<float> src = Signal(), dst(kCount);
  for (auto _ : state) {
    s.ProcessWrapped(dst.data(), src.data(), kCount, 1);
    benchmark::DoNotOptimize(dst.data());
  }
}

// The textbook loop: one output at a time over a copy of the period padded by the radius.
void Direct(benchmark::State& state, int radius) {
  std::vector<float> const kernel = KernelOf(radius);
  std::vector<float> src = Signal(), dst(kCount), padded(kCount + 2 * radius);
  int const taps = 2 * radius + 1;
  for (auto _ : state) {
    // The remainder of a negative number is negative in C++, hence the added kCount: with radius
    // 10, i = 0 gives -10 and then 8182, the tenth sample from the end.
    for (int i = 0; i < kCount + 2 * radius; ++i) padded[i] = src[((i - radius) % kCount + kCount) % kCount];
    for (int i = 0; i < kCount; ++i) {
      float sum = 0.0f;
      // Source sample i sits at padded[i + radius], under the middle tap. The kernel is not
      // reversed, which matches the convolution in Fftw only because a Gaussian is symmetric.
      for (int k = 0; k < taps; ++k) sum += kernel[k] * padded[i + k];
      dst[i] = sum;
    }
    benchmark::DoNotOptimize(dst.data());
  }
}

// Circular convolution of the period itself: forward, multiply by the cached kernel spectrum,
// inverse, scale.
void Fftw(benchmark::State& state, int radius) {
  std::vector<float> const kernel = KernelOf(radius);
  // A real transform stores only the non-redundant half of the spectrum, here 4097 bins.
  int const bins = kCount / 2 + 1;
  float* time = fftwf_alloc_real(kCount);
  fftwf_complex* freq = fftwf_alloc_complex(bins);
  fftwf_complex* kernelSpectrum = fftwf_alloc_complex(bins);
  // Planning with FFTW_MEASURE overwrites the arrays, so both plans must exist before time is
  // filled.
  fftwf_plan forward = fftwf_plan_dft_r2c_1d(kCount, time, freq, FFTW_MEASURE);
  fftwf_plan inverse = fftwf_plan_dft_c2r_1d(kCount, freq, time, FFTW_MEASURE);
  // The kernel centred on sample 0 of the period.
  for (int i = 0; i < kCount; ++i) time[i] = 0.0f;
  // Negative offsets wrap to the end: with radius 10, k = -10 lands on 8182 and k = 0 on 0. This
  // keeps the output from being shifted by the radius.
  for (int k = -radius; k <= radius; ++k) time[(k + kCount) % kCount] += kernel[k + radius];
  fftwf_execute(forward);
  for (int i = 0; i < bins; ++i) {
    // FFTW does not normalise, so a forward and an inverse transform multiply by kCount. Dividing
    // here once spares the timed loop a scaling pass.
    kernelSpectrum[i][0] = freq[i][0] / kCount;
    kernelSpectrum[i][1] = freq[i][1] / kCount;
  }
  std::vector<float> src = Signal(), dst(kCount);
  for (auto _ : state) {
    // Needed on every pass, since the inverse transform leaves its result in the same buffer.
    for (int i = 0; i < kCount; ++i) time[i] = src[i];
    fftwf_execute(forward);
    for (int i = 0; i < bins; ++i) {
      // Both parts are computed before either is stored, because the product replaces its own
      // input.
      float const re = freq[i][0] * kernelSpectrum[i][0] - freq[i][1] * kernelSpectrum[i][1];
      float const im = freq[i][0] * kernelSpectrum[i][1] + freq[i][1] * kernelSpectrum[i][0];
      freq[i][0] = re;
      freq[i][1] = im;
    }
    fftwf_execute(inverse);
    for (int i = 0; i < kCount; ++i) dst[i] = time[i];
    benchmark::DoNotOptimize(dst.data());
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(time);
  fftwf_free(freq);
  fftwf_free(kernelSpectrum);
}

void Pitch(benchmark::State& state) {
  int const count = 441000;  // 10 s at 44.1 kHz
  std::vector<float> tone(count);
  for (int i = 0; i < count; ++i)
    tone[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 441.0 * i / 44100));
  auto detector = std::make_unique<MPitchDetectorFFT>();
  for (auto _ : state) {
    // Restarts the detector for each pass, so its cost is part of the measured time.
    detector->Initialize(44100.0);
    // 441000 is not a multiple of 512: after 861 full blocks, std::min cuts the last one to 168
    // samples.
    for (int i = 0; i < count; i += 512) detector->Process(tone.data() + i, std::min(512, count - i));
    benchmark::DoNotOptimize(detector->GetPitch());
  }
  // Makes the report show samples per second.
  state.SetItemsProcessed(state.iterations() * count);
}

void Register() {
  for (int radius : {10, 30, 31, 200}) {
    char name[64];
    // The buffer can be reused for the next name because the library keeps its own copy.
    std::snprintf(name, sizeof name, "smooth_r%d/ours/%d", radius, kCount);
    benchmark::RegisterBenchmark(name, Ours, radius);
    std::snprintf(name, sizeof name, "smooth_r%d/direct/%d", radius, kCount);
    benchmark::RegisterBenchmark(name, Direct, radius);
    std::snprintf(name, sizeof name, "smooth_r%d/fftw/%d", radius, kCount);
    benchmark::RegisterBenchmark(name, Fftw, radius);
  }
  benchmark::RegisterBenchmark("pitch/ours/441000", Pitch)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  // Both peers serve as baselines; their names must match the middle part of the registered names.
  return benchratio::Main(argc, argv, std::vector<std::string>{"direct", "fftw"});
}
