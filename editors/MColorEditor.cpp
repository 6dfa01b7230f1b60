/*
 * Edits one colour through channel trackers, hue, saturation and value trackers, a colour field,
 * swatches, hexadecimal text, the clipboard and presets. Whichever control changes, its handler
 * builds a colour and passes it to SetColor, which writes the storage and brings the other
 * controls into line. User edits then raise OnChange after the handler's lock is released, while
 * loading a definition or a state only sets the colour. GetColor reads the channel values rather
 * than the storage, so a tracker's new position counts before SetColor has stored it.
 */
#include "editors/MColorEditor.h"

#include <utility>

#include "core/MException.h"
#include "core/MTranslator.h"
#include "draw/MDrawer.h"
#include "editors/MEditorUnits.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlLock.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "io/MClipboard.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerTImpl.h"
#include "richtext/MContent.h"
#include "widgets/MEdit.h"
#include "widgets/MStatic.h"
#include "widgets/MTracker.h"

namespace {

MColor ColorEditorHsv(int h, int s, int v) {
  MColor c(255, 255, 255, 255);
  c.SetHSV(static_cast<unsigned char>(h), static_cast<unsigned char>(s), static_cast<unsigned char>(v));
  return c;
}

// Equal but for the case of ASCII letters.
bool ColorEditorSameText(MString const& a, MString const& b) {
  if (a.GetLength() != b.GetLength()) return false;
  // Works on character codes, so the result does not depend on the locale; 'a' (97) becomes 'A'
  // (65).
  auto upper = [](unsigned short c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned short>(c - 32) : c; };
  for (int i = 0; i < a.GetLength(); ++i)
    if (upper(a[i].code) != upper(b[i].code)) return false;
  return true;
}

// Eight hexadecimal digits: a colour with its alpha, nothing left to type.
bool ColorEditorIsWholeColor(MString const& text) {
  if (text.GetLength() != 8) return false;
  for (int i = 0; i < 8; ++i) {
    unsigned short const c = text[i].code;
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The hexadecimal edit: leaving it confirms its text as Enter does.
class MColorHexEdit : public MEdit {
public:
  explicit MColorHexEdit(MColorEditor& editor) : MEdit(&editor, MString("hex")), Editor(editor) {}
  int Event(MSystemEventParams const& event) override {
    // The base handles the event first, so the edit has finished its own focus work before its
    // text is read. The confirmation does not alter the result returned.
    int const handled = MEdit::Event(event);
    if (event.type == MSystemEventParams::FocusLost) {
      MOnNotifyParams params(this);
      Editor.OnHexConfirm(params);
    }
    return handled;
  }

private:
  MColorEditor& Editor;
};

// The order is that of ChannelValues. Each name serves as the tracker's id, the stem of its
// label's id and the text to translate, so changing one changes all three.
char const* const ColorEditorChannelNames[4] = {"Red", "Green", "Blue", "Alpha"};
// The order is that of HsvValues, and the position is also the number handed to the field as its
// fixed component.
char const* const ColorEditorHsvNames[3] = {"Hue", "Saturation", "Value"};

}  // namespace

// The sections run in layout order, and BuildField must precede BuildTrackers, which reads
// Field->Fixed.
MColorEditor::MColorEditor(MControl* parent, MString const& id, MColorStorage const& color)
    : MPanel(parent, id, 1),
      ChannelValues{{MTypeStorage<int, int>(255), 0, 255},
                    {MTypeStorage<int, int>(255), 0, 255},
                    {MTypeStorage<int, int>(255), 0, 255},
                    {MTypeStorage<int, int>(255), 0, 255}},
      HsvValues{{MTypeStorage<int, int>(255), 0, 255},
                {MTypeStorage<int, int>(255), 0, 255},
                {MTypeStorage<int, int>(255), 0, 255}},
      Storage(color) {
  for (MValueInt* v : {&ChannelValues[0], &ChannelValues[1], &ChannelValues[2], &ChannelValues[3], &HsvValues[0],
                       &HsvValues[1], &HsvValues[2]}) {
    // Hue is a byte like saturation and value, so all seven values can share the same range and
    // steps.
    v->Default = 128;
    v->SmallStep = 1;
    v->LargeStep = 10;
  }
  Flags.TabStop = false;
  // LoadState checks this flag too: while it is off, a saved colour is not applied.
  Flags.SaveSubControlState = false;
  BuildCaption();
  BuildSwatches();
  BuildField();
  BuildTrackers();
}

// ---- the constructor's sections ----

void MColorEditor::BuildCaption() {
  SetCaptionButtons(MSet<char>(CaptionButtons & ~8));

  // A further caption button of this kind needs only another row with its name, icon and handler.
  struct CaptionAction {
    char const* name;
    MStdIcon::Enum icon;
    void (MColorEditor::*handler)(MOnNotifyParams&);
  } const actions[] = {{"copy", MStdIcon::ClipboardCopy, &MColorEditor::OnCopy},
                       {"paste", MStdIcon::ClipboardPaste, &MColorEditor::OnPaste}};
  for (CaptionAction const& a : actions) {
    auto* button = new MCaptionButton();
    button->Name = MString(a.name);
    button->SetContent(MContent(a.icon, 0));
    button->OnItem.Add(this, a.handler);
    AddUserCaptionButton(button);
  }
  Presets.Initialize(*this, MString("mcolor"), nullptr);
  Presets.CreateCaptionButtons(this, 1);
  // LoadPreset raises no OnChange itself; listeners hear of a loaded preset through this link from
  // the manager's event.
  Presets.OnChange.Add(&OnChange, &MEvent<MOnNotifyParams>::OnEvent);
}

void MColorEditor::BuildSwatches() {
  auto* greys = new MLayoutTop(this);
  for (int j = 0; j <= 8; ++j) {
    // Integer division gives 0, 31, 63, 95, 127, 159, 191, 223 and 255, so both black and white
    // are included.
    auto const g = static_cast<unsigned char>(j * 255 / 8);
    greys->Add(AddSwatch(MColor(g, g, g, 255)));
  }
  // Each row fills 21 cells: ten fully saturated hues, one spacer and ten half saturated hues. The
  // four rows step the value down through 255, 191, 127 and 63.
  auto* palette = new MLayoutGrid(this, 21, 0);
  for (int r = 4; r >= 1; --r) {
    int const v = r * 255 / 4;
    for (int j = 2; j >= 1; --j) {
      int const s = j * 255 / 2;
      // The hues run 0, 25, 51 and so on up to 229. Dividing by 10 rather than 9 ends the row
      // before the hue circle closes, so its first colour is not repeated.
      for (int i = 0; i < 10; ++i) palette->Add(AddSwatch(ColorEditorHsv(i * 255 / 10, s, v)));
      if (j == 2) palette->Add(new MSpacer(this, MString("s"), MVector2DT<int>(20, 1)));
    }
  }}

void MColorEditor::BuildField() {
  new MLayoutOccupyBorder(this, 0, 10, 0, 0);
  Field = new MColorEditorField(this, MString("field"));
  (new MLayoutLeft(this))->Add(Field);
  Field->OnChange.Add(this, &MColorEditor::OnEditorChange);
}

void MColorEditor::BuildTrackers() {
  // Two columns make the order of the Add calls matter: a label or check box first, then its
  // tracker.
  auto* grid = new MLayoutGrid(this, 2, 0);
  auto addTracker = [&](MString const& name, MValueInt& value, void (MColorEditor::*handler)(MOnNotifyParams&)) {
    // The tracker is given the address of the value, so SetColor can write the value and then just
    // call Actualise on the tracker.
    auto* tracker = new MTracker(this, name, &value, 0);
    tracker->MinimalClientSize.x = 64;
    tracker->Flags.UseParentHelp = true;
    tracker->OnChange.Add(this, handler);
    Trackers.Add(tracker);
    grid->Add(tracker);
  };
  for (int i = 0; i < 4; ++i) {
    MString const name(ColorEditorChannelNames[i]);
    auto* label = new MLabel(this, MString::Printf("%slabel", ColorEditorChannelNames[i]),
                             MContent(MTranslated(ColorEditorChannelNames[i]), MContent::SingleLine));
    label->LayoutRatio = MVector2DT<int>(0, 0);
    label->LayoutPlacement = 1;
    grid->Add(label);
    addTracker(name, ChannelValues[i], &MColorEditor::OnTrackerChange);
  }
  for (int k = 0; k < 3; ++k) {
    MString const name(ColorEditorHsvNames[k]);
    // The box of the component the field already holds fixed starts checked, so boxes and field
    // agree from the beginning.
    auto* box = new MCheckBox(this, MString::Printf("%slabel", ColorEditorHsvNames[k]),
                              MContent(MTranslated(ColorEditorHsvNames[k]), MContent::SingleLine),
                              MTypeStorage<char, char>(char(k == Field->Fixed ? 1 : 0)));
    FixedGroup.Add(*box);
    // Slot 0 carries the component number, which ApplyFixedFromGroup reads back from whichever box
    // is selected.
    box->Properties.SetInt(0, k);
    box->LayoutRatio = MVector2DT<int>(0, 0);
    box->OnChange.Add(this, &MColorEditor::OnFixedChange);
    grid->Add(box);
    addTracker(name, HsvValues[k], &MColorEditor::OnHSVTrackerChange);
  }
  HexEdit = new MColorHexEdit(*this);
  CreateLabelForControl(MContent(MTranslated("Hex"), MContent::SingleLine), HexEdit);
  // Typing applies the text only once it is complete; Enter and leaving the edit also take shorter
  // text.
  HexEdit->OnChange.Add(this, &MColorEditor::OnHexTyped);
  HexEdit->OnEnter.Add(this, &MColorEditor::OnHexConfirm);
}

MColorEditor::~MColorEditor() {
  // The manager's Presets window goes while the editor it loads into is still whole.
  delete std::exchange(Presets.Window, nullptr);
  // The trackers are children and go with the panel; they must not outlive the values they show.
  DestroyControls(0);
  // The entries refer to controls that went with the children above.
  Trackers.Clear();
}

// The swatch carries its own colour, and one handler serves them all by reading it from the
// sender.
MColorButton* MColorEditor::AddSwatch(MColor color) {
  auto* button = new MColorButton(this, MString(), MColorStorage(color));
  button->MinimalClientSize.y = 32;
  button->SetControlType(MControlType::NoBackground);
  button->OnButtonClick.Add(this, &MColorEditor::OnColorButton);
  return button;
}

MColor MColorEditor::GetColor() {
  MTreeLock lock(*this, 0);
  auto byte = [](MValueInt const& v) { return static_cast<unsigned char>(v.Variable.Get()); };
  return MColor(byte(ChannelValues[0]), byte(ChannelValues[1]), byte(ChannelValues[2]), byte(ChannelValues[3]));
}

// Stores the colour and refreshes the trackers, the text and, when updateField is set, the field.
// It raises no OnChange, so callers that act for the user do that themselves.
void MColorEditor::SetColor(MColorStorage const& color, char updateField) {
  MTreeLock lock(*this, 1);
  MApplyStorage(Storage, color);
  MColor const c = Storage.Get();
  ChannelValues[0].Variable = c.red;
  ChannelValues[1].Variable = c.green;
  ChannelValues[2].Variable = c.blue;
  ChannelValues[3].Variable = c.alpha;
  unsigned char h, s, v;
  c.GetHSV(h, s, v);
  HsvValues[2].Variable = v;
  // Black has neither hue nor saturation, and a grey has no hue, so the last known ones are kept.
  // Pulling the value tracker down to 0 and up again thus returns to the same hue instead of a
  // grey.
  if (v != 0) {
    HsvValues[1].Variable = s;
    if (s != 0) HsvValues[0].Variable = h;
  }
  for (int i = 0; i < Trackers.GetCount(); ++i) Trackers[i]->Actualise();
  if (updateField) {
    // The field takes hue and saturation from the trackers, since a grey or black colour cannot
    // carry the ones kept above.
    Field->Hue = static_cast<unsigned char>(HsvValues[0].Variable.Get());
    Field->Saturation = static_cast<unsigned char>(HsvValues[1].Variable.Get());
    Field->Value = static_cast<unsigned char>(HsvValues[2].Variable.Get());
    Field->SetColor(c);
  }
  MString const hex = c.GetString();
  // A text that differs only in case is what the user typed: it stays.
  if (!ColorEditorSameText(HexEdit->GetText(), hex)) HexEdit->SetText(hex);
  Invalidate();
}

void MColorEditor::LoadDefinition(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::LoadDefinition(item);
  // A definition without the attribute leaves the colour as it is.
  if (item.HasAttribute(MString("color"))) SetColor(MColorStorage(MColor::ParseString(item.GetAttribute())), 1);
}

void MColorEditor::GetMinimalClientAreaSize(int& width, int& height) {
  width = MEditorStandardX(*this, 32);
  height = MEditorStandardY(*this, 32);
}

void MColorEditor::Paint(MDrawer& drawer) {
  MRectT<int> r = ClientRect;
  if (MStyle* style = GetEffectiveStyle()) style->ModifyClientPaintRect(*this, r);
  // Blending with the colour's own alpha lets the background show through a translucent colour.
  drawer.FillRectangle(r, GetColor(), MColorOp::AlphaBlend);
}

bool MColorEditor::SaveState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::SaveState(item);
  item.SetAttribute(MString("color"), GetColor().GetString());
  return true;
}

void MColorEditor::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::LoadState(item);
  if (!Flags.SaveSubControlState) return;
  // The current colour is the fallback, so a state without the attribute changes nothing.
  SetColor(MColorStorage(MColor::ParseString(item.GetAttribute(MString("color"), GetColor().GetString()))), 1);
  // The check boxes may have been restored by the base call, so the field has to be told which
  // component is fixed.
  ApplyFixedFromGroup();
}

