/*
 * Edits a step sequence in place: the controls write straight into the owner's count and levels
 * and, with a generator, into its shapes, quantisation and base switch. The constructor copies
 * levels, count and shapes before building any control, and OnCancel writes those copies back.
 * Handlers that alter the axes go through ActualiseAxisRenderer, which derives labels, base and
 * range from the current model. Because the window is its own graph layer, the graph editor calls
 * back into Paint, which draws either the generator's rendering or the inherited bars. Presets
 * pass through SavePreset and LoadPreset, the latter repairing what it read before listeners are
 * told.
 */
#include "core/MError.h"
#include "editors/MStepSequencerEditor.h"

#include <algorithm>
#include <cmath>

#include "core/MEmptyClass.h"
#include "core/MLocale.h"
#include "core/MRand.h"
#include "core/MTranslator.h"
#include "draw/MBitmap.h"
#include "draw/MClipRect.h"
#include "draw/MDrawerUsingStyle.h"
#include "editors/MBarGraphImpl.h"
#include "editors/MGraphEditor.h"
#include "editors/MSignalGeneratorEditor.h"
#include "generators/MSignalGenerator.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MPresetBaseT.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerTImpl.h"
#include "presets/MXmlStore.h"
#include "richtext/MContent.h"
#include "widgets/MButton.h"
#include "widgets/MPanel.h"
#include "widgets/MZoomer.h"

// Instantiates the bar graph's members here, where MBarGraphImpl.h provides their bodies.
template class MBarGraph<MStepSequencerGraphBase>;

namespace {


// A step shape of the table: shapes outside it read as the flat step.
char StepSequencerSafeShape(int shape) {
  // Valid shapes pass unchanged; -1 or StepShapeCount itself gives 0. The range check comes before
  // the narrowing to char, so a large int cannot wrap round into a valid shape.
  return shape >= 0 && shape < MSignalGenerator::StepShapeCount ? char(shape) : 0;
}

}  // namespace

// A step outside the array is ignored. The shape is written only while a type button is selected,
// so with SelectedType at -1 an edit changes the level and leaves the step's shape alone.
void MStepSequencerGraphBase::SetItem(int step, double level) {
  if (step < 0 || step >= MSignalGenerator::MaxSteps) return;
  if (Generator && SelectedType >= 0) {
    Generator->StepTypes[step] = StepSequencerSafeShape(SelectedType);
    if (GeneratorEditor)
      GeneratorEditor->OnStepTypeChange.Execute(MEventProcessor::Global, MOnItemParams<int>(this, step));
  }
  Values[step] = static_cast<float>(level);
}

