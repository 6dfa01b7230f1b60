/*
 * Builds a window around one or two editors and passes their text on only when it ends with Ok.
 * The constructor does nearly all the work: it sizes the window, arranges the controls by mode,
 * then applies selection, mask and caption to the main editor and adds the buttons. From there the
 * text takes one of two paths. The blocking functions keep the dialog on the stack and copy the
 * texts out after DoModal, while a caller that does not block receives the main editor's text from
 * ExecuteOnClose.
 */
#include "widgets/MEditTextDialog.h"

#include "gui/MCursor.h"
#include "gui/MLayouts.h"
#include "widgets/MButton.h"
#include "widgets/MEdit.h"
#include "widgets/MKeyboardControl.h"
#include "widgets/MPanel.h"
#include "widgets/MStatic.h"

namespace {

// A bottom side layout of the window holding one control, with no space after it.
void AddAtBottom(MControl& window, MControl& control) {
  // Every call creates a separate layout, so controls added one after another are stacked instead
  // of sharing a row.
  auto* layout = new MLayoutBottom(&window);
  layout->RegisterControl(control);
  layout->Space = 0;
}

}  // namespace

MEditTextDialog::MEditTextDialog(MControl* parent, MContent const& explanation, MString const& text, char canCancel,
                                 MString const& caption, MCharFilter::Interface& filter, char password, int mode)
    : MControl(nullptr, MString(mode ? "EditDialogMultiLine" : "EditDialog")) {
  MRectT<int> const screen = GetScreenRect(this);
  // The right edge is inclusive, hence the + 1: a screen from 0 to 1919 gives 1920 / 4 = 480.
  int const width = (screen.right + 1 - screen.left) / 4;
  MakeWindow(parent, caption, 1, MVector2DT<int>(0, 0), MVector2DT<int>(width, 1), 0);
  Flags.AutoDetectMinimalSize = false;
  Flags.SizesAdapted = false;
  Flags.SaveSubControlState = false;
  Flags.UpperCaseText = false;
  if (caption.IsEmpty()) SetCaptionType(MCaptionType::None);

  // Bottom layouts stack upwards in the order they are created. The button row comes first and
  // stays lowest; in mode 0 the keyboard, the container and the editor follow above it.
  auto* buttons = new MLayoutBottom(this);
  // A text-only explanation fills editorCaption and thereby turns withInfo off, so the same words
  // are not shown twice. An empty explanation produces neither caption nor info.
  MString const editorCaption = explanation.IsTextOnly() ? explanation.GetText() : MString();
  bool const withInfo = !explanation.IsEmpty() && editorCaption.IsEmpty();
  auto makeInfo = [&] {
    InfoStatic = new MStatic(this, MString("Info"), explanation, 0);
    InfoStatic->Flags.UpperCaseText = false;
    InfoStatic->LayoutBorder = MVector2DT<int>(5, 10);
  };
  MKeyboardControl* keyboard = nullptr;
  if (mode == 0) {
    if (withInfo) {
      makeInfo();
      SetClientLayout(InfoStatic);
    }
    Editor = new MEdit(this, MString("Editor"), text, 0);
    Editor->LayoutBorder = MVector2DT<int>(5, 5);
    // The keyboard takes its keys from the editor's filter, so the filter comes first.
    Editor->SetCharFilter(filter);
    keyboard = Editor->CreateVirtualKeyboard(this);
    AddAtBottom(*this, *keyboard);
    Container = new MContainer(this, MString("Container"));
    Container->LayoutRatio.y = 0;
    AddAtBottom(*this, *Container);
    AddAtBottom(*this, *Editor);
  } else {
    auto* column = new MLayoutVertical(this);
    if (withInfo) {
      makeInfo();
      // In the column everything except the multi-line editor gets ratio 0, which leaves the spare
      // height to that editor.
      InfoStatic->LayoutRatio.y = 0;
      column->RegisterControl(*InfoStatic);
    }
    if (mode == 2) {
      Editor = new MEdit(this, MString("Editor"), text, 0);
      Editor->MinimalClientSize = MVector2DT<int>(20, 20);
      Editor->LayoutRatio.y = 0;
      Editor->LayoutBorder = MVector2DT<int>(5, 5);
      column->RegisterControl(*Editor);
      SecondEditor = new MMultiLineEdit(this, MString("Editor"), text, 0);
      SecondEditor->SetCharFilter(filter);
      SecondEditor->LayoutBorder = MVector2DT<int>(5, 5);
      SecondEditor->MinimalClientSize = MVector2DT<int>(200, 200);
      column->RegisterControl(*SecondEditor);
    } else {
      Editor = new MMultiLineEdit(this, MString("Editor"), text, 0);
      Editor->LayoutBorder = MVector2DT<int>(5, 5);
      Editor->MinimalClientSize = MVector2DT<int>(200, 200);
      column->RegisterControl(*Editor);
    }
    // This must precede CreateVirtualKeyboard, which reads the filter. In mode 2 the second editor
    // has already received its own in the branch above.
    Editor->SetCharFilter(filter);
    // The keyboard's target is Editor, which in mode 2 is the single line and not the text below
    // it.
    keyboard = Editor->CreateVirtualKeyboard(this);
    keyboard->LayoutRatio.y = 0;
    column->RegisterControl(*keyboard);
    Container = new MContainer(this, MString("Container"));
    Container->LayoutRatio.y = 0;
    column->RegisterControl(*Container);
  }

  // The largest int serves as an end beyond any text, so the length need not be known.
  Editor->SetSelection(0, 0x7fffffff);
  // The mask goes to Editor alone; in mode 2 the second editor stays readable.
  if (password) Editor->ShowCharacter = MChar(PasswordCharacter);
  if (!editorCaption.IsEmpty()) Editor->SetCaption(editorCaption, MCaptionType::Small);

  OkButton = new MButton(this, MString("Ok"), MContent(MStdIcon::Ok, 0));
  OkButton->ModalValue = MModalValue::Ok;
  OkButton->MinimalClientSize.y = 24;
  OkButton->SetDefault();
  buttons->RegisterControl(*OkButton);
  // Without canCancel the CancelButton pointer stays null, so code using it has to check.
  if (canCancel) {
    CancelButton = new MButton(this, MString("Cancel"), MContent(MStdIcon::Cancel, 0));
    CancelButton->ModalValue = MModalValue::Cancel;
    buttons->RegisterControl(*CancelButton);
  }
  Editor->SetFocus();
}

