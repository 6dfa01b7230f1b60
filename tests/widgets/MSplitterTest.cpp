// The splitter: cells laid out by weight above their minimums, bars dragged within the
// neighbours' minimums, and sizes kept with the window's state (damaged values ignored).
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "tests/gui/GuiTestSupport.h"
#include "widgets/MSplitter.h"

namespace {

using V = MVector2DT<int>;
using E = MSystemEventParams;
using List = std::vector<MSplitter::RowCol>;

// Counts the bars the splitter asks the style to paint; bars are 4 + 2 * 2 = 8 pixels thick.
class SplitterBarStyle : public guitest::TestStyle {
public:
  // Stores the request and draws nothing, so a test can paint with a plain MDrawer and inspect
  // `bars` afterwards.
  void PaintSplitter(MControl&, MDrawer&, MRectT<int> rect, MOrientation::Enum orientation, char active) override {
    bars.push_back({rect, orientation, active});
  }
  struct Bar {
    MRectT<int> rect;
    MOrientation::Enum orientation;
    char active;
  };
  // Grows with every paint and is not reset between them, so a test clears it just before the
  // paint it wants to examine.
  std::vector<Bar> bars;
};

// A child with a chosen minimal size and weight. It reports 3, both orientation bits, as its
// resizability, so the splitter may stretch its column and its row.
class Stretchy : public MControl {
public:
  Stretchy(MControl* parent, V minimal, V ratio = V(100, 100)) : MControl(parent, MString("c")) {
    MinimalClientSize = minimal;
    LayoutRatio = ratio;
  }
  int DetectResizability() override { return 3; }
};

// Builds entries as size, minimum, resizable. On the way into DistributeSpace the size is a
// weight; on the way out it is a length in pixels.
List Entries(std::initializer_list<std::tuple<double, int, bool>> entries) {
  List list;
  for (auto const& [size, minimum, resizable] : entries) list.push_back({size, minimum, resizable});
  return list;
}

// Open builds the window, splitter and cells in the order they depend on each other: the cell
// count is set before the cells are filled, and the layout is attached before the window is shown.
// Sizes can be read as soon as it returns.
class SplitterTest : public guitest::HeadlessFixture<SplitterBarStyle> {
protected:
  // A window of 300 x 200 whose client area is the splitter of the given cells (column, row).
  MSplitter& Open(V count, std::vector<MControl*> (*fill)(MSplitter&)) {
    window.MakeWindow(nullptr, window.ID, 0, {0, 0}, {300, 200}, 0);
    window.Flags.MoveToScreenCenter = false;
    auto* s = new MSplitter(&window, MString("s"));
    s->SetCount(count);
    std::vector<MControl*> const controls = fill(*s);
    // Controls fill the grid row by row: with two columns, index 2 goes to column 0, row 1.
    for (size_t i = 0; i < controls.size(); ++i) s->SetCell(V(int(i) % count.x, int(i) / count.x), controls[i]);
    window.SetClientLayout(s);
    window.Show();
    return *s;
  }
  int Width(MSplitter& s, int column) { return s.CellAt({column, 0}).control->Size.x; }

  MControl window{nullptr, MString("w")};
};

TEST_F(SplitterTest, AOneByOneSplitterHasNoBars) {
  MSplitter& s = Open(V(1, 1), [](MSplitter& p) { return std::vector<MControl*>{new Stretchy(&p, V(5, 5))}; });
  for (V at : {V(0, 0), V(50, 50), V(150, 100)}) {
    // Starting from 0, a valid index, shows that the call itself writes -1 for "no bar here".
    int column = 0, row = 0;
    s.GetSplitterIndices(at.x, at.y, column, row, 1);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, -1);
  }
  // Drops whatever was recorded while the window was opened.
  style.bars.clear();
  MDrawer drawer;
  s.Paint(drawer);
  EXPECT_TRUE(style.bars.empty());
  // Growing keeps the cells that stay; new ones are empty and resizable.
  MControl* only = s.CellAt({0, 0}).control;
  s.SetCount(V(2, 2));
  EXPECT_EQ(s.CellAt({0, 0}).control, only);
  EXPECT_EQ(s.CellAt({1, 1}).control, nullptr);
  EXPECT_TRUE(s.CellAt({1, 1}).resizable);
  EXPECT_EQ(s.Rows.size(), 2u);
  // Each count has a lower limit of 1. Shrinking cuts the grid from its end, so the first cell
  // keeps its control.
  s.SetCount(V(0, -3));  // read as 1 by 1
  EXPECT_EQ(s.GetCount(), V(1, 1));
  EXPECT_EQ(s.CellAt({0, 0}).control, only);
  EXPECT_EQ(s.Columns.size(), 1u);
}

