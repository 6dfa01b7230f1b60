/*
 * Builds a window whose controls edit a signal generator's advanced settings in place, through
 * pointers into the generator itself, so there is no separate copy to apply or cancel. Changes
 * made in the controls are passed on to the window's own change event, and some also raise a finer
 * event for the shape or harmonic group. Loading a sample or a preset goes the other way: the
 * generator is written first and actualised, then the custom sample panel and the controls are
 * refreshed from it. The generator must therefore outlive the window.
 */
#include "editors/MSignalGeneratorEditorAdvanced.h"

#include "audio/MAudioBuffer.h"
#include "core/MException.h"
#include "core/MTranslator.h"
#include "editors/MEnvelopeEditor.h"
#include "editors/MGraphEditor.h"
#include "editors/MSignalGeneratorEditor.h"
#include "generators/MSignalGenerator.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MPresetBaseT.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "lists/MFileDialog.h"
#include "presets/MPresetManagerTImpl.h"
#include "presets/MXmlStore.h"
#include "widgets/MCaptionButtonEnable.h"
#include "widgets/MPanel.h"
#include "widgets/MTracker.h"
#include "widgets/MValueButton.h"
#include "widgets/MValueUnits.h"

namespace {

using AdvancedForward = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;

// A null help leaves the panel without a help message, which the transformations panel relies on.
// The caller still has to place the panel in a layout.
MPanel* AdvancedPanel(MControl* parent, char const* id, char const* caption, char const* help) {
  auto* panel = new MPanel(parent, MString(id));
  panel->SetCaption(MTranslated(caption), MCaptionType::Normal);
  if (help) panel->SetHelpMessage(MTranslated(help));
  return panel;
}

// The value's reset restores `reset`, not the setting it started with.
template <class Value>
Value* AdvancedValue(double& setting, double minimum, double maximum, double reset) {
  // The storage holds the setting's address, so the setting must stay at that address for as long
  // as the value exists.
  auto* value = new Value(MTypeStorage<double, double>(&setting), minimum, maximum);
  value->Default = reset;
  return value;
}

}  // namespace

// The window has no parent control. The columns have to be built first, because the sample, shape
// and harmonics sections create their panels inside them.
MSignalGeneratorEditorAdvanced::MSignalGeneratorEditorAdvanced(MSignalGenerator& generator,
                                                               MSignalGeneratorEditor& editor, MEditorMode::Enum mode)
    : MWindow(nullptr, MString("SignalGenerator_AdvancedSettings"), MTranslated("Advanced settings"), 1),
      Generator(generator) {
  MinimalClientSize.x = 300;
  MControl::Flags.SaveSubControlState = false;
  Buttons.Create(*this, 0);
  Presets.Initialize(*this, MString("MSignalGenerator_AdvancedSettings"), nullptr);
  Presets.CreateCaptionButtons(this, 1);

  // Both pointers are filled in by BuildColumns through reference parameters and must not be
  // dereferenced before that call.
  MContainer* left = nullptr;
  MContainer* right = nullptr;
  BuildColumns(left, right);
  BuildCustomSample(*left, mode);
  BuildShape(*left, editor, mode);
  BuildHarmonics(*right, mode);
  BuildTransformations();
}

// ---- the constructor's sections ----

void MSignalGeneratorEditorAdvanced::BuildColumns(MContainer*& left, MContainer*& right) {
  auto* top = new MLayoutTop(this);
  left = new MContainer(this, MString("Left"));
  right = new MContainer(this, MString("Right"));
  top->Add(left);
  top->Add(right);
}

