/*
 * Builds and runs the window that edits a signal generator's harmonic settings, where a seeded
 * generator, an optional audio sample and a post-processor contribute to one timbre. The controls
 * are bound straight to the fields of Generator.Harmonics, and their handlers call Generate, which
 * recomputes the harmonics, refreshes the log and the period graph and notifies the editor. The
 * sample lives in the generator's own buffer; code that loads or clears it must call
 * ActualiseSample afterwards, so that the analyser parts are shown or hidden to match. Presets
 * save and load the settings through one store routine, and loading one reads the sample again
 * from its stored path.
 */
#include "editors/MSignalGeneratorEditorHarmonicsGenerator.h"

#include "audio/MAudioBuffer.h"
#include "core/MEmptyClass.h"
#include "core/MException.h"
#include "core/MRand.h"
#include "core/MTranslator.h"
#include "editors/MGraphEditor.h"
#include "editors/MSignalGeneratorEditor.h"
#include "generators/MSignalGenerator.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MPresetBaseT.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "lists/MFileDialog.h"
#include "presets/MPresetManagerTImpl.h"
#include "presets/MXmlStore.h"
#include "widgets/MEdit.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MPanel.h"
#include "widgets/MSwitcher.h"
#include "widgets/MValueEnum.h"
#include "widgets/MValueNumber.h"
#include "widgets/MValueScaleSqr.h"
#include "widgets/MValueUnits.h"

