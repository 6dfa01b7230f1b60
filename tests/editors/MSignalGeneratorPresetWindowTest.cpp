// The Presets windows of the signal generator's harmonics and advanced settings windows: their
// construction over the managers' files, their commands with the texts they ask, export and
// import, and the folder tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MDateTime.h"
#include "core/MRand.h"
#include "io/MFileWriteTestSeam.h"
#include "presets/MPresetManagerTImpl.h"
#include "tests/editors/SignalPresetTestSupport.h"
#include "tests/lists/ListTestSupport.h"

namespace {

using presettest::Compact;
using presettest::Parse;
using sigpresettest::AdvancedManager;
using sigpresettest::HarmonicsManager;

// Handed to Answer as the expected question, so it has to agree with the text that the import
// command asks.
char const* const kSignalImportQuestion =
    "This function will replace remove all presets in selected directory and replace them with presets loaded from "
    "the file. Are you sure you want to continue?";

class SignalPresetWindowTest : public sigpresettest::SignalPresetTest {
protected:
  // The write failure hook is global. It is cleared here as well, so that a test which stops
  // halfway cannot make the writes of later tests fail.
  void TearDown() override {
    MSetFileWriteFailureForTests(nullptr);
    SignalPresetTest::TearDown();
  }
  // Opens the window through the manager, as the Presets button would, and reads the file as it is
  // at that moment. Tests therefore write their presets before calling it.
  HarmonicsManager::PresetWindow& OpenHarmonics() { return *harmonics->Presets.SelectPreset(harmonics); }
  AdvancedManager::PresetWindow& OpenAdvanced() { return *advanced->Presets.SelectPreset(advanced); }
  // The first element below the root (depth first) whose "name" is the name.
  static MXmlItem* PresetNamed(MXmlItem& root, char const* name) {
    MXmlItem::RecursiveIterator walk;
    walk.Reset(root);
    for (MXmlItem* item = walk.GetNext(); item; item = walk.GetNext())
      if (Text(item->GetAttribute(MString("name"), MString("\x01"))) == name) return item;
    return nullptr;
  }
  // The stored preset with the name, expanded, as compact XML.
  std::string StoredPreset(char const* manager, char const* name) {
    // Reads the file from disk and not the window's copy, so it shows what was really saved.
    // Compressed presets are expanded first, which lets tests search the result for plain
    // attributes.
    MXmlItem root, plain;
    Parse(root, ReadPresets(manager));
    MXmlItem* stored = PresetNamed(root, name);
    EXPECT_NE(stored, nullptr) << name;
    if (stored) MPresetManagerBase::LoadPresetXML(*stored, plain);
    return Compact(plain);
  }
  // Chooses the file (below the sandbox) in the next file dialog and confirms.
  void ChooseFile(std::string const& relative) {
    presetwindowtest::ScriptChoosePresetFile(system, folder.At(relative));
  }
};

TEST_F(SignalPresetWindowTest, TheFirstRootPresetDecidesOnRenameAndInformation) {
  struct Row {
    char const* why;
    std::string body;  // empty: no file
    bool named;
    std::vector<std::string> rows;
  };
  // What counts is the first preset directly in the root: with an unnamed one first, the buttons
  // are missing even though "n" follows it, and presets inside folders do not count. Unnamed
  // presets get no row in the list.
  Row const rows[] = {
      {"no file", "", false, {}},
      {"a first unnamed preset", "<preset Seed=\"1\"/>" + SeedPreset("n", 2), false, {"n"}},
      {"presets only in folders", "<Directory Name=\"F\">" + SeedPreset("a", 1) + "</Directory>", false, {}},
      {"a first named preset", SeedPreset("a", 1) + "<preset Seed=\"2\"/>", true, {"a"}},
  };
  for (Row const& row : rows) {
    // An empty body writes nothing, so the "no file" row has to be the first one; later rows leave
    // their file behind for the next to overwrite.
    if (!row.body.empty()) WritePresets(kHarmonics, row.body);
    HarmonicsManager::PresetWindow& window = OpenHarmonics();
    EXPECT_EQ(window.RenameButton != nullptr, row.named) << row.why;
    EXPECT_EQ(window.Info != nullptr, row.named) << row.why;
    EXPECT_EQ(Rows(window), row.rows) << row.why;
    EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder) << row.why;
  }
  // The two managers keep separate files, and all the writing above was for the harmonics one.
  EXPECT_FALSE(HasPresets(kAdvanced));