// CustomSamplePanel is assigned before anything else here uses it, and the closing refresh folds
// the panel when the generator holds no sample yet.
void MSignalGeneratorEditorAdvanced::BuildCustomSample(MContainer& left, MEditorMode::Enum mode) {
  auto* leftTop = new MLayoutTop(&left);
  CustomSamplePanel = AdvancedPanel(&left, "CustomSample", "Custom sample",
                                    "<name>Custom sample panel</name> contains paramters of the custom sample you can "
                                    "load and mix with the other sources.");
  leftTop->Add(CustomSamplePanel);
  MControl* depth =
      CustomSamplePanel->CreateLabelByMode(mode, MContent(MTranslated("Depth")), MString("Depth"),
                                           AdvancedValue<MValuePercents>(Generator.CustomSampleDepth, 0, 1, 0), 1);
  // The creation call's result is tested before use, as in the other sections. Forwarding into the
  // window's OnChange means a listener needs to subscribe only once, to the window.
  if (depth) depth->OnChange.Add(&OnChange, &AdvancedForward::OnEvent);
  auto* load = new MCaptionButton(MString("Load"), MContent(MTranslated("Load sample")), 0, MTypeStorage<char, char>());
  load->OnItem.Add(this, &MSignalGeneratorEditorAdvanced::OnLoadClick);
  CustomSamplePanel->AddUserCaptionButton(load);
  ActualiseCustomSamplePanel();
}

// The main editor is needed only for its OnOperationsChange event, which these four controls raise
// besides the window's own change event.
void MSignalGeneratorEditorAdvanced::BuildShape(MContainer& left, MSignalGeneratorEditor& editor,
                                                MEditorMode::Enum mode) {
  MSignalGenerator::OperationsSettings& ops = Generator.Operations;
  auto* leftSecond = new MLayoutTop(&left);
  MPanel* shape = AdvancedPanel(&left, "Shape", "Shape",
                                "<name>Shape panel</name> contains paramters modifying shape of the signal.");
  leftSecond->Add(shape);
  new MLayoutGrid(shape, mode == MEditorMode::Sliders ? 2 : 4, 0);
  struct ShapeSetting {
    char const* caption;
    char const* id;
    double* setting;
    bool degrees;
  };
  // Each row carries the address of its setting, so one loop can bind all four. Phase alone gets
  // the degrees value; the others are percentages, and all run from -1 to 1 with a reset of 0.
  for (ShapeSetting const& s :
       {ShapeSetting{"Phase", "Phase", &ops.Phase, true}, ShapeSetting{"Skew", "Skew", &ops.Skew, false},
        ShapeSetting{"Full skew", "FullSkew", &ops.FullSkew, false},
        ShapeSetting{"Halve", "Halve", &ops.Halve, false}}) {
    // The cast gives both branches a common pointer type, since the two value classes are
    // different types.
    MValue* value = s.degrees ? static_cast<MValue*>(AdvancedValue<MValueDegreesFrom01>(*s.setting, -1, 1, 0))
                              : AdvancedValue<MValuePercents>(*s.setting, -1, 1, 0);
    MControl* control = shape->CreateLabelByMode(mode, MContent(MTranslated(s.caption)), MString(s.id), value, 1);
    if (!control) continue;
    control->OnChange.Add(&OnChange, &AdvancedForward::OnEvent);
    // Hooked up after the general OnChange. Keep that order, as the editor describes its finer
    // events as arriving after its own handlers ran.
    control->OnChange.Add(&editor.OnOperationsChange, &MEvent<MOnNotifyParams>::OnEvent);
  }
}