namespace {

using HarmonicsForward = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;

// One row describes one percent control, so a new setting needs a table row and a field in
// HarmonicsSettings, but no new control code. AddSettings translates caption and help, while id is
// passed on untranslated as the control's identifier.
struct HarmonicsSetting {
  char const* caption;
  char const* id;
  // A pointer to member rather than an address: the table is constant and shared, and AddSettings
  // applies it to the Harmonics of the generator being edited.
  double MSignalGenerator::HarmonicsSettings::*setting;
  // Lower bound as a fraction; the upper bound is fixed at 1.0 in AddSettings. A minimum of -1
  // therefore gives the range -100% to 100%, and 0 gives 0% to 100%.
  double minimum;
  // The control's default, also a fraction: 0.5 for Harmonicity means 50%. It goes to the value's
  // Default and does not overwrite the setting currently held by the generator.
  double reset;
  char const* help;
};

// Rows become controls in this order. The id need not equal the caption: the control captioned
// Fundamental has the id FundamentalMinimum, so changing a caption does not require changing the
// id.
HarmonicsSetting const HarmonicsGeneratorSettings[] = {
    {"Harmonicity", "Harmonicity", &MSignalGenerator::HarmonicsSettings::Harmonicity, -1, 0.5,
     "<name>Harmonicity</name> controls the ratio between natural harmonics and those, which sound disharmonically. "
     "Natural harmonics are the octaves of the fundamental and the other whole multiples of its frequency, which "
     "make the timbre sound consonant and musical. The rest of the generated harmonics are placed between them and "
     "make the sound metallic, bell-like or noisy. When this is 100%, only octaves are allowed, so the timbre is as "
     "harmonic as it can be. Lower values let in the other natural harmonics first and then more and more of the "
     "frequencies between them, until at 0% all frequencies are equally likely. Values below 0% go further and "
     "prefer the disharmonic frequencies over the natural ones, which is useful for bells, gongs and other "
     "percussive or inharmonic sounds. Try moving it slowly to hear the difference."},
    {"Slope", "Slope", &MSignalGenerator::HarmonicsSettings::Slope, -1, -0.5,
     "<name>Slope</name> defines the amount of higher harmonics compared to lower ones. When 0%, the higher "
     "harmonics have the same levels as lower ones. Typically you use values below 0%, which attenuates the higher "
     "harmonics making the resulting sound darker. Similarly values above 0% make the sound brighter."},
    {"Fullness", "Fullness", &MSignalGenerator::HarmonicsSettings::Fullness, 0, 0.5,
     "<name>Fullness</name> controls the number of generated harmonics. With values around 0% the resulting timbers "
     "will contain only a few harmonics making the sound clear. Higher values increase number of harmonics making "
     "the timbre rich."},
    {"Fundamental", "FundamentalMinimum", &MSignalGenerator::HarmonicsSettings::FundamentalMinimum, 0, 0.75,
     "<name>Fundamental</name> controls the minimum level of the fundamental (1st harmonic). Most sounds have the "
     "fundamental very strong as it carries the pitch."},
};

// The defaults here are all 0, the setting at which the panel's help describes the post-processor
// as switched off. Sharpen is the one row that also accepts negative values.
HarmonicsSetting const HarmonicsPostProcessSettings[] = {
    {"Sharpen", "Sharpen", &MSignalGenerator::HarmonicsSettings::PostProcessSharpen, -1, 0,
     "<name>Sharpen</name> is a sort of soft compression/expanding unit. Values below 0% increase the level of "
     "silent harmonics, while values above 0% increase their level."},
    {"Noise", "Noise", &MSignalGenerator::HarmonicsSettings::PostProcessNoise, 0, 0,
     "<name>Noise</name> defines amount of noise added to the timbre. Noise can make the results dirty providing "
     "much richer timbres."},
    {"Clean", "Clean", &MSignalGenerator::HarmonicsSettings::PostProcessClean, 0, 0,
     "<name>Clean</name> controls the threshold of a gate. It basically attenuates or removes harmonics below this "
     "level making the output cleaner."},
    {"Compress", "Compress", &MSignalGenerator::HarmonicsSettings::PostProcessCompress, 0, 0,
     "<name>Compress</name> smallers dynamic range of the harmonics by increasing levels of the silent ones, but "
     "keeping levels of the loud ones."},
    {"Harmonize", "Harmonize", &MSignalGenerator::HarmonicsSettings::PostProcessHarmonize, 0, 0,
     "<name>Harmonize</name> creates additional higher harmonics from existing ones. This is especially useful to "
     "transform rich dirty disharmonic timbres into similarly rich but more harmonic timbres."},
};

// The panel is created under its parent and is not deleted by the caller; the window's destructor
// takes its controls down through DestroyControls.
MPanel* HarmonicsPanel(MControl* parent, char const* id, char const* caption, char const* help) {
  auto* panel = new MPanel(parent, MString(id));
  panel->SetCaption(MTranslated(caption), MCaptionType::Normal);
  panel->SetHelpMessage(MTranslated(help));
  return panel;
}

}  // namespace

// The sections must run in this order: BuildPanels fills the three panel pointers that the later
// sections dereference, and ActualiseSample uses the graph editors and the log without a null
// check, so it has to come last.
MSignalGeneratorEditorHarmonicsGenerator::MSignalGeneratorEditorHarmonicsGenerator(MSignalGenerator& generator,
                                                                                   MSignalGeneratorEditor& editor,
                                                                                   MEditorMode::Enum mode)
    : MWindow(&editor, MString("SignalGenerator_Harmonics_Generator"), MString(), 1),
      Generator(generator),
      Editor(editor) {
  // Both pointers refer to buffers inside the generator, not to copies. Clearing or replacing the
  // sample here changes what the generator itself holds, and the generator must outlive this
  // window.
  SampleBuffer = &generator.Harmonics.Sample;
  PeriodBuffer = &generator.Harmonics.SamplePeriod;
  BuildFrame();
  MPanel* generatorPanel = nullptr;
  MPanel* postPanel = nullptr;
  MPanel* analyzer = nullptr;
  BuildPanels(generatorPanel, postPanel, analyzer);
  BuildSettings(*generatorPanel, *postPanel, mode);
  BuildAnalyzer(*analyzer, mode);
  BuildGraphs(*analyzer);
  // A sample already held by the generator is kept as it is. The file is read only when the buffer
  // is empty, for example when the settings carry a path but the audio has not been loaded yet.
  if (!HasSample()) LoadSample();
  ActualiseSample();
}