MStepSequencerEditor::MStepSequencerEditor(MString const& id, MString const& caption, int& count,
                                           MArray<float, 32>* values, MEditorMode::Enum mode,
                                           MSignalGenerator* generator, MSignalGeneratorEditor* generatorEditor)
    : MWindow(nullptr, id, caption, 1),
      CountValue(MTypeStorage<int, int>(&count), 2, 32),
      QuantizationValue(MTypeStorage<int, int>(1), 1, 100) {
  // Must come before the body reads values->items below.
  if (!values) MThrow(0, "The step sequencer needs the step values.");
  // A quantisation of 1 means no quantisation, so the control shows it as "Off".
  QuantizationValue.SpecialValue = 1;
  QuantizationValue.SpecialText = MTranslated("Off");
  MControl::Flags.SaveSubControlState = false;
  SetCaptionType(MCaptionType::Normal);
  SetCaptionButtons(MSet<char>(0x08));  // help only

  Generator = generator;
  GeneratorEditor = generatorEditor;
  Count = &count;
  Values = values->items;
  ValueArray = values;
  // The state Cancel returns to. All 32 slots are copied, not just the steps in use, because
  // raising the count in the window makes later slots editable.
  SavedCount = count;
  std::copy(values->items, values->items + MaxSteps, SavedValues);
  if (generator) std::copy(generator->StepTypes.items, generator->StepTypes.items + MaxSteps, SavedTypes);
  MinValue = -1.0;
  MaxValue = 1.0;
  BaseValue = 0.0;
  // Forwards bar edits to the window's own change event, so listeners need only OnChange.
  OnItemChange.Add(&OnChange, &MEvent<MOnNotifyParams>::OnEvent);

  if (generator) {
    // The switch is a bool holding 0 or 1; the button writes nothing else into it.
    auto* base = new MCaptionButton(MString("StepBaseLowest"), MContent(MTranslated("Base on 0%")), 1,
                                    MTypeStorage<char, char>(reinterpret_cast<char*>(&generator->StepBaseLowest)));
    base->OnItem.Add(this, &MStepSequencerEditor::OnStepBaseLowest);
    AddUserCaptionButton(base);
  }

  GraphEditor = new MGraphEditor(this, MString("graph"));
  // The window adds itself as the layer, so Paint with a graph editor argument draws the sequence.
  GraphEditor->AddGraph(*this, 1);
  GraphEditor->MinimalClientSize = MVector2DT<int>(300, 200);
  GraphEditor->Set(MGraphEditor::ZoomX, false);
  GraphEditor->Set(MGraphEditor::ZoomY, false);
  for (MZoomer* zoomer : {GraphEditor->ZoomerX, GraphEditor->ZoomerY})
    if (zoomer) zoomer->SetVisible(0);
  GraphEditor->GridDivisionsX = 0;
  SetClientLayout(GraphEditor);

  OkCancel.Create(*this, 1);
  OkCancel.Ok->SetDefault();
  OkCancel.Cancel->OnButtonClick.Add(this, &MStepSequencerEditor::OnCancel);

  Presets.Initialize(*this, MString("MStepSequence"), nullptr);
  Presets.CreateCaptionButtons(this, 1);

  if (generator) CreateTypePanel();
  CreateSettings(mode);
  // Has to follow CreateSettings, which binds QuantizationValue to the generator; run earlier, it
  // would build the y axis from the initial value 1.
  ActualiseAxisRenderer();
}

MStepSequencerEditor::~MStepSequencerEditor() {
  // The controls go before the values, icons and renderers they show.
  DestroyControls(0);
  for (MBitmap*& icon : TypeIcons) {
    delete icon;
    icon = nullptr;
  }
}

// The count belongs to the owner and may hold anything, so it is limited to 0..32 here before it
// bounds loops over the step arrays. A null Count gives 0.
int MStepSequencerEditor::Steps() const {
  int const n = Count ? *Count : 0;
  return std::clamp(n, 0, MaxSteps);
}

// The caller owns the returned bitmap. Without a style the bitmap is created but nothing is
// painted on it.
MBitmap* MStepSequencerEditor::CreateTypeIcon(MControl& control, int type) {
  MStyle* style = control.GetEffectiveStyle();
  auto* icon = new MBitmap();
  icon->Create(MVector2DT<int>(IconSize, IconSize));
  if (!style) return icon;
  MDrawerUsingStyle<MDrawerToMBitmap> drawer(control, *style);
  drawer.targetBitmap = icon;
  drawer.SetClipRect(MRectT<int>(0, 0, IconSize - 1, IconSize - 1));
  MColor c = drawer.GetColor(MStdColor::Shape);
  c.alpha = 255;
  MColor e = style->GetColor(MStdColor::Shape, &control, 0);
  e.SetMostDifferentBrightness();
  // Alpha 0 keeps the background transparent while still carrying the line's colour channels.
  icon->Fill(MColor(c.red, c.green, c.blue, 0));
  float const* shape = MSignalGenerator::StepSequencerShapes + type * MSignalGenerator::StepShapeSize;
  MPolygonT<MVector2DT<double>> line;
  // The outline starts and ends in the bottom corners, so the shape is drawn standing on the
  // icon's lower edge.
  line.Add(MVector2DT<double>(0, IconSize - 1));
  for (int i = 0; i < IconSize; ++i) {
    // Picks one table sample per icon column; multiplying before dividing spreads the 32 columns
    // over the whole shape.
    double const s = shape[i * MSignalGenerator::StepShapeSize / IconSize];
    float const h = static_cast<float>(s * (IconSize - 1));
    // A sample of 1 gives h = 31 and end = 0, a full column; a sample of 0 gives end = 31, a
    // single pixel on the bottom row. The min and max below keep the rectangle's corners ordered
    // if a sample is negative.
    int const end = static_cast<int>((IconSize - 1) - h);
    drawer.FillRectangle(MRectT<int>(i, std::min(IconSize - 1, end), i, std::max(IconSize - 1, end)), e,
                         MColorOp::Overlay);
    line.Add(MVector2DT<double>(i, (IconSize - 1) - (IconSize - 1) * s));
  }
  line.Add(MVector2DT<double>(IconSize - 1, IconSize - 1));
  MDrawer::LineParams params;
  params.color = c;
  params.op = MColorOp::Overlay;
  params.width = 1;
  drawer.PolyLineF(line, params, MVector2DT<int>(0, 0));
  return icon;
}

