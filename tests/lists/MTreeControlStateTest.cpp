/*
 * Checks how a tree control saves its state to an XML element and restores it, how it lets go of a
 * replaced root, and how it builds items from a definition. The saved element nests an "item" for
 * each item it keeps, found by id, next to two flat paths, "selected" and "firstvisible", which
 * list the ids from the top level down to one item. Round trips load the element into a second
 * tree with the same paths, or back into the tree that wrote it. Root ownership shapes the tests:
 * a control deletes the root it replaces unless OwnsRoot is false.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/lists/TreeTestSupport.h"

namespace {

using namespace treetest;

class TreeStateTest : public TreeFixture {
protected:
  // The "id"s of the "item" elements directly under a sub-element, in order.
  static std::vector<std::string> PathIds(MXmlItem& element, char const* name) {
    std::vector<std::string> ids;
    MXmlItem* path = element.GetExistingSubItem(MString(name));
    // A missing element and an element without items both give an empty list, so a test that must
    // tell them apart checks for the element itself first.
    if (!path) return ids;
    for (int i = 0; i < path->GetSubItemCount(); ++i) {
      MXmlItem* item = path->GetSubItemAt(i);
      EXPECT_EQ(item->GetSubItemCount(), 0) << "path items are siblings";
      ids.push_back(Text(item->GetAttribute(MString("id"), MString())));
    }
    return ids;
  }
  // The saved element of one item below the control element, by ids; null when absent.
  static MXmlItem* Saved(MXmlItem& element, std::vector<char const*> const& ids) {
    // Each id goes one level deeper: {"a", "b"} finds the item b nested in the item a. The walk
    // ends at the first id that is not there.
    MXmlItem* at = &element;
    for (char const* id : ids) {
      at = at->GetExistingSubItem(MString("item"), MString("id"), MString(id));
      if (!at) return nullptr;
    }
    return at;
  }
  // Tells two cases apart: "absent" means that the item was not saved, "-" that it was saved
  // without this attribute.
  static std::string Attr(MXmlItem* e, char const* name) {
    return e ? Text(e->GetAttribute(MString(name), MString("-"))) : "absent";
  }
};

TEST_F(TreeStateTest, HiddenRootAndSelectionPath) {
  PlainTree t({"a", "a/b", "a/b/c", "d"});
  // The root is closed on purpose: since it is hidden, it must still be saved as open, or its
  // items could not be seen after loading.
  t.root->SetOpen(false);
  t["d"]->SetOpen(false);
  MTreeControl& tree = MakeTree();
  tree.ShowRoot = false;
  tree.SetRoot(t.root);
  Place(tree, 216, 200);
  tree.SetSelectedItem(t["a/b/c"], 0);
  MXmlItem e;
  // Leftovers from an earlier use, an attribute here and a sub-element next, must not survive into
  // the saved state.
  e.SetAttribute(MString("stale"), 1);
  (void)new MXmlItem(e, MString("stale"));
  EXPECT_TRUE(tree.SaveState(e));
  EXPECT_FALSE(e.HasAttribute(MString("stale"))) << "the element is emptied first";
  EXPECT_EQ(e.GetExistingSubItem(MString("stale")), nullptr);
  EXPECT_EQ(Attr(&e, "open"), "1") << "a hidden root always counts as open";
  EXPECT_EQ(Attr(&e, "id"), "-") << "the root's id is never written";
  // The path starts below the root, whose id is left out, so a/b/c is saved as three sibling
  // items.
  EXPECT_EQ(PathIds(e, "selected"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(PathIds(e, "firstvisible"), std::vector<std::string>{"a"});
  EXPECT_EQ(Attr(Saved(e, {"a", "b"}), "open"), "1");

  // Here d starts open, unlike in the saved tree, so finding it closed after LoadState shows that
  // an item missing from the element is closed.
  PlainTree copy({"a", "a/b", "a/b/c", "d"});
  MTreeControl& other = MakeTree();
  other.ShowRoot = false;
  other.SetRoot(copy.root);
  Place(other, 216, 200);
  TreeCounter<MTreeControlItem> counter;
  other.OnSelect.Add(&counter, &TreeCounter<MTreeControlItem>::OnSelect);
  other.LoadState(e);
  EXPECT_EQ(other.SelectedItem, copy["a/b/c"]);
  EXPECT_EQ(other.FirstVisibleItem, copy["a"]);
  EXPECT_FALSE(copy["d"]->State & MListItemState::Open) << "not saved: reads back closed";
  EXPECT_TRUE(copy["a/b"]->State & MListItemState::Open);
  guitest::PumpEvents();
  // Restoring the selection raises one event, even though the open bits and the top row are
  // restored as well.
  EXPECT_EQ(counter.selects, 1);
}

// No selection and the first item on top: only "firstvisible" is written, and loading it
// selects the root.
TEST_F(TreeStateTest, MissingSelectionSelectsTheRoot) {
  PlainTree t({"a", "b"});
  MTreeControl& tree = MakeTree();
  tree.SetRoot(t.root);  // not laid out: nothing is selected yet
  ASSERT_EQ(tree.SelectedItem, nullptr);
  MXmlItem e;
  tree.SaveState(e);
  EXPECT_EQ(e.GetExistingSubItem(MString("selected")), nullptr);
  ASSERT_NE(e.GetExistingSubItem(MString("firstvisible")), nullptr);
  // An empty path stands for the root, because paths hold the ids below it. The element is there
  // all the same, so the top row counts as saved.
  EXPECT_TRUE(PathIds(e, "firstvisible").empty());

  PlainTree copy({"a", "b"});
  MTreeControl& other = MakeTree();
  other.SetRoot(copy.root);
  Place(other, 216, 200);
  // Selecting b first makes the result telling: the missing "selected" element has to move the
  // selection back to the root, not leave it alone.
  other.SetSelectedItem(copy["b"], 0);
  other.LoadState(e);
  EXPECT_EQ(other.SelectedItem, copy.root);
  EXPECT_EQ(other.GetFirstVisibleItem(), copy.root);
}

TEST_F(TreeStateTest, ChecksAndClosedItems) {
  PlainTree t({"a", "a/b", "a/b/c", "e", "e/f", "g"});
  t["a"]->SetOpen(false);
  t["a/b/c"]->State |= 2;  // grayed
  // The id of an item comes from its text, so emptying the text leaves e without one. Its child
  // e/f is lost from the saved state too, although it is checked.
  t["e"]->Content.Change().Set(MString(""));
  t["e/f"]->State |= 1;
  for (bool checks : {false, true}) {
    MTreeControl& tree = MakeTree();
    // Both passes of the loop use the same root, so neither tree may delete it; the test does so
    // after the loop.
    tree.OwnsRoot = false;
    tree.ItemChecks = checks;
    tree.SetRoot(t.root);
    MXmlItem e;
    tree.SaveState(e);
    // With checks off, a closed item is not saved at all. With checks on, a is saved for the sake
    // of the check below it, but without "open".
    EXPECT_EQ(Attr(Saved(e, {"a"}), "open"), checks ? "-" : "absent") << checks;
    // With checks on the closed item's open descendants are walked and saved.
    EXPECT_EQ(Attr(Saved(e, {"a", "b"}), "open"), checks ? "1" : "absent") << checks;
    // The item is grayed, value 2, yet "check" is written as 1, so the difference between grayed
    // and on is lost in a round trip.
    EXPECT_EQ(Attr(Saved(e, {"a", "b", "c"}), "check"), checks ? "1" : "absent") << checks;
    EXPECT_EQ(Saved(e, {""}), nullptr) << "an item without id is never saved";
    EXPECT_EQ(Attr(Saved(e, {"g"}), "open"), "1");
    int items = 0;
    // The element also holds the path elements, so the names are filtered; a match adds 1 to the
    // sum.
    for (int i = 0; i < e.GetSubItemCount(); ++i) items += Text(e.GetSubItemAt(i)->GetName()) == "item";
    EXPECT_EQ(items, checks ? 2 : 1) << "a and g, or g alone";

    if (!checks) continue;
    PlainTree copy({"a", "a/b", "a/b/c", "e", "e/f", "g"});
    // This check is set in the copy alone. The saved g carries no "check", so loading must clear
    // it.
    copy["g"]->State |= 1;
    MTreeControl& other = MakeTree();
    other.ItemChecks = true;
    other.SetRoot(copy.root);
    other.LoadState(e);
    EXPECT_EQ(copy["a/b/c"]->State & MListItemState::CheckMask, 1) << "grayed reads back as on";
    EXPECT_EQ(copy["g"]->State & MListItemState::CheckMask, 0) << "unsaved checks are cleared";
    EXPECT_FALSE(copy["a"]->State & MListItemState::Open);
    EXPECT_TRUE(copy["a/b"]->State & MListItemState::Open);
    EXPECT_TRUE(copy["a/b"]->State & MListItemState::Enabled) << "other bits stay";
  }
  delete t.root;
}

TEST_F(TreeStateTest, IdsDifferingInCaseResolveToTheFirst) {
  PlainTree t({"Name", "name", "name/x"});
  MTreeControl& tree = MakeTree();
  tree.SetRoot(t.root);
  Place(tree, 216, 200);
  // The lookup ignores case and returns the index of the first match, 0 for "Name". An empty id
  // and a mere prefix such as "nam" give -1.
  EXPECT_EQ(tree.GetItemByID(*t.root, MString("NAME")), 0);
  EXPECT_EQ(tree.GetItemByID(*t.root, MString("")), -1);
  EXPECT_EQ(tree.GetItemByID(*t.root, MString("nam")), -1);
  tree.SetSelectedItem(t["name/x"], 0);
  MXmlItem e;
  tree.SaveState(e);
  // The path keeps the spelling of the selected branch. On loading, "name" matches "Name" at index
  // 0 first, and since that item has no x, the walk ends there.
  EXPECT_EQ(PathIds(e, "selected"), (std::vector<std::string>{"name", "x"}));
  tree.LoadState(e);
  EXPECT_EQ(tree.SelectedItem, t["Name"]) << "the path stops where the first sibling has no x";
  EXPECT_TRUE(t["Name"]->State & MListItemState::Open);
}

TEST_F(TreeStateTest, SetRootClearsPointersIntoADeletedRoot) {
  // With the window not initialised, SetRoot does not lay out and select by itself, so the
  // pointers seen below are those that the test set.
  window.Flags.WindowInitialized = false;
  PlainTree first({"a", "b"}), second({"c"});
  MTreeControl& tree = MakeTree();
  tree.SetRoot(first.root);
  tree.SetSelectedItem(first["a"], 0);
  tree.FirstVisibleItem = first["b"];
  tree.SetRoot(first.root);
  EXPECT_EQ(tree.SelectedItem, first["a"]) << "the same root changes nothing";
  // From here on the items reached through first are gone, so first must not be indexed again.
  tree.SetRoot(second.root);  // deletes the first root
  EXPECT_EQ(tree.SelectedItem, nullptr);
  EXPECT_EQ(tree.FirstVisibleItem, nullptr);

  // Not owned: nothing is deleted, and before initialisation the selection stays.
  std::unique_ptr<MTreeControlItem> kept(PlainTree({"k"}).root), next(PlainTree({"n"}).root);
  MTreeControl& borrowing = MakeTree();
  borrowing.OwnsRoot = false;
  borrowing.SetRoot(kept.get());
  borrowing.SetSelectedItem(kept->GetSubItemAt(0), 0);
  borrowing.SetRoot(next.get());
  // The selection still points into the old hierarchy. That holds no dangling pointer, because
  // kept goes on owning those items.
  EXPECT_EQ(borrowing.SelectedItem, kept->GetSubItemAt(0));
  EXPECT_EQ(borrowing.Root, next.get());

  // Laid out, a selection from another hierarchy gives way to the first item.
  window.Flags.WindowInitialized = true;
  Place(borrowing, 216, 200);
  EXPECT_EQ(borrowing.SelectedItem, next.get());
  borrowing.ScrollTo(kept->GetSubItemAt(0));
  EXPECT_EQ(borrowing.GetFirstVisibleItem(), next.get()) << "a foreign item is no top row";
  borrowing.SetSelectedItem(next->GetSubItemAt(0), 0);
  borrowing.SetRoot(kept.get());
  EXPECT_EQ(borrowing.SelectedItem, kept.get()) << "initialised: reset and laid out again";
  // Detaches the tree before kept and next delete their items at the end of the test.
  borrowing.SetRoot(nullptr);
}

TEST_F(TreeStateTest, DefinitionBuildsTheHierarchy) {
  MXmlItem definition;
  MXmlItem& def = *new MXmlItem(definition, MString("treecontrol"));
  def.SetAttribute(MString("id"), MString("fromxml"));
  def.SetAttribute(MString("showroot"), 0);
  def.SetAttribute(MString("checkboxes"), 1);
  MXmlItem* root = new MXmlItem(def, MString("item"));
  root->SetAttribute(MString("text"), MString("top"));
  MXmlItem* a = new MXmlItem(*root, MString("item"));
  a->SetAttribute(MString("text"), MString("a"));
  a->SetAttribute(MString("selected"), 1);
  MXmlItem* a1 = new MXmlItem(*a, MString("item"));
  a1->SetAttribute(MString("text"), MString("a1"));
  // The check value is reduced to its two low bits: 6 & 3 = 2, which is grayed. With the box
  // switched off, the full state is Enabled, Open and 2.
  a1->SetAttribute(MString("check"), 6);
  a1->SetAttribute(MString("hascheckbox"), 0);
  MXmlItem* b = new MXmlItem(*root, MString("item"));
  b->SetAttribute(MString("text"), MString("b"));
  // Both a and b ask to be selected. The later one wins, even though it is disabled.
  b->SetAttribute(MString("selected"), 1);
  b->SetAttribute(MString("enabled"), 0);
  (void)new MXmlItem(*b, MString("item"));

  // Loads through the parent window, so that the element name "treecontrol" has to pick the class
  // as well.
  window.LoadDefinitionSubcontrols(definition, 0);
  ASSERT_EQ(window.Children.GetCount(), 1);
  auto* made = dynamic_cast<MTreeControl*>(window.Children[0]);
  ASSERT_NE(made, nullptr) << "\"treecontrol\" makes a tree control";
  MTreeControl& tree = *made;
  ASSERT_NE(tree.Root, nullptr);
  EXPECT_EQ(Text(tree.Root->GetID()), "top");
  EXPECT_FALSE(tree.ShowRoot);
  EXPECT_TRUE(tree.ItemChecks);
  ASSERT_EQ(tree.Root->GetSubItemCount(), 2);
  MTreeControlItem* ia = tree.Root->GetSubItemAt(0);
  MTreeControlItem* ib = tree.Root->GetSubItemAt(1);
  EXPECT_EQ(ia->GetNext(), ib);
  EXPECT_EQ(ib->GetPrevious(), ia);
  EXPECT_EQ(ib->GetParent(), tree.Root);
  MTreeControlItem* ia1 = ia->GetSubItemAt(0);
  EXPECT_EQ(ia1->GetDepth(), 2);
  EXPECT_EQ(ia1->State, MListItemState::Enabled | MListItemState::Open | 2);
  EXPECT_EQ(ib->State & MListItemState::Enabled, 0);
  EXPECT_EQ(tree.SelectedItem, ib) << "the last selected item in document order";
  EXPECT_EQ(tree.GetFirstItem(), ia);

  // An "open" of 0 on the control closes the items that it loads, but not the root, which would
  // otherwise hide them all.
  def.SetAttribute(MString("open"), 0);
  tree.LoadDefinition(def);
  EXPECT_TRUE(tree.Root->State & MListItemState::Open) << "the root itself is left";
  EXPECT_FALSE(tree.Root->GetSubItemAt(0)->State & MListItemState::Open);

  MXmlItem empty;
  // Loading can change its input: with no "item" to read, one is added to the definition.
  tree.LoadDefinition(empty);
  ASSERT_NE(tree.Root, nullptr) << "no item element: an empty root";
  EXPECT_EQ(tree.Root->GetSubItemCount(), 0);
  EXPECT_NE(empty.GetExistingSubItem(MString("item")), nullptr) << "the definition gains an empty \"item\"";
}

// Walks follow the items through memory: items read from a definition, each with its content
// record and text made in between, still lie one after the other in tree order.
TEST_F(TreeStateTest, ItemsOfADefinitionLieInTreeOrder) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "items come from the sanitizer's allocator";
#else
  MXmlItem def;
  for (int g = 0; g < 5; ++g) {
    MXmlItem* group = new MXmlItem(def, MString("item"));
    group->SetAttribute(MString("text"), MString::Printf("Group %d", g));
    for (int i = 0; i < 20; ++i)
      (new MXmlItem(*group, MString("item")))->SetAttribute(MString("text"), MString::Printf("Leaf %d.%d", g, i));
  }
  MTreeControlItem root;
  root.LoadDefinition(def);
  std::vector<MTreeControlItem*> order;
  // Visits the items in tree order without recursion: first child, otherwise the next sibling,
  // otherwise the next sibling of the nearest ancestor that has one. After the last leaf the climb
  // stops at a top-level item without a next one, and the null ends the loop.
  for (MTreeControlItem* item = root.GetSubItemAt(0); item;) {
    order.push_back(item);
    if (item->GetSubItemCount() > 0) {
      item = item->GetSubItemAt(0);
    } else {
      while (item->GetParent() != &root && !item->GetNext()) item = item->GetParent();
      item = item->GetNext();
    }
  }
  // Five groups with twenty leaves each: 5 * 21 = 105. The local root is not counted, as it does
  // not come from the definition.
  ASSERT_EQ(order.size(), 105u);
  int apart = 0;
  for (std::size_t k = 1; k < order.size(); ++k) {
    auto const step = reinterpret_cast<char*>(order[k]) - reinterpret_cast<char*>(order[k - 1]);
    // A following item must lie at a higher address and less than two item sizes away. A step
    // back, or a gap with room for another item, counts as apart.
    if (step <= 0 || step >= static_cast<std::ptrdiff_t>(2 * sizeof(MTreeControlItem))) ++apart;
  }
  EXPECT_LE(apart, 1) << "only where a block of the pool ends";
#endif
}

// Switches of tree items are bytes, as those of list items: only the low byte counts.
TEST_F(TreeStateTest, DefinitionSwitchesReadOnlyTheirLowByte) {
  MXmlItem def;
  MXmlItem* root = new MXmlItem(def, MString("item"));
  MXmlItem* a = new MXmlItem(*root, MString("item"));
  a->SetAttribute(MString("selected"), 1);
  // 256 is 0x100, whose low byte is 0, so the item is disabled although the number is not zero.
  // Likewise 512 selects nothing, while 257 has low byte 1 and turns the check box on.
  a->SetAttribute(MString("enabled"), 256);
  a->SetAttribute(MString("check"), 7);
  MXmlItem* b = new MXmlItem(*root, MString("item"));
  b->SetAttribute(MString("selected"), 512);
  b->SetAttribute(MString("hascheckbox"), 257);
  MTreeControl tree(&window, MString("bytes"));
  tree.LoadDefinition(def);
  MTreeControlItem* ia = tree.Root->GetSubItemAt(0);
  MTreeControlItem* ib = tree.Root->GetSubItemAt(1);
  EXPECT_EQ(tree.SelectedItem, ia) << "512 does not select the later item";
  EXPECT_EQ(ia->State & MListItemState::Enabled, 0);
  EXPECT_EQ(ia->State & MListItemState::CheckMask, 3);
  EXPECT_TRUE(ib->State & MListItemState::HasCheckBox);
}

TEST_F(TreeStateTest, HelpNamesTheControlAndItsFiveLines) {
  MTreeControl& tree = MakeTree();
  MXmlItem help;
  tree.GetHelpInfo(help);
  EXPECT_EQ(Text(help.GetAttribute(MString("controlname"), MString())), "Tree-control");
  // The help element may hold other sub-elements, so the lines are picked by name before they are
  // counted and indexed.
  std::vector<std::string> lines;
  for (int i = 0; i < help.GetSubItemCount(); ++i)
    if (Text(help.GetSubItemAt(i)->GetName()) == "controlitem") lines.push_back(Text(help.GetSubItemAt(i)->GetValue()));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "<control>Enter</control> opens/closes selected item.");
  EXPECT_EQ(lines[4],
            "<control>Home</control> key selects the topmost item, <control>End</control> selects the last one.");
}

}  // namespace
