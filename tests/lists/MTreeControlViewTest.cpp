/*
 * Checks how a tree control turns its items into rows, paints them and finds the row under a
 * point. A test builds items from path strings with PlainTree, makes the tree, gives it the root
 * and then a size with Place; after that its rows can be queried or painted. A paint leaves its
 * traces in two logs: the style keeps items, lines and crosses, the drawer keeps texts. The
 * expected numbers follow from inclusive rectangles and rows 20 pixels high, except in the row
 * height test.
 */
#include <gtest/gtest.h>

#include "tests/lists/TreeTestSupport.h"
#include "tests/support/MRecordingDrawer.h"

namespace {

using namespace treetest;
using Rect = MRectT<int>;

class TreeViewTest : public TreeFixture {
protected:
  // Puts font, text colour and the 400 x 300 clip back at each call, so a test with a clip of its
  // own must pass the member drawer to Paint instead.
  mdtest::RecordingDrawer& Drawer() {
    drawer.defaultFont = &style.font;
    drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
    drawer.clip = Rect(0, 0, 399, 299);
    return drawer;
  }
  mdtest::RecordingDrawer drawer;
};

TEST_F(TreeViewTest, WalkEntersOpenItemsOnly) {
  PlainTree t({"a", "a/a1", "a/a1/x", "a/a2", "b", "b/b1", "c"});
  t["b"]->SetOpen(false);
  MTreeControl& tree = MakeTree();
  tree.SetRoot(t.root);
  Place(tree, 216, 200);
  std::vector<MTreeControlItem*> const shown = {t.root, t["a"], t["a/a1"], t["a/a1/x"], t["a/a2"], t["b"], t["c"]};
  MTreeControlItem* item = tree.GetFirstItem();
  // item follows the tree's own step while i indexes the expected list, so after the loop item is
  // what comes after "c", which must be null.
  for (std::size_t i = 0; i < shown.size(); ++i, item = tree.GetNextVisibleItem(item)) {
    EXPECT_EQ(item, shown[i]) << i;
    EXPECT_EQ(tree.GetItemVisibilityIndex(shown[i]), int(i));
    EXPECT_EQ(tree.GetnthVisibleItem(int(i)), shown[i]);
    if (i > 0) {
      EXPECT_EQ(tree.GetPrevVisibleItem(shown[i]), shown[i - 1]) << i;
    }
  }
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(tree.GetPrevVisibleItem(t.root), nullptr);
  EXPECT_EQ(tree.GetItemVisibilityIndex(t["b/b1"]), -1) << "inside a closed item";
  EXPECT_EQ(tree.GetnthVisibleItem(7), nullptr);
  EXPECT_EQ(tree.GetnthVisibleItem(-1), nullptr);
  EXPECT_EQ(tree.GetLastVisibleItem(), t["c"]);
  EXPECT_EQ(tree.GetVisibleItemCount(), 7);
  EXPECT_EQ(tree.VisibleItemCount, 7);
  // 200 pixels / 20 per row = 10 rows; the bar's maximum is the index of the last of the 7 rows.
  EXPECT_EQ(tree.PageRows, 10);
  EXPECT_EQ(tree.ScrollBar->Maximum, 6);

  // Takes effect without a new SetRoot: GetFirstItem and GetItemVisibilityIndex skip the root at
  // once.
  tree.ShowRoot = false;
  EXPECT_EQ(tree.GetFirstItem(), t["a"]);
  EXPECT_EQ(tree.GetItemVisibilityIndex(t.root), -1);
  EXPECT_EQ(tree.GetPrevVisibleItem(t["a"]), t.root) << "the walk's own step still reaches the hidden root";
}

// Default sizes, root shown: the root's cross at 7 and text at 16; a top-level item's at 21 and 30.
TEST_F(TreeViewTest, DefaultGeometryAndHitTestEdges) {
  style.metrics[MStyleMetrics::TreeItemCheckBoxSize] = 10;
  PlainTree t({"a", "a/x", "b"});
  MTreeControl& tree = MakeTree();
  tree.SetRoot(t.root);
  Place(tree, 216, 200);
  EXPECT_EQ(tree.CheckBoxSize, 10);
  EXPECT_EQ(tree.ClientRect, Rect(0, 0, 199, 199));
  tree.Paint(Drawer());
  ASSERT_GE(style.crosses.size(), 2u);
  EXPECT_EQ(style.crosses[0].x, 7) << "the root";
  EXPECT_EQ(style.crosses[0].y, 9);
  // Ten pixels each way around (7, 9): 7 - 4 = 3 to 7 + 5 = 12, and 9 - 4 = 5 to 9 + 5 = 14.
  EXPECT_EQ(style.crosses[0].rect, Rect(3, 5, 12, 14));
  EXPECT_EQ(style.crosses[1].x, 21) << "a top-level item";
  auto texts = drawer.Named("Text");
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0].rect.left, 16);
  EXPECT_EQ(texts[1].rect.left, 30);

  // Row 1 is "a": its opener column is 16..30 inclusive; its check box starts at 30.
  struct Hit {
    int x;
    bool opener, box;
  };
  tree.ItemChecks = true;
  for (Hit h : {Hit{15, false, false}, Hit{16, true, false}, Hit{30, true, true}, Hit{31, false, true},
                Hit{40, false, true}, Hit{41, false, false}}) {
    // y 25 lies in row 1, pixels 20 to 39. At x = 30 opener and check box both answer, since their
    // ranges share that column.
    MVector2DT<int> const p(h.x, 25);
    EXPECT_EQ(tree.IsPointOpener(p), h.opener ? t["a"] : nullptr) << h.x;
    EXPECT_EQ(tree.IsPointCheckBox(p), h.box ? t["a"] : nullptr) << h.x;
  }
  EXPECT_EQ(tree.IsPointOpener({80, 45}), nullptr) << "a leaf has no opener";
  EXPECT_EQ(tree.GetCursor({35, 25}, nullptr), int(MStdCursor::Link));
  EXPECT_EQ(tree.GetCursor({24, 25}, nullptr), int(MStdCursor::Link));
  EXPECT_NE(tree.GetCursor({120, 25}, nullptr), int(MStdCursor::Link));
  // The second argument is the row's top: (20 - 10) / 2 = 5 pixels above a box of 10 give 25 to
  // 34.
  EXPECT_EQ(tree.GetItemCheckBoxRect(t["a"], 20), Rect(30, 25, 39, 34));
  tree.ItemChecks = false;
  EXPECT_EQ(tree.IsPointCheckBox({35, 25}), nullptr) << "no boxes while ItemChecks is off";
}