TEST_F(SplitterTest, ColumnsShareTheWidthByTheirChildrensRatios) {
  MSplitter& even = Open(V(2, 1), [](MSplitter& p) {
    return std::vector<MControl*>{new Stretchy(&p, V(5, 5)), new Stretchy(&p, V(5, 5))};
  });
  int const total = Width(even, 0) + Width(even, 1);
  // An odd number of pixels cannot be halved, hence the tolerance of one.
  EXPECT_LE(std::abs(Width(even, 0) - Width(even, 1)), 1);
  // The children need just 5 pixels each, so a total above 200 shows that the spare width was
  // handed out.
  EXPECT_GT(total, 200);
  // One column bar between them, across the client height.
  style.bars.clear();
  MDrawer drawer;
  even.Paint(drawer);
  ASSERT_EQ(style.bars.size(), 1u);
  EXPECT_EQ(style.bars[0].orientation, MOrientation::Vertical);
  // The gap between cells is 8 pixels, but the painted rectangle is its middle 4, with 2 left free
  // on either side.
  EXPECT_EQ(style.bars[0].rect.right - style.bars[0].rect.left + 1, 4);

  // A second window, because the weights 300 to 100 have to be in place before its layout runs.
  MControl other{nullptr, MString("w2")};
  other.MakeWindow(nullptr, other.ID, 0, {0, 0}, {300, 200}, 0);
  auto* weightedSplitter = new MSplitter(&other, MString("s"));
  weightedSplitter->SetCount(V(2, 1));
  weightedSplitter->SetCell(V(0, 0), new Stretchy(weightedSplitter, V(5, 5), V(300, 100)));
  weightedSplitter->SetCell(V(1, 0), new Stretchy(weightedSplitter, V(5, 5)));
  other.SetClientLayout(weightedSplitter);
  other.Show();
  // One pixel of rounding in the narrow column counts three times here, so the tolerance is 3.
  EXPECT_NEAR(Width(*weightedSplitter, 0), 3 * Width(*weightedSplitter, 1), 3);

  List weighted = Entries({{300, 10, true}, {100, 10, true}});
  // The weights add up to the space, 300 + 100 = 400, and come back unchanged. With 200 they are
  // scaled to 150 and 50, still three to one.
  even.DistributeSpace(400, weighted);
  EXPECT_DOUBLE_EQ(weighted[0].size, 300);
  EXPECT_DOUBLE_EQ(weighted[1].size, 100);
  weighted = Entries({{300, 10, true}, {100, 10, true}});
  even.DistributeSpace(200, weighted);
  EXPECT_DOUBLE_EQ(weighted[0].size, 3 * weighted[1].size);
}

// Fixed entries are served first, leaving 200 - 40 = 160 for the other. Weights 1000 and 1 would
// give about 199.8 and 0.2; the second is raised to 50 and the first pays, ending at 150. Two
// fixed entries get 50 each, then the second is raised to 70 with nobody paying, so the sum is 120
// for a space of 100.
TEST_F(SplitterTest, SpaceDistributionKeepsMinimumsAndFixedEntries) {
  MSplitter s(nullptr, MString("s"));
  struct Case {
    char const* what;
    List list;
    int space;
    std::vector<double> expected;
  } const cases[] = {
      {"a non-resizable entry gets exactly its minimum", Entries({{500, 40, false}, {100, 10, true}}), 200, {40, 160}},
      {"a small weight is repaired up to its minimum from the other's surplus",
       Entries({{1000, 10, true}, {1, 50, true}}),
       200,
       {150, 50}},
      // Only resizable entries give up their surplus: here nobody pays, and the repair overshoots.
      {"no resizable entry: an even deal, then the repair", Entries({{5, 10, false}, {5, 70, false}}), 100, {50, 70}},
      {"no space: nothing changes", Entries({{5, 10, true}}), 0, {5}},
  };
  // Copied by value because DistributeSpace rewrites the list it is given and the table is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    s.DistributeSpace(c.space, c.list);
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(c.list[i].size, c.expected[i], 1.0) << i;
  }
}

