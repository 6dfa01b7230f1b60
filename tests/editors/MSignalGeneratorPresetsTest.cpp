// The preset managers of the signal generator's harmonics and advanced settings windows: their
// caption buttons, stepping, random settings and the clipboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MRand.h"
#include "editors/MStepSequencerEditor.h"
#include "io/MClipboard.h"
#include "io/MMemoryStream.h"
#include "lists/MMenu.h"
#include "presets/MPresetManagerTImpl.h"
#include "tests/editors/SignalPresetTestSupport.h"

namespace {

using presettest::Compact;
using presettest::Parse;
using sigpresettest::HarmonicsManager;
using sigpresettest::SignalPresetTest;

// The global generator's draw below n after one step from the seed.
int SignalDrawFrom(unsigned int seed, int n) {
  // Step takes its argument by reference and advances it, so working on the by-value copy of seed
  // leaves both the caller's seed and the global generator alone. The draw comes from the bits
  // above the low 16, reduced modulo n, so the result lies in 0..n-1 and n must not be 0.
  return static_cast<int>((MRand::Step(seed) >> 16) % static_cast<unsigned>(n));
}

// How many draws the global generator made since it held the seed.
int SignalDrawsSince(unsigned int seed) {
  // Replays the generator from the seed until its state equals the global one. The comparison
  // comes before the step, so an untouched generator gives 0. After 100000 steps without a match
  // the answer is -1, which no expected count equals.
  for (int n = 0; n < 100000; ++n, MRand::Step(seed))
    if (seed == MRand::Global) return n;
  return -1;
}

// Checks a default-constructed manager, not bound to any window. The argument what only labels
// failures, since the same expectations run for several template arguments.
template <class X>
void ExpectFreshSignalManager(char const* what) {
  MPresetManagerT<X> fresh;
  EXPECT_TRUE(fresh.ManagerName.IsEmpty()) << what;
  EXPECT_TRUE(fresh.ProbabilitySuffix.IsEmpty()) << what;
  EXPECT_EQ(fresh.Object, nullptr) << what;
  EXPECT_EQ(fresh.ParentControl, nullptr) << what;
  EXPECT_TRUE(fresh.ExchangeAddress.IsEmpty()) << what;
  EXPECT_EQ(fresh.ExchangeInterval, 7) << what;
  EXPECT_EQ(fresh.PresetsButton, nullptr) << what;
  EXPECT_EQ(fresh.Window, nullptr) << what;
  // State is a pointer that starts at the manager's own OwnState, so a fresh manager shares its
  // current preset with no other.
  EXPECT_EQ(fresh.State, &fresh.OwnState) << what;
  EXPECT_TRUE(fresh.OwnState.CurrentPresetName.IsEmpty()) << what;
  EXPECT_TRUE(fresh.OwnState.CurrentPresetID.IsEmpty()) << what;
}

TEST(SignalPresetManagerConstruction, EveryInstanceStartsEmptyWithAWeeklyExchange) {
  // Each template argument gives a separately instantiated constructor, so one passing type says
  // nothing about the others.
  ExpectFreshSignalManager<MSignalGeneratorEditorHarmonicsGenerator>("harmonics");
  ExpectFreshSignalManager<MSignalGeneratorEditorAdvanced>("advanced");
  ExpectFreshSignalManager<MStepSequencerEditor>("step sequencer");
}

TEST_F(SignalPresetTest, BothWindowsCarryTheWholeGroupBoundToThemselves) {
  // The two managers are different template instances without a common type to loop over here, so
  // each row collects pointers to the fields under test and one loop checks both windows.
  struct Row {
    MControl* window;
    char const* name;
    MString const* managerName;
    void const* object;
    void const* boundObject;
    MControl* parent;
    MString const* address;
    MCaptionButton* presets;
  };
  Row const rows[] = {
      {harmonics, kHarmonics, &harmonics->Presets.ManagerName, harmonics, harmonics->Presets.Object,
       harmonics->Presets.ParentControl, &harmonics->Presets.ExchangeAddress, harmonics->Presets.PresetsButton},
      {advanced, kAdvanced, &advanced->Presets.ManagerName, advanced, advanced->Presets.Object,
       advanced->Presets.ParentControl, &advanced->Presets.ExchangeAddress, advanced->Presets.PresetsButton},
  };
  // The comparison below is between vectors, so the order of the caption buttons counts as well as
  // their presence, and an extra button fails too.
  std::vector<std::string> const group{"Random",       "PresetsButton", "PresetPrevious", "PresetNext",
                                       "PresetRandom", "Copy",          "Paste"};
  for (Row const& row : rows) {
    EXPECT_EQ(Text(*row.managerName), row.name);
    EXPECT_EQ(row.boundObject, row.object) << row.name;
    EXPECT_EQ(row.parent, nullptr) << row.name;
    EXPECT_TRUE(row.address->IsEmpty()) << row.name;
    std::vector<std::string> ids, separated;
    for (int i = 0; i < row.window->UserCaptionButtons.GetCount(); ++i) {
      MCaptionButton& button = *row.window->UserCaptionButtons[i];
      ids.push_back(Text(button.Name));
      // The name was pushed just before, so ids.back() is this button's name; separated thus keeps
      // the caption order of the buttons that carry the flag.
      if (button.Flags & MCaptionButton::Separated) separated.push_back(ids.back());
    }
    EXPECT_EQ(ids, group) << row.name;
    EXPECT_EQ(separated, (std::vector<std::string>{"Random", "PresetRandom", "Paste"})) << row.name;
    ASSERT_NE(row.presets, nullptr) << row.name;
    // The manager's cached pointer must be the very button in the window's caption list, because
    // the other tests read the preset name through PresetsButton.
    EXPECT_EQ(row.presets, CaptionButton(*row.window, "PresetsButton")) << row.name;
    // The preset name replaces the button's text, so the width is a fixed minimum and does not
    // follow the text.
    EXPECT_EQ(row.presets->MinimalClientSize.x, 160) << row.name;
    EXPECT_FALSE(row.presets->Flags & MCaptionButton::AutomaticSize) << row.name;
    EXPECT_EQ(ButtonText(*row.presets), "Presets") << row.name;
    EXPECT_EQ(ButtonIcon(*row.presets), static_cast<int>(MStdIcon::Presets)) << row.name;
  }
}

TEST_F(SignalPresetTest, TheArrowsStepThroughTheFileOutsideTheRandomizer) {
  WritePresets(kHarmonics, SeedPreset("P1", 101) + "<Directory Name=\"Randomizer\">" + SeedPreset("R", 900) +
                               SeedPreset("R2", 901) + "</Directory>" + SeedPreset("P2", 102) +
                               SeedPreset("P3", 103));
  HarmonicsManager& presets = harmonics->Presets;
  struct Step {
    char const* button;
    unsigned long long seed;
    char const* name;
  };
  // The steps build on one another. The first Next has no current preset and takes P1; the second
  // passes over the Randomizer folder that stands between P1 and P2. Next from P3 wraps to P1, and
  // Previous from P1 wraps back to P3.
  for (Step const& step : {Step{"PresetNext", 101, "P1"}, Step{"PresetNext", 102, "P2"},
                           Step{"PresetNext", 103, "P3"}, Step{"PresetNext", 101, "P1"},
                           Step{"PresetPrevious", 103, "P3"}}) {
    ClickCaption(*harmonics, step.button);
    EXPECT_EQ(Harm().Seed, step.seed) << step.button << " " << step.name;
    EXPECT_EQ(Text(presets.State->CurrentPresetName), step.name);
    EXPECT_EQ(ButtonText(*presets.PresetsButton), step.name);
  }

  // Without a current preset, Previous takes the last but one, or the only one.
  struct Fresh {
    std::string body;
    unsigned long long seed;
  };
  // With three presets Previous gives the middle one, seed 102, and not the last; with one preset
  // the last but one does not exist and the only one, seed 104, is taken.
  for (Fresh const& fresh : {Fresh{SeedPreset("P1", 101) + SeedPreset("P2", 102) + SeedPreset("P3", 103), 102},
                             Fresh{SeedPreset("Only", 104), 104}}) {
    WritePresets(kHarmonics, fresh.body);
    // The steps above left P3 as the current preset; without clearing the state, Previous would
    // start from there and not from nothing.
    presets.State->Clear();
    EXPECT_TRUE(presets.LoadNextPreset(harmonics, -1));
    EXPECT_EQ(Harm().Seed, fresh.seed);
  }

  // Random settings forget the preset: the button shows "Presets" with its icon again.
  presets.Randomize();
  // The file now holds a single preset and no Randomizer folder, yet the name set by the last load
  // must still be cleared.
  EXPECT_TRUE(presets.State->CurrentPresetName.IsEmpty());
  EXPECT_EQ(ButtonText(*presets.PresetsButton), "Presets");
  EXPECT_EQ(ButtonIcon(*presets.PresetsButton), static_cast<int>(MStdIcon::Presets));

  // Only the randomizer's folders: the arrows and the random preset find nothing.
  WritePresets(kHarmonics, "<Directory Name=\"Randomizer\">" + SeedPreset("R", 900) +
                               "</Directory><Directory Name=\"randomizer multi\">" + SeedPreset("M", 901) +
                               "</Directory>");
  // 55 is the seed of no preset in the file, so a load of either 900 or 901 would show. The second
  // folder also proves that a lower-case name with a suffix is left out like "Randomizer" itself.
  Harm().Seed = 55;
  for (char const* id : {"PresetPrevious", "PresetNext", "PresetRandom"}) {
    ClickCaption(*harmonics, id);
    EXPECT_EQ(Harm().Seed, 55u) << id;
  }
  // The clicks above only show that nothing changed; the direct calls also report it, with false.
  EXPECT_FALSE(presets.SelectRandomPreset(harmonics));
  EXPECT_FALSE(presets.LoadNextPreset(harmonics, 1));
  EXPECT_TRUE(presets.State->CurrentPresetName.IsEmpty());
}

TEST_F(SignalPresetTest, TheAdvancedArrowsLoadItsOwnFileOnly) {
  // The harmonics file has a preset of its own, so a manager that read the wrong file would find
  // something to load and fail below.
  WritePresets(kHarmonics, SeedPreset("H", 101));
  WritePresets(kAdvanced, PhasePreset("A1", 0.25) + PhasePreset("A2", 0.5));
  ClickCaption(*advanced, "PresetNext");
  EXPECT_DOUBLE_EQ(Generator().Operations.Phase, 0.25);
  EXPECT_EQ(ButtonText(*advanced->Presets.PresetsButton), "A1");
  // Each manager has its own state and button, so loading A1 here must not rename the button of
  // the other window.
  EXPECT_EQ(ButtonText(*harmonics->Presets.PresetsButton), "Presets");
  // Previous from A1, the first of two, wraps to A2 with phase 0.5.
  ClickCaption(*advanced, "PresetPrevious");
  EXPECT_DOUBLE_EQ(Generator().Operations.Phase, 0.5);
}

TEST_F(SignalPresetTest, ThePresetsButtonOpensOneWindowOrWithCtrlLoadsARandomPreset) {
  WritePresets(kHarmonics, SeedPreset("P1", 101) + SeedPreset("P2", 102) + SeedPreset("P3", 103));
  HarmonicsManager& presets = harmonics->Presets;
  // The key is held in the window system and not passed with the click, so it stays down for the
  // whole loop until it is reset below.
  system.SetHeldButtons(MSystemEventParams::ControlKey);
  for (unsigned int seed : {3u, 40u, 77u}) {
    MRand::Global = seed;
    ClickCaption(*harmonics, "PresetsButton");
    // The click has already advanced the global generator, so the pick is computed from the saved
    // seed. It holds only if choosing the preset is the first draw: a pick of 0, 1 or 2 then means
    // P1, P2 or P3 with seed 101, 102 or 103.
    int const pick = SignalDrawFrom(seed, 3);
    EXPECT_EQ(Harm().Seed, 101u + pick) << seed;
    EXPECT_EQ(ButtonText(*presets.PresetsButton), "P" + std::to_string(pick + 1));
  }
  // Loading with Ctrl must neither create the window nor leave the manager pointing at one.
  EXPECT_EQ(presets.Window, nullptr);
  EXPECT_EQ(WindowsNamed("Presets_MSignalGenerator_HarmonicGenerator"), 0);

  system.SetHeldButtons(0);
  ClickCaption(*harmonics, "PresetsButton");
  // The second click comes while the window is already open and must reuse it, hence the count of
  // 1 below.
  ClickCaption(*harmonics, "PresetsButton");
  ASSERT_NE(presets.Window, nullptr);
  EXPECT_EQ(WindowsNamed("Presets_MSignalGenerator_HarmonicGenerator"), 1);
  EXPECT_EQ(Text(presets.Window->Caption), "Presets");
}

// Presets without attributes: a mix round draws the candidate and the value's coin. The advanced
// window has no post-processing, so every draw is the mix's.
TEST_F(SignalPresetTest, RandomSettingsMergeAsTheFolderSays) {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "<preset/>";
  struct Row {
    char const* attributes;
    int merges;
  };
  // The attributes sit on the folder: without any there are two merge rounds, Iterations sets the
  // number, and either Merge or Iterations at 0 gives none.
  for (Row const& row : {Row{"", 2}, Row{" Iterations=\"3\"", 3}, Row{" Merge=\"0\"", 0},
                         Row{" Iterations=\"0\"", 0}}) {
    WritePresets(kAdvanced, std::string("<Directory Name=\"Randomizer\"") + row.attributes + ">" + ten + "</Directory>");
    MRand::Global = 99;
    EXPECT_EQ(advanced->Presets.Randomize(), 10) << row.attributes;
    // One draw is the coin and one the first pick, then two for each round: 6 draws by default, 8
    // with Iterations 3 and 2 when nothing merges. Randomize returns the ten candidates in each
    // case, however many were merged.
    EXPECT_EQ(SignalDrawsSince(99), 1 + 1 + 2 * row.merges) << "coin, pick, merges:" << row.attributes;
  }

  // One preset alone when nothing merges; sub-folders all weighted 0: the first is chosen.
  WritePresets(kAdvanced, "<Directory Name=\"Randomizer\" Merge=\"0\">" + PhasePreset("a", 0.125) +
                              PhasePreset("b", 0.375) + "</Directory>");
  for (unsigned int seed : {5u, 6u, 7u, 8u}) {
    MRand::Global = seed;
    advanced->Presets.Randomize();
    // Replays the two draws on a copy: the first is thrown away as the coin, the second, below 2,
    // chooses between a and b. Starting from s without that step would predict the wrong preset
    // for some seeds.
    unsigned int s = seed;
    MRand::Step(s);  // the coin
    EXPECT_DOUBLE_EQ(Generator().Operations.Phase, SignalDrawFrom(s, 2) == 0 ? 0.125 : 0.375) << seed;
  }
  // Both presets of a folder have the same phase, so the result tells which folder was chosen
  // whichever preset was picked in it: 0.125 can only come from A. Merge is 0 so that no value is
  // mixed.
  WritePresets(kAdvanced, "<Directory Name=\"Randomizer\"><Directory Name=\"A\" Probability=\"0\" Merge=\"0\">" +
                              PhasePreset("a", 0.125) + PhasePreset("a2", 0.125) +
                              "</Directory><Directory Name=\"B\" Probability=\"0\" Merge=\"0\">" +
                              PhasePreset("b", 0.375) + PhasePreset("b2", 0.375) + "</Directory></Directory>");
  for (unsigned int seed : {5u, 6u, 7u, 8u}) {
    MRand::Global = seed;
    advanced->Presets.Randomize();
    EXPECT_DOUBLE_EQ(Generator().Operations.Phase, 0.125) << seed;
  }
}

// The harmonics window re-randomises its generator after random settings unless the chosen
// sub-folder's "AllowPostProcessing" has a low byte of 0; the advanced window has nothing to do.
TEST_F(SignalPresetTest, PostProcessingFollowsTheLowByteOfTheChosenFolder) {
  struct Row {
    char const* allow;  // null: absent
    bool postProcessed;
  };
  // 256 is 0x100 and has a low byte of 0, so it switches post-processing off just like 0; 257 is
  // 0x101 with a low byte of 1 and leaves it on. An absent attribute counts as on.
  for (Row const& row : {Row{nullptr, true}, Row{"0", false}, Row{"256", false}, Row{"1", true}, Row{"257", true}}) {
    std::string const attribute = row.allow ? std::string(" AllowPostProcessing=\"") + row.allow + "\"" : "";
    std::string const why = row.allow ? row.allow : "absent";
    // Two candidates are needed because a single one is not loaded, and they are equal so that the
    // pick does not matter.
    WritePresets(kHarmonics, "<Directory Name=\"Randomizer\"><Directory Name=\"S\" Merge=\"0\"" + attribute + ">" +
                                 SeedPreset("a", 500, " SamplePosition=\"0.75\"") +
                                 SeedPreset("b", 500, " SamplePosition=\"0.75\"") + "</Directory></Directory>");
    Harm().SamplePosition = 0.2;
    EXPECT_EQ(harmonics->Presets.Randomize(), 2) << why;
    EXPECT_DOUBLE_EQ(Harm().SamplePosition, 0.75) << why << ": the mix is loaded either way";
    // The presets bring seed 500, so a different seed afterwards can only come from the
    // re-randomising that follows the load. SamplePosition shows the load itself and the seed
    // shows what happened after it.
    EXPECT_EQ(Harm().Seed != 500u, row.postProcessed) << why;

    WritePresets(kAdvanced, "<Directory Name=\"Randomizer\"><Directory Name=\"S\" Merge=\"0\"" + attribute + ">" +
                                PhasePreset("a", 0.625) + PhasePreset("b", 0.625) + "</Directory></Directory>");
    Generator().Operations.Phase = 0;
    // Taken after the harmonics part, whose seed differs from row to row, so the check below
    // compares with the actual value.
    unsigned long long const seed = Harm().Seed;
    EXPECT_EQ(advanced->Presets.Randomize(), 2) << why;
    EXPECT_DOUBLE_EQ(Generator().Operations.Phase, 0.625) << why;
    EXPECT_EQ(Harm().Seed, seed) << why << ": the advanced window leaves the harmonics alone";
  }
}

TEST_F(SignalPresetTest, ASingleCandidateLoadsNothingYetTheHarmonicsAreRandomised) {
  HarmonicsManager& presets = harmonics->Presets;
  WritePresets(kHarmonics, SeedPreset("P1", 101));
  // Loads a preset first so that there is a name, an ID and a button text for Randomize to forget.
  ASSERT_TRUE(presets.LoadNextPreset(harmonics, 1));
  ASSERT_EQ(ButtonText(*presets.PresetsButton), "P1");
  WritePresets(kHarmonics,
               "<Directory Name=\"Randomizer\">" + SeedPreset("R", 500, " SamplePosition=\"0.75\"") + "</Directory>");
  Harm().SamplePosition = 0.2;
  // The return value counts the candidates found, not what was loaded: it is 1 although the
  // candidate's SamplePosition of 0.75 never reaches the generator.
  EXPECT_EQ(presets.Randomize(), 1);
  EXPECT_DOUBLE_EQ(Harm().SamplePosition, 0.2) << "nothing loaded";
  EXPECT_NE(Harm().Seed, 101u) << "re-randomised";
  // Together with the check above this rules out both the seed from before and the candidate's
  // own, which leaves a newly drawn one.
  EXPECT_NE(Harm().Seed, 500u);
  EXPECT_TRUE(presets.State->CurrentPresetName.IsEmpty());
  EXPECT_TRUE(presets.State->CurrentPresetID.IsEmpty());
  EXPECT_EQ(ButtonText(*presets.PresetsButton), "Presets");

  // An unreadable file: nothing at all.
  WritePresets(kHarmonics, "<preset name=\"broken\"");
  unsigned long long const seed = Harm().Seed;
  // The tag is never closed, so the file does not parse and there are no candidates. Unlike the
  // single candidate above, this also skips the re-randomising, and the seed stays.
  EXPECT_EQ(presets.Randomize(), 0);
  EXPECT_EQ(Harm().Seed, seed);
}

TEST_F(SignalPresetTest, ACompressedPresetReachesTheEditorExpanded) {
  MXmlItem root;
  Parse(root, "<r><Directory Name=\"F\">" + SeedPreset("Z", 4242, " SamplePosition=\"0.625\"") + "</Directory></r>");
  ASSERT_GT(MPresetManagerBase::Compress(root), 0);
  // Writes the folder inside the helper element r, not r itself, since r is only there to give
  // Compress a root.
  WritePresets(kHarmonics, Compact(*root.GetSubItemAt(0)));
  // Guards the test itself: were the preset stored plain, the load below would pass without
  // expanding anything.
  ASSERT_NE(ReadPresets(kHarmonics).find("compressed=\"1\""), std::string::npos);
  ASSERT_TRUE(harmonics->Presets.LoadNextPreset(harmonics, 1));
  EXPECT_EQ(Harm().Seed, 4242u);
  EXPECT_DOUBLE_EQ(Harm().SamplePosition, 0.625);
  // The ID of a preset in a folder is its path, with the folder and the preset name joined by "~".
  EXPECT_EQ(Text(harmonics->Presets.State->CurrentPresetID), "F~Z");
}

// Puts nothing and counts how often it was read.
class SignalFailingClipboard : public MClipboardSystem {
public:
  // A copy that fails here does so by MThrow and not by a return value; ClipboardCopy has to turn
  // that into false.
  void Put(MString const&, MBuffer const&) override { MThrow(0, "Error copying data to clipboard."); }
  bool Fetch(MString const&, MBuffer&) override {
    ++fetches;
    return false;
  }
  int fetches = 0;
};

TEST_F(SignalPresetTest, TheClipboardCarriesOneEditorsElementToAnyOther) {
  MMemoryClipboard memory;
  // Install hands back the clipboard it replaces. The ones installed here are locals, so the
  // previous one has to be put back before they go out of scope.
  MClipboardSystem* const previous = MClipboard::Install(&memory);
  Harm().Seed = 31337;
  ASSERT_TRUE(harmonics->Presets.ClipboardCopy());
  MBuffer bytes;
  MClipboard::Get(MString("MPresetManager"), bytes);
  std::string const text(bytes.GetBytes(), static_cast<std::size_t>(bytes.GetSize()));
  // Searching backwards from position 0 can only match at the very start, so the XML declaration
  // must be the first thing in the data.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
  MXmlItem copied;
  MClipboard::Get(MString("MPresetManager"), copied);
  EXPECT_EQ(Text(copied.GetName()), kHarmonics);
  EXPECT_EQ(Text(copied.GetAttribute(MString("Seed"), MString())), "31337");
  // The element carries the editor's settings only; a name belongs to a stored preset.
  EXPECT_FALSE(copied.HasAttribute(MString("name")));

  // Pasted into the advanced window, the harmonics element is that window's preset: what it lacks
  // takes the defaults.
  Generator().Operations.Phase = 0.5;
  // Moves the seed away from the copied 31337, so the first paste shows that it leaves the
  // harmonics alone and the second that it restores them.
  Harm().Seed = 1;
  EXPECT_TRUE(advanced->Presets.ClipboardPaste());
  EXPECT_DOUBLE_EQ(Generator().Operations.Phase, 0.0);
  EXPECT_EQ(Harm().Seed, 1u) << "the advanced window reads no harmonics settings";
  EXPECT_TRUE(harmonics->Presets.ClipboardPaste());
  EXPECT_EQ(Harm().Seed, 31337u);

  // An empty clipboard and one that refuses the data: false, quietly; copying reads nothing.
  MMemoryClipboard empty;
  MClipboard::Install(&empty);
  EXPECT_FALSE(harmonics->Presets.ClipboardPaste());
  EXPECT_FALSE(advanced->Presets.ClipboardPaste());
  SignalFailingClipboard failing;
  MClipboard::Install(&failing);
  EXPECT_FALSE(harmonics->Presets.ClipboardCopy());
  EXPECT_FALSE(advanced->Presets.ClipboardCopy());
  // Read before the clipboard is restored, it shows that both failed copies went straight to Put.
  // The two checks after it make sure no message box was raised or left waiting.
  EXPECT_EQ(failing.fetches, 0);
  EXPECT_TRUE(system.GetAlerts().empty());
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  MClipboard::Install(previous);
}

TEST_F(SignalPresetTest, EachManagerKeepsItsOwnFileNamedAfterIt) {
  // The quick menu's Add: a new file whose root is the manager name with "presets".
  system.ScriptCall([this] {
    // The menu is modal and ShowRootMenu does not return until it closes, so the choice is
    // scripted beforehand and runs while the menu is the innermost window.
    auto* menu = dynamic_cast<MMenu*>(system.GetInnermostModalWindow());
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < menu->GetCount(); ++i)
      if (menu->GetItem(i)->ID == 100000) {
        // The item is selected and then executed as a user would, and the return keeps the failure
        // below for a menu that has no such item.
        menu->SetSelected(i, 0);
        menu->ExecuteSelected();
        return;
      }
    ADD_FAILURE() << "no Add";
  });
  AnswerText("Preset 1", "Bright");
  EXPECT_EQ(harmonics->Presets.ShowRootMenu(harmonics, 0, MString(), MString()), 0);
  // Nothing left in the queue proves that both the menu and the name prompt really appeared.
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  MXmlItem written;
  Parse(written, ReadPresets(kHarmonics));
  EXPECT_EQ(Text(written.GetName()), "MSignalGenerator_HarmonicGeneratorpresets");
  ASSERT_EQ(written.GetSubItemCount(), 1);
  EXPECT_EQ(Text(written.GetSubItemAt(0)->GetAttribute(MString("name"), MString())), "Bright");
  EXPECT_EQ(Text(written.GetSubItemAt(0)->GetAttribute(MString("compressed"), MString())), "1");
  // Adding a preset in one window must not create the other window's file.
  EXPECT_FALSE(HasPresets(kAdvanced));

