#pragma once

#include "audio/MAudioBuffer.h"
#include "audio/MFFT.h"
#include "audio/MSmoothGauss.h"
#include "core/MArray.h"
#include "core/MEditorEnumerations.h"
#include "core/MKeywordResolver.h"
#include "core/MList.h"
#include "core/MLock.h"
#include "core/MString.h"
#include "generators/MBandLimitWorker.h"
#include "generators/MEnvelope.h"
#include "presets/MPresetManagerT.h"

class MContent;
class MControl;
class MXmlItem;
class MXmlStore;

// What a copy of a signal generator takes as it is: every setting and the rendered state. A field
// that copies plainly belongs here, so that the generator's copy cannot forget it; the generator
// keeps only what a copy must not share (its lock, preset manager, FFT plan and worker).
class MSignalGeneratorState {
public:
  using MHarmonicDetectionMode = ::MHarmonicDetectionMode;

  static constexpr int PeriodSize = 8192;
  static constexpr int ShapeCount = 16;
  static constexpr int StepShapeCount = 37;
  static constexpr int StepShapeSize = 1024;
  static constexpr int MaxSteps = 32;
  static constexpr int MaxHarmonics = 256;

  // One band-limited version of the period, made by the owner's worker. Only Valid is read here;
  // a copy gets its own, unlocked lock.
  class MBandLimited {
  public:
    MBandLimited() = default;
    MBandLimited(MBandLimited const& other);
    MBandLimited& operator=(MBandLimited const&) = delete;

    bool Valid = false;
    float CutOff = 0;  // the worker's highest harmonic, relative to the period
    MList<float, MItemType::Value> Samples;
    int HarmonicCount = 0;
    bool Pending = false;
    MLock Lock;
  };

  struct OperationsSettings {
    OperationsSettings();
    // Zeroes Phase through HarmonicPhase, sets Fundamental 1 and both enables off; the envelopes
    // stay.
    void ResetScalars();

    double Phase;
    double Skew;
    double FullSkew;
    double Halve;
    double Harmonic[7];       // element i adds harmonic i + 2
    double HarmonicPhase[7];  // in periods
    double Fundamental;
    bool TransformEnable;
    bool AmplitudeTransformEnable;
    MEnvelope Transform;           // output position -> source position, 0..1
    MEnvelope AmplitudeTransform;  // wave shaper, -1..1
  };

  struct HarmonicsSettings {
    HarmonicsSettings() = default;

    int Count = 32;
    float Magnitudes[MaxHarmonics] = {1};  // element i belongs to harmonic i + 1; amplitude = square
    float Phases[MaxHarmonics] = {};       // in periods
    double Harmonicity = 0.5;
    double Slope = -0.5;
    double Fullness = 0.5;
    double FundamentalMinimum = 0.75;
    unsigned long long Seed = 0;
    double SampleRatio = 1;
    double SamplePosition = 0.2;
    double SampleAveraging = 1;
    MHarmonicDetectionMode::Enum DetectionMode = MHarmonicDetectionMode::AccurateByPitch;
    MString SampleFilePath;
    MAudioBuffer Sample;
    MAudioBuffer SamplePeriod;
    MString SampleInfo;
    double PostProcessSharpen = 0;
    double PostProcessNoise = 0;
    double PostProcessClean = 0;
    double PostProcessCompress = 0;
    double PostProcessHarmonize = 0;
  };

  double PeriodLength = 0;
  double TableStep = 0;
  double MorphFraction = 0;
  alignas(16) float Period[PeriodSize + 2] = {};  // with copies of samples 0 and 1 after the end
  alignas(16) float Scratch1[PeriodSize];
  alignas(16) float Scratch2[PeriodSize];
  alignas(16) float Scratch3[PeriodSize];
  MSignalGeneratorMode::Enum Mode = MSignalGeneratorMode::Normal;
  bool UseRectangleHFO = false;
  double Value = 5.0;
  double CycleRate = 1.0;
  double SampleRate = 1.0;
  bool Normalize = true;
  MEnvelope Envelope;
  double EnvelopeDepth = 0;
  bool HasCustomSample = false;
  alignas(16) float CustomSample[PeriodSize] = {};
  double CustomSampleDepth = 0;
  double Smoothness = 0;
  MInterpolation::SmoothGauss<float, 256> Smoother{1};
  bool ChangePending = false;
  MArray<float, MaxSteps> StepValues;
  int StepItemCount = 8;
  MArray<char, MaxSteps> StepTypes;
  bool StepBaseLowest = true;
  int StepQuantization = 1;
  double StepDepth = 0;
  OperationsSettings Operations;
  HarmonicsSettings Harmonics;
  MList<MBandLimited, MItemType::OwnedPointer> BandLimited;
  int SignificantBins = 0x7fffffff;
  alignas(16) float PrecomputedFFT[PeriodSize] = {};
  bool PrecomputedValid = false;
  bool OwnerFlagA = false;
  bool OwnerFlagB = false;
};

