/*
 * Checks what the generator renders, by building the expected samples from its static shape tables
 * and comparing them with Period. A test sets fields directly and calls Actualise, which limits
 * the settings, mixes the layers or sums the harmonics, and wakes the band-limiting worker if
 * there is one. Normalisation is on by default, so tests that want the bare layers go through
 * RenderRaw. Further tests cover copying, use from two threads, building the tables, and the shape
 * names shown by the value class.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "core/MException.h"
#include "core/MRand.h"
#include "generators/MEnvelopeComputer.h"
#include "generators/MSignalGenerator.h"
#include "generators/MValueSignalGeneratorShape.h"
#include "generators/RegisterGenerators.h"
#include "gui/MControl.h"
#include "gui/MXmlLoader.h"
#include "io/MXmlItem.h"
#include "lists/MXmlKeywords.h"
#include "richtext/MContent.h"
#include "tests/generators/EnvelopeTestSupport.h"
#include "tests/generators/SignalGeneratorTestSupport.h"
#include "tests/support/MTestText.h"
#include "tests/support/ProcessorFlags.h"
#include "widgets/RegisterWidgets.h"

namespace {

using Gen = MSignalGenerator;
constexpr int kGenN = Gen::PeriodSize;

// Generators are about 200 KB: tests keep them on the heap.
std::unique_ptr<Gen> NewGenerator() { return std::make_unique<Gen>(); }

// The shapes lie end to end in one array, 8192 samples each, so shape 5 begins at 40960. Valid
// numbers are 0 to 15; the index is not checked.
float const* GenShape(int k) { return Gen::Essentials + k * kGenN; }

// A plain render: no normalisation, so expected values are the layers themselves.
void RenderRaw(Gen& g) {
  // Normalize stays off afterwards, so a later plain Actualise on the same generator is raw as
  // well.
  g.Normalize = false;
  g.Actualise();
}

// Writes only as many steps as there are levels and sets the count to match. Later steps keep
// their old values and show again if the count is raised.
void SetFlatSteps(Gen& g, std::initializer_list<float> levels) {
  int i = 0;
  for (float level : levels) {
    g.StepValues[i] = level;
    g.StepTypes[i] = 0;
    ++i;
  }
  g.StepItemCount = i;
}

// Counts the wake-ups of the band-limiting worker.
class CountingWorker : public MBandLimitWorker {
public:
  // Drains the semaphore without blocking, so the result covers only the wake-ups since the
  // previous call. Zero means that nothing was signalled.
  int TakeWakeUps() {
    int count = 0;
    while (WakeUp.try_acquire()) ++count;
    return count;
  }
};

TEST(SignalGeneratorTest, EnumerationsFallBackToTheirDefaults) {
  // Lower case is accepted. An unknown or empty word gives the default here, unlike the shape
  // names further down, which throw.
  EXPECT_EQ(MSignalGeneratorMode::ParseString(MString("harmonics")), MSignalGeneratorMode::Harmonics);
  EXPECT_EQ(MSignalGeneratorMode::ParseString(MString("")), MSignalGeneratorMode::Normal);
  EXPECT_EQ(MSignalGeneratorMode::ParseString(MString("Other")), MSignalGeneratorMode::Normal);
  EXPECT_EQ(Gen::MHarmonicDetectionMode::ParseString(MString("quick")), Gen::MHarmonicDetectionMode::Quick);
  EXPECT_EQ(Gen::MHarmonicDetectionMode::ParseString(MString("")), Gen::MHarmonicDetectionMode::AccurateByPitch);
  EXPECT_EQ(Gen::MHarmonicDetectionMode::ParseString(MString("x")), Gen::MHarmonicDetectionMode::AccurateByPitch);
}

TEST(SignalGeneratorTest, ShapeTablesHoldTheirValues) {
  // No generator is built in this test, so the shared tables have to be requested before they are
  // read.
  Gen::Initialize();
  // Shape 5 has its crest a quarter into the period, at 2048. Shape 11 does not jump: it climbs
  // from 0 through 8/15 at sample 8 to 1 at 16. Shape 12 falls from 1 to 1/8192 at its last
  // sample, so it never quite reaches 0.
  struct Case {
    int shape, sample;
    float value;
  } const cases[] = {
      {5, 2048, 1.0f},
      {5, 6144, -1.0f},
      {0, 1024, 0.0625f},
      {11, 0, 0.0f},
      {11, 8, static_cast<float>(8 / 15.0)},
      {11, 16, 1.0f},
      {11, 4095, 0.0f},
      {11, 4096, 0.0f},
      {12, 0, 1.0f},
      {12, 8191, static_cast<float>(1 / 8192.0)},
      {13, 4096, 0.0f},
      {14, 0, static_cast<float>(38 * 2.0 / 32767 - 1)},
      {15, 0, static_cast<float>(39906 * 2e-6 - 1)},
  };
  for (Case const& c : cases) EXPECT_EQ(GenShape(c.shape)[c.sample], c.value) << c.shape << " " << c.sample;
  // Unlike shape 11, this rectangle goes from 1 to -1 between two neighbouring samples.
  EXPECT_EQ(Gen::EssentialsRectangleHFO[4095], 1.0f);
  EXPECT_EQ(Gen::EssentialsRectangleHFO[4096], -1.0f);

  // Step shapes are laid out like the main ones but with their own length, so shape 15 begins at
  // 15 times StepShapeSize.
  float const* stepLeft = Gen::StepSequencerShapes + 15 * Gen::StepShapeSize;
  for (int i = 0; i < Gen::StepShapeSize; ++i) ASSERT_EQ(stepLeft[i], i <= 511 ? 0.0f : 1.0f) << i;
  float const* sawDown = Gen::StepSequencerShapes + 18 * Gen::StepShapeSize;
  EXPECT_EQ(sawDown[0], 1.0f);
  EXPECT_NEAR(sawDown[511], 0.0f, 1e-3);
  EXPECT_STREQ(Gen::StepSequencerTypeNames[15], "Step left");
  EXPECT_STREQ(Gen::StepSequencerTypeNames[36], "Wobble 4 mirror");
  EXPECT_EQ(Gen::Triangle, 1.0);
  EXPECT_EQ(Gen::Sine, 5.0);
  EXPECT_EQ(Gen::Rectangle, 11.0);
  EXPECT_EQ(Gen::Default, 5.0);
}

TEST(SignalGeneratorTest, ShapeNamesParseAndPositionsShowAsText) {
  // The fraction is the share of the next shape: 5.25 is 75% of shape 5 and 25% of shape 6. At
  // 0.004 the share is 0.4% and is not mentioned. Positions outside 0 to 15 show the nearest end.
  struct Case {
    double position;
    char const* text;
  } const cases[] = {
      {0, "Exponential"},
      {0.004, "Exponential"},
      {-3, "Exponential"},
      {0.996, "Triangle"},
      {5, "Sine"},
      {5.25, "75% Sine, 25% Harmonics"},
      {14.999, "Mess"},
      {20, "Mess"},
      {13.5, "50% Full saw, 50% Noise"},
  };
  for (Case const& c : cases) EXPECT_EQ(Text(Gen::GetText(c.position)), c.text) << c.position;

  EXPECT_EQ(Gen::ParseString(MString("sine 4-ROOT")), 10.0);
  EXPECT_EQ(Gen::ParseString(MString("Mess")), 15.0);
  for (char const* bad : {"", "Square"}) {
    try {
      // The message repeats the rejected word, so the empty string gives a pair of empty brackets.
      Gen::ParseString(MString(bad));
      ADD_FAILURE() << bad;
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), std::string("Invalid MSignalGenerator identifier to parse (") + bad + ").");
    }
  }
}

TEST(SignalGeneratorTest, SetDefaultDrawsANewSeedAndKeepsOnlyTheFirstHarmonic) {
  auto g = NewGenerator();
  // The fields are changed first, so that each default seen later must have been set by
  // SetDefault.
  g->Harmonics.Magnitudes[3] = 0.5f;
  g->Harmonics.Phases[0] = 0.25f;
  g->Operations.Phase = 0.5;
  g->Value = 7;
  g->SetDefault();
  unsigned long long const first = g->Harmonics.Seed;
  // The seed equals the first word of the global generator right after the call, and the second
  // call must move on to a different one.
  EXPECT_EQ(first, MRand64::Global[0]);
  g->SetDefault();
  EXPECT_NE(g->Harmonics.Seed, first);
  EXPECT_EQ(g->Harmonics.Magnitudes[0], 1.0f);
  for (int i = 1; i < Gen::MaxHarmonics; ++i) ASSERT_EQ(g->Harmonics.Magnitudes[i], 0.0f) << i;
  EXPECT_EQ(g->Harmonics.Phases[0], 0.0f);
  EXPECT_EQ(g->Operations.Phase, 0.0);
  EXPECT_EQ(g->Value, 7.0) << "the shape position is not a default";
  // The default drawn shape: end points fixed in both directions, a crest and a trough between.
  ASSERT_EQ(g->Envelope.points.GetCount(), 4);
  EXPECT_EQ(g->Envelope.points[0]->flags, 0x0F);
  EXPECT_EQ(g->Envelope.points[1]->y, 1.0);
  EXPECT_EQ(g->Envelope.points[2]->x, 0.75);
  EXPECT_EQ(g->Envelope.MinY, -1.0);
}

TEST(SignalGeneratorTest, TheMorphBlendsNeighbouringShapes) {
  auto g = NewGenerator();
  g->Value = 5;
  g->Actualise();
  // Normalize is on here, but the sine already peaks at 1, so the gain is 1 and the samples match
  // exactly.
  for (int n = 0; n < kGenN; ++n) ASSERT_EQ(g->Period[n], GenShape(5)[n]) << n;

  g->Value = 5.5;
  g->Actualise();
  std::vector<float> mix(kGenN);
  float peak = 0;
  for (int n = 0; n < kGenN; ++n) {
    // Position 5.5 takes half of shape 5 and half of shape 6. The comparison is exact, so the
    // expected value multiplies by 1 / peak; dividing by the peak could round differently.
    mix[n] = GenShape(5)[n] * 0.5f + GenShape(6)[n] * 0.5f;
    peak = std::max(peak, std::fabs(mix[n]));
  }
  for (int n = 0; n < kGenN; ++n) ASSERT_EQ(g->Period[n], mix[n] * (1 / peak)) << n;

  g->Value = 17;
  g->Actualise();
  EXPECT_EQ(g->Value, 15.0);
  // The top position is expressed as shape 14 with a full step to shape 15, so no shape 16 is ever
  // needed.
  EXPECT_EQ(g->MorphFraction, 1.0);
  RenderRaw(*g);
  for (int n = 0; n < kGenN; ++n) ASSERT_EQ(g->Period[n], GenShape(15)[n]) << n;
}

TEST(SignalGeneratorTest, AFullLayerHidesTheOthers) {
  auto g = NewGenerator();
  g->EnvelopeDepth = 1;
  RenderRaw(*g);
  std::vector<float> drawn(kGenN);
  // The drawn curve is sampled from 0 in steps of 1/8192, so x = 1 itself is not reached.
  MEnvelopeComputer(g->Envelope).Get(drawn.data(), 0.0, 1.0 / kGenN, kGenN);
  for (int n = 0; n < kGenN; ++n) ASSERT_EQ(g->Period[n], drawn[n]) << n;

  g->EnvelopeDepth = 0;
  g->StepDepth = 1;
  g->Actualise();
  // Eight alternating steps of 1024 samples.
  for (int n = 0; n < kGenN; ++n) ASSERT_EQ(g->Period[n], (n / 1024) % 2 ? -1.0f : 1.0f) << n;
}

TEST(SignalGeneratorTest, StepsAreRenderedAndCrossFaded) {
  auto g = NewGenerator();
  SetFlatSteps(*g, {1, -1});
  g->StepDepth = 1;
  RenderRaw(*g);
  for (int n = 0; n < kGenN; ++n) ASSERT_EQ(g->Period[n], n < 4096 ? 1.0f : -1.0f) << n;

  g->StepDepth = 0.5;
  g->Actualise();
  for (int n = 0; n < kGenN; n += 97) {
    // At depth 0.5 the shape is halved, while a step of level 1 contributes 0.25 and not 0.5.
    float const step = n < 4096 ? 0.25f : -0.25f;
    ASSERT_FLOAT_EQ(g->Period[n], GenShape(5)[n] * 0.5f + step) << n;
  }

  // A "Step left" step rises from -1, or from 0 without the lowest base.
  struct Case {
    bool lowest;
    float first, second;
  } const cases[] = {{true, -1, 1}, {false, 0, 1}};
  for (Case const& c : cases) {
    // With a single step its shape spans all 8192 samples, so the jump in the middle of the table
    // lands at 4096. The table runs from 0 to 1, which becomes -1 to 1 with the lowest base.
    g->StepItemCount = 1;
    g->StepValues[0] = 1;
    g->StepTypes[0] = 15;
    g->StepBaseLowest = c.lowest;
    g->StepDepth = 1;
    g->Actualise();
    EXPECT_EQ(g->Period[0], c.first);
    EXPECT_EQ(g->Period[4095], c.first);
    EXPECT_EQ(g->Period[4096], c.second);
    EXPECT_EQ(g->Period[8191], c.second);
  }
}

TEST(SignalGeneratorTest, PhaseDelaysThePeriod) {
  auto g = NewGenerator();
  struct Case {
    double phase;
    int delay;
  } const cases[] = {{0.25, 2048}, {-0.25, 6144}, {0, 0}, {1, 0}, {-1, 0}};
  for (Case const& c : cases) {
    g->Operations.Phase = c.phase;
    RenderRaw(*g);
    // A phase of 0.25 delays by 2048 samples, so sample 0 reads table entry 6144. Adding the
    // period before the modulo keeps the index from going negative. A whole turn in either
    // direction changes nothing.
    for (int n = 0; n < kGenN; ++n) ASSERT_EQ(g->Period[n], GenShape(5)[(n - c.delay + kGenN) % kGenN]) << c.phase;
  }
}

TEST(SignalGeneratorTest, HalveMovesTheMiddle) {
  auto g = NewGenerator();
  g->Value = 12;  // the saw falls monotonically, so the new middle shows where the halves meet
  // Half a unit moves the meeting point of the halves from the middle to about three quarters of
  // the period. The first half is stretched and the second squeezed, and each still runs from its
  // first to its last sample.
  g->Operations.Halve = 0.5;
  RenderRaw(*g);
  // 6143 samples from the first half, then 2049 from the second.
  EXPECT_EQ(g->Period[0], GenShape(12)[0]);
  EXPECT_EQ(g->Period[6142], GenShape(12)[4095]);
  EXPECT_EQ(g->Period[6143], GenShape(12)[4096]);
  EXPECT_EQ(g->Period[8191], GenShape(12)[8191]);
  // Output 3071 is halfway through the stretched part, which falls at 2047.5 in the table, so it
  // is the mean of two neighbours.
  EXPECT_NEAR(g->Period[3071], GenShape(12)[2047] * 0.5 + GenShape(12)[2048] * 0.5, 1e-6);
}

TEST(SignalGeneratorTest, AddedHarmonicPlaysTheShapeFaster) {
  auto g = NewGenerator();
  // Index 0 is the second harmonic, which runs through the shape twice per period: sample 5000
  // reads entry 10000 - 8192 = 1808.
  g->Operations.Harmonic[0] = 1;
  RenderRaw(*g);
  for (int n = 0; n < kGenN; ++n) ASSERT_EQ(g->Period[n], GenShape(5)[n] + GenShape(5)[(2 * n) % kGenN]) << n;
  // A phase of half a period reads the copy half its own period later.
  g->Operations.HarmonicPhase[0] = 0.5;
  g->Actualise();
  for (int n = 0; n < kGenN; n += 101)
    ASSERT_EQ(g->Period[n], GenShape(5)[n] + GenShape(5)[(2 * n + 4096) % kGenN]) << n;
}

TEST(SignalGeneratorTest, HarmonicsModeSumsSines) {
  auto g = NewGenerator();
  g->Mode = MSignalGeneratorMode::Harmonics;
  g->Harmonics.Count = 1;
  // An arbitrary marker, which shows that the render does not touch the count.
  g->SignificantBins = 77;
  RenderRaw(*g);
  EXPECT_EQ(g->SignificantBins, 77) << "without a worker the count stays";
  // A raw harmonic of magnitude 1 peaks at 2/8192, about 0.00024. Normalising brings it to 1, so
  // the limit of ten tested for quiet Normal periods cannot apply in this mode.
  for (int t = 0; t < kGenN; t += 64) ASSERT_NEAR(g->Period[t], 2.0 / 8192 * std::sin(2 * M_PI * t / 8192), 1e-8) << t;
  EXPECT_NEAR(g->Period[0], 0, 1e-9);
  g->Normalize = true;
  g->Actualise();
  EXPECT_NEAR(g->Period[2048], 1, 1e-6);
  EXPECT_NEAR(g->Period[6144], -1, 1e-6);

  // Squared magnitudes, phases in periods: a second harmonic at 0.5 and a quarter-turn.
  g->Harmonics.Count = 2;
  g->Harmonics.Magnitudes[1] = std::sqrt(0.5f);
  g->Harmonics.Phases[1] = 0.25f;
  RenderRaw(*g);
  for (int t = 0; t < kGenN; t += 61) {
    double const x = 2 * M_PI * t / 8192;
    ASSERT_NEAR(g->Period[t], 2.0 / 8192 * (std::sin(x) + 0.5 * std::cos(2 * x)), 1e-8) << t;
  }
}

TEST(SignalGeneratorTest, QuietPeriodsAreAmplifiedAtMostTenfold) {
  auto g = NewGenerator();
  SetFlatSteps(*g, {0.05f, -0.05f});
  g->StepDepth = 1;
  g->Actualise();
  // Reaching 1 would take a gain of 20; the gain stops at 10, and 0.05 becomes 0.5.
  EXPECT_FLOAT_EQ(g->Period[0], 0.5f);
  EXPECT_FLOAT_EQ(g->Period[8191], -0.5f);
}

TEST(SignalGeneratorTest, TheTailHoldsForEveryRender) {
  auto g = NewGenerator();
  // These rates give 100 output samples per cycle and a table step of 81.92.
  g->CycleRate = 441;
  g->SampleRate = 44100;
  g->BandLimited.Add(new Gen::MBandLimited());
  struct Case {
    MSignalGeneratorMode::Enum mode;
    double value, phase;
  } const cases[] = {{MSignalGeneratorMode::Normal, 5, 0.1},
                     {MSignalGeneratorMode::Normal, 14, 0},
                     {MSignalGeneratorMode::Harmonics, 5, 0}};
  for (Case const& c : cases) {
    g->Mode = c.mode;
    g->Value = c.value;
    g->Operations.Phase = c.phase;
    // The three values set here are out of date on purpose. The render must mark the band-limited
    // table invalid, clear the pending flag and, in Normal mode, replace the bin count.
    g->SignificantBins = 5;
    g->BandLimited[0]->Valid = true;
    g->ChangePending = true;
    g->Actualise();
    // The first two samples are repeated behind the period, so a reader that interpolates near the
    // end can take the next sample without wrapping.
    EXPECT_EQ(g->Period[8192], g->Period[0]);
    EXPECT_EQ(g->Period[8193], g->Period[1]);
    EXPECT_FALSE(g->BandLimited[0]->Valid);
    EXPECT_FALSE(g->ChangePending);
    EXPECT_EQ(g->SignificantBins, c.mode == MSignalGeneratorMode::Normal ? 0x7fffffff : 5);
    EXPECT_EQ(g->PeriodLength, 100.0);
    EXPECT_EQ(g->TableStep, 441.0 / 44100 * 8192);
  }
}

TEST(SignalGeneratorTest, EachRenderWakesTheWorkerOnceWithTheSpectrum) {
  auto g = NewGenerator();
  auto* worker = new CountingWorker();
  g->BandLimitWorker = worker;
  g->Actualise();
  EXPECT_EQ(worker->TakeWakeUps(), 1);
  EXPECT_TRUE(worker->WorkFlag.load());
  EXPECT_TRUE(g->PrecomputedValid);
  EXPECT_EQ(g->SignificantBins, 0x7fffffff);
  // The sine's spectrum has bin 1 only.
  EXPECT_GT(std::hypot(g->PrecomputedFFT[2], g->PrecomputedFFT[3]), 1000);
  EXPECT_LT(std::hypot(g->PrecomputedFFT[6], g->PrecomputedFFT[7]), 1e-2);

  // Renders nobody waited for leave one wake-up.
  g->Actualise();
  g->Actualise();
  EXPECT_EQ(worker->TakeWakeUps(), 1);

  g->Mode = MSignalGeneratorMode::Harmonics;
  g->Harmonics.Count = 8;
  // Entry 4 is the fifth harmonic and the highest that is not 0, so the significant count is 5
  // although Count is 8.
  g->Harmonics.Magnitudes[4] = 0.5f;
  g->Actualise();
  EXPECT_EQ(worker->TakeWakeUps(), 1);
  EXPECT_TRUE(g->PrecomputedValid);
  EXPECT_EQ(g->SignificantBins, 5);
  // Index 11 is the second part of bin 5. It holds the negated square of the magnitude: 0.5 gives
  // -0.25.
  EXPECT_EQ(g->PrecomputedFFT[2 * 4 + 3], -0.25f) << "the packed spectrum before the inverse transform";
}

TEST(SignalGeneratorTest, ThePlainLoopsRenderAsTheSseRoutines) {
  auto render = [](bool sse) {
    // The flags are chosen before anything is rendered and stay in force for both renders of this
    // call.
    ProcessorFlags flags(sse);
    auto g = NewGenerator();
    siggentest::SetEveryNormalLayer(*g);
    g->Actualise();
    std::vector<float> normal(g->Period, g->Period + kGenN);
    g->Mode = MSignalGeneratorMode::Harmonics;
    g->Harmonics.Count = 40;
    for (int i = 0; i < 40; ++i) g->Harmonics.Magnitudes[i] = 1.0f / (i + 1);
    g->Actualise();
    // Both modes are put into one vector, so a single comparison covers all 16384 samples.
    normal.insert(normal.end(), g->Period, g->Period + kGenN);
    return normal;
  };
  std::vector<float> const sse = render(true);
  std::vector<float> const plain = render(false);
  // Bytes are compared, not near values, so both versions must do the same float operations in the
  // same order. Rearranging a sum in only one of them fails here.
  ASSERT_EQ(std::memcmp(sse.data(), plain.data(), sse.size() * sizeof(float)), 0);
}

TEST(SignalGeneratorTest, CopiesTakeSettingsAndPeriodButNotLockManagerOrWorker) {
  auto source = NewGenerator();
  auto* worker = new CountingWorker();
  source->BandLimitWorker = worker;
  source->Value = 12.5;
  source->Operations.Harmonic[3] = 0.25;
  source->Operations.Transform.points[1]->y = 0.5;
  source->Harmonics.SampleFilePath = MString("a.wav");
  source->BandLimited.Add(new Gen::MBandLimited());
  source->BandLimited[0]->Samples.Add(0.5f);
  source->Actualise();
  // The wake-up from this render is discarded, so that the count near the end of the test shows
  // only what comes later.
  worker->TakeWakeUps();
  {
    auto copy = NewGenerator();
    *copy = *source;
    EXPECT_EQ(copy->Value, 12.5);
    EXPECT_EQ(copy->Operations.Harmonic[3], 0.25);
    EXPECT_EQ(copy->Operations.Transform.points[1]->y, 0.5);
    // The points must be separate objects, or editing the copy's curve would change the source.
    EXPECT_NE(copy->Operations.Transform.points[1], source->Operations.Transform.points[1]);
    EXPECT_EQ(Text(copy->Harmonics.SampleFilePath), "a.wav");
    EXPECT_EQ(std::memcmp(copy->Period, source->Period, sizeof(source->Period)), 0);
    ASSERT_EQ(copy->BandLimited.GetCount(), 1);
    EXPECT_NE(copy->BandLimited[0], source->BandLimited[0]);
    EXPECT_EQ(copy->BandLimited[0]->Samples[0], 0.5f);
    EXPECT_EQ(copy->BandLimitWorker, nullptr);
    // A lock pointer that refers to the source's own lock becomes the copy's own one. A lock from
    // outside is taken over as it is, which the end of the test shows.
    EXPECT_EQ(copy->Synchronizer, &copy->Lock) << "its own lock, not the source's";
    EXPECT_EQ(copy->PresetManager.Object, copy.get());
    // Renders without a worker, and the copy is then destroyed. The checks after the block show
    // that neither has affected the source or its worker.
    copy->Actualise();
  }
  EXPECT_EQ(source->PresetManager.Object, source.get());
  EXPECT_EQ(Text(source->PresetManager.ManagerName), "MSignalGenerator");
  EXPECT_EQ(source->Synchronizer, &source->Lock);
  EXPECT_EQ(source->BandLimitWorker, worker);
  source->Actualise();
  EXPECT_EQ(worker->TakeWakeUps(), 1);

  // A copy outlives its source; a lock chosen by the owner stays shared.
  auto copy = NewGenerator();
  *copy = *source;
  // With the source gone, the render below would reach freed memory if the copy still pointed to
  // the source's lock or points.
  source.reset();
  copy->Actualise();
  MLock shared;
  auto owner = NewGenerator();
  owner->Synchronizer = &shared;
  *copy = *owner;
  EXPECT_EQ(copy->Synchronizer, &shared);
}

TEST(SignalGeneratorTest, OutOfRangeSettingsStayInsideTheTables) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  auto reference = NewGenerator();
  RenderRaw(*reference);
  std::vector<float> const sine(reference->Period, reference->Period + kGenN);

  // Each of these renders the plain sine.
  struct Case {
    char const* name;
    void (*set)(Gen&, double);
  } const amounts[] = {
      {"Phase", [](Gen& g, double x) { g.Operations.Phase = x; }},
      {"Skew", [](Gen& g, double x) { g.Operations.Skew = x; }},
      {"FullSkew", [](Gen& g, double x) { g.Operations.FullSkew = x; }},
      {"Halve", [](Gen& g, double x) { g.Operations.Halve = x; }},
      {"Smoothness", [](Gen& g, double x) { g.Smoothness = x; }},
  };
  for (Case const& c : amounts) {
    for (double x : {nan, inf, -inf}) {
      auto g = NewGenerator();
      c.set(*g, x);
      RenderRaw(*g);
      // A non-finite amount has to act as 0, down to the last bit of each sample.
      ASSERT_EQ(std::memcmp(g->Period, sine.data(), sizeof(float) * kGenN), 0) << c.name << " " << x;
    }
  }
  for (double x : {nan, inf, -inf}) {
    auto g = NewGenerator();
    // Index 2 is the fourth harmonic, hence the 4 * n below. A non-finite phase counts as 0 and
    // must not silence the harmonic.
    g->Operations.Harmonic[2] = 1;
    g->Operations.HarmonicPhase[2] = x;
    RenderRaw(*g);
    for (int n = 0; n < kGenN; n += 37) ASSERT_EQ(g->Period[n], sine[n] + sine[(4 * n) % kGenN]) << x;
  }

  auto g = NewGenerator();
  g->Value = nan;
  g->Actualise();
  // The field itself is corrected, not just the value used for the render.
  EXPECT_EQ(g->Value, Gen::Default);

  // Skew 5 renders as 2; Halve -3 as -1.
  auto limited = [](void (*set)(Gen&, double), double given, double limit) {
    auto a = NewGenerator();
    auto b = NewGenerator();
    set(*a, given);
    set(*b, limit);
    a->Actualise();
    b->Actualise();
    return std::memcmp(a->Period, b->Period, sizeof(float) * kGenN) == 0;
  };
  // The settings are picked by their place in the table above, 1 for Skew and 3 for Halve, so rows
  // must not be reordered.
  EXPECT_TRUE(limited(amounts[1].set, 5, 2));
  EXPECT_TRUE(limited(amounts[3].set, -3, -1));
  EXPECT_TRUE(limited(
      [](Gen& x, double v) {
        // The harmonic has to sound for its phase to matter. The phase wraps and is not cut off:
        // -0.25 of a cycle equals 0.75.
        x.Operations.Harmonic[0] = 1;
        x.Operations.HarmonicPhase[0] = v;
      },
      -0.25, 0.75));

  // A step type outside the table is flat; 40 steps render as 32; 1000 harmonics as 256.
  g->Value = 5;
  g->StepDepth = 1;
  SetFlatSteps(*g, {0.5f, -0.5f});
  g->StepTypes[1] = 99;
  RenderRaw(*g);
  EXPECT_EQ(g->Period[8000], -0.5f);
  // Only two levels were set above, so the other steps still hold the alternating 1 and -1 of a
  // new generator. Step 2 therefore gives 1 at sample 512, and step 31 gives -1 at the end.
  g->StepItemCount = 40;
  g->Actualise();
  EXPECT_EQ(g->Period[0], 0.5f);
  EXPECT_EQ(g->Period[256], -0.5f) << "32 steps of 256 samples";
  EXPECT_EQ(g->Period[512], 1.0f);
  EXPECT_EQ(g->Period[8191], -1.0f);
  g->Mode = MSignalGeneratorMode::Harmonics;
  g->Harmonics.Count = 1000;
  g->Actualise();
  EXPECT_TRUE(std::isfinite(g->Period[100]));
}

TEST(SignalGeneratorTest, WrappedIndicesReadTheMathematicalModulo) {
  // A time map that starts below 0: positions left of the period wrap to its end.
  auto g = NewGenerator();
  g->Operations.TransformEnable = true;
  MEnvelope& map = g->Operations.Transform;
  map.points.Clear();
  envtest::AddPoints(map, {{0, -0.25}, {1, 0.75}});
  // The delay shows that the time map reads the period after the phase has been applied to it.
  g->Operations.Phase = 0.25;
  RenderRaw(*g);
  std::vector<float> positions(kGenN);
  // The step is 1/8191, not 1/8192, so the last sample lands exactly on the end of the map.
  MEnvelopeComputer(map).Get(positions.data(), 0.0, 1.0 / 8191, kGenN);
  // The remainder keeps the sign of the index in C++, so the length is added and the remainder
  // taken again: for i = -2048, -4096 becomes 4096.
  auto delayed = [](int i) { return GenShape(5)[(((i - 2048) % kGenN) + kGenN) % kGenN]; };
  for (int n = 0; n < kGenN; n += 13) {
    float const pos = positions[n] * 8192;
    // The cast cuts towards 0, so below 0 the fraction is negative: -1.25 gives j = -1 and a =
    // -0.25. The expected value follows the same arithmetic, because the comparison is exact.
    int const j = static_cast<int>(pos);
    float const a = pos - static_cast<float>(j);
    float const expected = (1 - a) * delayed(j) + a * delayed(j + 1);
    ASSERT_EQ(g->Period[n], expected) << n;
  }
  // Makes sure that the map really reached negative positions, without which the wrapping would go
  // untested.
  EXPECT_LT(positions[0], 0.0f);
}

TEST(SignalGeneratorThreadsTest, RendersOnASecondThreadWhileSettingsChange) {
  auto g = NewGenerator();
  std::atomic<bool> stop{false};
  std::thread renderer([&] {
    for (int i = 0; i < 20 && !stop.load(); ++i) g->Actualise();
  });
  for (int i = 0; i < 20; ++i) {
    // Settings are changed under the generator's lock, so that a render on the other thread does
    // not see them half written.
    MLocker locker(g->Synchronizer);
    g->Value = 5 + (i % 10) * 0.1;
    g->Operations.Phase = i * 0.01;
  }
  stop = true;
  renderer.join();
  // Rendered once more after the other thread has ended, so the period belongs to the last
  // settings, position 5.9 and phase 0.19.
  g->Actualise();
  EXPECT_EQ(g->Period[8192], g->Period[0]);
}

// Builds the first two generators of a process on two threads at once; true when both see
// complete tables.
bool ConstructTwoGeneratorsAtOnce() {
  std::unique_ptr<Gen> a;
  std::unique_ptr<Gen> b;
  std::thread first([&] { a = NewGenerator(); });
  std::thread second([&] { b = NewGenerator(); });
  first.join();
  second.join();
  // One sample from each table stands for the whole: the sine's crest, and entry 600 of step shape
  // 15, which lies in its upper half. No render is requested, so the crest in Period also shows
  // that construction fills it.
  return Gen::PrecomputationDone && GenShape(5)[2048] == 1.0f && Gen::StepSequencerShapes[15 * 1024 + 600] == 1.0f &&
         std::memcmp(a->Period, b->Period, sizeof(a->Period)) == 0 && a->Period[2048] == 1.0f;
}

TEST(SignalGeneratorThreadsTest, FirstGeneratorsOnTwoThreadsBuildTheTablesOnce) {
  // This style runs the test program again for the child. A plain fork would inherit the tables
  // that earlier tests have already built.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, where no table exists yet.
  EXPECT_EXIT(std::exit(ConstructTwoGeneratorsAtOnce() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(SignalGeneratorShapeValueTest, ShowsShapeNamesAndComesFromDefinitions) {
  double x = 5.25;
  // The value works on x through its address, so x must outlive it.
  MValueSignalGeneratorShape value(&x, 0, 15);
  EXPECT_EQ(Text(value.GetText()), "75% Sine, 25% Harmonics");
  // A ratio spans the range from 0 to 15, so a third is position 5.
  EXPECT_EQ(Text(value.GetRatioContent(1.0 / 3).GetText()), "Sine");
  EXPECT_EQ(Text(value.GetRatioContent(1).GetText()), "Mess");

  RegisterWidgets();
  RegisterXmlKeywords();
  // Registering twice is deliberate: a repeated call must do no harm.
  RegisterGenerators();
  RegisterGenerators();
  MXmlItem definition;
  definition.SetName(MString("tracker"));
  MXmlItem& element = *new MXmlItem(definition, MString("value"));
  element.SetAttribute(MString("type"), MString("signalgeneratorshape"));
  // The definition gives only the type, so the start at 5, the range and the steps checked below
  // are the type's own defaults.
  std::unique_ptr<MValue> made(MControl::XmlLoader.CreateValue(element));
  auto* shape = dynamic_cast<MValueSignalGeneratorShape*>(made.get());
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->Variable.Get(), 5.0);
  EXPECT_EQ(shape->Minimum, 0.0);
  EXPECT_EQ(shape->Maximum, 15.0);
  // The steps follow from the range of 15: 15 * 0.0005 for the small one and ten times that for
  // the large one.
  EXPECT_DOUBLE_EQ(shape->SmallStep, 0.0075);
  EXPECT_DOUBLE_EQ(shape->LargeStep, 0.075);
  EXPECT_EQ(Text(shape->GetText()), "Sine");
}

}  // namespace
