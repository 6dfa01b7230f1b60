// The control core's builders of common control groups: the ok/cancel row, labelled editors and
// the gradient caption. They are members of MControl and MWindow but build widgets, so they live
// here; the control core never calls them.
#include "widgets/MControlBuilders.h"

#include "gui/MControlLock.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MValue.h"
#include "widgets/MButton.h"
#include "widgets/MKnob.h"
#include "widgets/MPanel.h"
#include "widgets/MTracker.h"
#include "widgets/MValueButton.h"

namespace {

// Text flags of a single-line text centred vertically.
constexpr char LabelAlignment = MContent::SingleLine;

MButton* AddBottomButton(MControl& owner, MLayout& row, char const* id, MStdIcon::Enum icon, MModalValue::Enum modal,
                         bool makeDefault) {
  auto* button = new MButton(&owner, MString(id), MContent(icon, 0));
  button->MinimalClientSize.y = 24;
  button->ModalValue = modal;
  if (makeDefault) button->SetDefault();
  row.Add(button);
  return button;
}

// No editor takes a value given away with an unknown mode: it is deleted rather than lost.
MControl* DropValue(MValue* value, char owned) {
  if (owned) delete value;
  return nullptr;
}

// Labelled editors go into the owner's last layout, or a new two-column grid of it.
MLayout* LastLayoutOrGrid(MControl& owner) {
  int const n = owner.Layouts.GetCount();
  return n > 0 ? owner.Layouts[n - 1] : new MLayoutGrid(&owner, 2, 0);
}

}  // namespace

void MControl::CreateBottomOkCancelButtons(int flag) {
  MTreeLock lock(*this, 1);
  auto* row = new MLayoutBottom(this);
  // First, so that the row takes its strip before every other layout.
  Layouts.Move(Layouts.GetCount() - 1, 0);
  // Both default buttons see the window's keys; "buttonok" is registered first and sees them first.
  AddBottomButton(*this, *row, "buttonok", MStdIcon::Ok, MModalValue::Ok, flag == 0);
  AddBottomButton(*this, *row, "buttoncancel", MStdIcon::Cancel, MModalValue::Cancel, flag == 0);
}

MLabel* MControl::CreateLabelForControl(MContent const& text, MControl* control) {
  MTreeLock lock(*this, 1);
  MLayout* grid = LastLayoutOrGrid(*this);
  MString labelId = control->ID;
  labelId << "Label";
  // An MLabel is placed left in its cell and never stretched.
  auto* label = new MLabel(this, labelId, text);
  grid->Add(label);
  control->LayoutRatio.x = 100;
  control->LinkedLabel = label;
  grid->Add(control);
  return label;
}

template <>
MStatic* MControl::CreateLabel<MStatic, MString>(MContent const& label, MString const& id, MString text) {
  auto* shown = new MStatic(this, id, MContent(text, LabelAlignment));
  CreateLabelForControl(label, shown);
  return shown;
}

template <>
MStatic* MControl::CreateLabel<MStatic, char const*>(MContent const& label, MString const& id, char const* text) {
  return CreateLabel<MStatic, MString>(label, id, MString(text));
}

template <>
MEdit* MControl::CreateLabel<MEdit>(MContent const& label, MString const& id) {
  auto* edit = new MEdit(this, id, MString(), 1);
  CreateLabelForControl(label, edit);
  return edit;
}

MControl* MControl::CreateLabelByMode(MEditorMode::Enum mode, MContent label, MString const& id, MValue* value,
                                      char owned) {
  // Trackers and value buttons are labelled as CreateLabelForTrackerOrButton labels them.
  if (mode != MEditorMode::Knobs) {
    if (mode != MEditorMode::Sliders && mode != MEditorMode::Buttons) return DropValue(value, owned);
    return CreateLabelForTrackerOrButton(mode, label, id, value, owned);
  }
  MTreeLock lock(*this, 1);
  auto* knob = new MKnob(this, id, value, owned);
  knob->SetLabelContent(label);
  MLayout* grid = LastLayoutOrGrid(*this);
  grid->Add(knob);
  grid->SetHSpan(knob, 2, 1);
  return knob;
}

MControl* MControl::CreateLabelForTrackerOrButton(MEditorMode::Enum mode, MContent label, MString const& id,
                                                  MValue* value, char owned) {
  MControlValue* editor = nullptr;
  switch (mode) {
    case MEditorMode::Sliders:
      editor = new MTracker(this, id, value, owned);
      break;
    case MEditorMode::Knobs:
    case MEditorMode::Buttons:
      editor = new MValueButton(this, id, value, owned);
      break;
    default:
      return DropValue(value, owned);
  }
  CreateLabelForControl(label, editor);
  return editor;
}

MPanelGradientBlack* MAddGradientCaption(MControl& window, MContent const& caption, int border) {
  auto* panel = new MPanelGradientBlack(&window, MString("gradient"), caption, 1);
  panel->SetFont(MStdFont::Large3);
  // As a system caption does, the band takes the window's width and never widens it: a long
  // name would carry the window past the screen.
  panel->Flags.IgnoreClientAreaWidth = true;
  (new MLayoutTop(&window))->Add(panel);
  window.CaptionType = MCaptionType::None;
  window.Flags.GradientCaption = true;
  new MLayoutOccupyBorder(&window, border, border, border, border);
  return panel;
}

void MWindow::CreateGradientCaption(MContent const& caption) {
  MTreeLock lock(*this, 1);
  MAddGradientCaption(*this, caption, 10);
}
