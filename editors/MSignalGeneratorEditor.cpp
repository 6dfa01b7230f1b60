/*
 * Builds and runs the editor of one MSignalGenerator, with a page for the signal shape and a page
 * for harmonics; the generator's Mode decides which page shows. Four value objects stand between
 * the shape controls and the generator: LoadValues copies the settings into them, and
 * OnTrackerChange copies them back, recalculates and notifies. The harmonic bars and their count
 * work directly on the generator's arrays. Larger changes, such as presets, conversion or a mode
 * switch, go through Initialize to refresh the controls. Sub-editor windows and the shape menu are
 * kept in members, replaced on the next opening and deleted by the destructor.
 */
#include "editors/MSignalGeneratorEditor.h"

#include <algorithm>
#include <cmath>

#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "editors/MGraphEditor.h"
#include "editors/MSignalGeneratorEditorAdvanced.h"
#include "editors/MSignalGeneratorEditorHarmonicsGenerator.h"
#include "editors/MSignalGeneratorSubEditors.h"
#include "editors/MSignalGeneratorViewer.h"
#include "generators/MSignalGenerator.h"
#include "gui/MControlLock.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindows.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "widgets/MButton.h"
#include "widgets/MControlValue.h"
#include "widgets/MControlWithForwardGenerateDocCallback.h"
#include "widgets/MPanel.h"
#include "widgets/MStatic.h"
#include "widgets/MTracker.h"
#include "widgets/MValueButton.h"
#include "widgets/MValueNumber.h"

namespace {


// Without a module instance the text is empty, and the pages are built all the same.
MString SigEditorDocumentation(char const* topic) {
  return MModuleInstance ? MModuleInstance->LoadDocumentation(MString(topic)) : MString();
}

constexpr int SigEditorCentred = 0x18;

// The shape tables are built on first use; the shape value starts at the sine's position.
double SigEditorSinePosition() {
  MSignalGenerator::Initialize();
  return MSignalGenerator::Sine;
}

struct SigEditorParameter {
  char const* caption;
  char const* id;
  char const* help;
  bool span;  // spans two columns of a three-column grid
};

// The order is a contract: CreateParameter pairs these entries by index with its value objects and
// settings, the index also places the control in ParameterControls, and the indices 0, 1 and 2 get
// special treatment there.
SigEditorParameter const SigEditorParameters[4] = {
    {"Main shape", "Shape",
     "<name>Main shape</name> controls the main shape used by the signal generator. There are several predefined "
     "shapes, such as sine, triangle or rectangle, which you can choose from or even interpolate between using this "
     "control.",
     true},
    {"Custom shape", "EnvelopeDepth", "<name>Custom shape</name> controls the amount of custom shape blended to the main shape.",
     false},
    {"Step sequencer", "StepDepth",
     "<name>Step sequencer</name> controls the amount of step sequencer shape blended to the main shape (which has "
     "already been blended with the custom shape).",
     false},
    {"Smoothness", "Smoothness",
     "<name>Smoothness</name> controls the amount of smoothing. Many shapes, especially those produced by step "
     "sequencer, have rough edges, which may be advantageous, but when used to modulate certain parameters, the output "
     "may be clicking or causing other artifacts. Smoothness helps it by smoothing the whole signal shape out and "
     "removing these rough edges.",
     true},
};

// The values run from 0 to 1, so the small step is 0.05 percent and the large one 0.5 percent.
void SigEditorPercentSteps(MValuePercents& value) {
  value.SmallStep = 0.0005;
  value.LargeStep = 0.005;
}

}  // namespace

// The cast is unchecked, so this convertor may be attached to nothing but a MValueDouble or a type
// derived from it.
MString MSignalGeneratorValueTextConvertor(MValue* value, MString const&) {
  return MSignalGenerator::GetText(static_cast<MValueDouble*>(value)->Variable.Get());
}

// ---- harmonic bars ----

void MSignalGeneratorEditor::HarmonicBars::Bind(float* values, int* count) {
  Values = values;
  Source = count;
  // The bar graph is pointed at the bounded copy instead of the generator's counter, so a count
  // out of range cannot lead it past the arrays. Because the object now holds a pointer into
  // itself, it must not be copied or moved after binding.
  Count = &Shown;
  Refresh();
}

int MSignalGeneratorEditor::HarmonicBars::Refresh() {
  // A count of -5 shows no bars, one above MaxHarmonics shows MaxHarmonics, and an unbound graph
  // shows none. The generator's own counter is not corrected.
  Shown = Source ? std::clamp(*Source, 0, MSignalGenerator::MaxHarmonics) : 0;
  return Shown;
}

void MSignalGeneratorEditor::HarmonicBars::Paint(MGraphEditor& editor, MDrawer& drawer) {
  // The generator's count can change without notice to this graph, so the bounded copy is renewed
  // before it is used for drawing, and likewise before an event is handled.
  Refresh();
  MBarGraph<BarGraphArrayBase>::Paint(editor, drawer);
}

int MSignalGeneratorEditor::HarmonicBars::Event(MGraphEditor& editor, MSystemEventParams const& event) {
  Refresh();
  return MBarGraph<BarGraphArrayBase>::Event(editor, event);
}

// ---- construction ----

