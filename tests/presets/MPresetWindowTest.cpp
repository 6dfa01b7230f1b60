/*
 * Tests a preset window from the file on disk through to what the user sees and back to the file.
 * Most tests write a preset file, open the window through the fixture, act on its folder tree,
 * list or buttons, and then check rows, selection, enabled buttons or the saved bytes. The fixture
 * shares manager, host and system between those steps, so the current preset ID, the exchange
 * address and scripted dialog answers have to be in place before the call that uses them. A few
 * tests leave the window out and check the folder tree or the exchange interval alone. Others use
 * a loopback server, a memory-capped child process or a second manager whose presets are drawn as
 * pictures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "core/MDateTime.h"
#include "draw/MBitmap.h"
#include "draw/MDrawer.h"
#include "core/MError.h"
#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "gui/MRenderer.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "lists/MMenu.h"
#include "lists/MXmlKeywords.h"
#include "presets/MPresetManagerTImpl.h"
#include "richtext/MContent.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/PresetWindowTestSupport.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MChildProcess.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MSplitter.h"
#include "widgets/RegisterWidgets.h"

namespace {

using presettest::Compact;
using presettest::Parse;
using presetwindowtest::PresetWindowTest;

// Only the first preset directly under the root counts. In the second row the named preset lies
// inside a folder, and in the third an unnamed preset precedes the named "b", so both open without
// names, rename button and information field.
TEST_F(PresetWindowTest, TheFirstRootPresetDecidesOnNamesRenameAndInformation) {
  struct Row {
    char const* body;
    bool named;
  };
  Row const rows[] = {
      {"<preset name=\"a\"/><Directory Name=\"F\"><preset level=\"1\"/></Directory>", true},
      {"<Directory Name=\"F\"><preset name=\"a\"/></Directory>", false},
      {"<preset level=\"1\"/><preset name=\"b\"/>", false},
  };
  for (Row const& row : rows) {
    WritePresets(row.body);
    Window& window = Open();
    EXPECT_EQ(Text(window.ID), "Presets_TestSynth");
    // One child of the list is its scroll bar, hence the minus one. What remains are the command
    // buttons: load, loadrandom, add, rename, replace and delete make 6, and without rename 5.
    EXPECT_EQ(window.List->Children.GetCount() - 1, row.named ? 6 : 5) << row.body << " (and the scroll bar)";
    EXPECT_EQ(window.RenameButton != nullptr, row.named) << row.body;
    EXPECT_EQ(window.Info != nullptr, row.named) << row.body;
    EXPECT_EQ(kbdtest::Find(window, "info") != nullptr, row.named) << row.body;
  }
}

// With no file to read, the window still offers the root folder under the name "Default" and
// selects it. Opening must not create the file either, which the last check holds fast.
TEST_F(PresetWindowTest, AMissingFileShowsTheDefaultFolderAloneInItalics) {
  Window& window = Open();
  EXPECT_EQ(Folders(window), std::vector<std::string>{"Default"});
  EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder);
  EXPECT_EQ(window.List->GetCount(), 0);
  EXPECT_EQ(window.RootFolder->GetContent(nullptr, 0).Data().font, MStdFont::Italic);
  EXPECT_EQ(Text(window.File.GetName()), "Presets_TestSynthpresets");
  EXPECT_FALSE(Present(FileName()));
}

TEST_F(PresetWindowTest, OpeningCompressesPlainPresetsIntoTheFileOnly) {
  WritePresets("<preset name=\"a\" level=\"0.25\"/><Directory Name=\"F\"><preset name=\"b\" level=\"1\"/></Directory>");
  Open();
  MXmlItem written;
  Parse(written, ReadFile(FileName()));
  MXmlItem& a = *written.GetSubItemAt(0);
  EXPECT_EQ(Text(a.GetAttribute(MString("compressed"), MString())), "1");
  MXmlItem plain;
  MPresetManagerBase::Expand(a, plain);
  // The expected text has level before name, the reverse of what was written, so this compares the
  // settings that come back from the compressed form and not the source text.
  EXPECT_EQ(Compact(plain), "<preset level=\"0.25\" name=\"a\"/>");

  // Already compressed: not written again, whatever its layout.
  std::string const compressed = "<TestSynthpresets >" + Compact(written) + "</TestSynthpresets>";
  // The space inside the root tag gives the file a layout of its own, so the byte comparison after
  // the second opening can tell an untouched file from a rewritten one.
  WriteFile(FileName(), compressed);
  Open();
  EXPECT_EQ(ReadFile(FileName()), compressed);
}

// The expected list is the tree read from the top, with each folder followed by its subfolders:
// "b2" comes after its parent "Beta" and before "gamma". The lower-case "directory" element counts
// as a folder like the others.
TEST_F(PresetWindowTest, FoldersSortIgnoringCaseAndHideTheRandomizerAtEveryDepth) {
  WritePresets(
      "<Directory Name=\"gamma\"/><Directory Name=\"RANDOMIZER\"><Directory Name=\"x\"/></Directory>"
      "<Directory Name=\"Beta\"><Directory Name=\"randomizer multi\"/><Directory Name=\"b2\"/></Directory>"
      "<directory Name=\"alpha\"/><Directory Name=\"Randomizer Multi\"/>");
  Window& window = Open();
  EXPECT_EQ(Folders(window), (std::vector<std::string>{"Default", "alpha", "Beta", "b2", "gamma"}));
  MPresetTree* beta = Folder(window, "beta");
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->GetPrevious(), Folder(window, "alpha"));
  EXPECT_EQ(beta->GetNext(), Folder(window, "gamma"));
  EXPECT_EQ(beta->GetDepth(), 1);

  // Hiding concerns the tree alone. The randomizer folders stay in the window's copy of the file,
  // so a save has to write them back with their contents; dropping them from the copy would delete
  // them from the user's file.
  window.Save();
  MXmlItem written;
  Parse(written, ReadFile(FileName()));
  EXPECT_NE(Compact(written).find("<Directory Name=\"RANDOMIZER\"><Directory Name=\"x\"/></Directory>"),
            std::string::npos);
  EXPECT_NE(Compact(written).find("<Directory Name=\"randomizer multi\"/>"), std::string::npos);
}

// The order of "Abc" and "abc" between themselves is left open, so those two places are compared
// without case, while "a" before them and "b" after them are fixed.
TEST_F(PresetWindowTest, NamesDifferingInCaseSitTogetherAndASavedIdFindsTheFirst) {
  WritePresets("<Directory Name=\"b\"/><Directory Name=\"Abc\"/><Directory Name=\"a\"/><Directory Name=\"abc\"/>");
  Window& window = Open();
  std::vector<std::string> folders = Folders(window);
  ASSERT_EQ(folders.size(), 5u);
  EXPECT_EQ(folders[1], "a");
  EXPECT_EQ(MLocale::CompareStringsNoCS(MString(folders[2]), MString("abc")), 0);
  EXPECT_EQ(MLocale::CompareStringsNoCS(MString(folders[3]), MString("abc")), 0);
  EXPECT_EQ(folders[4], "b");

  MXmlItem state;
  Parse(state, "<tree><selected><item id=\"ABC\"/></selected></tree>");
  window.Tree->LoadState(state);
  // Folders() lists "Default" first, so its index 2 is sub-item 1 of the root. The saved "ABC"
  // matches both spellings and must settle on the first of them.
  EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder->GetSubItemAt(1));
}

// Covers two ways the selection changes without a click: closing a folder around the selected one,
// which raises no event, and restoring a saved path, which does.
TEST_F(PresetWindowTest, TheTreeMovesTheSelectionAndRestoresPathsToTheNearestFolder) {
  WritePresets("<Directory Name=\"A\"><Directory Name=\"B\"><preset name=\"b\"/></Directory></Directory>");
  Window& window = Open();
  SelectFolder(window, "A/B");
  EXPECT_EQ(Rows(window), std::vector<std::string>{"b"});

  // Closing A: the selection moves to it quietly, so the list still shows B's presets.
  int selections = 0;
  struct Counter : MEventTarget {
    int* count;
    void On(MOnNotifyParams&) { ++*count; }
  } counter;
  counter.count = &selections;
  window.Tree->OnSelect.Add(&counter, &Counter::On);
  window.Tree->ToggleOpenItem(Folder(window, "A"));
  guitest::PumpEvents();
  EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "A"));
  EXPECT_EQ(selections, 0);
  EXPECT_EQ(Rows(window), std::vector<std::string>{"b"});

  MXmlItem state;
  Parse(state, "<tree open=\"1\"><selected><item id=\"A\"/><item id=\"gone\"/></selected></tree>");
  // The path names "A" and then a folder that does not exist, so the walk ends at "A". That folder
  // is already selected, yet the event must be raised once: the list still shows the rows of "B"
  // and is only emptied by this notification.
  window.Tree->LoadState(state);
  guitest::PumpEvents();
  EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "A"));
  EXPECT_EQ(selections, 1);
  EXPECT_TRUE(Rows(window).empty());
}

// Search goes by the identity of the XML element, not by its name or position. The tree is sorted
// while the XML keeps its order, so "b" is element 0 in the file but sub-item 1 in the tree.
TEST(PresetTreeTest, SearchFindsTheItemOfAnElementAndDeletingLeavesTheXml) {
  MXmlItem file;
  Parse(file, "<r><Directory Name=\"b\"><Directory Name=\"c\"/></Directory><Directory Name=\"a\"/></r>");
  std::string const before = Compact(file);
  auto* root = new MPresetTree;
  root->Load(file);
  MXmlItem& c = *file.GetSubItemAt(0)->GetSubItemAt(0);
  EXPECT_EQ(root->Search(&file), root);
  EXPECT_EQ(root->Search(&c), root->GetSubItemAt(1)->GetSubItemAt(0));
  EXPECT_EQ(root->Search(file.GetSubItemAt(1)), root->GetSubItemAt(0));
  MXmlItem foreign;
  EXPECT_EQ(root->Search(&foreign), nullptr);
  root->GetSubItemAt(1)->DeleteSubItem(0);
  // The root has two sub-items, so 1 is the last valid index and 2 must throw.
  EXPECT_THROW(root->DeleteSubItem(2), MException);
  // The tree is deleted before the XML is compared, so the check covers the destructor as well as
  // DeleteSubItem: tree items refer to elements of the file and must not remove them.
  delete root;
  EXPECT_EQ(Compact(file), before);
}

// Load throws at the second folder, which lacks its Name attribute. The item already made for "a"
// stays in the tree, so a caller that catches the exception holds a partly built tree with one
// sub-item.
TEST(PresetTreeTest, AFolderWithoutNameStopsTheBuildingKeepingWhatWasMade) {
  MXmlItem file;
  Parse(file, "<r><Directory Name=\"a\"/><Directory><Directory Name=\"x\"/></Directory></r>");
  MPresetTree root;
  try {
    root.Load(file);
    ADD_FAILURE() << "no exception";
  } catch (MException const& error) {
    EXPECT_EQ(Text(error.message), "Could not find required attribute (Name).");
  }
  EXPECT_EQ(root.GetSubItemCount(), 1);
}

TEST_F(PresetWindowTest, ButtonsFollowTheFolderAndItsRows) {
  WritePresets(
      "<preset name=\"a\" info=\"first\"/><preset name=\"b\"/><Directory Name=\"Empty\"/>"
      "<Directory Name=\"Full\"><preset name=\"c\"/></Directory>");
  Window& window = Open();
  // The root folder is selected at first. It can be neither renamed nor deleted, but it can take
  // new folders, exports and imports.
  EXPECT_FALSE(Enabled(*window.Tree, "rename"));
  EXPECT_FALSE(Enabled(*window.Tree, "delete"));
  for (char const* id : {"add", "export", "import"}) EXPECT_TRUE(Enabled(*window.Tree, id)) << id;
  for (char const* id : {"load", "loadrandom", "add", "rename", "replace", "delete"})
    EXPECT_TRUE(Enabled(*window.List, id)) << id;

  window.List->SetSelected(0, 1);
  guitest::PumpEvents();
  EXPECT_EQ(Text(window.Info->GetText()), "first");
  window.List->SetSelected(1, 1);
  guitest::PumpEvents();
  EXPECT_EQ(Text(window.Info->GetText()), "");
  // Goes back to the row that has a text, so that the empty folder selected next has something to
  // keep; after the second row the field would be blank either way.
  window.List->SetSelected(0, 1);
  guitest::PumpEvents();

  SelectFolder(window, "Empty");
  EXPECT_EQ(Text(window.Info->GetText()), "first") << "no row keeps the text";
  EXPECT_TRUE(Enabled(*window.Tree, "rename"));
  EXPECT_TRUE(Enabled(*window.Tree, "delete"));
  // With no row to act on, every list command except add is switched off. Add stays on, as it is
  // the way to put a first preset into an empty folder.
  for (char const* id : {"load", "loadrandom", "rename", "replace", "delete"})
    EXPECT_FALSE(Enabled(*window.List, id)) << id;
  EXPECT_TRUE(Enabled(*window.List, "add"));

  SelectFolder(window, "Full");
  EXPECT_EQ(Rows(window), std::vector<std::string>{"c"});
  EXPECT_TRUE(Enabled(*window.List, "load"));
}

// The content of "z" cannot be expanded, yet its row shows the name, because names come from the
// attribute of the stored element. Four presets give three rows here: the one without a name and
// the one with an empty name yield a single "Unnamed preset" between them.
TEST_F(PresetWindowTest, NamesAreReadFromTheStoredPreset) {
  WritePresets(
      "<preset name=\"a\"/><preset level=\"1\"/><preset name=\"\"/>"
      "<preset name=\"z\" compressed=\"1\">NOT HEXADECIMAL</preset>");
  Window& window = Open();
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"a", "Unnamed preset", "z"}));
  // The column is as wide as the widest content plus 10, so 11 is the least value that shows some
  // text was measured.
  EXPECT_GE(window.List->ColumnWidth, 10 + 1);
}

}  // namespace

namespace {

// The splitter fills the client area and the two layouts are placed in array order, starting from
// the bottom. Adding the information field before the close button would therefore put it below
// the button.
TEST_F(PresetWindowTest, TheInformationFieldLiesBetweenTheListsAndTheCloseButton) {
  WritePresets("<preset name=\"a\"/>");
  Window& window = Open();
  ASSERT_NE(window.Info, nullptr);
  EXPECT_EQ(window.ClientLayoutControl, kbdtest::Find(window, "splitter"));
  ASSERT_EQ(window.Layouts.GetCount(), 2);
  EXPECT_EQ(window.Layouts[0], window.CloseButton.Layout) << "laid out first: the lowest row";
  EXPECT_EQ(window.Layouts[1]->Controls[0], window.Info);
  EXPECT_TRUE(window.Info->Flags.Collapsed);
  EXPECT_EQ(Text(window.CloseButton.Button->ID), "closebutton");
  EXPECT_EQ(window.Tree->LayoutRatio.x, 1);
  EXPECT_EQ(window.List->MinimalClientSize, MVector2DT<int>(150, 300));
}

// The saved window state asks for folder "G" while the current preset lies in "F", and the current
// preset has to win. It is selected twice for that: once during construction and again after the
// saved state has been restored.
TEST_F(PresetWindowTest, TheCurrentPresetIsSelectedWithItsFolderAndInformation) {
  WritePresets(
      "<preset name=\"a\"/><Directory Name=\"F\"><preset name=\"x\"/><preset name=\"b\" info=\"hello\"/></Directory>"
      "<Directory Name=\"G\"><preset name=\"g\"/></Directory>");
  WriteFile(std::string(UserData) + "/synth/Window_Presets_TestSynth.winstate",
            "<ControlState><splitter><tree><selected><item id=\"G\"/></selected></tree></splitter></ControlState>");
  // An ID is the folder path and the preset's name joined by "~", so this one means preset "b" in
  // folder "F". It has to be set before the window is built, as the constructor already looks the
  // preset up.
  manager.State->CurrentPresetID = MString("F~b");
  // Built directly instead of through Open(), so that the state between construction and ShowModal
  // can be inspected.
  Window window(manager, &host);
  EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "F"));
  EXPECT_EQ(window.List->SelectedIndex, 1);
  // PendingPreset carries the preset from the constructor to ShowModal, which selects it again,
  // fills the information field and clears the pointer.
  ASSERT_NE(window.PendingPreset, nullptr);
  EXPECT_EQ(Text(window.PendingPreset->GetAttribute(MString("name"), MString())), "b");
  EXPECT_EQ(Text(window.Info->GetText()), "") << "made after the preset was selected";

  window.ShowModal(&host);
  EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "F")) << "over the saved folder";
  EXPECT_EQ(window.List->SelectedIndex, 1);
  EXPECT_EQ(Text(window.Info->GetText()), "hello");
  EXPECT_EQ(window.PendingPreset, nullptr);
  // Runs events still waiting from restoring the saved folder; they must not switch the tree or
  // the rows back to "G".
  guitest::PumpEvents();
  EXPECT_EQ(window.Tree->SelectedItem, Folder(window, "F"));
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"x", "b"}));
}

// The current ID names a preset that does not exist, so nothing is pending. The first window has
// no saved folder and falls back to the root; closing it saves "G", which the second window then
// restores.
TEST_F(PresetWindowTest, WithoutACurrentPresetTheSavedFolderOrTheRootIsShown) {
  WritePresets("<preset name=\"a\"/><Directory Name=\"G\"><preset name=\"g\"/></Directory>");
  manager.State->CurrentPresetID = MString("G~gone");
  Window& first = Open();
  EXPECT_EQ(first.PendingPreset, nullptr);
  EXPECT_EQ(first.Tree->SelectedItem, first.RootFolder);
  SelectFolder(first, "G");
  first.Close();
  EXPECT_NE(ReadFile(std::string(UserData) + "/synth/Window_Presets_TestSynth.winstate").find("<item id=\"G\"/>"),
            std::string::npos);

  Window& second = Open();
  guitest::PumpEvents();
  EXPECT_EQ(second.Tree->SelectedItem, Folder(second, "G"));
  EXPECT_EQ(Rows(second), std::vector<std::string>{"g"});
}

// The preset "r2" is at index 1 in its hidden folder, and the root also has a row 1, "b". Using
// that index without its folder would mark "b" as the current preset, so the selection must stay
// at row 0.
TEST_F(PresetWindowTest, TheCurrentPresetInAHiddenFolderSelectsTheRootAndNoOtherRow) {
  WritePresets(
      "<preset name=\"a\"/><preset name=\"b\"/>"
      "<Directory Name=\"F\"><Directory Name=\"Randomizer\"><preset name=\"r1\"/><preset name=\"r2\"/></Directory>"
      "</Directory>");
  manager.State->CurrentPresetID = MString("F~Randomizer~r2");
  Window& window = Open();
  EXPECT_EQ(window.Tree->SelectedItem, window.RootFolder);
  EXPECT_EQ(window.List->SelectedIndex, 0);
}

TEST_F(PresetWindowTest, LoadingARowMakesItTheCurrentPresetByItsNavigationID) {
  WritePresets(
      "<preset name=\"a\"/><Directory Name=\"Randomizer\"><preset level=\"0.1\"/></Directory>"
      "<Directory Name=\"F\"><preset name=\"b\" level=\"0.75\"/><preset name=\"c\" level=\"0.25\"/></Directory>");
  manager.CreateCaptionButton(&host, 1, 0);
  Window& window = Open();
  SelectFolder(window, "F");
  struct Row {
    int row;
    double level;
    char const* id;
    char const* name;
  };
  Row const rows[] = {{0, 0.75, "F~b", "b"}, {1, 0.25, "F~c", "c"}};
  for (Row const& row : rows) {
    // The event parameters carry only the list, so the row to load is selected beforehand.
    window.List->SetSelected(row.row, 0);
    MOnNotifyParams params(window.List);
    window.OnListBoxDoubleClick(params);
    EXPECT_DOUBLE_EQ(synth.level, row.level);
    EXPECT_EQ(Text(manager.State->CurrentPresetID), row.id);
    EXPECT_EQ(Text(manager.State->CurrentPresetName), row.name);
  }
  // The randomizer folder has no item in the tree, so this confirms that loading presets and
  // saving afterwards leaves it in the file.
  window.Save();
  EXPECT_NE(ReadFile(FileName()).find("Randomizer"), std::string::npos);
}

TEST_F(PresetWindowTest, TheButtonOpensOneWindowAndShowsWhyItCannot) {
  WritePresets("<preset name=\"a\"/>");
  auto* presets = manager.CreateCaptionButton(&host, 0, 0);
  // Runs the button's handler inside the call, so the window or the message box has been dealt
  // with by the time click returns.
  auto click = [&] { presets->OnItem.ExecuteImmediately(MOnItemParams<MCaptionButton*>(&host, presets)); };
  click();
  MControl* first = manager.Window;
  ASSERT_NE(first, nullptr);
  // A second click replaces the open window instead of adding another. Counting windows by ID
  // shows that the earlier one has gone from the module's list.
  click();
  ASSERT_NE(manager.Window, nullptr);
  EXPECT_NE(manager.Window, first);
  int windowsOpen = 0;
  for (int i = 0; i < windows.Windows.GetCount(); ++i)
    if (Text(windows.Windows[i]->ID) == "Presets_TestSynth") ++windowsOpen;
  EXPECT_EQ(windowsOpen, 1);

  struct Row {
    char const* body;
    char const* rootAttributes;
    char const* message;
  };
  Row const rows[] = {
      {"<preset name=\"a\"/>", " LastOnlineExchange=\"yesterday\"", "Invalid datetime format."},
      {"<Directory><preset name=\"a\"/></Directory>", "", "Could not find required attribute (Name)."},
  };
  // The exchange runs only when an address is set, so one is given before the row whose time stamp
  // cannot be parsed.
  manager.ExchangeAddress = MString("http://127.0.0.1:1/exchange");
  for (Row const& row : rows) {
    WritePresets(row.body, row.rootAttributes);
    MControl* before = manager.Window;
    // The answer has to be queued before the click, because the message box opens inside it. A
    // pending count of zero afterwards shows that the box really appeared.
    listtest::ScriptMessageBox(system, row.message);
    click();
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.message;
    EXPECT_EQ(manager.Window, before) << "the open window stays";
  }
}

// Opening a file that breaks off in the middle shows an empty tree and leaves the file alone. Only
// the first change, which saves, moves the damaged bytes to ".unreadable" before the new file
// takes their place.
TEST_F(PresetWindowTest, WritingOverAnUnreadableFileKeepsItAside) {
  WriteFile(FileName(), "<TestSynthpresets><preset name=\"a\"");
  Window& window = Open();
  EXPECT_EQ(Folders(window), std::vector<std::string>{"Default"});
  EXPECT_EQ(ReadFile(FileName()), "<TestSynthpresets><preset name=\"a\"") << "opening writes nothing";
  AnswerText("New");
  window.OnAddDirectory(params);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  EXPECT_EQ(ReadFile(FileName() + ".unreadable"), "<TestSynthpresets><preset name=\"a\"");
  EXPECT_NE(ReadFile(FileName()).find("New"), std::string::npos);
}

// A preset file that the memory left cannot hold is not a damaged one. Under each cap the window
// opens over every folder or says "Out of memory." and stays shut; either way a save afterwards
// neither moves the file aside nor shortens it, and no std::bad_alloc gets out.
TEST_F(PresetWindowTest, AFileTooBigForTheMemoryLeftIsNeverTakenForADamagedOne) {
  if (!MAddressSpaceCapWorks) GTEST_SKIP() << "the sanitizers reserve the address space";
  constexpr int count = 100000;
  // Written as the window writes it, so that a save of the whole copy leaves the same bytes; as
  // text, so that the caps below count from a heap that never held the tree.
  std::string before = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TestSynthpresets>\n";
  for (int i = 0; i < count; ++i) before += "\t<Directory Name=\"Folder " + std::to_string(i) + "\"/>\n";
  before += "</TestSynthpresets>\n";
  // Makes sure that the text alone exceeds the smallest cap of 1 MiB, so the first row is bound to
  // run out of memory. The 100000 lines come to about 3.4 million bytes.
  ASSERT_GT(before.size(), std::size_t(2) << 20);
  struct Row {
    int mebibytes;
    // Only the two ends have a fixed outcome. Between them the point of failure depends on the
    // heap, so the steps lie closest from 30 to 48 MiB and any of the permitted outcomes will do.
    char const* outcome;  // null: opening or saving may run out of memory there
  };
  Row const rows[] = {{1, "Out of memory."}, {4, nullptr},  {8, nullptr},  {16, nullptr}, {24, nullptr},
                      {30, nullptr},         {34, nullptr}, {36, nullptr}, {38, nullptr}, {40, nullptr},
                      {44, nullptr},         {48, nullptr}, {56, nullptr}, {64, nullptr}, {512, "saved"}};
  for (Row const& row : rows) {
    WriteFile(FileName(), before);
    std::filesystem::remove(At(FileName() + ".unreadable"));
    // The cap is set in a child process, so the test itself keeps its memory for reading the file
    // back. The outcome returns as text, and a text outside the permitted ones fails the row.
    std::string const outcome = MRunInChild([&]() -> std::string {
      bool opened = false;
      try {
        Window& window = Open();
        opened = true;
        // Recorded before saving: a window that opened with only some of the folders would write a
        // shortened file. The outcome "saved without its folders" is not accepted under any cap.
        bool const whole = window.File.GetSubItemCount() == count;
        // What every command does after its change.
        window.Save();
        return whole ? "saved" : "saved without its folders";
      } catch (MException const& error) {
        // An opening that fails must not leave the manager pointing at a window; this text also
        // fails the row.
        if (!opened && manager.Window) return "a window was left";
        return (opened ? "saving: " : "") + Text(error.message);
      } catch (std::bad_alloc const&) {
        return "std::bad_alloc";
      }
    }, [&] { return presettest::CapAddressSpaceFromAFullHeap(std::size_t(row.mebibytes) << 20); });
    if (row.outcome)
      EXPECT_EQ(outcome, row.outcome) << row.mebibytes << " MiB";
    else
      EXPECT_TRUE(outcome == "saved" || outcome == "Out of memory." || outcome == "saving: Out of memory.")
          << row.mebibytes << " MiB: " << outcome;
    EXPECT_FALSE(std::filesystem::exists(At(FileName() + ".unreadable"))) << row.mebibytes << " MiB";
    EXPECT_TRUE(ReadFile(FileName()) == before) << row.mebibytes << " MiB: the file changed";
  }
}

// The whole interval must have passed and one second more: 7 days are 604800 seconds, at which the
// exchange is not yet due, while at 604801 it is. A file without a stamp is due at once, and a
// stamp that cannot be parsed throws instead of counting as either.
TEST(PresetExchangeIntervalTest, AnExchangeIsDueOnlyAfterTheWholeInterval) {
  MString const stamp("2024-05-01 13:07:09");
  // The reference time comes from parsing the same stamp, so the differences are exact whatever
  // the local time zone.
  long long const then = MDateTime::ParseString(stamp).DateTimeToSeconds();
  struct Row {
    char const* last;
    long long now;
    bool due;
  };
  Row const rows[] = {
      {"2024-05-01 13:07:09", then + 7 * 86400, false},
      {"2024-05-01 13:07:09", then + 7 * 86400 + 1, true},
      {"2024-05-01 13:07:09", then, false},
      {nullptr, then, true},
  };
  for (Row const& row : rows) {
    MXmlItem root;
    if (row.last) root.SetAttribute(MString("LastOnlineExchange"), MString(row.last));
    EXPECT_EQ(MPresetWindowBase::IsExchangeDue(root, 7, row.now), row.due) << row.now - then;
  }
  MXmlItem bad;
  bad.SetAttribute(MString("LastOnlineExchange"), MString("soon"));
  EXPECT_THROW(MPresetWindowBase::IsExchangeDue(bad, 7, then), MException);
}

}  // namespace

namespace {

// The local time `secondsAgo` before now, as the exchange stamps it.
std::string StampSecondsAgo(long long secondsAgo) {
  MDateTime when;
  when.SecondsToDateTime(MDateTime::GetCurrent().DateTimeToSeconds() - secondsAgo);
  return Text(when.GetString());
}

// The exchange against a loopback server, whose thread makes these thread tests.
class PresetWindowExchangeTest : public PresetWindowTest {};

TEST_F(PresetWindowExchangeTest, TheExchangeRunsWhenItsIntervalHasPassed) {
  long long const week = 7 * 86400;
  struct Row {
    char const* why;
    bool address;
    long long ago;  // -1: no stamp
    bool runs;
  };
  Row const rows[] = {
      {"exactly the interval", true, week, false},
      {"a second more", true, week + 1, true},
      {"never run", true, -1, true},
      {"no address", false, -1, false},
  };
  for (Row const& row : rows) {
    // The stamp and the opening must fall in one second for the boundary to be exact: an attempt
    // across a second is made again, with a fresh server.
    std::size_t requests = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
      // One reply is enough, since an empty "<presets/>" brings nothing to merge and the window
      // still shows only "Mine". When presets are merged, a second request follows, as the next
      // test expects.
      LoopbackServer server({loopback::Reply(loopback::Ok("<presets/>"))});
      manager.ExchangeAddress =
          row.address ? MUtf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/x") : MString();
      long long const before = MDateTime::GetCurrent().DateTimeToSeconds();
      WritePresets("<preset name=\"Mine\"/>",
                   row.ago < 0 ? std::string() : " LastOnlineExchange=\"" + StampSecondsAgo(row.ago) + "\"");
      Window& window = Open();
      EXPECT_EQ(Rows(window), std::vector<std::string>{"Mine"}) << row.why;
      requests = server.Requests().size();
      // Leaves the loop once the clock shows the same second as before the stamp was made, which
      // is when the request count can be relied on for the row at exactly one week.
      if (MDateTime::GetCurrent().DateTimeToSeconds() == before) break;
    }
    EXPECT_EQ(requests, row.runs ? 1u : 0u) << row.why;
  }
}

// The opening takes two requests: the first reply brings "Shared", the second only acknowledges.
// The rows must be filled after the merge, otherwise the new preset would be missing until the
// next opening.
TEST_F(PresetWindowExchangeTest, PresetsTheExchangeMergedAreShown) {
  LoopbackServer server({loopback::Reply(loopback::Ok("<presets><preset name=\"Shared\" ExchangeIndex=\"3\"/></presets>")),
                         loopback::Reply(loopback::Ok("OK"))});
  manager.ExchangeAddress = MUtf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/x");
  WritePresets("<preset name=\"Mine\"/>");
  Window& window = Open();
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(Rows(window), (std::vector<std::string>{"Mine", "Shared"}));
  EXPECT_TRUE(window.File.HasAttribute(MString("LastOnlineExchange")));
}

// Presets shown as pictures: a swatch whose width is the preset's "width".
class SwatchPresetObject : public MPresetBaseT<MEventTarget> {
public:
  static constexpr bool PresetPictures = true;
  void Store(MXmlStore& store) { store.Store(MString("width"), width, 8.0); }
  bool SavePreset(MXmlItem& preset, int, MControl*, char) {
    MXmlStore store(1, preset);
    Store(store);
    return true;
  }
  // A preset without a width reads as "0" and gets no bitmap, which leaves its row empty but still
  // present. The content takes ownership of the bitmap made here.
  static bool GetPresetContent(MXmlItem& preset, MContent& content, MControl*) {
    int const width = static_cast<int>(MLocale::StringToInteger(preset.GetAttribute(MString("width"), MString("0")), 10));
    if (width > 0) content.Change().SetOwnedBitmap(new MBitmap(MVector2DT<int>(width, 4)));
    return true;
  }
  double width = 8;
};

// The root holds a plain preset 30 wide, a compressed one 50 wide and one whose content does not
// expand. The width is not readable in the compressed element, so the 50 can only come from
// expanding it.
TEST_F(PresetWindowTest, PicturePresetsAreDrawnFromTheirExpandedSettings) {
  MXmlItem named;
  Parse(named, "<r><preset name=\"w\" width=\"50\"/></r>");
  MPresetManagerBase::Compress(named);
  std::string const compressed = Compact(*named.GetSubItemAt(0));
  WriteFile(std::string(UserData) + "/synth/Picturespresets.xml",
            "<Picturespresets><preset width=\"30\"/>" + compressed +
                "<preset name=\"broken\" compressed=\"1\">78DA00</preset>"
                "<Directory Name=\"Randomizer\"><preset width=\"1\"/></Directory>"
                "<Directory Name=\"F\"><preset width=\"12\"/></Directory></Picturespresets>");
  SwatchPresetObject picture;
  MPresetManagerT<SwatchPresetObject> pictures;
  pictures.Initialize(picture, MString("Pictures"), &host);
  // Nothing stands before "~" for a preset in the root, and the number counts from zero, so "~1"
  // is the second row.
  pictures.State->CurrentPresetID = MString("~1");
  auto& window = *pictures.SelectPreset(&host);
  ASSERT_EQ(window.List->GetCount(), 3) << "every preset gets a row";
  EXPECT_EQ(window.RenameButton, nullptr);
  std::vector<int> widths;
  for (int i = 0; i < 3; ++i) {
    MBitmap* bitmap = window.List->GetItem(i)->Content.Data().ownedPicture.get();
    widths.push_back(bitmap ? bitmap->GetWidth() : 0);
  }
  EXPECT_EQ(widths, (std::vector<int>{30, 50, 0})) << "the second from its compressed form, the broken one empty";
  EXPECT_EQ(window.List->SelectedIndex, 1) << "the current preset ~1";
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(window);
  // The second picture is the widest at 50, so it sets the column, with the fixed 10 added to its
  // measured size.
  EXPECT_EQ(window.List->ColumnWidth, window.List->GetItem(1)->Content.GetSize(*drawer).x + 10) << "the widest";

  // An unnamed preset's ID counts the presets outside the top-level randomizer folder.
  window.Tree->SetSelectedItem(window.RootFolder->GetSubItemAt(0), 0);
  window.Actualise();
  ASSERT_EQ(window.List->GetCount(), 1);
  MOnNotifyParams params(window.List);
  window.OnListBoxDoubleClick(params);
  EXPECT_DOUBLE_EQ(picture.width, 12);
  // The three root presets are numbers 0 to 2. The one in the randomizer folder is passed over, so
  // the preset in "F" gets 3; counting it would give 4 and make the ID point elsewhere.
  EXPECT_EQ(Text(pictures.State->CurrentPresetID), "~3");
  EXPECT_NE(window.File.GetExistingSubItem(MString("Directory")), nullptr) << "the randomizer stays in the copy";
}

}  // namespace

namespace {

// With 1 as its last argument the caption button opens a quick menu, where 0 in the earlier button
// test opens the window directly.
TEST_F(PresetWindowTest, TheQuickMenusPresetsEntryOpensTheWindow) {
  WritePresets("<preset name=\"a\" level=\"0.25\"/>");
  auto* presets = manager.CreateCaptionButton(&host, 0, 1);
  // The menu is modal and runs inside ExecuteImmediately, so the choice is scripted beforehand and
  // carried out while the menu is open. The entry is found by its place, second from the end, and
  // checked by its ID before Return is pressed.
  system.ScriptCall([this] {
    auto* menu = dynamic_cast<MMenu*>(system.GetInnermostModalWindow());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetItem(menu->GetCount() - 2)->ID, 100001) << "Presets";
    menu->SetSelected(menu->GetCount() - 2, 0);
    system.PressKey(*menu, MSystemEventParams::KeyCodeReturn, 0);
  });
  presets->OnItem.ExecuteImmediately(MOnItemParams<MCaptionButton*>(&host, presets));
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  ASSERT_NE(dynamic_cast<Window*>(manager.Window), nullptr);
  EXPECT_EQ(Rows(*static_cast<Window*>(manager.Window)), std::vector<std::string>{"a"});
}

}  // namespace
