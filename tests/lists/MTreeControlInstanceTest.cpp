#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lists/MTreeControlTImpl.h"
#include "tests/lists/TreeTestSupport.h"
#include "tests/support/MRecordingDrawer.h"

// A named namespace: every member of the instance is compiled, used or not.
namespace presetshape {

// A folder node shaped as a preset file's: a state byte, the links and owned sub-folders, a name
// that is its id, and a content made from the name (the root shows "Default").
struct Folder : MTree<Folder> {
  explicit Folder(std::string const& name) : Name(treetest::Copied(name)) {}
  Folder* Add(std::string const& name) {
    auto* child = new Folder(name);
    AppendSubItem(child);
    return child;
  }
  bool HasSubItems() const { return GetSubItemCount() > 0; }
  void SetOpen(bool open) {
    State = static_cast<std::uint8_t>(open ? (State | MListItemState::Open) : (State & ~MListItemState::Open));
  }
  MString GetID() const { return Name; }
  MContent GetContent(MControl*, MListItemState::Set) const {
    MContent content;
    MListBoxItem::SingleLineLeftCentered(content);
    content.Change().Set(GetParent() ? Name : MString("Default"));
    return content;
  }

  std::uint8_t State = MListItemState::Enabled;
  MString Name;
};

}  // namespace presetshape

template class MTreeControlT<presetshape::Folder>;

namespace {

using namespace treetest;
using presetshape::Folder;
using FolderTree = MTreeControlT<Folder>;

class TreeInstanceTest : public TreeFixture {};

TEST_F(TreeInstanceTest, RootAloneIsFirstLastAndSelected) {
  FolderTree& tree = MakeTree<FolderTree>();
  tree.SetRoot(new Folder(""));
  Place(tree, 216, 200);
  EXPECT_EQ(tree.GetFirstItem(), tree.Root);
  EXPECT_EQ(tree.GetLastVisibleItem(), tree.Root);
  EXPECT_EQ(tree.SelectedItem, tree.Root);
  EXPECT_EQ(tree.GetNextVisibleItem(tree.Root), nullptr);
  mdtest::RecordingDrawer drawer;
  drawer.defaultFont = &style.font;
  drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
  drawer.clip = MRectT<int>(0, 0, 399, 299);
  tree.Paint(drawer);
  ASSERT_EQ(drawer.texts.size(), 1u);
  EXPECT_EQ(Text(drawer.texts[0].first), "Default");
}

TEST_F(TreeInstanceTest, ShowIndexCoversThePartlyShownRow) {
  FolderTree& tree = MakeTree<FolderTree>();
  auto* root = new Folder("");
  root->SetOpen(true);
  std::vector<Folder*> folders;
  for (int i = 0; i < 20; ++i) folders.push_back(root->Add("f" + std::to_string(i)));
  tree.SetRoot(root);
  tree.ShowRoot = false;
  Place(tree, 216, 110);
  ASSERT_EQ(tree.PageRows, 5);
  EXPECT_EQ(tree.GetFirstVisibleItem(), folders[0]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tree.GetItemShowIndex(folders[i]), i <= 5 ? i : -1) << i;
  MRectT<int> r;
  EXPECT_EQ(tree.GetItemRect(folders[5], r), 5);
  EXPECT_EQ(r, MRectT<int>(0, 100, 199, 119));

  MControlPaintPeer::DirtyRect(window) = MRectT<int>(0, 0, -1, -1);
  MControlPaintPeer::DirtyPending(window) = 0;
  tree.InvalidateItem(folders[2]);
  // The window's dirty rectangle, its right and bottom exclusive: row 2 alone, at (10, 10).
  EXPECT_EQ(MControlPaintPeer::DirtyRect(window), MRectT<int>(10, 50, 210, 70));

  // Names differing in case: the path resolves to the first.
  folders[3]->Name = MString("F2");
  folders[3]->Add("inner");
  tree.SetSelectedItem(folders[3]->GetSubItemAt(0), 0);
  MXmlItem e;
  tree.SaveState(e);
  tree.LoadState(e);
  EXPECT_EQ(tree.SelectedItem, folders[2]);
}

}  // namespace
