// The folder-choosing dialog: its window and tree, and what OK and Cancel give back.
#include <gtest/gtest.h>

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

}  // namespace
