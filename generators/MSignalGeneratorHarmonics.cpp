// MSignalGenerator: the harmonic table: analysis of periods and samples, synthesis,
// post-processing and randomisation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/MAudioSse.h"
#include "audio/MInterpolation.h"
#include "audio/MPitchDetectorFFT.h"
#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MRand.h"
#include "core/MTranslator.h"
#include "core/MUnitTexts.h"
#include "generators/MSignalGenerator.h"
#include "kernels/MSystemInformation.h"
#include "kernels/fft/mksFFT.h"
#include "kernels/mksMagnitude.h"
#include "kernels/mksVectorMath.h"

namespace {

constexpr int kHarmN = MSignalGenerator::PeriodSize;
constexpr int kHarmCount = MSignalGenerator::MaxHarmonics;
constexpr double kHarmTwoPi = 6.283185307179586476925;
constexpr double kHarmTiny = 1e-20;
constexpr double kHarmOff = 1e-5;  // a post-processing amount at or below it is off

// The consonance of an interval of n semitones above the fundamental, n modulo 12.
constexpr double kSemitoneHarmonicity[12] = {1, 0.1, 0.6, 0.3, 0.3, 0.5, 0.15, 0.8, 0.15, 0.4, 0.45, 0.2};

inline double HarmRoundHalfUp(double x) {
  double const f = std::floor(x);
  return x - f >= 0.5 ? f + 1 : f;
}

inline double HarmClamp(double x, double low, double high) { return x < low ? low : (x > high ? high : x); }

// The harmonic generator's own random sequence: one step, and the step as a number in 0..1.
inline unsigned long long HarmStep(unsigned long long& r) {
  r = r * 214013ull + 2531011ull;
  return r;
}
inline double HarmDraw(unsigned long long& r) {
  return static_cast<double>(HarmStep(r)) * (1.0 / 18446744073709551616.0);
}
inline unsigned long long HarmSeedState(unsigned long long seed) { return seed * (seed + 1) * 0xabcdef12ull; }

float HarmPeak(float const* src, int count) {
  float peak = 0.0f;
  if (MSystemInformation::SSEAvailable) {
    _asm_GetMaxAbs(src, count, &peak);
    return peak;
  }
  for (int i = 0; i < count; ++i) peak = std::max(peak, std::fabs(src[i]));
  return peak;
}

void HarmScale(float* dst, int count, float factor) {
  if (MSystemInformation::SSEAvailable) {
    _asm_MultiplySrc(dst, count, factor);
    return;
  }
  for (int i = 0; i < count; ++i) dst[i] *= factor;
}

// Far beyond any audio level, yet summed over a million averaged periods still far from the float
// limit.
constexpr float kHarmSampleBound = 1e18f;

// A sample from a hostile file may hold NaNs, infinities or numbers near the float limit, which
// the averaging and the interpolation of the analysis would turn into a table of NaNs. The
// analysis sees only the shape, so such a sample is analysed as a copy with every non-finite value
// 0, scaled to a peak of 1. For any other sample the copy is empty and the sample is analysed as
// it is.
std::vector<float> HarmTamedSample(float const* samples, int count) {
  bool tame = false;
  for (int i = 0; i < count && !tame; ++i) tame = !(std::fabs(samples[i]) <= kHarmSampleBound);
  std::vector<float> copy;
  if (!tame) return copy;
  copy.resize(static_cast<size_t>(count));
  float peak = 0;
  for (int i = 0; i < count; ++i) {
    copy[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
    peak = std::max(peak, std::fabs(copy[i]));
  }
  if (peak > 0) {
    for (float& v : copy) v /= peak;
  }
  return copy;
}

// One 15-bit draw of the process-wide 32-bit state.
inline int HarmGlobalDraw() { return static_cast<int>((MRand::Next() >> 16) & 0x7fff); }

}  // namespace

void MSignalGenerator::ConvertBufferToHarmonics(float* period) {
  MLocker locker(Synchronizer);
  if (period != Scratch1) std::memcpy(Scratch1, period, sizeof(Scratch1));
  FFT.SetSize(kHarmN);
  if (!FFT.GetSpecification()) MThrow(0, "Out of memory.");
  mksFFTFwd_RToPerm_32f_I(Scratch1, FFT.GetSpecification(), FFT.GetWorkBuffer());
  if (MSystemInformation::SSEAvailable) {
    _asm_Add(Scratch1, kHarmN, 1e-15f);
  } else {
    for (float& x : Scratch1) x += 1e-15f;
  }
  // Bins 1..256 are the value pairs after the zero-frequency and half-rate terms.
  auto const* bins = reinterpret_cast<mk32fc const*>(Scratch1 + 2);
  mksMagnitude_32fc(bins, Scratch2, kHarmCount);
  mksPhase_32fc(bins, Scratch3, kHarmCount);
  // The renderer squares the magnitude again.
  mksSqrt_32f_A24(Scratch2, Scratch2, kHarmCount);
  float low = Scratch2[0];
  float high = Scratch2[0];
  for (int i = 1; i < kHarmCount; ++i) {
    low = std::min(low, Scratch2[i]);
    high = std::max(high, Scratch2[i]);
  }
  if (std::fabs(static_cast<double>(high) - low) >= kHarmTiny) {
    float const range = high - low;
    for (int i = 0; i < kHarmCount; ++i) Scratch2[i] = (Scratch2[i] - low) / range;
  }
  HarmonicsSettings& h = Harmonics;
  for (int i = 0; i < kHarmCount; ++i) {
    float const m = Scratch2[i];
    h.Magnitudes[i] = m;
    if (m <= 0.001f) {
      h.Phases[i] = 0;
      continue;
    }
    // The quarter turn makes a sine phase 0, as the renderer builds harmonics from sines.
    double const p = std::fmod(Scratch3[i] + kHarmTwoPi / 4 + kHarmTwoPi, kHarmTwoPi) / kHarmTwoPi;
    h.Phases[i] = p >= 0.99999 ? 0.0f : static_cast<float>(p);
  }
  Mode = MSignalGeneratorMode::Harmonics;
  Actualise();
}

void MSignalGenerator::LoadCustomSample(MAudioBuffer& buffer) {
  long long const n = buffer.GetLength();
  if (n <= 0) MThrow(0, "Specified sample is empty");
  float const* source = buffer.GetChannel(0);
  // A hostile file's NaN or infinity would spread through every rendered period.
  for (long long i = 0; i < kHarmN; ++i) {
    float const v = source[i * n / kHarmN];
    CustomSample[i] = std::isfinite(v) ? v : 0.0f;
  }
  float const peak = HarmPeak(CustomSample, kHarmN);
  if (peak > 1e-8f) HarmScale(CustomSample, kHarmN, 1 / peak);
  HasCustomSample = true;
}

// The analysis of Harmonics.Sample into the table; synthesisWeight is left 1 when there is
// nothing to analyse.
void MSignalGenerator::AnalyseSample(double& synthesisWeight) {
  HarmonicsSettings& h = Harmonics;
  synthesisWeight = 1;
  int const len = h.Sample.GetLength();
  if (len < kHarmN || !h.Sample.GetChannel(0)) {
    h.SampleInfo = MTranslated("Sample not loaded or too short.");
    return;
  }
  float const* s = h.Sample.GetChannel(0);
  std::vector<float> const tamed = HarmTamedSample(s, len);
  if (!tamed.empty()) s = tamed.data();
  double const rate = h.Sample.GetSampleRate();
  // A position from a preset or an editor may lie outside the sample or be no number at all.
  double const position = std::isfinite(h.SamplePosition) ? HarmClamp(h.SamplePosition, 0, 1) : 0.2;
  // Samples shorter than two analysis lengths are analysed from their start.
  int const start = std::max(0, std::min(len - 2 * kHarmN, static_cast<int>(len * position)));
  int const available = len - start;

  double pitch = 0;
  {
    // About 320 KB: on the heap, so that an owner's thread with a small stack can analyse.
    auto detector = std::make_unique<MPitchDetectorFFT>();
    detector->Initialize(rate);
    detector->SetLowestFrequency(20);
    double const second = std::min(HarmRoundHalfUp(rate), static_cast<double>(available));
    int const n = second > kHarmN ? static_cast<int>(second) : kHarmN;
    detector->Process(s + start, n);
    pitch = detector->GetPitch();
  }
  auto undetected = [&h] { h.SampleInfo = MTranslated("Unable to detect sample pitch."); };
  if (!(pitch > 10)) {
    undetected();
    return;
  }
  float const* x = s + start;  // positions below are relative to start
  // The first rising zero crossing; a sample that never crosses counts as without pitch.
  int j = 1;
  while (j < available && !(x[j - 1] < 0 && 0 <= x[j])) ++j;
  if (j >= available) {
    undetected();
    return;
  }
  float const level = x[j];
  int cur = j;
  std::memset(Scratch1, 0, sizeof(Scratch1));
  double const periodExact = rate / pitch;
  int const P = periodExact > 0 && periodExact < 1e9 ? static_cast<int>(periodExact) : 0;
  double remaining = h.SampleAveraging;
  int count = 0;
  int L = 0;
  std::vector<float> longPeriod;
  while (remaining > 0.1 && cur + std::min(P - 2, kHarmN - 2) + 1 < available) {
    // Every period is at least one sample long, so the walk always advances.
    int k = std::max(cur, cur + std::min(P - 1, kHarmN - 1) - 2);
    while (k + 2 < available && !(x[k] < level && level <= x[k + 1])) ++k;
    if (k + 2 >= available) break;
    int const next = k + 1;
    L = next - cur;
    switch (h.DetectionMode) {
      case MHarmonicDetectionMode::Quick:
        if (L <= kHarmN) {
          std::memcpy(Scratch2, x + cur, sizeof(float) * L);
          MInterpolation::ResizeBuffer(Scratch2, L, kHarmN);
        } else {
          // A period longer than the buffer is squeezed in a buffer of its own length.
          longPeriod.assign(x + cur, x + cur + L);
          MInterpolation::ResizeBuffer(longPeriod.data(), L, kHarmN);
          std::memcpy(Scratch2, longPeriod.data(), sizeof(Scratch2));
        }
        break;
      default: {
        double step = periodExact / 8191;
        if (h.DetectionMode == MHarmonicDetectionMode::AccurateByDetection) {
          float const span = static_cast<float>(L) + level - 1;
          // An infinite level (a float sample) would make no step; the pitch's step stands in.
          if (std::isfinite(span)) step = static_cast<double>(span) / 8191;
        }
        MInterpolation::ResizeBufferPeriodic(const_cast<float*>(x + cur), L, Scratch2, kHarmN, step, 1);
        break;
      }
    }
    float const weight = remaining >= 1 ? 1.0f : static_cast<float>(remaining);
    if (MSystemInformation::SSEAvailable) {
      _asm_MultiplyAddSrcDst(Scratch1, Scratch2, kHarmN, weight);
    } else {
      for (int i = 0; i < kHarmN; ++i) Scratch1[i] += Scratch2[i] * weight;
    }
    ++count;
    remaining -= 1;
    cur = next;
  }
  float const peak = HarmPeak(Scratch1, kHarmN);
  if (peak > 0.0001f) HarmScale(Scratch1, kHarmN, 1 / peak);
  h.SamplePeriod.Create(1, rate, kHarmN, 0);
  std::memcpy(h.SamplePeriod.GetChannel(0), Scratch1, sizeof(Scratch1));
  ConvertBufferToHarmonics(Scratch1);
  MString const pattern =
      MTranslated("Sample analyzed successfully.\nDetected pitch {0} Hz ({4}), length of a period {1} samples ({2}), "
                  "analyzed {3}");
  h.SampleInfo = MString::Format(pattern)
                     .arg(pitch)
                     .arg(L)
                     .arg(MLocale::MillisecondsToString(L / rate))
                     .arg(MLocale::MillisecondsToString(static_cast<double>(L) * count / rate))
                     .arg(MFREQUENCYTOSTRINGASNOTEWITHCENTS(pitch));
  synthesisWeight = 1 - h.SampleRatio;
}

void MSignalGenerator::SynthesiseHarmonics(double w, unsigned long long& random, bool& randomStarted) {
  HarmonicsSettings& h = Harmonics;
  random = HarmSeedState(h.Seed);
  randomStarted = true;
  double const H = h.Harmonicity;
  double const slope = h.Slope;
  double const A = std::pow(1 - h.Fullness, 10.0);
  double const FM = h.FundamentalMinimum;
  float G[kHarmCount];
  G[0] = static_cast<float>(FM + HarmDraw(random) * (1 - FM));
  h.Phases[0] = static_cast<float>(h.Phases[0] * (1 - w));
  double const slopePower = 10 * slope * slope;
  for (int k = 2; k <= kHarmCount; ++k) {
    double const t = k - 1;
    h.Phases[k - 1] = static_cast<float>(h.Phases[k - 1] * (1 - w) + HarmDraw(random) * w);
    double const semitones = std::log(static_cast<double>(k)) * 1.4426950408889634 * 12;
    double const n = HarmRoundHalfUp(semitones);
    double const d = semitones - n;
    double const c = std::max(0.0, kSemitoneHarmonicity[static_cast<int>(n) % 12] - (2 * d) * (2 * d));
    double harmonicity;
    if (H >= 0.5)
      harmonicity = std::pow(c, 8 * H - 3);
    else if (H >= 0)
      harmonicity = c * 2 * H + (1 - 2 * H);
    else if (H > -0.5)
      harmonicity = 1 - c * (-2 * H);
    else
      harmonicity = std::pow(1 - c, -3 - 8 * H);
    double const u = HarmDraw(random);
    double const fullness = HarmClamp(u * (200 * A + 1) + (1 - u) * (-1000 * A), 0, 1);
    double const g = slope >= 0 ? std::pow(t / 256, slopePower) : std::pow(1 - t / 256, slopePower);
    G[k - 1] = static_cast<float>(harmonicity * (fullness * g));
  }
  if (std::fabs(w - 1) < kHarmTiny) {
    std::memcpy(h.Magnitudes, G, sizeof(G));
  } else {
    float const keep = static_cast<float>(1 - w);
    float const take = static_cast<float>(w);
    for (int i = 0; i < kHarmCount; ++i) h.Magnitudes[i] = h.Magnitudes[i] * keep + G[i] * take;
  }
}

void MSignalGenerator::PostProcessHarmonics(unsigned long long& random, bool randomStarted) {
  HarmonicsSettings& h = Harmonics;
  float* m = h.Magnitudes;
  float top = m[0];
  for (int i = 1; i < kHarmCount; ++i) top = std::max(top, m[i]);
  if (top > 1e-10f) {
    for (int i = 0; i < kHarmCount; ++i) m[i] /= top;
  }
  bool changed = false;
  if (std::fabs(h.PostProcessSharpen) >= kHarmTiny) {
    mksPowx_32f_A24(m, static_cast<float>(std::pow(4.0, h.PostProcessSharpen)), m, kHarmCount);
    changed = true;
  }
  if (h.PostProcessNoise > kHarmOff) {
    if (!randomStarted) random = HarmSeedState(h.Seed);
    for (int i = 1; i < kHarmCount; ++i) {
      double const r = static_cast<double>(HarmStep(random)) / 9223372036854775808.0;
      m[i] = static_cast<float>(HarmClamp(m[i] + h.PostProcessNoise * (r - 1), 0, 1));
    }
    changed = true;
  }
  if (h.PostProcessClean > kHarmOff) {
    double const c = h.PostProcessClean;
    float const lo = static_cast<float>(0.9 * c);
    for (int i = 0; i < kHarmCount; ++i) {
      if (m[i] < lo)
        m[i] = 0;
      else if (m[i] < c)
        m[i] = static_cast<float>((m[i] - lo) * c / (c - lo));
    }
    changed = true;
  }
  if (h.PostProcessCompress > kHarmOff) {
    float const t = static_cast<float>(h.PostProcessCompress * -0.499 + 0.5);
    float const a = 1 - t;
    for (int i = 0; i < kHarmCount; ++i) m[i] = m[i] < t ? m[i] * a / t : (m[i] - t) * t / a + a;
    changed = true;
  }
  if (h.PostProcessHarmonize > kHarmOff) {
    double const z = h.PostProcessHarmonize;
    for (int k = kHarmCount / 2; k >= 1; --k) {
      double const M = m[k - 1];
      if (!(M >= kHarmOff)) continue;
      double gain = 1;
      for (int octave = 2 * k; octave <= kHarmCount; octave *= 2) {
        gain *= z;
        double const added = M * gain;
        m[octave - 1] = static_cast<float>(m[octave - 1] + added);
        if (added < kHarmOff) break;
      }
    }
    changed = true;
  }
  if (changed) {
    if (MSystemInformation::SSEAvailable) {
      _asm_Limit(m, kHarmCount, 0.0f, 1.0f);
    } else {
      for (int i = 0; i < kHarmCount; ++i) m[i] = m[i] < 0 ? 0.0f : (m[i] > 1 ? 1.0f : m[i]);
    }
  }
}

void MSignalGenerator::HarmonicGenerator() {
  MLocker locker(Synchronizer);
  double w = 1;
  AnalyseSample(w);
  unsigned long long random = 0;
  bool randomStarted = false;
  if (std::fabs(w) >= kHarmTiny) SynthesiseHarmonics(w, random, randomStarted);
  PostProcessHarmonics(random, randomStarted);
}

void MSignalGenerator::RandomizeHarmonicGenerator(double const& amount) {
  HarmonicsSettings& h = Harmonics;
  if (amount < 1) {
    struct Nudged {
      double* value;
      double low;
    } const settings[] = {
        {&h.Harmonicity, -1},         {&h.Slope, -1},           {&h.Fullness, 0},         {&h.FundamentalMinimum, 0},
        {&h.PostProcessSharpen, -1},  {&h.PostProcessNoise, 0}, {&h.PostProcessClean, 0}, {&h.PostProcessCompress, 0},
        {&h.PostProcessHarmonize, 0}, {&h.SampleRatio, 0},
    };
    for (Nudged const& s : settings) {
      double const d = (HarmGlobalDraw() - 16383) / 16384.0;
      *s.value = HarmClamp(*s.value + amount * d, s.low, 1);
    }
    return;
  }
  auto draw = [] { return HarmGlobalDraw() / 32767.0; };
  h.Harmonicity = 2 * std::sqrt(draw()) - 1;
  double const u = draw();
  h.Slope = 2 * u * u - 1;
  h.Fullness = draw();
  h.FundamentalMinimum = std::sqrt(draw());
  // A state that happens to repeat the current seed is stepped once more: a new seed always
  // differs.
  unsigned long long seed;
  do {
    seed = NextGlobalSeed();
  } while (seed == h.Seed);
  h.Seed = seed;
  double const sharpen = draw();
  h.PostProcessSharpen = sharpen <= 0.5 ? 2 * sharpen - 1 : -1;
  for (double* value :
       {&h.PostProcessNoise, &h.PostProcessClean, &h.PostProcessCompress, &h.PostProcessHarmonize, &h.SampleRatio}) {
    double const v = draw();
    *value = v <= 0.5 ? v : 0;
  }
}

void MSignalGenerator::RandomizeUsingPresets() {
  if (Mode != MSignalGeneratorMode::Harmonics) return;
  RandomizeHarmonicGenerator(1);
  HarmonicGenerator();
  Actualise();
}
