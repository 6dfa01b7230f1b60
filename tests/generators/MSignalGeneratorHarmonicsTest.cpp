#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/MAudioBuffer.h"
#include "core/MException.h"
#include "core/MRand.h"
#include "generators/MSignalGenerator.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "tools/audiofixtures/MAudioFixtures.h"

namespace {

using HarmGen = MSignalGenerator;
constexpr int kHarmTestN = HarmGen::PeriodSize;
constexpr double kHarmTestPi = 3.14159265358979323846;

// Opens the post-processing stage to the tests.
class PostProcessingGenerator : public HarmGen {
public:
  void PostProcess() {
    unsigned long long random = 0;
    PostProcessHarmonics(random, false);
  }
};

template <class G = HarmGen>
std::unique_ptr<G> NewHarmGenerator() {
  return std::make_unique<G>();
}

// A mono 32-bit float WAV of the samples f(0) .. f(count - 1), written into the folder and loaded
// as the generator's owner loads it.
void LoadSampleInto(HarmGen& g, MTempFolder const& folder, int count, std::function<double(int)> const& f,
                    int rate = 44100) {
  std::string data;
  for (int n = 0; n < count; ++n) {
    float const v = static_cast<float>(f(n));
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    data += audiofixtures::Le32(bits);
  }
  audiofixtures::Wav wav;
  wav.tag = 3;
  wav.bits = 32;
  wav.rate = rate;
  wav.data = data;
  folder.WriteFile("sample.wav", audiofixtures::MakeWAV(wav));
  g.Harmonics.Sample.Load(folder.M("sample.wav"));
}

// A 441 Hz tone at 44100 Hz: exactly 100 samples a period, rising through zero between the last
// sample of one period and the first of the next.
double Tone441(int n) { return 0.5 * std::sin(2 * kHarmTestPi * (n + 0.5) / 100); }
double Octave441(int n) { return std::sin(4 * kHarmTestPi * (n + 0.5) / 100); }

std::vector<float> MagnitudesOf(HarmGen const& g) {
  return std::vector<float>(g.Harmonics.Magnitudes, g.Harmonics.Magnitudes + HarmGen::MaxHarmonics);
}

TEST(SignalGeneratorHarmonicsTest, APeriodIsAnalysedIntoMagnitudesAndSinePhases) {
  auto g = NewHarmGenerator();
  std::vector<float> period(kHarmTestN);
  for (int n = 0; n < kHarmTestN; ++n) period[n] = static_cast<float>(std::sin(2 * kHarmTestPi * n / kHarmTestN));
  g->Harmonics.Count = 7;
  g->ConvertBufferToHarmonics(period.data());
  EXPECT_EQ(g->Mode, MSignalGeneratorMode::Harmonics);
  EXPECT_EQ(g->Harmonics.Count, 7);
  EXPECT_FLOAT_EQ(g->Harmonics.Magnitudes[0], 1.0f);
  EXPECT_EQ(g->Harmonics.Phases[0], 0.0f);
  for (int i = 1; i < HarmGen::MaxHarmonics; ++i) EXPECT_NEAR(g->Harmonics.Magnitudes[i], 0.0f, 1e-3f) << i;
  // The render is the sine again.
  for (int n = 0; n < kHarmTestN; n += 512) EXPECT_NEAR(g->Period[n], period[n], 1e-4) << n;

  // Silence: every magnitude is the root of the offsets' magnitude, too small for a phase.
  std::vector<float> silence(kHarmTestN, 0.0f);
  g->Harmonics.Phases[3] = 0.5f;
  g->ConvertBufferToHarmonics(silence.data());
  for (int i = 0; i < HarmGen::MaxHarmonics; ++i) {
    EXPECT_EQ(g->Harmonics.Magnitudes[i], g->Harmonics.Magnitudes[0]) << i;
    EXPECT_EQ(g->Harmonics.Phases[i], 0.0f) << i;
  }
  EXPECT_NEAR(g->Harmonics.Magnitudes[0], 3.8e-8, 0.2e-8);
}

TEST(SignalGeneratorHarmonicsTest, ACustomSampleIsStretchedOrSqueezedIntoOnePeriod) {
  struct Case {
    int length;
    float scale;  // of sample i = scale * (i % 5 - 2)
    float expectedPeak;
  } const cases[] = {{4, 0.25f, 1.0f}, {16384, 0.5f, 1.0f}, {3, 5e-10f, 1e-9f}};
  for (Case const& c : cases) {
    auto g = NewHarmGenerator();
    MAudioBuffer buffer;
    buffer.Create(1, 44100, c.length, 0);
    for (int i = 0; i < c.length; ++i) buffer.GetChannel(0)[i] = c.scale * static_cast<float>(i % 5 - 2);
    g->LoadCustomSample(buffer);
    EXPECT_TRUE(g->HasCustomSample);
    float const peak = c.scale * 2;
    for (int i = 0; i < kHarmTestN; ++i) {
      long long const source = static_cast<long long>(i) * c.length / kHarmTestN;
      float const raw = c.scale * static_cast<float>(source % 5 - 2);
      float const expected = peak > 1e-8f ? raw * (1 / peak) : raw;
      ASSERT_EQ(g->CustomSample[i], expected) << c.length << " " << i;
    }
    float top = 0;
    for (float v : g->CustomSample) top = std::max(top, std::fabs(v));
    EXPECT_FLOAT_EQ(top, c.expectedPeak) << c.length;
  }

  auto g = NewHarmGenerator();
  g->CustomSample[5] = 0.75f;
  MAudioBuffer empty;
  try {
    g->LoadCustomSample(empty);
    ADD_FAILURE() << "an empty buffer was taken";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Specified sample is empty");
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_FALSE(g->HasCustomSample);
  EXPECT_EQ(g->CustomSample[5], 0.75f);
}

TEST(SignalGeneratorHarmonicsTest, WithoutASampleTheSeedAloneMakesTheTable) {
  // Harmonicity 0, slope 0 and full fullness leave the fullness draw as each harmonic's level,
  // so the table shows the random sequence itself.
  auto g = NewHarmGenerator();
  HarmGen::HarmonicsSettings& h = g->Harmonics;
  h.Seed = 0x9e3779b97f4a7c15ull;
  h.Harmonicity = 0;
  h.Slope = 0;
  h.Fullness = 1;
  h.FundamentalMinimum = 0.5;
  h.SampleRatio = 1;  // ignored without a sample
  g->HarmonicGenerator();
  EXPECT_EQ(Text(h.SampleInfo), "Sample not loaded or too short.");

  unsigned long long r = h.Seed * (h.Seed + 1) * 0xabcdef12ull;
  auto draw = [&r] {
    r = r * 214013ull + 2531011ull;
    return static_cast<double>(r) / 18446744073709551616.0;
  };
  std::vector<float> levels(HarmGen::MaxHarmonics);
  levels[0] = static_cast<float>(0.5 + draw() * 0.5);
  float top = levels[0];
  for (int k = 2; k <= HarmGen::MaxHarmonics; ++k) {
    EXPECT_EQ(h.Phases[k - 1], static_cast<float>(draw())) << k;
    levels[k - 1] = static_cast<float>(draw());
    top = std::max(top, levels[k - 1]);
  }
  EXPECT_EQ(h.Phases[0], 0.0f);
  for (int i = 0; i < HarmGen::MaxHarmonics; ++i) EXPECT_FLOAT_EQ(h.Magnitudes[i], levels[i] / top) << i;

  // The same settings and seed give the same table, whatever the table was before.
  std::vector<float> const first = MagnitudesOf(*g);
  std::vector<float> const firstPhases(h.Phases, h.Phases + HarmGen::MaxHarmonics);
  h.Magnitudes[7] = 0.3f;
  h.Slope = 0.4;
  h.Harmonicity = -0.7;
  g->HarmonicGenerator();
  std::vector<float> const other = MagnitudesOf(*g);
  h.Slope = 0;
  h.Harmonicity = 0;
  g->HarmonicGenerator();
  EXPECT_NE(other, first);
  EXPECT_EQ(MagnitudesOf(*g), first);
  EXPECT_EQ(std::vector<float>(h.Phases, h.Phases + HarmGen::MaxHarmonics), firstPhases);
}

TEST(SignalGeneratorHarmonicsTest, AToneIsAnalysedPeriodByPeriodWithFractionalAveraging) {
  MTempFolder folder;
  auto g = NewHarmGenerator();
  // The third analysed period (samples 300 to 399) carries an octave: averaging 2.5 weighs it a
  // half, so the octave's share tells the weights.
  LoadSampleInto(*g, folder, 44100, [](int n) { return Tone441(n) + (n >= 300 && n < 400 ? 0.4 * Octave441(n) : 0); });
  HarmGen::HarmonicsSettings& h = g->Harmonics;
  h.SamplePosition = 0;
  h.SampleRatio = 1;
  struct Case {
    double averaging;
    char const* analysed;
    double octave;  // the second magnitude: the root of the octave's share of the fundamental
  } const cases[] = {
      {2.5, "analyzed 6.8 ms", std::sqrt(0.5 * 0.4 / (2.5 * 0.5))},
      {3, "analyzed 6.8 ms", std::sqrt(0.4 / (3 * 0.5))},
      {2, "analyzed 4.5 ms", 0},
  };
  for (Case const& c : cases) {
    h.SampleAveraging = c.averaging;
    g->HarmonicGenerator();
    std::string const info = Text(h.SampleInfo);
    EXPECT_EQ(info.rfind("Sample analyzed successfully.\nDetected pitch 44", 0), 0u) << info;
    EXPECT_NE(info.find("length of a period 100 samples (2.3 ms), " + std::string(c.analysed)), std::string::npos)
        << info;
    EXPECT_EQ(g->Mode, MSignalGeneratorMode::Harmonics);
    EXPECT_FLOAT_EQ(h.Magnitudes[0], 1.0f);
    EXPECT_NEAR(h.Magnitudes[1], c.octave, 0.02) << c.averaging;
    ASSERT_EQ(h.SamplePeriod.GetLength(), kHarmTestN);
    EXPECT_EQ(h.SamplePeriod.GetSampleRate(), 44100);
  }
}

// A hostile float file: numbers near the float limit overflowed the averaging into a table of
// NaNs, and a NaN or infinity spread through every period; only the tone's shape counts.
TEST(SignalGeneratorHarmonicsTest, HostileSampleValuesLeaveTheTableAndThePeriodFinite) {
  MTempFolder folder;
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  auto finite = [](float const* values, int count) {
    for (int i = 0; i < count; ++i)
      if (!std::isfinite(values[i])) return false;
    return true;
  };
  auto clean = NewHarmGenerator();
  LoadSampleInto(*clean, folder, 44100, Tone441);
  clean->Harmonics.SampleRatio = 1;
  clean->HarmonicGenerator();
  struct Case {
    char const* what;
    std::function<double(int)> sample;
    bool shapeKept;  // the tone's table comes out as from the tone alone
  } const cases[] = {
      {"near the float limit", [](int n) { return Tone441(n) * 3e37; }, true},
      {"with NaNs and infinities", [&](int n) { return n % 997 == 5 ? nan : (n % 991 == 7 ? -inf : Tone441(n)); },
       false},
  };
  for (Case const& c : cases) {
    auto g = NewHarmGenerator();
    LoadSampleInto(*g, folder, 44100, c.sample);
    g->Harmonics.SampleRatio = 1;
    g->HarmonicGenerator();
    std::string const info = Text(g->Harmonics.SampleInfo);
    EXPECT_EQ(info.rfind("Sample analyzed successfully.\nDetected pitch 44", 0), 0u) << c.what << ": " << info;
    EXPECT_TRUE(finite(g->Harmonics.Magnitudes, HarmGen::MaxHarmonics)) << c.what;
    for (int i = 0; c.shapeKept && i < HarmGen::MaxHarmonics; ++i)
      EXPECT_NEAR(g->Harmonics.Magnitudes[i], clean->Harmonics.Magnitudes[i], 1e-3) << c.what << " " << i;
    g->Mode = MSignalGeneratorMode::Harmonics;
    g->Actualise();
    EXPECT_TRUE(finite(g->Period, HarmGen::PeriodSize)) << c.what;

    auto custom = NewHarmGenerator();
    custom->LoadCustomSample(g->Harmonics.Sample);
    EXPECT_TRUE(finite(custom->CustomSample, HarmGen::PeriodSize)) << c.what;
  }
}

TEST(SignalGeneratorHarmonicsTest, AnalysisPositionsStayInsideTheSample) {
  MTempFolder folder;
  // An octave in the first 5000 samples only: the table tells where the analysis started.
  auto signal = [](int n) { return Tone441(n) + (n < 5000 ? 0.3 * Octave441(n) : 0); };
  auto analyse = [&](int length, double position) {
    auto g = NewHarmGenerator();
    LoadSampleInto(*g, folder, length, signal);
    g->Harmonics.SamplePosition = position;
    g->HarmonicGenerator();
    EXPECT_EQ(Text(g->Harmonics.SampleInfo).rfind("Sample analyzed successfully.", 0), 0u) << position;
    return MagnitudesOf(*g);
  };
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  struct Case {
    int length;
    double position, same;
  } const cases[] = {
      {44100, -0.5, 0}, {44100, nan, 0.2}, {44100, inf, 0.2}, {44100, 1.5, 1}, {12000, 0.5, 0}, {12000, 1, 0},
  };
  for (Case const& c : cases) EXPECT_EQ(analyse(c.length, c.position), analyse(c.length, c.same)) << c.position;
  EXPECT_NE(analyse(44100, 0), analyse(44100, 0.2));
}

TEST(SignalGeneratorHarmonicsTest, SamplesWithoutACrossingOrWithShortOrLongPeriodsAreReadWithinTheirLength) {
  MTempFolder folder;
  auto synthesised = NewHarmGenerator();
  synthesised->HarmonicGenerator();

  // A tone above zero: a pitch but no crossing, so the table is synthesised alone.
  auto g = NewHarmGenerator();
  g->Harmonics.Seed = synthesised->Harmonics.Seed;
  LoadSampleInto(*g, folder, 30000, [](int n) { return 0.55 + Tone441(n); });
  g->HarmonicGenerator();
  EXPECT_EQ(Text(g->Harmonics.SampleInfo), "Unable to detect sample pitch.");
  EXPECT_EQ(MagnitudesOf(*g), MagnitudesOf(*synthesised));

  // A pause of 20000 samples inside the tone makes one period longer than the analysis buffer.
  for (auto mode : {HarmGen::MHarmonicDetectionMode::Quick, HarmGen::MHarmonicDetectionMode::AccurateByDetection,
                    HarmGen::MHarmonicDetectionMode::AccurateByPitch}) {
    auto paused = NewHarmGenerator();
    LoadSampleInto(*paused, folder, 70000, [](int n) { return n >= 40000 && n < 60000 ? 0.25 : Tone441(n); });
    paused->Harmonics.SamplePosition = 0;
    paused->Harmonics.SampleAveraging = 1000;
    paused->Harmonics.DetectionMode = mode;
    paused->HarmonicGenerator();
    std::string const info = Text(paused->Harmonics.SampleInfo);
    EXPECT_EQ(info.rfind("Sample analyzed successfully.", 0), 0u) << info;
    EXPECT_EQ(paused->Value, HarmGen::Sine) << mode;
    for (float m : paused->Harmonics.Magnitudes) ASSERT_TRUE(m >= 0 && m <= 1) << mode;

    // A detected period below three samples (1340 Hz at 4000 Hz): each period still moves the
    // walk on, so averaging without limit ends with the sample.
    auto fast = NewHarmGenerator();
    LoadSampleInto(
        *fast, folder, 12000, [](int n) { return std::sin(2 * kHarmTestPi * 1340 * (n + 0.25) / 4000); }, 4000);
    fast->Harmonics.SampleAveraging = std::numeric_limits<double>::infinity();
    fast->Harmonics.DetectionMode = mode;
    fast->HarmonicGenerator();
    std::string const fastInfo = Text(fast->Harmonics.SampleInfo);
    EXPECT_EQ(fastInfo.rfind("Sample analyzed successfully.\nDetected pitch 1340", 0), 0u) << fastInfo;
  }
}

TEST(SignalGeneratorHarmonicsTest, PostProcessingShapesTheTableInItsOrder) {
  auto g = NewHarmGenerator<PostProcessingGenerator>();
  HarmGen::HarmonicsSettings& h = g->Harmonics;
  auto table = [&h](std::initializer_list<float> values) {
    std::fill(h.Magnitudes, h.Magnitudes + HarmGen::MaxHarmonics, 0.0f);
    int i = 0;
    for (float v : values) h.Magnitudes[i++] = v;
  };

  // Harmonize: the fundamental adds to its octaves until the addition falls below 1e-5.
  table({1});
  h.PostProcessHarmonize = 0.5;
  g->PostProcess();
  for (int k = 1; k <= HarmGen::MaxHarmonics; ++k) {
    int j = 0;
    while ((1 << j) < k) ++j;
    float const expected = k == 1 ? 1.0f : ((1 << j) == k ? static_cast<float>(std::pow(0.5, j)) : 0.0f);
    EXPECT_FLOAT_EQ(h.Magnitudes[k - 1], expected) << k;
  }
  h.PostProcessHarmonize = 0;

  // Clean: below 0.9c to 0, c and above unchanged, between stretched.
  table({1, 0.44f, 0.475f, 0.6f, 0.5f});
  h.PostProcessClean = 0.5;
  g->PostProcess();
  float const cleaned[] = {1, 0, 0.25f, 0.6f, 0.5f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(h.Magnitudes[i], cleaned[i], 1e-6) << i;
  h.PostProcessClean = 0;

  // Normalise, then sharpen with the power 4^0.5; compress through the knee (0.2505, 0.7495).
  table({2, 1, 0.5f});
  h.PostProcessSharpen = 0.5;
  g->PostProcess();
  EXPECT_FLOAT_EQ(h.Magnitudes[1], 0.25f);
  EXPECT_FLOAT_EQ(h.Magnitudes[2], 0.0625f);
  h.PostProcessSharpen = 0;
  table({1, 0.1f});
  h.PostProcessCompress = 0.5;
  g->PostProcess();
  EXPECT_FLOAT_EQ(h.Magnitudes[0], 1.0f);
  EXPECT_NEAR(h.Magnitudes[1], 0.1 * 0.7495 / 0.2505, 1e-6);
  h.PostProcessCompress = 0;

  // Noise moves every harmonic but the fundamental and stays inside 0..1.
  table({1, 0.5f, 0.5f, 0.5f});
  h.PostProcessNoise = 1;
  g->PostProcess();
  EXPECT_EQ(h.Magnitudes[0], 1.0f);
  int moved = 0;
  for (int i = 1; i < HarmGen::MaxHarmonics; ++i) {
    ASSERT_TRUE(h.Magnitudes[i] >= 0 && h.Magnitudes[i] <= 1) << i;
    moved += i < 4 && h.Magnitudes[i] != 0.5f;
  }
  EXPECT_GT(moved, 0);
}

TEST(SignalGeneratorHarmonicsTest, RandomisingNudgesOrRedrawsTheSettings) {
  auto g = NewHarmGenerator();
  HarmGen::HarmonicsSettings& h = g->Harmonics;
  MRand::Global = 12345;
  for (double amount : {0.0, 0.3, 0.999}) {
    unsigned long long const seed = h.Seed;
    for (int i = 0; i < 40; ++i) g->RandomizeHarmonicGenerator(amount);
    EXPECT_EQ(h.Seed, seed) << amount;
  }
  struct Range {
    double const* value;
    double low;
  } const ranges[] = {
      {&h.Harmonicity, -1},         {&h.Slope, -1},           {&h.Fullness, 0},         {&h.FundamentalMinimum, 0},
      {&h.PostProcessSharpen, -1},  {&h.PostProcessNoise, 0}, {&h.PostProcessClean, 0}, {&h.PostProcessCompress, 0},
      {&h.PostProcessHarmonize, 0}, {&h.SampleRatio, 0},
  };
  for (Range const& r : ranges) EXPECT_TRUE(*r.value >= r.low && *r.value <= 1);

  // A new seed differs from the old even when the shared state's next value is that seed.
  for (int i = 0; i < 3; ++i) {
    unsigned long long const seed = h.Seed;
    if (i == 1) {
      // The state before the seed: the step undone with the multiplier's inverse modulo 2^64.
      unsigned long long inverse = 214013ull;
      for (int k = 0; k < 6; ++k) inverse *= 2 - 214013ull * inverse;
      MRand64::Global[0] = (h.Seed - 2531011ull) * inverse;
    }
    g->RandomizeHarmonicGenerator(i == 2 ? 5 : 1);
    EXPECT_NE(h.Seed, seed) << i;
    for (Range const& r : ranges) EXPECT_TRUE(*r.value >= r.low && *r.value <= 1);
  }
}

TEST(SignalGeneratorHarmonicsTest, RandomizingUsingPresetsWorksInTheModeHarmonicsOnly) {
  auto g = NewHarmGenerator();
  unsigned int const rand = MRand::Global;
  unsigned long long const seed = g->Harmonics.Seed;
  std::vector<float> const period(g->Period, g->Period + kHarmTestN);
  g->RandomizeUsingPresets();
  EXPECT_EQ(MRand::Global, rand);
  EXPECT_EQ(g->Harmonics.Seed, seed);
  EXPECT_EQ(std::vector<float>(g->Period, g->Period + kHarmTestN), period);

  g->Mode = MSignalGeneratorMode::Harmonics;
  g->Harmonics.Count = 256;
  g->Actualise();
  std::vector<float> const before(g->Period, g->Period + kHarmTestN);
  g->RandomizeUsingPresets();
  EXPECT_NE(g->Harmonics.Seed, seed);
  EXPECT_NE(std::vector<float>(g->Period, g->Period + kHarmTestN), before);
}

}  // namespace