  // The last row left a file, so it is removed to show the window over no file at all: just the
  // root folder, named "Default" and set in italics.
  std::filesystem::remove(folder.At(PresetFile(kHarmonics)));
  HarmonicsManager::PresetWindow& window = OpenHarmonics();
  EXPECT_EQ(Folders(window), std::vector<std::string>{"Default"});
  EXPECT_EQ(window.RootFolder->GetContent(nullptr, 0).Data().font, MStdFont::Italic);
  EXPECT_EQ(Text(window.Tree->ID), "tree");
  EXPECT_EQ(Text(window.Tree->Caption), "Folders");
  EXPECT_EQ(Text(window.Caption), "Presets");
  EXPECT_EQ(Text(window.HelpMessage),
            "<name>Preset management window</name> provides management for your presets.");
  EXPECT_FALSE(HasPresets(kHarmonics)) << "opening writes no new file";
}

TEST_F(SignalPresetWindowTest, OpeningCompressesTheAdvancedPresetsWithTheirSettingsOnce) {
  // A has information to keep, while B's is empty. That pair shows what compression does with each
  // kind.
  std::string const a = "<preset info=\"warm\" name=\"A\"><Operations Phase=\"0.25\" Skew=\"0.5\"/></preset>";
  std::string const b = "<preset info=\"\" name=\"B\"><Operations Phase=\"0.5\"/></preset>";
  WritePresets(kAdvanced, a + b);
  AdvancedManager::PresetWindow& window = OpenAdvanced();
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"A", "B"}));
  // Opening the window has already rewritten the file, so it is read again here before any command
  // is given.
  MXmlItem written;
  Parse(written, ReadPresets(kAdvanced));
  struct Row {
    char const* name;
    char const* info;  // null: absent
    std::string before;
  };
  for (Row const& row : {Row{"A", "warm", a}, Row{"B", nullptr, b}}) {
    MXmlItem* stored = PresetNamed(written, row.name);
    ASSERT_NE(stored, nullptr) << row.name;
    EXPECT_EQ(Text(stored->GetAttribute(MString("compressed"), MString())), "1") << row.name;
    // An empty information attribute is dropped from the compressed element, a filled one stays
    // readable on it.
    EXPECT_EQ(stored->HasAttribute(MString("info")), row.info != nullptr) << row.name;
    if (row.info) {
      EXPECT_EQ(Text(stored->GetAttribute(MString("info"), MString())), row.info);
    }
    // The settings no longer stand as child elements once the preset is compressed.
    EXPECT_EQ(stored->GetSubItemCount(), 0) << row.name;
    MXmlItem plain;
    MPresetManagerBase::Expand(*stored, plain);
    // Expanding gives back the very text that was written, including B's empty info attribute, so
    // nothing is lost by dropping it from the outer element.
    EXPECT_EQ(Compact(plain), row.before) << row.name;
  }

  // Loaded from the list, a compressed preset sets the advanced settings; the file stays as it is.
  std::string const compressed = ReadPresets(kAdvanced);
  AdvancedManager::PresetWindow& again = OpenAdvanced();
  // Row 1 is B, so its phase of 0.5 is what the generator should hold after the load.
  again.List->SetSelected(1, 0);
  Click(*again.List, "load");
  EXPECT_DOUBLE_EQ(Generator().Operations.Phase, 0.5);
  EXPECT_EQ(Text(advanced->Presets.State->CurrentPresetID), "B");
  EXPECT_EQ(ButtonText(*advanced->Presets.PresetsButton), "B");
  EXPECT_EQ(ReadPresets(kAdvanced), compressed);
}

