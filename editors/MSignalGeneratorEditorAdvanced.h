#pragma once

#include "core/MEditorEnumerations.h"
#include "gui/MControl.h"
#include "presets/MPresetManagerT.h"
#include "widgets/MMessageDialog.h"

class MCaptionButton;
class MContainer;
class MEnvelopeEditorControl;
class MPanel;
class MSignalGenerator;
class MSignalGeneratorEditor;

// The "Advanced settings" window of a signal generator editor: the custom sample, the shape
// operations, harmonics 1 to 8 and the two transformation graphs of one generator, edited in
// place, with presets "MSignalGenerator_AdvancedSettings". The level and phase controls of
// harmonics 2 to 8 carry the tag 2 (n - 2) (level) or 2 (n - 2) + 1 (phase) under key 0 and also
// fire OnShapeHarmonicChange. GUI thread.
class MSignalGeneratorEditorAdvanced : public MWindow {
public:
  static constexpr bool PresetRandomizer = true;
  static constexpr bool PresetButtonGroup = true;

  MSignalGeneratorEditorAdvanced(MSignalGenerator& generator, MSignalGeneratorEditor& editor, MEditorMode::Enum mode);
  ~MSignalGeneratorEditorAdvanced() override;

  void OnLoadCustomSample(MOnNotifyParams& params);
  void OnLoadClick(MOnItemParams<MCaptionButton*>& params);
  void OnEnableClick(MOnItemParams<MCaptionButton*>& params);
  bool LoadPreset(MXmlItem& preset, MControl* parent);
  bool SavePreset(MXmlItem& preset, int index, MControl* parent, char silent);

  MButtonsOkCancel Buttons;
  MSignalGenerator& Generator;
  MEnvelopeEditorControl* TransformEditor = nullptr;
  MEnvelopeEditorControl* AmplitudeTransformEditor = nullptr;
  MPanel* CustomSamplePanel = nullptr;
  MPanel* TransformationsPanel = nullptr;
  MEvent<MOnNotifyParams, MHandlerNoAdditionals> OnShapeHarmonicChange;
  MPresetManagerT<MSignalGeneratorEditorAdvanced> Presets;

private:
  // The constructor's sections, in the order they make the controls: the two columns; the custom
  // sample and shape panels of the left one; the harmonics panel of the right one; the
  // transformations panel below with its two graphs.
  void BuildColumns(MContainer*& left, MContainer*& right);
  void BuildCustomSample(MContainer& left, MEditorMode::Enum mode);
  void BuildShape(MContainer& left, MSignalGeneratorEditor& editor, MEditorMode::Enum mode);
  void BuildHarmonics(MContainer& right, MEditorMode::Enum mode);
  void BuildTransformations();
  // The custom sample panel shows the generator's flag.
  void ActualiseCustomSamplePanel();
};

extern template class MPresetManagerT<MSignalGeneratorEditorAdvanced>;
