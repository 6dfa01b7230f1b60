// MSignalGenerator: the process-wide shape tables, defaults, shape names and texts, and the copy.
#include "generators/MSignalGenerator.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/MRand.h"
#include "core/MStringFormatter.h"

// Builds the lookup tables that all generators share, and sets up, resets, copies and names
// individual generators. Initialize runs both table builders once per process. The constructor,
// GetText and ParseString call it first, because shape names and default positions do not exist
// before it has run. The constructor sets the fields SetDefault leaves alone, then SetDefault
// resets the rest and renders through Actualise. A shape position is a number along the table
// order: a whole k is table k, and a fraction mixes tables k and k + 1.
bool MSignalGenerator::PrecomputationDone = false;
char const* MSignalGenerator::TypeNames[ShapeCount] = {};
char const* MSignalGenerator::StepSequencerTypeNames[StepShapeCount] = {};
alignas(16) float MSignalGenerator::Essentials[ShapeCount * PeriodSize];
alignas(16) float MSignalGenerator::EssentialsRectangleHFO[PeriodSize];
alignas(16) float MSignalGenerator::StepSequencerShapes[StepShapeCount * StepShapeSize];
double MSignalGenerator::Triangle = -1.0;
double MSignalGenerator::Sine = -1.0;
double MSignalGenerator::Rectangle = -1.0;
double MSignalGenerator::Default = -1.0;
// TypeNames holds nulls until Initialize fills it, which is why ParseString runs Initialize before
// its lookup.
MKeywordResolver<MSignalGenerator::ShapeCount> MSignalGenerator::KeywordResolver(MSignalGenerator::TypeNames);

