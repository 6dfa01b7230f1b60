/*
 * Runs the question, information and error boxes on a headless system and checks their buttons,
 * captions and answers. A call that shows a box blocks in a modal loop, so a test queues its
 * actions beforehand and the loop carries them out in order while the box is up. Inspect queues
 * checks on the innermost modal window and PressEscape queues a key press. A pending count of zero
 * afterwards shows that the queued actions were used up. With nothing queued the loop throws, so a
 * queue must end with something that closes the box.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/MException.h"
#include "gui/MLayout.h"
#include "gui/MSystemEventParams.h"
#include "gui/MYesNo.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MStatic.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

using E = MSystemEventParams;

class MessageDialogTest : public guitest::HeadlessFixture<rttest::FontStyle> {
protected:
  void SetUp() override { RegisterWidgets(); RegisterXmlKeywords(); }
  // Runs `check` on the box while its loop runs.
  void Inspect(std::function<void(MMessageDialogWindow&)> check) {
    // `check` is captured by value because the lambda runs later, inside the modal loop, when this
    // call has long returned. Inspecting does not close the box unless `check` does so itself;
    // otherwise an action queued after it has to.
    system.ScriptCall([this, check] {
      auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
      ASSERT_NE(box, nullptr);
      check(*box);
    });
  }
  void PressEscape() {
    // The window is looked up when the action runs, since the box does not exist yet when it is
    // queued.
    system.ScriptCall([this] { system.PressKey(*system.GetInnermostModalWindow(), E::KeyCodeEscape, 0); });
  }
  static MString ButtonText(MMessageDialogWindow& box, int i) { return box.Buttons[i]->GetContent().GetText(); }
};

TEST_F(MessageDialogTest, YesNoIgnoreAnswers) {
  struct Row {
    char const* button;
    int result;
  };
  // The buttons stand in the order Yes, No, Ignore and answer 1, 0 and -1.
  for (Row const& row : {Row{"Button0", 1}, Row{"Button1", 0}, Row{"Button2", -1}}) {
    system.ScriptClick(MString(), MString(row.button));
    EXPECT_EQ(MShowYesNoIgnore(MContent("Retry?", MContent::SingleLine), nullptr, 0), row.result) << row.button;
  }
  // Escape answers No, not the default Ignore.
  Inspect([](MMessageDialogWindow& box) {
    EXPECT_EQ(Text(box.Caption), "Question");
    EXPECT_EQ(Text(ButtonText(box, 0)), "Yes");
    EXPECT_EQ(Text(ButtonText(box, 1)), "No");
    EXPECT_EQ(Text(ButtonText(box, 2)), "Ignore");
    EXPECT_EQ(box.Buttons[2]->GetContent().Data().pictureIndex, MStdIcon::Help);
    EXPECT_TRUE(box.Buttons[2]->Default) << "choice 7";
    EXPECT_TRUE(box.Buttons[2]->IsFocused());
  });
  PressEscape();
  // 7 lies past the last button, so the default falls on the last one, Ignore. Escape still gives
  // 0, the answer of No.
  EXPECT_EQ(MShowYesNoIgnore(MContent("Retry?", MContent::SingleLine), nullptr, 7), 0);
  EXPECT_EQ(system.GetPendingActionCount(), 0);

  Inspect([](MMessageDialogWindow& box) {
    // The default is given as a button index, not as an answer: 1 picks the second button, No,
    // although 1 is also the result for Yes.
    EXPECT_TRUE(box.Buttons[1]->Default);
    EXPECT_FALSE(box.Buttons[0]->Default);
    EXPECT_FALSE(box.Buttons[2]->Default);
  });
  // Ends the loop directly with Cancel, with no button involved, and the call then returns 1.
  system.ScriptEndModal(MModalValue::Cancel);
  EXPECT_EQ(MShowYesNoIgnore(MContent("Retry?", MContent::SingleLine), nullptr, 1, MString("Disk")), 1) << "any other value is yes";
}

TEST_F(MessageDialogTest, InfoHasOneIconButtonAndEscapeCloses) {
  for (char const* caption : {"", "Done"}) {
    Inspect([caption](MMessageDialogWindow& box) {
      EXPECT_EQ(Text(box.Caption), *caption ? caption : "Information");
      ASSERT_NE(box.Buttons[0], nullptr);
      // Slots past the buttons that were created hold null.
      EXPECT_EQ(box.Buttons[1], nullptr);
      EXPECT_TRUE(box.Buttons[0]->Default);
      EXPECT_TRUE(box.Buttons[0]->IsFocused());
      MContent content = box.Buttons[0]->GetContent();
      EXPECT_EQ(content.GetText().GetLength(), 0) << "icon only";
      EXPECT_EQ(content.Data().pictureIndex, MStdIcon::Ok);
    });
    // Queued after the checks, so the box is still open when they run.
    PressEscape();
    MShowInfo(MContent("Installed.", MContent::SingleLine), nullptr, MString(caption));
    EXPECT_EQ(system.GetPendingActionCount(), 0);
  }
  // The button closes the box just as Escape does, and the caption argument can be left out.
  system.ScriptClick(MString(), MString("Button0"));
  MShowInfo(MContent("Installed.", MContent::SingleLine), nullptr);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(MessageDialogTest, YesNoAndError) {
  // Queued before the loop below, so it runs in the first pass, where yesIsDefault is 0 and No is
  // the default.
  Inspect([](MMessageDialogWindow& box) {
    EXPECT_TRUE(box.Buttons[1]->Default) << "no is the default";
    EXPECT_EQ(box.Buttons[0]->GetContent().Data().pictureIndex, 49);
    EXPECT_EQ(box.Buttons[1]->GetContent().Data().pictureIndex, 50);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(box.Buttons[i]->GetContent().Data().textSide, MSide::Right) << "icon left, text right";
    // The window's own closing on Escape is off, yet Escape ends the box with No in the runs that
    // follow, so that answer does not come from this flag.
    EXPECT_FALSE(box.Flags.CloseOnEscape);
  });
  // Escape answers as No does, whichever button is the default.
  for (char yesIsDefault : {char(0), char(1)}) {
    PressEscape();
    EXPECT_FALSE(MShowYesNo(MContent("Delete?", MContent::SingleLine), nullptr, yesIsDefault));
    EXPECT_EQ(system.GetPendingActionCount(), 0);
  }
  // Each click goes to the button that is not the default, so the answer has to come from the
  // button clicked.
  system.ScriptClick(MString(), MString("Button0"));
  EXPECT_TRUE(MShowYesNo(MContent("Delete?", MContent::SingleLine), nullptr, 0));
  system.ScriptClick(MString(), MString("Button1"));
  EXPECT_FALSE(MShowYesNo(MContent("Delete?", MContent::SingleLine), nullptr, 1));

  // The error box has the single button Close and, like the information box, leaves the second
  // slot null.
  Inspect([](MMessageDialogWindow& box) {
    EXPECT_EQ(Text(box.Caption), "Error");
    EXPECT_EQ(box.Buttons[1], nullptr);
    EXPECT_EQ(Text(ButtonText(box, 0)), "Close");
    EXPECT_EQ(box.Buttons[0]->GetContent().Data().pictureIndex, 31);
    EXPECT_EQ(box.Buttons[0]->GetContent().Data().textSide, MSide::Right);
  });
  system.ScriptClick(MString(), MString("Button0"));
  MShowError(MContent("Disk full.", MContent::SingleLine), nullptr);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// A question both of whose answers go on: Escape and a close of the box back out of it (-1),
// whichever button is the default, and pick neither Yes nor No.
TEST_F(MessageDialogTest, YesNoOrBackTakesEscapeAndACloseAsBack) {
  // `answer` acts on the open box from within the inspection, so no further action has to be
  // queued to end the loop.
  struct Case {
    char const* name;
    std::function<void(MMessageDialogWindow&)> answer;
    int result;
  } const cases[] = {
      {"Yes", [this](MMessageDialogWindow& box) { system.ClickControl(box, MString("Button0")); }, 1},
      {"No", [this](MMessageDialogWindow& box) { system.ClickControl(box, MString("Button1")); }, 0},
      {"Escape", [this](MMessageDialogWindow& box) { system.PressKey(box, E::KeyCodeEscape, 0); }, -1},
      {"a close",
       [](MMessageDialogWindow& box) {
         // Calls the close handler directly, so the box is closed without a button or a key.
         MOnNotifyParams params(&box);
         box.OnCloseHandler(params);
       },
       -1},
  };
  for (Case const& c : cases) {
    for (char yesIsDefault : {char(0), char(1)}) {
      // Capturing `c` by reference is enough, because the call below runs the queued check before
      // this pass ends.
      Inspect([&c](MMessageDialogWindow& box) {
        EXPECT_EQ(Text(ButtonText(box, 0)), "Yes");
        EXPECT_EQ(Text(ButtonText(box, 1)), "No");
        c.answer(box);
      });
      // Four answers with two defaults make eight runs. Escape gives -1 here, where MShowYesNo
      // answers it with No.
      EXPECT_EQ(MShowYesNoOrBack(MContent("Where?", MContent::SingleLine), nullptr, yesIsDefault), c.result)
          << c.name << " " << int(yesIsDefault);
      EXPECT_EQ(system.GetPendingActionCount(), 0) << c.name;
    }
  }
}

TEST_F(MessageDialogTest, CanCloseAsksThroughTheBox) {
  MShowYesNoFunction = MAskYesNoInBox;  // the fixture's scripted answer comes back with it
  MControl window(nullptr, MString("main"));
  // With this flag set, CanClose asks the question, and its result follows the button clicked.
  window.Flags.ConfirmClose = true;
  system.ScriptClick(MString(), MString("Button1"));
  EXPECT_FALSE(window.CanClose()) << "No keeps it open";
  system.ScriptClick(MString(), MString("Button0"));
  EXPECT_TRUE(window.CanClose());
  EXPECT_TRUE(system.GetUnexpectedAlerts().empty());
}

TEST_F(MessageDialogTest, AFailedRunStillDestroysTheBox) {
  int const before = windows.Windows.GetCount();
  // No script: the headless loop gives up with an exception.
  EXPECT_THROW(MShowError(MContent("x", MContent::SingleLine), nullptr), MException);
  EXPECT_EQ(windows.Windows.GetCount(), before);
  EXPECT_EQ(system.GetInnermostModalWindow(), nullptr);
}

TEST_F(MessageDialogTest, WindowFrame) {
  // The last two arguments are the number of buttons and the index of the default one.
  MMessageDialogWindow wrapping(nullptr, MString("t"), MContent("a long text", MContent::SingleLine), MContent(), 2, 2);
  EXPECT_EQ(wrapping.InfoStatic->GetContent().Data().textAlignment.GetValue(), 0x08) << "wraps";
  EXPECT_EQ(Text(wrapping.InfoStatic->ID), "Info");
  EXPECT_EQ(Text(wrapping.ImageStatic->ID), "Image");
  EXPECT_FALSE(wrapping.InfoStatic->Flags.UpperCaseText);
  EXPECT_EQ(wrapping.CaptionButtons, 0);
  // 1440 / 4 = 360 standard units, converted to pixels by the style.
  EXPECT_EQ(wrapping.Size.x, style.ConvertStandardX(1440 / 4)) << "a quarter of the work area";
  // Valid default indexes run from 0 to count - 1. Here 2 of 2 buttons is one too far, and -1 is
  // too low for the box below. Neither box has a default button, and in this one no control takes
  // the focus either.
  EXPECT_FALSE(wrapping.Buttons[0]->Default || wrapping.Buttons[1]->Default) << "index == count: no default";
  EXPECT_EQ(wrapping.FocusedControl, nullptr);
  EXPECT_EQ(Text(wrapping.Buttons[1]->ID), "Button1");
  EXPECT_EQ(wrapping.Buttons[1]->ModalValue, MModalValue::Ok);

  MMessageDialogWindow oneLine(nullptr, MString("t"), MContent("text", 0x10), MContent(), 1, -1);
  EXPECT_EQ(oneLine.InfoStatic->GetContent().Data().textAlignment.GetValue(), 0x10) << "stays on one line";
  EXPECT_FALSE(oneLine.Buttons[0]->Default);

  MMessageDialogWindow none(nullptr, MString("t"), MContent("x", MContent::SingleLine), MContent(), 0, 0);
  EXPECT_EQ(none.Buttons[0], nullptr);
  // Without buttons the layout for their row is still created, so Layouts[0] can be read and holds
  // nothing.
  ASSERT_GE(none.Layouts.GetCount(), 1);
  EXPECT_EQ(none.Layouts[0]->Controls.GetCount(), 0) << "an empty button row";
}

TEST_F(MessageDialogTest, OkCancelButtons) {
  MControl window(nullptr, MString("w"));
  MButtonsOkCancel buttons;
  // The second argument decides whether a Cancel button is made. With 0 the pointer stays null and
  // the window gets one child; with 1 the layout holds both buttons.
  buttons.Create(window, 0);
  ASSERT_NE(buttons.Ok, nullptr);
  EXPECT_EQ(buttons.Cancel, nullptr);
  EXPECT_EQ(Text(buttons.Ok->ID), "okbutton");
  EXPECT_TRUE(buttons.Ok->Default);
  EXPECT_GE(buttons.Ok->MinimalClientSize.y, 24);
  EXPECT_EQ(window.Children.GetCount(), 1);
  MControl other(nullptr, MString("o"));
  MButtonsOkCancel both;
  both.Create(other, 1);
  ASSERT_NE(both.Cancel, nullptr);
  EXPECT_EQ(Text(both.Cancel->ID), "cancelbutton");
  EXPECT_EQ(both.Cancel->ModalValue, MModalValue::Cancel);
  EXPECT_EQ(both.Layout->Controls.GetCount(), 2);
}

}  // namespace
