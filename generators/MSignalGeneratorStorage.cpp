// MSignalGenerator: load and save, the stored groups and the preset hooks.
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/MEmptyClass.h"
#include "core/MError.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "generators/MSignalGenerator.h"
#include "gui/MPresetBaseT.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerTImpl.h"
#include "presets/MXmlStore.h"

// Stored tables are the floats' bytes as they lie in memory.
static_assert(std::endian::native == std::endian::little, "stored float tables are little-endian");

namespace {

constexpr int kStoreSampleBytes = MSignalGenerator::PeriodSize * 4;

// Stored elements come from presets, the clipboard and imports: the loaders make every count
// index its table and read a NaN, an infinity, or a number far beyond any an editor gives, as the
// field's default. The renderer works in float: a depth, a level or a table entry of 1e40 would
// overflow the period into infinities and NaNs, and a NaN would reach an integer conversion.
// Every stored number within the bound loads as it is, beyond the editors' ranges too.
constexpr double kStoredBound = 65536;

inline double StoredNumber(double value, double fallback) {
  return std::fabs(value) <= kStoredBound ? value : fallback;
}

// The renderer squares each magnitude, sums them over the period and turns each phase (in
// cycles) into an angle in float. A magnitude beyond the bound reads 0 like a NaN; a phase beyond
// it keeps its fraction of a cycle, which is all that float keeps of it.
inline float StoredMagnitude(float value) { return static_cast<float>(StoredNumber(value, 0)); }

inline float StoredPhase(float value) {
  if (!std::isfinite(value)) return 0;
  return std::fabs(value) <= kStoredBound ? value : std::fmod(value, 1.0f);
}

inline int StoredCount(long long value, int low, int high) {
  return static_cast<int>(value < low ? low : (value > high ? high : value));
}

MString StoredKey(char const* name, int n) {
  MString key(name);
  key << MString::Printf("%d", n);
  return key;
}

// A double with a default: omitted at the default on saving, the default when absent or not
// finite on loading.
void StoreDefaulted(MXmlStore& store, MString const& name, double& value, double defaultValue) {
  store.Store(name, value, defaultValue);
  if (!store.saving) value = StoredNumber(value, defaultValue);
}

// A double written on every save and kept when absent; fallback stands in for a stored value
// that is not finite.
void StoreKept(MXmlStore& store, MString const& name, double& value, double fallback) {
  if (store.saving) {
    store.item->SetAttribute(name, value);
  } else if (store.item->HasAttribute(name)) {
    value = StoredNumber(MLocale::StringToFloat(store.item->GetAttribute()), fallback);
  }
}

// A flag stored as its integer's low byte.
void StoreFlag(MXmlStore& store, MString const& name, bool& value) {
  char flag = value ? 1 : 0;
  store.Store(name, flag, 0);
  value = flag != 0;
}

void DeleteEverySubItem(MXmlItem& item) {
  while (item.GetSubItemCount() > 0) item.GetSubItemAt(0)->Delete();
}

void StoreEnvelopeInto(MXmlItem& item, char saving, MEnvelope& envelope) {
  MXmlStore store(saving, item);
  envelope.Store(store);
}

}  // namespace