MSignalGeneratorEditor::MSignalGeneratorEditor(MControl* parent, MString const& id, Storage const& generator, int mode,
                                               int layout)
    : MControl(parent, id),
      EditorMode(mode),
      ShapeValue(MTypeStorage<double, double>(SigEditorSinePosition()), 0.01, 0, 15),
      EnvelopeDepthValue(MTypeStorage<double, double>(0.0), 0, 1),
      StepDepthValue(MTypeStorage<double, double>(0.0), 0, 1),
      SmoothnessValue(MTypeStorage<double, double>(0.0), 0, 1),
      Graphs(std::make_unique<HarmonicsGraphs>()) {
  // A storage that refers to a generator makes the editor work on the caller's object, which must
  // then outlive it. Otherwise the editor keeps a private copy, or a default generator if the
  // storage holds nothing, and edits do not reach the caller's value.
  if (!generator.IsOwn()) {
    Generator = generator.GetPointer();
  } else {
    Own = std::make_unique<MSignalGenerator>();
    if (generator.IsDefined()) *Own = generator.Get();
    Generator = Own.get();
  }
  MSignalGenerator& g = *Generator;
  for (MValuePercents* v : {&EnvelopeDepthValue, &StepDepthValue, &SmoothnessValue}) SigEditorPercentSteps(*v);

  Flags.TabStop = false;
  SetControlType(MControlType::Control);
  SetupSizes();
  Flags.HelpTransparent = true;

  MEditorMode::Enum const used = mode == -1 ? MWindows::EditorMode : static_cast<MEditorMode::Enum>(mode);
  // A positive layout asks for five columns and a negative one for three. Zero lets the mode
  // decide: five columns for Buttons, three for the others.
  GridColumns = (layout > 0 || (layout >= 0 && used == MEditorMode::Buttons)) ? 5 : 3;

  g.PresetManager.CreateCaptionButtons(this, 1);
  // Presets replace the generator's settings behind the controls, so the manager's change event
  // has to lead back to a full refresh.
  g.PresetManager.OnChange.Add(this, &MSignalGeneratorEditor::OnPresetLoad);

  BuildModeColumn();
  auto* pages = new MLayoutSwitch(this);
  pages->AllControlsCount = true;
  BuildNormalPage(used);
  pages->Add(NormalPage);
  BuildHarmonicsPage();
  pages->Add(HarmonicsPage);
  // Has to come after BuildHarmonicsPage, because it uses both graph editors and the bars' bound
  // counter.
  ActualiseHarmonicsAxisRenderer();
}

void MSignalGeneratorEditor::BuildModeColumn() {
  auto* left = new MLayoutLeft(this);
  auto* randomize = new MButton(this, MString("Randomize"), MContent(MStdIcon::Randomize, MContent::SingleLine));
  randomize->LayoutRatio.y = 0;
  randomize->OnClick.Add(this, &MSignalGeneratorEditor::OnRandomize);
  randomize->SetHelpMessage(MTranslated("<name><img icon=randomize> Randomize button</name> generates random settings."));
  left->Add(randomize);
  char const* const modeHelps[2] = {
      "<name>Normal button</name> switches the generator into the normal mode, which lets you the edit shape of the "
      "oscillator. This is especially advantageous for low-frequency oscillators, where the shape matters despite it "
      "doesn't have any physical meaning.",
      "<name>Harmonics button</name> switches the generator into the harmonics mode, which lets you edit levels and "
      "phases of individual harmonics. This is especially advantageous for high-frequency oscillators, hence sound "
      "generators."};
  char const* const modeIds[2] = {"ModeShape", "ModeHarmonics"};
  for (int i = 0; i < 2; ++i) {
    auto* button = new MButton(this, MString(modeIds[i]));
    button->SetVerticalText(MString(MSignalGeneratorMode::Names[i]), 1);
    button->SetFont(MStdFont::Bold);
    button->Switchable = true;
    // The attached integer is the mode the button stands for; OnModeChange reads it back. The same
    // index selects the name, the help and, in UpdateModeButtons, the page.
    button->Properties.SetInt(0, i);
    button->OnChange.Add(this, &MSignalGeneratorEditor::OnModeChange);
    button->SetHelpMessage(MTranslated(modeHelps[i]));
    ModeButtons[i] = button;
    left->Add(button);
    // Adding the convert button inside the loop places it between the two mode buttons.
    if (i == 0) {
      ConvertButton = new MButton(this, MString("ConvertToHarmonics"), MContent(MStdIcon::DownThick, MContent::SingleLine));
      ConvertButton->LayoutRatio.y = 0;
      ConvertButton->OnClick.Add(this, &MSignalGeneratorEditor::OnConvertShapeToHarmonics);
      ConvertButton->SetHelpMessage(MTranslated(
          "<name><img icon=downthick> Convert button</name> converts the current shape into harmonic-based "
          "representation. Note that since the number of harmonics is limited, the result will not perfectly resemble "
          "the original shape."));
      left->Add(ConvertButton);
    }
  }
}