TEST_F(SignalPresetWindowTest, TheCurrentPresetIsShownAndNoExchangeRuns) {
  std::string const body = SeedPreset("a", 1) + "<Directory Name=\"F\">" + SeedPreset("x", 2) +
                           SeedPreset("b", 3, " info=\"hello\"") + "</Directory>";
  WritePresets(kHarmonics, body, " LastOnlineExchange=\"2001-01-01 10:00:00\"");
  HarmonicsManager& presets = harmonics->Presets;
  // A current preset that the file does not hold selects nothing of its own.
  presets.State->CurrentPresetID = MString("F~gone");
  HarmonicsManager::PresetWindow& other = OpenHarmonics();
  EXPECT_EQ(other.PendingPreset, nullptr);
  EXPECT_EQ(other.Tree->SelectedItem, other.RootFolder);

  presets.State->CurrentPresetID = MString("F~b");
  HarmonicsManager::PresetWindow& window = OpenHarmonics();
  EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "F"));
  // F holds x and then b, so b is row 1.
  EXPECT_EQ(window.List->SelectedIndex, 1);
  EXPECT_EQ(Text(window.Info->GetText()), "hello");
  // The exchange is long due, but these managers have no exchange address.
  EXPECT_NE(ReadPresets(kHarmonics).find("LastOnlineExchange=\"2001-01-01 10:00:00\""), std::string::npos);

  MXmlItem stamped;
  // A stamp that lies in the future is not due, whatever the interval since then works out to.
  Parse(stamped, "<r LastOnlineExchange=\"2999-01-01 00:00:00\"/>");
  EXPECT_FALSE(MPresetWindowBase::IsExchangeDue(stamped, 7, MDateTime::GetCurrent().DateTimeToSeconds()));
}

TEST_F(SignalPresetWindowTest, AFolderWithoutNameBlocksTheWindowOutsideTheRandomizerOnly) {
  WritePresets(kHarmonics, SeedPreset("a", 1) + "<Directory>" + SeedPreset("b", 2) + "</Directory>");
  // The reply to the message box is scripted before the click, because the box opens while the
  // click is still being handled. No pending action afterwards proves that the box did appear.
  listtest::ScriptMessageBox(system, "Could not find required attribute (Name).");
  ClickCaption(*harmonics, "PresetsButton");
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  // A failed opening leaves no half-built window behind, neither in the manager nor among the open
  // windows.
  EXPECT_EQ(harmonics->Presets.Window, nullptr);
  EXPECT_EQ(WindowsNamed("Presets_MSignalGenerator_HarmonicGenerator"), 0);

  // The same nameless folder, now below Randomizer. That folder is left out of the tree, so its
  // contents do not stop the window from opening.
  WritePresets(kHarmonics, SeedPreset("a", 1) + "<Directory Name=\"Randomizer\"><Directory>" + SeedPreset("b", 2) +
                               "</Directory></Directory>");
  ClickCaption(*harmonics, "PresetsButton");
  ASSERT_NE(harmonics->Presets.Window, nullptr);
  EXPECT_EQ(WindowsNamed("Presets_MSignalGenerator_HarmonicGenerator"), 1);
}

TEST_F(SignalPresetWindowTest, FolderCommandsAskTheirTextsAndKeepAnyName) {
  WritePresets(kAdvanced, PhasePreset("p", 0.25) + "<Directory Name=\"Bass\">" + PhasePreset("b1", 0.5) +
                              "<Directory Name=\"Sub\"/></Directory>");
  AdvancedManager::PresetWindow& window = OpenAdvanced();
  // An empty name and the same name twice are all accepted: names are neither checked nor made
  // unique.
  for (char const* name : {"", "Keys", "Keys"}) {
    // The root is selected again before each command, so that the three new folders become
    // siblings there.
    SelectFolder(window, "");
    AnswerText("New folder ", name);
    Click(*window.Tree, "add");
  }
  // New folders go last, as typed, until the tree is built again.
  EXPECT_EQ(Folders(window), (std::vector<std::string>{"Default", "Bass", "Sub", "", "Keys", "Keys"}));
  std::string const file = ReadPresets(kAdvanced);
  EXPECT_NE(file.find("<Directory Name=\"\"/>"), std::string::npos) << file;
  // The first and the last match differ, which means that both "Keys" folders were written.
  EXPECT_NE(file.find("<Directory Name=\"Keys\"/>"), file.rfind("<Directory Name=\"Keys\"/>")) << file;

  char const* const question = "Are you sure you want to delete selected folder including all presets and subfolders?";
  // Sub is empty and Bass holds a preset, so the deletions run from the inner folder outwards: No
  // first, to show that nothing goes, then Yes twice.
  SelectFolder(window, "Bass/Sub");
  Answer(false, question);
  Click(*window.Tree, "delete");
  EXPECT_NE(Folder(window, "Bass/Sub"), nullptr);
  Answer(true, question);
  Click(*window.Tree, "delete");
  EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "Bass")) << "the parent";
  // Selection moves up to the parent after a deletion and the list follows it, so the next Delete
  // acts on Bass without selecting it again.
  EXPECT_EQ(Rows(window), std::vector<std::string>{"b1"});
  Answer(true, question);
  Click(*window.Tree, "delete");
  EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder);
  // Deleting a folder takes its presets with it in the file too, not just in the tree.
  EXPECT_EQ(ReadPresets(kAdvanced).find("b1"), std::string::npos);
  EXPECT_EQ(ReadPresets(kAdvanced).find("Sub"), std::string::npos);
}

