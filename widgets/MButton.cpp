/*
 * Turns mouse and key records into the pushed look and, on release, into a click. Event and
 * HandlePushKey keep PushedByMouse and PushedByKey up to date and call the virtual Push, Unpush,
 * PushKey or UnpushKey; a plain button reaches Click from the two release hooks, while the
 * repeating one clicks from its press hooks and its timer. Click flips the switch state first, so
 * handlers of the queued events find the new state. Methods call one another with the tree lock
 * already held and so rely on it being re-entrant. Where the content lock is needed too, the tree
 * lock is taken first.
 */
#include "widgets/MButton.h"

#include <algorithm>

#include "core/MEventBase.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "gui/MEventLoop.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "widgets/MReadInt.h"

namespace {

using E = MSystemEventParams;

struct PresetRow {
  char const* caption;
  MStdIcon::Enum icon;
  MModalValue::Enum modal;
};

// Indexed directly by Preset::Enum, so the rows must keep that enum's order: Preset::Close is 2
// and picks the third row, with the Cancel icon and modal value. A preset added at the end needs a
// row here and a wider range test in the constructor.
constexpr PresetRow Presets[] = {
    {"Ok", MStdIcon::Ok, MModalValue::Ok},          {"Cancel", MStdIcon::Cancel, MModalValue::Cancel},
    {"Close", MStdIcon::Cancel, MModalValue::Cancel}, {"Yes", MStdIcon::Ok, MModalValue::Yes},
    {"No", MStdIcon::Cancel, MModalValue::No},       {"Process", MStdIcon::Process, MModalValue::None},
};

// Return, or for the focused button also Space, as every desktop presses a focused button.
bool IsPushKey(MSystemEventParams const& event, std::uint32_t type, bool focused) {
  // Without focus the test narrows to Return, so a default button reached through PostEvent
  // ignores a Space typed in another control.
  return event.type == type && (event.key == E::KeyCodeReturn || (focused && event.key == E::KeyCodeSpace));
}

}  // namespace

MButton::MButton(MControl* parent, MString const& id, Preset::Enum preset) : MControlContent(parent, id) {
  // Must come before the preset is applied: Init resets ModalValue to None and would undo the
  // row's value.
  Init();
  // A value outside the table sets neither caption nor modal value, instead of indexing past the
  // rows.
  bool const known = preset >= Preset::Ok && preset <= Preset::Process;
  if (known) {
    PresetRow const& row = Presets[preset];
    MString const caption = MTranslated(row.caption);
    Content = MContent(caption, row.icon, MSide::Left);
    ModalValue = row.modal;
  }
  InitContent(Content);
  MinimalClientSize.y = std::max(MinimalClientSize.y, 24);
  // Init measured the button before it had its caption and minimum height, so the sizes are worked
  // out again.
  SetupSizes();
}

MButton::MButton(MControl* parent, MString const& id, MContent const& content,
                 MHandler<MOnClickParams, MEventTarget, MHandlerNoAdditionals> handler)
    : MControlContent(parent, id, content) {
  Init();
  // The default argument has no target, and such a handler is not registered.
  if (handler.target) OnButtonClick.AddHandler(handler);
  InitContent(Content);
}

MButton::~MButton() = default;

void MButton::Init() {
  Switchable = Unswitchable = ShowSwitchedContent = Default = false;
  PushedByMouse = PushedByKey = NoPushedLook = false;
  SwitchStorage = MTypeStorage<char, char>(char(0));
  ValueStorage = nullptr;
  SwitchedValue = 0;
  UnswitchedValue = -1;
  BackgroundColor = MStdColor::Shape;
  ModalValue = MModalValue::None;
  Flags.HoverRepaint = true;
  ControlType = MControlType::Button;
  SetupSizes();
}

void MButton::InitContent(MContent& content) {
  MContentData& data = content.Change();
  data.placement = MAlignment::Center;
}

MContent& MButton::ShownContent() {
  if (ShowSwitchedContent && SwitchStorage.Get() != 0) return SwitchedContent;
  return Content;
}