bool MSignalGenerator::Save(MXmlItem& item) {
  if (Mode == MSignalGeneratorMode::Normal || Mode == MSignalGeneratorMode::Harmonics)
    item.SetAttribute(MString("Mode"), MString(MSignalGeneratorMode::Names[Mode]));
  item.SetAttribute(MString("Normalize"), Normalize ? 1 : 0);
  if (Mode == MSignalGeneratorMode::Harmonics) {
    MXmlStore harmonics(1, *item.GetSubItem(MString("Harmonics")));
    StoreHarmonics(harmonics);
    StoreHarmonicGenerator(harmonics);
  } else if (Mode == MSignalGeneratorMode::Normal) {
    item.SetAttribute(MString("value"), Value);
    item.SetAttribute(MString("Smoothness"), Smoothness);
    item.SetAttribute(MString("EnvelopeDepth"), EnvelopeDepth);
    MXmlItem& envelope = *item.GetSubItem(MString("Envelope"));
    DeleteEverySubItem(envelope);
    StoreEnvelopeInto(envelope, 1, Envelope);

    MXmlItem& step = *item.GetSubItem(MString("Step"));
    DeleteEverySubItem(step);
    step.SetAttribute(MString("StepItemCount"), StepItemCount);
    step.SetAttribute(MString("StepDepth"), StepDepth);
    if (StepBaseLowest)
      step.DeleteAttribute(MString("StepBaseLowest"));
    else
      step.SetAttribute(MString("StepBaseLowest"), 0);
    if (StepQuantization == 1)
      step.DeleteAttribute(MString("StepQuantization"));
    else
      step.SetAttribute(MString("StepQuantization"), StepQuantization);
    MXmlStore steps(1, step);
    int const count = StoredCount(StepItemCount, 0, MaxSteps);
    steps.StoreArrayOfTypesWithCount(StepValues, count, MString("Item"), 0);
    steps.StoreArrayOfTypesWithCount(StepTypes, count, MString("Types"), 0, 0);

    MXmlStore self(1, item);
    StoreAdvancedSettings(self);
  }
  MXmlStore state(1, item);
  PresetManager.State->Store(state);
  return true;
}

void MSignalGenerator::LoadSteps(MXmlItem& step) {
  if (step.HasAttribute(MString("StepItemCount")))
    StepItemCount = StoredCount(MLocale::StringToInteger(step.GetAttribute(), 10), 1, MaxSteps);
  if (step.HasAttribute(MString("StepDepth"))) StepDepth = StoredNumber(MLocale::StringToFloat(step.GetAttribute()), 0);
  StepBaseLowest = !step.HasAttribute(MString("StepBaseLowest")) ||
                   static_cast<char>(MLocale::StringToInteger(step.GetAttribute(), 10)) != 0;
  StepQuantization = step.HasAttribute(MString("StepQuantization"))
                         ? static_cast<int>(MLocale::StringToInteger(step.GetAttribute(), 10))
                         : 1;
  MXmlStore steps(0, step);
  int const count = StoredCount(StepItemCount, 0, MaxSteps);
  steps.StoreArrayOfTypesWithCount(StepValues, count, MString("Item"), 0);
  steps.StoreArrayOfTypesWithCount(StepTypes, count, MString("Types"), 0, 0);
  for (int i = 0; i < count; ++i) {
    if (StepTypes[i] < 0 || StepTypes[i] >= StepShapeCount) StepTypes[i] = 0;
    StepValues[i] = static_cast<float>(StoredNumber(StepValues[i], 0));
  }
}

void MSignalGenerator::Load(MXmlItem& item) {
  Harmonics.SampleFilePath = MString();
  Mode = item.HasAttribute(MString("Mode")) ? MSignalGeneratorMode::ParseString(item.GetAttribute())
                                            : MSignalGeneratorMode::Normal;
  Normalize = !item.HasAttribute(MString("Normalize")) ||
              static_cast<char>(MLocale::StringToInteger(item.GetAttribute(), 10)) != 0;
  if (Mode == MSignalGeneratorMode::Harmonics) {
    MXmlStore harmonics(0, *item.GetSubItem(MString("Harmonics")));
    StoreHarmonics(harmonics);
    StoreHarmonicGenerator(harmonics);
  } else if (Mode == MSignalGeneratorMode::Normal) {
    if (item.HasAttribute(MString("Smoothness"))) {
      double const smoothness = MLocale::StringToFloat(item.GetAttribute());
      Smoothness = std::isnan(smoothness) ? 0 : (smoothness < 0 ? 0 : (smoothness > 1 ? 1 : smoothness));
    }
    // Actualise clamps the shape position, a NaN included.
    if (item.HasAttribute(MString("value"))) Value = MLocale::StringToFloat(item.GetAttribute());
    MXmlStore self(0, item);
    StoreDefaulted(self, MString("EnvelopeDepth"), EnvelopeDepth, 0);
    if (MXmlItem* envelope = item.GetExistingSubItem(MString("Envelope"))) StoreEnvelopeInto(*envelope, 0, Envelope);
    if (MXmlItem* step = item.GetExistingSubItem(MString("Step"))) LoadSteps(*step);
    StoreAdvancedSettings(self);
  }
  MXmlStore state(0, item);
  PresetManager.State->Store(state);
  Harmonics.Sample.Clear();
  Harmonics.SamplePeriod.Clear();
  Actualise();
}

