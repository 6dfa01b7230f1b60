#pragma once

#include "core/MString.h"
#include "gui/MControl.h"
#include "richtext/MContent.h"

class MButton;
class MLayout;
class MStatic;

// The message box window: a picture at the left ("Image"), the message filling the rest ("Info",
// wrapping a plain single-line text), and a row of up to MaxButtons anonymous buttons at the
// bottom ("Button0", ...; modal value ok) of which the one at the default index is the default
// and focused one. It starts a quarter of the screen wide, has no caption buttons and keeps no
// saved state. The caller gives the buttons their captions and modal values and runs DoModal.
class MMessageDialogWindow : public MControl {
public:
  static constexpr int MaxButtons = 8;

  MMessageDialogWindow(MControl* parent, MString const& caption, MContent message, MContent picture, int buttonCount,
                       int defaultIndex);
  ~MMessageDialogWindow() override;

  // Escape clicks EscapeButton when there is one (a question's No).
  int PostEvent(MSystemEventParams const& event) override;

  MStatic* InfoStatic = nullptr;
  MStatic* ImageStatic = nullptr;
  MButton* Buttons[MaxButtons] = {};
  MButton* EscapeButton = nullptr;
};

// An information box with one icon-only Ok button; the caption defaults to "Information".
void MShowInfo(MContent const& message, MControl* parent, MString const& caption = MString());
// Yes (1), No (0) or Ignore (-1); Escape answers No. The default button is Yes for 0, No for 1 and
// Ignore for any other choice.
int MShowYesNoIgnore(MContent const& message, MControl* parent, int defaultChoice, MString const& caption = MString());
// An error box with one "Close" button; the title defaults to "Error".
void MShowError(MContent const& message, MControl* parent, MString const& title = MString());
// True exactly when "Yes" ends the box; Escape answers No.
bool MShowYesNo(MContent const& question, MControl* parent, char yesIsDefault, MString const& title = MString());
// A question whose answers both go on (No is no safe way back): Yes (1), No (0), or -1 when the
// user backs out of it, by Escape or by closing the box.
int MShowYesNoOrBack(MContent const& question, MControl* parent, char yesIsDefault, MString const& title = MString());

// The boxes as the control core's hooks (MShowYesNoFunction, MShowErrorFunction) call them: the
// text becomes a wrapping message.
bool MAskYesNoInBox(MString const& question, MControl* parent, char yesIsDefault, MString const& title);
void MShowErrorInBox(MString const& message, MControl* parent, MString const& title);

// Puts an Ok button ("okbutton", default, at least 24 high) and, when asked, a Cancel button
// ("cancelbutton") in a new bottom layout of a control. Owns nothing.
struct MButtonsOkCancel {
  MLayout* Layout = nullptr;
  MButton* Ok = nullptr;
  MButton* Cancel = nullptr;

  void Create(MControl& control, char withCancel);
};