MEditTextDialog::~MEditTextDialog() = default;

// The base runs first, so handlers of the close event are called before OnText. Any result other
// than Ok sends no text.
void MEditTextDialog::ExecuteOnClose() {
  MControl::ExecuteOnClose();
  if (ModalResult == MModalValue::Ok) OnText.ExecuteImmediately(MOnStringParams(this, Editor->GetText()));
}

bool MShowEditText(MContent const& explanation, MString& text, char canCancel, MControl* parent,
                   MString const& caption, MCharFilter::Interface& filter, char password) {
  MNormalCursor cursor;
  // The dialog lives on the stack and its editor dies with it, so the text is copied out before
  // returning. The caller's string is written only after Ok.
  MEditTextDialog dialog(parent, explanation, text, canCancel, caption, filter, password, 0);
  if (dialog.DoModal(parent) != MModalValue::Ok) return false;
  text = dialog.Editor->GetText();
  return true;
}

bool MShowEditTextAndInfo(MContent const& explanation, MString& text, MString infoCaption, MString& info,
                          char canCancel, MControl* parent, MString const& caption, MCharFilter::Interface& filter,
                          char password) {
  MNormalCursor cursor;
  // Mode 2 is required here, as SecondEditor stays null in the other modes.
  MEditTextDialog dialog(parent, explanation, text, canCancel, caption, filter, password, 2);
  dialog.SecondEditor->SetCaption(infoCaption, MCaptionType::Small);
  // The constructor gave both editors the same initial text, so the second one is overwritten with
  // info before the dialog is shown.
  dialog.SecondEditor->SetText(info);
  if (dialog.DoModal(parent) != MModalValue::Ok) return false;
  text = dialog.Editor->GetText();
  info = dialog.SecondEditor->GetText();
  return true;
}