// Returns by value, so the caller's caption stays usable after both locks are released, even if
// another thread then replaces the button's own.
MContent MButton::GetContent() {
  MTreeLock lock(*this, 0);
  MLocker contentLock(ContentLock);
  return ShownContent();
}

void MButton::SetSwitchedContent(MContent const& content) {
  MTreeLock lock(*this, 1);
  {
    MLocker contentLock(ContentLock);
    SwitchedContent = content;
    InitContent(SwitchedContent);
    ShowSwitchedContent = true;
  }
  Invalidate();
}

void MButton::DisableSwitchedContent() {
  MTreeLock lock(*this, 0);
  ShowSwitchedContent = false;
  Invalidate();
}

// A bound int outranks the char. With 2 in the int, of three buttons whose switched values are 1,
// 2 and 3 only the second reads as on.
bool MButton::IsSwitched() const {
  MTreeLock lock(*this, 0);
  if (ValueStorage) return *ValueStorage == SwitchedValue;
  return SwitchStorage.Get() != 0;
}

void MButton::SetSwitched(char switched) {
  MTreeLock lock(*this, 0);
  if (ValueStorage) {
    // With a shared int the argument is not looked at: the call toggles. If SwitchedValue is 3 and
    // the int holds 1, it becomes 3; a second call writes UnswitchedValue when Unswitchable, and
    // otherwise leaves the 3 without a repaint, so a choice stays selected.
    if (*ValueStorage != SwitchedValue)
      *ValueStorage = SwitchedValue;
    else if (Unswitchable)
      *ValueStorage = UnswitchedValue;
    else
      return;
  } else {
    if (SwitchStorage.Get() == switched) return;
    SwitchStorage = switched;
  }
  Invalidate();
}

void MButton::SetSwitchedValue(int value) {
  MTreeLock lock(*this, 1);
  SwitchedValue = value;
  Invalidate();
}

void MButton::SetUnswitchedValue(int value) {
  MTreeLock lock(*this, 1);
  UnswitchedValue = value;
  Invalidate();
}

void MButton::SetValueStorage(int* storage) {
  MTreeLock lock(*this, 1);
  ValueStorage = storage;
  Invalidate();
}

void MButton::SetSwitchStorage(MTypeStorage<char, char> const& storage) {
  MTreeLock lock(*this, 1);
  // MApplyStorage reports whether anything changed, so setting an equal state costs no repaint.
  if (MApplyStorage(SwitchStorage, storage)) Invalidate();
}

void MButton::SetDefault() {
  MTreeLock lock(*this, 1);
  Default = true;
  Font = MStdFont::Bold;
  // Registers the button for the records that reach PostEvent, where Return is handled for the
  // whole window.
  SetPostEventControl();
  Invalidate();
}

bool MButton::IsPushed() const { return IsSwitched() || PushedByMouse || PushedByKey; }

int MButton::GetControlState() {
  // The base class's Clicked bit is dropped and worked out anew, so a switched-on button looks
  // pressed even when nothing holds it down.
  int state = MControl::GetControlState() & ~MControlState::Clicked;
  if (IsPushed()) state |= MControlState::Clicked;
  return state;
}

int MButton::GetCursor(MVector2DT<int> const&, MCursor**) { return MStdCursor::Link; }

bool MButton::PaintBackground(MDrawer& drawer) {
  // Buttons with a background leave it to the base class. The rest serves those without one, which
  // get a fill only while pushed or highlighted.
  if (ControlType != MControlType::NoBackground) return MControlContent::PaintBackground(drawer);
  int const state = GetControlState();
  bool const pushedLook = (state & MControlState::Clicked) && !NoPushedLook;
  Inverted = pushedLook;
  MColor color = drawer.GetColor(BackgroundColor);
  if (pushedLook) {
    color.SetMostDifferentBrightness();
    // Scales the alpha to about 230/255: 255 gives (58650 + 230) >> 8 = 230. The highlight below
    // does the same with 30, a much fainter fill.
    color.alpha = static_cast<unsigned char>((color.alpha * 230 + 230) >> 8);
  } else if (state & MControlState::Highlighted) {
    color.alpha = static_cast<unsigned char>((color.alpha * 30 + 30) >> 8);
  } else {
    return true;
  }
  MVector2DT<int> const size = GetSizeInUse();
  drawer.FillRectangle(MRectT<int>(0, 0, size.x - 1, size.y - 1), color, MColorOp::AlphaBlend);
  return true;
}