void MSignalGenerator::Store(MXmlStore& store) {
  if (store.saving)
    Save(*store.item);
  else
    Load(*store.item);
}

bool MSignalGenerator::SavePreset(MXmlItem& item, int index, MControl* parent, char silent) {
  if (!MPresetBaseT<MEmptyClass>::SavePreset(item, index, parent, silent)) return false;
  MXmlStore store(1, item);
  Store(store);
  return true;
}

bool MSignalGenerator::GetPresetContent(MXmlItem& preset, MContent& content, MControl* parent) {
  return MPresetBaseT<MEmptyClass>::GetPresetContent(preset, content, parent);
}

void MSignalGenerator::StoreAdvancedSettings(MXmlStore& store) {
  MXmlItem& generator = *store.item;
  MXmlItem& operations = *generator.GetSubItem(MString("Operations"));
  MXmlStore ops(store.saving, operations);
  OperationsSettings& o = Operations;
  StoreDefaulted(ops, MString("Phase"), o.Phase, 0);
  StoreDefaulted(ops, MString("Skew"), o.Skew, 0);
  StoreDefaulted(ops, MString("FullSkew"), o.FullSkew, 0);
  StoreDefaulted(ops, MString("Halve"), o.Halve, 0);
  StoreFlag(ops, MString("TransformEnable"), o.TransformEnable);
  StoreFlag(ops, MString("AmplitudeTransformEnable"), o.AmplitudeTransformEnable);
  for (int n = 2; n <= 8; ++n) {
    StoreDefaulted(ops, StoredKey("Harmonic", n), o.Harmonic[n - 2], 0);
    StoreDefaulted(ops, StoredKey("HarmonicPhase", n), o.HarmonicPhase[n - 2], 0);
  }
  StoreDefaulted(ops, MString("Fundamental"), o.Fundamental, 1);

  MString const customName("CustomSample");
  if (store.saving) {
    if (HasCustomSample) {
      MXmlItem& custom = *generator.GetSubItem(customName);
      custom.SetAttribute(MString("Depth"), CustomSampleDepth);
      custom.SetValue(CustomSample, kStoreSampleBytes, 1);
    }
    StoreEnvelopeInto(*operations.GetSubItem(MString("Transform")), 1, o.Transform);
    StoreEnvelopeInto(*operations.GetSubItem(MString("AmplitudeTransform")), 1, o.AmplitudeTransform);
    return;
  }
  if (MXmlItem* custom = generator.GetExistingSubItem(customName)) {
    // Decoded aside first: a damaged value leaves the flag, the depth and the samples as they were.
    std::vector<float> decoded(PeriodSize + 1);
    if (custom->GetValue(decoded.data(), kStoreSampleBytes + 1, 1, 1) != kStoreSampleBytes)
      MThrowText(MString("Value doesn't have correct format."), 0);
    HasCustomSample = true;
    if (custom->HasAttribute(MString("Depth")))
      CustomSampleDepth = StoredNumber(MLocale::StringToFloat(custom->GetAttribute()), 0);
    for (int n = 0; n < PeriodSize; ++n) CustomSample[n] = static_cast<float>(StoredNumber(decoded[n], 0));
  } else {
    HasCustomSample = false;
    CustomSampleDepth = 0;
  }
  if (MXmlItem* transform = operations.GetExistingSubItem(MString("Transform")))
    StoreEnvelopeInto(*transform, 0, o.Transform);
  if (MXmlItem* amplitude = operations.GetExistingSubItem(MString("AmplitudeTransform")))
    StoreEnvelopeInto(*amplitude, 0, o.AmplitudeTransform);
}