// ---- the constructor's sections ----

void MSignalGeneratorEditorHarmonicsGenerator::BuildFrame() {
  SetCaption(MTranslated("Harmonics generator"), MCaptionType::Normal);
  SetHelpMessage(MTranslated(
      "<name>Harmonics generator</name> is a powerful tool, that can generate various harmonics-based timbres and "
      "even analyze a sample file and extract harmonics from it."));
  // The edited values live in the generator and reach presets through StoreHarmonicGenerator, so
  // they do not depend on saved control states.
  MControl::Flags.SaveSubControlState = false;
  CloseButtons.Create(*this);
  Presets.Initialize(*this, MString("MSignalGenerator_HarmonicGenerator"), nullptr);
  Presets.CreateCaptionButtons(this, 1);
}

// The three references are outputs for the constructor's next sections. Generator and
// post-processor go into the top layout, and the analyzer becomes the window's client layout.
void MSignalGeneratorEditorHarmonicsGenerator::BuildPanels(MPanel*& generator, MPanel*& postProcessor,
                                                           MPanel*& analyzer) {
  auto* top = new MLayoutTop(this);
  generator = HarmonicsPanel(
      this, "Generator", "Generator",
      "<name>Generator panel</name> contains parameters of the harmonics generator. By touching any of the "
      "parameters, the harmonics are changed, however only <reference>Random seed</reference> button changes the "
      "structure completely. Other parameters can be used to tweak the results.");
  postProcessor = HarmonicsPanel(
      this, "PostProcessor", "Post-processor",
      "<name>Post-processor panel</name> contains parameters of the harmonics post-processor. The harmonics made by "
      "the generator and those extracted by the sample analyzer are first mixed in the ratio given by "
      "<reference>Sample ratio</reference>, and the result is then transformed by the post-processor, whose "
      "parameters are all switched off at 0%. Use it to refine or roughen any timbre you have got.");
  top->Add(generator);
  top->Add(postProcessor);
  analyzer = HarmonicsPanel(
      this, "SampleAnalyzer", "Sample analyzer",
      "<name>Sample analyzer panel</name> contains paramters of the sample analyzer. Until a sample is loaded, the "
      "analyzer is switched off and only the generator makes the harmonics. Note that a preset stores only the path "
      "of the sample, not the sample itself, so the file has to stay where it is; when it is gone, the analyzer is "
      "switched off again. Load a file with a steady tone for the best results.");
  SetClientLayout(analyzer);
}

// Takes a value already bound to its setting, wraps it in the control that suits the mode and
// subscribes both this window and the editor's harmonic generator event to its changes. The result
// can be null, so callers that keep it must check before use.
MControl* MSignalGeneratorEditorHarmonicsGenerator::AddValue(MControl& panel, MEditorMode::Enum mode,
                                                             MContent const& caption, char const* id, MValue* value,
                                                             char const* help) {
  MControl* control = panel.CreateLabelByMode(mode, caption, MString(id), value, 1);
  if (!control) return control;
  control->SetHelpMessage(MTranslated(help));
  control->OnChange.Add(this, &MSignalGeneratorEditorHarmonicsGenerator::OnChangeSettings);
  control->OnChange.Add(&Editor.OnHarmonicGeneratorChange, &MEvent<MOnNotifyParams>::OnEvent);
  return control;
}

// A template because the row type is local to the source file and the header cannot name it.
// Passing the table as an array reference also keeps its length, which the range loop needs.
template <class Settings>
void MSignalGeneratorEditorHarmonicsGenerator::AddSettings(MControl& panel, Settings const& settings,
                                                           MEditorMode::Enum mode) {
  new MLayoutGrid(&panel, mode == MEditorMode::Sliders ? 2 : 4, 0);
  for (HarmonicsSetting const& s : settings) {
    // The value is bound to the address of the generator's own field, so an edit needs no separate
    // step to copy it into the settings before Generate runs.
    auto* value = new MValuePercents(MTypeStorage<double, double>(&(Generator.Harmonics.*s.setting)), s.minimum, 1.0);
    value->Default = s.reset;
    AddValue(panel, mode, MContent(MTranslated(s.caption)), s.id, value, s.help);
  }
}