void MSignalGeneratorEditor::BuildNormalPage(MEditorMode::Enum mode) {
  MSignalGenerator& g = *Generator;
  NormalPage = new MContainer(this, MString("ModeNormal"));
  NormalPage->SetHelpMessage(SigEditorDocumentation("F_SignalGenerator_Normal"));

  auto* trackers = new MContainer(NormalPage, MString("Trackers"));
  auto* top = new MLayoutTop(NormalPage);
  top->SpaceMetric = MLayout::NoSpaceMetric;
  top->Space = 0;
  top->Add(trackers);
  auto* right = new MLayoutRight(trackers);
  // The shape is loaded here because CreateParameter fills in the other three values and leaves
  // index 0 out.
  ShapeValue.Variable = g.Value;
  ShapeValue.Convertor = &MSignalGeneratorValueTextConvertor;
  new MLayoutGrid(trackers, GridColumns, 0);  // the container's layout list owns it
  // Five columns hold two rows without spans; three hold four rows, the shape and the smoothness
  // spanning two columns.
  if (GridColumns == 3) {
    for (int i = 0; i < 4; ++i) CreateParameter(*trackers, true, mode, i);
  } else {
    // Smoothness goes before the step sequencer so that the two rows are alike: the custom shape
    // and the step sequencer, which bring an extra edit button, both come second and their buttons
    // end the rows.
    for (int i : {0, 1, 3, 2}) CreateParameter(*trackers, false, mode, i);
  }
  auto* advanced = new MControlWithForwardGenerateDocCallback<MButton>(trackers, MString("Advanced"));
  advanced->SetContent(MContent(MTranslated("Advanced"), SigEditorCentred));
  advanced->OnClick.Add(this, &MSignalGeneratorEditor::OnAdvanced);
  advanced->OnForwardGenerateDoc.Add(this, &MSignalGeneratorEditor::OnAdvancedDocumentation);
  advanced->SetHelpMessage(MTranslated(
      "<name>Advanced button</name> displays an additional window with more advanced settings for post-processing the "
      "signal shape, such as harmonics or custom transformations."));
  right->Add(advanced);

  Viewer = new MSignalGeneratorViewer(NormalPage, MString("Viewer"), &g);
  NormalPage->SetClientLayout(Viewer);
  // The viewer gets the address of the phase inside the generator, so both work on one number and
  // no copying back is needed.
  Viewer->Phase = &g.Operations.Phase;
  Viewer->OnChange.Add(this, &MSignalGeneratorEditor::OnTrackerChange);
  Viewer->OnRightClick.Add(this, &MSignalGeneratorEditor::OnContextMenu);
  // Passes the viewer's phase event on to the listeners of this editor's OnPhaseChange.
  Viewer->OnPhase.Add(&OnPhaseChange, &MEvent<MOnNotifyParams>::OnEvent);
  ParameterControls[0]->OnDoubleClick.Add(this, &MSignalGeneratorEditor::OnContextMenu);
}

// Creates the label and control for one entry of the table, adds an edit button where a sub-editor
// exists, and connects the change events. Returns null, with null also stored in
// ParameterControls, if the parent creates no control for the mode.
MControl* MSignalGeneratorEditor::CreateParameter(MControl& parent, bool spans, MEditorMode::Enum mode, int index) {
  MSignalGenerator& g = *Generator;
  SigEditorParameter const& p = SigEditorParameters[index];
  MValueDouble* values[4] = {&ShapeValue, &EnvelopeDepthValue, &StepDepthValue, &SmoothnessValue};
  double const settings[4] = {g.Value, g.EnvelopeDepth, g.StepDepth, g.Smoothness};
  if (index > 0) values[index]->Variable = settings[index];
  MControl* control = parent.CreateLabelByMode(mode, MContent(MTranslated(p.caption), SigEditorCentred),
                                               MString(p.id), values[index], 0);
  ParameterControls[index] = control;
  if (!control) return nullptr;
  // Takes the newest layout of the parent, which is the grid BuildNormalPage has just made. A
  // layout added to the parent after the grid would receive the edit buttons and the spans
  // instead.
  MLayout* layout = parent.Layouts[parent.Layouts.GetCount() - 1];
  // A knob spans two columns by itself.
  if (spans && p.span && mode != MEditorMode::Knobs) layout->SetHSpan(control, 2, 1);
  if (index == 1 || index == 2) {
    auto* edit = new MControlWithForwardGenerateDocCallback<MButton>(&parent, MString("edit"));
    edit->SetContent(
        MContent(MTranslated("Edit"), index == 1 ? MStdIcon::Graph : MStdIcon::Analyse, MSide::Right));
    edit->LayoutRatio.x = 0;
    if (index == 1) {
      edit->OnClick.Add(this, &MSignalGeneratorEditor::OnEditEnvelope);
      edit->OnForwardGenerateDoc.Add(this, &MSignalGeneratorEditor::OnEditEnvelopeDocumentation);
    } else {
      edit->OnClick.Add(this, &MSignalGeneratorEditor::OnEditStep);
      edit->OnForwardGenerateDoc.Add(this, &MSignalGeneratorEditor::OnEditStepDocumentation);
    }
    edit->SetHelpMessage(MTranslated(index == 1 ? "<name><img icon=graph> Edit button</name> shows the custom shape editor."
                                                        : "<name><img icon=analyse> Edit button</name> shows the step sequencer editor."));
    layout->Add(edit);
  }
  // The mode decides which class of control comes back, so the settings of one class are applied
  // after a cast that may fail.
  if (auto* value = dynamic_cast<MControlValue*>(control)) {
    value->ValueMenuAllowed = false;
    // The shape control keeps measuring its minimal size: without that it has none and vanishes
    // from the grid.
    if (index == 0) value->TextEditingAllowed = false;
  }
  control->SetHelpMessage(MTranslated(p.help));
  // The first handler writes the values into the generator and recalculates it; the second passes
  // the event on to the listeners of OnParameterChange.
  control->OnChange.Add(this, &MSignalGeneratorEditor::OnTrackerChange);
  control->OnChange.Add(&OnParameterChange, &MEvent<MOnNotifyParams>::OnEvent);
  if (mode == MEditorMode::Sliders) control->MinimalClientSize.x = 100;
  if (auto* slider = dynamic_cast<MTracker*>(control); slider && index == 0) {
    // A mix of two shape names is far wider than the slider's least width: the slider makes room
    // for every text the shape can show beside its knob (whole, or parted around the knob at the
    // comma between the names), wherever the knob stands.
    int const steps = static_cast<int>(std::lround((ShapeValue.Maximum - ShapeValue.Minimum) / ShapeValue.Quantum));
    slider->TextsToFit.reserve(steps + 1);
    for (int i = 0; i <= steps; ++i) {
      // The position is computed from the index, not summed up, so rounding errors do not build up
      // over the steps. Beside the text goes the knob's relative place: i = 750 of 1500 is 0.5,
      // with the text for 7.5.
      double const position = ShapeValue.Minimum + i * ShapeValue.Quantum;
      slider->TextsToFit.emplace_back(static_cast<double>(i) / steps, MSignalGenerator::GetText(position));
    }
  }
  return control;
}