// Shape 0 sits alone in the top row and the other 36 fill a grid of four columns. The grid is
// created at t == 1, after the first button, and takes the buttons from there on.
void MStepSequencerEditor::CreateTypePanel() {
  auto* panel = new MContainer(this, MString("Types"));
  (new MLayoutLeft(this))->Add(panel);
  auto* first = new MLayoutTop(panel);
  MLayoutGrid* grid = nullptr;
  for (int t = 0; t < ShapeCount; ++t) {
    if (!TypeIcons[t]) TypeIcons[t] = CreateTypeIcon(*this, t);
    if (t == 1) grid = new MLayoutGrid(panel, 4, 0);
    auto* button = new MButton(panel, MString::Printf("Type%d", t), MContent(*TypeIcons[t], MContent::SingleLine));
    // The buttons share SelectedType as their storage, so they act as one choice: switching button
    // 5 on stores 5, and switching it off again stores -1, meaning no shape.
    button->Switchable = true;
    button->Unswitchable = true;
    button->SetSwitchedValue(t);
    button->SetUnswitchedValue(-1);
    button->SetValueStorage(&SelectedType);
    button->OnButtonClick.Add(this, &MStepSequencerEditor::OnTypeClick);
    if (t == 0)
      first->Add(button);
    else
      grid->Add(button);
  }
}

// A negative mode falls back to the application-wide editor mode. Without a generator only the
// step count is offered, and the quantisation keeps its initial value of 1.
void MStepSequencerEditor::CreateSettings(MEditorMode::Enum mode) {
  if (mode < 0) mode = MWindows::EditorMode;
  new MLayoutGrid(this, Generator ? 4 : 2, 0);
  CountControl =
      CreateLabelByMode(mode, MContent(MTranslated("Number of steps")), MString("Count"), &CountValue, 0);
  if (CountControl) CountControl->OnChange.Add(this, &MStepSequencerEditor::OnCountChange);
  if (!Generator) return;
  // From here on the value lives in the generator's StepQuantization, so it must be bound before
  // the control that shows it is created.
  QuantizationValue.Variable = MTypeStorage<int, int>(&Generator->StepQuantization);
  QuantizationControl = CreateLabelByMode(mode, MContent(MTranslated("Quantization")), MString("Quantization"),
                                          &QuantizationValue, 0);
  if (QuantizationControl) QuantizationControl->OnChange.Add(this, &MStepSequencerEditor::OnQuantizationChange);
  new MLayoutOccupyBorder(this, 0, 8, 0, 0);
  auto* row = new MLayoutTop(this);
  struct RandomButton {
    char const* id;
    char const* text;
    char const* help;
    void (MStepSequencerEditor::*click)(MOnClickParams&);
  } const buttons[] = {
      {"RandomValues", "Random values",
       "<name><img icon=randomize> Random values button</name> generates random sequence of values, but keeps the "
       "shape of each step.",
       &MStepSequencerEditor::OnRandomValues},
      {"RandomShapes", "Random shapes",
       "<name><img icon=randomize> Random shapes button</name> generates random sequence of shapes, but keeps the "
       "values of each step.",
       &MStepSequencerEditor::OnRandomTypes},
  };
  // Each table row supplies a button's id, texts and handler; another random action needs only a
  // new row and a matching member function.
  for (RandomButton const& b : buttons) {
    auto* button =
        new MButton(this, MString(b.id), MContent(MTranslated(b.text), MStdIcon::Randomize, MSide::Right));
    button->SetHelpMessage(MTranslated(b.help));
    button->OnButtonClick.Add(this, b.click);
    row->Add(button);
  }
}

