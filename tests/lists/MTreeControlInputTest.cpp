/*
 * Sends synthetic key, wheel and mouse input to a tree control and checks the resulting selection,
 * top row, open and check bits, and events. A test builds a PlainTree from slash-separated paths,
 * hands it to Make, sends input through the fixture's helpers and reads the control back. Expected
 * items follow from indexes into the visible rows: a shown root has index 0 and i0 index 1, while
 * a hidden root makes i0 index 0. The listeners feed one counter per test, and events are pumped
 * before it is read.
 */
#include <gtest/gtest.h>

#include "tests/lists/TreeTestSupport.h"

namespace mtreecontrolinputtest {
namespace {

using namespace treetest;
using Counter = TreeCounter<MTreeControlItem>;

enum : int { Home = 1, End = 4, PageUp = 11, PageDown = 12, Space = 32 };

// Flat(30, "a/x") gives a/x0 to a/x29, thirty children of a; a count of zero gives an empty list.
std::vector<std::string> Flat(int count, std::string const& prefix = "i") {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back(prefix + std::to_string(i));
  return paths;
}

class TreeInputTest : public TreeFixture {
protected:
  // A tree with 10 whole rows of 20 pixels, its events counted.
  MTreeControl& Make(PlainTree& t, bool showRoot = true, bool scrollBar = true) {
    MTreeControl& tree = MakeTree(20, scrollBar);
    tree.ShowRoot = showRoot;
    tree.SetRoot(t.root);
    Place(tree, 216, 200);
    // The listeners are added after Place, and the totals expected below leave out the default
    // selection that the layout makes.
    tree.OnSelect.Add(&counter, &Counter::OnSelect);
    tree.OnScroll.Add(&counter, &Counter::OnScroll);
    tree.OnItemOpen.Add(&counter, &Counter::OnOpen);
    tree.OnItemCheck.Add(&counter, &Counter::OnCheck);
    return tree;
  }
  // Lets pending events reach the counter. A test that wants to count one action pumps before
  // counter.Clear() too, so that earlier events do not arrive in the new count.
  void Pump() { guitest::PumpEvents(); }
  // googletest makes a new fixture for each test, so the counts start fresh; two trees made in one
  // test share them.
  Counter counter;
};

TEST_F(TreeInputTest, HomeEndAndArrows) {
  PlainTree t(Flat(30));
  MTreeControl& tree = Make(t);
  EXPECT_EQ(tree.SelectedItem, t.root) << "defaulted to the first item";
  EXPECT_EQ(Key(tree, End), 1);
  EXPECT_EQ(Key(tree, End, E::KeyUp), 1);
  EXPECT_EQ(tree.SelectedItem, t["i29"]);
  // The root is shown, so i29 has index 30. With 10 rows on the page the top index is 30 - 9 = 21,
  // which is i20 and also the bar's position.
  EXPECT_EQ(tree.GetFirstVisibleItem(), t["i20"]) << "the page is filled from below";
  EXPECT_EQ(tree.GetItemShowIndex(t["i29"]), tree.PageRows - 1);
  EXPECT_EQ(tree.ScrollBar->Pos, 21);
  Key(tree, E::KeyCodeUp);
  EXPECT_EQ(tree.SelectedItem, t["i28"]);
  Key(tree, E::KeyCodeDown);
  Key(tree, E::KeyCodeDown);
  EXPECT_EQ(tree.SelectedItem, t["i29"]) << "nothing after the last";
  Key(tree, Home);
  EXPECT_EQ(tree.SelectedItem, t.root);
  EXPECT_EQ(tree.GetFirstVisibleItem(), t.root);
  Pump();
  // End, Up, the first Down and Home change the selection. The key release and the Down on the
  // last item do not, which leaves 4.
  EXPECT_EQ(counter.selects, 4);
  EXPECT_EQ(Key(tree, 'x'), 0) << "other keys go to the control base";
}

TEST_F(TreeInputTest, PageKeysMoveAPageAndAlwaysNotify) {
  PlainTree t(Flat(30));
  MTreeControl& tree = Make(t);
  Key(tree, PageDown);
  // A page is 10 rows, so the selection goes from index 0 to index 10, which is i9, and then to
  // index 20, which is i19 on the bottom row.
  EXPECT_EQ(tree.SelectedItem, t["i9"]);
  Key(tree, PageDown);
  EXPECT_EQ(tree.SelectedItem, t["i19"]);
  EXPECT_EQ(tree.GetItemShowIndex(t["i19"]), 9);
  Key(tree, PageUp);
  EXPECT_EQ(tree.SelectedItem, t["i9"]);
  Key(tree, Home);
  Pump();
  counter.Clear();
  Key(tree, PageUp);
  EXPECT_EQ(tree.SelectedItem, t.root);
  Pump();
  EXPECT_EQ(counter.selects, 1) << "also when nothing moved";
}

// The hidden root is never drawn, so the keys stop at the first top-level item.
TEST_F(TreeInputTest, HiddenRootIsNeverSelectedByKeys) {
  PlainTree t(Flat(30));
  MTreeControl& tree = Make(t, false, false);
  EXPECT_EQ(tree.SelectedItem, t["i0"]);
  Key(tree, PageDown);
  // Without a root row i0 has index 0, so ten rows further is i10 and not i9.
  EXPECT_EQ(tree.SelectedItem, t["i10"]);
  // The first PageUp comes back from i10; the other two keys start on i0 and must not step up to
  // the root. The casts give the braced list the single element type that its deduction needs.
  for (int key : {int(PageUp), int(E::KeyCodeUp), int(PageUp)}) {
    Key(tree, key);
    EXPECT_EQ(tree.SelectedItem, t["i0"]) << key;
  }
  Wheel(tree, 120);
  EXPECT_EQ(tree.SelectedItem, t["i0"]);
  EXPECT_EQ(tree.GetFirstVisibleItem(), t["i0"]);
}

TEST_F(TreeInputTest, EmptyTreeHandlesKeysDoingNothing) {
  // The root exists but is hidden and has no children, so there is no item to select. Input must
  // still be reported as handled.
  PlainTree t({});
  MTreeControl& tree = Make(t, false, false);
  EXPECT_EQ(tree.GetFirstItem(), nullptr);
  EXPECT_EQ(tree.SelectedItem, nullptr);
  for (int key : {int(E::KeyCodeUp), int(E::KeyCodeDown), int(E::KeyCodeReturn), int(Space), int(Home), int(End)})
    EXPECT_EQ(Key(tree, key), 1) << key;
  EXPECT_EQ(Wheel(tree, -120), 1);
  EXPECT_EQ(Press(tree, 50, 50), 1);
  EXPECT_EQ(tree.SelectedItem, nullptr);
}

TEST_F(TreeInputTest, ClosingMovesSelectionAndTopRowOutOfTheClosedItem) {
  std::vector<std::string> paths = {"a"};
  for (std::string const& p : Flat(30, "a/x")) paths.push_back(p);
  paths.push_back("b");
  PlainTree t(paths);
  MTreeControl& tree = Make(t);
  // Both the selection and the top row are put below a, so closing a has to move each: the
  // selection goes to a, the top row to the first item.
  tree.SetSelectedItem(t["a/x3"], 0);
  tree.ScrollTo(t["a/x2"]);
  Pump();
  counter.Clear();
  // A click on a's opener (row of a is above the page: use the key on the selection's parent).
  tree.ToggleOpenItem(t["a"]);
  EXPECT_EQ(tree.SelectedItem, t["a"]);
  EXPECT_EQ(tree.GetFirstVisibleItem(), t.root) << "the top row was inside: the first item";
  EXPECT_EQ(tree.VisibleItemCount, 3);
  Pump();
  EXPECT_EQ(counter.selects, 0) << "the selection moved quietly";
  EXPECT_EQ(counter.opened, std::vector<MTreeControlItem*>{t["a"]});
}

TEST_F(TreeInputTest, OpeningKeepsTheItemOnThePage) {
  std::vector<std::string> paths = Flat(6, "y");
  for (std::string const& p : Flat(30, "y3/z")) paths.push_back(p);
  PlainTree t(paths);
  t["y3"]->SetOpen(false);
  MTreeControl& tree = Make(t);
  tree.SetSelectedItem(t["y3"], 0);
  EXPECT_EQ(Key(tree, E::KeyCodeReturn), 1);
  EXPECT_TRUE(t["y3"]->State & MListItemState::Open);
  int const row = tree.GetItemShowIndex(t["y3"]);
  EXPECT_GE(row, 0);
  EXPECT_LT(row, tree.PageRows);
  // The root, six y items and thirty z items make 37 rows, far more than the page's 10, yet y3
  // must stay on it.
  EXPECT_EQ(tree.VisibleItemCount, 37);
  EXPECT_EQ(Key(tree, E::KeyCodeReturn, E::KeyUp), 1);
}

TEST_F(TreeInputTest, WheelScrollsWithTheBarAndMovesTheSelectionWithout) {
  PlainTree t(Flat(30));
  MTreeControl& scrolled = Make(t);
  EXPECT_EQ(Wheel(scrolled, -240), 1);
  Pump();
  EXPECT_EQ(scrolled.SelectedItem, t.root);
  EXPECT_NE(scrolled.GetFirstVisibleItem(), t.root) << "the page moved";
  EXPECT_EQ(scrolled.GetFirstVisibleItem(), scrolled.GetnthVisibleItem(scrolled.ScrollBar->Pos));

  PlainTree u(Flat(30));
  MTreeControl& tree = Make(u, true, false);
  tree.SetSelectedItem(u["i5"], 0);
  struct Step {
    int delta;
    char const* selected;
  };
  // Without a bar the sign of the delta counts and not its size: -360 moves one row down, 60 one
  // row up, -1 one row down, and 0 stays put.
  for (Step s : {Step{-360, "i6"}, Step{240, "i5"}, Step{60, "i4"}, Step{-1, "i5"}, Step{0, "i5"}}) {
    EXPECT_EQ(Wheel(tree, s.delta), 1);
    EXPECT_EQ(tree.SelectedItem, u[s.selected]) << s.delta;
  }
}

TEST_F(TreeInputTest, SpaceChecksOrToggles) {
  PlainTree t({"a", "a/x", "b"});
  t["a"]->State &= ~MListItemState::HasCheckBox;
  MTreeControl& tree = Make(t);
  tree.ItemChecks = true;
  tree.SetSelectedItem(t["a"], 0);
  EXPECT_EQ(Key(tree, Space), 1);
  EXPECT_FALSE(t["a"]->State & MListItemState::Open) << "no check box: Space closes";
  EXPECT_EQ(Key(tree, Space, E::KeyUp), 1);
  // This press opens the item again, which shows that the release before it did not toggle:
  // otherwise the item would be open by now and this press would close it.
  Key(tree, Space);
  EXPECT_TRUE(t["a"]->State & MListItemState::Open);
  tree.SetSelectedItem(t["b"], 0);
  Key(tree, Space);
  EXPECT_EQ(t["b"]->State & MListItemState::CheckMask, 1);
  tree.ItemChecks = false;
  Key(tree, Space);
  EXPECT_EQ(t["b"]->State & MListItemState::CheckMask, 1) << "a leaf without shown boxes: nothing";
  Pump();
  EXPECT_EQ(counter.checked, std::vector<MTreeControlItem*>{t["b"]});
  EXPECT_EQ(counter.opened.size(), 2u);
}

TEST_F(TreeInputTest, ToggleCheckTurnsGrayedOffAndSkipsDisabled) {
  PlainTree t({"g", "d"});
  // Grayed is check value 2. The toggles take it to 0 and then to 1, so two events are expected;
  // the disabled item keeps 0 and adds none.
  t["g"]->State |= 2;
  t["d"]->State &= ~MListItemState::Enabled;
  MTreeControl& tree = Make(t);
  tree.ToggleCheck(t["g"]);
  EXPECT_EQ(t["g"]->State & MListItemState::CheckMask, 0);
  tree.ToggleCheck(t["g"]);
  EXPECT_EQ(t["g"]->State & MListItemState::CheckMask, 1);
  tree.ToggleCheck(t["d"]);
  EXPECT_EQ(t["d"]->State & MListItemState::CheckMask, 0);
  Pump();
  EXPECT_EQ(counter.checked.size(), 2u);
}

TEST_F(TreeInputTest, ClicksOnBoxesOpenersAndRows) {
  style.metrics[MStyleMetrics::TreeItemCheckBoxSize] = 10;
  PlainTree t({"a", "a/x", "b"});
  MTreeControl& tree = Make(t);
  EXPECT_EQ(tree.CheckBoxSize, 10);
  tree.ItemChecks = true;
  // Rows: root, a, a/x, b. a's opener column 16..30, its box 30..40 (the box wins at 30).
  EXPECT_EQ(Press(tree, 35, 25), 1);
  EXPECT_EQ(t["a"]->State & MListItemState::CheckMask, 1);
  EXPECT_EQ(tree.SelectedItem, t.root) << "a check click does not select";
  Press(tree, 20, 25);
  EXPECT_FALSE(t["a"]->State & MListItemState::Open);
  // Closing a removes the a/x row, so b moves from y 60..79 to y 40..59.
  Press(tree, 100, 45);
  EXPECT_EQ(tree.SelectedItem, t["b"]) << "rows moved up after closing";
  Press(tree, 100, 25, E::LeftDoubleClick);
  EXPECT_EQ(tree.SelectedItem, t["a"]);
  EXPECT_TRUE(t["a"]->State & MListItemState::Open) << "a double click on the row toggles once";
  EXPECT_EQ(Press(tree, 100, 150), 1) << "below the last item: handled";
  EXPECT_EQ(tree.SelectedItem, t["a"]);
  // The tree is 216 wide, but its rows end before x 205, where the scroll bar lies.
  EXPECT_EQ(Press(tree, 205, 25), 0) << "outside the client: the control base's";
  Pump();
  EXPECT_EQ(counter.selects, 2);
  EXPECT_EQ(counter.opened.size(), 2u);
}

TEST_F(TreeInputTest, ExpandTreeAndScrollBarMoves) {
  PlainTree t({"a", "a/b", "a/b/c", "d", "d/e"});
  MTreeControl& tree = Make(t);
  tree.ExpandTree(nullptr, 0);
  for (char const* p : {"a", "a/b", "a/b/c", "d", "d/e"}) EXPECT_FALSE(t[p]->State & MListItemState::Open) << p;
  EXPECT_TRUE(t.root->State & MListItemState::Open);
  tree.ExpandToItem(t["a/b/c"], 1);
  EXPECT_TRUE(t["a"]->State & MListItemState::Open);
  EXPECT_TRUE(t["a/b"]->State & MListItemState::Open);
  EXPECT_FALSE(t["a/b/c"]->State & MListItemState::Open) << "the item itself is unchanged";
  // Opening the tree below d acts on what lies under the given item; d itself stays closed, as the
  // root stayed open above.
  tree.ExpandTree(t["d"], 1);
  EXPECT_FALSE(t["d"]->State & MListItemState::Open);
  tree.ExpandTree(nullptr, 1);
  tree.Actualise();
  EXPECT_EQ(tree.VisibleItemCount, 6);

  PlainTree u(Flat(30));
  MTreeControl& scrolled = Make(u);
  // Index 7 counts the root as 0, so the top row becomes i6.
  scrolled.ScrollBar->SetPosition(7, 1);
  Pump();
  EXPECT_EQ(scrolled.GetFirstVisibleItem(), u["i6"]);
  EXPECT_EQ(scrolled.FirstVisibleIndex, 7);
  EXPECT_GE(counter.scrolls, 1);
}

}  // namespace
}  // namespace mtreecontrolinputtest
