/*
 * Turns a help request for a control into a modal viewer window. MShowContextHelp lets the window
 * manager build the page, parses its text as STML and shows it with the owner's window as parent.
 * The window's modal value carries the user's choice back: Yes makes the page's owner generate its
 * documentation, which is then opened in the browser. Both details functions run the same helper
 * and differ in the extra button and in whether they look at the answer.
 */
#include "widgets/MContextHelp.h"

#include "core/MException.h"
#include "core/MTranslator.h"
#include "gui/MCursor.h"
#include "gui/MLayout.h"
#include "gui/MWindows.h"
#include "io/MFile.h"
#include "richtext/MContent.h"
#include "widgets/MButton.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MScroller.h"

namespace {

// Runs the details window; the Generate button is added when asked for. Answers the modal value.
int RunDetails(MContent const& content, MControl* parent, MString const& caption, bool generate) {
  MNormalCursor cursor;
  MViewerWindow window(parent, MString("help"), content, caption, 1);
  window.MinimalClientSize.x = 400;
  window.Flags.AutoSaveState = false;
  if (generate) {
    auto* button = new MButton(&window, MString("Generate"),
                               MContent(MTranslated("Display in web browser"), MContent::SingleLine));
    button->ModalValue = MModalValue::Yes;
    button->SetHelpMessage(
        MTranslated("<name>Display in web browser button</name> generates the documentation as HTML and opens it in "
                    "your web browser. That way it may be easier for you to read and you can browse it offline "
                    "without having the software open, on your mobile device for instance."));
    MLayout& row = *window.ButtonLayout;
    row.RegisterControl(*button);
    // Relies on the registration having put the button last in the row; from there it moves to the
    // front, before the window's own buttons.
    row.Controls.Move(row.Controls.GetCount() - 1, 0);
  }
  return window.DoModal(MControl::KeepOwner());
}

}  // namespace

void MShowDetails(MContent const& content, MControl* parent, MString const& caption) {
  RunDetails(content, parent, caption, false);
}

bool MShowDetailsWithGenerate(MContent const& content, MControl* parent, MString const& caption) {
  return RunDetails(content, parent, caption, true) == MModalValue::Yes;
}

void MShowContextHelp(MHelpReason::Enum reason, MControl* control) {
  if (!control || !MWindowsInstance) return;
  // BuildHelpPage may throw before the page's owner is known, and the error box below needs a
  // parent: until then it is the control itself.
  MControl* owner = control;
  // Building and parsing the page is guarded too: a malformed help text is shown as an error
  // instead of escaping the key handling.
  try {
    MWindows::HelpPage const page = MWindowsInstance->BuildHelpPage(reason, *control);
    owner = page.Owner;
    if (page.Show) {
      MContent content;
      content.Change().SetSTML(page.Text);
      if (MShowDetailsWithGenerate(content, owner->Window, MString())) MFile::ExecuteWWW(owner->GenerateDoc());
    } else if (reason == MHelpReason::CaptionButton) {
      // A request that finds no page is answered only when it came from the caption button; for
      // another reason nothing is shown.
      MShowDetails(MContent(MTranslated("Sorry, no help is defined for this control."), MContent::SingleLine),
                   owner->Window, MString());
    }
  } catch (MException const& e) {
    MShowError(MContent(e.message, MContent::SingleLine), owner, MString());
  }
}