void MSignalGeneratorEditor::BuildHarmonicsPage() {
  MSignalGenerator& g = *Generator;
  HarmonicsPage = new MContainer(this, MString("ModeHarmonics"));
  HarmonicsPage->SetHelpMessage(SigEditorDocumentation("F_SignalGenerator_Harmonics"));
  auto* left = new MLayoutLeft(HarmonicsPage);
  // Bound to the address of the generator's counter, so an edit is already in the generator when
  // OnHarmonicsCountChange runs, and LoadValues has nothing to do for it.
  auto* countValue = new MValueInt(MTypeStorage<int, int>(&g.Harmonics.Count), 1, MSignalGenerator::MaxHarmonics);
  countValue->SmallStep = 1;
  countValue->LargeStep = 10;
  countValue->Default = 32;
  auto* count = new MValueButton(HarmonicsPage, MString("Harmonics"), countValue, 1);
  left->Add(count);
  if (MLabel* label = HarmonicsPage->CreateLabelForControl(MContent(MTranslated("Harmonics"), SigEditorCentred), count))
    label->SetCenteredLabel();
  count->LayoutBorder.x = 8;
  count->OnChange.Add(this, &MSignalGeneratorEditor::OnHarmonicsCountChange);
  left->Add(new MSpacer(HarmonicsPage, MString("spacer"), MVector2DT<int>(8, 8)));
  auto* generator = new MControlWithForwardGenerateDocCallback<MButton>(HarmonicsPage, MString("Generator"));
  generator->SetContent(MContent(MTranslated("Generator"), MStdIcon::Settings, MSide::Right));
  generator->OnClick.Add(this, &MSignalGeneratorEditor::OnHarmonicsGenerator);
  generator->OnForwardGenerateDoc.Add(this, &MSignalGeneratorEditor::OnHarmonicsGeneratorDocumentation);
  generator->MinimalClientSize.x = 32;
  generator->SetHelpMessage(MTranslated(
      "<name><img icon=process> button</name> shows a powerful harmonics generator, which can create unlimited number "
      "of various timbres and even analyze a sample and extract harmonics from it."));
  left->Add(generator);
  auto* random = new MButton(HarmonicsPage, MString("Random"),
                             MContent(MTranslated("Randomize"), MStdIcon::Randomize, MSide::Right));
  random->OnClick.Add(this, &MSignalGeneratorEditor::OnHarmonicsRandomizerRandom);
  // Passes the click on to listeners of OnHarmonicGeneratorChange, beside the handler that makes
  // the new harmonics.
  random->OnClick.Add(&OnHarmonicGeneratorChange, &MEvent<MOnNotifyParams>::OnEvent);
  random->SetHelpMessage(MTranslated(
      "<name>Randomize button</name> selects random parameters for the harmonics generator, so you can use it to "
      "instantly get a random sound character. Hold <control>Ctrl</control> to slightly modify existing generator "
      "settings instead of completely changing them."));
  left->Add(random);

  auto* column = new MLayoutVertical(HarmonicsPage);
  struct GraphSetup {
    char const* id;
    char const* help;
    char const* name;
    HarmonicBars* bars;
    float* values;
    MGraphEditor** editor;
    MEvent<MOnItemParams<int>>* refire;
  } const setups[2] = {
      {"Magnitudes",
       "<name>Magnitudes graph</name> contains levels of the individual harmonics. Highlighted bars are octaves, thus "
       "1st, 2nd, 4th, 8th etc.",
       "Level", &Graphs->Magnitudes, g.Harmonics.Magnitudes, &Graphs->MagnitudesEditor, &OnMagnitudesChange},
      {"Phases",
       "<name>Phases graph</name> contains phases of the individual harmonics. Highlighted bars are octaves, thus 1st, "
       "2nd, 4th, 8th etc.",
       "Phase", &Graphs->Phases, g.Harmonics.Phases, &Graphs->PhasesEditor, &OnPhasesChange},
  };
  for (GraphSetup const& s : setups) {
    auto* editor = new MGraphEditor(HarmonicsPage, MString(s.id));
    editor->SetHelpMessage(MTranslated(s.help));
    editor->Set(MGraphEditor::ZoomX, false);
    editor->Set(MGraphEditor::ZoomY, false);
    editor->Set(MGraphEditor::LabelsX, false);
    editor->SetControlType(MControlType::NoBackground);
    // Both graphs share one counter but bind their own array inside the generator. Dragging a bar
    // changes the generator in place, which is why OnHarmonicsChange has only to recalculate and
    // notify.
    s.bars->Bind(s.values, &g.Harmonics.Count);
    s.bars->OnItemChange.Add(this, &MSignalGeneratorEditor::OnHarmonicsChange);
    s.bars->OnItemChange.Add(s.refire, &MEvent<MOnItemParams<int>>::OnEvent);
    editor->AddGraph(*s.bars, 1);
    auto* name = new MStatic(editor, MString("GraphName"), MContent());
    auto* side = new MLayoutLeft(editor);
    side->SpaceMetric = MLayout::NoSpaceMetric;
    side->Space = 0;
    side->Add(name);
    name->SetVerticalText(MTranslated(s.name), 1);
    *s.editor = editor;
    column->Add(editor);
  }
}