void MSignalGeneratorEditorHarmonicsGenerator::BuildSettings(MPanel& generator, MPanel& postProcessor,
                                                             MEditorMode::Enum mode) {
  AddSettings(generator, HarmonicsGeneratorSettings, mode);
  auto* seedRow = new MLayoutBottom(&generator);
  auto* seed = new MButton(&generator, MString("NewSeed"),
                           MContent(MTranslated("Random seed"), MStdIcon::Randomize, MSide::Right));
  seed->SetHelpMessage(
      MTranslated("<name>Random seed button</name> generates a new series of harmonics. Pressing "
                  "this button will create a whole new timbre."));
  // The seed button holds no value and so does not go through AddValue. A click reaches the editor
  // through the calls at the end of Generate.
  seed->OnClick.Add(this, &MSignalGeneratorEditorHarmonicsGenerator::OnGenerate);
  seedRow->Add(seed);
  AddSettings(postProcessor, HarmonicsPostProcessSettings, mode);
}

void MSignalGeneratorEditorHarmonicsGenerator::BuildAnalyzer(MPanel& analyzer, MEditorMode::Enum mode) {
  MSignalGenerator::HarmonicsSettings& h = Generator.Harmonics;
  new MLayoutGrid(&analyzer, 6, 0);
  auto* ratio = new MValuePercents(MTypeStorage<double, double>(&h.SampleRatio), 0.0, 1.0);
  // The default of 1 is the sample end of the mix: by the help text, 100% leaves only the analysed
  // sample and 0% only the generator. The control is shown only while a sample is loaded.
  ratio->Default = 1;
  SampleRatioControl = AddValue(
      analyzer, mode, MContent(MTranslated("Sample ratio")), "SampleRatio", ratio,
      "<name>Sample ratio</name> controls the ratio between the harmonics generator and the sample analyzer. When "
      "this is 0% the sample analyzer is disabled. When this is 100% the harmonics generator is disabled.");
  // Averaging ranges from 1 to 256 with 1 as default, so at least one pass is always asked for.
  // Raising it makes each later Generate slower, as the help warns.
  auto* count = new MValueDouble(MTypeStorage<double, double>(&h.SampleAveraging), 1.0, 256.0);
  count->Default = 1;
  count->Format = MString("{0.1}x");
  // The control receives this wrapper, while the inner value stays bound to SampleAveraging; the
  // limits and the text format therefore belong to count.
  auto* averaging = new MValueScaleSqr(count, true);
  averaging->Name = MString("value");
  AveragingControl = AddValue(
      analyzer, mode, MContent(MTranslated("Averaging")), "SampleAveraging", averaging,
      "<name>Averaging</name> controls number of iterations when extracting the sample harmonics. Every iteration "
      "analyzes another period of the sample around the chosen position and the results are averaged, so more "
      "iterations reduce the errors of the extraction caused by noise, vibrato or an imprecise pitch detection. On "
      "the other hand every iteration costs CPU power whenever the harmonics are generated, so high values make "
      "every change of the parameters slower. Keep it low unless the extracted timbre sounds wrong.");
  // Created directly instead of through AddValue, so the label, the help and the two change
  // subscriptions are repeated by hand below. A change to the subscriptions in AddValue has to be
  // made here as well.
  DetectionModeControl =
      new MSwitcher(&analyzer, MString("DetectionMode"),
                    new MValueEnum<MHarmonicDetectionMode>(
                        MTypeStorage<MHarmonicDetectionMode::Enum, MHarmonicDetectionMode::Enum>(&h.DetectionMode)),
                    1, 1);
  analyzer.CreateLabelForControl(MContent(MTranslated("Detection mode")), DetectionModeControl);
  DetectionModeControl->SetHelpMessage(MTranslated(
      "<name>Detection mode</name> controls the algorithm used to detect signal properties. <value>Quick</value> "
      "mode is the most efficient one, which is good enough for most samples. The other two modes take about the "
      "same CPU power, but they detect the pitch of the sample more accurately, so the harmonics are extracted with "
      "fewer errors: <value>Accurate by detection</value> finds the periods in the signal itself, while "
      "<value>Accurate by pitch</value> uses the detected pitch."));
  DetectionModeControl->OnChange.Add(this, &MSignalGeneratorEditorHarmonicsGenerator::OnChangeSettings);
  DetectionModeControl->OnChange.Add(&Editor.OnHarmonicGeneratorChange, &MEvent<MOnNotifyParams>::OnEvent);

  auto* fileRow = new MLayoutTop(&analyzer);
  auto* file = new MButton(&analyzer, MString("File"), MContent(MTranslated("Load file")));
  file->SetHelpMessage(MTranslated("<name>Load file button</name> lets you select a sample file to analyzer."));
  file->OnClick.Add(this, &MSignalGeneratorEditorHarmonicsGenerator::OnLoadSample);
  fileRow->Add(file);

  auto* logRow = new MLayoutBottom(&analyzer);
  // Output only: Generate replaces the text with the generator's SampleInfo after each run, and
  // ActualiseSample hides the field when there is no sample.
  Log = new MMultiLineEdit(&analyzer, MString("Log"));
  Log->SetControlType(MControlType::Panel);
  Log->SetReadOnly(1);
  Log->MinimalClientSize.y = 2 * 16;
  Log->LayoutRatio.y = 0;
  logRow->Add(Log);
}