namespace {

// clang-format off
constexpr char const* kSignalShapeNames[MSignalGenerator::ShapeCount] = {
    "Exponential", "Triangle",         "Sine power 8", "Sine power 4", "Sine square", "Sine",
    "Harmonics",   "More harmonics",   "Disharmonics", "Sine square root", "Sine 4-root", "Rectangle",
    "Saw",         "Full saw",         "Noise",        "Mess",
};

// Element k names step table k. Names repeat: "Wobble 1" is both table 21 and table 25, which
// differ in their exponent, so only the index identifies a step shape.
constexpr char const* kSignalStepShapeNames[MSignalGenerator::StepShapeCount] = {
    "Default",          "Linear up",        "Linear down",       "Sqr up",           "Sqr down",
    "4th up",           "4th down",         "SqrRoot up",        "SqrRoot down",     "1/4th up",
    "1/4th down",       "Sine up",          "Sine down",         "Step left smooth", "Step right smooth",
    "Step left",        "Step right",       "Saw",               "Saw down",         "Sine saw",
    "Sine saw down",    "Wobble 1",         "Wobble 2",          "Wobble 3",         "Wobble 4",
    "Wobble 1",         "Wobble 2",         "Wobble 3",          "Wobble 4",         "Wobble 1 mirror",
    "Wobble 2 mirror",  "Wobble 3 mirror",  "Wobble 4 mirror",   "Wobble 1 mirror",  "Wobble 2 mirror",
    "Wobble 3 mirror",  "Wobble 4 mirror",
};
// clang-format on

double const kSignalPi = 3.14159265358979323846;

// Fills a shape that is positive in its first half and mirrored negative in its second from its
// quarter g(1..2048).
template <class Base>
void FillSymmetricSignalShape(float* e, Base g) {
  // g is not asked for i = 0, so both zero crossings are set by hand. Each pass then writes four
  // samples, for i = 1 these are 1, 4095, 4097 and 8191; at i = 2048 the pairs coincide on the two
  // peaks.
  e[0] = 0.0f;
  e[4096] = 0.0f;
  for (int i = 1; i <= 2048; ++i) {
    float const v = static_cast<float>(g(i));
    e[i] = v;
    e[4096 - i] = v;
    e[4096 + i] = -v;
    e[8192 - i] = -v;
  }
}

void BuildSignalShapes() {
  using G = MSignalGenerator;
  float* const e = G::Essentials;
  auto table = [e](int k) { return e + k * G::PeriodSize; };
  // Both helpers rise from 0 to 1 over the quarter, reaching 1 at i = 2048, so any positive power
  // of them keeps the peak at 1.
  auto s = [](int i) { return std::sin(kSignalPi * i / 4096); };
  auto t = [](int i) { return i / 2048.0; };

  for (int n = 0; n < G::PeriodSize; ++n) G::EssentialsRectangleHFO[n] = n < 4096 ? 1.0f : -1.0f;

  FillSymmetricSignalShape(table(0), [&](int i) { return std::pow(t(i), 4.0); });
  // Each named position must equal the index of its table. Renumbering a shape means changing the
  // table, the constant and the name list together.
  G::Triangle = 1.0;
  FillSymmetricSignalShape(table(1), [&](int i) { return t(i); });
  FillSymmetricSignalShape(table(2), [&](int i) { return std::pow(s(i), 8.0); });
  FillSymmetricSignalShape(table(3), [&](int i) { return std::pow(s(i), 4.0); });
  FillSymmetricSignalShape(table(4), [&](int i) { return s(i) * s(i); });
  G::Sine = 5.0;
  G::Default = 5.0;
  FillSymmetricSignalShape(table(5), [&](int i) { return s(i); });
  for (int n = 0; n < G::PeriodSize; ++n) {
    double const h6 = 0.5 * std::sin(n * 2 * kSignalPi / 8192) + 0.3 * std::sin(n * 4 * kSignalPi / 8192) +
                      0.1 * std::sin(n * 8 * kSignalPi / 8192);
    table(6)[n] = static_cast<float>(h6);
    // Table 7 is table 6 with harmonics 8 and 16 added to its harmonics 1, 2 and 4.
    table(7)[n] = static_cast<float>(static_cast<float>(h6) + 0.05 * std::sin(n * 16 * kSignalPi / 8192) +
                                     0.02 * std::sin(n * 32 * kSignalPi / 8192));
    table(8)[n] =
        static_cast<float>(0.3 * std::sin(n * 2 * kSignalPi / 8192) + 0.2 * std::sin(n * 2.2 * kSignalPi / 8192) +
                           0.2 * std::sin(n * 2.4 * kSignalPi / 8192) + 0.2 * std::sin(n * 2.6 * kSignalPi / 8192) +
                           0.1 * std::sin(n * 2.8 * kSignalPi / 8192));
  }
  // The ratios 1.1 to 1.4 do not complete whole cycles within the period, so its ends would not
  // meet. Fading 1024 samples at each end down to 0 lets the period repeat without a jump.
  for (int j = 0; j < 1024; ++j) {
    double const fade = j / 1023.0;
    table(8)[j] = static_cast<float>(table(8)[j] * fade);
    table(8)[8191 - j] = static_cast<float>(table(8)[8191 - j] * fade);
  }
  FillSymmetricSignalShape(table(9), [&](int i) { return std::sqrt(s(i)); });
  FillSymmetricSignalShape(table(10), [&](int i) { return std::pow(s(i), 0.2); });
  G::Rectangle = 11.0;
  std::memcpy(table(11), G::EssentialsRectangleHFO, sizeof(G::EssentialsRectangleHFO));
  // Softens the hard edges of the copied rectangle: 16 samples at each end of both halves become
  // ramps in steps of 1/15. Around the middle the signal goes from 1 at sample 4080 through 0 to
  // -1 at 4111.
  for (int j = 0; j < 16; ++j) {
    float const v = static_cast<float>(j / 15.0);
    table(11)[j] = v;
    table(11)[4095 - j] = v;
    table(11)[4096 + j] = -v;
    table(11)[8191 - j] = -v;
  }
  // The fixed start makes the noise table the same in every process. The first step gives x =
  // 2531011, which is 38 after the shift, so sample 0 is about -0.9977.
  unsigned int x = 0;
  for (int n = 0; n < G::PeriodSize; ++n) {
    table(12)[n] = static_cast<float>(1.0 - n / 8192.0);
    table(13)[n] = static_cast<float>(1.0 - n / 4096.0);
    x = x * 214013u + 2531011u;
    table(14)[n] = static_cast<float>(((x >> 16) & 0x7fff) * 2.0 / 32767 - 1);
    // Depends on n alone, with unsigned wraparound, so it too is repeatable. The remainder
    // 0..999999 maps to -1 up to just below 1.
    unsigned int const h = (static_cast<unsigned int>(n) * 1111917978u) ^ 0xccdd1122u;
    table(15)[n] = static_cast<float>((h % 1000000u) * 2e-6 - 1);
  }
  for (int k = 0; k < G::ShapeCount; ++k) G::TypeNames[k] = kSignalShapeNames[k];
}

void BuildSignalStepShapes() {
  using G = MSignalGenerator;
  int const size = G::StepShapeSize;
  auto table = [](int k) { return G::StepSequencerShapes + k * G::StepShapeSize; };
  auto fill = [&](int k, auto f) {
    // Dividing by 1023 instead of 1024 makes x reach exactly 1 on the last sample.
    for (int i = 0; i < size; ++i) table(k)[i] = static_cast<float>(f(i, i / 1023.0));
  };
  auto mirror = [&](int down, int up) {
    for (int i = 0; i < size; ++i) table(down)[1023 - i] = table(up)[i];
  };
  fill(0, [](int, double) { return 1.0; });
  fill(1, [](int, double x) { return x; });
  fill(3, [](int, double x) { return x * x; });
  fill(5, [](int, double x) { return std::pow(x, 4.0); });
  fill(7, [](int, double x) { return std::sqrt(x); });
  fill(9, [](int, double x) { return std::pow(x, 0.25); });
  fill(11, [](int i, double) { return 0.5 * std::sin(kSignalPi * i / 1023 - kSignalPi / 2) + 0.5; });
  fill(13, [](int i, double) { return std::pow(0.5 * std::cos(kSignalPi * i / 1023 - kSignalPi / 2) + 0.5, 8.0); });
  fill(15, [](int i, double) { return i > 511 ? 1.0 : 0.0; });
  // Reverses each odd table 1..15 into the even one after it, so the odd tables must be filled
  // first.
  for (int up = 1; up <= 15; up += 2) mirror(up + 1, up);
  fill(17, [](int i, double) { return 1 - std::fabs(2.0 * i / 1023 - 1); });
  fill(18, [&](int i, double) { return 1 - static_cast<double>(table(17)[i]); });
  fill(19, [](int i, double) { return 0.5 * std::sin(2 * kSignalPi * i / 1023 - kSignalPi / 2) + 0.5; });
  fill(20, [&](int i, double) { return 1 - static_cast<double>(table(19)[i]); });
  double const exponents[2] = {1.6, 0.625};
  for (int group = 0; group < 2; ++group) {
    double const p = exponents[group];
    int const first = 21 + 4 * group;
    fill(first, [p](int, double x) { return std::pow(x, p); });
    for (int k = 2; k <= 4; ++k) {
      // k ramps per step, each restarting at 0, under a level that grows from 0.8 to 1. With k = 2
      // and p = 1.6 the first ramp reaches about 0.9 at i = 511 and the second starts near 0 at i
      // = 512.
      fill(first + k - 1,
           [p, k](int i, double) { return (0.8 + 0.2 * i / 1023) * std::pow(std::fmod(k * i / 1023.0, 1.0), p); });
    }
    // Tables 29..32 reverse 21..24, and 33..36 reverse 25..28.
    for (int m = 0; m < 4; ++m) mirror(29 + 4 * group + m, first + m);
  }
  for (int k = 0; k < G::StepShapeCount; ++k) G::StepSequencerTypeNames[k] = kSignalStepShapeNames[k];
}

std::once_flag signalTablesOnce;

}  // namespace

