/*
 * Drives a file selector, a directory tree joined to a file list, over real files in a temporary
 * folder. Paths, drops and saved state go in through the selector; the results are read back from
 * the tree's selected sub path and the list's names. The tree's selection decides which folder the
 * list shows, so many tests check both. Files are written before the selector is made.
 */
#include "lists/MFileSelector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/MFileFilter.h"
#include "io/MXmlItem.h"
#include "lists/MDirectoryTreeControl.h"
#include "lists/MFileListBox.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/support/MTempFolder.h"

namespace {

// A selector in a headless window over a temporary folder as its root.
class FileSelectorTest : public listtest::WindowFixture<listtest::ListStyle> {
protected:
  // Allocates the selector with the window as parent and returns a reference, so a test that makes
  // several deletes each one before the next. The root is the folder's "root" subfolder, which
  // must already exist if its contents matter.
  MFileSelector& Make(short options, MFileFilter const* filter = nullptr) {
    auto* selector = new MFileSelector(&window, MString("selector"), folder.M("root"), filter, options);
    selector->Position = selector->TotalPosition = MVector2DT<int>(0, 0);
    selector->Size = MVector2DT<int>(400, 300);
    selector->InitializeAllControls();
    return *selector;
  }
  // Keeps the list's own order, so a comparison checks the sorting as well as the names.
  static std::vector<std::string> Listed(MFileSelector& selector) {
    std::vector<std::string> out;
    for (int i = 0; i < selector.List->GetCount(); ++i) out.push_back(Text(selector.List->GetItem(i)->FileName));
    return out;
  }
  // The path is relative to the selector's root; with the root itself selected it is empty.
  static std::string Folder(MFileSelector& selector) {
    return Text(selector.Tree->GetSubPath(selector.Tree->SelectedItem));
  }