void MSignalGeneratorEditorHarmonicsGenerator::BuildGraphs(MPanel& analyzer) {
  MSignalGenerator::HarmonicsSettings& h = Generator.Harmonics;
  auto* graphs = new MLayoutHorizontal(&analyzer);
  // The editor field holds the address of a member pointer, so the loop can create both graphs
  // with the same code and still fill SampleGraphEditor and PeriodGraphEditor. Both are used right
  // after the loop.
  struct GraphSetup {
    char const* id;
    char const* caption;
    MGraphEditor** editor;
    char const* help;
  };
  for (GraphSetup const& g :
       {GraphSetup{"Sample", "Sample", &SampleGraphEditor,
                   "<name>Sample graph</name> shows the analyzed sample and contains a position mark which shows the "
                   "position in the sample which is analyzed and the harmonics are extracted from. You can drag this "
                   "vertical line to specify this position."},
        GraphSetup{"SamplePeriod", "Period", &PeriodGraphEditor,
                   "<name>Period graph</name> shows the image of one period of the analyzed signal."}}) {
    auto* graph = new MGraphEditor(&analyzer, MString(g.id));
    *g.editor = graph;
    graph->SetCaption(MTranslated(g.caption), MCaptionType::Small);
    graph->SetHelpMessage(MTranslated(g.help));
    graph->MinimalClientSize = MVector2DT<int>(250, 150);
    // Both graphs share the window's single axis renderer by address, one reason why the
    // destructor removes the controls before the members go away.
    graph->AxisY = &AxisRenderer;
    graph->RangeY.min = -1;
    graph->RangeY.max = 1;
    graph->Set(MGraphEditor::LabelsX, false);
    graphs->Add(graph);
  }
  PositionLine.StdColor = MStdColor::Red;
  // The line is bound to SamplePosition itself. Its horizontal range is 0 to 1, so the position is
  // a fraction of the sample: 0.25 marks the point a quarter of the way through, whatever the
  // file's length.
  PositionLine.Value = &h.SamplePosition;
  PositionLine.OnChange.Add(this, &MSignalGeneratorEditorHarmonicsGenerator::OnChangeSamplePosition);
  SampleGraphEditor->AddGraph(PositionLine, 0);
  SampleGraphEditor->AddGraph(SampleImage, 0);
  PeriodGraphEditor->AddGraph(PeriodImage, 0);
}

