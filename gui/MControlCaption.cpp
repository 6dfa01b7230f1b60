// MControl: caption type, caption buttons and font, the caption buttons' click handlers and
// context help.
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "io/MXmlItem.h"

namespace {

using E = MSystemEventParams;
// Masking the held buttons with this drops the mouse buttons, so a button still down does not
// spoil the comparisons in the two help handlers.
constexpr unsigned char Modifiers = E::ControlKey | E::OptionKey | E::ShiftKey;
// The help button's bit in CaptionButtons. LoadDefinition sets the same bit as a literal 8, so the
// two have to change together.
constexpr unsigned char HelpButton = 0x08;

}  // namespace

void MControl::SetCaptionType(MCaptionType::Enum type) {
  MTreeLock lock(*this, 1);
  CaptionType = type;
  Initialize();
}

void MControl::SetCaptionButtons(MSet<char> buttons) {
  MTreeLock lock(*this, 1);
  auto const value = static_cast<unsigned char>(buttons.GetValue());
  // An unchanged set stops here and spares the control another Initialize.
  if (value == CaptionButtons) return;
  CaptionButtons = value;
  Initialize();
}

void MControl::SetFont(MStdFont::Enum font) { Font = font; }

void MControl::OnCaptionButtonClickHandler(MOnNotifyParams& params) {
  MTreeLock lock(*this, 1);
  auto* sender = dynamic_cast<MControl*>(params.sender);
  if (!sender) return;
  auto* record = static_cast<MCaptionButton*>(sender->SystemData.Get(MCaptionButton::ControlKey));
  if (!record) return;
  // Set before OnItem runs, so its handlers already find the record marked as clicked.
  record->Clicked = 1;
  if (auto const* switchable = dynamic_cast<MSwitchable const*>(sender); switchable && record->Switch) {
    // For a switchable button the record's Switch follows the control's state, and it is up to
    // date before OnItem runs.
    char const on = switchable->IsSwitched() ? 1 : 0;
    if (*record->Switch != on) *record->Switch = on;
  }
  record->OnItem.ExecuteImmediately(MOnItemParams<MCaptionButton*>(this, record));
}

// Clears the help bit when there is nothing to show help for, and never sets it. Only direct
// children are looked at, and only while the control is not a help group itself: a message on a
// grandchild does not keep the button unless the child between them is a visible help group.
void MControl::EnsureHelpButtonIsUseful() {
  MTreeLock lock(*this, 1);
  if (!HelpMessage.IsEmpty() || HasHelpInfo()) return;
  if (!Flags.HelpGroup) {
    for (int i = 0; i < UserCaptionButtons.GetCount(); ++i) {
      MCaptionButton const* button = UserCaptionButtons[i];
      if (button->Shown && !button->HelpText.IsEmpty()) return;
    }
    for (int i = 0; i < Children.GetCount(); ++i) {
      MControl const* child = Children[i];
      if (child->Flags.Visible && (child->Flags.HelpGroup || !child->HelpMessage.IsEmpty())) return;
    }
  }
  // Only the one bit goes: 0x0d becomes 0x05.
  CaptionButtons &= static_cast<unsigned char>(~HelpButton);
}

// Searches the whole subtree depth first. The control's own message does not count, and hidden
// children count like visible ones.
bool MControl::IsSubControlHelpMessage() {
  MTreeLock lock(*this, 0);
  for (int i = 0; i < Children.GetCount(); ++i) {
    if (!Children[i]->HelpMessage.IsEmpty() || Children[i]->IsSubControlHelpMessage()) return true;
  }
  return false;
}

MString MControl::GetCaptionText() {
  MTreeLock lock(*this, 0);
  return Caption;
}

void MControl::GetHelpInfo(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  if (!HelpMessage.IsEmpty()) item.SetAttribute(HelpInfoInstanceAttribute, HelpMessage);
}

// The request goes to the window first and from there to the window manager, with the control that
// asked passed along unchanged.
void MControl::DoHelp(MHelpReason::Enum reason, MControl* control) {
  if (Window != this) {
    if (Window) Window->DoHelp(reason, control);
    return;
  }
  if (MWindowsInstance) MWindowsInstance->DoHelp(reason, control);
}

void MControl::OnControlHelpHandler(MOnNotifyParams&) {
  if (MWindows::EnableDocumentation && (GetButtons() & Modifiers) == Modifiers) {
    GenerateDocPDF();
  } else {
    DoHelp(MHelpReason::CaptionButton, this);
  }
}

void MControl::OnControlHelpRHandler(MOnNotifyParams&) {
  if (!GetSystemOfWindow()) return;
  // The option key has to be up: with all three modifiers held the comparison fails.
  if ((GetButtons() & Modifiers) == (E::ControlKey | E::ShiftKey)) GenerateScreenshot();
}

void MControl::GenerateDocPDF() {
  if (MWindows::GenerateDocPDFHandler) MWindows::GenerateDocPDFHandler(*this);
}

void MControl::GenerateScreenshot() {
  if (MWindows::GenerateScreenshotHandler) MWindows::GenerateScreenshotHandler(*this);
}

unsigned char MControl::GetButtons() {
  MWindowSystem* system = GetSystemOfWindow();
  return system ? system->GetButtons() : 0;
}