int MButton::Event(MSystemEventParams const& event) {
  switch (event.type) {
    case E::LeftDown: {
      MTreeLock lock(*this, 1);
      // Set before Push is called, because MRepeaterButton tests both flags there to see whether
      // the other input already holds the button.
      PushedByMouse = true;
      Invalidate();
      Push(event.x, event.y);
      return 1;
    }
    case E::LeftUp: {
      MTreeLock lock(*this, 1);
      // Cleared wherever the pointer is, so a press dragged off the button does not leave it
      // looking pushed; Unpush then decides whether it counts as a click.
      PushedByMouse = false;
      Invalidate();
      Unpush(event.x, event.y);
      return 1;
    }
    default:
      break;
  }
  // A hidden button can hold the focus (a window takes its first focus before it shows): it is
  // not there to be pressed.
  if (IsVisible() && HandlePushKey(event, false)) return 1;
  return MControlContent::Event(event);
}

// The default button takes Return from any control of its window; its release always repaints.
// One that cannot be clicked, disabled or hidden, leaves Return alone.
int MButton::PostEvent(MSystemEventParams const& event) {
  if (IsEnabled() && IsVisible() && HandlePushKey(event, true)) return 1;
  return MControlContent::PostEvent(event);
}

bool MButton::HandlePushKey(MSystemEventParams const& event, bool asDefault) {
  if (IsPushKey(event, E::KeyDown, !asDefault)) {
    MTreeLock lock(*this, 1);
    PushedByKey = true;
    Invalidate();
    PushKey(event.x, event.y);
    return true;
  }
  if (IsPushKey(event, E::KeyUp, !asDefault)) {
    MTreeLock lock(*this, 1);
    // A Space whose press another control took clicks nothing here.
    if (event.key == E::KeyCodeSpace && !PushedByKey) return true;
    if (PushedByKey || asDefault) {
      PushedByKey = false;
      Invalidate();
    }
    UnpushKey(event.x, event.y);
    return true;
  }
  return false;
}

void MButton::Push(int, int) {}

void MButton::Unpush(int x, int y) {
  // Positions arrive in window coordinates, like every input record.
  if (IsInside(MVector2DT<int>(x, y))) Click(x, y);
}

void MButton::PushKey(int, int) {}

// No inside test as in Unpush: a key is released wherever the pointer happens to be.
void MButton::UnpushKey(int x, int y) { Click(x, y); }

void MButton::Click(int x, int y) {
  MTreeLock lock(*this, 1);
  if (Switchable) {
    // IsSwitched reads whichever storage is in use, so this one line flips the button's char as
    // well as a shared int.
    SetSwitched(IsSwitched() ? 0 : 1);
    OnChange.Execute(MEventProcessor::Global, MOnNotifyParams(this));
  }
  OnButtonClick.Execute(MEventProcessor::Global, MOnClickParams(this, x, y));
  if (ModalValue != MModalValue::None && Window) Window->EndModal(ModalValue);
}

void MButton::LoadDefinition(MXmlItem& item) {
  MControlContent::LoadDefinition(item);
  // Loading the definition can replace the caption, so the centring is applied again.
  InitContent(Content);
  MTreeLock lock(*this, 1);
  int value = 0;
  if (MReadInt(item, "switchable", value)) Switchable = value == 1;
  if (MReadInt(item, "unswitchable", value)) Unswitchable = value == 1;
  if (MReadInt(item, "switched", value)) SetSwitched(static_cast<char>(value));
  if (MReadInt(item, "switchedvalue", value)) SetSwitchedValue(value);
  if (MReadInt(item, "unswitchedvalue", value)) SetUnswitchedValue(value);
  // GetAttribute takes no name here: it reads the attribute that HasAttribute has just found, so
  // nothing may come between the two calls.
  if (item.HasAttribute("modalvalue")) ModalValue = MModalValue::ParseString(item.GetAttribute());
  if (MReadInt(item, "showbackground", value)) {
    ControlType = value ? MControlType::Button : MControlType::NoBackground;
    SetupSizes();
  }
}

