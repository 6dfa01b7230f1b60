/*
 * Exercises the step sequencer's preset manager through its caption buttons, the clipboard, the
 * randomizer and the preset window. A test usually writes the sandbox's preset file, calls the
 * manager, and then checks the generator's steps, the name on the presets button or the file
 * itself. The global random state is shared by all of this: tests seed it, run the randomizer and
 * count the draws made since, which reveals how many merge passes took place. Modal dialogs are
 * answered by actions scripted before the click that opens them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MRand.h"
#include "editors/MStepSequencerEditor.h"
#include "generators/MSignalGenerator.h"
#include "gui/MCaptionButton.h"
#include "io/MClipboard.h"
#include "presets/MPresetManagerTImpl.h"
#include "tests/presets/PresetManagerTestSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"

namespace {

using presettest::Compact;
using presettest::Parse;

// The step sequencer's manager has the randomizer, the whole button group and the clipboard.
static_assert(MPresetButtonGroupObject<MStepSequencerEditor> && MPresetClipboardObject<MStepSequencerEditor>);

// The step sequencer's own preset manager "MStepSequence", over a generator and a sandbox.
class StepPresetInstanceTest : public presettest::PresetManagerTest {
protected:
  void SetUp() override {
    PresetManagerTest::SetUp();
    MSignalGenerator::Initialize();
    generator = std::make_unique<MSignalGenerator>();
    // The count is set before the editor is built and initialized, so the editor starts with 8
    // steps.
    generator->StepItemCount = 8;
    steps = std::make_unique<MStepSequencerEditor>(MString("steps"), MString("Step sequencer"), generator->StepItemCount,
                                                   &generator->StepValues, MEditorMode::Sliders, generator.get(), nullptr);
    guitest::OpenHeadlessWindow(system, *steps, MVector2DT<int>(900, 600));
    steps->Initialize();
  }
  void TearDown() override {
    steps.reset();
    PresetManagerTest::TearDown();
  }
  void WriteSteps(std::string const& body) {
    // Replaces the whole file. Tests call this when the editor already exists, so the manager has
    // to read the file when an operation starts and not rely on an earlier copy.
    WriteFile(std::string(UserData) + "/synth/MStepSequencepresets.xml",
              "<MStepSequencepresets>" + body + "</MStepSequencepresets>");
  }
  // n unnamed presets of a single attribute, the first level, numbered from 0.
  static std::string Levels(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "<preset Item0=\"" + std::to_string(i) + "\"/>";
    return out;
  }
  // How many draws the global generator made since it held the seed.
  static int StepDrawsSince(unsigned int seed) {
    // Steps its own copy of the seed until it meets the global state, so 0 means that no draw was
    // made. The limit ends the search if the state was set to something unrelated, and the -1 then
    // fails the caller's comparison.
    for (int n = 0; n < 100000; ++n, MRand::Step(seed))
      if (seed == MRand::Global) return n;
    return -1;
  }

  std::unique_ptr<MSignalGenerator> generator;
  std::unique_ptr<MStepSequencerEditor> steps;
};

TEST_F(StepPresetInstanceTest, TheCaptionHoldsTheWholeButtonGroupWithItsHelp) {
  EXPECT_EQ(Text(steps->Presets.ManagerName), "MStepSequence");
  EXPECT_EQ(steps->Presets.ParentControl, nullptr);
  struct Row {
    char const* id;
    char const* help;
  } const rows[] = {
      {"Random", "<name><img icon=randomize> Random button</name> generates random settings using existing presets."},
      {"PresetsButton",
       "<name><img icon=presets /> Presets button</name> displays a window where you can load and manage available "
       "presets. Hold <control>Ctrl</control> to load a random preset instead."},
      {"PresetPrevious", "<name><img icon=lefttriangle> Left arrow button</name> loads previous preset."},
      {"PresetNext", "<name><img icon=righttriangle> Right arrow button</name> loads next preset."},
      {"PresetRandom", "<name><img icon=randomize> Randomize button</name> loads a random preset."},
      {"Copy", "<name><img icon=clipboardcopy> button</name> copies the settings into the system clipboard."},
      {"Paste", "<name><img icon=clipboardpaste> button</name> loads the settings from the system clipboard."},
  };
  std::vector<std::string> ids, expected{"StepBaseLowest"};  // the editor's own button first
  MCaptionButton* random = nullptr;
  for (int i = 0; i < steps->UserCaptionButtons.GetCount(); ++i) {
    MCaptionButton& button = *steps->UserCaptionButtons[i];
    ids.push_back(Text(button.Name));
    if (ids.back() == "Random") random = &button;
    for (Row const& row : rows)
      if (Text(button.Name) == row.id) {
        EXPECT_EQ(Text(button.HelpText), row.help) << row.id;
      }
  }
  // The rows stand in the order required of the buttons, so one comparison covers both presence
  // and order.
  for (Row const& row : rows) expected.push_back(row.id);
  EXPECT_EQ(ids, expected);
  ASSERT_NE(steps->Presets.PresetsButton, nullptr);
  EXPECT_EQ(steps->Presets.PresetsButton->MinimalClientSize.x, 160);

  // "Random" is connected: a click randomizes (the draw advances the generator).
  ASSERT_NE(random, nullptr);
  WriteSteps(Levels(3));
  MRand::Global = 11;
  // Runs the handler directly instead of sending a mouse click. With no randomizer folder in the
  // file, the three presets at the root are the candidates, so a draw takes place.
  random->OnItem.ExecuteImmediately(MOnItemParams<MCaptionButton*>(static_cast<MControl*>(steps.get()), random));
  EXPECT_NE(MRand::Global, 11u);
}

TEST_F(StepPresetInstanceTest, TheClipboardCarriesTheStepsButNotThePresetName) {
  WriteSteps("<preset name=\"Saved\" Count=\"5\"/>");
  // Loading gives the manager a current name, so the copy can be shown to omit it and the paste to
  // leave it in place.
  ASSERT_TRUE(steps->Presets.LoadNextPreset(steps.get(), 1));
  ASSERT_EQ(presettest::PresetManagerTest::ContentText(*steps->Presets.PresetsButton), "Saved");
  generator->StepQuantization = 4;
  steps->QuantizationValue.Variable = 4;
  // Sixty-fourths need at most six decimals, such as 31/64 = 0.484375, so they survive being
  // stored as text with six places and can be compared for exact equality after the paste.
  for (int i = 0; i < 32; ++i) generator->StepValues[i] = static_cast<float>(i) / 64.0f;
  generator->StepTypes[1] = 7;
  generator->StepTypes[4] = 36;
  ASSERT_TRUE(steps->Presets.ClipboardCopy());

  MXmlItem copied;
  MClipboard::Get(MString("MPresetManager"), copied);
  EXPECT_EQ(Text(copied.GetName()), "MStepSequence");
  EXPECT_FALSE(copied.HasAttribute(MString("name")));
  EXPECT_FALSE(copied.HasAttribute(MString("info")));
  EXPECT_EQ(Text(copied.GetAttribute(MString("Count"), MString())), "5");
  EXPECT_EQ(Text(copied.GetAttribute(MString("Quantization"), MString())), "4");

  // Everything the clipboard should bring back is changed first; otherwise a paste that did
  // nothing would pass.
  generator->StepItemCount = 3;
  steps->QuantizationValue.Variable = 1;
  for (int i = 0; i < 32; ++i) generator->StepValues[i] = 0.0f;
  generator->StepTypes[1] = generator->StepTypes[4] = 0;
  ASSERT_TRUE(steps->Presets.ClipboardPaste());
  EXPECT_EQ(generator->StepItemCount, 5);
  EXPECT_EQ(steps->QuantizationValue.Variable.Get(), 4);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(generator->StepValues[i], static_cast<float>(i) / 64.0f) << i;
  EXPECT_EQ(generator->StepTypes[1], 7);
  EXPECT_EQ(generator->StepTypes[4], 36);
  EXPECT_EQ(Text(steps->Presets.State->CurrentPresetName), "Saved");
  EXPECT_EQ(presettest::PresetManagerTest::ContentText(*steps->Presets.PresetsButton), "Saved");

  // Another manager's data: the hook reads what it knows, absent keys as their defaults.
  MXmlItem foreign;
  Parse(foreign, "<mcolor value=\"red\" Count=\"6\" Item2=\"0.5\"/>");
  MClipboard::Set(MString("MPresetManager"), foreign);
  ASSERT_TRUE(steps->Presets.ClipboardPaste());
  EXPECT_EQ(generator->StepItemCount, 6);
  EXPECT_EQ(steps->QuantizationValue.Variable.Get(), 1);
  EXPECT_EQ(generator->StepValues[2], 0.5f);
  EXPECT_EQ(generator->StepValues[3], 0.0f);
  EXPECT_EQ(generator->StepTypes[1], 0);

  // No preset data at all: nothing changes.
  MClipboard::Set(MString("just text"));
  // A refused paste must also stay silent, so the number of change notifications heard is compared
  // before and after.
  std::size_t const heard = changes.senders.size();
  EXPECT_FALSE(steps->Presets.ClipboardPaste());
  EXPECT_EQ(generator->StepItemCount, 6);
  EXPECT_EQ(generator->StepValues[2], 0.5f);
  EXPECT_EQ(changes.senders.size(), heard);
}

// Unnamed presets of one attribute: a merge pass draws once for the preset and twice in the mix
// (its value and its attribute). "Randomizer" alone draws a coin; "Randomizer Multi" alone does not.
TEST_F(StepPresetInstanceTest, TheMergeCountFollowsTheCandidatesLeft) {
  // left is the number of candidates once the first pick is taken out; plain and multi are the
  // expected merge passes. For left = 16 there are 17 presets: the plain folder returns 17 after 1
  // + 1 + 3 * 3 = 11 draws, the multi folder returns 17 * 17 = 289 after 1 + 3 * 8 = 25.
  struct Row {
    int left;
    int plain;
    int multi;
  } const rows[] = {{1, 1, 1},  {2, 1, 2},  {3, 1, 3},  {6, 2, 3},  {8, 2, 4},
                    {16, 3, 8}, {32, 4, 8}, {56, 5, 8}, {89, 6, 8}, {130, 7, 8}};
  for (Row const& row : rows) {
    int const n = row.left + 1;
    WriteSteps("<Directory Name=\"Randomizer\">" + Levels(n) + "</Directory>");
    MRand::Global = 1234;
    // A heads coin looks for "Randomizer Multi" and, without it, stays plain.
    EXPECT_EQ(steps->Presets.Randomize(), n) << row.left;
    EXPECT_EQ(StepDrawsSince(1234), 1 + 1 + 3 * row.plain) << "plain, m = " << row.left;

    // Rewriting the file also removes the plain folder, so only the multi one can be found.
    WriteSteps("<Directory Name=\"Randomizer Multi\">" + Levels(n) + "</Directory>");
    MRand::Global = 1234;
    EXPECT_EQ(steps->Presets.Randomize(), n * n) << row.left;
    EXPECT_EQ(StepDrawsSince(1234), 1 + 3 * row.multi) << "multi, m = " << row.left;
  }
}

TEST_F(StepPresetInstanceTest, ARunLoadsTheFirstPickAloneOrNothing) {
  // Without randomizer folders the root is the source: every preset, folders included, and its "Merge".
  MXmlItem root;
  Parse(root, "<MStepSequencepresets Merge=\"0\"><preset Count=\"3\" Item0=\"0.5\"/>"
              "<Directory Name=\"F\"><preset Count=\"4\" Item0=\"-0.5\"/></Directory></MStepSequencepresets>");
  WriteFile(std::string(UserData) + "/synth/MStepSequencepresets.xml", Compact(root));
  for (unsigned int seed : {1u, 2u, 3u, 4u}) {
    MRand::Global = seed;
    unsigned int s = seed;
    // Repeats the pick on a copy of the seed: index 0 is the root's own preset with count 3, index
    // 1 the one inside folder F with count 4.
    int const pick = static_cast<int>((MRand::Step(s) >> 16) % 2u);
    EXPECT_EQ(steps->Presets.Randomize(), 2);
    EXPECT_EQ(generator->StepItemCount, pick == 0 ? 3 : 4) << seed;
    EXPECT_EQ(generator->StepValues[0], pick == 0 ? 0.5f : -0.5f) << seed;
    EXPECT_EQ(StepDrawsSince(seed), 1) << "no coin, no merge";
  }

  // "Iterations" = "0" merges nothing either; one candidate loads nothing, yet the name goes.
  struct Case {
    char const* file;
    // The return value of Randomize: the number of candidates, squared for the multi folder, so
    // three presets give 9. A single candidate returns 1 while the count stays at 8, the value set
    // before each run.
    int result;
    int count;
  } const cases[] = {
      {"<Directory Name=\"Randomizer\" Iterations=\"0\" AllowPostProcessing=\"0\"><preset Count=\"9\"/>"
       "<preset Count=\"9\"/></Directory>",
       2, 9},
      {"<Directory Name=\"Randomizer\"><preset Count=\"12\"/></Directory>", 1, 8},
      {"<Directory Name=\"Randomizer Multi\"><preset Count=\"12\"/></Directory>", 1, 8},
      {"<Directory Name=\"Randomizer Multi\"><preset Count=\"5\"/><preset Count=\"5\"/><preset Count=\"5\"/>"
       "</Directory>",
       9, 5},
  };
  for (Case const& c : cases) {
    generator->StepItemCount = 8;
    // The old name is put on the button first, so the caption going back to "Presets" proves that
    // the run cleared the shown text as well as the state.
    steps->Presets.State->CurrentPresetName = MString("Old");
    steps->Presets.UpdatePresetName();
    WriteSteps(c.file);
    EXPECT_EQ(steps->Presets.Randomize(), c.result) << c.file;
    EXPECT_EQ(generator->StepItemCount, c.count) << c.file;
    EXPECT_TRUE(steps->Presets.State->CurrentPresetName.IsEmpty()) << c.file;
    EXPECT_EQ(presettest::PresetManagerTest::ContentText(*steps->Presets.PresetsButton), "Presets") << c.file;
  }
}


using StepPresetWindow = MPresetManagerT<MStepSequencerEditor>::PresetWindow;

std::vector<std::string> StepWindowRows(StepPresetWindow& window) {
  std::vector<std::string> rows;
  for (int i = 0; i < window.List->GetCount(); ++i) rows.push_back(Text(window.List->GetItem(i)->Content.GetText()));
  return rows;
}

std::vector<std::string> StepWindowFolders(StepPresetWindow& window) {
  std::vector<std::string> names;
  for (MPresetTree* item = window.Tree->GetFirstItem(); item; item = window.Tree->GetNextVisibleItem(item))
    names.push_back(Text(item->GetContent(nullptr, 0).GetText()));
  return names;
}

// Calls the button's handler directly. A failed assertion leaves only this helper, so the calling
// test goes on after it.
void ClickStepWindowButton(MControl& parent, char const* id) {
  auto* button = dynamic_cast<MButton*>(kbdtest::Find(parent, id));
  ASSERT_NE(button, nullptr) << id;
  button->OnButtonClick.ExecuteImmediately(MOnClickParams(button, 0, 0));
}

TEST_F(StepPresetInstanceTest, TheWindowListsNamesAndSortsFolders) {
  WriteSteps("<preset name=\"\" Count=\"3\"/><preset Count=\"4\"/><preset name=\"Kick\"/>"
             "<Directory Name=\"beta\"/><Directory Name=\"Alpha\"/><Directory Name=\"\xC3\x89mile\"/>"
             "<Directory Name=\"alpha 2\"/><Directory Name=\"_x\"/><Directory Name=\"RANDOMIZER\"/>"
             "<Directory Name=\"randomizer multi\"/>");
  StepPresetWindow& window = *steps->Presets.SelectPreset(steps.get());
  EXPECT_EQ(Text(window.ID), "Presets_MStepSequence");
  // Three presets give two rows: of the two without a usable name, one is shown as "Unnamed
  // preset" and the other is left out.
  EXPECT_EQ(StepWindowRows(window), (std::vector<std::string>{"Unnamed preset", "Kick"}));
  // After "Default" the folders are sorted without regard to case. The underscore comes before the
  // letters, which fits a comparison in lower case: its code 0x5F is below 0x61, the code of "a".
  // Folders named like the randomizer ones are hidden whatever their case.
  EXPECT_EQ(StepWindowFolders(window),
            (std::vector<std::string>{"Default", "_x", "Alpha", "alpha 2", "beta", Text(Wide(u"\u00C9mile"))}));
  EXPECT_NE(window.RenameButton, nullptr);
  EXPECT_NE(window.Info, nullptr);
}

TEST_F(StepPresetInstanceTest, AddAsksTheNameAndReplaceDoesNot) {
  WriteSteps("<preset name=\"Kick\" info=\"four on the floor\" Count=\"3\" Item0=\"0.25\"/>");
  StepPresetWindow& window = *steps->Presets.SelectPreset(steps.get());
  std::string const before = ReadFile(std::string(UserData) + "/synth/MStepSequencepresets.xml");

  // A cancelled name dialog: the file stays, the window stays open.
  system.ScriptCall([this] {
    auto* dialog = dynamic_cast<MEditTextDialog*>(system.GetInnermostModalWindow());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog->Editor->GetText()), "Preset 2");
  });
  // Both actions are queued before the button is pressed, because the name dialog is modal and
  // would otherwise wait for an answer. A pending count of 0 afterwards shows that the dialog
  // really appeared and used them up.
  system.ScriptClick(MString(), MString("Cancel"));
  ClickStepWindowButton(*window.List, "add");
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  EXPECT_EQ(ReadFile(std::string(UserData) + "/synth/MStepSequencepresets.xml"), before);
  EXPECT_TRUE(window.IsWindowVisible());
  EXPECT_EQ(window.List->GetCount(), 1);

  // Replace asks only whether to replace: name and information stay, the settings are the editor's.
  generator->StepItemCount = 6;
  generator->StepValues[0] = 0.75f;
  // Replace needs a selected row; it decides which stored preset is overwritten.
  window.List->SetSelected(0, 0);
  system.ScriptClick(MString(), MString("Button0"));
  ClickStepWindowButton(*window.List, "replace");
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  EXPECT_FALSE(window.IsWindowVisible());

  MXmlItem stored;
  Parse(stored, ReadFile(std::string(UserData) + "/synth/MStepSequencepresets.xml"));
  // Still one preset: the old entry was overwritten and no second one added.
  ASSERT_EQ(stored.GetSubItemCount(), 1);
  EXPECT_EQ(Text(stored.GetSubItemAt(0)->GetAttribute(MString("name"), MString())), "Kick");
  EXPECT_EQ(Text(stored.GetSubItemAt(0)->GetAttribute(MString("info"), MString())), "four on the floor");
  // The editor's values are changed again before loading, so 6 and 0.75 can only come from the
  // file.
  generator->StepItemCount = 2;
  generator->StepValues[0] = 0.0f;
  ASSERT_TRUE(steps->Presets.LoadNextPreset(steps.get(), 1));
  EXPECT_EQ(generator->StepItemCount, 6);
  EXPECT_EQ(generator->StepValues[0], 0.75f);
}

}  // namespace