// Lists every member except Lock. A field added to the class must be added here too, or copies
// silently get its default.
MSignalGeneratorState::MBandLimited::MBandLimited(MBandLimited const& other)
    : Valid(other.Valid),
      CutOff(other.CutOff),
      Samples(other.Samples),
      HarmonicCount(other.HarmonicCount),
      Pending(other.Pending) {}

MSignalGeneratorState::OperationsSettings::OperationsSettings() {
  ResetScalars();
  Transform.AddEnvelopePoints(0, 1);
  AmplitudeTransform.MinX = -1;
  AmplitudeTransform.MinY = -1;
  AmplitudeTransform.AddEnvelopePoints(-1, 1);
}

// SetDefault calls this on its own, so a reset switches both envelopes off but keeps their points.
void MSignalGeneratorState::OperationsSettings::ResetScalars() {
  Phase = Skew = FullSkew = Halve = 0;
  for (int i = 0; i < 7; ++i) Harmonic[i] = HarmonicPhase[i] = 0;
  Fundamental = 1;
  TransformEnable = false;
  AmplitudeTransformEnable = false;
}

// A caller that arrives while another thread is building waits in call_once until the tables are
// complete.
void MSignalGenerator::Initialize() {
  // The first generators may be built on several threads at once.
  std::call_once(signalTablesOnce, [] {
    BuildSignalShapes();
    PrecomputationDone = true;
    BuildSignalStepShapes();
  });
}