void MColorEditor::ApplyFixedFromGroup() {
  MCheckBox* checked = FixedGroup.GetSelected();
  int fixed = 0;
  // With no box selected, or no number stored on it, the field keeps its present fixed component.
  if (checked && checked->Properties.GetInt(0, fixed)) Field->SetFixed(fixed);
}

// ---- handlers ----

void MColorEditor::OnColorButton(MOnNotifyParams& params) {
  auto* button = dynamic_cast<MColorButton*>(params.sender);
  if (!button) return;
  SetColor(MColorStorage(button->GetColor()), 1);
  ExecuteOnChange();
}

void MColorEditor::OnEditorChange(MOnNotifyParams&) {
  {
    MTreeLock lock(*this, 1);
    // These are set before SetColor so that, when the field's colour is grey or black, the hue and
    // saturation kept there are the field's own.
    HsvValues[0].Variable = Field->Hue;
    HsvValues[1].Variable = Field->Saturation;
    HsvValues[2].Variable = Field->Value;
    MColor c = Field->GetColor();
    // Moving in the field does not touch transparency: the stored alpha replaces the one in the
    // field's colour.
    c.alpha = Storage.Get().alpha;
    // The field is the source here, so it is not written back to.
    SetColor(MColorStorage(c), 0);
  }
  // The inner scope has ended, so listeners run without the lock this handler took.
  ExecuteOnChange();
}

