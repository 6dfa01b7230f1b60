// The edit's on-screen keyboard: its "Key" button, the keyboard window and the keyboard a dialog
// places under its editor.
#include <algorithm>

#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "widgets/MButton.h"
#include "widgets/MEdit.h"
#include "widgets/MKeyboardControl.h"
#include "widgets/MKeyboardMasks.h"

// The button only opens the popup; it edits nothing itself. It is no tab stop, so moving through a
// dialog with Tab goes past it.
void MEdit::CreateKeyboardButton() {
  KeyboardIcon.Load(const_cast<unsigned char*>(MEditKeyboardIcon), sizeof MEditKeyboardIcon);
  KeyboardButton = new MButton(this, MString("Key"), MContent(KeyboardIcon, MStdColor::Shape, MAlignment::Center));
  KeyboardButton->ControlType = MControlType::NoBackground;
  KeyboardButton->Flags.TabStop = false;
  KeyboardButton->Flags.Visible = !ReadOnly;
  KeyboardButton->OnButtonClick.Add(this, &MEdit::OnShowKeyboard);
  (new MLayoutRight(this))->Add(KeyboardButton);
}

// Filter and MultiLine are read during this call, so both must be set beforehand. The keyboard
// types straight into this edit, and the caller still has to place it in a layout.
MKeyboardControl* MEdit::CreateVirtualKeyboard(MControl* parent) {
  auto* keyboard = new MKeyboardControl(parent, MString("Keyboard"), Filter, MultiLine ? 1 : 0);
  keyboard->Target = this;
  return keyboard;
}

// The popup holds an edit of its own, and typing changes only that copy. KeyboardWindow and
// KeyboardEdit carry the state over to OnShowKeyboardClose, which brings the result back.
void MEdit::OnShowKeyboard(MOnClickParams&) {
  delete KeyboardWindow;
  KeyboardWindow = nullptr;
  // The old inner edit belonged to the window just deleted, so its pointer must go too; the close
  // handler tests it.
  KeyboardEdit = nullptr;
  auto* keyboard = new MKeyboardControl(nullptr, MString("Keyboard"), Filter, MultiLine ? 1 : 0);
  KeyboardWindow = keyboard;
  keyboard->ControlType = MControlType::Window;

  auto* edit = new MEdit(keyboard, MString("Edit"), GetText(), 0);
  KeyboardEdit = edit;
  edit->Font = MStdFont::Large1;
  CloneEditState(*edit);
  keyboard->TopLayout->RegisterControl(*edit);
  // The keys go to the copy here, not to this edit as in CreateVirtualKeyboard.
  keyboard->Target = edit;
  auto* close = new MButton(keyboard, MString("Close"), MButton::Preset::Close);
  close->Flags.TabStop = false;
  keyboard->BottomLayout->RegisterControl(*close);

  keyboard->MakeWindow(this, MTranslated("Keyboard"), 1, MVector2DT<int>(0, 0), MVector2DT<int>(1, 1), 0);
  keyboard->SetCaptionType(MCaptionType::None);
  // A popup as the menus are: a press outside ends it with cancel; it keeps no saved place.
  keyboard->Flags.MenuWindow = true;
  keyboard->Flags.CloseOnDeactivation = true;
  keyboard->Flags.MoveToScreenCenter = false;
  keyboard->Flags.AutoSaveState = false;
  // The size has to be settled before the centring below reads it.
  keyboard->DetectMinimalSize();

  // Centred on the edit, its top at the edit's top, then kept inside the work area.
  MVector2DT<int> const size = keyboard->GetSizeInUse();
  MVector2DT<int> const at = GetScreenPosUsingCursor();
  // An edit 200 wide at x 100 and a keyboard 300 wide give left 100 + 100 - 150 = 50 and right
  // 349, as the right and bottom edges are inclusive.
  MRectT<int> rect(at.x + Size.x / 2 - size.x / 2, at.y, 0, 0);
  rect.right = rect.left + size.x - 1;
  rect.bottom = rect.top + size.y - 1;
  MRectT<int> const area = GetScreenRect();
  auto shift = [&rect](int dx, int dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
  };
  // Right is corrected before left and bottom before top, so a window larger than the area keeps
  // its top left corner visible. With an area of 0 to 799 and a width of 900, left becomes -100
  // first and then 0.
  if (rect.right > area.right) shift(area.right - rect.right, 0);
  if (rect.left < area.left) shift(area.left - rect.left, 0);
  if (rect.bottom > area.bottom) shift(0, area.bottom - rect.bottom);
  if (rect.top < area.top) shift(0, area.top - rect.top);
  keyboard->SetWindowPositionAndSize(rect);

  keyboard->OnClose.Add(this, &MEdit::OnShowKeyboardClose);
  edit->SetFocus();
  keyboard->ShowModal(this);
}

// The modal result is not consulted, so a press outside also takes the copy's state over. The
// window stays allocated, since it is still raising this event; the next OnShowKeyboard deletes
// it.
void MEdit::OnShowKeyboardClose(MOnNotifyParams&) {
  if (!KeyboardEdit) return;
  KeyboardEdit->CloneEditState(*this);
  ExecuteOnChange();
}