void MStepSequencerEditor::ActualiseAxisRenderer() {
  if (!GraphEditor) return;
  // The axis is detached while its labels are rebuilt and attached again below.
  GraphEditor->AxisX = nullptr;
  XAxis.Clear();
  int const n = Count ? *Count : 0;
  if (n >= 0) {
    // Labels mark step boundaries, so there is one more than there are steps: a count of 4 puts 1
    // to 5 at 0, 0.25, 0.5, 0.75 and 1. A count of 0 gives a single label at 0 and avoids the
    // division.
    for (int i = 0; i <= n; ++i) XAxis.Add(n > 0 ? double(i) / n : 0.0, MContent(MString::Printf("%d", i + 1), MContent::SingleLine));
  }
  GraphEditor->AxisX = &XAxis;
  GraphEditor->AxisY = nullptr;
  // The switch selects base and percentage labels together: set, the base is -1 and the labels run
  // from 0 to 100; clear, the base is 0 and they run from -100 to 100.
  bool const lowest = Generator && Generator->StepBaseLowest;
  BaseValue = lowest ? -1.0 : 0.0;
  GraphEditor->RangeY.min = lowest ? 0.0 : -1.0;
  GraphEditor->RangeY.max = 1.0;
  int const q = QuantizationValue.Variable.Get();
  QuantizationSteps = q;
  // With q = 5 the labels 0 to 4 sit at 0, 0.25, 0.5, 0.75 and 1. A q of 1 has to take the other
  // branch, since q - 1 would be a zero divisor.
  if (q > 1) {
    YAxisSteps.Clear();
    YAxisSteps.ShowMarks = true;
    for (int i = 0; i < q; ++i) YAxisSteps.Add(double(i) / (q - 1), MContent(MString::Printf("%d", i), MContent::SingleLine));
    GraphEditor->AxisY = &YAxisSteps;
  } else {
    YAxisPercents.Initialize(lowest ? 0 : -100, 100, 20);
    GraphEditor->AxisY = &YAxisPercents;
  }
  GraphEditor->Invalidate();
}