TEST_F(SignalPresetWindowTest, PresetCommandsAskTheirTextsAndKeepWhatTheyShould) {
  WritePresets(kAdvanced, "<preset info=\"warm\" name=\"A\"><Operations Phase=\"0.25\"/></preset>" +
                              PhasePreset("B", 0.5));
  AdvancedManager& presets = advanced->Presets;
  AdvancedManager::PresetWindow& window = OpenAdvanced();
  std::string const before = ReadPresets(kAdvanced);

  // Add proposes the next number; Cancel leaves everything, OK stores compressed and closes.
  Generator().Operations.Phase = 0.75;
  // The folder has two presets, so the proposed name is number 3. A null answer stands for Cancel.
  AnswerText("Preset 3", nullptr);
  Click(*window.List, "add");
  EXPECT_EQ(ReadPresets(kAdvanced), before);
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(window.IsWindowVisible());
  AnswerText("Preset 3", "C");
  Click(*window.List, "add");
  EXPECT_FALSE(window.IsWindowVisible());
  EXPECT_EQ(Text(presets.State->CurrentPresetName), "C");
  // New presets are stored compressed straight away and do not wait for the next opening.
  EXPECT_NE(ReadPresets(kAdvanced).find("<preset compressed=\"1\" name=\"C\">"), std::string::npos);
  EXPECT_NE(StoredPreset(kAdvanced, "C").find("Phase=\"0.75\""), std::string::npos);

  // Replace asks only the question and keeps name and information.
  AdvancedManager::PresetWindow& second = OpenAdvanced();
  Generator().Operations.Phase = 0.125;
  // Row 0 is A, the preset with information, which is what has to survive the replacement while
  // the settings change.
  second.List->SetSelected(0, 0);
  Answer(true, "Are you sure you want to replace selected preset?");
  Click(*second.List, "replace");
  EXPECT_FALSE(second.IsWindowVisible());
  std::string const replaced = StoredPreset(kAdvanced, "A");
  EXPECT_NE(replaced.find("info=\"warm\""), std::string::npos) << replaced;
  EXPECT_NE(replaced.find("Phase=\"0.125\""), std::string::npos) << replaced;
  EXPECT_EQ(Text(presets.State->CurrentPresetID), "A");

  // Rename writes name and information and makes the preset current.
  AdvancedManager::PresetWindow& third = OpenAdvanced();
  third.List->SetSelected(1, 0);
  // The dialog is modal, so the typing is queued and runs while Click is still inside the rename
  // command. The call comes before the click on Ok, as scripted actions run in the order they were
  // queued.
  system.ScriptCall([this] {
    auto* dialog = dynamic_cast<MEditTextDialog*>(system.GetInnermostModalWindow());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog->Editor->GetText()), "B");
    dialog->Editor->SetText(MString("Bright"));
    dialog->SecondEditor->SetText(MString("shiny"));
  });
  system.ScriptClick(MString(), MString("Ok"));
  Click(*third.List, "rename");
  EXPECT_EQ(Rows(third), (std::vector<std::string>{"A", "Bright", "C"}));
  // The id follows the new name, so the button and the state do not go on pointing at "B".
  EXPECT_EQ(Text(presets.State->CurrentPresetID), "Bright");
  EXPECT_EQ(ButtonText(*presets.PresetsButton), "Bright");
  MXmlItem stored;
  Parse(stored, ReadPresets(kAdvanced));
  ASSERT_NE(PresetNamed(stored, "Bright"), nullptr);
  EXPECT_EQ(Text(PresetNamed(stored, "Bright")->GetAttribute(MString("info"), MString())), "shiny");

  // Delete asks first; No keeps the preset.
  third.List->SetSelected(2, 0);
  Answer(false, "Are you sure you want to delete selected preset?");
  Click(*third.List, "delete");
  EXPECT_EQ(Rows(third), (std::vector<std::string>{"A", "Bright", "C"}));
  Answer(true, "Are you sure you want to delete selected preset?");
  Click(*third.List, "delete");
  EXPECT_EQ(Rows(third), (std::vector<std::string>{"A", "Bright"}));
  EXPECT_EQ(ReadPresets(kAdvanced).find("name=\"C\""), std::string::npos);
  // Deleting leaves the window open, unlike adding and replacing, which close it.
  EXPECT_TRUE(third.IsWindowVisible());
}

