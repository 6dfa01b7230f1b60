/*
 * Tests the text entry dialog on a headless fixture, from its layout to the text it hands back.
 * Where a blocking call shows the dialog, the test first queues scripted typing, clicks, keys and
 * checks, then makes the call; the queue plays in order inside the modal loop, and the return
 * value and the caller's strings are checked afterwards. Queuing after such a call would be too
 * late, as it returns only once the dialog has ended. The other tests build the dialog directly
 * and drive it with immediate calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/MCharFilter.h"
#include "gui/MSystemEventParams.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MKeyboardControl.h"
#include "widgets/MPanel.h"
#include "widgets/MStatic.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

using E = MSystemEventParams;
using kbdtest::Find;

// Keeps the text of each event in arrival order, so a test can check how many were sent as well as
// what they held.
class Receiver : public MEventTarget {
public:
  void OnText(MOnStringParams& params) {
    texts.push_back(Text(params.text));
  }
  std::vector<std::string> texts;
};

// Goes through SetSTML, not the string constructor of MContent, so the dialog gets content that
// counts as mark-up rather than as a plain line.
MContent Markup(char const* stml) {
  MContent content;
  content.Change().SetSTML(MString(stml));
  return content;
}

class EditTextDialogTest : public guitest::HeadlessFixture<rttest::FontStyle> {
protected:
  void SetUp() override { RegisterWidgets(); RegisterXmlKeywords(); }
  // Runs `check` on the dialog while its loop runs.
  void Inspect(std::function<void(MEditTextDialog&)> check) {
    // The window is looked up when the action runs, since no dialog exists yet when it is queued.
    // A failed ASSERT leaves just this lambda: the actions queued after it still run and can end
    // the dialog.
    system.ScriptCall([this, check] {
      auto* dialog = dynamic_cast<MEditTextDialog*>(system.GetInnermostModalWindow());
      ASSERT_NE(dialog, nullptr);
      check(*dialog);
    });
  }
  void ScriptKey(int key) {
    system.ScriptCall([this, key] { system.PressKey(*system.GetInnermostModalWindow(), key, 0); });
  }
};

// Plain text becomes the caption of the editor, while mark-up or a picture needs an info control
// above it, and empty content gives neither. The rows pair these forms with both values of the
// mode, which picks the single-line or multi-line editor and the dialog's ID.
TEST_F(EditTextDialogTest, ExplanationFormsAndButtons) {
  struct Row {
    char const* name;
    MContent explanation;
    int mode;
    bool info;
    char const* editorCaption;
  };
  Row const rows[] = {
      {"plain text", MContent("Folder name", MContent::SingleLine), 0, false, "Folder name"},
      {"plain text, multi-line", MContent("Notes", MContent::SingleLine), 1, false, "Notes"},
      {"mark-up", Markup("<b>Folder</b> name"), 0, true, ""},
      {"mark-up, multi-line", Markup("<b>Notes</b>"), 1, true, ""},
      {"picture", MContent(MStdBitmap::Notice, 0), 0, true, ""},
      {"empty", MContent(), 0, false, ""},
  };
  for (Row const& row : rows) {
    MEditTextDialog dialog(nullptr, row.explanation, MString("old"), 1, MString("Name"), MCharFilter::All, 0, row.mode);
    // Show doesn't wait for the user, so positions and focus can be read straight after it.
    dialog.Show();
    EXPECT_EQ(Text(dialog.ID), row.mode ? "EditDialogMultiLine" : "EditDialog") << row.name;
    EXPECT_EQ(dialog.InfoStatic != nullptr, row.info) << row.name;
    EXPECT_EQ(Find(dialog, "Info") != nullptr, row.info) << row.name;
    EXPECT_EQ(Text(dialog.Editor->Caption), row.editorCaption) << row.name;
    // The caption style is checked just for rows that expect a caption; the others make no claim
    // about it.
    if (*row.editorCaption) {
      EXPECT_EQ(dialog.Editor->CaptionType, MCaptionType::Small) << row.name;
    }
    EXPECT_EQ(dialog.Editor->IsMultiLine(), row.mode != 0) << row.name;
    auto* keyboard = dynamic_cast<MKeyboardControl*>(Find(dialog, "Keyboard"));
    ASSERT_NE(keyboard, nullptr) << row.name;
    EXPECT_EQ(keyboard->Target, dialog.Editor) << row.name;
    ASSERT_NE(dialog.Container, nullptr) << row.name;
    EXPECT_EQ(dialog.Container->LayoutRatio.y, 0) << row.name;
    // From the top: info, editor, keyboard, buttons (the empty container takes no height).
    int const editorY = dialog.Editor->TotalPosition.y;
    if (dialog.InfoStatic) {
      EXPECT_LT(dialog.InfoStatic->TotalPosition.y, editorY) << row.name;
    }
    EXPECT_LT(editorY, keyboard->TotalPosition.y) << row.name;
    EXPECT_LT(keyboard->TotalPosition.y, dialog.OkButton->TotalPosition.y) << row.name;
    EXPECT_TRUE(dialog.OkButton->Default) << row.name;
    EXPECT_EQ(dialog.OkButton->ModalValue, MModalValue::Ok) << row.name;
    ASSERT_NE(dialog.CancelButton, nullptr) << row.name;
    EXPECT_EQ(dialog.CancelButton->ModalValue, MModalValue::Cancel) << row.name;
    EXPECT_TRUE(dialog.Editor->IsFocused()) << row.name;
    dialog.Hide();
  }

  // The 0 after the text leaves out the Cancel button, where the rows above pass 1 and get both.
  MEditTextDialog okOnly(nullptr, MContent(), MString(), 0, MString(), MCharFilter::Integer, 0, 0);
  EXPECT_EQ(okOnly.CancelButton, nullptr);
  EXPECT_EQ(Find(okOnly, "Cancel"), nullptr);
  EXPECT_NE(Find(okOnly, "Ok"), nullptr);
  EXPECT_EQ(okOnly.CaptionType, MCaptionType::None) << "no caption";
  // The keyboard is made for the dialog's filter.
  EXPECT_EQ(Find(okOnly, "Letters"), nullptr);
  EXPECT_NE(Find(okOnly, "Numbers"), nullptr);
}

TEST_F(EditTextDialogTest, OkAndEnterReturnTheTextOthersLeaveIt) {
  struct Row {
    char const* name;
    std::function<void()> end;
    bool confirmed;
  };
  Row const rows[] = {
      {"Ok", [this] { system.ScriptClick(MString(), MString("Ok")); }, true},
      {"Enter", [this] { ScriptKey(E::KeyCodeReturn); }, true},
      {"Cancel", [this] { system.ScriptClick(MString(), MString("Cancel")); }, false},
      {"Escape", [this] { ScriptKey(E::KeyCodeEscape); }, false},
      {"closing", [this] { system.ScriptCall([this] { system.GetInnermostModalWindow()->Close(); }); }, false},
  };
  for (Row const& row : rows) {
    // Capturing the row by reference is sound because the check runs inside MShowEditText below,
    // within the same pass of the loop. The end of the selection is inclusive: "old" has three
    // characters, so it runs from 0 to 2.
    Inspect([&row](MEditTextDialog& dialog) {
      int first, last;
      dialog.Editor->GetSelection(first, last);
      EXPECT_EQ(first, 0) << row.name;
      EXPECT_EQ(last, 2) << row.name << ": the whole text selected";
    });
    // With everything selected, typing replaces the old text, so a confirmed row gives "new" and
    // not "oldnew".
    system.ScriptTypeText(MString("new"));
    row.end();
    MString text("old");
    EXPECT_EQ(MShowEditText(MContent("Name", MContent::SingleLine), text, 1, nullptr), row.confirmed) << row.name;
    EXPECT_EQ(Text(text), row.confirmed ? "new" : "old") << row.name;
    // An action left in the queue would play into the dialog of the next row.
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.name;
  }
}

TEST_F(EditTextDialogTest, PasswordShowsDotsAndReturnsTheText) {
  // This check is queued ahead of the typing, so it sees one dot for each character of "1234"; the
  // second check sees two, for "pw".
  Inspect([](MEditTextDialog& dialog) {
    EXPECT_EQ(U16(dialog.Editor->GetDisplayedText()), u"\u25CF\u25CF\u25CF\u25CF");
  });
  system.ScriptTypeText(MString("pw"));
  Inspect([](MEditTextDialog& dialog) { EXPECT_EQ(U16(dialog.Editor->GetDisplayedText()), u"\u25CF\u25CF"); });
  system.ScriptClick(MString(), MString("Ok"));
  MString text("1234");
  EXPECT_TRUE(MShowEditText(MContent("Password", MContent::SingleLine), text, 1, nullptr, MString("Log in"), MCharFilter::All, 1));
  EXPECT_EQ(Text(text), "pw");
}

TEST_F(EditTextDialogTest, LineAndInfoComeBackTogetherThroughTheFilter) {
  Inspect([](MEditTextDialog& dialog) {
    ASSERT_NE(dialog.SecondEditor, nullptr);
    EXPECT_EQ(Text(dialog.SecondEditor->GetText()), "7\n8") << "the given multi-line text";
    EXPECT_EQ(Text(dialog.SecondEditor->Caption), "Comment");
    EXPECT_EQ(dialog.SecondEditor->CaptionType, MCaptionType::Small);
    EXPECT_TRUE(dialog.SecondEditor->IsMultiLine());
    EXPECT_FALSE(dialog.Editor->IsMultiLine());
  });
  // The integer filter drops the "a", and "12" replaces the selected "5".
  system.ScriptTypeText(MString("a12"));
  system.ScriptCall([this] {
    auto* dialog = dynamic_cast<MEditTextDialog*>(system.GetInnermostModalWindow());
    // Typing goes to the focused control, so focus has to move first. Position 3 is the end of
    // "7\n8", counting the line break as one character; the filter drops the "x" and the "9" is
    // appended, giving "7\n89".
    dialog->SecondEditor->SetFocus();
    dialog->SecondEditor->SetTextCursorPos(3);
    system.TypeText(*dialog, MString("x9"));
  });
  system.ScriptClick(MString(), MString("Ok"));
  MString text("5"), info("7\n8");
  EXPECT_TRUE(MShowEditTextAndInfo(MContent("Value", MContent::SingleLine), text, MString("Comment"), info, 1, nullptr, MString(),
                                   MCharFilter::Integer));
  EXPECT_EQ(Text(text), "12");
  EXPECT_EQ(Text(info), "7\n89");

  // Both strings still hold the results of the first call, so this shows that Cancel leaves them
  // alone even after typing.
  system.ScriptTypeText(MString("3"));
  system.ScriptClick(MString(), MString("Cancel"));
  EXPECT_FALSE(MShowEditTextAndInfo(MContent(), text, MString("Comment"), info, 1, nullptr));
  EXPECT_EQ(Text(text), "12");
  EXPECT_EQ(Text(info), "7\n89");
}

// ShowModal returns at once here, so the typing and the click are made directly instead of being
// queued. Either button ends the modal state, but the receiver, shared by both passes, must end up
// with the single "2" from Ok, which replaced "1.5".
TEST_F(EditTextDialogTest, ShownWithoutBlockingItSendsTheTextOnOkOnly) {
  Receiver receiver;
  for (char const* button : {"Cancel", "Ok"}) {
    MEditTextDialog dialog(nullptr, MContent("Value", MContent::SingleLine), MString("1.5"), 1, MString(), MCharFilter::Float, 0, 0);
    dialog.OnText.Add(&receiver, &Receiver::OnText);
    dialog.ShowModal(nullptr);
    system.TypeText(dialog, MString("2"));
    system.ClickControl(dialog, MString(button));
    EXPECT_FALSE(dialog.Flags.Modal) << button;
  }
  EXPECT_EQ(receiver.texts, (std::vector<std::string>{"2"}));
}

}  // namespace
