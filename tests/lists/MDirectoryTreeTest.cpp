// The directory tree: lazy folders, paths, the folder commands and their refusals on disk, the
// root menu and the removal of nodes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/MControlLock.h"
#include "lists/MMenu.h"
#include "tests/lists/DirectoryTreeTestSupport.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "widgets/MButton.h"

namespace {

using namespace dirtest;
namespace fs = std::filesystem;
using listtest::E;

// Runs the directory tree against real folders in a sandbox and compares its rows with what is on
// disk. Prompts and message boxes are modal, so their answers are scripted before the command that
// opens them, in the order in which they will appear; a pending count of zero afterwards shows
// that the scripted answers were used up. Closing or re-reading a folder destroys the nodes below
// it, so rows are looked up again by path after such a step. Refusals are checked by taking a
// snapshot of the disk before and after.
class DirectoryTreeTest : public DirectoryTreeFixture {
protected:
  // Calls the handler directly, without a button, so a refusal has to come from the handler itself
  // and not from a disabled button. The rename and delete helpers work the same way.
  void Create(MDirectoryTreeControl& tree) {
    MOnNotifyParams p(&tree);
    tree.OnDirectoryCreate(p);
  }
  void Rename(MDirectoryTreeControl& tree) {
    MOnNotifyParams p(&tree);
    tree.OnDirectoryRename(p);
  }
  void Delete(MDirectoryTreeControl& tree) {
    MOnNotifyParams p(&tree);
    tree.OnDirectoryDelete(p);
  }
  // The root's sub-path is the empty string, so a missing selection needs a text of its own to be
  // told apart from a selected root.
  std::string Selected(MDirectoryTreeControl& tree) {
    return tree.SelectedItem ? Text(tree.GetSubPath(tree.SelectedItem)) : "(none)";
  }
};

// ---- lazy loading

TEST_F(DirectoryTreeTest, FoldersAreReadWhenNeededAndAgainAfterClosing) {
  Folders({"a/x", "b"});
  sandbox.WriteFile("tree/b/only-a-file", "1");
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  Node* a = Item(tree, "a");
  Node* b = Item(tree, "b");
  EXPECT_FALSE(a->IsLoaded()) << "nothing below a folder is read before it is needed";
  EXPECT_TRUE(a->HasSubItems());
  EXPECT_FALSE(b->HasSubItems()) << "files alone give no opener";

  tree.ToggleOpenItem(a);
  Node* x = Item(tree, "a/x");
  // Made after the tree but before this folder is opened: the opening has to read the disk at that
  // moment to find it.
  fs::create_directories(sandbox.At("tree/a/x/deep"));
  tree.ToggleOpenItem(x);
  EXPECT_TRUE(x->State & MListItemState::Open);
  // Added while its parent is open, so it can show up only once the parent has been closed and
  // read again.
  fs::create_directories(sandbox.At("tree/a/new"));
  tree.ToggleOpenItem(a);  // closed: its sub-items are gone
  EXPECT_FALSE(a->IsLoaded());
  tree.ToggleOpenItem(a);
  // The old node for "x" was destroyed by the closing, so the pointer taken above must not be used
  // from here on.
  EXPECT_EQ(Children(a), "new,x");
  EXPECT_FALSE(Item(tree, "a/x")->State & MListItemState::Open) << "the former open state is lost";
}

TEST_F(DirectoryTreeTest, LinkedFoldersAreBrowsedLikeFolders) {
  Folders({"real"});
  // This folder lies beside the tree's root, not below it, so it can be reached only through the
  // link.
  fs::create_directories(sandbox.At("outside/inner"));
  fs::create_directory_symlink(sandbox.At("outside"), sandbox.At("tree/linked"));
  // The target does not exist, so this link leads to no folder and gets no row.
  fs::create_symlink(sandbox.At("nowhere"), sandbox.At("tree/dangling"));
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  EXPECT_EQ(Children(tree.Root), "linked,real");
  Node* linked = Item(tree, "linked");
  ASSERT_NE(linked, nullptr);
  EXPECT_TRUE(linked->HasSubItems());
  tree.ToggleOpenItem(linked);
  EXPECT_EQ(Children(linked), "inner");
  // The path goes by the link's own name and is not resolved to the target.
  EXPECT_EQ(Text(Item(tree, "linked/inner")->GetPath()), sandbox.At("tree/linked/inner"));
}

TEST_F(DirectoryTreeTest, FolderSettingsChooseTheRowFont) {
  struct Case {
    char const* folder;
    char const* settings;  // null: no file
    int font;
  };
  // An unknown font name in a readable file gives the normal font, while a missing, unreadable or
  // oversized file leaves -1, meaning that no font was chosen.
  std::vector<Case> const cases = {
      {"bold", R"(<dir font="bold"/>)", MStdFont::Bold},
      {"BOLDCASE", R"(<dir font="BoLd"/>)", MStdFont::Bold},
      {"unknown", R"(<dir font="gothic"/>)", MStdFont::Normal},
      {"notxml", "this is no XML", -1},
      {"none", nullptr, -1},
      {"huge", nullptr, -1},
  };
  for (Case const& c : cases) {
    Folders({c.folder});
    if (c.settings) sandbox.WriteFile(std::string("tree/") + c.folder + "/.dirsettings", c.settings);
  }
  // Too long for a settings file: not read.
  sandbox.WriteFile("tree/huge/.dirsettings", R"(<dir font="bold"/>)" + std::string(70000, ' '));
  MDirectoryTreeControl& tree = MakeDirectoryTree(1);
  for (Case const& c : cases) {
    Node* node = Item(tree, c.folder);
    ASSERT_NE(node, nullptr) << c.folder;
    // The settings are read by this call and not when the node is made, so the font is checked
    // only after it.
    node->Decorate();
    EXPECT_EQ(node->Font, c.font) << c.folder;
    // The row's content has to carry the font that the node found, or the setting would not show.
    EXPECT_EQ(node->GetContent(&tree, 0).Change().font, c.font) << c.folder;
  }
  EXPECT_EQ(tree.GetItemHeightValue(), 20) << "icons keep a row of at least 18";
}

TEST_F(DirectoryTreeTest, SiblingsWithoutAnIconOfTheirOwnShareTheirFolders) {
  Folders({"p/a", "p/b", "p/c"});
  // The pictures differ in size, 2 pixels for the parent folder's and 3 for the one in "b", so the
  // width tells which file a node took.
  MBitmap icon;
  icon.Create(MVector2DT<int>(2, 2));
  icon.SavePNG(sandbox.M("tree/p/.directoryicon"));
  MBitmap own;
  own.Create(MVector2DT<int>(3, 3));
  own.SavePNG(sandbox.M("tree/p/b/.directoryicon"));
  MDirectoryTreeControl& tree = MakeDirectoryTree(1);
  Node* a = Item(tree, "p/a");
  Node* b = Item(tree, "p/b");
  Node* c = Item(tree, "p/c");
  EXPECT_EQ(a->Icon, nullptr) << "looked for when the row is shown";
  for (Node* n : {a, b, c}) n->Decorate();
  ASSERT_TRUE(a->Icon && b->Icon && c->Icon);
  // Compares pointers, not pictures: both nodes must hold the same bitmap object.
  EXPECT_EQ(a->Icon, c->Icon) << "one decoded picture";
  EXPECT_EQ(a->Icon->GetWidth(), 2);
  EXPECT_EQ(b->Icon->GetWidth(), 3);
}

// ---- paths

TEST_F(DirectoryTreeTest, SubPathsFindTheDeepestExistingFolderIgnoringCase) {
  Folders({"Alpha/Beta", "other"});
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  // With 0 the whole path has to exist, so the missing "gamma" gives null; with 1 the search
  // settles for the deepest folder found, here "Beta".
  EXPECT_EQ(tree.GetSubPathItem(MString("alpha/BETA/gamma"), 0), nullptr);
  Node* beta = tree.GetSubPathItem(MString("alpha/BETA/gamma"), 1);
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(Text(beta->Name), "Beta");
  EXPECT_EQ(Text(tree.GetSubPath(beta)), "Alpha/Beta");
  EXPECT_EQ(Text(tree.GetPath(beta)), sandbox.At("tree/Alpha/Beta"));
  EXPECT_EQ(Text(tree.GetPath(nullptr)), sandbox.At("tree"));
  // The path would lead back into the tree if ".." were resolved. It is not followed, so the
  // search gets no further than the root.
  EXPECT_EQ(tree.GetSubPathItem(MString("../tree/other"), 1), tree.Root) << "a way out of the root";

  // "gamma" does not exist, so the selection goes to the deepest folder on the way, and the
  // folders above that are opened to show it.
  tree.SetSelectedSubPath(MString("alpha/beta/gamma"), 0);
  EXPECT_EQ(tree.SelectedItem, beta);
  EXPECT_TRUE(beta->GetParent()->State & MListItemState::Open);
  tree.SetSelectedPath(sandbox.M("tree/other"), 0);
  EXPECT_EQ(Selected(tree), "other");
  // This folder is in the sandbox but not below the tree's root, so there is no sub-path to follow
  // and the root is selected.
  tree.SetSelectedPath(sandbox.M("home"), 0);
  EXPECT_EQ(tree.SelectedItem, tree.Root) << "a folder outside the root";
  MDirectoryTreeControl& whole = MakeDirectoryTree(0, MString("/"));
  whole.SetSelectedPath(sandbox.M("tree/other"), 0);
  EXPECT_EQ(Text(whole.GetPath(whole.SelectedItem)), sandbox.At("tree/other")) << "below the root \"/\"";

  // Two folders told apart by case only: the exact name wins.
  Folders({"alpha/x"});
  tree.ToggleOpenItem(tree.Root);  // closed and opened: read again
  tree.ToggleOpenItem(tree.Root);
  // "Alpha" holds only "Beta". Had it been entered instead of "alpha", the search would have ended
  // there without finding "x".
  tree.SetSelectedSubPath(MString("alpha/x"), 0);
  EXPECT_EQ(Selected(tree), "alpha/x");
}

// ---- commands

TEST_F(DirectoryTreeTest, CreateMakesTheFolderBelowTheSelectionAndSelectsIt) {
  Folders({"a", "b"});
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  tree.SetSelectedSubPath(MString("a"), 0);
  // The blanks on both sides must be gone before the folder is made, or the check for "made" below
  // would fail.
  AnswerPrompt(MString("  made  "));
  Create(tree);
  EXPECT_EQ(promptTitle, "New directory");
  EXPECT_TRUE(fs::is_directory(sandbox.At("tree/a/made"))) << "trimmed and made below the selection";
  EXPECT_EQ(Selected(tree), "a/made");

  // Without a selection the folder goes below the root, which is read again.
  tree.SetSelectedItem(nullptr, 0);
  AnswerPrompt(MString("c"));
  Create(tree);
  EXPECT_EQ(Selected(tree), "c");
  EXPECT_EQ(Children(tree.Root), "a,b,c");

  // Cancel makes nothing; a failure is shown.
  std::string const before = Snapshot(sandbox.Path());
  AnswerPrompt(MString("d"), "Cancel");
  Create(tree);
  // A plain file takes the name that is typed next, so making the folder fails on disk and the
  // error box has to be answered.
  sandbox.WriteFile("tree/file", "x");
  tree.SetSelectedItem(nullptr, 0);
  AnswerPrompt(MString("file"));
  AnswerBox(0);
  Create(tree);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  // The test's own file is removed first, so that the snapshot compares only what the commands
  // did.
  fs::remove(sandbox.At("tree/file"));
  EXPECT_EQ(Snapshot(sandbox.Path()), before);
}

// Create reads the selected folder again: a top row among its former sub-folders is reset.
TEST_F(DirectoryTreeTest, CreateWhileScrolledIntoTheSelectedFolder) {
  Folders({"a/s1", "a/s2", "a/s3", "a/s4", "a/s5", "b"});
  // The small height leaves room to scroll, so that a sub-folder can become the top row.
  MDirectoryTreeControl& tree = MakeDirectoryTree(0, MString(), 60);
  tree.SetSelectedSubPath(MString("a/s3"), 0);
  tree.ScrollTo(Item(tree, "a/s3"));
  // Selects the parent while "s3" stays the top row. Create destroys that node when it reads "a"
  // again, so the top row must be moved off it.
  tree.SetSelectedItem(Item(tree, "a"), 0);
  ASSERT_EQ(Text(tree.GetFirstVisibleItem()->Name), "s3");
  AnswerPrompt(MString("s6"));
  Create(tree);
  EXPECT_EQ(Selected(tree), "a/s6");
  EXPECT_EQ(Text(tree.GetFirstVisibleItem()->GetParent()->Name), "a") << "a row of the fresh sub-folders";
  EXPECT_EQ(Children(Item(tree, "a")), "s1,s2,s3,s4,s5,s6");
}

TEST_F(DirectoryTreeTest, RenameKeepsTheRowInPlace) {
  Folders({"a/inner", "b", "c"});
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  tree.SetSelectedSubPath(MString("a"), 0);
  // Kept across the rename on purpose: the same node has to take the new name, so the pointer must
  // stay valid.
  Node* a = tree.SelectedItem;
  AnswerPrompt(MString("zz"));
  Rename(tree);
  EXPECT_EQ(promptTitle, "Rename directory");
  EXPECT_TRUE(fs::is_directory(sandbox.At("tree/zz/inner")));
  EXPECT_FALSE(fs::exists(sandbox.At("tree/a")));
  EXPECT_EQ(Text(a->Name), "zz");
  // Sorted by name, "zz" would come last; it stays first because the row keeps its place.
  EXPECT_EQ(Children(tree.Root), "zz,b,c") << "not sorted again";

  // An existing name fails with a message and changes nothing.
  AnswerPrompt(MString("b"));
  // Answers the error box, since "b" is already taken on disk.
  AnswerBox(0);
  Rename(tree);
  EXPECT_EQ(Text(a->Name), "zz");
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(DirectoryTreeTest, DeleteAsksAndRemovesTheFolderWithEverythingInIt) {
  Folders({"a", "b/c/d", "e"});
  sandbox.WriteFile("tree/b/c/file", "1");
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  tree.SetSelectedSubPath(MString("b"), 0);
  treetest::TreeCounter<Node> counter;
  // Attached after the selection was made, so that only later changes are counted.
  tree.OnSelect.Add(&counter, &treetest::TreeCounter<Node>::OnSelect);
  std::string const before = Snapshot(sandbox.Path());
  AnswerBox(1);  // No
  Delete(tree);
  system.ScriptEndModal(MModalValue::Cancel);  // the box closed without an answer
  Delete(tree);
  // Delivers any queued selection event first; without this the count of 0 below would prove
  // nothing.
  guitest::PumpEvents();
  EXPECT_EQ(Snapshot(sandbox.Path()), before);
  EXPECT_EQ(Selected(tree), "b");
  EXPECT_EQ(counter.selects, 0);

  AnswerBox(0);  // Yes
  Delete(tree);
  guitest::PumpEvents();
  EXPECT_FALSE(fs::exists(sandbox.At("tree/b")));
  EXPECT_EQ(Children(tree.Root), "a,e");
  // The row above the deleted one takes the selection. "a" is closed, so that row is "a" itself.
  EXPECT_EQ(Selected(tree), "a");
  EXPECT_EQ(counter.selects, 1) << "the selected folder changed";
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// Every refused attempt leaves the disk exactly as it was.
TEST_F(DirectoryTreeTest, RefusedCommandsTouchNothing) {
  Folders({"a/b", "c"});
  // Gives the name "../../outside/y" a real target: joined to "tree/a" by create, it leads to
  // "outside/y", which could be made if the name were let through.
  fs::create_directories(sandbox.At("outside/keep"));
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  tree.CreateButtons(nullptr, 0);
  std::string const before = Snapshot(sandbox.Path());
  MString zeroInside = Utf8("ab");
  // The name is now "a", a zero and "b". Handled as a C string it would end at the zero and pass
  // for the valid name "a".
  zeroInside.Insert(1, MChar(0));

  // Rename and delete of the root row or of no row: no question, no change, buttons disabled.
  for (bool root : {true, false}) {
    tree.SetSelectedItem(root ? tree.Root : nullptr, 0);
    tree.Actualise();
    if (!root) tree.SelectedItem = nullptr;  // Actualise picks the first row again
    EXPECT_FALSE(tree.RenameButton->IsEnabled() && root);
    EXPECT_FALSE(tree.DeleteButton->IsEnabled() && root);
    // No answer is scripted, because neither command may ask anything when there is no folder to
    // act on.
    Rename(tree);
    Delete(tree);
    EXPECT_EQ(system.GetPendingActionCount(), 0);
    EXPECT_EQ(Snapshot(sandbox.Path()), before) << (root ? "root row" : "no row");
  }

  struct Case {
    char const* label;
    MString name;
  };
  std::vector<Case> const names = {
      {"empty", MString("")},    {"space", MString(" ")},      {"dot", MString(".")},
      {"dots", MString("..")},   {"up", MString("../x")},      {"up to outside", MString("../../outside/y")},
      {"slash", MString("a/b")}, {"backslash", MString("..\\x")}, {"zero", zeroInside},
      {"line end", MString("x\ny")},
  };
  for (Case const& c : names) {
    for (char const* command : {"create", "rename"}) {
      // Selected again for each attempt, so that every command starts from the same row whatever
      // the one before did.
      tree.SetSelectedSubPath(MString("a"), 0);
      AnswerPrompt(c.name);
      AnswerBox(0);  // the error box
      if (std::string(command) == "create")
        Create(tree);
      else
        Rename(tree);
      // Both answers must have been used, which shows that the name was asked for and the error
      // then shown.
      EXPECT_EQ(system.GetPendingActionCount(), 0) << c.label << " " << command;
      EXPECT_EQ(Snapshot(sandbox.Path()), before) << c.label << " " << command;
      EXPECT_EQ(Text(Item(tree, "a")->Name), "a") << c.label;
    }
  }
}

TEST_F(DirectoryTreeTest, DeleteNeverFollowsALinkOutOfTheFolder) {
  Folders({"holder", "linked"});
  fs::create_directories(sandbox.At("outside/keep"));
  sandbox.WriteFile("outside/keep/file", "precious");
  // The link sits inside the folder to be deleted. A removal that descended through it would empty
  // "outside".
  fs::create_directory_symlink(sandbox.At("outside"), sandbox.At("tree/holder/out"));
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  std::string const outside = Snapshot(sandbox.At("outside"));

  tree.SetSelectedSubPath(MString("holder"), 0);
  AnswerBox(0);
  Delete(tree);
  EXPECT_FALSE(fs::exists(sandbox.At("tree/holder")));
  EXPECT_EQ(Snapshot(sandbox.At("outside")), outside);

  // The folder of a node became a link after it was read: the link goes, not its target.
  tree.SetSelectedSubPath(MString("linked"), 0);
  ASSERT_EQ(Selected(tree), "linked");
  // The tree still holds its node for the folder and has no notice of the exchange, so the command
  // has to look at the disk again.
  fs::remove(sandbox.At("tree/linked"));
  fs::create_directory_symlink(sandbox.At("outside"), sandbox.At("tree/linked"));
  AnswerBox(0);
  Delete(tree);
  // Looks at the link itself. A check that follows links would also find nothing if the link were
  // left and its target deleted.
  EXPECT_FALSE(fs::exists(fs::symlink_status(sandbox.At("tree/linked"))));
  EXPECT_EQ(Snapshot(sandbox.At("outside")), outside);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// A folder another dialog (or program) removed stays listed until a command acts on it: the command
// says so and drops the row, whether the folder went before the command or while its question was
// open.
TEST_F(DirectoryTreeTest, ACommandOnAFolderThatIsGoneSaysSoAndDropsIt) {
  struct Case {
    char const* command;
    bool duringQuestion;
  } const cases[] = {{"create", false}, {"rename", false}, {"delete", false}, {"delete", true}};
  for (Case const& c : cases) {
    std::string const label = std::string(c.command) + (c.duringQuestion ? " during the question" : "");
    // Puts back the "b" that the previous round removed; "a" and "c" are still there.
    Folders({"a", "b/inner", "c"});
    MDirectoryTreeControl& tree = MakeDirectoryTree();
    tree.CreateButtons(nullptr, 0);
    tree.SetSelectedSubPath(MString("b"), 0);
    EXPECT_TRUE(tree.DeleteButton->IsEnabled()) << label;
    treetest::TreeCounter<Node> counter;
    tree.OnSelect.Add(&counter, &treetest::TreeCounter<Node>::OnSelect);
    if (c.duringQuestion) {
      // Queued ahead of the answer, so the folder disappears while the question is open and before
      // Yes is given.
      system.ScriptCall([this] { fs::remove_all(sandbox.At("tree/b")); });
      AnswerBox(0);  // Yes
    } else {
      // A second tree on the same root deletes the folder. The first one is not told and goes on
      // listing "b".
      MDirectoryTreeControl& other = MakeDirectoryTree();
      other.SetSelectedSubPath(MString("b"), 0);
      AnswerBox(0);
      Delete(other);
      delete &other;
      ASSERT_FALSE(fs::exists(sandbox.At("tree/b"))) << label;
    }
    // The box must show exactly this text. No name prompt is scripted for create or rename, so the
    // folder has to be found missing before a name is asked for.
    listtest::ScriptMessageBox(system, "Directory \"" + sandbox.At("tree/b") + "\" no longer exists.");
    if (std::string(c.command) == "create")
      Create(tree);
    else if (std::string(c.command) == "rename")
      Rename(tree);
    else
      Delete(tree);
    guitest::PumpEvents();
    EXPECT_EQ(system.GetPendingActionCount(), 0) << label;
    EXPECT_EQ(Children(tree.Root), "a,c") << label;
    EXPECT_EQ(Selected(tree), "a") << label;
    // One event, for the move from "b" to "a" when the row is dropped.
    EXPECT_EQ(counter.selects, 1) << label;
    // Create must not bring "b" back, and the two other folders stay as they were.
    EXPECT_EQ(Snapshot(sandbox.At("tree")), "a/\nc/\n") << label;
    delete &tree;
  }
}

// A row shows one line and a picked folder goes into a one-line field: a name with a line end or
// another control character would show and give some other folder, so it is not offered.
TEST_F(DirectoryTreeTest, NamesWithControlCharactersAreNotOffered) {
  Folders({"a", "only", "plain"});
  // The last two are the UTF-8 forms of U+0085, next line, and U+2028, line separator, which a
  // check limited to ASCII would let through.
  for (char const* name : {"a\nb", "a\rb", "tab\tx", "del\x7fx", "nel\xc2\x85x", "ls\xe2\x80\xa8x"}) {
    fs::create_directories(sandbox.At(std::string("tree/") + name));
    // "only" gets nothing but such names, so that a folder whose sub-folders are all left out can
    // be checked for its opener.
    fs::create_directories(sandbox.At(std::string("tree/only/") + name));
  }
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  EXPECT_EQ(Children(tree.Root), "a,only,plain");
  EXPECT_FALSE(Item(tree, "only")->HasSubItems()) << "no opener over what is not offered";
  // The selection must not land on "a", the name up to the line end, as that would be a different
  // folder.
  tree.SetSelectedPath(Utf8(sandbox.At("tree/a\nb")), 0);
  EXPECT_EQ(Selected(tree), "") << "the path leads to no row below the root";
}

// ---- the root menu

TEST_F(DirectoryTreeTest, TheRootButtonIsMadeForTheFileSystemRootOnly) {
  MDirectoryTreeControl& below = MakeDirectoryTree();
  below.CreateButtons(nullptr, 1);
  EXPECT_NE(kbdtest::Find(below, "create"), nullptr);
  EXPECT_EQ(kbdtest::Find(below, "root"), nullptr);
  delete &below;

  // Rooted at "/": only looked at, never acted on.
  MDirectoryTreeControl& top = MakeDirectoryTree(0, MString("/"));
  top.CreateButtons(nullptr, 0);
  EXPECT_NE(kbdtest::Find(top, "rename"), nullptr);
  EXPECT_NE(kbdtest::Find(top, "root"), nullptr);
  EXPECT_EQ(top.SelectedItem, top.Root);
  EXPECT_FALSE(top.DeleteButton->IsEnabled()) << "the root row is selected";

  // The menu's "Documents" re-roots the tree at the redirected documents folder.
  MOnNotifyParams p(&top);
  top.OnSelectRoot(p);
  ASSERT_NE(top.RootMenu, nullptr);
  MString const documents = sandbox.M("home/Documents");
  int const documentsRow = 1;
  // A menu item's ID is the index into the list of root paths, so the two must be kept in step.
  EXPECT_EQ(Text(top.RootPaths[top.RootMenu->GetItem(documentsRow)->ID]), Text(documents));
  treetest::TreeCounter<Node> counter;
  top.OnSelect.Add(&counter, &treetest::TreeCounter<Node>::OnSelect);
  top.RootMenu->SetSelected(documentsRow, 0);
  system.PressKey(*top.RootMenu, E::KeyCodeReturn, 0);
  // The choice is carried out by a queued event, so the tree has its new root only after this.
  guitest::PumpEvents();
  EXPECT_EQ(Text(top.GetRootPath()), Text(documents));
  EXPECT_EQ(Text(top.RootContent.GetText()), Text(documents));
  EXPECT_EQ(top.RootContent.Change().font, MStdFont::Italic);
  EXPECT_EQ(counter.selects, 1) << "re-rooted";
}

// The file system's root reads "/" so that it never shares a name with a folder called "root";
// any other root of the tree reads "Root".
TEST_F(DirectoryTreeTest, TheRootRowNamesTheFileSystemRootByItsPath) {
  struct Case {
    char const* what;
    MString made, reRooted;
    char const* shown;
  } const cases[] = {
      {"made at /", MString("/"), MString(), "/"},
      {"made at a folder", sandbox.M("tree"), MString(), "Root"},
      {"re-rooted at /", sandbox.M("tree"), MString("/"), "/"},
      {"re-rooted at a folder", MString("/"), sandbox.M("tree"), "Root"},
  };
  for (Case const& c : cases) {
    MDirectoryTreeControl& tree = MakeDirectoryTree(0, c.made);
    // An empty path in the table means that the tree keeps the root it was made with.
    if (!c.reRooted.IsEmpty()) tree.SetRootPath(c.reRooted, 0);
    EXPECT_EQ(Text(tree.RootContent.GetText()), c.shown) << c.what;
    EXPECT_EQ(tree.RootContent.Change().font, MStdFont::Italic) << c.what;
    delete &tree;
  }
}

// ---- removing nodes

TEST_F(DirectoryTreeTest, DeletingANodeSelectsTheRowAboveIt) {
  Folders({"a/a1", "a/a2/deep", "b/b1", "c"});
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  tree.ExpandToItem(Item(tree, "a/a2/deep"), 1);

  struct Case {
    char const* selected;
    char const* deleted;
    char const* expected;
  };
  // The cases build on each other in one tree. It starts as a, a1, a2, deep, b, c. With b gone,
  // the sibling before c is a, whose last shown row is deep. With a1 gone, a2 is the first child,
  // so deleting it selects its parent a, although the selection was on deep.
  std::vector<Case> const cases = {
      {"b", "b", "a/a2/deep"},  // the previous sibling's last shown sub-folder
      {"a/a1", "a/a1", "a"},    // a first child: its parent
      {"c", "c", "a/a2/deep"},
      {"a/a2/deep", "a/a2", "a"},  // the selection inside the deleted node
  };
  for (Case const& c : cases) {
    tree.SetSelectedItem(Item(tree, c.selected), 0);
    // Held for the whole round, as the nodes are removed directly here and not through a command.
    MTreeLock lock(tree, 1);
    tree.DeleteItem(*Item(tree, c.deleted), 0);
    EXPECT_EQ(Selected(tree), c.expected) << c.deleted;
    EXPECT_EQ(Item(tree, c.deleted), nullptr) << c.deleted;
  }
}

TEST_F(DirectoryTreeTest, DeleteItemRefusesANodeItsParentDoesNotList) {
  Folders({"a", "b"});
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  // Built on the stack and never added to the tree, so no parent lists it.
  Node stray(sandbox.M("tree"), 0, MString("x"), 0, 0);
  MTreeLock lock(tree, 1);
  // Selected and on top: what the removal would move first.
  tree.SelectedItem = tree.FirstVisibleItem = &stray;
  try {
    tree.DeleteItem(stray, 1);
    ADD_FAILURE() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Index out of range.");
  }
  // The lookup has to fail before anything is changed; otherwise the tree would be left half
  // updated by the exception.
  EXPECT_EQ(tree.SelectedItem, &stray) << "nothing moved";
  EXPECT_EQ(tree.FirstVisibleItem, &stray);
  EXPECT_EQ(Children(tree.Root), "a,b");
  // The tree outlives the stray node, so its pointers to it are cleared before the node goes out
  // of scope.
  tree.SelectedItem = tree.FirstVisibleItem = nullptr;
}

TEST_F(DirectoryTreeTest, DeletingTheRootThatIsNotOwnedEmptiesTheControl) {
  Folders({"a"});
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  Node* root = tree.Root;
  // The control now gives up its root without deleting it, and the test becomes responsible for
  // the node.
  tree.OwnsRoot = false;
  {
    MTreeLock lock(tree, 1);
    tree.DeleteItem(*root, 0);
  }
  EXPECT_EQ(tree.Root, nullptr);
  EXPECT_EQ(tree.SelectedItem, nullptr);
  EXPECT_EQ(Text(root->GetPath()), sandbox.At("tree")) << "alive";
  // Nothing else frees it, since the control did not own it.
  delete root;
}

TEST_F(DirectoryTreeTest, ANewRowHeightStartsTheSelectionOver) {
  Folders({"a", "b"});
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  tree.SetSelectedItem(Item(tree, "b"), 0);
  // Setting 20 leaves the selection alone; only the different value set next starts it over.
  tree.SetItemHeight(20);
  EXPECT_EQ(Selected(tree), "b");
  tree.SetItemHeight(24);
  EXPECT_EQ(tree.GetRowHeight(), 24);
  EXPECT_EQ(tree.SelectedItem, tree.Root) << "the next ActualiseState selected the first item";
}

// Closing by other ways than toggling drops sub-items too: nothing may point into them after.
TEST_F(DirectoryTreeTest, ClosingElsewhereMovesTheSelectionAndTheTopRowOut) {
  Folders({"a/b/c", "a/b/d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"});
  MDirectoryTreeControl& tree = MakeDirectoryTree(0, MString(), 60);
  Node* c = Item(tree, "a/b/c");
  tree.SetSelectedSubPath(MString("a/b/d"), 0);
  tree.ScrollTo(c);
  ASSERT_EQ(tree.GetFirstVisibleItem(), c);
  tree.ExpandToItem(Item(tree, "a/b/d"), 0);  // closes b, a and the root, dropping everything
  // The nodes of the selection and the top row were destroyed by the closing, so the selection has
  // moved to the nearest row left, the root.
  EXPECT_EQ(tree.SelectedItem, tree.Root);
  EXPECT_FALSE(tree.Root->IsLoaded());
  // Opening the root reads its folders into new nodes. The old pointer "c" is dangling and must
  // not be used again.
  tree.Root->SetOpen(true);
  tree.Actualise();
  EXPECT_EQ(tree.GetFirstVisibleItem(), tree.Root);

  tree.SetSelectedSubPath(MString("a/b/c"), 0);
  tree.ScrollTo(Item(tree, "a/b/c"));
  // Closes the folders below the root but leaves the root open, so "a" is the nearest row left for
  // the selection.
  tree.ExpandTree(nullptr, 0);
  EXPECT_EQ(Selected(tree), "a");
  EXPECT_FALSE(Item(tree, "a")->IsLoaded());
  tree.Actualise();
  EXPECT_EQ(tree.GetFirstVisibleItem(), tree.Root);
}

TEST_F(DirectoryTreeTest, SavedStateKeepsOpenFoldersThatWereRead) {
  Folders({"a/b/c", "x"});
  MDirectoryTreeControl& tree = MakeDirectoryTree();
  tree.SetSelectedSubPath(MString("a/b/c"), 0);
  // Only the flag is set, so the node claims to be open while its sub-folders were never loaded.
  // The saved state has to leave it out.
  Item(tree, "x")->State |= MListItemState::Open;  // open but never read
  MXmlItem state;
  state.SetName(MString("tree"));
  tree.SaveState(state);
  // Made after the state was saved, so it can appear only if loading the state reads the folder
  // from disk.
  fs::create_directories(sandbox.At("tree/a/new"));
  // Closes everything, which destroys the nodes the state was taken from, so loading has to find
  // the folders by their paths.
  tree.ExpandTree(nullptr, 0);
  tree.LoadState(state);
  EXPECT_EQ(Selected(tree), "a/b/c");
  EXPECT_EQ(Children(Item(tree, "a")), "b,new") << "read again from disk";
  EXPECT_FALSE(Item(tree, "x")->State & MListItemState::Open);
}

}  // namespace
