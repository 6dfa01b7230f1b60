#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "audio/MPitchDetectorFFT.h"
#include "tests/audio/SpectralTestSupport.h"

namespace {

double const kRate = 44100.0;

std::vector<float> Tone(double hz, int count, double amplitude = 0.5) {
  std::vector<float> v(count);
  for (int i = 0; i < count; ++i)
    v[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / kRate));
  return v;
}

// Records, per block, the autocorrelation's peak bin and the pitch after the block.
class RecordingDetector : public MPitchDetectorFFT {
public:
  void ProcessBeforeWindowing(int size, float* block) override {
    MPitchDetectorFFT::ProcessBeforeWindowing(size, block);
    peakBins.push_back(GetPeakBin());
  }
  void ProcessFFT(int size, float* spectrum) override {
    MPitchDetectorFFT::ProcessFFT(size, spectrum);
    pitches.push_back(GetPitch());
  }
  void Feed(std::vector<float> const& samples) { Process(samples.data(), static_cast<int>(samples.size())); }

  std::vector<int> peakBins;
  std::vector<double> pitches;
};

std::unique_ptr<RecordingDetector> Detector() {
  auto d = std::make_unique<RecordingDetector>();
  d->Initialize(kRate);
  return d;
}

int const kBlocks10 = 4096 + 9 * 2048;  // ten blocks at half overlap

}  // namespace

TEST(MPitchDetectorFFT, DerivedFieldsAt44100) {
  auto d = Detector();
  EXPECT_EQ(d->GetBlockSize(), 4096);
  EXPECT_EQ(d->GetOverlap(), 2048);
  EXPECT_EQ(d->GetLowestBin(), 4);
  EXPECT_EQ(d->GetHighestBin(), 185);
  EXPECT_NEAR(d->GetBinWidth(), 10.7666, 1e-4);
  EXPECT_EQ(d->GetHopFactor(), 2.0);
  EXPECT_EQ(d->GetPhaseStep(), std::numbers::pi);
  EXPECT_EQ(d->GetPeakBin(), -1);
  EXPECT_EQ(d->GetPitch(), 0.0);
}

TEST(MPitchDetectorFFT, PureToneReadsItsFrequency) {
  auto d = Detector();
  std::vector<float> tone = Tone(441.0, kBlocks10);

  int const lag = d->GetFundamentalUsingAutoCorrelation(4096, tone.data());
  EXPECT_NEAR(lag, 100, 1);
  EXPECT_EQ(d->GetPeakBin(), 40);
  EXPECT_EQ(d->GetAutoCorrelationFFT().GetSize(), 8192);
  EXPECT_EQ(d->GetAutoCorrelationBuffer().GetCount(), 8192);

  d->Initialize(kRate);
  d->Feed(tone);
  ASSERT_EQ(d->pitches.size(), 10u);
  EXPECT_TRUE(d->IsUsingAutoCorrelation());
  for (size_t b = 1; b < d->pitches.size(); ++b) EXPECT_NEAR(d->pitches[b], 441.0, 0.5) << b;
  for (int bin : d->peakBins) EXPECT_EQ(bin, 40);
  // The climb from the autocorrelation's bin 40 ends at the magnitude peak.
  EXPECT_EQ(d->PostProcessFundamentalUsingAutoCorrelation(4096, d->GetLowestBin(), d->GetHighestBin()), 41);
}

TEST(MPitchDetectorFFT, SilentBlocksGiveNoPeak) {
  std::vector<float> silence(4096, 0.0f);

  // Fresh: bin 4 reads about 45.8 Hz, below the lowest frequency, so nothing is taken.
  auto fresh = Detector();
  fresh->Feed(silence);
  ASSERT_EQ(fresh->peakBins.size(), 1u);
  EXPECT_EQ(fresh->peakBins[0], -1);
  EXPECT_EQ(fresh->GetPitch(), 0.0);

  // After the tone the last, fully silent block has no peak either.
  auto after = Detector();
  after->Feed(Tone(441.0, 4096 + 2048));
  after->Feed(silence);
  ASSERT_EQ(after->peakBins.size(), 4u);
  EXPECT_EQ(after->peakBins[1], 40);
  EXPECT_EQ(after->peakBins[3], -1);
}

