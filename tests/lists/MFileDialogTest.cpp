/*
 * Runs modal file dialogs on a headless window system against a temporary folder and checks typed
 * names, folders, filters and the saved window state. Most tests queue script steps and then call
 * DoModal, which plays them in order. A step that opens a box stays inside its handler until the
 * following step answers it, so an answer is queued right behind its cause. Dialogs created under
 * the name "t" share one state file, so how an earlier dialog closed decides what a later one in
 * the same test starts with.
 */
#include "lists/MFileDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "io/MSystemPathTestSeam.h"
#include "lists/MDirectoryTreeControl.h"
#include "lists/MFileListBox.h"
#include "lists/MFileSelector.h"
#include "lists/MMenu.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "widgets/MButton.h"
#include "widgets/MEdit.h"

namespace {

using E = MSystemEventParams;

// The module that names the folder of the window states; it outlives the machine and its style
// (its end releases what the style's font still uses).
struct StateModule {
  // Sits in a base class listed ahead of the fixture: bases are destroyed in reverse order of that
  // list, whereas a member of FileDialogTest would be gone before the fixture's own end.
  MWindowsModule module;
};

// File dialogs on the headless system with a temporary home for their window states; the folder
// "root" is every dialog's root. Boxes and questions are answered by the script.
class FileDialogTest : public StateModule, public guitest::HeadlessFixture<listtest::ListStyle> {
protected:
  // The folders exist before HOME and the system path root are pointed at them. The module name
  // "fd" must match the folder that StateFile reads, and the module is set both globally and on
  // the window system before a dialog is made.
  void SetUp() override {
    RegisterWidgets();
    RegisterLists();
    std::filesystem::create_directories(temp.At("home"));
    std::filesystem::create_directories(temp.At("system"));
    std::filesystem::create_directories(temp.At("root"));
    home.emplace("HOME", temp.At("home").c_str());
    MSetSystemPathRootForTests(temp.M("system"));
    module.name = "fd";
    MModuleInstance = &module;
    windows.Module = &module;
    // The corner 1199, 899 fits an area of 1200 by 900 counted inclusively, and a third of that is
    // the 400 by 300 that the first test expects for a new dialog.
    system.SetWorkArea(MRectT<int>(0, 0, 1199, 899));
    presets.Add(MString("Presets"), MString("mpresets"));
    // The order of these entries is what the filter test refers to by number: 0 is Presets, 1 is
    // Texts, 2 is Everything.
    three.Add(MString("Presets"), MString("mpresets"));
    three.Add(MString("Texts"), MString("txt"));
    three.Add(MString("Everything"), MString());
  }
  // Clears the two pointers to the module while it is still alive, then drops the path root and
  // the HOME setting, so that nothing global from this test reaches the next one.
  void TearDown() override {
    windows.Module = nullptr;
    MModuleInstance = nullptr;
    MSetSystemPathRootForTests(MString());
    home.reset();
  }