// One period of a periodic waveform, 8192 float samples, and the settings it is rendered from.
// In the mode Normal the period morphs between two neighbouring shapes of 16 built-in shapes,
// overlaid with a drawn shape, a step pattern and a custom sample, then passed through a chain of
// operations; in the mode Harmonics it is the sum of up to 256 sine harmonics. The owner edits
// the settings and calls Actualise. Actualise holds Synchronizer for its whole run; setters take
// no lock, so an owner that renders on another thread holds Synchronizer while it changes
// settings. About 200 KB: owners keep it on the heap.
//
// Its sources are split by seam: MSignalGenerator.cpp (the tables, defaults, shape names and the
// copy), MSignalGeneratorRender.cpp (rendering the period), MSignalGeneratorHarmonics.cpp
// (analysis, synthesis and post-processing of the harmonic table) and
// MSignalGeneratorStorage.cpp (load, save and the preset hooks).
class MSignalGenerator : public MSignalGeneratorState {
public:
  MSignalGenerator();
  // Copies settings and rendered state, not the lock, the preset manager or the worker.
  MSignalGenerator(MSignalGenerator const&) = delete;
  MSignalGenerator& operator=(MSignalGenerator const& other);
  ~MSignalGenerator();

  // Builds the process-wide tables once; any thread may call it at any time.
  static void Initialize();
  // The display text of a shape position: a name, or a mix such as "75% Sine, 25% Harmonics".
  static MString GetText(double position);
  // The position (0..15) of a shape name, ignoring case; throws for any other text.
  static double ParseString(MString const& text);

  // Resets the settings listed in the class's defaults and renders.
  void SetDefault();
  // Renders Period from the settings under Synchronizer.
  void Actualise();
  // Writes the 8192 samples of the step pattern, every level scaled by depth.
  void RenderStepSequencer(float* out, double const& depth);
  // Fills PrecomputedFFT and SignificantBins from Period, once per rendered period.
  void CreatePrecomputedFFT();

  // Analyses one period of 8192 samples into all 256 magnitudes (the largest 1, the smallest 0)
  // and phases, switches to the mode Harmonics and renders. Count stays. Holds Synchronizer.
  void ConvertBufferToHarmonics(float* period);
  // Stretches or squeezes channel 0 of the buffer into CustomSample without interpolation,
  // normalised to a peak of 1, and sets HasCustomSample; does not render. Throws "Specified
  // sample is empty" for an empty buffer and then changes nothing.
  void LoadCustomSample(MAudioBuffer& buffer);
  // Rebuilds the harmonic table from the analysis of Harmonics.Sample blended with the seeded
  // synthesis, then post-processes it; reports the analysis in SampleInfo. Holds Synchronizer;
  // does not render the final table (the caller calls Actualise).
  void HarmonicGenerator();
  // Below 1 nudges the harmonic generator's settings by up to amount, from 1 draws them anew
  // with a new Seed. Draws from the process-wide random states: GUI thread.
  void RandomizeHarmonicGenerator(double const& amount);
  // In the mode Harmonics: new settings, a new table and a render; in the mode Normal nothing.
  // The preset manager's randomizer runs it after a mix unless the chosen folder's
  // "AllowPostProcessing" is 0.
  void RandomizeUsingPresets();
  static constexpr bool PresetRandomizer = true;
  // Its editor shows the whole group of preset caption buttons.
  static constexpr bool PresetButtonGroup = true;

  // Storage in one XML element: only the current mode's settings are written. Load renders; a
  // damaged custom sample throws "Value doesn't have correct format." and leaves it as it was.
  bool Save(MXmlItem& item);
  void Load(MXmlItem& item);
  void Store(MXmlStore& store);
  // The preset manager's hooks: the naming dialog (false when cancelled, nothing written), then
  // the generator; a preset's list entry is its name.
  bool SavePreset(MXmlItem& item, int index, MControl* parent, char silent);
  static bool GetPresetContent(MXmlItem& preset, MContent& content, MControl* parent);
  // The groups, each usable alone both ways: the operations and custom sample (store.item is the
  // generator's element), the harmonic table and the harmonic generator's settings (store.item
  // is its "Harmonics" element). Counts and non-finite numbers are made safe on loading here.
  void StoreAdvancedSettings(MXmlStore& store);
  void StoreHarmonics(MXmlStore& store);
  void StoreHarmonicGenerator(MXmlStore& store);

  MSynchronizer* Synchronizer = nullptr;
  MLock Lock;
  MPresetManagerT<MSignalGenerator> PresetManager;
  MFFT<float> FFT{true};
  MBandLimitWorker* BandLimitWorker = nullptr;  // owned

  // The process-wide tables, built by Initialize and read-only afterwards.
  static bool PrecomputationDone;
  static char const* TypeNames[ShapeCount];
  static char const* StepSequencerTypeNames[StepShapeCount];
  static float Essentials[ShapeCount * PeriodSize];
  static float EssentialsRectangleHFO[PeriodSize];
  static float StepSequencerShapes[StepShapeCount * StepShapeSize];
  // Shape positions; -1 until Initialize has run.
  static double Triangle;
  static double Sine;
  static double Rectangle;
  static double Default;
  static MKeywordResolver<ShapeCount> KeywordResolver;

protected:
  // The last stage of HarmonicGenerator on the table as it stands: normalise, sharpen, noise,
  // clean, compress, harmonize, clamp. The noise continues the random sequence when
  // randomStarted, else starts it from Seed.
  void PostProcessHarmonics(unsigned long long& random, bool randomStarted);

private:
  // The next state of MRand64::Global[0], stepped atomically.
  static unsigned long long NextGlobalSeed();
  // Analyses Harmonics.Sample into the table; the weight left for the synthesis is 1 when
  // nothing was analysed.
  void AnalyseSample(double& synthesisWeight);
  void SynthesiseHarmonics(double w, unsigned long long& random, bool& randomStarted);
  void LoadSteps(MXmlItem& step);
  void RenderNormal();
  void RenderHarmonics();
  void ApplyOperations();
  void EvaluateDrawnShape(float* out);
  void ComposeLayers();
};

extern template class MPresetManagerT<MSignalGenerator>;