bool MButton::SaveState(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  bool wrote = MControlContent::SaveState(item);
  // A plain push button has no switch state to keep, so it returns just what the base class
  // reported.
  if (Switchable || ValueStorage) {
    item.SetAttribute("switched", IsSwitched() ? 1 : 0);
    wrote = true;
  }
  return wrote;
}

void MButton::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControlContent::LoadState(item);
  int value = 0;
  if (!MReadInt(item, "switched", value)) return;
  if (ValueStorage) {
    // SetSwitched toggles a shared int, so it is called only when the saved state is on and the
    // int says off. A saved 0 is ignored, since the int may hold another button's value.
    if (value != 0 && !IsSwitched()) SetSwitched(1);
  } else if (Switchable) {
    SetSwitched(value != 0 ? 1 : 0);
  }
}

MRepeaterButton::MRepeaterButton(MControl* parent, MString const& id, MContent const& content)
    : MButton(parent, id, content) {}

void MRepeaterButton::StartRepeating() {
  // The other input already holds the button: no click, no new delay.
  if (PushedByMouse && PushedByKey) return;
  Click(GetCursorPos().x, GetCursorPos().y);
  // Each new hold starts from the full delay again, as OnTimer shortened PeriodMs during the
  // previous one.
  PeriodMs = FirstDelayMs;
  Start(PeriodMs);
}

void MRepeaterButton::Push(int, int) { StartRepeating(); }
void MRepeaterButton::PushKey(int, int) { StartRepeating(); }
// Replaces MButton's release without calling it, so letting go stops the timer and adds no click.
void MRepeaterButton::Unpush(int, int) { MTimerList::Global.Remove(*this); }
void MRepeaterButton::UnpushKey(int, int) { MTimerList::Global.Remove(*this); }

void MRepeaterButton::OnTimer() {
  MTreeLock lock(*this, 1);
  MVector2DT<int> const position = GetCursorPos();
  Click(position.x, position.y);
  // The cast drops the fraction, so the periods run 200, 180, 162, 145, 130 and so on; from 43 the
  // result would be 38, which is raised to 40.
  PeriodMs = std::max(MinimumPeriodMs, static_cast<int>(PeriodMs * 0.9));
  Start(PeriodMs);
}

MButtonWithInfo::MButtonWithInfo(MControl* parent, MString const& id, MString const& title, MString const& info,
                                 MStdIcon::Enum icon)
    : MButton(parent, id) {
  // The value -1 must not reach the Names table as an index; without an icon the first cell stays
  // empty but keeps its width.
  MString const image =
      icon == static_cast<MStdIcon::Enum>(-1)
          ? MString()
          : MString(MStringFormatter(MString("<img icon={0} align=center valign=center>")).arg(MString(MStdIcon::Names[icon])));
  MString const markup =
      MStringFormatter(MString("<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
                               "padding=3>{0}</td><td valign=center autosize=1><p><b>{1}</b><p>{2}</td></tr>"))
          .arg(image)
          .arg(title)
          .arg(info);
  MContent content;
  content.Change().SetSTML(markup);
  SetContent(content);
  MLocker contentLock(ContentLock);
  // Done after SetContent, so that the left placement applies to the new caption and replaces the
  // centring buttons normally use.
  Content.Change().placement = MAlignment::Left;
}

MButtonWithInfo::~MButtonWithInfo() = default;

void MButtonClose::Create(MControl& control) {
  Layout = new MLayoutBottom(&control);
  Button = new MButton(&control, MString("closebutton"), MButton::Preset::Close);
  // The Close preset carries the Cancel modal value, so Return in a modal window ends it with
  // Cancel.
  Button->SetDefault();
  Layout->Add(Button);
}
