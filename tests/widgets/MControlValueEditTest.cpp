/*
 * Tests editing a control's numbers as text. The control opens a dialog on its window without
 * blocking, the test types into it and clicks a button, and the outcome is read from the plain
 * ints that the control's values point at and from a counting listener. The tests also cover a
 * second dialog opened over the first and a window destroyed while its dialog is open.
 */
#include <gtest/gtest.h>

#include "core/MEventBase.h"
#include "gui/MLayouts.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MControlValue.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MValueNumber.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

class ControlValueEditListener : public MEventTarget {
public:
  void OnChange(MOnNotifyParams&) { ++changes; }
  int changes = 0;
};

class ControlValueEditTest : public guitest::HeadlessFixture<rttest::FontStyle> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterXmlKeywords();
    // The 1 after each value hands its ownership to the control; the ints themselves stay with the
    // fixture.
    control = new MControlValue(&window, MString("range"), new MValueInt(&low, 0, 100), 1,
                                new MValueInt(&high, 0, 100), 1);
    control->OnChange.Add(&listener, &ControlValueEditListener::OnChange);
    window.SetClientLayout(control);
    window.Show();
  }
  // The dialog the control shows without blocking.
  MEditTextDialog& Dialog() {
    auto* dialog = dynamic_cast<MEditTextDialog*>(window.GetModalChild());
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  // Types into the open dialog and ends it with one of its buttons.
  void Answer(char const* text, char const* button) {
    MEditTextDialog& dialog = Dialog();
    system.TypeText(dialog, MString(text));
    system.ClickControl(dialog, MString(button));
    // Callers check the numbers and the change count next, so what the click queued has to run
    // first.
    guitest::PumpEvents();
  }

  // Declared before window, and so destroyed after it, because the control's values hold pointers
  // to both ints.
  int low = 5, high = 60;
  MWindow window{nullptr, MString("main"), MString("Main"), 1};
  MControlValue* control = nullptr;
  ControlValueEditListener listener;
};

TEST_F(ControlValueEditTest, TheConfirmedTextSetsTheValueOrTheMaximum) {
  control->ShowEditText(0);
  EXPECT_EQ(Text(Dialog().Editor->Caption), "Enter new value");
  EXPECT_EQ(Text(Dialog().Editor->GetText()), "5");
  EXPECT_TRUE(Dialog().Flags.ShowModalNonBlocking);
  // The typed text replaces the 5 on offer and loses its x, so 4x2 becomes 42 and not 542.
  Answer("4x2", "Ok");
  EXPECT_EQ(low, 42) << "the value's filter keeps letters out";
  EXPECT_EQ(Text(control->GetContent().GetText()), "42 .. 60");
  EXPECT_EQ(listener.changes, 1);

  control->ShowEditText(1);
  EXPECT_EQ(Text(Dialog().Editor->Caption), "Enter new maximum value");
  EXPECT_EQ(Text(Dialog().Editor->GetText()), "60");
  Answer("80", "Ok");
  EXPECT_EQ(high, 80);
  EXPECT_EQ(listener.changes, 2);

  control->ShowEditText(0);
  Answer("7", "Cancel");
  EXPECT_EQ(low, 42);
  EXPECT_EQ(listener.changes, 2);
}

TEST_F(ControlValueEditTest, ANewDialogReplacesTheOpenOne) {
  control->ShowEditText(0);
  // Kept for comparing addresses. It dangles once the next call closes this dialog, so it must not
  // be dereferenced.
  MEditTextDialog* first = &Dialog();
  control->ShowEditText(1);
  MEditTextDialog& second = Dialog();
  EXPECT_NE(first, &second);
  EXPECT_EQ(window.DependentWindows.GetCount(), 1) << "the first dialog is gone";
  Answer("9", "Ok");
  EXPECT_EQ(high, 9);
  EXPECT_EQ(low, 5);
}

TEST_F(ControlValueEditTest, AnOpenDialogEndsWithItsControl) {
  // Outside the inner block, so the int is still there to check after the window and its open
  // dialog are gone.
  int value = 3;
  {
    MWindow other(nullptr, MString("other"), MString("Other"), 1);
    auto* knob = new MControlValue(&other, MString("v"), new MValueInt(&value, 0, 100), 1);
    other.SetClientLayout(knob);
    other.Show();
    knob->ShowEditText(0);
    EXPECT_NE(other.GetModalChild(), nullptr);
  }
  EXPECT_EQ(value, 3);
  EXPECT_EQ(windows.Windows.GetCount(), 1) << "only the fixture's window is left";
}

}  // namespace