TEST(MPitchDetectorFFT, FrequencyRangeAndTheMagnitudeMaximum) {
  struct Case {
    double lowest, highest;
    bool autocorrelation;
    bool reads;
  } const cases[] = {
      {50, 2000, true, true},
      {50, 3000, false, true},  // from 2200 Hz on the strongest bin is the start
      {50, 430, true, false},   // 441 Hz is above the range
      {450, 3000, false, false},
  };
  for (Case const& c : cases) {
    auto d = Detector();
    d->SetLowestFrequency(c.lowest);
    d->SetHighestFrequency(c.highest);
    d->Feed(Tone(441.0, kBlocks10));
    EXPECT_EQ(d->IsUsingAutoCorrelation(), c.autocorrelation) << c.highest;
    if (c.reads)
      EXPECT_NEAR(d->GetPitch(), 441.0, 0.5) << c.lowest << " " << c.highest;
    else
      EXPECT_EQ(d->GetPitch(), 0.0) << c.lowest << " " << c.highest;
  }
  // The strongest bin of the magnitude path is the tone's.
  auto d = Detector();
  d->SetHighestFrequency(3000);
  d->Feed(Tone(441.0, 4096));
  EXPECT_EQ(d->GetPeakBin(), 41);
}

TEST(MPitchDetectorFFT, LevelThreshold) {
  // The tone's largest magnitude is about 0.5 * 2048 / 2 = 512, against threshold * 2048.
  struct Case {
    double threshold;
    bool reads;
  } const cases[] = {{-1.0, true}, {0.1, true}, {0.3, false}, {1e-21, true}};
  for (Case const& c : cases) {
    auto d = Detector();
    d->SetLevelThreshold(c.threshold);
    d->Feed(Tone(441.0, kBlocks10));
    EXPECT_EQ(d->GetPitch() > 440.0, c.reads) << c.threshold;
  }
}

TEST(MPitchDetectorFFT, ConfirmationOverBlocks) {
  auto d = std::make_unique<RecordingDetector>();
  d->SetConfirmationTime(0.1);
  d->Initialize(kRate);
  EXPECT_EQ(d->GetConfirmationBlocks(), 2);  // 44100 / 2048 * 0.1 = 2.153
  d->Feed(Tone(441.0, kBlocks10));
  ASSERT_EQ(d->pitches.size(), 10u);
  // A reading is taken only once it has persisted: never from the first two blocks.
  EXPECT_EQ(d->pitches[0], 0.0);
  EXPECT_EQ(d->pitches[1], 0.0);
  EXPECT_NEAR(d->pitches[3], 441.0, 0.5);
  EXPECT_NEAR(d->GetCandidate(), 441.0, 0.5);

  // Rounded half up; at a rate of 2048 Hz a block per second.
  struct Case {
    double seconds;
    int blocks;
  } const cases[] = {{0.0, 0}, {0.4999, 0}, {0.5, 1}, {2.4999, 2}, {2.5, 3}, {1e30, 2147483647}};
  for (Case const& c : cases) {
    d->SetConfirmationTime(c.seconds);
    d->Initialize(2048.0);
    EXPECT_EQ(d->GetConfirmationBlocks(), c.blocks) << c.seconds;
  }
}

TEST(MPitchDetectorFFT, SpeedLimitsTheSlew) {
  auto d = Detector();
  EXPECT_FALSE(d->IsSlewLimiting());
  d->SetSpeed(0.5);
  d->Initialize(kRate);
  double const slew = 2048.0 / kRate * (20.0 * 0.0625 + 0.01);
  EXPECT_TRUE(d->IsSlewLimiting());
  EXPECT_NEAR(d->GetSlew(), slew, 1e-15);

  d->UpdatePitch(100.0);  // from no pitch: taken at once
  EXPECT_EQ(d->GetPitch(), 100.0);
  d->UpdatePitch(1000.0);
  EXPECT_NEAR(d->GetPitch(), std::pow(10.0, 2.0 + slew), 1e-9);
  d->UpdatePitch(100.0);
  EXPECT_NEAR(d->GetPitch(), 100.0, 1e-9);
  d->UpdatePitch(101.0);  // within the slew
  EXPECT_NEAR(d->GetPitch(), 101.0, 1e-9);

  d->SetConfirmationTime(0.1);  // two blocks per update: twice the slew
  d->Initialize(kRate);
  EXPECT_NEAR(d->GetSlew(), 2.0 * slew, 1e-15);

  d->SetSpeed(1.0);
  d->Initialize(kRate);
  EXPECT_FALSE(d->IsSlewLimiting());
}