MSignalGenerator::MSignalGenerator() {
  Initialize();
  Envelope.AddEnvelopePoints(0, 0);
  // The two end points are flagged now, while they are still elements 0 and 1; the inserts below
  // move the second one to index 3.
  Envelope.points[0]->flags |= MEnvelopeItem::FixedY;
  Envelope.points[1]->flags |= MEnvelopeItem::FixedY;
  Envelope.MinY = -1;
  auto inner = [](double x, double y) {
    auto* item = new MEnvelopeItem();
    item->x = x;
    item->y = y;
    item->flags = MEnvelopeItem::LockSides | MEnvelopeItem::Proportional;
    item->Type = MEnvelopeItemType::Mode2;
    return item;
  };
  Envelope.points.Insert(1, inner(0.25, 1));
  Envelope.points.Insert(2, inner(0.75, -1));
  // Fills all 32 slots, not just the 8 in use, so a larger StepItemCount meets set values. Type 0
  // is the constant table.
  for (int i = 0; i < MaxSteps; ++i) {
    StepValues[i] = (i & 1) ? -1.0f : 1.0f;
    StepTypes[i] = 0;
  }
  StepItemCount = 8;
  Value = Sine;
  Normalize = true;
  UseRectangleHFO = false;
  CycleRate = 1;
  SampleRate = 1;
  OwnerFlagA = OwnerFlagB = false;
  SetDefault();
  PresetManager.Initialize(*this, MString("MSignalGenerator"), nullptr);
  Synchronizer = &Lock;
}

MSignalGenerator::~MSignalGenerator() {
  // The worker makes the band-limited periods, so it has to be gone before their list is cleared.
  delete BandLimitWorker;
  BandLimited.Clear(false, true);
}

// Takes no lock on either generator, so the caller must keep both from being rendered or changed
// meanwhile.
MSignalGenerator& MSignalGenerator::operator=(MSignalGenerator const& other) {
  if (this == &other) return *this;
  MSignalGeneratorState::operator=(other);  // the envelopes and band-limited periods deep
  // A source that synchronises on its own lock gives the copy its own lock too: sharing it would
  // leave a copy that outlives its source locking a destroyed lock. A lock the owner chose is
  // shared as it is.
  Synchronizer = other.Synchronizer == &other.Lock ? &Lock : other.Synchronizer;
  FFT.SetNormalising(other.FFT.IsNormalising());
  FFT.SetScale(other.FFT.GetScale());
  FFT.SetSize(other.FFT.GetSize());
  return *this;
}