MSignalGeneratorEditorHarmonicsGenerator::~MSignalGeneratorEditorHarmonicsGenerator() {
  // The controls go before the layers and the axis renderer they show.
  DestroyControls(0);
}

// Both tests are needed, since a buffer with channels but no length, or the reverse, has nothing
// to analyse or draw.
bool MSignalGeneratorEditorHarmonicsGenerator::HasSample() const {
  return SampleBuffer->GetChannelCount() > 0 && SampleBuffer->GetLength() > 0;
}

// The parameters are ignored because the control's value is bound to the setting, which Generate
// reads from the generator.
void MSignalGeneratorEditorHarmonicsGenerator::OnChangeSettings(MOnNotifyParams&) { Generate(); }

void MSignalGeneratorEditorHarmonicsGenerator::OnChangeSamplePosition(MOnNotifyParams&) { Generate(); }

// Draws the next seed and regenerates with the other settings unchanged. Those handlers that react
// to a control or to the position line leave Seed alone, so tweaking keeps the same random series.
void MSignalGeneratorEditorHarmonicsGenerator::OnGenerate(MOnNotifyParams&) {
  unsigned long long& state = MRand64::Global[0];
  // One step of a linear congruential generator, with unsigned arithmetic wrapping modulo 2 to the
  // power 64. A state of 0 gives 2531011, and the next step gives 541671788154. The reference
  // writes the result back to the global state, so the next click continues the sequence instead
  // of repeating this seed.
  state = state * 214013ULL + 2531011ULL;
  Generator.Harmonics.Seed = state;
  Generate();
}

// The common end of each edit. Settings and sample buffer must be final before the call, because
// the harmonics are computed from them at once.
void MSignalGeneratorEditorHarmonicsGenerator::Generate() {
  // Must come first: the log text and the period image below are taken from what the generator
  // holds after this run.
  Generator.HarmonicGenerator();
  Log->SetText(Generator.Harmonics.SampleInfo);
  PeriodImage.SetAudio(PeriodBuffer, MTypeStorage<MBitmap, MBitmap const&>(), 0);
  PeriodGraphEditor->Invalidate();
  // The generator is brought up to date before the editor is redrawn and its change listeners run,
  // so that they meet the new state and not the previous one.
  Generator.Actualise();
  Editor.Invalidate();
  Editor.ExecuteOnChange();
}

// Touches only the buffer: the caller has to refresh the images and, where settings changed too,
// regenerate. The stored path is left alone even when loading fails, so a missing file does not
// erase it from the settings.
void MSignalGeneratorEditorHarmonicsGenerator::LoadSample() {
  MString const& path = Generator.Harmonics.SampleFilePath;
  if (path.IsEmpty()) {
    SampleBuffer->Clear();
    return;
  }
  // A failed load leaves no sample, so the analyser never runs on what a broken file left.
  MAudioBuffer loaded;
  try {
    loaded.Load(path);
  } catch (MException const&) {
    SampleBuffer->Clear();
    return;
  }
  *SampleBuffer = loaded;
}