void MStepSequencerEditor::Paint(MGraphEditor& editor, MDrawer& drawer) {
  if (!Generator) {
    MBarGraph<MStepSequencerGraphBase>::Paint(editor, drawer);
    return;
  }
  // Rendered anew on each paint, so edits to levels, shapes or quantisation show up without any
  // cached state to invalidate.
  Generator->RenderStepSequencer(RenderBuffer, 1.0);
  MClipRect clip(drawer);
  clip.Set(editor.Field, 1);
  if (clip.Empty) return;
  MRectT<int> const area = drawer.GetClipRect();
  int const L = editor.Field.left, T = editor.Field.top, R = editor.Field.right, B = editor.Field.bottom;
  double const vy0 = editor.ViewY.min, vy1 = editor.ViewY.max;
  // An empty view range would make the divisions below divide by zero.
  if (!(vy1 - vy0 != 0)) return;
  MColor const color = GetColorValue(editor, drawer);
  int const baseline = static_cast<int>(MGraph::RoundHalfUp(B - (B - T) * (BaseValue - vy0) / (vy1 - vy0)));
  RenderPoints.Clear();
  int previous = -1;
  for (int x = area.left; x <= area.right; ++x) {
    // Maps the pixel to a sample: in a field 1024 pixels wide, the pixel 10 to the right of L
    // reads sample 80. The product is widened to 64 bits before the division, and the clamp below
    // covers clip pixels outside the field.
    int const idx = static_cast<int>((static_cast<long long>(x - L) * RenderSize) / (R - L + 1));
    int const at = std::clamp(idx, 0, RenderSize - 1);
    float v;
    if (previous < 0) {
      v = RenderBuffer[at];
    } else if (at > previous) {
      // Takes the highest sample since the previous pixel, so a narrow peak between two pixels
      // still shows: going from 80 to 88 it looks at samples 81 to 88.
      v = RenderBuffer[previous + 1];
      for (int k = previous + 2; k <= at; ++k) v = std::max(v, RenderBuffer[k]);
    } else {
      v = 0;
    }
    previous = at;
    v = std::min(v, 1.0f);
    // Converts a level to the 0..1 scale: -1 gives 0, 0 gives 0.5 and 1 gives 1. Anything below -1
    // is held at 0, as anything above 1 was limited to 1 just before.
    double const mapped = v < -1 ? 0.0 : (v + 1) / 2;
    RenderPoints.Add(MVector2DT<double>(x, B - (B - T) * (mapped - vy0) / (vy1 - vy0)));
  }
  MColor fill = color;
  fill.alpha = static_cast<unsigned char>(((fill.alpha + 1) * 100) / 256);
  drawer.PaintHorizontalGraph(RenderPoints, baseline, fill, MColorOp::AlphaBlend, MVector2DT<int>(0, 0));
  MDrawer::LineParams params;
  params.color = color;
  params.op = MColorOp::AlphaBlend;
  params.width = 2;
  drawer.PaintHorizontalPolyLine(RenderPoints, params, MVector2DT<int>(0, 0));
}

bool MStepSequencerEditor::SavePreset(MXmlItem& preset, int index, MControl* parent, char silent) {
  if (!MPresetBaseT<MEmptyClass>::SavePreset(preset, index, parent, silent)) return false;
  preset.SetAttribute(MString("Count"), Count ? *Count : 0);
  int const q = QuantizationValue.Variable.Get();
  // The default of 1 is expressed by absence. Deleting matters when the item already carries a
  // value from an earlier save, which LoadPreset would otherwise pick up.
  if (q != 1)
    preset.SetAttribute(MString("Quantization"), q);
  else
    preset.DeleteAttribute(MString("Quantization"));
  // The flag 1 makes the store write into the item; LoadPreset runs the same calls with 0 to read,
  // so names and order must stay matched between the two.
  MXmlStore store(1, preset);
  store.StoreArrayOfTypes(*ValueArray, MString("Item"), 0);
  if (Generator) store.StoreArrayOfTypesWithCount(Generator->StepTypes, Steps(), MString("Types"), 0, char(0));
  return true;
}

// The count is read first because Steps() then limits how many shapes are read. A preset without a
// count keeps the current one, while one without quantisation resets it to 1. Counts are clamped
// before narrowing, so 0 becomes 2 and 99 becomes 32.
bool MStepSequencerEditor::LoadPreset(MXmlItem& preset, MControl*) {
  MString const countKey("Count");
  if (preset.HasAttribute(countKey) && Count)
    *Count = static_cast<int>(
        std::clamp<long long>(MLocale::StringToInteger(preset.GetAttribute(countKey, MString()), 10), 2, MaxSteps));
  MString const quantizationKey("Quantization");
  long long q = 1;
  if (preset.HasAttribute(quantizationKey))
    q = MLocale::StringToInteger(preset.GetAttribute(quantizationKey, MString()), 10);
  // The y labels run from 0 to q - 1: an unbounded q would build an unbounded label list.
  QuantizationValue.Variable = static_cast<int>(std::clamp<long long>(q, 1, 100));
  MXmlStore store(0, preset);
  store.StoreArrayOfTypes(*ValueArray, MString("Item"), 0);
  if (Generator) store.StoreArrayOfTypesWithCount(Generator->StepTypes, Steps(), MString("Types"), 0, char(0));
  // Has to run before the change event, so that listeners never receive a level that is not finite
  // or a shape outside the table.
  KeepLoadedValuesSafe();
  ExecuteOnChange();
  ActualiseAxisRenderer();
  if (CountControl) CountControl->Actualise();
  if (GraphEditor) GraphEditor->Invalidate();
  return true;
}

