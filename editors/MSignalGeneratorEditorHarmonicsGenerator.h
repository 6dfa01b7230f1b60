#pragma once

#include "core/MEditorEnumerations.h"
#include "editors/MAudioImageGraph.h"
#include "editors/MGraph.h"
#include "editors/MLineGraph.h"
#include "gui/MControl.h"
#include "presets/MPresetManagerT.h"
#include "widgets/MAxisRenderer.h"
#include "widgets/MButton.h"

class MAudioBuffer;
class MContent;
class MGraphEditor;
class MMultiLineEdit;
class MPanel;
class MSignalGenerator;
class MSignalGeneratorEditor;
class MSwitcher;
class MValue;

// The "Harmonics generator" window of a signal generator editor: the seeded harmonic generator,
// the sample analyser and the post-processor of one generator, edited in place, with presets
// "MSignalGenerator_HarmonicGenerator". Every change regenerates the harmonics, renders the period
// and fires the editor's change. GUI thread.
class MSignalGeneratorEditorHarmonicsGenerator : public MWindow {
public:
  static constexpr bool PresetRandomizer = true;
  static constexpr bool PresetButtonGroup = true;
  // Its randomizer folders forbid the re-randomisation by an "AllowPostProcessing" whose low byte
  // is 0.
  static constexpr bool PresetPostProcessingLowByte = true;

  MSignalGeneratorEditorHarmonicsGenerator(MSignalGenerator& generator, MSignalGeneratorEditor& editor,
                                           MEditorMode::Enum mode);
  ~MSignalGeneratorEditorHarmonicsGenerator() override;

  void OnChangeSettings(MOnNotifyParams& params);
  void OnChangeSamplePosition(MOnNotifyParams& params);
  void OnGenerate(MOnNotifyParams& params);
  void OnLoadSample(MOnNotifyParams& params);
  // Reloads the sample from the stored path; a path that does not load leaves no sample.
  void LoadSample();
  // Shows the analyser parts only with a sample and refreshes the images.
  void ActualiseSample();
  void Generate();
  bool LoadPreset(MXmlItem& preset, MControl* parent);
  bool SavePreset(MXmlItem& preset, int index, MControl* parent, char silent);
  void RandomizeUsingPresets();

  MSignalGenerator& Generator;
  MSignalGeneratorEditor& Editor;
  MButtonClose CloseButtons;
  MAudioImageGraph SampleImage;
  MAudioImageGraph PeriodImage;
  MGraphEditor* SampleGraphEditor = nullptr;
  MGraphEditor* PeriodGraphEditor = nullptr;
  MMultiLineEdit* Log = nullptr;
  MControl* SampleRatioControl = nullptr;
  MControl* AveragingControl = nullptr;
  MSwitcher* DetectionModeControl = nullptr;
  MAudioBuffer* SampleBuffer = nullptr;
  MAudioBuffer* PeriodBuffer = nullptr;
  MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>> PositionLine;
  MAxisRendererPercents AxisRenderer{-100, 100, 50};
  MPresetManagerT<MSignalGeneratorEditorHarmonicsGenerator> Presets;

private:
  // The constructor's sections, in the order they make the controls: caption, help and presets;
  // the three panels; the generator's and post-processor's settings; the analyzer's controls; its
  // two graphs with their layers.
  void BuildFrame();
  void BuildPanels(MPanel*& generator, MPanel*& postProcessor, MPanel*& analyzer);
  void BuildSettings(MPanel& generator, MPanel& postProcessor, MEditorMode::Enum mode);
  void BuildAnalyzer(MPanel& analyzer, MEditorMode::Enum mode);
  void BuildGraphs(MPanel& analyzer);
  // A value control of the mode on the panel, with its caption, id and help; a change of it
  // regenerates and fires the editor's change.
  MControl* AddValue(MControl& panel, MEditorMode::Enum mode, MContent const& caption, char const* id, MValue* value,
                     char const* help);
  // A grid of percent controls, one per setting of the table.
  template <class Settings>
  void AddSettings(MControl& panel, Settings const& settings, MEditorMode::Enum mode);
  bool HasSample() const;
};

extern template class MPresetManagerT<MSignalGeneratorEditorHarmonicsGenerator>;