TEST_F(TreeViewTest, LinesJoinSiblingsAndContinueAncestors) {
  PlainTree t({"a", "a/x", "a/y", "b"});
  MTreeControl& tree = MakeTree();
  tree.ShowRoot = false;
  tree.SetRoot(t.root);
  Place(tree, 216, 200);
  tree.Paint(Drawer());
  // Rows: a, a/x, a/y, b; rows are 20 high. Row 1 (a/x, level 2) has its own column at 21.
  std::vector<Rect> row1;
  for (Rect const& l : style.lines)
    if (l.top >= 20 && l.top <= 39) row1.push_back(l);
  ASSERT_EQ(row1.size(), 3u);
  EXPECT_EQ(row1[0], Rect(21, 20, 21, 39)) << "down to the next sibling";
  EXPECT_EQ(row1[1], Rect(21, 29, 28, 29)) << "across to the text less the gap";
  EXPECT_EQ(row1[2], Rect(7, 20, 7, 39)) << "a's line goes on to b";
  std::vector<Rect> row2;
  for (Rect const& l : style.lines)
    if (l.top >= 40 && l.top <= 59) row2.push_back(l);
  ASSERT_EQ(row2.size(), 3u);
  // Half way is 40 + 9 = 49. The row still has three lines, as a's line to "b" passes through it
  // too.
  EXPECT_EQ(row2[0], Rect(21, 40, 21, 49)) << "the last sibling stops half way";
  ASSERT_EQ(style.crosses.size(), 1u) << "only a has sub-items; the hidden root draws nothing";
  EXPECT_EQ(style.crosses[0].open, 1);
  // The log grows across paints, so the checks for empty lists need it cleared first.
  style.ClearLog();
  tree.ShowLines = 0;
  tree.Paint(Drawer());
  EXPECT_TRUE(style.lines.empty());
  EXPECT_TRUE(style.crosses.empty());
}

