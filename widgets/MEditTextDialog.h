#pragma once

#include "core/MCharFilter.h"
#include "core/MEvent.h"
#include "core/MString.h"
#include "gui/MControl.h"
#include "richtext/MContent.h"

class MButton;
class MContainer;
class MEdit;
class MMultiLineEdit;
class MStatic;

// The window that asks for a text: an optional explanation, an editor (mode 0 one line, 1 a
// multi-line text, 2 a line above a multi-line text), the editor's on-screen keyboard, an empty
// "Container" where the value being edited may add controls, "Ok" (default) and optionally
// "Cancel". A plain-text explanation becomes the editor's small caption; any other explanation
// is shown in "Info" above it. The initial text starts fully selected, so typing replaces it.
//
// Shown without blocking (ShowModal), the dialog delivers the text through OnText when "Ok"
// closes it; the blocking functions below read the editors themselves after DoModal. The window
// owns its controls. GUI thread only.
class MEditTextDialog : public MControl {
public:
  // Any non-zero mode other than 2 is mode 1.
  MEditTextDialog(MControl* parent, MContent const& explanation, MString const& text, char canCancel,
                  MString const& caption, MCharFilter::Interface& filter, char password, int mode);
  ~MEditTextDialog() override;

  // The close event; then, when the dialog ended with "ok", the editor's text to OnText at once.
  void ExecuteOnClose() override;

  // The password mask of a single-line editor.
  static constexpr unsigned short PasswordCharacter = 0x25CF;

  MStatic* InfoStatic = nullptr;
  MButton* OkButton = nullptr;
  MButton* CancelButton = nullptr;
  MContainer* Container = nullptr;
  MEvent<MOnStringParams, MHandlerNoAdditionals> OnText;
  MEdit* Editor = nullptr;
  MMultiLineEdit* SecondEditor = nullptr;
};

// Asks for one line. True with `text` replaced when the user confirms; false with `text`
// untouched on "Cancel", Escape or closing the window. With `password` every character shows as
// a dot.
bool MShowEditText(MContent const& explanation, MString& text, char canCancel, MControl* parent,
                   MString const& caption = MString(), MCharFilter::Interface& filter = MCharFilter::All,
                   char password = 0);
// Asks for a line and a multi-line text under its own caption; the filter applies to both. On
// confirmation both strings are replaced, otherwise both stay.
bool MShowEditTextAndInfo(MContent const& explanation, MString& text, MString infoCaption, MString& info,
                          char canCancel, MControl* parent, MString const& caption = MString(),
                          MCharFilter::Interface& filter = MCharFilter::All, char password = 0);