// The fundamental gets a level only, while harmonics 2 to 8 get a level and a phase each. Only the
// latter carry a tag and raise OnShapeHarmonicChange.
void MSignalGeneratorEditorAdvanced::BuildHarmonics(MContainer& right, MEditorMode::Enum mode) {
  MSignalGenerator::OperationsSettings& ops = Generator.Operations;
  auto* rightTop = new MLayoutTop(&right);
  MPanel* harmonics =
      AdvancedPanel(&right, "Harmonics", "Harmonics",
                    "<name>Harmonics panel</name> lets you add separate harmonics of the original signal.");
  rightTop->Add(harmonics);
  auto* grid = new MLayoutGrid(harmonics, 3, 0);
  // The fundamental resets to 1 and the other harmonics to 0, so resetting every level leaves just
  // the original signal's fundamental term.
  if (MControl* first = harmonics->CreateLabelForTrackerOrButton(
          mode, MContent(MString("1")), MString("1"), AdvancedValue<MValuePercents>(ops.Fundamental, -1, 1, 1), 1)) {
    first->OnChange.Add(&OnChange, &AdvancedForward::OnEvent);
  }
  // The fundamental has no phase control, so its cell in the three-column grid is skipped to keep
  // the following rows aligned.
  grid->OmitOneField();
  // Harmonic n is stored at index n - 2, so 2 uses entry 0 and 8 uses entry 6. Raising the limit
  // needs longer Harmonic and HarmonicPhase arrays.
  for (int n = 2; n <= 8; ++n) {
    MString const name = MString::Printf("%d", n);
    MControl* level = harmonics->CreateLabelForTrackerOrButton(
        mode, MContent(name), name, AdvancedValue<MValuePercents>(ops.Harmonic[n - 2], -1, 1, 0), 1);
    MValue* phaseValue = AdvancedValue<MValueDegreesFrom01>(ops.HarmonicPhase[n - 2], 0, 1, 0);
    MString const phaseName = MString::Printf("%dphase", n);
    MControl* phase = mode == MEditorMode::Sliders
                          ? static_cast<MControl*>(new MTracker(harmonics, phaseName, phaseValue, 1, nullptr, 0))
                          : new MValueButton(harmonics, phaseName, phaseValue, 1, 0);
    grid->Add(phase);
    // Levels get even tags and phases odd ones: harmonic 2 has 0 and 1, harmonic 5 has 6 and 7,
    // harmonic 8 has 12 and 13. Halving a tag gives the array index, and its remainder tells level
    // from phase.
    int tag = 2 * (n - 2);
    for (MControl* control : {level, phase}) {
      if (control) {
        control->Properties.SetInt(0, tag);
        control->OnChange.Add(&OnChange, &AdvancedForward::OnEvent);
        control->OnChange.Add(&OnShapeHarmonicChange, &AdvancedForward::OnEvent);
      }
      // Advances even when a control is null, so the phase keeps its odd tag if the level was not
      // created.
      ++tag;
    }
  }
}

// Creates one envelope graph for each of the two transformations, each with its own enable switch
// in the caption.
void MSignalGeneratorEditorAdvanced::BuildTransformations() {
  MSignalGenerator::OperationsSettings& ops = Generator.Operations;
  TransformationsPanel = AdvancedPanel(this, "Transformations", "Transformations", nullptr);
  TransformationsPanel->Flags.Collapsable = true;
  SetClientLayout(TransformationsPanel);
  auto* row = new MLayoutHorizontal(TransformationsPanel);
  struct TransformSetting {
    char const* id;
    char const* caption;
    MEnvelope* envelope;
    bool* enable;
    MEnvelopeEditorControl** control;
    char const* help;
  };
  for (TransformSetting const& t :
       {TransformSetting{"Transform", "Shape", &ops.Transform, &ops.TransformEnable, &TransformEditor,
                         "<name>Shape transformation graph</name> lets you perform arbitrary modification on the "
                         "graph shape. Y axis represents position in the source signal attached to position in "
                         "the target signal. This way the graph modifies the shape in time, moving its parts "
                         "earlier or later in the period. Just try it out!"},
        TransformSetting{"AmplitudeTransform", "Amplitude", &ops.AmplitudeTransform, &ops.AmplitudeTransformEnable,
                         &AmplitudeTransformEditor,
                         "<name>Amplitude transformation graph</name> lets you perform arbitrary modification on "
                         "the graph amplitude. X axis represents original values, Y axis defines resulting "
                         "values. This way the graph modifies the level of the shape, so it works like a wave "
                         "shaper or a distortion. Just try it out, please!"}}) {
    // The new control is also stored through t.control, which points at the window's member for
    // this graph.
    auto* control = new MEnvelopeEditorControl(TransformationsPanel, MString(t.id), t.envelope, 220);
    *t.control = control;
    control->SetCaption(MTranslated(t.caption), MCaptionType::Small);
    control->SetHelpMessage(MTranslated(t.help));
    row->Add(control);
    control->OnChange.Add(&OnChange, &AdvancedForward::OnEvent);
    // The graph editor documents itself instead of being descended into.
    if (control->GraphEditor) control->GraphEditor->Flags.DocumentRecursively = false;
    // The flag is a bool holding 0 or 1; the switch writes nothing else into it.
    auto* enable = new MCaptionButtonEnable(MTypeStorage<char, char>(reinterpret_cast<char*>(t.enable)), control, 1,
                                            MContent("Enable", MStdIcon::Enable, MSide::Right));
    // The switch reports through OnItem rather than the graph's OnChange, so it needs its own
    // handler to announce the change.
    enable->OnItem.Add(this, &MSignalGeneratorEditorAdvanced::OnEnableClick);
    control->AddUserCaptionButton(enable);
  }
  // The panel starts open if at least one transformation is enabled and folded when both are off.
  TransformationsPanel->SetCollapsed(ops.TransformEnable || ops.AmplitudeTransformEnable ? 0 : 1);
}