void MColorEditor::OnTrackerChange(MOnNotifyParams&) {
  {
    MTreeLock lock(*this, 1);
    // The tracker has already changed its entry in ChannelValues; GetColor collects it and
    // SetColor passes it on to the storage and the other controls.
    SetColor(MColorStorage(GetColor()), 1);
  }
  ExecuteOnChange();
}

void MColorEditor::OnHSVTrackerChange(MOnNotifyParams&) {
  {
    MTreeLock lock(*this, 1);
    // Starting from the current colour carries its alpha over, as the three trackers give none.
    MColor c = GetColor();
    c.SetHSV(static_cast<unsigned char>(HsvValues[0].Variable.Get()),
             static_cast<unsigned char>(HsvValues[1].Variable.Get()),
             static_cast<unsigned char>(HsvValues[2].Variable.Get()));
    SetColor(MColorStorage(c), 1);
  }
  ExecuteOnChange();
}

void MColorEditor::OnFixedChange(MOnNotifyParams&) {
  MTreeLock lock(*this, 1);
  ApplyFixedFromGroup();
}

void MColorEditor::OnHexChange(MOnNotifyParams&) {
  {
    MTreeLock lock(*this, 1);
    SetColor(MColorStorage(MColor::ParseString(HexEdit->GetText())), 1);
  }
  ExecuteOnChange();
}

