/*
 * Shows modal message boxes and turns the button that ended them into a plain answer. Each MShow
 * function builds a MMessageDialogWindow on the stack, gives its buttons captions and modal
 * values, and runs DoModal, whose result it maps to its own return value. The window's constructor
 * lays out picture, message and buttons, and shortens overlong words of a plain message first. The
 * Yes/No questions share AskYesNo and differ in what Escape means. MButtonsOkCancel stands apart
 * and adds the usual buttons to an existing control.
 */
#include "widgets/MMessageDialog.h"

#include <algorithm>

#include "core/MAssert.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "gui/MCursor.h"
#include "gui/MLayouts.h"
#include "gui/MSystemEventParams.h"
#include "widgets/MButton.h"
#include "widgets/MStatic.h"

namespace {

// Only the standard caption is translated; a caller's own is shown as given.
MString CaptionOr(MString const& caption, char const* standard) {
  return caption.GetLength() > 0 ? caption : MTranslated(standard);
}

// Sets what DoModal returns for this button, in place of the Ok that the window's constructor
// gives to each.
void SetButton(MButton& button, char const* text, MStdIcon::Enum icon, MModalValue::Enum modal) {
  // The icon stands left of the text.
  button.SetContent(MContent(MTranslated(text), icon, MSide::Right));
  button.ModalValue = modal;
}

// A word of a plain text longer than this many units (a path of thousands of letters) shows its
// first and last KeptUnits: whole, it would wrap to more lines than the screen holds and push what
// follows it (the cause of an error) out of the box.
constexpr int LongestWord = 160;
// A shortened word has 78 + 3 + 78 = 159 units, or 160 when the tail starts one earlier to keep a
// pair whole, so it never exceeds LongestWord.
constexpr int KeptUnits = 78;

// Where a cut at index falls between two halves of a pair: before the pair.
int PairStart(MString const& text, int index) {
  return index > 0 && text[index].IsLowSurrogate() && text[index - 1].IsHighSurrogate() ? index - 1 : index;
}

MString ShortenLongWords(MString const& text) {
  int const n = text.GetLength();
  MString shown;
  int start = 0;
  bool shortened = false;
  // Runs one step past the end, so that the last word is handled although no separator follows it.
  for (int i = 0; i <= n; ++i) {
    // Every code up to the space, line breaks and tabs included, ends a word.
    if (i < n && text[i].code > ' ') continue;
    // A word of 200 units starting at 0 shows units 0 to 77, three dots and units 122 to 199.
    // Since only words of 161 or more come here, head and tail cannot overlap.
    if (i - start > LongestWord) {
      int const headEnd = PairStart(text, start + KeptUnits);
      int const tailStart = PairStart(text, i - KeptUnits);
      shown << text.GetSubString(start, headEnd - start) << "..." << text.GetSubString(tailStart, i - tailStart);
      shortened = true;
    } else {
      shown << text.GetSubString(start, i - start);
    }
    // Separators are copied one by one, so line breaks and repeated spaces stay as they were.
    if (i < n) shown << text.GetSubString(i, 1);
    start = i + 1;
  }
  return shortened ? shown : text;
}

}  // namespace

MMessageDialogWindow::MMessageDialogWindow(MControl* parent, MString const& caption, MContent message,
                                           MContent picture, int buttonCount, int defaultIndex)
    : MControl(nullptr, MString()) {
  // More buttons than the row holds is a programmer's error, never a write past the array.
  M_ASSERT(buttonCount >= 0 && buttonCount <= MaxButtons, "a message box holds 0 to 8 buttons");
  MRectT<int> const screen = GetScreenRect(this);
  // The right edge is inclusive: a screen from 0 to 1919 is 1920 wide and gives a window of 480.
  int const width = (screen.right + 1 - screen.left) / 4;
  MakeWindow(parent, caption, 1, MVector2DT<int>(0, 0), MVector2DT<int>(width, 1), 0);
  Flags.ResizableX = Flags.ResizableY = false;
  Flags.AutoSaveState = false;
  Flags.AutoDetectMinimalSize = false;
  Flags.SizesAdapted = false;
  Flags.CloseOnDeactivation = false;
  Flags.UpperCaseText = false;

  ImageStatic = new MStatic(this, MString("Image"), picture, 0);

  MContentData& data = message.Change();
  // Only plain text is shortened; a document or a text that comes from a callback is left as it
  // is.
  if (!data.document && !data.textCallback) data.text = ShortenLongWords(data.text);
  data.placement = MAlignment::Center;
  // A content made as SingleLine, as the InBox functions do, is switched here so that it wraps.
  // Other alignments are kept.
  if (data.textAlignment.GetValue() == MContent::SingleLine) data.textAlignment = static_cast<char>(0x08);
  InfoStatic = new MStatic(this, MString("Info"), message, 0);
  InfoStatic->Flags.UpperCaseText = false;
  InfoStatic->Flags.PlasticAdaptSize = true;
  InfoStatic->LayoutRatio = MVector2DT<int>(100, 100);
  InfoStatic->LayoutBorder = MVector2DT<int>(10, 10);
  SetClientLayout(InfoStatic);

  auto* bottom = new MLayoutBottom(this);
  for (int i = 0; i < buttonCount; ++i) {
    auto* button =
        new MButton(this, MStringFormatter(MString("Button{0}")).arg(i), MContent(MString(), MContent::SingleLine));
    Buttons[i] = button;
    // A button that the caller leaves alone therefore ends the box with Ok; MShowInfo relies on
    // this.
    button->ModalValue = MModalValue::Ok;
    button->MinimalClientSize.y = 24;
    bottom->RegisterControl(*button);
  }
  // An index outside the row, such as -1, leaves the box without a default button and sets no
  // focus.
  if (defaultIndex >= 0 && defaultIndex < buttonCount) {
    Buttons[defaultIndex]->SetDefault();
    Buttons[defaultIndex]->SetFocus();
  }
  auto* left = new MLayoutLeft(this);
  left->RegisterControl(*ImageStatic);
  left->Space = 0;
  SetCaptionButtons(0);
}

