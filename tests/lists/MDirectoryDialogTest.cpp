// The folder-choosing dialog: its window and tree, what OK and Cancel give back, and whose rights
// its folder commands use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "io/MElevationTestSeam.h"
#include "lists/MDirectoryDialog.h"
#include "tests/lists/DirectoryTreeTestSupport.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MPanel.h"

namespace {

using namespace dirtest;

class DirectoryDialogTest : public DirectoryTreeFixture {};

TEST_F(DirectoryDialogTest, OkGivesTheSelectedFolderAndCancelNothing) {
  Folders({"a/b", "c"});
  for (bool ok : {true, false}) {
    MDirectoryDialog dialog(MString("Target"), MString("Choose"), sandbox.M("tree"), 1);
    EXPECT_EQ(Text(dialog.ID), "Directory_Target");
    ASSERT_NE(dialog.Tree, nullptr);
    EXPECT_EQ(Text(dialog.Tree->ID), "tree");
    EXPECT_EQ(dialog.Tree->MinimalClientSize, MVector2DT<int>(300, 300));
    EXPECT_EQ(kbdtest::Find(dialog, "custom"), dialog.Custom);
    ASSERT_NE(dialog.Buttons.Ok, nullptr);
    EXPECT_TRUE(dialog.Buttons.Ok->Default);
    EXPECT_TRUE(dialog.Tree->IsFocused()) << "the keys move through the folders";
    system.ScriptCall([&] { dialog.Tree->SetSelectedSubPath(MString("a/b"), 1); });
    system.ScriptClick(MString(), MString(ok ? "okbutton" : "cancelbutton"));
    EXPECT_EQ(dialog.DoModal(MControl::KeepOwner()), ok ? MModalValue::Ok : MModalValue::Cancel);
    EXPECT_EQ(Text(dialog.Tree->GetPath(dialog.Tree->SelectedItem)), sandbox.At("tree/a/b"));
    EXPECT_EQ(system.GetPendingActionCount(), 0);
  }
}

// Rooted at "/" as the installer opens it: only looked at.
TEST_F(DirectoryDialogTest, AtTheFileSystemRootItHasTheFolderAndRootButtons) {
  MDirectoryDialog dialog(MString("Install"), MString("Choose"), MString("/"), 0);
  for (char const* id : {"create", "rename", "delete", "root"})
    EXPECT_NE(dynamic_cast<MButton*>(kbdtest::Find(*dialog.Tree, id)), nullptr) << id;
  EXPECT_EQ(kbdtest::Find(dialog, "okbutton"), nullptr) << "no buttons asked for";
  EXPECT_EQ(Text(dialog.Tree->GetRootPath()), "/");
}

// Elevated for user 4321, the dialog offers each command (button and handler alike) exactly where
// that user may change the folder, and acts with the user's rights: never in another user's home,
// in a root folder holding another installation or on another user's folder in a sticky one;
// always in the user's own folder, where what the user may not remove stays.
TEST_F(DirectoryDialogTest, ElevatedForAUserItsCommandsHaveThatUsersRights) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t user = 4321, other = 4322;
  ASSERT_EQ(chmod(sandbox.Path().c_str(), 0755), 0);
  auto folder = [&](char const* path, uid_t owner, mode_t mode) {
    std::string const at = sandbox.At(std::string("tree/") + path);
    std::filesystem::create_directories(at);
    ASSERT_EQ(chown(at.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(at.c_str(), mode), 0);
  };
  folder("victim", other, 0700);
  sandbox.WriteFile("tree/victim/data", "the victim's");
  folder("products/DemoB", 0, 0755);
  sandbox.WriteFile("tree/products/DemoB/setup.state", "<setup/>");
  folder("tester/own", user, 0755);
  folder("tester/mixed/roots", 0, 0755);
  sandbox.WriteFile("tree/tester/mixed/roots/file", "root's");
  folder("tester/mixed", user, 0755);
  folder("tester", user, 0755);
  folder("shared/others", other, 0777);
  folder("shared", 0, 01777);
  MSetElevationForTests(user, user, sandbox.M("tree/tester"));
  struct Elevated {
    ~Elevated() { MClearElevationForTests(); }
  } elevated;

  struct Row {
    char const* folder;
    bool create, rename, remove;
    char const* kept;  // what the user may not remove, left by the delete
  } const rows[] = {
      {"victim", false, false, false, nullptr},
      {"products", false, false, false, nullptr},
      {"products/DemoB", false, false, false, nullptr},
      {"tester", true, false, false, nullptr},
      {"shared/others", true, false, false, nullptr},
      {"tester/own", true, true, true, nullptr},
      {"tester/mixed", true, true, true, "tree/tester/mixed2/roots/file"},
  };
  MDirectoryDialog dialog(MString("Install"), MString("Choose"), sandbox.M("tree"), 1);
  MDirectoryTreeControl& tree = *dialog.Tree;
  MOnNotifyParams params(&tree);
  for (Row const& row : rows) {
    std::string const path = sandbox.At(std::string("tree/") + row.folder);
    std::string const renamed = path + "2";
    std::string const before = Snapshot(sandbox.Path());
    tree.SetSelectedSubPath(Utf8(row.folder), 0);
    ASSERT_EQ(Text(tree.GetSubPath(tree.SelectedItem)), row.folder);
    EXPECT_EQ(tree.CreateButton->IsEnabled(), row.create) << row.folder;
    EXPECT_EQ(tree.RenameButton->IsEnabled(), row.rename) << row.folder;
    EXPECT_EQ(tree.DeleteButton->IsEnabled(), row.remove) << row.folder;

    // A command not offered asks nothing and does nothing.
    if (row.create) AnswerPrompt(MString("made"));
    tree.OnDirectoryCreate(params);
    struct stat made;
    bool const created = lstat((path + "/made").c_str(), &made) == 0;
    EXPECT_EQ(created, row.create) << row.folder;
    if (created) {
      EXPECT_EQ(made.st_uid, user) << row.folder << ": made with the user's rights";
      std::filesystem::remove(path + "/made");
    }
    tree.SetSelectedSubPath(Utf8(row.folder), 0);
    if (row.rename) AnswerPrompt(Utf8(std::filesystem::path(renamed).filename().string()));
    tree.OnDirectoryRename(params);
    EXPECT_EQ(std::filesystem::exists(renamed), row.rename) << row.folder;
    if (row.remove) AnswerBox(0);  // Yes
    if (row.kept) AnswerBox(0);    // the error
    tree.OnDirectoryDelete(params);
    EXPECT_EQ(std::filesystem::exists(path) || std::filesystem::exists(renamed), !row.remove || row.kept)
        << row.folder;
    if (row.kept) {
      EXPECT_EQ(sandbox.ReadFile(row.kept), "root's") << row.folder;
    }
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.folder;
    if (!row.create && !row.rename && !row.remove) {
      EXPECT_EQ(Snapshot(sandbox.Path()), before) << row.folder;
    }
  }
}

// Elevated for user 4321, the tree reads every folder with that user's rights: another user's or
// root's 0700 folder shows no sub-folder (and no opener), and its settings file is not read; what
// the user may read is listed as in root's own run, which lists everything.
TEST_F(DirectoryDialogTest, ElevatedForAUserTheTreeListsWhatThatUserMayRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t user = 4321, other = 4322;
  ASSERT_EQ(chmod(sandbox.Path().c_str(), 0755), 0);
  struct Row {
    char const* folder;
    uid_t owner;
    mode_t mode;
    char const* child;
    bool userReads;
  } const rows[] = {
      {"others", other, 0700, "secret", false},
      {"roots", 0, 0700, "private", false},
      {"open", other, 0755, "visible", true},
      {"tester", user, 0700, "own", true},
  };
  for (Row const& row : rows) {
    std::string const at = sandbox.At(std::string("tree/") + row.folder);
    std::filesystem::create_directories(at + "/" + row.child);
    sandbox.WriteFile(std::string("tree/") + row.folder + "/.dirsettings", R"(<dir font="bold"/>)");
    ASSERT_EQ(chown(at.c_str(), row.owner, row.owner), 0);
    ASSERT_EQ(chmod(at.c_str(), row.mode), 0);
  }
  for (bool elevated : {false, true}) {
    if (elevated) MSetElevationForTests(user, user, sandbox.M("tree/tester"));
    struct Elevated {
      ~Elevated() { MClearElevationForTests(); }
    } scope;
    MDirectoryDialog dialog(MString("Install"), MString("Choose"), sandbox.M("tree"), 1);
    MDirectoryTreeControl& tree = *dialog.Tree;
    EXPECT_EQ(Children(tree.Root), "open,others,roots,tester");
    for (Row const& row : rows) {
      bool const shown = !elevated || row.userReads;
      Node* node = Item(tree, row.folder);
      ASSERT_NE(node, nullptr) << row.folder;
      node->Decorate();
      EXPECT_EQ(node->Font, shown ? MStdFont::Bold : -1) << row.folder << " elevated " << elevated;
      EXPECT_EQ(node->HasSubItems(), shown) << row.folder << " elevated " << elevated;
      tree.ToggleOpenItem(node);
      EXPECT_EQ(Children(node), shown ? row.child : "") << row.folder << " elevated " << elevated;
      EXPECT_EQ(Item(tree, (std::string(row.folder) + "/" + row.child).c_str()) != nullptr, shown) << row.folder;
    }
  }
}

}  // namespace