// Layers are silenced by setting their depths to 0. The drawn envelope, step values, custom sample
// data and Value stay as they are.
void MSignalGenerator::SetDefault() {
  Mode = MSignalGeneratorMode::Normal;
  EnvelopeDepth = 0;
  StepDepth = 0;
  StepBaseLowest = true;
  HasCustomSample = false;
  CustomSampleDepth = 0;
  Smoothness = 0;
  HarmonicsSettings& h = Harmonics;
  h.Count = 32;
  h.Magnitudes[0] = 1;
  for (int i = 1; i < MaxHarmonics; ++i) h.Magnitudes[i] = 0;
  for (float& phase : h.Phases) phase = 0;
  h.Harmonicity = 0.5;
  h.Slope = -0.5;
  h.Fullness = 0.5;
  h.FundamentalMinimum = 0.75;
  // Every reset draws a new seed, so generators with otherwise equal defaults synthesise different
  // tables. The current table is not synthesised here; it is just the fundamental.
  h.Seed = NextGlobalSeed();
  h.SampleRatio = 1;
  h.SamplePosition = 0.2;
  h.SampleAveraging = 1;
  h.DetectionMode = MHarmonicDetectionMode::AccurateByPitch;
  h.PostProcessSharpen = h.PostProcessNoise = h.PostProcessClean = h.PostProcessCompress = h.PostProcessHarmonize = 0;
  Operations.ResetScalars();
  Actualise();
}

unsigned long long MSignalGenerator::NextGlobalSeed() {
  // Generators may be constructed on several threads at once: the step of the shared state is
  // atomic, so each draws its own seed.
  std::atomic_ref<unsigned long long> state(MRand64::Global[0]);
  unsigned long long drawn = state.load(std::memory_order_relaxed);
  unsigned long long next;
  // A failed exchange reloads drawn with the current state, and next is computed again from it.
  // Relaxed order is enough because no other data is published through this value.
  do {
    next = drawn * 214013ull + 2531011ull;
  } while (!state.compare_exchange_weak(drawn, next, std::memory_order_relaxed));
  return next;
}

MString MSignalGenerator::GetText(double position) {
  Initialize();
  // NaN passes through both range comparisons unchanged, so it is replaced by the default position
  // before the clamp.
  double p = std::isnan(position) ? Default : position;
  p = p < 0 ? 0 : (p > 15 ? 15 : p);
  int k;
  int d;
  // Position 15 is expressed as 100% of the step from 14, so k + 1 never runs past the last name.
  if (p >= 15) {
    k = 14;
    d = 100;
  } else {
    k = static_cast<int>(p);
    double const share = (p - k) * 100;
    double const whole = std::floor(share);
    // Rounds half up to whole percent. Position 11.5 gives "50% Rectangle, 50% Saw", while 4.997
    // rounds to 100 and shows just "Sine".
    d = static_cast<int>(whole) + (share - whole >= 0.5 ? 1 : 0);
  }
  if (d >= 100) return MString(TypeNames[k + 1]);
  if (d <= 0) return MString(TypeNames[k]);
  return MString::Format(MString("{0}% {1}, {2}% {3}")).arg(100 - d).arg(TypeNames[k]).arg(d).arg(TypeNames[k + 1]);
}

double MSignalGenerator::ParseString(MString const& text) {
  Initialize();
  // Names and tables share one order, so the index is already the position: "Saw" gives 12. The
  // mixed texts of GetText are not names and cannot be read back.
  int const index = KeywordResolver.Get(text);
  if (index < 0) MThrowUnknownKeyword("Invalid MSignalGenerator identifier to parse ({0}).", text);
  return index;
}