// The menu goes before the icons, because its items were made from those bitmaps. Deleting a
// window or menu that was never opened is harmless, as its pointer is then null.
MSignalGeneratorEditor::~MSignalGeneratorEditor() {
  delete ContextMenu;
  ContextMenu = nullptr;
  if (Graphs) {
    // Graphs is a member and is destroyed before the MControl base, so the graph editors' pointers
    // to the axis inside it are cut while it still exists.
    for (MGraphEditor* editor : {Graphs->MagnitudesEditor, Graphs->PhasesEditor})
      if (editor) editor->AxisX = nullptr;
    Graphs->Axis.Clear();
  }
  delete HarmonicsWindow;
  HarmonicsWindow = nullptr;
  delete AdvancedWindow;
  AdvancedWindow = nullptr;
  delete StepWindow;
  StepWindow = nullptr;
  delete EnvelopeWindow;
  EnvelopeWindow = nullptr;
  for (MBitmap*& icon : ShapeIcons) {
    delete icon;
    icon = nullptr;
  }
}

void MControl::MXmlLoader::Control<MSignalGeneratorEditor>::Create(MControl& parent, MXmlItem& item, char addToLayout) {
  // A control made from XML starts with an empty id and its own default generator, follows the
  // global editor mode and uses five columns; LoadDefinition then applies the item.
  auto* control = new MSignalGeneratorEditor(&parent, MString(), MSignalGeneratorEditor::Storage(), -1, 1);
  control->LoadDefinition(item);
  // The control joins the parent's newest layout unless it already fills the client area. The
  // layout reads its own settings for the control from the same item.
  if (addToLayout && parent.ClientLayoutControl != control && parent.Layouts.GetCount() > 0) {
    MLayout* layout = parent.Layouts[parent.Layouts.GetCount() - 1];
    layout->Add(control);
    layout->LoadControlDefinition(*control, item);
  }
}

// ---- operations ----

void MSignalGeneratorEditor::LoadDefinition(MXmlItem& item) {
  MControl::LoadDefinition(item);
  // Sets the generator alone; the shape control shows the new value once Actualise has run
  // LoadValues.
  if (item.HasAttribute(MString("type"))) Generator->Value = MSignalGenerator::ParseString(item.GetAttribute());
}

int MSignalGeneratorEditor::DetectResizability() { return 3; }

void MSignalGeneratorEditor::InitializeControl() {
  Generator->PresetManager.UpdatePresetName();
  MControl::InitializeControl();
  // Comes last so that the controls are initialised when they take over the generator's current
  // settings.
  Actualise();
}

// The counterpart of OnTrackerChange. Code that changes one of these four settings in the
// generator must bring the value objects up to date as well, or the next tracker change writes the
// old values back.
void MSignalGeneratorEditor::LoadValues() {
  MSignalGenerator const& g = *Generator;
  ShapeValue.Variable = g.Value;
  EnvelopeDepthValue.Variable = g.EnvelopeDepth;
  StepDepthValue.Variable = g.StepDepth;
  SmoothnessValue.Variable = g.Smoothness;
}

void MSignalGeneratorEditor::Actualise() {
  Invalidate();
  // The value objects are loaded before the controls are refreshed, since the controls display
  // these objects and not the generator. No change event is sent from here.
  LoadValues();
  for (MControl* control : ParameterControls)
    if (control) control->Actualise();
  Generator->Actualise();
  Invalidate();
  UpdateModeButtons();
}

// The mode serves as an index for buttons and pages, so exactly one page is visible for 0 or 1,
// and none for another number. Conversion starts from a shape and is therefore enabled in mode 0
// alone.
void MSignalGeneratorEditor::UpdateModeButtons() {
  int const mode = Generator->Mode;
  MControl* const pages[2] = {NormalPage, HarmonicsPage};
  for (int i = 0; i < 2; ++i) {
    ModeButtons[i]->SetSwitched(mode == i);
    pages[i]->SetVisible(mode == i);
  }
  ConvertButton->SetEnabled(mode == 0);
}