void MSignalGenerator::StoreHarmonics(MXmlStore& store) {
  HarmonicsSettings& h = Harmonics;
  MXmlItem& item = *store.item;
  MString const countName("Count");
  MString const magnitudesName("Magnitudes");
  MString const phasesName("Phases");
  if (store.saving) {
    item.SetAttribute(countName, h.Count);
    int const bytes = StoredCount(h.Count, 0, MaxHarmonics) * 4;
    item.GetSubItem(magnitudesName)->SetValue(h.Magnitudes, bytes, 1);
    item.GetSubItem(phasesName)->SetValue(h.Phases, bytes, 1);
    return;
  }
  if (item.HasAttribute(countName))
    h.Count = StoredCount(MLocale::StringToInteger(item.GetAttribute(), 10), 1, MaxHarmonics);
  int const count = StoredCount(h.Count, 0, MaxHarmonics);
  if (MXmlItem* magnitudes = item.GetExistingSubItem(magnitudesName)) {
    // A damaged table is no error: what does not decode reads 0.
    try {
      magnitudes->GetValue(h.Magnitudes, count * 4, 1, 2);
      item.GetSubItem(phasesName)->GetValue(h.Phases, count * 4, 1, 2);
    } catch (MException const&) {}
  } else {
    // The older form: one attribute per harmonic.
    MArray<float, MaxHarmonics> values;
    store.StoreArrayOfTypesWithCount(values, count, MString("X"), 0);
    std::memcpy(h.Magnitudes, values.items, sizeof(float) * count);
    store.StoreArrayOfTypesWithCount(values, count, MString("Y"), 0);
    std::memcpy(h.Phases, values.items, sizeof(float) * count);
  }
  for (int i = 0; i < count; ++i) {
    h.Magnitudes[i] = StoredMagnitude(h.Magnitudes[i]);
    h.Phases[i] = StoredPhase(h.Phases[i]);
  }
}

void MSignalGenerator::StoreHarmonicGenerator(MXmlStore& store) {
  HarmonicsSettings& h = Harmonics;
  MXmlItem& item = *store.item;
  StoreKept(store, MString("Harmonicity"), h.Harmonicity, 0.5);
  StoreKept(store, MString("Slope"), h.Slope, -0.5);
  StoreKept(store, MString("Fullness"), h.Fullness, 0.5);
  StoreKept(store, MString("FundamentalMinimum"), h.FundamentalMinimum, 0.75);
  MString const seedName("Seed");
  if (store.saving)
    item.SetAttribute(seedName, h.Seed);
  else if (item.HasAttribute(seedName))
    h.Seed = static_cast<unsigned long long>(MLocale::StringToInteger(item.GetAttribute(), 10));
  StoreKept(store, MString("SampleRatio"), h.SampleRatio, 1);
  StoreKept(store, MString("SamplePosition"), h.SamplePosition, 0.2);
  StoreDefaulted(store, MString("SampleAveraging"), h.SampleAveraging, 1);
  store.StoreEnum<MHarmonicDetectionMode>(MString("DetectionMode"), h.DetectionMode);
  MString const pathName("SampleFilePath");
  if (store.saving)
    item.SetAttribute(pathName, h.SampleFilePath);
  else if (item.HasAttribute(pathName))
    h.SampleFilePath = item.GetAttribute();
  StoreDefaulted(store, MString("PostProcess.Sharpen"), h.PostProcessSharpen, 0);
  StoreDefaulted(store, MString("PostProcess.Noise"), h.PostProcessNoise, 0);
  StoreDefaulted(store, MString("PostProcess.Clean"), h.PostProcessClean, 0);
  StoreDefaulted(store, MString("PostProcess.Compress"), h.PostProcessCompress, 0);
  StoreDefaulted(store, MString("PostProcess.Harmonize"), h.PostProcessHarmonize, 0);
}

template class MPresetManagerT<MSignalGenerator>;