  // The fixed name "t" is what lets a second dialog pick up the state that a first one saved.
  // `save` is 0 for an open dialog and 1 for a save dialog.
  std::unique_ptr<MFileDialog> Make(char save, MFileFilter const& filter) {
    return std::make_unique<MFileDialog>(MString("t"), save, MString("Choose"), filter, temp.M("root"), 0x76);
  }
  // Reads the whole state file of the dialogs named "t". A file that does not exist yields an
  // empty string rather than a failure, so a test has to look for expected text before it relies
  // on some other text being absent.
  std::string StateFile() const {
    std::ifstream in(temp.At("home/Library/Application Support/Quorvant/fd/Window_File_t.winstate"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The result is relative to the dialog's root, so the root itself gives an empty string and
  // root/sub/inner gives "sub/inner".
  static std::string Folder(MFileDialog& dialog) {
    return Text(dialog.Selector->Tree->GetSubPath(dialog.Selector->Tree->SelectedItem));
  }

  // Texts typed into the path field of a dialog rooted at `root`, each followed by Return: a
  // refused one gets the box and keeps the folder and the typed text. Rows run in order, each from
  // where the one before left the dialog.
  struct TypedRow {
    std::string typed;
    bool refused;
    std::string folder;  // the selected folder below the root afterwards
  };
  // Builds the entire queue from the rows before anything runs; DoModal near the end plays it. The
  // steps share one dialog, which is why the rows depend on each other's outcome.
  void TypeFolders(MString const& root, std::vector<TypedRow> const& rows) {
    auto dialog = std::make_unique<MFileDialog>(MString("t"), 0, MString("Choose"), none, root, 0x76);
    MFileDialog& d = *dialog;
    system.ScriptCall([&d, this] { system.ClickControl(d, MString("path")); });
    for (TypedRow const& row : rows) {
      // The row is captured by value, so the queued step carries its own copy. SetText replaces
      // the whole field, so text left by a refused row does not mix with this one.
      system.ScriptCall([&d, this, row] {
        d.PathEdit->SetText(Utf8(row.typed));
        system.PressKey(d, E::KeyCodeReturn, 0);
        guitest::PumpEvents();
      });
      // The box opens while the previous step is still pumping events, so its answer has to stand
      // between that step and the one that checks the result.
      if (row.refused) listtest::ScriptMessageBox(system, "Sorry, directory " + row.typed + " is not accessible.");
      system.ScriptCall([&d, row] {
        EXPECT_EQ(Folder(d), row.folder) << row.typed;
        // An accepted path is rewritten as the folder below the root: "inner" typed while "sub" is
        // shown leaves "sub/inner" in the field. A refused one stays as typed, so it can be
        // corrected.
        EXPECT_EQ(Text(d.PathEdit->GetText()), row.refused ? row.typed : row.folder) << row.typed;
      });
    }
    // Cancelling leaves the saved state alone, so a second call in the same test does not begin in
    // the folder where this one ended.
    system.ScriptCall([&d] { d.EndModal(MModalValue::Cancel); });
    EXPECT_EQ(dialog->DoModal(nullptr), MModalValue::Cancel);
    // Zero pending steps proves that the expected boxes really appeared; the next check covers the
    // opposite case, a box that no step had announced.
    EXPECT_EQ(system.GetPendingActionCount(), 0);
    EXPECT_TRUE(system.GetUnexpectedAlerts().empty());
  }

  MTempFolder temp;
  // Optional because the setting must begin in SetUp, once the folder exists, and end in TearDown.
  std::optional<ScopedEnvironment> home;
  // `none` stays without entries, `presets` gets one and `three` gets three, which covers a
  // missing, a disabled and a usable filter button.
  MFileFilter presets, three, none;
  MOnNotifyParams params;
};

// With the single extension "mpresets" the name field holds names without it, and a name typed
// with it is not given it twice.
TEST_F(FileDialogTest, SaveNamesGetTheSingleExtensionOnce) {
  temp.WriteFile("root/x.mpresets", "");
  temp.WriteFile("root/y.txt", "");
  auto dialog = Make(1, presets);
  EXPECT_EQ(Text(dialog->ID), "File_t");
  EXPECT_EQ(dialog->Size.x, 400) << "a third of the work area";
  EXPECT_EQ(dialog->Size.y, 300);
  EXPECT_FALSE(dialog->FilterButton->IsEnabled()) << "one entry";
  EXPECT_EQ(Text(dialog->FilterButton->GetContent().GetText()), "Presets (mpresets)");
  // The filter leaves out y.txt, so x.mpresets is the single row.
  ASSERT_EQ(dialog->Selector->List->GetCount(), 1);
  dialog->Selector->List->SetSelectedFileName(MString("x.mpresets"), 0);
  // The handler is called directly because no modal loop is running here to deliver a click.
  dialog->OnFileClick(params);
  EXPECT_EQ(Text(dialog->FileNameEdit->GetText()), "x");
  std::string const path = temp.At("root/x.mpresets");
  EXPECT_EQ(Text(dialog->GetFilePath()), path);
  struct Row {
    char const* typed;
    char const* file;
  };
  // The extension is recognised regardless of case and the typed spelling survives: "x.MPRESETS"
  // stays as it is and does not become "x.MPRESETS.mpresets".
  for (Row const& row : {Row{"x.mpresets", "x.mpresets"}, Row{"x", "x.mpresets"}, Row{"x.MPRESETS", "x.MPRESETS"}}) {
    dialog->FileNameEdit->SetText(MString(row.typed));
    EXPECT_EQ(Text(dialog->GetFilePath()), temp.At("root/" + std::string(row.file))) << row.typed;
  }
}

// One modal run goes through four OKs: an existing file answered with No, a name that leaves the
// folder, an empty name, and the existing file again answered with Yes. Only the last may close
// the dialog, so DoModal returning Ok with nothing pending proves the whole chain.
TEST_F(FileDialogTest, OkOnAnExistingFileAsksAndNoKeepsTheDialog) {
  temp.WriteFile("root/x.mpresets", "");
  auto dialog = Make(1, presets);
  dialog->SetFileName(MString("x.mpresets"), 1);
  std::string const question = "Are you sure you want to rewrite file \"" + temp.At("root/x.mpresets") + "\"?";
  // OnOkClick does not return until the question is answered, and the answer comes from the next
  // queued step.
  system.ScriptCall([&] { dialog->OnOkClick(params); });
  system.ScriptAnswerYesNo(false, Utf8(question));
  system.ScriptCall([&] {
    // With the question gone, the innermost modal window must be the dialog again; had No closed
    // it, this would be a different window or none.
    EXPECT_EQ(system.GetInnermostModalWindow(), dialog.get()) << "still open";
    dialog->FileNameEdit->SetText(MString("../escape"));
    dialog->OnOkClick(params);
  });
  listtest::ScriptMessageBox(system, "Invalid file name \"../escape\".");
  system.ScriptCall([&] {
    dialog->FileNameEdit->SetText(MString());
    dialog->OnOkClick(params);
  });
  listtest::ScriptMessageBox(system, "You have to select a file.");
  system.ScriptCall([&] {
    // The bare "x" gets the extension and so names the existing x.mpresets, which is why the same
    // question text is expected again.
    dialog->FileNameEdit->SetText(MString("x"));
    dialog->OnOkClick(params);
  });
  system.ScriptAnswerYesNo(true, Utf8(question));
  EXPECT_EQ(dialog->DoModal(nullptr), MModalValue::Ok);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  EXPECT_TRUE(system.GetUnexpectedAlerts().empty());
}

TEST_F(FileDialogTest, DoubleClickClosesAnOpenDialogAndAsksInASaveDialog) {
  temp.WriteFile("root/a.txt", "");
  // The state saved by the open dialog's Ok is present when the save dialog is made, but both use
  // the same folder and file, so the expectations are the same.
  for (char save : {0, 1}) {
    auto dialog = Make(save, none);
    system.ScriptCall([&] {
      dialog->Selector->List->SetSelectedFileName(MString("a.txt"), 0);
      dialog->Selector->OnFileDblClickHandler(params);
      guitest::PumpEvents();  // the selector's event reaches the dialog
    });
    // An open dialog closes without asking. Queuing an answer for it as well would leave a pending
    // step behind.
    if (save)
      system.ScriptAnswerYesNo(true, Utf8("Are you sure you want to rewrite file \"" + temp.At("root/a.txt") + "\"?"));
    EXPECT_EQ(dialog->DoModal(nullptr), MModalValue::Ok) << int(save);
    EXPECT_EQ(Text(dialog->GetFilePath()), temp.At("root/a.txt")) << int(save);
    EXPECT_EQ(system.GetPendingActionCount(), 0) << int(save);
  }
  EXPECT_TRUE(system.GetUnexpectedAlerts().empty());
}

TEST_F(FileDialogTest, WithoutTreeThePathFieldIsHiddenToo) {
  // These flags differ from the 0x76 used by Make in the bit 0x80 alone, and with them the tree,
  // the path field and its label are all expected to be hidden.
  MFileDialog dialog(MString("h"), 0, MString("Open"), none, temp.M("root"), 0xf6);
  EXPECT_FALSE(dialog.Selector->Tree->Flags.Visible);
  EXPECT_FALSE(dialog.PathEdit->Flags.Visible);
  ASSERT_NE(dialog.PathEdit->LinkedLabel, nullptr);
  EXPECT_FALSE(dialog.PathEdit->LinkedLabel->Flags.Visible);
  // An empty filter creates no button at all, unlike a filter with one entry, whose button exists
  // but is disabled.
  EXPECT_EQ(dialog.FilterButton, nullptr) << "no entries, no button";
}

TEST_F(FileDialogTest, OpenOkWithoutAFileAsksForOne) {
  // The root holds a folder and no file, so OK has nothing it could accept.
  std::filesystem::create_directories(temp.At("root/sub"));
  auto dialog = Make(0, none);
  system.ScriptCall([&] { dialog->OnOkClick(params); });
  listtest::ScriptMessageBox(system, "You have to select a file.");
  system.ScriptCall([&] { dialog->EndModal(MModalValue::Cancel); });
  EXPECT_EQ(dialog->DoModal(nullptr), MModalValue::Cancel);
}

TEST_F(FileDialogTest, AFolderThatIsNotThereKeepsThePreviousOne) {
  std::filesystem::create_directories(temp.At("root/a"));
  auto dialog = Make(0, none);
  dialog->SetSubPath(MString("a"), 0);
  EXPECT_EQ(Folder(*dialog), "a");
  EXPECT_EQ(Text(dialog->PathEdit->GetText()), "a");
  // No modal loop runs in this test, so the box opens inside SetSubPath itself and its answer must
  // be queued before that call.
  listtest::ScriptMessageBox(system, "Sorry, directory nothere is not accessible.");
  dialog->SetSubPath(MString("nothere"), 0);
  EXPECT_EQ(Folder(*dialog), "a");
  EXPECT_EQ(Text(dialog->PathEdit->GetText()), "a");
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// The path field is edited as any field: what is typed shows, and Return goes to that folder below
// the root (in a save dialog too, whose Return would otherwise be OK's); a folder that is not
// there is refused and the dialog stays where it was.
TEST_F(FileDialogTest, ATypedPathShowsAndReturnGoesThere) {
  std::filesystem::create_directories(temp.At("root/sub/inner"));
  for (char save : {0, 1}) {
    SCOPED_TRACE(save ? "save" : "open");
    auto dialog = Make(save, presets);
    // Repaints the dialog and copies the pixels of the path field out of the window's bitmap.
    // Comparing two such copies shows whether typed text is really drawn, which GetText cannot
    // tell.
    auto field = [&] {
      dialog->PerformInvalidate();
      system.Update(*dialog);
      MBitmap const& shot = MWindowSystemHeadless::GetRecord(*dialog)->Bitmap;
      MEdit const& edit = *dialog->PathEdit;
      std::vector<MColor> pixels;
      // The bitmap covers the whole window, so the field's total position is the offset of its
      // pixels in it.
      for (int y = 0; y < edit.Size.y; ++y)
        for (int x = 0; x < edit.Size.x; ++x)
          pixels.push_back(shot.GetItem(edit.TotalPosition.x + x, edit.TotalPosition.y + y));
      return pixels;
    };
    system.ScriptCall([&] {
      system.ClickControl(*dialog, MString("path"));
      ASSERT_TRUE(dialog->PathEdit->IsFocused());
      std::vector<MColor> const empty = field();
      system.TypeText(*dialog, MString("sub/inner"));
      EXPECT_EQ(Text(dialog->PathEdit->GetText()), "sub/inner");
      EXPECT_NE(field(), empty) << "the typed text does not show";
      system.PressKey(*dialog, E::KeyCodeReturn, 0);
      guitest::PumpEvents();
      EXPECT_EQ(Folder(*dialog), "sub/inner");
      // Typing goes on behind the text that is already there, so the field now reads
      // "sub/inner/gone", the name the box quotes.
      system.TypeText(*dialog, MString("/gone"));
      system.PressKey(*dialog, E::KeyCodeReturn, 0);
      guitest::PumpEvents();
    });
    listtest::ScriptMessageBox(system, "Sorry, directory sub/inner/gone is not accessible.");
    system.ScriptCall([&] {
      EXPECT_EQ(Folder(*dialog), "sub/inner");
      dialog->EndModal(MModalValue::Cancel);
    });
    EXPECT_EQ(dialog->DoModal(nullptr), MModalValue::Cancel);
    EXPECT_EQ(system.GetPendingActionCount(), 0);
    EXPECT_TRUE(system.GetUnexpectedAlerts().empty());
  }
}

// Return in the path field takes a folder inside the root, absolute or relative; anything else
// is refused. (How a typed path is normalised is the path steps' own table.)
TEST_F(FileDialogTest, ATypedFolderInsideTheRootIsReachedAndAnyOtherIsRefused) {
  std::filesystem::create_directories(temp.At("root/sub/inner"));
  std::filesystem::create_directories(temp.At("outside"));
  // "rootling" begins with the same letters as "root", so a check that merely compared the start
  // of the path text would take it for a folder inside the root.
  std::filesystem::create_directories(temp.At("rootling"));
  temp.WriteFile("root/sub/file.txt", "");
  std::string const inner = temp.At("root/sub/inner");
  {
    SCOPED_TRACE("rooted in a folder");
    // "../../../outside" typed in sub/inner climbs to sub, to the root and to the folder above it,
    // where "outside" does exist, yet it is refused. "sub/../../root/sub" taken from the root ends
    // at an existing folder inside it, but is refused too because it leaves the root on the way.
    // Files are refused like missing folders. The last two rows go back to the root to try ".."
    // from there.
    TypeFolders(temp.M("root"), {
                                    {inner, false, "sub/inner"},
                                    {temp.At("root"), false, ""},
                                    {"sub", false, "sub"},
                                    {"inner", false, "sub/inner"},
                                    {"sub/gone", true, "sub/inner"},
                                    {"sub/file.txt", true, "sub/inner"},
                                    {temp.At("root/sub/file.txt"), true, "sub/inner"},
                                    {temp.At("root/gone"), true, "sub/inner"},
                                    {temp.At("outside"), true, "sub/inner"},
                                    {temp.At("rootling"), true, "sub/inner"},
                                    {"../../../outside", true, "sub/inner"},
                                    {"sub/../../root/sub", true, "sub/inner"},
                                    {"/", true, "sub/inner"},
                                    {temp.At("root"), false, ""},
                                    {"..", true, ""},
                                });
  }
  {
    // The dialogs of the program are rooted at the file system's root.
    SCOPED_TRACE("rooted at /");
    // Below "/" the expected folder is the absolute path without its leading slash, hence
    // substr(1). The "/" rows return to the root, so the third row, typed without a slash, is
    // looked up from there.
    TypeFolders(MString("/"), {
                                  {inner, false, inner.substr(1)},
                                  {"/", false, ""},
                                  {inner.substr(1), false, inner.substr(1)},
                                  {"/", false, ""},
                                  {"..", true, ""},
                              });
  }
}

// A relative name typed into the path field is looked for in the folder shown first, then below
// the root; the box names what was typed when neither has it.
TEST_F(FileDialogTest, ARelativeFolderIsTakenInTheFolderShownFirstThenBelowTheRoot) {
  // "Samples" exists both below Music and directly below the root, so the result shows which place
  // was searched first.
  for (char const* folder : {"root/Music/Samples/Drums", "root/Samples", "root/Docs"})
    std::filesystem::create_directories(temp.At(folder));
  // "Samples" typed in Music gives Music/Samples, but typed in Docs, which has no such folder, it
  // gives the one below the root. "Drums" typed there is refused: neither root/Samples nor the
  // root contains it, and the copy below Music is not searched for.
  TypeFolders(temp.M("root"), {
                                  {"Music", false, "Music"},
                                  {"Samples", false, "Music/Samples"},
                                  {"Drums", false, "Music/Samples/Drums"},
                                  {"../..", false, "Music"},
                                  {"./Samples/Drums/..", false, "Music/Samples"},
                                  {"Docs", false, "Docs"},
                                  {"Samples", false, "Samples"},
                                  {"Drums", true, "Samples"},
                                  {"Music/Samples", false, "Music/Samples"},
                                  {"Nowhere", true, "Music/Samples"},
                              });
}

// The filter menu offers every entry; the choice is kept after OK and not after Cancel.
TEST_F(FileDialogTest, TheFilterChoiceIsSavedAfterOkOnly) {
  temp.WriteFile("root/a.txt", "");
  temp.WriteFile("root/b.mpresets", "");
  // Opens the menu through the button's handler, checks it, and picks an entry with Return. It
  // must run inside the modal loop, as both callers do.
  auto choose = [&](MFileDialog& dialog, int entry) {
    dialog.OnFilterButton(params);
    MMenu& menu = *dialog.FilterMenu;
    ASSERT_EQ(menu.GetCount(), 3);
    // An item's ID equals the index of its filter entry, the number that FilterIndex takes and the
    // state file stores.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(menu.GetItem(i)->ID, i);
    EXPECT_EQ(Text(dialog.GetFilterString(0)), "Presets (mpresets)");
    EXPECT_EQ(Text(dialog.GetFilterString(1)), "Texts (txt)");
    EXPECT_EQ(Text(dialog.GetFilterString(2)), "Everything");
    menu.SetSelected(entry, 0);
    system.PressKey(menu, E::KeyCodeReturn, 0);
    guitest::PumpEvents();
  };
  {
    auto dialog = Make(0, three);
    EXPECT_TRUE(dialog->FilterButton->IsEnabled());
    system.ScriptCall([&] {
      choose(*dialog, 1);
      EXPECT_EQ(dialog->FilterIndex, 1);
      EXPECT_EQ(Text(dialog->FilterButton->GetContent().GetText()), "Texts (txt)");
      // The new choice filters the list at once, leaving a.txt and dropping b.mpresets.
      ASSERT_EQ(dialog->Selector->List->GetCount(), 1);
      EXPECT_EQ(Text(dialog->Selector->List->GetItem(0)->FileName), "a.txt");
      dialog->OnOkClick(params);
    });
    EXPECT_EQ(dialog->DoModal(nullptr), MModalValue::Ok);
  }
  // The block above has already destroyed the dialog, so this reads the state after it has closed
  // completely.
  std::string const saved = StateFile();
  EXPECT_NE(saved.find("filterindex=\"1\""), std::string::npos) << saved;
  {
    auto dialog = Make(0, three);
    system.ScriptCall([&] {
      // Checked inside the loop, when the saved state has been applied to the dialog.
      EXPECT_EQ(dialog->FilterIndex, 1) << "restored";
      choose(*dialog, 2);
      dialog->EndModal(MModalValue::Cancel);
    });
    EXPECT_EQ(dialog->DoModal(nullptr), MModalValue::Cancel);
  }
  // The whole text is compared, so a cancelled dialog may not change any part of the state, not
  // just the filter.
  EXPECT_EQ(StateFile(), saved);
  EXPECT_TRUE(system.GetUnexpectedAlerts().empty());
}

// After OK the folder and name come back in the next dialog of that name, unless the caller
// pinned others; the path field follows the tree.
TEST_F(FileDialogTest, TheSavedFolderAndNameReturnUnlessPinned) {
  temp.WriteFile("root/a/b.mpresets", "");
  temp.WriteFile("root/c/d.mpresets", "");
  {
    auto dialog = Make(1, presets);
    system.ScriptCall([&] {
      dialog->Selector->Tree->SetSelectedSubPath(MString("a"), 1);
      // The path field learns of the tree's new folder through an event, so it shows "a" only
      // after pumping.
      guitest::PumpEvents();
      EXPECT_EQ(Text(dialog->PathEdit->GetText()), "a");
      dialog->SetFileName(MString("new"), 0);
      // root/a/new.mpresets does not exist, so OK asks no question and no answer is queued.
      dialog->OnOkClick(params);
    });
    EXPECT_EQ(dialog->DoModal(nullptr), MModalValue::Ok);
  }
  std::string const saved = StateFile();
  EXPECT_NE(saved.find("Path=\"a\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("FileName=\"new.mpresets\""), std::string::npos) << saved;
  // Meaningful because the two checks above have shown that the file was read and is not empty.
  EXPECT_EQ(saved.find("filterindex"), std::string::npos) << "one entry only";
  // Both passes cancel, so the second still finds the state saved by the first dialog and must
  // override it with the pinned values.
  for (bool pinned : {false, true}) {
    auto dialog = Make(1, presets);
    if (pinned) {
      dialog->SetSubPath(MString("c"), 1);
      dialog->SetFileName(MString("d.mpresets"), 1);
    }
    system.ScriptCall([&] {
      EXPECT_EQ(Folder(*dialog), pinned ? "c" : "a");
      EXPECT_EQ(Text(dialog->PathEdit->GetText()), pinned ? "c" : "a");
      // The state holds "new.mpresets", but the name field shows it without the single extension.
      EXPECT_EQ(Text(dialog->FileNameEdit->GetText()), pinned ? "d" : "new");
      dialog->EndModal(MModalValue::Cancel);
    });
    EXPECT_EQ(dialog->DoModal(nullptr), MModalValue::Cancel);
  }
}

}  // namespace