void MSignalGeneratorEditor::ActualiseHarmonicsAxisRenderer() {
  HarmonicsGraphs& h = *Graphs;
  // The editors let go of the axis while it is emptied and refilled, and get it back when it is
  // complete.
  h.MagnitudesEditor->AxisX = nullptr;
  h.PhasesEditor->AxisX = nullptr;
  h.Axis.Clear();
  // The count may come from anywhere: the labels follow the bars' bounded count.
  int const n = h.Magnitudes.Refresh();
  h.Phases.Refresh();
  // Places n + 1 labels evenly over 0..1: with 32 harmonics, label 8 stands at 0.25. With no
  // harmonics there is one label at 0, and the test keeps 0 / 0 out.
  for (int i = 0; i <= n; ++i)
    h.Axis.Add(n > 0 ? static_cast<double>(i) / n : 0.0,
               MContent(MLocale::IntegerToString(static_cast<long long>(i), 10, 0, MChar(' ')), SigEditorCentred));
  h.MagnitudesEditor->AxisX = &h.Axis;
  h.PhasesEditor->AxisX = &h.Axis;
  Invalidate();
}

// The common end of the edits that leave the page layout alone. The generator is recalculated
// first, so listeners of the change event find the finished signal.
void MSignalGeneratorEditor::RenderAndNotify() {
  Generator->Actualise();
  Invalidate();
  ExecuteOnChange();
}

void MSignalGeneratorEditor::GetHelpInfo(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  MString text = HelpMessage;
  // The general documentation is appended to a help message that is already set; a control without
  // one reports an empty text.
  if (!text.IsEmpty()) text << SigEditorDocumentation("F_SignalGenerator");
  item.SetAttribute(MString(HelpInfoInstanceAttribute), text);
}

bool MSignalGeneratorEditor::HasHelpInfo() const { return true; }

// Puts the live generator into a demonstration state, with both extra shapes at a quarter and
// smoothing at a half, so the generated pictures show their effect.
void MSignalGeneratorEditor::PrepareGenerateDoc() {
  MControl::PrepareGenerateDoc();
  Generator->SetDefault();
  Generator->EnvelopeDepth = 0.25;
  Generator->StepDepth = 0.25;
  Generator->Smoothness = 0.5;
}

void MSignalGeneratorEditor::ForwardGenerateDoc(MDocumentationContext& context) {
  // Fills the harmonics from the current period so that the harmonics page has bars to show when
  // it is documented. Afterwards the mode is set to Normal, whatever it was before.
  Generator->ConvertBufferToHarmonics(Generator->Period);
  Actualise();
  UpdateModeButtons();
  HarmonicsPage->GenerateDoc(context, MString("#"), 1);
  Generator->Mode = MSignalGeneratorMode::Normal;
  Actualise();
  UpdateModeButtons();
}

bool MSignalGeneratorEditor::SaveState(MXmlItem& item) {
  MControl::SaveState(item);
  // LoadState looks for the same sub-item name, so the two must stay equal or saved settings are
  // not found.
  Generator->Save(*item.GetSubItem(MString("value")));
  return true;
}

void MSignalGeneratorEditor::LoadState(MXmlItem& item) {
  MControl::LoadState(item);
  Generator->Load(*item.GetSubItem(MString("value")));
  // Recalculates the signal from the loaded settings; the value objects and controls follow when
  // Actualise runs.
  Generator->Actualise();
}

// ---- handlers ----

void MSignalGeneratorEditor::OnTrackerChange(MOnNotifyParams&) {
  // Also serves the viewer and the envelope, step and advanced windows. Whatever sent the event,
  // all four values are written back, so a setting changed directly in the generator without
  // updating its value object is overwritten here.
  MSignalGenerator& g = *Generator;
  g.Value = ShapeValue.Variable.Get();
  g.EnvelopeDepth = EnvelopeDepthValue.Variable.Get();
  g.StepDepth = StepDepthValue.Variable.Get();
  g.Smoothness = SmoothnessValue.Variable.Get();
  RenderAndNotify();
}

void MSignalGeneratorEditor::OnModeChange(MOnNotifyParams& params) {
  auto* sender = dynamic_cast<MControl*>(params.sender);
  int mode = 0;
  // A sender without the attached mode is ignored, and the mode stays as it is.
  if (!sender || !sender->Properties.GetInt(0, mode)) return;
  Generator->Mode = static_cast<MSignalGeneratorMode::Enum>(mode);
  Generator->Actualise();
  UpdateModeButtons();
  // Runs after the page switch so that the newly shown page is set up, and before listeners hear
  // of the change.
  Initialize();
  ExecuteOnChange();
}

// Neither refreshes nor notifies by itself; that is the task of OnPresetLoad, which the
// constructor attached to the manager's change event.
void MSignalGeneratorEditor::OnRandomize(MOnNotifyParams&) { Generator->PresetManager.Randomize(); }

void MSignalGeneratorEditor::OnPresetLoad(MOnNotifyParams&) {
  Initialize();
  ExecuteOnChange();
}

void MSignalGeneratorEditor::OnConvertShapeToHarmonics(MOnNotifyParams&) {
  // Works from the generator's period buffer, the calculated signal, and not from the settings of
  // the shape controls.
  Generator->ConvertBufferToHarmonics(Generator->Period);
  UpdateModeButtons();
  Initialize();
  ExecuteOnChange();
}