  AnswerText("Preset 1", "Wide");
  advanced->Presets.AddPreset();
  Parse(written, ReadPresets(kAdvanced));
  EXPECT_EQ(Text(written.GetName()), "MSignalGenerator_AdvancedSettingspresets");
  MXmlItem plain;
  // Added presets are stored compressed, so the settings can only be looked for after expanding
  // the element.
  MPresetManagerBase::Expand(*written.GetSubItemAt(0), plain);
  EXPECT_NE(plain.GetExistingSubItem(MString("Operations")), nullptr) << Compact(plain);

  // The Presets window's first save names the root after the window.
  std::filesystem::remove(folder.At(PresetFile(kHarmonics)));
  HarmonicsManager::PresetWindow& window = *harmonics->Presets.SelectPreset(harmonics);
  EXPECT_EQ(Text(window.ID), "Presets_MSignalGenerator_HarmonicGenerator");
  AnswerText("New folder ", "F");
  Click(*window.Tree, "add");
  Parse(written, ReadPresets(kHarmonics));
  // The same file now gets a root made of the window's ID and "presets", whereas the quick menu
  // above used the manager name.
  EXPECT_EQ(Text(written.GetName()), "Presets_MSignalGenerator_HarmonicGeneratorpresets");
}

}  // namespace