// Checks all 32 slots rather than the steps in use, as a later increase of the count brings the
// rest into play. Only finiteness is enforced: a finite level beyond -1..1 is kept.
void MStepSequencerEditor::KeepLoadedValuesSafe() {
  // Levels reach the renderer and the bars' rows; a level that is not finite reads as absent.
  for (int i = 0; i < MaxSteps; ++i)
    if (!std::isfinite(Values[i])) Values[i] = 0.0f;
  if (Generator)
    for (int i = 0; i < MaxSteps; ++i)
      Generator->StepTypes[i] = StepSequencerSafeShape(static_cast<signed char>(Generator->StepTypes[i]));
}

// Relies on the button having stored the new state already, since ActualiseAxisRenderer reads
// StepBaseLowest from the generator.
void MStepSequencerEditor::OnStepBaseLowest(MOnItemParams<MCaptionButton*>&) {
  ActualiseAxisRenderer();
  GraphEditor->Invalidate();
  ExecuteOnChange();
}

// The change event comes after all the copies, so listeners see the restored state as a whole.
void MStepSequencerEditor::OnCancel(MOnClickParams&) {
  std::copy(SavedValues, SavedValues + MaxSteps, Values);
  if (Count) *Count = SavedCount;
  if (Generator) std::copy(SavedTypes, SavedTypes + MaxSteps, Generator->StepTypes.items);
  ExecuteOnChange();
}

// Selecting a shape alters no step by itself; it only decides what SetItem writes on the next bar
// edit, hence no change event.
void MStepSequencerEditor::OnTypeClick(MOnClickParams&) { Invalidate(); }

void MStepSequencerEditor::OnCountChange(MOnNotifyParams&) {
  ActualiseAxisRenderer();
  GraphEditor->Invalidate();
  ExecuteOnChange();
}

// Refreshes the labels and QuantizationSteps; levels already set are not moved to the new grid.
void MStepSequencerEditor::OnQuantizationChange(MOnNotifyParams&) {
  ActualiseAxisRenderer();
  GraphEditor->Invalidate();
}

// Rewrites only the steps in use; shapes and later slots stay as they are.
void MStepSequencerEditor::OnRandomValues(MOnClickParams&) {
  int const q = QuantizationValue.Variable.Get();
  int const n = Steps();
  for (int i = 0; i < n; ++i) {
    int const r = static_cast<int>((MRand::Next() >> 16) & 0x7FFF);
    if (q >= 2) {
      // Picks one of q evenly spaced levels. With q = 5 and r = 10000, b is about 1.22, k is 1 and
      // the level is 1 * 2 / 4 - 1 = -0.5. Rounding gives the two outermost levels about half the
      // chance of an inner one.
      double const b = r / 32767.0 * (q - 1);
      double const k = MGraph::RoundHalfUp(b);
      Values[i] = static_cast<float>(k * 2 / (q - 1) - 1);
    } else {
      // Without quantisation r = 0 gives just above -1, r = 16383 gives 0 and r = 32767 gives
      // exactly 1.
      Values[i] = static_cast<float>((r - 16383) / 16384.0);
    }
  }
  GraphEditor->Invalidate();
  ExecuteOnChange();
}

void MStepSequencerEditor::OnRandomTypes(MOnClickParams&) {
  if (!Generator) return;
  int const n = Steps();
  for (int i = 0; i < n; ++i) Generator->StepTypes[i] = static_cast<char>((MRand::Next() >> 16) % ShapeCount);
  GraphEditor->Invalidate();
  ExecuteOnChange();
}

// Pairs with the extern template declaration in the header: other sources link to this
// instantiation instead of generating their own.
template class MPresetManagerT<MStepSequencerEditor>;