void MSignalGeneratorEditor::OnHarmonicsRandomizerRandom(MOnNotifyParams&) {
  // Ctrl reduces the amount to a tenth, which varies the present parameters slightly where a plain
  // click uses the full amount.
  double const amount = (GetButtons() & MSystemEventParams::ControlKey) ? 0.1 : 1.0;
  Generator->RandomizeHarmonicGenerator(amount);
  // The randomised parameters have no effect on the bars until the harmonics are generated from
  // them, so the order of these calls matters.
  Generator->HarmonicGenerator();
  RenderAndNotify();
}

void MSignalGeneratorEditor::OnHarmonicsCountChange(MOnNotifyParams&) {
  Generator->Actualise();
  // A new count moves the axis labels, so this handler does more than RenderAndNotify: the axis is
  // rebuilt before the change is announced.
  ActualiseHarmonicsAxisRenderer();
  Invalidate();
  ExecuteOnChange();
}

void MSignalGeneratorEditor::OnHarmonicsChange(MOnItemParams<int>&) { RenderAndNotify(); }

void MSignalGeneratorEditor::OnShapeHarmonicChangeHandler(MOnNotifyParams& params) {
  auto* sender = dynamic_cast<MControl*>(params.sender);
  int tag = 0;
  if (!sender || !sender->Properties.GetInt(0, tag)) return;
  // The attached integer packs two things: the lowest bit chooses phase or level, and the rest is
  // the harmonic's index. Tag 7 reports the phase of item 3, tag 6 its level.
  MEvent<MOnItemParams<int>>& event = (tag & 1) ? OnHarmonicPhaseChange : OnHarmonicLevelChange;
  event.ExecuteImmediately(MOnItemParams<int>(this, tag / 2));
}

// ---- windows ----

void MSignalGeneratorEditor::OnEditEnvelope(MOnNotifyParams&) {
  auto* window = new MSignalGeneratorEnvelopeEditor(Generator->Envelope);
  delete EnvelopeWindow;
  // The member keeps the window alive beyond this call; it stays until the next opening or the
  // destructor. The handlers are attached before the window is shown, so no edit in it is missed.
  EnvelopeWindow = window;
  window->OnChange.Add(this, &MSignalGeneratorEditor::OnTrackerChange);
  window->OnChange.Add(&OnEnvelopeChange, &MEvent<MOnNotifyParams>::OnEvent);
  window->ShowModal(this);
}

void MSignalGeneratorEditor::OnEditStep(MOnNotifyParams&) {
  // This window receives the whole editor, unlike the envelope window, which gets just the
  // envelope.
  auto* window = new MSignalGeneratorStepSequencerEditor(*this);
  delete StepWindow;
  StepWindow = window;
  window->OnChange.Add(this, &MSignalGeneratorEditor::OnTrackerChange);
  window->ShowModal(this);
}

MEditorMode::Enum MSignalGeneratorEditor::WindowMode() const {
  // Resolved anew for each window, so with -1 a window follows the global mode of the moment,
  // while the controls of this editor keep the mode they were built with.
  return EditorMode == -1 ? MWindows::EditorMode : static_cast<MEditorMode::Enum>(EditorMode);
}

void MSignalGeneratorEditor::OnAdvanced(MOnNotifyParams&) {
  auto* window = new MSignalGeneratorEditorAdvanced(*Generator, *this, WindowMode());
  window->OnChange.Add(this, &MSignalGeneratorEditor::OnTrackerChange);
  // Changes of single harmonics come through a separate event, whose handler reports them as a
  // level or a phase.
  window->OnShapeHarmonicChange.Add(this, &MSignalGeneratorEditor::OnShapeHarmonicChangeHandler);
  delete AdvancedWindow;
  AdvancedWindow = window;
  window->ShowModal(this);
}

void MSignalGeneratorEditor::OnAdvancedDocumentation(MOnItemParams<MDocumentationContext*>& params) {
  // For documentation the window is a local object: it is not shown, gets no change handlers,
  // leaves AdvancedWindow alone and is gone on return. The other documentation handlers work in
  // the same way.
  MSignalGeneratorEditorAdvanced window(*Generator, *this, WindowMode());
  window.GenerateDocWindow(*params.item, MString(), -1);
}

void MSignalGeneratorEditor::OnHarmonicsGenerator(MOnNotifyParams&) {
  // No change handler is attached here, in contrast to the other windows; this one is handed the
  // editor itself.
  auto* window = new MSignalGeneratorEditorHarmonicsGenerator(*Generator, *this, WindowMode());
  delete HarmonicsWindow;
  HarmonicsWindow = window;
  window->ShowModal(nullptr);
}

void MSignalGeneratorEditor::OnHarmonicsGeneratorDocumentation(MOnItemParams<MDocumentationContext*>& params) {
  MSignalGeneratorEditorHarmonicsGenerator window(*Generator, *this, WindowMode());
  window.GenerateDocWindow(*params.item, MString(), -1);
}

void MSignalGeneratorEditor::OnEditEnvelopeDocumentation(MOnItemParams<MDocumentationContext*>& params) {
  MSignalGeneratorEnvelopeEditor window(Generator->Envelope);
  window.GenerateDocWindow(*params.item, MString(), -1);
}

