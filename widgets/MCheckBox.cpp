/*
 * Holds a tick state of 0, 1 or 2 and changes it on a mouse press or Space. Event calls Click,
 * which works out the next state and passes it to SetCheck; that clamps it, repaints and lets the
 * group turn the other boxes off. The change event is queued last, so its handlers find the whole
 * group settled. The group writes the members' states directly, because going through SetCheck
 * would call back into it.
 */
#include "widgets/MCheckBox.h"

#include <algorithm>

#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "gui/MControlLock.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "widgets/MReadInt.h"

namespace {

using E = MSystemEventParams;

// Forces a state into the range of the three pictures: -1 becomes 0 and 7 becomes 2.
char Clamped(int state) { return static_cast<char>(std::clamp(state, 0, 2)); }

}  // namespace

MCheckBox::MCheckBox(MControl* parent, MString const& id, MContent content, MTypeStorage<char, char> storage)
    : MControlContent(parent, id, content) {
  MApplyStorage(Check, storage);
  Check = Clamped(Check.Get());
  // The clamped starting state becomes the default, which SetDefaultState returns to unless a
  // definition sets another.
  DefaultState = Check.Get();
  ControlType = MControlType::CheckBox;
  Flags.HoverRepaint = true;
  LayoutRatio.y = 0;
  SetupSizes();
}

MCheckBox::~MCheckBox() = default;

char MCheckBox::GetCheck() const {
  MTreeLock lock(*this, 0);
  return Check.Get();
}

void MCheckBox::SetCheck(MTypeStorage<char, char> const& storage) {
  MTreeLock lock(*this, 1);
  bool changed = MApplyStorage(Check, storage);
  char const clamped = Clamped(Check.Get());
  // The storage may bring in a char outside 0..2, so the range is enforced after it is applied,
  // and a correction counts as a change.
  if (clamped != Check.Get()) {
    Check = clamped;
    changed = true;
  }
  if (!changed) return;
  Invalidate();
  // This also keeps a radio choice from being clicked off: clicking the selected box takes it from
  // 1 to 0, and SetSelected puts it back to 1.
  if (Group) Group->SetSelected(*this);
}

void MCheckBox::Click(int, int) {
  MTreeLock lock(*this, 1);
  char const state = Check.Get();
  // Three states cycle 0, 1, 2, 0. With two, any state other than 0 goes to 0, so a grayed box is
  // cleared by its first click.
  if (ThreeState)
    SetCheck(MTypeStorage<char, char>(static_cast<char>((state + 1) % 3)));
  else
    SetCheck(MTypeStorage<char, char>(static_cast<char>(state == 0 ? 1 : 0)));
  ExecuteOnChange();
}

MContent* MCheckBox::GetImage(int state) {
  if (state < 0 || state > 2) MThrow(0, "Invalid checkbox state to get image to.");
  MTreeLock lock(*this, 0);
  return HasImage[state] ? &Images[state] : nullptr;
}

void MCheckBox::SetDefaultState() {
  MTreeLock lock(*this, 1);
  Check = DefaultState;
}

int MCheckBox::Event(MSystemEventParams const& event) {
  if (event.type == E::LeftDown) {
    if (IsInside(MVector2DT<int>(event.x, event.y))) Click(event.x, event.y);
    return 1;
  }
  // Space alone ticks: Return belongs to the window's default button, as in every dialog.
  bool const toggleKey = event.key == E::KeyCodeSpace;
  if (event.type == E::KeyDown && toggleKey) {
    Click(event.x, event.y);
    return 1;
  }
  // The release is consumed as well, so the base class does not receive the second half of a key
  // press handled here.
  if (event.type == E::KeyUp && toggleKey) return 1;
  return MControlContent::Event(event);
}

int MCheckBox::GetCursor(MVector2DT<int> const&, MCursor**) { return MStdCursor::Link; }

void MCheckBox::LoadDefinition(MXmlItem& item) {
  MControlContent::LoadDefinition(item);
  MTreeLock lock(*this, 1);
  int value = 0;
  if (MReadInt(item, "threestate", value)) ThreeState = value == 1;
  if (MReadInt(item, "default", value)) DefaultState = Clamped(value);
  if (MReadInt(item, "check", value)) SetCheck(MTypeStorage<char, char>(Clamped(value)));
  if (MReadInt(item, "radiobutton", value)) RadioButton = value == 1;
}

bool MCheckBox::SaveState(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  MControlContent::SaveState(item);
  item.SetAttribute("check", static_cast<int>(Check.Get()));
  return true;
}

void MCheckBox::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControlContent::LoadState(item);
  // Preset to the default, so a state file without a "check" value restores that instead of
  // keeping the current tick.
  int value = DefaultState;
  MReadInt(item, "check", value);
  // A state file is user input: a state the painting cannot show is kept within 0..2.
  Check = Clamped(value);
}

void MCheckBoxGroup::Add(MCheckBox& box) {
  Members.Add(&box);
  box.Group = this;
  // Written directly, not through SetCheck, which would make the newcomer the selection and turn
  // off the box already chosen.
  if (Selected)
    box.Check = char(0);
  else if (box.Check.Get() != 0)
    Selected = &box;
}

void MCheckBoxGroup::SetSelected(MCheckBox& box) {
  for (int i = 0; i < Members.GetCount(); ++i) {
    MCheckBox& member = *Members[i];
    char const wanted = &member == &box ? 1 : 0;
    // Members already right are skipped. When B is ticked while A was on, B already holds 1 and
    // only A is written and repainted.
    if (member.Check.Get() == wanted) continue;
    member.Check = wanted;
    member.Invalidate();
  }
  Selected = &box;
}

MCheckBoxWithInfo::MCheckBoxWithInfo(MControl* parent, MString const& id, MString const& title, MString const& info,
                                     MTypeStorage<char, char> storage)
    : MCheckBox(parent, id, MContent(MString(), MContent::SingleLine), storage) {
  // The base class started with an empty single-line caption; this two-paragraph text takes its
  // place.
  MString const markup = MStringFormatter(MString("<b>{0}</b><p>{1}")).arg(title).arg(info);
  MContent content;
  content.Change().SetSTML(markup);
  SetContent(content);
  MLocker contentLock(ContentLock);
  Content.Change().placement = MAlignment::Left;
}