// A move redistributes only the two entries beside the bar, so their sum of 200 stays. The left
// size is the position, limited above by 200 minus the right minimum and then below by its own:
// 195 becomes 200 - 30 = 170, while two minimums of 150 give 150 and 50.
TEST_F(SplitterTest, BarsStopAtTheNeighboursMinimums) {
  MSplitter s(nullptr, MString("s"));
  struct Case {
    int position;
    int minimumLeft, minimumRight;
    double left, right;
  } const cases[] = {
      {60, 20, 20, 60, 140},     // free movement
      {5, 20, 20, 20, 180},      // not past the left neighbour's minimum
      {195, 20, 30, 170, 30},    // nor the right one's
      {100, 150, 150, 150, 50},  // both do not fit: the left one keeps its minimum
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.position);
    List list = Entries({{100, c.minimumLeft, true}, {100, c.minimumRight, true}});
    s.ProcessSplitterMove(c.position, 0, 0, 8, list);
    EXPECT_DOUBLE_EQ(list[0].size, c.left);
    EXPECT_DOUBLE_EQ(list[1].size, c.right);
  }
  // Past the first bar the earlier entries and gaps are taken off the position.
  List three = Entries({{50, 10, true}, {100, 10, true}, {100, 10, true}});
  // The third argument selects the second bar. Its position 88 less the first entry (50) and one
  // gap (8) leaves 30 for the middle entry; the last gets 200 - 30 = 170 and the first is
  // untouched.
  s.ProcessSplitterMove(50 + 8 + 30, 0, 1, 8, three);
  EXPECT_DOUBLE_EQ(three[0].size, 50);
  EXPECT_DOUBLE_EQ(three[1].size, 30);
  EXPECT_DOUBLE_EQ(three[2].size, 170);
}

TEST_F(SplitterTest, DraggingAColumnBarWithTheMouse) {
  MSplitter& s = Open(V(2, 1), [](MSplitter& p) {
    return std::vector<MControl*>{new Stretchy(&p, V(20, 5)), new Stretchy(&p, V(20, 5))};
  });
  MControl& left = *s.CellAt({0, 0}).control;
  // Two pixels past the left cell skips the free margin and lands on the painted part of the bar.
  // The value is in window coordinates, as SendInput takes them.
  int const barX = s.TotalPosition.x + left.Position.x + left.Size.x + 2;
  int const y = s.TotalPosition.y + 20;
  MCursor* cursor = nullptr;
  // GetCursor takes coordinates relative to the splitter, so its offset is taken off again.
  EXPECT_EQ(s.GetCursor(V(barX - s.TotalPosition.x, 20), &cursor), MStdCursor::ArrowLR);
  int const before = left.Size.x;
  E record;
  record.x = barX;
  record.y = y;
  record.type = E::LeftDown;
  record.buttons = E::LeftButton;
  system.SendInput(window, record);
  // DragColumn holds the index of the column to the left of the dragged bar, and -1 when no drag
  // is running.
  EXPECT_EQ(s.DragColumn, 0);
  record.type = E::MouseMove;
  record.x = barX - 40;
  system.SendInput(window, record);
  // The width changes by exactly the pointer's travel, so the point where the bar was gripped does
  // not make it jump. The result stays well above the minimum of 20.
  EXPECT_EQ(left.Size.x, before - 40);
  record.type = E::LeftUp;
  record.buttons = 0;
  system.SendInput(window, record);
  EXPECT_EQ(s.DragColumn, -1);
}

TEST_F(SplitterTest, SavedSizesComeBackAndDamagedOnesAreIgnored) {
  MSplitter& s = Open(V(2, 2), [](MSplitter& p) {
    return std::vector<MControl*>{new Stretchy(&p, V(30, 5)), new Stretchy(&p, V(10, 5)), new Stretchy(&p, V(10, 5)),
                                  new Stretchy(&p, V(10, 5))};
  });
  MXmlItem item;
  s.SaveState(item);
  // The attribute names are uneven, "columns" but "row", each followed by the index. Saved states
  // depend on this spelling.
  ASSERT_TRUE(item.HasAttribute(MString("columns1")));
  ASSERT_TRUE(item.HasAttribute(MString("row0")));
  item.SetAttribute(MString("columns0"), 2.0);  // below the column's minimum
  item.SetAttribute(MString("columns1"), std::numeric_limits<double>::quiet_NaN());
  item.SetAttribute(MString("row0"), -5.0);
  // Read before loading, since rejected attributes must leave these current sizes in place.
  double const column1 = s.Columns[1].size, row0 = s.Rows[0].size;
  s.LoadState(item);
  // A finite positive size is accepted as it stands, even below the minimum; only NaN and the
  // negative value are skipped. The minimum is restored by Initialize below, where the first
  // child's 30 pixels count.
  EXPECT_DOUBLE_EQ(s.Columns[0].size, 2.0);
  EXPECT_DOUBLE_EQ(s.Columns[1].size, column1);
  EXPECT_DOUBLE_EQ(s.Rows[0].size, row0);
  s.Initialize();
  EXPECT_GE(s.Columns[0].size, s.Columns[0].minimum);
  EXPECT_GE(s.CellAt({0, 0}).control->Size.x, 30);
}

}  // namespace