// An unfinished text such as "FF80" is left alone; applying it would let SetColor replace the text
// under the user's typing.
void MColorEditor::OnHexTyped(MOnNotifyParams& params) {
  if (ColorEditorIsWholeColor(HexEdit->GetText())) OnHexChange(params);
}

// Enter followed by leaving the edit gets here twice; the comparison keeps the second call from
// raising OnChange again.
void MColorEditor::OnHexConfirm(MOnNotifyParams& params) {
  // A text that already shows the colour has nothing to apply.
  if (!ColorEditorSameText(HexEdit->GetText(), GetColor().GetString())) OnHexChange(params);
}

void MColorEditor::OnCopy(MOnNotifyParams&) {
  try {
    MXmlItem item;
    item.SetName(MString("MColor"));
    item.SetValue(GetColor().GetString());
    MClipboard::Set(MString(ColorFlavor), item);
  } catch (...) {
    // Copying is a convenience: a clipboard that refuses leaves nothing to repair.
  }
}

void MColorEditor::OnPaste(MOnNotifyParams&) {
  try {
    MXmlItem item;
    MClipboard::Get(MString(ColorFlavor), item);
    // The lock is taken only after the clipboard has answered, and it ends with the try block,
    // before OnChange is raised.
    MTreeLock lock(*this, 1);
    SetColor(MColorStorage(MColor::ParseString(item.GetValue())), 1);
  } catch (...) {
    // No colour on the clipboard, or none readable: the editor stays as it is.
    return;
  }
  ExecuteOnChange();
}

// ---- presets ----

bool MColorEditor::SavePreset(MXmlItem& preset, int, MControl*, char) {
  preset.SetAttribute(MString("value"), GetColor().GetString());
  return true;
}

// Sets the colour without raising OnChange, which follows from the manager's own event.
bool MColorEditor::LoadPreset(MXmlItem& preset, MControl*) {
  SetColor(MColorStorage(MColor::ParseString(preset.GetAttribute(MString("value"), MString()))), 1);
  return true;
}

bool MColorEditor::GetPresetContent(MXmlItem& preset, MContent& content, MControl*) {
  // The bitmap is handed over to the content by SetOwnedBitmap, so it is not deleted here.
  auto* swatch = new MBitmap(MVector2DT<int>(MEditorStandardX(*this, 48), MEditorStandardY(*this, 24)));
  swatch->Fill(MColor::ParseString(preset.GetAttribute(MString("value"), MString())));
  content.Change().SetOwnedBitmap(swatch);
  return true;
}

// Instantiates the manager for this editor here, where the template bodies from
// MPresetManagerTImpl.h are included.
template class MPresetManagerT<MColorEditor>;