TEST(MPitchDetectorFFT, ConstructionSetsItsParametersBeforeUsingThem) {
  // Over memory of 0xFF bytes every field read during construction must have been set first.
  void* memory = ::operator new(sizeof(MPitchDetectorFFT), std::align_val_t(alignof(MPitchDetectorFFT)));
  std::memset(memory, 0xFF, sizeof(MPitchDetectorFFT));
  auto* d = new (memory) MPitchDetectorFFT;
  EXPECT_EQ(d->GetLevelThreshold(), -1.0);
  EXPECT_EQ(d->GetConfirmationTime(), 0.0);
  EXPECT_EQ(d->GetSpeed(), 1.0);
  EXPECT_EQ(d->GetLowestFrequency(), 50.0);
  EXPECT_EQ(d->GetHighestFrequency(), 2000.0);
  EXPECT_FALSE(d->IsSlewLimiting());
  EXPECT_EQ(d->GetConfirmationBlocks(), 0);
  EXPECT_EQ(d->GetPitch(), 0.0);
  EXPECT_EQ(d->GetOverlap(), 2048);
  EXPECT_EQ(d->GetHopFactor(), 2.0);
  // No rate yet: the rate-derived fields stay 0 instead of dividing by it.
  EXPECT_EQ(d->GetSampleRate(), 0.0);
  EXPECT_EQ(d->GetBinWidth(), 0.0);
  EXPECT_EQ(d->GetLowestBin(), 0);
  EXPECT_EQ(d->GetHighestBin(), 0);
  d->~MPitchDetectorFFT();
  ::operator delete(memory, std::align_val_t(alignof(MPitchDetectorFFT)));
}

TEST(MPitchDetectorFFT, VeryLowRatesStayInsideTheBins) {
  auto d = Detector();
  d->Initialize(50.0);  // 4096 * 50 / 50 would be bin 4096
  EXPECT_EQ(d->GetLowestBin(), 2047);
  EXPECT_EQ(d->GetHighestBin(), 2047);
  d->SetHighestFrequency(3000);
  d->Feed(Tone(441.0, kBlocks10));
  EXPECT_EQ(d->GetPitch(), 0.0);
}

TEST(MPitchDetectorFFT, SameReadingsWithAndWithoutSse) {
  std::vector<double> pitches[2];
  for (int sse = 0; sse < 2; ++sse) {
    ProcessorFlags flags(sse != 0);
    auto d = Detector();
    d->SetSpeed(0.3);
    d->Initialize(kRate);
    d->Feed(Tone(441.0, kBlocks10));
    d->Feed(Tone(523.0, kBlocks10));
    pitches[sse] = d->pitches;
  }
  EXPECT_EQ(pitches[0], pitches[1]);
}

namespace {

class ScaledAutoCorrelation : public MPitchFFTBase<4096> {
public:
  explicit ScaledAutoCorrelation(float scale) { autoCorrelationFFT_.SetScale(scale); }
};

}  // namespace

// An autocorrelation transform with a scale multiplies the correlation by it, either way.
TEST(MPitchDetectorFFT, AutoCorrelationScale) {
  std::vector<float> tone = Tone(441.0, 4096);
  ScaledAutoCorrelation plain(1.0f);
  int const lag = plain.GetFundamentalUsingAutoCorrelation(4096, tone.data());
  std::vector<float> results[2];
  for (int sse = 0; sse < 2; ++sse) {
    ProcessorFlags flags(sse != 0);
    ScaledAutoCorrelation scaled(2.0f);
    EXPECT_EQ(scaled.GetFundamentalUsingAutoCorrelation(4096, tone.data()), lag);
    float const* r = scaled.GetAutoCorrelationBuffer().GetItems();
    results[sse].assign(r, r + 8192);
  }
  EXPECT_EQ(results[0], results[1]);
  float const* r = plain.GetAutoCorrelationBuffer().GetItems();
  for (int i = 0; i < 8192; i += 97) EXPECT_EQ(results[0][i], r[i] * 2.0f) << i;
}

// A block of NaN samples gives no reading and leaves the pitch as it was.
TEST(MPitchDetectorFFT, NanBlockIsIgnored) {
  for (double highest : {2000.0, 3000.0}) {
    auto d = Detector();
    d->SetHighestFrequency(highest);
    d->Feed(Tone(441.0, kBlocks10));
    double const pitch = d->GetPitch();
    ASSERT_NEAR(pitch, 441.0, 0.5);
    d->Feed(std::vector<float>(4096, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(d->GetPitch(), pitch) << highest;
  }
}