TEST_F(SignalPresetWindowTest, RandomRowsInformationAndSelectingAPreset) {
  WritePresets(kHarmonics, SeedPreset("top", 1, " info=\"first\"") + "<Directory Name=\"One\">" +
                               SeedPreset("only", 7) + "</Directory><Directory Name=\"Empty\"/>" +
                               "<Directory Name=\"F\"><Directory Name=\"G\">" + SeedPreset("g1", 8) +
                               SeedPreset("deep", 9) + "</Directory></Directory><Directory Name=\"Randomizer\">" +
                               SeedPreset("r", 10) + "</Directory>");
  HarmonicsManager::PresetWindow& window = OpenHarmonics();
  // With one preset in the folder, the random choice can have just one result, so the test needs
  // no fixed seed.
  SelectFolder(window, "One");
  Click(*window.List, "loadrandom");
  EXPECT_EQ(Harm().Seed, 7u);
  EXPECT_EQ(Text(harmonics->Presets.State->CurrentPresetID), "One~only");
  SelectFolder(window, "Empty");
  // A value that no preset here has: if it is still 5 after the command, an empty folder loaded
  // nothing.
  Harm().Seed = 5;
  Click(*window.List, "loadrandom");
  EXPECT_EQ(Harm().Seed, 5u);

  // No preset selected: the information stays.
  SelectFolder(window, "");
  window.List->SetSelected(0, 1);
  guitest::PumpEvents();
  // Makes sure that the information is filled in before moving to the empty folder; otherwise the
  // next check would prove nothing.
  ASSERT_EQ(Text(window.Info->GetText()), "first");
  SelectFolder(window, "Empty");
  EXPECT_EQ(Text(window.Info->GetText()), "first");

  // Taken from the window's own tree of elements, since SelectPreset and GetSelectedPreset work
  // with pointers into it. An equal element from another parse would not be found.
  MXmlItem* deep = PresetNamed(window.File, "deep");
  ASSERT_NE(deep, nullptr);
  window.SelectPreset(*deep);
  // The preset lies two folders down, so selecting it has to pick the folder G inside F as well as
  // the row.
  EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "F/G"));
  EXPECT_EQ(window.GetSelectedPreset(), deep);

  // This preset exists in the file but its folder is not shown in the tree, so it cannot be
  // selected and the root folder is taken instead.
  MXmlItem* hidden = PresetNamed(window.File, "r");
  ASSERT_NE(hidden, nullptr);
  window.SelectPreset(*hidden);
  EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder);
  EXPECT_NE(window.GetSelectedPreset(), hidden);
}

