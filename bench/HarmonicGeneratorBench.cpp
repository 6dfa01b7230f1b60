// The signal generator's harmonic analysis and storage:
//  - convert/ours: ConvertBufferToHarmonics of one period (its transform, magnitudes and phases,
//    and the render of the table it makes), against one forward real transform of 8192 points by
//    FFTW (convert/fftw, FFTW_MEASURE), the floor of that analysis;
//  - analysis/averaging/1, 16, 256: HarmonicGenerator on a 2 s sample of a 441 Hz tone at 44100 Hz
//    (pitch detection over the first second, then that many periods resampled and averaged);
//  - save and load of a Normal generator with a custom sample and of a Harmonics one with 256
//    harmonics, each into a fresh element (the compressed values dominate); no peer.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/BenchRatio.h"
#include "bench/FftwBenchSupport.h"
#include "generators/MSignalGenerator.h"
#include "io/MXmlItem.h"
#include "kernels/MSystemInformation.h"

namespace {

double const kBenchPi = 3.14159265358979323846;

// A period with a falling spectrum, so that every harmonic has a phase to measure.
void FillPeriod(float* period) {
  for (int n = 0; n < MSignalGenerator::PeriodSize; ++n) {
    double v = 0;
    for (int k = 1; k <= 12; ++k) v += std::sin(2 * kBenchPi * k * n / 8192 + k) / k;
    period[n] = static_cast<float>(v);
  }
}

void ConvertOurs(benchmark::State& state) {
  auto g = std::make_unique<MSignalGenerator>();
  g->Harmonics.Count = 256;
  auto period = std::make_unique<float[]>(MSignalGenerator::PeriodSize);
  FillPeriod(period.get());
  for (auto _ : state) {
    g->ConvertBufferToHarmonics(period.get());
    benchmark::DoNotOptimize(g->Period[100]);
  }
}

void ConvertFftw(benchmark::State& state) {
  fftwbench::RealForward(state, MSignalGenerator::PeriodSize, FillPeriod);
}

void Analysis(benchmark::State& state) {
  auto g = std::make_unique<MSignalGenerator>();
  int const length = 2 * 44100;
  g->Harmonics.Sample.Create(1, 44100, length, 0);
  float* s = g->Harmonics.Sample.GetChannel(0);
  for (int n = 0; n < length; ++n)
    s[n] = static_cast<float>(0.5 * std::sin(2 * kBenchPi * (n + 0.5) / 100) + 0.2 * std::sin(6 * kBenchPi * n / 100));
  g->Harmonics.SamplePosition = 0;
  g->Harmonics.SampleAveraging = static_cast<double>(state.range(0));
  for (auto _ : state) {
    g->HarmonicGenerator();
    benchmark::DoNotOptimize(g->Harmonics.Magnitudes[1]);
  }
}

std::unique_ptr<MSignalGenerator> StoredGenerator(bool harmonics) {
  auto g = std::make_unique<MSignalGenerator>();
  if (harmonics) {
    g->Mode = MSignalGeneratorMode::Harmonics;
    g->Harmonics.Count = 256;
    for (int i = 0; i < 256; ++i) {
      g->Harmonics.Magnitudes[i] = 1.0f / static_cast<float>(i + 1);
      g->Harmonics.Phases[i] = static_cast<float>(i % 7) / 7;
    }
  } else {
    g->HasCustomSample = true;
    g->CustomSampleDepth = 0.5;
    FillPeriod(g->CustomSample);
  }
  g->Actualise();
  return g;
}

void Save(benchmark::State& state, bool harmonics) {
  auto g = StoredGenerator(harmonics);
  for (auto _ : state) {
    MXmlItem item;
    item.SetName(MString("generator"));
    g->Save(item);
    benchmark::DoNotOptimize(item.GetSubItemCount());
  }
}

void Load(benchmark::State& state, bool harmonics) {
  auto g = StoredGenerator(harmonics);
  MXmlItem item;
  item.SetName(MString("generator"));
  g->Save(item);
  for (auto _ : state) {
    g->Load(item);
    benchmark::DoNotOptimize(g->Period[100]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  MSystemInformation::DetectCPU();
  benchmark::RegisterBenchmark("convert/ours", ConvertOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("convert/fftw", ConvertFftw)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("analysis/averaging", Analysis)
      ->Arg(1)
      ->Arg(16)
      ->Arg(256)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("save/normal", Save, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("load/normal", Load, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("save/harmonics", Save, true)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("load/harmonics", Load, true)->Unit(benchmark::kMicrosecond);
  return benchratio::Main(argc, argv, "fftw");
}
