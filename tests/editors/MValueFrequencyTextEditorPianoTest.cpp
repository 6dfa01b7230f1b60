/*
 * Checks the piano that a frequency value adds to its text dialog. The dialog's text selects a key
 * when the editor is created or its state is loaded, and a click on a key writes that key's
 * frequency back into the text, computed from the tuning. The fixture keeps one dialog at a time,
 * and each editor lives inside the current one. The last test goes through the values themselves
 * to see which ranges get a piano at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/MCharFilter.h"
#include "editors/MPiano.h"
#include "editors/MValueFrequencyTextEditorPiano.h"
#include "io/MXmlItem.h"
#include "tests/editors/EditorControlTestSupport.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MKnob.h"
#include "widgets/MPanel.h"

namespace {

// A frequency's text dialog over the test window, as a value control opens it.
class FrequencyPianoTest : public edtest::ControlTest {
protected:
  void Open(char const* text) {
    dialog = std::make_unique<MEditTextDialog>(&window, MContent(MString("Enter new value"), MContent::SingleLine), MString(text), 1,
                                               MString(), MCharFilter::All, 0, 0);
  }
  MValueFrequencyTextEditorPiano& AddPiano(char const* text) {
    Open(text);
    // The editor becomes a child of the dialog's container, so nothing here deletes it. The
    // reference must not be used after the next Open, which replaces the dialog.
    return *new MValueFrequencyTextEditorPiano(*dialog, 20, 20000);
  }
  // Clicks a point of the key, scrolled into view first.
  static void ClickKey(MPiano& piano, int key) {
    // Scrolling comes first because the search below covers only the visible client area.
    piano.EnsureVisible(key);
    for (int y = piano.ClientRect.top; y <= piano.ClientRect.bottom; ++y) {
      for (int x = piano.ClientRect.left; x <= piano.ClientRect.right; ++x) {
        // Asking the piano itself about each pixel keeps the test free of key geometry; the first
        // pixel that answers with `key` is clicked.
        if (piano.KeyAtPos(x, y) != key) continue;
        piano.ProcessClick(x, y);
        edtest::PumpAll();
        return;
      }
    }
    ADD_FAILURE() << "key " << key << " is not on screen";
  }

  std::unique_ptr<MEditTextDialog> dialog;
};

TEST_F(FrequencyPianoTest, TheEditTextSelectsTheNearestKey) {
  // Keys follow 69 + 12 * log2(f / 440), rounded and kept within 0 to 127. 1 kHz gives 83.2 and so
  // key 83; 30000 gives about 142 and stops at 127. Infinity and the overflowing 1e400 also end at
  // 127, while zero, negative, empty, unreadable and nan texts give 0.
  struct Case {
    char const* text;
    int key;
  } const cases[] = {
      {"440", 69},  {"1 kHz", 83}, {"261.6", 60}, {"0", 0},     {"", 0},      {"30000", 127},
      {"-5", 0},    {"abc", 0},    {"inf", 127},  {"1e400", 127}, {"nan", 0}, {"8.18", 0},
  };
  for (Case const& c : cases) {
    MValueFrequencyTextEditorPiano& editor = AddPiano(c.text);
    EXPECT_EQ(editor.Piano->Selected.Get(), c.key) << '"' << c.text << '"';
    EXPECT_FALSE(editor.Piano->Flags.EnableSaveState);
  }
}

TEST_F(FrequencyPianoTest, TheEditorStandsInTheDialogsContainer) {
  MValueFrequencyTextEditorPiano& editor = AddPiano("440");
  EXPECT_EQ(editor.Parent, dialog->Container);
  EXPECT_EQ(Text(editor.ID), "NoteToFrequency");
  auto* knob = dynamic_cast<MKnob*>(kbdtest::Find(editor, "Tuning"));
  ASSERT_NE(knob, nullptr);
  // The addresses are compared: the knob works on the editor's own Tuning, not on a copy.
  EXPECT_EQ(knob->Value, &editor.Tuning);
  EXPECT_EQ(editor.Tuning.Variable.Get(), 440);
  EXPECT_EQ(editor.Tuning.Minimum, 400);
  EXPECT_EQ(editor.Tuning.Maximum, 480);
  EXPECT_EQ(Text(editor.Piano->ID), "Piano");
}

TEST_F(FrequencyPianoTest, AKeyClickWritesItsFrequencyAtTheTuning) {
  // The frequency is tuning * 2^((key - 69) / 12), written with four decimals. Key 69 gives the
  // tuning itself, key 81 doubles it, and key 60 at 440 gives 440 * 2^(-9/12) = 261.6256.
  struct Case {
    double tuning;
    int key;
    char const* text;
  } const cases[] = {{440, 81, "880.0000"}, {432, 69, "432.0000"}, {440, 57, "220.0000"}, {440, 60, "261.6256"}};
  for (Case const& c : cases) {
    // No case expects 100, so a matching text can only come from the click.
    MValueFrequencyTextEditorPiano& editor = AddPiano("100");
    dialog->ShowModal(&window);
    editor.Tuning.Variable = c.tuning;
    ClickKey(*editor.Piano, c.key);
    EXPECT_EQ(Text(dialog->Editor->GetText()), c.text) << c.key << " at " << c.tuning;
  }
}

TEST_F(FrequencyPianoTest, RestoredStateShowsTheKeyOfTheText) {
  MValueFrequencyTextEditorPiano& editor = AddPiano("440");
  MXmlItem state;
  state.SetName("ControlState");
  editor.SaveState(state);
  EXPECT_EQ(state.GetExistingSubItem(MString("Piano")), nullptr) << "the selection is not saved";

  dialog->Editor->SetText(MString("1 kHz"));
  EXPECT_EQ(editor.Piano->Selected.Get(), 69) << "typing does not move the piano";
  // The state was saved while the text was 440, yet key 83 is expected: loading selects the key
  // from the present text, 1 kHz.
  editor.LoadState(state);
  EXPECT_EQ(editor.Piano->Selected.Get(), 83);
}

TEST_F(FrequencyPianoTest, OnlyFrequenciesReachingTheAudibleRangeGetThePiano) {
  // A range gets the piano only if part of it lies strictly between 20 and 20000 Hz, so 1..20 and
  // 20000..40000, which merely touch a limit, do not. Logarithmic limits are exponents: 10^1.3 is
  // 19.95 Hz and falls short, while 10^1.5 is 31.6 Hz and reaches in.
  struct Case {
    char const* name;
    std::unique_ptr<MValue> value;
    bool piano;
  };
  // The five cases not in logarithmic form share this value and still differ in outcome, so the
  // limits decide, not the value.
  MTypeStorage<double, double> const own(1000.0);
  Case cases[] = {
      {"20..20000", std::make_unique<MValueFrequency>(own, 20, 20000), true},
      {"above 20000", std::make_unique<MValueFrequency>(own, 20000, 40000), false},
      {"up to 20", std::make_unique<MValueFrequency>(own, 1, 20), false},
      {"30000..50000 Hz linear", std::make_unique<MValueFrequencyLinear>(own, 30000, 50000), false},
      {"100..1000 Hz linear", std::make_unique<MValueFrequencyLinear>(own, 100, 1000), true},
      {"log 10^1..10^1.5", std::make_unique<MValueFrequencyLog>(MTypeStorage<double, double>(1.2), 1, 1.5), true},
      {"log 10^0..10^1.3", std::make_unique<MValueFrequencyLog>(MTypeStorage<double, double>(1.0), 0, 1.3), false},
      {"log 10^4.4..10^5", std::make_unique<MValueFrequencyLog>(MTypeStorage<double, double>(4.5), 4.4, 5), false},
  };
  for (Case& c : cases) {
    // A new dialog for each case, so the search below cannot find the piano of the case before.
    Open("1000");
    c.value->CustomizeTextEditor(*dialog);
    auto* editor = dynamic_cast<MValueFrequencyTextEditorPiano*>(kbdtest::Find(*dialog, "NoteToFrequency"));
    EXPECT_EQ(editor != nullptr, c.piano) << c.name;
    if (editor && std::string(c.name) == "log 10^1..10^1.5") {
      // The editor receives its limits in Hz, already converted from the exponents 1 and 1.5.
      EXPECT_DOUBLE_EQ(editor->MinimumFrequency, 10);
      EXPECT_NEAR(editor->MaximumFrequency, std::pow(10.0, 1.5), 1e-9);
    }
  }
}

}  // namespace