TEST_F(SignalPresetWindowTest, ExportWritesAPlainFolderAndImportIntoTheRootReplacesEverything) {
  WritePresets(kHarmonics, SeedPreset("top", 1) + "<Directory Name=\"Bass\">" + SeedPreset("b", 2) +
                               "</Directory><Directory Name=\"Randomizer\">" + SeedPreset("r", 3) +
                               SeedPreset("r2", 4) + "</Directory>");
  // The outer element's name "x" appears nowhere afterwards: importing into the root takes over
  // what the element holds, not the element itself.
  folder.WriteFile("in.mpresets",
                   "<Directory Name=\"x\">" + SeedPreset("n", 9) + "<Directory Name=\"New\"/></Directory>");
  // A declaration without any element, which is well formed at the start but has nothing to
  // import.
  folder.WriteFile("empty.mpresets", "<?xml version=\"1.0\"?>");
  HarmonicsManager::PresetWindow& window = OpenHarmonics();
  SelectFolder(window, "Bass");
  ChooseFile("bass.mpresets");
  Click(*window.Tree, "export");
  std::string const exported = folder.ReadFile("bass.mpresets");
  // Searching backwards from position 0 can match at the very start alone, so this tests that the
  // text begins with the declaration.
  EXPECT_EQ(exported.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << exported;
  MXmlItem bass;
  Parse(bass, exported);
  EXPECT_EQ(Compact(bass).rfind("<Directory Name=\"Bass\"><preset compressed=\"1\" name=\"b\">", 0), 0u)
      << "the folder's element with its presets as stored";

  // Read after the window is open and its presets are compressed, so that any difference later
  // comes from the import.
  std::string const before = ReadPresets(kHarmonics);
  SelectFolder(window, "");
  ChooseFile("empty.mpresets");
  // The file is read before the question is asked, so a bad one ends in this message and no
  // confirmation has to be scripted.
  listtest::ScriptMessageBox(system, "The XML does not contain any elements.");
  Click(*window.Tree, "import");
  EXPECT_EQ(ReadPresets(kHarmonics), before);

  ChooseFile("in.mpresets");
  Answer(true, kSignalImportQuestion);
  Click(*window.Tree, "import");
  EXPECT_EQ(Folders(window), (std::vector<std::string>{"Default", "New"}));
  EXPECT_EQ(Rows(window), std::vector<std::string>{"n"});
  std::string const after = ReadPresets(kHarmonics);
  // The hidden Randomizer folder is replaced along with the visible ones, although the user never
  // sees it in this window.
  for (char const* gone : {"Randomizer", "Bass", "name=\"top\""})
    EXPECT_EQ(after.find(gone), std::string::npos) << gone;
  EXPECT_NE(after.find("<preset compressed=\"1\" name=\"n\">"), std::string::npos) << after;
}

TEST_F(SignalPresetWindowTest, FoldersSortWithoutTheRandomizerAndCaseDoesNotSeparate) {
  // Sorted without regard to case, "a" comes before "B"; ordered by character codes it would come
  // last, after "C".
  WritePresets(kHarmonics, "<Directory Name=\"B\"/><Directory Name=\"a\"/><Directory Name=\"C\"/>"
                           "<Directory Name=\"Randomizer\"/>");
  EXPECT_EQ(Folders(OpenHarmonics()), (std::vector<std::string>{"Default", "a", "B", "C"}));

  // The same four names in two file orders. "bass" and "Bass" compare as equal, so which of them
  // comes first is not fixed, and the checks accept either.
  for (std::string const& body : {std::string("<Directory Name=\"bass\"/><Directory Name=\"Z\"/><Directory "
                                              "Name=\"Bass\"/><Directory Name=\"A\"/>"),
                                  std::string("<Directory Name=\"Bass\"/><Directory Name=\"A\"/><Directory "
                                              "Name=\"bass\"/><Directory Name=\"Z\"/>")}) {
    WritePresets(kAdvanced, body);
    AdvancedManager::PresetWindow& window = OpenAdvanced();
    std::vector<std::string> const folders = Folders(window);
    // Four folders and the root, which is listed first as "Default".
    ASSERT_EQ(folders.size(), 5u) << body;
    EXPECT_EQ(folders[1], "A");
    EXPECT_EQ(MLocale::CompareStringsNoCS(Utf8(folders[2]), MString("bass")), 0) << body;
    EXPECT_EQ(MLocale::CompareStringsNoCS(Utf8(folders[3]), MString("bass")), 0) << body;
    MXmlItem state;
    Parse(state, "<tree><selected><item id=\"Bass\"/></selected></tree>");
    window.Tree->LoadState(state);
    // The saved id fits both folders and the first of the two is taken: sub-item 1 of the root,
    // after "A", in either file order.
    EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder->GetSubItemAt(1)) << body;
  }
}

