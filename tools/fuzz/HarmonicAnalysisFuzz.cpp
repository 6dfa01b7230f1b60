// The harmonic generator's analysis of an audio sample. The input is a header and one stretch of
// samples that is repeated to the sample's length (the analysis needs at least 8192 samples):
//   byte 0: detection mode (low two bits, modulo 3); bit 7: 32-bit float samples, else 16-bit
//   byte 1: sample rate: below 8 one of the common rates, else 1000 + 750 * value
//   byte 2: sample position, value / 255
//   byte 3: averaging, value / 16
//   byte 4: sample ratio, value / 255
//   bytes 5, 6: length beyond 8192 samples, little-endian
//   then the samples, little-endian.
// Whatever the samples (NaNs and numbers near the float limit included), the table and the period
// must be finite: after the analysis of the sample, after the analysis of that period as one
// (the editor's conversion), and for the sample loaded as the custom sample of the mode Normal.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "GeneratorFuzzSupport.h"
#include "generators/MSignalGenerator.h"

namespace {

void ExpectFiniteTableAndPeriod(MSignalGenerator& g) {
  for (int i = 0; i < MSignalGenerator::MaxHarmonics; ++i)
    if (!std::isfinite(g.Harmonics.Magnitudes[i]) || !std::isfinite(g.Harmonics.Phases[i]))
      FuzzFault("the harmonic table is not finite");
  g.Mode = MSignalGeneratorMode::Harmonics;
  g.Actualise();
  for (int n = 0; n < MSignalGenerator::PeriodSize; ++n)
    if (!std::isfinite(g.Period[n])) FuzzFault("the period is not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  constexpr size_t kHeader = 7;
  if (size < kHeader || size > (1 << 20)) return 0;
  bool const floats = (data[0] & 0x80) != 0;
  int const width = floats ? 4 : 2;
  int const length = MSignalGenerator::PeriodSize + (data[5] | data[6] << 8);
  int const stretch = static_cast<int>((size - kHeader) / width);

  auto g = std::make_unique<MSignalGenerator>();
  MSignalGenerator::HarmonicsSettings& h = g->Harmonics;
  h.DetectionMode = static_cast<MSignalGenerator::MHarmonicDetectionMode::Enum>((data[0] & 3) % 3);
  h.SamplePosition = data[2] / 255.0;
  h.SampleAveraging = data[3] / 16.0;
  h.SampleRatio = data[4] / 255.0;
  static double const kCommonRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 96000, 4000};
  h.Sample.Create(1, data[1] < 8 ? kCommonRates[data[1]] : 1000 + 750.0 * data[1], length, 1);
  float* samples = h.Sample.GetChannel(0);
  for (int n = 0; stretch > 0 && n < length; ++n) {
    uint8_t const* at = data + kHeader + static_cast<size_t>(n % stretch) * width;
    float v;
    if (floats) {
      std::memcpy(&v, at, 4);
    } else {
      int16_t s;
      std::memcpy(&s, at, 2);
      v = s / 32768.0f;
    }
    samples[n] = v;
  }
  g->HarmonicGenerator();
  ExpectFiniteTableAndPeriod(*g);
  g->ConvertBufferToHarmonics(g->Period);
  ExpectFiniteTableAndPeriod(*g);

  auto custom = std::make_unique<MSignalGenerator>();
  custom->LoadCustomSample(h.Sample);
  custom->CustomSampleDepth = 1;
  custom->Actualise();
  for (int n = 0; n < MSignalGenerator::PeriodSize; ++n)
    if (!std::isfinite(custom->Period[n])) FuzzFault("the period of the custom sample is not finite");
  return 0;
}