// Members are destroyed before base class destructors run, so the controls are removed here in the
// body, while this window's events still exist.
MSignalGeneratorEditorAdvanced::~MSignalGeneratorEditorAdvanced() {
  // The controls hold values bound to the generator and handlers of this window.
  DestroyControls(0);
}

// Called after construction, sample loading and preset loading, the points where the presence of a
// sample can differ from what the panel shows.
void MSignalGeneratorEditorAdvanced::ActualiseCustomSamplePanel() {
  if (CustomSamplePanel) CustomSamplePanel->SetCollapsed(Generator.HasCustomSample ? 0 : 1);
}

// Adapts the caption button's item event to the notify signature of OnLoadCustomSample, with this
// window as the sender.
void MSignalGeneratorEditorAdvanced::OnLoadClick(MOnItemParams<MCaptionButton*>&) {
  MOnNotifyParams params(static_cast<MControl*>(this));
  OnLoadCustomSample(params);
}

void MSignalGeneratorEditorAdvanced::OnEnableClick(MOnItemParams<MCaptionButton*>&) { ExecuteOnChange(); }

// Cancelling the dialog returns before the generator is touched, and no change event is fired.
void MSignalGeneratorEditorAdvanced::OnLoadCustomSample(MOnNotifyParams&) {
  MFileFilter filter;
  filter.Add(MTranslated("Audio files"), MString(MFile::AudioFileMask));
  MFileDialog dialog(MString("AudioFileAnalysis"), 0, MTranslated("Load custom sample"), filter, MString("/"), 0x76);
  if (dialog.DoModal(this) != MModalValue::Ok) return;
  try {
    MAudioBuffer buffer;
    buffer.Load(dialog.GetFilePath());
    Generator.LoadCustomSample(buffer);
    Generator.Actualise();
  } catch (MException const& e) {
    // On an MException from reading or taking over the sample, the message is shown and the method
    // returns without refreshing the window or firing a change.
    MShowError(MContent(e.message), this);
    return;
  }
  ActualiseCustomSamplePanel();
  // The controls are refreshed before the change event, so listeners run when the window already
  // reflects the new sample.
  Initialize();
  ExecuteOnChange();
}

// The base class writes its part first, and if it refuses, nothing of the generator is added to
// the preset.
bool MSignalGeneratorEditorAdvanced::SavePreset(MXmlItem& preset, int index, MControl* parent, char silent) {
  if (!MPresetBaseT<MEmptyClass>::SavePreset(preset, index, parent, silent)) return false;
  MXmlStore store(1, preset);
  Generator.StoreAdvancedSettings(store);
  return true;
}

// StoreAdvancedSettings serves both directions: the store is opened with 0 here to read and with 1
// in SavePreset to write. Actualise follows the read so the generator catches up with its new
// settings before the controls are refreshed.
bool MSignalGeneratorEditorAdvanced::LoadPreset(MXmlItem& preset, MControl*) {
  MXmlStore store(0, preset);
  Generator.StoreAdvancedSettings(store);
  Generator.Actualise();
  ActualiseCustomSamplePanel();
  Initialize();
  return true;
}

// Explicit instantiation emits the preset manager's member code for this window here, where the
// template's implementation header is included.
template class MPresetManagerT<MSignalGeneratorEditorAdvanced>;