void MSignalGeneratorEditor::OnEditStepDocumentation(MOnItemParams<MDocumentationContext*>& params) {
  MSignalGeneratorStepSequencerEditor window(*this);
  window.GenerateDocWindow(*params.item, MString(), -1);
}

// ---- shape menu ----

void MSignalGeneratorEditor::DrawShapeIcon(int shape) {
  // The height is odd so that row 12 has 12 rows on either side: a sample of 1 reaches row 0 and a
  // sample of -1 row 24.
  constexpr int W = 54, H = 25, Mid = 12;
  auto* bitmap = new MBitmap();
  ShapeIcons[shape] = bitmap;
  bitmap->Create(MVector2DT<int>(W, H));
  // Shared by the two drawer types below, which are set up differently but are both used as a
  // MDrawer.
  auto paint = [&](MDrawer& drawer, MColor c) {
    MColor bars = c;
    bars.SetMostDifferentBrightness();
    bitmap->Fill(MColor(c.red, c.green, c.blue, 0));
    MPolygonT<MVector2DT<double>> line;
    float const* samples = MSignalGenerator::Essentials + shape * MSignalGenerator::PeriodSize;
    for (int x = 0; x < W; ++x) {
      // Picks 54 evenly spaced samples: column 27 reads the middle of the period, and column 53
      // still lies inside it. A sample of 0.5 gives v = 6, so the curve passes through row 6 and
      // the bar fills rows 6 to 12.
      double const v = Mid * samples[x * MSignalGenerator::PeriodSize / W];
      line.Add(MVector2DT<double>(x, Mid - v));
      int const y = Mid - static_cast<int>(v);
      drawer.FillRectangle(MRectT<int>(x, std::min(Mid, y), x, std::max(Mid, y)), bars, MColorOp::Overlay);
    }
    // The curve is made opaque after the bar colour was derived, so the bars do not take over this
    // alpha.
    c.alpha = 255;
    drawer.PolyLineF(line, MDrawer::LineParams{c, MColorOp::Overlay, 1}, MVector2DT<int>(0, 0));
  };
  if (MStyle* style = GetEffectiveStyle()) {
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(*this, *style);
    drawer.targetBitmap = bitmap;
    drawer.SetClipRect(MRectT<int>(0, 0, W - 1, H - 1));
    paint(drawer, drawer.GetColor(MStdColor::Shape));
  } else {
    // Without a style there are no theme colours to ask for, so the curve is drawn in white.
    MDrawerToMBitmap drawer;
    drawer.targetBitmap = bitmap;
    drawer.SetClipRect(MRectT<int>(0, 0, W - 1, H - 1));
    paint(drawer, MColor(255, 255, 255, 255));
  }
}

void MSignalGeneratorEditor::OnContextMenu(MOnNotifyParams&) {
  auto* menu = new MMenu(nullptr, MString("SignalTypeMenu"));
  delete ContextMenu;
  ContextMenu = menu;
  menu->SetColumnCount(2);
  for (int i = 0; i < MSignalGenerator::ShapeCount; ++i) {
    // Icons are drawn on the first opening and reused afterwards, so they keep the colours of the
    // style in force at that time.
    if (!ShapeIcons[i]) DrawShapeIcon(i);
    // The shape index doubles as the item's result id. The commands below use 100 to 102, so the
    // number of shapes must not exceed 100.
    auto* item = new MMenuItem(MString(), -1, i);
    item->Content = MContent(MSignalGenerator::TypeNames[i], *ShapeIcons[i], MSide::Right);
    menu->AddItem(item);
  }
  menu->AddSeparator();
  menu->AddSeparator();
  menu->AddItem(new MMenuItem(MTranslated("Presets"), MTranslated("Shows preset manager window."),
                              MStdIcon::Presets, 100));
  menu->AddItem(new MMenuItem(MTranslated("Randomize"),
                              MTranslated("Generates random settings using presets."), MStdIcon::Randomize, 101));
  menu->AddItem(new MMenuItem(MTranslated("Normalize"), MTranslated("Normalize the shape?"),
                              Generator->Normalize ? MStdIcon::CheckBoxOn : MStdIcon::CheckBoxOff, 102));
  // The choice is handled when the menu closes, which is when the handler reads ResultID.
  menu->OnClose.Add(this, &MSignalGeneratorEditor::OnContextMenuHandler);
  menu->ShowModal(this);
}

void MSignalGeneratorEditor::OnContextMenuHandler(MOnNotifyParams& params) {
  auto* menu = dynamic_cast<MMenu*>(params.sender);
  if (!menu) return;
  int const id = menu->ResultID;
  MSignalGenerator& g = *Generator;
  // An id outside the shapes and the three commands, as after closing without a choice, changes
  // nothing.
  if (id >= 0 && id < MSignalGenerator::ShapeCount) {
    // The value object and the generator are both set: RenderAndNotify does not copy between them,
    // and a stale value object would undo the choice at the next tracker change.
    ShapeValue.Variable = static_cast<double>(id);
    g.Value = id;
    if (ParameterControls[0]) ParameterControls[0]->Actualise();
    RenderAndNotify();
  } else if (id == 100) {
    // This branch and the next do not notify here, because OnPresetLoad does so on the manager's
    // change event.
    g.PresetManager.SelectPreset(this);
  } else if (id == 101) {
    g.PresetManager.Randomize();
  } else if (id == 102) {
    g.Normalize = !g.Normalize;
    RenderAndNotify();
  }
}
