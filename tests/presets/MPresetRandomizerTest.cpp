/*
 * Covers loading a random preset, mixing presets into a new one, the quick menu and adding a
 * preset to the file. Random results become predictable by setting MRand::Global before a call and
 * replaying the same steps on a copy of the seed, to foretell a pick or count the draws. The
 * fixture's manager loads presets into the synth, mixer hands its mixes to a recording target, and
 * both work on the same preset file. Menu and dialog answers are queued before the call that opens
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MRand.h"
#include "lists/MMenu.h"
#include "presets/MPresetManagerTImpl.h"
#include "tests/presets/PresetManagerTestSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MEdit.h"

namespace {

using presettest::ChangeCounter;
using presettest::Compact;
using presettest::Parse;
using presettest::TestSynth;

// Records every element loaded into it and every run of its own randomisation.
class MixTarget : public MPresetBaseT<MEmptyClass> {
public:
  static constexpr bool PresetRandomizer = true;

  bool SavePreset(MXmlItem&, int, MControl*, char) { return true; }
  void LoadPreset(MXmlItem& preset, MControl*) {
    // Recorded before the throw, so a mix the target refuses still counts as a load.
    loads.push_back(Compact(preset));
    if (preset.HasAttribute(MString("broken"))) MThrow(0, "Broken preset.");
  }
  void RandomizeUsingPresets() { ++postProcessed; }

  std::vector<std::string> loads;
  int postProcessed = 0;
};

// The same, reading "AllowPostProcessing" by its low byte.
class ByteMixTarget : public MixTarget {
public:
  static constexpr bool PresetPostProcessingLowByte = true;
};

// How many draws the global generator made since it held the seed.
int DrawsSince(unsigned int seed) {
  // Steps its own copy of the seed until it meets the global value, leaving the generator
  // untouched. Equal at the start gives 0; -1 means the value was not met within 100000 steps.
  for (int n = 0; n < 100000; ++n, MRand::Step(seed))
    if (seed == MRand::Global) return n;
  return -1;
}

// The draw below n that the next step from the seed gives.
int DrawFrom(unsigned int seed, int n) { return static_cast<int>((MRand::Step(seed) >> 16) % static_cast<unsigned>(n)); }

// A seed whose draw below n, after skip steps, is (or, with equal off, is not) the value.
unsigned int SeedDrawing(int skip, int n, int value, bool equal = true) {
  // There is no upper limit, so the value must be one that a draw below n can give, 0 to n - 1.
  // SeedDrawing(1, 100, 0) returns the first seed whose second draw below 100 is 0.
  for (unsigned int seed = 1;; ++seed) {
    unsigned int s = seed;
    for (int i = 0; i < skip; ++i) MRand::Step(s);
    if ((DrawFrom(s, n) == value) == equal) return seed;
  }
}

// Adds a second manager, mixer, under the same name and host as the fixture's own, so both read
// one file. The counter randomized collects the random events of both managers, and changes
// receives the mixer's change events too.
class PresetRandomizerTest : public presettest::PresetManagerTest {
protected:
  void SetUp() override {
    PresetManagerTest::SetUp();
    mixer.Initialize(target, MString("TestSynth"), &host);
    mixer.OnRandomize.Add(&randomized, &ChangeCounter::OnChange);
    mixer.OnChange.Add(&changes, &ChangeCounter::OnChange);
    manager.OnRandomPreset.Add(&randomized, &ChangeCounter::OnChange);
  }
  // n presets named p0, p1, ... with the attribute level = their number.
  static std::string Presets(int n, int from = 0) {
    std::string out;
    for (int i = from; i < from + n; ++i)
      out += "<preset name=\"p" + std::to_string(i) + "\" level=\"" + std::to_string(i) + "\"/>";
    return out;
  }
  // Chooses the row with the command in the open quick menu.
  void ChooseInMenu(int command) {
    // Runs later, when the menu is the innermost modal window, so the command is captured by
    // value. Rows are found by ID, as the commands after the presets have IDs far from their
    // positions.
    system.ScriptCall([this, command] {
      auto* menu = dynamic_cast<MMenu*>(system.GetInnermostModalWindow());
      ASSERT_NE(menu, nullptr);
      for (int i = 0; i < menu->GetCount(); ++i) {
        if (menu->GetItem(i)->ID != command) continue;
        menu->SetSelected(i, 0);
        menu->ExecuteSelected();
        return;
      }
      ADD_FAILURE() << "no row " << command;
    });
  }
  std::string FilePath() const { return std::string(UserData) + "/synth/TestSynthpresets.xml"; }

  MixTarget target;
  MPresetManagerT<MixTarget> mixer;
  ChangeCounter randomized;
};

TEST_F(PresetRandomizerTest, ARandomPresetIsADrawBelowTheCountOfTheWholeFile) {
  WritePresets(Presets(3) + "<Directory Name=\"Randomizer\">" + Presets(5, 10) + "</Directory><Directory Name=\"F\">" +
               Presets(2, 3) + "</Directory>");
  for (unsigned int seed : {0u, 1u, 77u, 0xFFFFFFFFu}) {
    MRand::Global = seed;
    ASSERT_TRUE(manager.SelectRandomPreset(&host));
    // Five presets count, three at the root and two in F; the randomizer's own are left out. Seed
    // 0 steps to 2531011, which shifted right by 16 is 38, and 38 % 5 is 3: the preset p3 with the
    // ID F~p3.
    int const index = DrawFrom(seed, 5);
    EXPECT_DOUBLE_EQ(synth.level, index) << seed;
    EXPECT_EQ(Text(manager.State->CurrentPresetID), (index < 3 ? "p" : "F~p") + std::to_string(index));
    EXPECT_EQ(Text(manager.State->CurrentPresetName), "p" + std::to_string(index));
  }
  EXPECT_EQ(randomized.senders, std::vector<MObject*>(4, &manager));

  WritePresets("<Directory Name=\"Randomizer\">" + Presets(2) + "</Directory>");
  EXPECT_FALSE(manager.SelectRandomPreset(&host)) << "only the randomizer's";
  WritePresets("<preset name=\"a\"");
  EXPECT_FALSE(manager.SelectRandomPreset(&host)) << "unreadable";
  EXPECT_EQ(randomized.senders.size(), 4u);
}

TEST_F(PresetRandomizerTest, ACtrlClickOnThePresetsButtonLoadsARandomPreset) {
  guitest::OpenHeadlessWindow(system, host, {400, 300});
  WritePresets(Presets(4));
  manager.CreateCaptionButton(&host, 1, 0);
  // Set before the click, because the handler looks at the held keys when it runs. Seed 5 then
  // draws 54, and 54 % 4 picks p2.
  system.SetHeldButtons(MSystemEventParams::ControlKey);
  MRand::Global = 5;
  manager.PresetsButton->OnItem.ExecuteImmediately(MOnItemParams<MCaptionButton*>(&host, manager.PresetsButton));
  EXPECT_EQ(Text(manager.State->CurrentPresetName), "p" + std::to_string(DrawFrom(5, 4)));
  EXPECT_EQ(ContentText(*manager.PresetsButton), Text(manager.State->CurrentPresetName));
}

// Each preset carries two attributes, so a pass draws once for the preset and three times in
// the merge (its value and each attribute).
TEST_F(PresetRandomizerTest, PresetsAreMixedInPassesByTheSourcesCount) {
  struct Row {
    char const* why;
    std::string file;
    int result;
    int draws;
  };
  // The draws are the fixed ones plus four for each pass. A plain randomizer folder has one fixed
  // draw more, the coin before the pick. With 20 presets 19^0.4 is about 3.2, so three passes and
  // 2 + 12 = 14 draws; 50 iterations over four presets are cut to three, one less than the
  // presets. The multi folder's result is 20 * 20.
  Row const rows[] = {
      {"three presets at the root: one pick, one pass", Presets(3), 3, 1 + 4},
      {"multi with 20 presets: eight passes", "<Directory Name=\"Randomizer Multi\">" + Presets(20) + "</Directory>", 400,
       1 + 8 * 4},
      {"plain with 20: 19^0.4 gives three passes", "<Directory Name=\"randomizer\">" + Presets(20) + "</Directory>", 20,
       1 + 1 + 3 * 4},
      {"the source's own count", "<Directory Name=\"Randomizer\" Iterations=\"5\">" + Presets(20) + "</Directory>", 20,
       1 + 1 + 5 * 4},
      {"no more passes than presets", "<Directory Name=\"Randomizer\" Iterations=\"50\">" + Presets(4) + "</Directory>", 4,
       1 + 1 + 3 * 4},
  };
  for (Row const& row : rows) {
    WritePresets(row.file);
    MRand::Global = 99;
    target.loads.clear();
    EXPECT_EQ(mixer.Randomize(), row.result) << row.why;
    EXPECT_EQ(DrawsSince(99), row.draws) << row.why;
    ASSERT_EQ(target.loads.size(), 1u) << row.why;
    EXPECT_NE(target.loads[0].find("<ActivePreset Edit=\"1\"/>"), std::string::npos) << target.loads[0];
  }
}

// Stored plain or compressed, the preset loads as it was saved, with the source's shared
// attributes.
TEST_F(PresetRandomizerTest, MergeZeroLoadsOnePresetWithTheSourcesSharedAttributes) {
  for (bool compressed : {false, true}) {
    MXmlItem file;
    Parse(file, "<TestSynthpresets><Directory Name=\"Randomizer\" Merge=\"0\" SharedAttribute0=\"s\">" + Presets(4) +
                    "</Directory></TestSynthpresets>");
    if (compressed) {
      ASSERT_EQ(MPresetManagerBase::Compress(file), 4);
    }
    WriteFile(FilePath(), Compact(file));
    MRand::Global = 7;
    target.loads.clear();
    EXPECT_EQ(mixer.Randomize(), 4);
    // Replays the run on a copy of the seed: the coin is drawn even with Merge="0" and has to be
    // skipped. From seed 7 the second draw is 50190, and 50190 % 4 picks p2.
    unsigned int s = 7;
    MRand::Step(s);  // the coin
    int const pick = DrawFrom(s, 4);
    ASSERT_EQ(target.loads.size(), 1u);
    EXPECT_EQ(target.loads[0], "<preset level=\"" + std::to_string(pick) + "\" name=\"p" + std::to_string(pick) +
                                   "\" SharedAttribute0=\"s\"><ActivePreset Edit=\"1\"/></preset>")
        << compressed;
  }
}

TEST_F(PresetRandomizerTest, WeightedChoices) {
  struct Row {
    char const* why;
    char const* suffix;
    std::string folders;
    unsigned int seed;
    char const* level;  // of the loaded mix
  };
  // The coin comes before the folder draw.
  std::string const ab = "<Directory Name=\"A\" Probability=\"0\">" + std::string("<preset name=\"a\" level=\"1\"/>") +
                         "<preset name=\"a2\" level=\"1\"/></Directory><Directory Name=\"B\">" +
                         "<preset name=\"b\" level=\"2\"/><preset name=\"b2\" level=\"2\"/></Directory>";
  // B and C add up to 4294967294, more than a signed 32-bit number holds. A draw has 16 bits, so
  // one that is not 0 passes A's weight of 0 and falls within B's.
  std::string const huge = "<Directory Name=\"A\" Probability=\"0\"><preset name=\"a\" level=\"1\"/><preset name=\"a2\" "
                           "level=\"1\"/></Directory><Directory Name=\"B\" Probability=\"2147483647\"><preset name=\"b\" "
                           "level=\"2\"/><preset name=\"b2\" level=\"2\"/></Directory><Directory Name=\"C\" "
                           "Probability=\"2147483647\"/>";
  // With the suffix X the weight is read from ProbabilityX, so A weighs 0 and its Probability of
  // 1000000 is ignored.
  std::string const suffixed = "<Directory Name=\"A\" ProbabilityX=\"0\" Probability=\"1000000\"><preset name=\"a\" "
                               "level=\"1\"/><preset name=\"a2\" level=\"1\"/></Directory><Directory Name=\"B\">"
                               "<preset name=\"b\" level=\"2\"/><preset name=\"b2\" level=\"2\"/></Directory>";
  // An entry wins when the draw does not exceed the weights added up so far, and a missing weight
  // counts as 100. With 0 for A and 100 for B the draw is below 100: 0 picks A, 1 to 99 pick B. In
  // the last row x and y weigh 0, so a draw other than 0 goes to z.
  Row const rows[] = {
      {"weight 0 wins on a draw of 0", "", ab, SeedDrawing(1, 100, 0), "1"},
      {"weight 0 loses otherwise", "", ab, SeedDrawing(1, 100, 0, false), "2"},
      {"weights near 2^31 add up in 64 bits", "", huge, SeedDrawing(1, 65536, 0, false), "2"},
      {"the suffix names the weight", "X", suffixed, SeedDrawing(1, 100, 0, false), "2"},
      {"weighted first pick", "",
       "<preset name=\"x\" level=\"5\" Probability=\"0\"/><preset name=\"y\" level=\"6\" Probability=\"0\"/>"
       "<preset name=\"z\" level=\"7\"/>",
       SeedDrawing(1, 100, 0, false), "7"},
  };
  for (Row const& row : rows) {
    std::string file = row.folders;
    // Merge="0" loads one preset unmixed, so its level tells which folder won. Both presets of a
    // folder share a level, so the pick inside the folder does not matter.
    if (file.find("Randomizer") == std::string::npos) file = "<Directory Name=\"Randomizer\" Merge=\"0\">" + file + "</Directory>";
    WritePresets(file);
    mixer.ProbabilitySuffix = MString(row.suffix);
    MRand::Global = row.seed;
    target.loads.clear();
    mixer.Randomize();
    ASSERT_EQ(target.loads.size(), 1u) << row.why;
    EXPECT_NE(target.loads[0].find(std::string("level=\"") + row.level + "\""), std::string::npos)
        << row.why << ": " << target.loads[0];
  }
}

TEST_F(PresetRandomizerTest, PostProcessingFollowsTheChosenFolderAsTheObjectReadsIt) {
  ByteMixTarget byteTarget;
  MPresetManagerT<ByteMixTarget> byteMixer;
  byteMixer.Initialize(byteTarget, MString("TestSynth"), &host);
  struct Row {
    char const* allow;  // null: absent
    int postProcessed;
    int byteProcessed;
  };
  // 256 is where the two targets part: as a whole number it is not 0 and allows post-processing,
  // but its low byte is 0 and forbids it. 257 has the low byte 1 and -1 the low byte 255, so both
  // allow it.
  Row const rows[] = {{nullptr, 1, 1}, {"0", 0, 0}, {"256", 1, 0}, {"257", 1, 1}, {"-1", 1, 1}};
  for (Row const& row : rows) {
    std::string const attribute = row.allow ? std::string(" AllowPostProcessing=\"") + row.allow + "\"" : "";
    WritePresets("<Directory Name=\"Randomizer\"><Directory Name=\"only\"" + attribute + ">" + Presets(2) +
                 "</Directory></Directory>");
    target.postProcessed = byteTarget.postProcessed = 0;
    mixer.Randomize();
    byteMixer.Randomize();
    EXPECT_EQ(target.postProcessed, row.postProcessed) << (row.allow ? row.allow : "absent");
    EXPECT_EQ(byteTarget.postProcessed, row.byteProcessed) << (row.allow ? row.allow : "absent");
  }
}

TEST_F(PresetRandomizerTest, ARunWithoutAMixStillClearsTheStateAndTellsTheOwner) {
  mixer.CreateCaptionButton(&host, 1, 0);
  struct Row {
    char const* why;
    std::string file;
    int result;
    size_t loads;
  };
  // One candidate is not enough for a mix, so nothing is loaded and the result is 1. Two broken
  // presets do make a mix; the target records it and throws, and the result is still 2.
  Row const rows[] = {
      {"a single candidate", Presets(1), 1, 0},
      {"a mix the object refuses", "<preset name=\"a\" broken=\"1\"/><preset name=\"b\" broken=\"1\"/>", 2, 1},
  };
  for (Row const& row : rows) {
    WritePresets(row.file);
    mixer.State->CurrentPresetID = MString("old");
    mixer.State->CurrentPresetName = MString("old");
    // Puts "old" on the button, so that the check for "Presets" below shows that the run has
    // updated it.
    mixer.UpdatePresetName();
    target.loads.clear();
    target.postProcessed = 0;
    randomized.senders.clear();
    changes.senders.clear();
    EXPECT_EQ(mixer.Randomize(), row.result) << row.why;
    EXPECT_EQ(target.loads.size(), row.loads) << row.why;
    EXPECT_TRUE(mixer.State->CurrentPresetID.IsEmpty() && mixer.State->CurrentPresetName.IsEmpty()) << row.why;
    EXPECT_EQ(ContentText(*mixer.PresetsButton), "Presets") << row.why;
    EXPECT_EQ(ContentIcon(*mixer.PresetsButton), MStdIcon::Presets) << row.why;
    EXPECT_EQ(target.postProcessed, 1) << row.why;
    EXPECT_EQ(randomized.senders, std::vector<MObject*>{&mixer}) << row.why;
    EXPECT_EQ(changes.senders.size(), 1u) << row.why;
  }

  WritePresets("<preset name=\"a\"");
  randomized.senders.clear();
  // Unlike the rows above, an unreadable file ends the run with 0 and without a random event.
  EXPECT_EQ(mixer.Randomize(), 0) << "unreadable";
  EXPECT_TRUE(randomized.senders.empty());
}

TEST_F(PresetRandomizerTest, TheQuickMenuListsAHundredPresetsAndItsEntries) {
  WritePresets(Presets(150));
  system.ScriptCall([this] {
    auto* menu = dynamic_cast<MMenu*>(system.GetInnermostModalWindow());
    ASSERT_NE(menu, nullptr);
    // The list stops at 100 of the 150 presets, with the IDs 0 to 99, and four more rows follow,
    // the last with the ID -1.
    ASSERT_EQ(menu->GetCount(), 104);
    EXPECT_EQ(Text(menu->GetItem(99)->Content.GetText()), "p99");
    std::vector<int> ids;
    for (int i = 98; i < 104; ++i) ids.push_back(menu->GetItem(i)->ID);
    EXPECT_EQ(ids, (std::vector<int>{98, 99, 100000, 100001, 100002, -1}));
    menu->SetSelected(103, 0);
    menu->ExecuteSelected();
  });
  EXPECT_EQ(manager.ShowRootMenu(&host, 1, MString("entry"), MString("close")), 0);

  struct Row {
    int command;
    char withEdit;
    int result;
    double level;  // after the choice
  };
  // The rows build on each other: 7 loads p7 with level 7, and -1 loads nothing, so the level is
  // still 7. The 255 is a char of -1, compared as unsigned so that the check does not depend on
  // whether char is signed.
  Row const rows[] = {{100002, 1, 255, 0.5}, {100001, 0, 1, 0.5}, {7, 0, 0, 7}, {-1, 0, 0, 7}};
  for (Row const& row : rows) {
    ChooseInMenu(row.command);
    char const result = manager.ShowRootMenu(&host, row.withEdit, MString("entry"), MString("close"));
    EXPECT_EQ(static_cast<unsigned char>(result), row.result) << row.command;
    EXPECT_DOUBLE_EQ(synth.level, row.level) << row.command;
  }

  // The menu of the presets button has no "Edit".
  manager.CreateCaptionButton(&host, 0, 1);
  system.ScriptCall([this] {
    auto* menu = dynamic_cast<MMenu*>(system.GetInnermostModalWindow());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetCount(), 103);
    menu->SetSelected(0, 0);
    menu->ExecuteSelected();
  });
  manager.PresetsButton->OnItem.ExecuteImmediately(MOnItemParams<MCaptionButton*>(&host, manager.PresetsButton));
  EXPECT_DOUBLE_EQ(synth.level, 0);
}

TEST_F(PresetRandomizerTest, AddPresetAppendsCompressedOrWritesNothing) {
  WritePresets("<Directory Name=\"F\"/><preset name=\"a\"/>");
  std::string const before = ReadFile(FilePath());
  // Two answers for one call: the menu's add command first, then Cancel in the naming dialog that
  // it opens.
  ChooseInMenu(100000);
  system.ScriptClick(MString(), MString("Cancel"));
  EXPECT_EQ(manager.ShowRootMenu(&host, 0, MString(), MString()), 0);
  EXPECT_EQ(ReadFile(FilePath()), before) << "cancelled";

  synth.level = 0.25;
  InspectDialog([](MEditTextDialog& dialog) { dialog.Editor->SetText(MString("New one")); });
  system.ScriptClick(MString(), MString("Ok"));
  manager.AddPreset();
  MXmlItem root;
  root.Load(M(FilePath()));
  ASSERT_EQ(root.GetSubItemCount(), 3);
  MXmlItem& added = *root.GetSubItemAt(2);
  EXPECT_EQ(Text(added.GetAttribute(MString("compressed"), MString())), "1");
  MXmlItem expanded;
  MPresetManagerBase::Expand(added, expanded);
  EXPECT_EQ(Compact(expanded), "<preset info=\"\" level=\"0.25\" name=\"New one\"/>");

  WritePresets("<preset name=\"a\"");
  std::string const damaged = ReadFile(FilePath());
  InspectDialog([](MEditTextDialog& dialog) { dialog.Editor->SetText(MString("Fresh")); });
  system.ScriptClick(MString(), MString("Ok"));
  manager.AddPreset();
  // The unreadable file is kept unchanged under another name, and a new file starts with just the
  // added preset.
  EXPECT_EQ(ReadFile(FilePath() + ".unreadable"), damaged);
  root.Load(M(FilePath()));
  ASSERT_EQ(root.GetSubItemCount(), 1);
  EXPECT_EQ(Text(root.GetSubItemAt(0)->GetAttribute(MString("name"), MString())), "Fresh");
}

}  // namespace