MMessageDialogWindow::~MMessageDialogWindow() = default;

int MMessageDialogWindow::PostEvent(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  // Both halves of the key stroke are swallowed, but only the press clicks, so one stroke gives
  // one click. Without an EscapeButton the key goes the usual way through MControl.
  if (EscapeButton && event.key == E::KeyCodeEscape && (event.type == E::KeyDown || event.type == E::KeyUp)) {
    if (event.type == E::KeyDown) EscapeButton->Click(0, 0);
    return 1;
  }
  return MControl::PostEvent(event);
}

void MShowInfo(MContent const& message, MControl* parent, MString const& caption) {
  MNormalCursor cursor;
  MMessageDialogWindow window(parent, CaptionOr(caption, "Information"), message,
                              MContent(MStdBitmap::Notice, 0), 1, 0);
  window.Buttons[0]->SetContent(MContent(MStdIcon::Ok, 0));
  window.DoModal(MControl::KeepOwner());
}

int MShowYesNoIgnore(MContent const& message, MControl* parent, int defaultChoice, MString const& caption) {
  MNormalCursor cursor;
  int const defaultIndex = defaultChoice == 0 ? 0 : defaultChoice == 1 ? 1 : 2;
  MMessageDialogWindow window(parent, CaptionOr(caption, "Question"), message, MContent(MStdBitmap::Question, 0), 3,
                              defaultIndex);
  SetButton(*window.Buttons[0], "Yes", MStdIcon::Ok, MModalValue::Yes);
  SetButton(*window.Buttons[1], "No", MStdIcon::Cancel, MModalValue::No);
  // Ignore borrows the Ok value, which is why Ok is turned into -1 below.
  SetButton(*window.Buttons[2], "Ignore", MStdIcon::Help, MModalValue::Ok);
  // The window's own closing on Escape is switched off so that Escape can only act as a click on
  // No.
  window.Flags.CloseOnEscape = false;
  window.EscapeButton = window.Buttons[1];
  int const result = window.DoModal(MControl::KeepOwner());
  if (result == MModalValue::Ok) return -1;
  if (result == MModalValue::No) return 0;
  return 1;
}

void MShowError(MContent const& message, MControl* parent, MString const& title) {
  MNormalCursor cursor;
  MMessageDialogWindow window(parent, CaptionOr(title, "Error"), message, MContent(MStdBitmap::Exclamation, 0), 1, 0);
  SetButton(*window.Buttons[0], "Close", MStdIcon::Close, MModalValue::Ok);
  window.DoModal(MControl::KeepOwner());
}

namespace {

// The Yes/No box's answer; escapeIsNo, else Escape closes the box (cancel).
int AskYesNo(MContent const& question, MControl* parent, char yesIsDefault, MString const& title, bool escapeIsNo) {
  MNormalCursor cursor;
  MMessageDialogWindow window(parent, CaptionOr(title, "Question"), question, MContent(MStdBitmap::Question, 0), 2,
                              yesIsDefault ? 0 : 1);
  SetButton(*window.Buttons[0], "Yes", MStdIcon::Ok, MModalValue::Yes);
  SetButton(*window.Buttons[1], "No", MStdIcon::Cancel, MModalValue::No);
  if (escapeIsNo) {
    window.Flags.CloseOnEscape = false;
    window.EscapeButton = window.Buttons[1];
  }
  // Returns the raw modal value. When the box is closed without a button this is neither Yes nor
  // No, and the two callers treat that differently.
  return window.DoModal(MControl::KeepOwner());
}

}  // namespace

bool MShowYesNo(MContent const& question, MControl* parent, char yesIsDefault, MString const& title) {
  return AskYesNo(question, parent, yesIsDefault, title, true) == MModalValue::Yes;
}

int MShowYesNoOrBack(MContent const& question, MControl* parent, char yesIsDefault, MString const& title) {
  int const result = AskYesNo(question, parent, yesIsDefault, title, false);
  // Anything but the two answers counts as backing out and gives -1, where MShowYesNo would just
  // say false.
  return result == MModalValue::Yes ? 1 : result == MModalValue::No ? 0 : -1;
}

bool MAskYesNoInBox(MString const& question, MControl* parent, char yesIsDefault, MString const& title) {
  return MShowYesNo(MContent(question, MContent::SingleLine), parent, yesIsDefault, title);
}

void MShowErrorInBox(MString const& message, MControl* parent, MString const& title) {
  MShowError(MContent(message, MContent::SingleLine), parent, title);
}

// The buttons are made as children of the control, and the struct only keeps pointers to them,
// valid while they live. Without withCancel the Cancel pointer is not touched and stays null in a
// fresh struct, so test it before use.
void MButtonsOkCancel::Create(MControl& control, char withCancel) {
  auto* layout = new MLayoutBottom(&control);
  Layout = layout;
  Ok = new MButton(&control, MString("okbutton"), MButton::Preset::Ok);
  Ok->MinimalClientSize.y = 24;
  Ok->SetDefault();
  layout->RegisterControl(*Ok);
  if (withCancel) {
    Cancel = new MButton(&control, MString("cancelbutton"), MButton::Preset::Cancel);
    layout->RegisterControl(*Cancel);
  }
}