  // Files beside "root" in this folder lie outside the selector's reach, which the outside path
  // test needs.
  MTempFolder folder;
};

// Without the tree the tree's selection still decides the folder listed; a file path below the
// root lists its folder and selects the file, a path outside the root goes to the root.
TEST_F(FileSelectorTest, WithoutTreeTheTreesSelectionStillDecidesTheFolder) {
  folder.WriteFile("root/top.txt", "");
  folder.WriteFile("root/a/x.txt", "");
  folder.WriteFile("root/b/c/y.txt", "");
  folder.WriteFile("root/b/c/z.txt", "");
  folder.WriteFile("outside/w.txt", "");
  MFileSelector& selector = Make(0x80);
  EXPECT_FALSE(selector.Tree->Flags.Visible);
  EXPECT_EQ(selector.Splitter, nullptr);

  selector.SetFilePath(folder.M("root/b/c/z.txt"));
  EXPECT_EQ(Folder(selector), "b/c");
  EXPECT_EQ(Listed(selector), std::vector<std::string>({"y.txt", "z.txt"}));
  EXPECT_EQ(Text(selector.List->GetSelectedFileName()), "z.txt");

  // The tree is changed directly here, so the events are pumped before the list is read; after
  // SetFilePath the list is read without pumping.
  selector.Tree->SetSelectedSubPath(MString("a"), 1);
  guitest::PumpEvents();
  EXPECT_EQ(Listed(selector), std::vector<std::string>({"x.txt"}));

  // The file exists, so it is its place outside the root, not a missing file, that sends the
  // selector to the root.
  selector.SetFilePath(folder.M("outside/w.txt"));
  EXPECT_EQ(Folder(selector), "");
  EXPECT_EQ(Listed(selector), std::vector<std::string>({"top.txt"}));
}

// The two dropped files lie in different folders, so the folder shown tells which one was used. An
// empty drop is refused, and so is a good one while the selector is disabled.
TEST_F(FileSelectorTest, ADropUsesTheFirstFileOnly) {
  folder.WriteFile("root/a/x.txt", "");
  folder.WriteFile("root/b/y.txt", "");
  MFileSelector& selector = Make(0x76);
  EXPECT_TRUE(selector.Flags.AcceptsFiles);
  MStringList none;
  EXPECT_FALSE(selector.AcceptFiles(none));
  MStringList dropped;
  dropped.Add(folder.M("root/b/y.txt"));
  dropped.Add(folder.M("root/a/x.txt"));
  EXPECT_TRUE(selector.AcceptFiles(dropped));
  EXPECT_EQ(Folder(selector), "b");
  EXPECT_EQ(Listed(selector), std::vector<std::string>({"y.txt"}));
  EXPECT_EQ(Text(selector.List->GetSelectedFileName()), "y.txt");
  selector.SetEnabled(0);
  EXPECT_FALSE(selector.AcceptFiles(dropped));
}

TEST_F(FileSelectorTest, OneTypeFiltersMayTurnTheListsIconsOff) {
  // No file is written in this test, so the root folder has to be created on its own.
  std::filesystem::create_directories(folder.At("root"));
  MFileFilter presets, two;
  presets.Add(MString("Presets"), MString("mpresets"));
  two.Add(MString("Audio"), MString("wav;flac"));
  struct Row {
    short options;
    MFileFilter const* filter;
    bool icons;
  };
  // The rows fit one rule: 0x20 turns icons on, and 0x40 turns them off again when the filter has
  // a single type. So 0x60 gives no icons for "mpresets" alone, but keeps them for "wav;flac" and
  // for no filter.
  Row const rows[] = {
      {0x60, &presets, false}, {0x20, &presets, true}, {0x60, &two, true}, {0x40, &two, false}, {0x60, nullptr, true}};
  for (Row const& row : rows) {
    MFileSelector& selector = Make(row.options, row.filter);
    EXPECT_EQ(selector.List->Icons, row.icons) << row.options;
    delete &selector;
  }
}

// The list's saved row is restored after the list holds the restored folder's files.
TEST_F(FileSelectorTest, SavedStateRestoresTheFolderThenTheRow) {
  for (char const* name : {"root/a/x.txt", "root/b/y1.txt", "root/b/y2.txt", "root/b/y3.txt"})
    folder.WriteFile(name, "");
  MXmlItem state;
  {
    MFileSelector& selector = Make(0x76);
    // y2.txt is neither the first nor the last file of b, so a default selection could not pass
    // for a restored one.
    selector.SetSubPath(MString("b"), MString("y2.txt"));
    selector.SaveState(state);
    delete &selector;
  }
  // The first selector is gone by now, so the folder and row can only come from the saved state.
  MFileSelector& selector = Make(0x76);
  EXPECT_EQ(selector.List->GetCount(), 0) << "nothing listed before a reload";
  selector.LoadState(state);
  EXPECT_EQ(Folder(selector), "b");
  EXPECT_EQ(Listed(selector), std::vector<std::string>({"y1.txt", "y2.txt", "y3.txt"}));
  EXPECT_EQ(Text(selector.List->GetSelectedFileName()), "y2.txt");
}

TEST_F(FileSelectorTest, HelpNamesTheSelectorAndItsParts) {
  std::filesystem::create_directories(folder.At("root"));
  MFileSelector& selector = Make(0x77);
  MXmlItem help;
  selector.GetHelpInfo(help);
  EXPECT_EQ(Text(help.GetAttribute(MString("controlname"), MString())), "File selector");
  // rfind with position 0 matches only at the start of the text, so 0 means that the help begins
  // with these words.
  EXPECT_EQ(Text(help.GetAttribute(MString("control"), MString())).rfind("File selector contains a directory tree", 0),
            0u);
  EXPECT_EQ(selector.DetectResizability(), 3);
  EXPECT_TRUE(selector.Tree->Flags.UseParentHelp && selector.List->Flags.UseParentHelp);
  EXPECT_NE(selector.List->RenameButton, nullptr) << "file buttons";
  EXPECT_NE(selector.Tree->RenameButton, nullptr) << "folder buttons";
}

TEST_F(FileSelectorTest, AFolderThatWentAwayDisablesAndEmptiesTheList) {
  folder.WriteFile("root/a/x.txt", "");
  MFileSelector& selector = Make(0x76);
  selector.SetSubPath(MString("a"), MString("x.txt"));
  EXPECT_EQ(Listed(selector), std::vector<std::string>({"x.txt"}));
  // The folder goes away while it is still the selected one; the explicit reload then finds it
  // missing.
  std::filesystem::remove_all(folder.At("root/a"));
  selector.ReloadFileList(MString());
  EXPECT_FALSE(selector.List->IsEnabled());
  EXPECT_EQ(selector.List->GetCount(), 0);
}

}  // namespace