TEST_F(SignalPresetWindowTest, TheTreeScrollsOpensAndRemembersItsOpenFolders) {
  std::string body = "<Directory Name=\"Top\"><Directory Name=\"Inner\"/></Directory><Directory Name=\"Other\">"
                     "<Directory Name=\"Inner2\"/></Directory><Directory Name=\"Leaf\">" +
                     SeedPreset("l", 1) + "</Directory>";
  // Forty more folders, so that the rows do not fit the tree's height and the scroll bar has to
  // appear. Numbers of two digits keep their order when sorted as text.
  for (int i = 10; i < 50; ++i) body += "<Directory Name=\"X" + std::to_string(i) + "\"/>";
  WritePresets(kHarmonics, body);
  HarmonicsManager::PresetWindow& window = OpenHarmonics();
  MPresetTreeControl& tree = *window.Tree;
  SelectFolder(window, "Leaf");
  // The fixture's style gives scroll bars no width of their own; a real style's bar is 16 wide.
  tree.ScrollBar->Size = tree.ScrollBar->MinimalSize = MVector2DT<int>(16, tree.Size.y);
  // The new bar size takes effect when the controls are laid out again, so this has to come before
  // the visibility check.
  tree.InitializeAllControls();
  ASSERT_TRUE(tree.ScrollBar->IsVisible());

  // The wheel scrolls the rows; selection and list stay.
  MPresetTree* const firstShown = tree.GetFirstVisibleItem();
  MSystemEventParams wheel;
  wheel.type = MSystemEventParams::Wheel;
  // The position is just inside the tree's corner, so that the event counts as being over it. The
  // negative wheel value scrolls down.
  wheel.x = tree.TotalPosition.x + 5;
  wheel.y = tree.TotalPosition.y + 5;
  wheel.wheel = -240;
  EXPECT_EQ(tree.Event(wheel), 1);
  guitest::PumpEvents();
  EXPECT_NE(tree.GetFirstVisibleItem(), firstShown);
  EXPECT_EQ(tree.SelectedItem, Folder(window, "Leaf"));
  EXPECT_EQ(Rows(window), std::vector<std::string>{"l"});

  // Enter and Space open and close a folder with sub-folders; a folder without keeps its state.
  auto key = [&tree](int code) {
    MSystemEventParams e;
    e.type = MSystemEventParams::KeyDown;
    e.key = code;
    tree.Event(e);
    e.type = MSystemEventParams::KeyUp;
    tree.Event(e);
  };
  struct KeyRow {
    char const* folder;
    int key;
    bool open;
  };
  // The rows build on each other: Top starts open, Return closes it and Space opens it again.
  // Other is closed by Space. Leaf has no sub-folders and stays open under both keys.
  for (KeyRow const& row : {KeyRow{"Top", MSystemEventParams::KeyCodeReturn, false}, KeyRow{"Top", 32, true},
                            KeyRow{"Other", 32, false}, KeyRow{"Leaf", MSystemEventParams::KeyCodeReturn, true},
                            KeyRow{"Leaf", 32, true}}) {
    tree.SetSelectedItem(Folder(window, row.folder), 0);
    key(row.key);
    guitest::PumpEvents();
    EXPECT_EQ((Folder(window, row.folder)->State & MListItemState::Open) != 0, row.open) << row.folder << row.key;
  }

  // The folder states are carried from this window to the next one, so it is closed before the
  // second is opened.
  window.Close();
  HarmonicsManager::PresetWindow& again = OpenHarmonics();
  guitest::PumpEvents();
  struct OpenRow {
    char const* folder;
    bool open;
  };
  // One folder was left open and one closed, so neither a window that opens everything nor one
  // that closes everything would pass.
  for (OpenRow const& row : {OpenRow{"Top", true}, OpenRow{"Other", false}})
    EXPECT_EQ((Folder(again, row.folder)->State & MListItemState::Open) != 0, row.open) << row.folder;
}