// Call after any change of the sample, and only once the controls exist. It does not regenerate,
// so a caller that needs new harmonics must call Generate itself.
void MSignalGeneratorEditorHarmonicsGenerator::ActualiseSample() {
  bool const loaded = HasSample();
  // The casts give the list one element type, which the loop needs because the three pointers have
  // different classes.
  for (MControl* part : {static_cast<MControl*>(SampleGraphEditor), static_cast<MControl*>(PeriodGraphEditor),
                         static_cast<MControl*>(Log)})
    part->Flags.Visible = loaded;
  // Unlike the graphs and the log, the first two controls come from AddValue and may be null in
  // some modes, hence the check.
  for (MControl* control : {SampleRatioControl, AveragingControl, static_cast<MControl*>(DetectionModeControl)})
    if (control) control->SetVisible(loaded ? 1 : 0);
  if (loaded) {
    SampleImage.SetAudio(SampleBuffer, MTypeStorage<MBitmap, MBitmap const&>(), 0);
    // A sample can be present before any period has been rendered, in which case the period buffer
    // is empty and the image is left as it was.
    if (PeriodBuffer->GetLength() > 0) PeriodImage.SetAudio(PeriodBuffer, MTypeStorage<MBitmap, MBitmap const&>(), 0);
  }
  // Measured after the visibility is settled, so that the minimal size reflects the parts now
  // shown.
  DetectMinimalSize();
  Initialize();
}

void MSignalGeneratorEditorHarmonicsGenerator::OnLoadSample(MOnNotifyParams&) {
  MFileFilter filter;
  filter.Add(MTranslated("Audio files"), MString(MFile::AudioFileMask));
  MFileDialog dialog(MString("AudioFileAnalysis"), 0, MTranslated("Analyse audio file"), filter, MString("/"), 0x76);
  // Cancelling leaves sample, path and harmonics untouched.
  if (dialog.DoModal(this) != MModalValue::Ok) return;
  try {
    // Loaded aside: a failed load keeps the previous sample, which matches the path kept.
    MAudioBuffer loaded;
    MString const path = dialog.GetFilePath();
    loaded.Load(path);
    *SampleBuffer = loaded;
    // The path is stored only once the file has loaded, and before Generate, so settings and
    // buffer agree when the editor's listeners are notified.
    Generator.Harmonics.SampleFilePath = path;
    SampleImage.SetAudio(SampleBuffer, MTypeStorage<MBitmap, MBitmap const&>(), 0);
    SampleGraphEditor->Invalidate();
    Generate();
  } catch (MException const& e) {
    MShowError(MContent(e.message), this);
  }
  // Reached after success and after a reported error alike. On a failed load the old buffer is
  // still there, so the analyser parts keep their previous visibility.
  ActualiseSample();
}

// The base class writes its part first, and if it refuses, no harmonic settings are added. The
// store is opened with 1 for writing; LoadPreset passes 0 to the same routine for reading, so both
// directions share one list of fields.
bool MSignalGeneratorEditorHarmonicsGenerator::SavePreset(MXmlItem& preset, int index, MControl* parent, char silent) {
  if (!MPresetBaseT<MEmptyClass>::SavePreset(preset, index, parent, silent)) return false;
  MXmlStore store(1, preset);
  Generator.StoreHarmonicGenerator(store);
  return true;
}

bool MSignalGeneratorEditorHarmonicsGenerator::LoadPreset(MXmlItem& preset, MControl*) {
  MXmlStore store(0, preset);
  Generator.StoreHarmonicGenerator(store);
  // The order matters: the store call has just replaced the path, the sample must be read from it
  // before Generate analyses it, and the parts are shown last. A sample that cannot be loaded does
  // not fail the preset; the result is still true.
  LoadSample();
  Generate();
  ActualiseSample();
  Initialize();
  return true;
}

// Replaces the settings with random ones and drops the sample, so the analyser parts disappear.
// Generate runs after the buffer is cleared, which makes the final harmonics come from the
// generator without a sample.
void MSignalGeneratorEditorHarmonicsGenerator::RandomizeUsingPresets() {
  Generator.RandomizeHarmonicGenerator(1.0);
  Generator.HarmonicGenerator();
  SampleBuffer->Clear();
  ActualiseSample();
  Generate();
  Initialize();
}

// Pairs with the extern template declaration in the header: other sources rely on this single
// instantiation, and without it they would fail to link.
template class MPresetManagerT<MSignalGeneratorEditorHarmonicsGenerator>;