TEST_F(TreeViewTest, PaintsThePartlyShownRowAndOnlyRowsInTheClip) {
  PlainTree t({"a", "b", "c", "d", "e", "f"});
  MTreeControl& tree = MakeTree();
  tree.SetRoot(t.root);
  Place(tree, 216, 70);
  // 70 / 20 gives 3 whole rows; the 10 pixels left show the top of row 3, "c". Its rectangle keeps
  // the full height, down to 79, past the client's last pixel 69.
  EXPECT_EQ(tree.PageRows, 3);
  EXPECT_EQ(tree.GetItemShowIndex(t["c"]), 3) << "the partly shown row";
  EXPECT_EQ(tree.GetItemShowIndex(t["d"]), -1);
  Rect r;
  EXPECT_EQ(tree.GetItemRect(t["c"], r), 3);
  EXPECT_EQ(r, Rect(0, 60, 199, 79));
  r = Rect(1, 2, 3, 4);
  EXPECT_EQ(tree.GetItemRect(t["d"], r), -1);
  EXPECT_EQ(r, Rect(1, 2, 3, 4)) << "untouched off the page";

  tree.Paint(Drawer());
  ASSERT_EQ(style.items.size(), 4u);
  EXPECT_EQ(style.items[3].rect, Rect(2, 60, 197, 79));
  EXPECT_EQ(drawer.clip, Rect(0, 0, 399, 299)) << "the clip comes back";

  style.ClearLog();
  // Pixels 45 to 50 fall inside row 2 (40 to 59), so one item is painted.
  drawer.clip = Rect(0, 45, 199, 50);
  tree.Paint(drawer);
  ASSERT_EQ(style.items.size(), 1u);
  EXPECT_EQ(style.items[0].rect.top, 40);
  style.ClearLog();
  drawer.clip = Rect(0, 200, 199, 250);
  tree.Paint(drawer);
  EXPECT_TRUE(style.items.empty()) << "a clip below the client paints nothing";
}

TEST_F(TreeViewTest, SelectedEnabledRowIsPaintedSelected) {
  PlainTree t({"a", "b"});
  MTreeControl& tree = MakeTree();
  tree.SetRoot(t.root);
  Place(tree, 216, 200);
  tree.SetSelectedItem(t["a"], 0);
  tree.Paint(Drawer());
  ASSERT_EQ(style.items.size(), 3u);
  EXPECT_TRUE(style.items[1].state & MListItemState::Selected);
  EXPECT_EQ(style.items[1].current, 1);
  EXPECT_FALSE(style.items[0].state & MListItemState::Selected);
  style.ClearLog();
  // Dropping the bit leaves the selection itself alone: the row stays current and loses just the
  // highlight.
  t["a"]->State &= ~MListItemState::Enabled;
  tree.Paint(drawer);
  EXPECT_FALSE(style.items[1].state & MListItemState::Selected) << "a disabled row is not highlighted";
  EXPECT_EQ(style.items[1].current, 1);
}

// Row heights of 0 or less keep the list base's variable mode value, but the tree divides by its
// row height, which stays at least 1.
TEST_F(TreeViewTest, RowHeightIsNeverZero) {
  PlainTree t({"a", "b"});
  MTreeControl& tree = MakeTree(-3);
  // With this minimum at 0 the tree's own floor of 1 decides: 50 pixels / 1 = 50 rows, and y 1 is
  // already row 1, "a".
  tree.MinItemHeight = 0;
  tree.SetRoot(t.root);
  Place(tree, 216, 50);
  EXPECT_EQ(tree.GetRowHeight(), 1);
  EXPECT_EQ(tree.PageRows, 50);
  EXPECT_EQ(tree.ItemHeight, -3);
  EXPECT_EQ(tree.GetItemAtPos(1), t["a"]);
  MXmlItem definition;
  definition.SetAttribute(MString("itemheight"), 0);
  tree.LoadDefinition(definition);
  EXPECT_EQ(tree.ItemHeight, 0);
  tree.Actualise();
  EXPECT_GE(tree.GetRowHeight(), 1);
}

}  // namespace