// Limits the failure to the harmonics presets file by looking for its name in the path; writes to
// other files go through.
bool FailHarmonicsPresetWrites(MString const& path) {
  return Text(path).find("MSignalGenerator_HarmonicGeneratorpresets.xml") != std::string::npos;
}

// The mends the managers share, once on the harmonics window.
TEST_F(SignalPresetWindowTest, DamagedFilesBadImportsAndFailedWritesLoseNothing) {
  // An unreadable file opens an empty window and is kept aside by the first write.
  WritePresets(kHarmonics, "<preset name=\"a\"");
  // The element is never closed, so the file cannot be parsed. The text is kept to compare with
  // the copy set aside later.
  std::string const damaged = ReadPresets(kHarmonics);
  HarmonicsManager::PresetWindow& window = OpenHarmonics();
  EXPECT_EQ(Folders(window), std::vector<std::string>{"Default"});
  // Opening alone does not touch the damaged file; the copy is made when the first command has to
  // write.
  EXPECT_EQ(ReadPresets(kHarmonics), damaged);
  AnswerText("New folder ", "Dst");
  Click(*window.Tree, "add");
  EXPECT_EQ(folder.ReadFile(PresetFile(kHarmonics) + ".unreadable"), damaged);
  EXPECT_NE(ReadPresets(kHarmonics).find("Dst"), std::string::npos);

  // An import that the tree could not read changes nothing, before any question.
  folder.WriteFile("nameless.mpresets", "<Directory Name=\"x\"><Directory Name=\"A\"><Directory>" + SeedPreset("p", 1) +
                                            "</Directory></Directory></Directory>");
  std::string const before = ReadPresets(kHarmonics);
  SelectFolder(window, "Dst");
  ChooseFile("nameless.mpresets");
  listtest::ScriptMessageBox(system, "Could not find required attribute (Name).");
  Click(*window.Tree, "import");
  EXPECT_EQ(ReadPresets(kHarmonics), before);
  EXPECT_EQ(Folders(window), (std::vector<std::string>{"Default", "Dst"}));

  // A failed write shows its error; the window keeps the change and writes it next time.
  WritePresets(kHarmonics, SeedPreset("a", 1) + SeedPreset("b", 2));
  HarmonicsManager::PresetWindow& second = OpenHarmonics();
  // Armed after the window is open, because opening may itself write the file to compress its
  // presets, and that write has to succeed.
  MSetFileWriteFailureForTests(FailHarmonicsPresetWrites);
  second.List->SetSelected(0, 0);
  Answer(true, "Are you sure you want to delete selected preset?");
  // Answers the error box, which comes after the question, so it is queued second.
  system.ScriptClick(MString(), MString("Button0"));
  Click(*second.List, "delete");
  // The row is gone from the window even though the file could not be written, and the Save below
  // brings the file into line.
  EXPECT_EQ(Rows(second), std::vector<std::string>{"b"});
  MSetFileWriteFailureForTests(nullptr);
  second.Save();
  EXPECT_EQ(ReadPresets(kHarmonics).find("name=\"a\""), std::string::npos);

  // Folder weights near 2^31 add up without overflow: the heavy folder wins.
  WritePresets(kHarmonics, "<Directory Name=\"Randomizer\"><Directory Name=\"A\" Probability=\"0\" Merge=\"0\" "
                           "AllowPostProcessing=\"0\">" +
                               SeedPreset("a", 1) + SeedPreset("a2", 1) +
                               "</Directory><Directory Name=\"B\" Probability=\"2147483647\" Merge=\"0\" "
                               "AllowPostProcessing=\"0\">" +
                               SeedPreset("b", 2) + SeedPreset("b2", 2) +
                               "</Directory><Directory Name=\"C\" Probability=\"2147483647\"/></Directory>");
  // B and C weigh 2147483647 each, together 4294967294, which is more than a signed 32-bit int can
  // hold. A weighs 0 and C has no presets, so B must be chosen; both of its presets hold seed 2,
  // so it does not matter which one is picked.
  for (unsigned int seed : {5u, 6u, 7u}) {
    // The global generator is seeded by hand, so each round draws the same numbers on every run.
    MRand::Global = seed;
    harmonics->Presets.Randomize();
    EXPECT_EQ(Harm().Seed, 2u) << seed;
  }
}

}  // namespace
