#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "core/MControlEnumerations.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "gui/MControl.h"
#include "gui/MLayoutCorner.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MWindows.h"
#include "gui/MXmlLoader.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "tests/support/MChildProcess.h"

namespace mlayoutstest {
namespace {

std::string S(MString const& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text[i].code));
  return out;
}

using Rect = MRectT<int>;

std::string Repeat(std::string const& text, int count) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

void Parse(MXmlItem& item, std::string const& xml) {
  MMemoryStream stream;
  stream.Write(xml.data(), static_cast<int>(xml.size()));
  stream.Seek(0, MStream::Begin);
  item.Load(stream);
}

// Layout space S = 4 and grid column space G = 6.
class SpacedStyle : public guitest::TestStyle {
public:
  int GetMetrics(MStyleMetrics::Enum metric) override {
    return metric == MStyleMetrics::DefGridLayoutSpace ? 6 : metric == MStyleMetrics::DefLayoutSpace ? 4 : 0;
  }
};

// A control whose height at a width is 1000 / width (text that wraps, say).
class Wrapping : public MControl {
public:
  using MControl::MControl;
  int GetPlasticClientSize(char, int other) override { return other > 0 ? 1000 / other : 0; }
};

class LayoutTest : public ::testing::Test {
protected:
  LayoutTest() {
    style.border = 0;
    windows.DefaultStyle = &style;
    MWindowsInstance = &windows;
  }
  ~LayoutTest() override {
    delete owner;
    MWindowsInstance = nullptr;
    windows.DefaultStyle = nullptr;
  }
  // A child whose cell can be read back from its place and size.
  MControl* Box(int w, int h, int ratioX = 0, int ratioY = 0) {
    auto* c = new MControl(owner, "box");
    c->Size = c->MinimalSize = MVector2DT<int>(w, h);
    c->LayoutRatio = MVector2DT<int>(ratioX, ratioY);
    c->LayoutPlacement = 16;
    return c;
  }
  static Rect Cell(MControl const* c) {
    return Rect(c->Position.x, c->Position.y, c->Position.x + c->Size.x - 1, c->Position.y + c->Size.y - 1);
  }
  // Builds the owner's children and layouts from an XML text.
  void Define(char const* xml) {
    MXmlItem item;
    Parse(item, xml);
    owner->LoadDefinitionSubcontrols(item, 0);
  }
  MControl* Child(char const* id) {
    for (int i = 0; i < owner->Children.GetCount(); ++i) {
      if (S(owner->Children[i]->ID) == id) return owner->Children[i];
    }
    return nullptr;
  }

  SpacedStyle style;
  MWindows windows;
  MControl* owner = new MControl(nullptr, "owner");
};

// ---- bounds of a definition ----

// A definition may come from a file anyone can edit: nesting and counts have bounds, checked
// before the recursion or the memory runs away (in a child with a memory cap).
TEST_F(LayoutTest, DefinitionsPastTheDepthOrCountBoundAreRefused) {
  auto nested = [](int depth) { return Repeat("<control>", depth) + Repeat("</control>", depth); };
  auto flat = [](int count) { return Repeat("<control/>", count); };
  std::string const deep = "The window definition nests its controls too deep.";
  std::string const many = "The window definition holds too many controls.";
  struct Row {
    std::string xml, error;
  } const rows[] = {
      {nested(MControl::MaxDefinitionDepth - 1), ""},
      {nested(MControl::MaxDefinitionDepth), deep},
      {nested(100000), deep},
      {flat(MControl::MaxDefinitionControls), ""},
      {nested(2) + flat(MControl::MaxDefinitionControls - 1), many},
      {flat(100000), many},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.xml.substr(0, 40) + " of " + std::to_string(row.xml.size()));
    auto check = [&]() -> std::string {
      std::string error;
      try {
        Define(("<w>" + row.xml + "</w>").c_str());
      } catch (MException const& e) {
        error = S(e.message);
      }
      return error == row.error ? "" : "thrown: " + error;
    };
    EXPECT_EQ(MAddressSpaceCapWorks ? MRunWithAddressSpaceCap(std::size_t(256) << 20, check) : MRunInChild(check), "");
  }
}

// ---- side and client layouts ----

TEST_F(LayoutTest, ALeftLayoutStacksInAStripAndReturnsTheRest) {
  auto* layout = new MLayoutLeft(owner);
  MControl* a = Box(40, 10);
  MControl* b = Box(60, 10);
  layout->Add(a);
  layout->Add(b);
  EXPECT_EQ(layout->ExecuteLayout(*owner, Rect(0, 0, 199, 99)), Rect(64, 0, 199, 99));
  EXPECT_EQ(Cell(a), Rect(0, 0, 59, 9));
  EXPECT_EQ(Cell(b), Rect(0, 14, 59, 23));
}

TEST_F(LayoutTest, RatioControlsShareTheFreeLengthTheLastTakingTheRest) {
  struct Case {
    bool vertical;
    bool firstCollapsed;
    int ratio1, ratio2, ratio3;
    int length;
    std::vector<int> extents;
  } const cases[] = {
      // 100 free pixels: length + S - 3 S.
      {true, false, 1, 1, 1, 108, {33, 33, 34}},
      // A collapsed control keeps its collapsed height in a vertical stack...
      {true, true, 1, 1, 1, 108, {10, 45, 45}},
      // ... and still takes its share in a horizontal one.
      {false, true, 1, 1, 1, 108, {33, 33, 34}},
      // A negative ratio counts as none: that control keeps its own size.
      {true, false, 1, -1, 2, 108, {26, 20, 54}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vertical << c.firstCollapsed << c.ratio2);
    delete owner;
    owner = new MControl(nullptr, "owner");
    MLayoutClient* layout = c.vertical ? static_cast<MLayoutClient*>(new MLayoutVertical(owner))
                                       : static_cast<MLayoutClient*>(new MLayoutHorizontal(owner));
    int const ratios[] = {c.ratio1, c.ratio2, c.ratio3};
    std::vector<MControl*> boxes;
    for (int r : ratios) {
      MControl* box = c.vertical ? Box(20, 20, 0, r) : Box(20, 20, r, 0);
      layout->Add(box);
      boxes.push_back(box);
    }
    if (c.firstCollapsed) {
      boxes[0]->Flags.Collapsed = true;
      boxes[0]->CollapsedSize = MVector2DT<int>(10, 10);
    }
    Rect const rect = c.vertical ? Rect(0, 0, 49, c.length - 1) : Rect(0, 0, c.length - 1, 49);
    EXPECT_EQ(layout->ExecuteLayout(*owner, rect), Rect(0, 0, -1, -1));
    std::vector<int> extents;
    for (MControl* box : boxes)
      extents.push_back(c.vertical ? Cell(box).bottom - Cell(box).top + 1 : Cell(box).right - Cell(box).left + 1);
    EXPECT_EQ(extents, c.extents);
  }
}

TEST_F(LayoutTest, APlasticControlTakesItsHeightAtTheStripWidth) {
  auto* layout = new MLayoutVertical(owner);
  auto* text = new Wrapping(owner, "text");
  text->Flags.Plastic = true;
  text->LayoutRatio = MVector2DT<int>(0, 0);
  text->LayoutPlacement = 16;
  MControl* filler = Box(10, 10, 0, 1);
  layout->Add(text);
  layout->Add(filler);
  layout->ExecuteLayout(*owner, Rect(0, 0, 99, 99));
  EXPECT_EQ(Cell(text), Rect(0, 0, 99, 9));      // 1000 / 100
  EXPECT_EQ(Cell(filler), Rect(0, 14, 99, 99));  // the rest: 100 + 4 - (10 + 8)
}

TEST_F(LayoutTest, ASideLayoutWithoutVisibleControlsChangesNothing) {
  auto* layout = new MLayoutTop(owner);
  MControl* hidden = Box(30, 30);
  hidden->Flags.Visible = false;
  layout->Add(hidden);
  EXPECT_EQ(layout->ExecuteLayout(*owner, Rect(5, 5, 50, 50)), Rect(5, 5, 50, 50));
  int acc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  layout->GetMinSize(*owner, acc[0], acc[1], acc[2], acc[3], acc[4], acc[5], acc[6], acc[7]);
  EXPECT_EQ(std::vector<int>(acc, acc + 8), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(LayoutTest, ASideLayoutAddsItsStripToTheSizes) {
  auto* layout = new MLayoutLeft(owner);
  layout->Add(Box(40, 10));
  layout->Add(Box(60, 10, 0, 1));
  int acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  layout->GetMinSize(*owner, acc[0], acc[1], acc[2], acc[3], acc[4], acc[5], acc[6], acc[7]);
  // Used width W + S; the inner width went below 0, so the left slack is S; the stack needs its
  // fixed part plus the ratio control's own height, less the trailing S.
  EXPECT_EQ(std::vector<int>(acc, acc + 8), (std::vector<int>{64, 0, 0, 24, 4, 0, 0, 0}));
}

TEST_F(LayoutTest, ALayoutsDefaultBorderOverridesTheControlsOwn) {
  Define(
      "<x><left deflayoutborderx=\"3\"><control id=\"a\" layoutborderx=\"8\"/></left>"
      "<top><control id=\"b\" layoutborderx=\"8\"/></top></x>");
  ASSERT_NE(Child("a"), nullptr);
  EXPECT_EQ(Child("a")->LayoutBorder.x, 3);
  EXPECT_EQ(Child("b")->LayoutBorder.x, 8);
  EXPECT_EQ(owner->Layouts.GetCount(), 2);
  EXPECT_EQ(Child("a")->OwnerLayout, owner->Layouts[0]);
  EXPECT_TRUE(Child("a")->Flags.LaidOut);
}

// ---- occupy-border and switch layouts ----

TEST_F(LayoutTest, AnOccupyBorderLayoutFromXmlShrinksBottomLikeTop) {
  Define("<x><occupyborder x1=\"10\" y1=\"5\" x2=\"10\"/></x>");
  ASSERT_EQ(owner->Layouts.GetCount(), 1);
  MLayout* layout = owner->Layouts[0];
  EXPECT_EQ(layout->ExecuteLayout(*owner, Rect(0, 0, 99, 99)), Rect(10, 5, 89, 94));
  MControl* box = Box(5, 5);
  try {
    layout->Add(box);
    FAIL() << "added";
  } catch (MException const& e) {
    EXPECT_EQ(S(e.message), "Service \"add control to occupy-space layout\" is not implemented.");
    EXPECT_EQ(e.code, 1);
  }
}

TEST_F(LayoutTest, ASwitchLayoutShowsOneControlAndSizesForAll) {
  auto* layout = new MLayoutSwitch(owner);
  MControl* small = Box(20, 20);
  MControl* big = Box(80, 60);
  layout->Add(small);
  layout->Add(big);
  layout->ShowControl(small, 0);
  EXPECT_TRUE(small->Flags.Visible);
  EXPECT_FALSE(big->Flags.Visible);
  int acc[8] = {0, 0, 0, 0, 9, 9, 9, 9};
  layout->GetMinSize(*owner, acc[0], acc[1], acc[2], acc[3], acc[4], acc[5], acc[6], acc[7]);
  EXPECT_EQ(std::vector<int>(acc, acc + 8), (std::vector<int>{0, 0, 80, 60, 0, 0, 0, 0}));
  EXPECT_EQ(layout->ExecuteLayout(*owner, Rect(0, 0, 99, 99)), Rect(0, 0, -1, -1));
  EXPECT_EQ(Cell(small), Rect(0, 0, 99, 99));
  layout->ShowControl(nullptr, 0);
  EXPECT_FALSE(small->Flags.Visible);
  EXPECT_FALSE(big->Flags.Visible);
  EXPECT_EQ(layout->ExecuteLayout(*owner, Rect(0, 0, 99, 99)), Rect(0, 0, 99, 99));
}

// ---- grid ----

class GridTest : public LayoutTest {
protected:
  // (column, row) of the control's cell, (-1, -1) when it has none.
  std::pair<int, int> Where(MLayoutGrid const& grid, MControl const* c) {
    for (int r = 0; r < grid.Rows.GetCount(); ++r) {
      for (int col = 0; col < MLayoutGrid::MaxColumns; ++col) {
        if (grid.Rows[r].Cells[col] == c) return {col, r};
      }
    }
    return {-1, -1};
  }
};

TEST_F(GridTest, ControlsFillRowsInReadingOrder) {
  auto* grid = new MLayoutGrid(owner, 2, 0);
  std::vector<MControl*> boxes;
  for (int i = 0; i < 5; ++i) {
    boxes.push_back(Box(10, 10));
    grid->Add(boxes.back());
  }
  EXPECT_EQ(grid->Rows.GetCount(), 3);
  std::vector<std::pair<int, int>> places;
  for (MControl* b : boxes) places.push_back(Where(*grid, b));
  EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}));
}

TEST_F(GridTest, AnHSpanCoversColumnsAndTheNextControlFollowsIt) {
  Define("<x><grid columns=\"3\"><control id=\"wide\" hspan=\"2\"/><control id=\"next\"/></grid></x>");
  auto* grid = static_cast<MLayoutGrid*>(owner->Layouts[0]);
  EXPECT_EQ(MLayoutGrid::GetHSpan(*Child("wide")), 2);
  EXPECT_EQ(Where(*grid, Child("wide")), std::make_pair(0, 0));
  EXPECT_EQ(Where(*grid, Child("next")), std::make_pair(2, 0));
}

TEST_F(GridTest, DefinitionsOutsideTheDataModelAreKeptInside) {
  // A span beyond the column count covers the row only; columns stay within 1 to 32.
  Define("<x><grid columns=\"3\"><control id=\"wide\" hspan=\"40\"/><control id=\"next\"/></grid></x>");
  auto* grid = static_cast<MLayoutGrid*>(owner->Layouts[0]);
  EXPECT_EQ(MLayoutGrid::GetHSpan(*Child("wide")), 3);
  EXPECT_EQ(Where(*grid, Child("next")), std::make_pair(0, 1));
  struct Case {
    char const* attributes;
    int columns, rows;
  } const cases[] = {
      {"columns=\"0\"", 1, 0}, {"columns=\"-4\"", 1, 0},   {"columns=\"99\"", 32, 0},
      {"rows=\"-5\"", 1, 0},   {"rows=\"4096\"", 1, 4096},
  };
  for (Case const& c : cases) {
    MXmlItem item;
    Parse(item, std::string("<grid ") + c.attributes + "/>");
    MLayoutGrid g(nullptr, 1, 0);
    g.LoadDefinition(item);
    EXPECT_EQ(g.Columns, c.columns) << c.attributes;
    EXPECT_EQ(g.Rows.GetCount(), c.rows) << c.attributes;
  }
  MXmlItem tooMany;
  Parse(tooMany, "<grid rows=\"5000\"/>");
  MLayoutGrid g(nullptr, 1, 0);
  EXPECT_THROW(g.LoadDefinition(tooMany), MException);
  EXPECT_EQ(g.Rows.GetCount(), 0);
}

TEST_F(GridTest, AnEmptyColumnAfterASizedOneAbsorbsTheFreeWidth) {
  auto* grid = new MLayoutGrid(owner, 3, 0);
  MControl* a = Box(50, 10);
  MControl* b = Box(80, 10);
  MControl* c = Box(0, 10);  // no width of its own, no ratio
  grid->SetRowCount(2);
  grid->SetControl(0, 0, a);
  grid->SetControl(1, 0, b);
  grid->SetControl(2, 1, c);
  EXPECT_EQ(grid->ExecuteLayout(*owner, Rect(0, 0, 299, 99)), Rect(0, 28, 299, 99));
  EXPECT_EQ(Cell(a), Rect(0, 0, 49, 9));
  EXPECT_EQ(Cell(b), Rect(56, 0, 135, 9));
  EXPECT_EQ(Cell(c), Rect(142, 14, 299, 23));  // 300 - 2 G - 130
}

TEST_F(GridTest, ColumnGroupsTurnMixedRatioColumnsFixed) {
  Define("<x><grid columns=\"4\" columnspancount=\"2\"/></x>");
  auto* grid = static_cast<MLayoutGrid*>(owner->Layouts[0]);
  MControl* a = Box(30, 10);
  MControl* b = Box(50, 10, 1, 0);
  MControl* c = Box(40, 10);
  MControl* d = Box(70, 10);
  for (MControl* x : {a, b, c, d}) grid->Add(x);
  grid->ExecuteLayout(*owner, Rect(0, 0, 499, 99));
  EXPECT_EQ(Cell(b), Rect(36, 0, 105, 9));  // as wide as column 3
  EXPECT_EQ(Cell(d), Rect(158, 0, 227, 9));
}

TEST_F(GridTest, VerticalFillSharesTheFreeHeightByRowRatio) {
  Define("<x><grid verticalfill=\"1\"/></x>");
  auto* grid = static_cast<MLayoutGrid*>(owner->Layouts[0]);
  MControl* one = Box(10, 10, 0, 1);
  MControl* three = Box(10, 10, 0, 3);
  MControl* fixed = Box(10, 20);
  for (MControl* x : {one, three, fixed}) grid->Add(x);
  grid->ExecuteLayout(*owner, Rect(0, 0, 99, 199));
  // 200 - 20 - 2 S = 172: 43 and the remaining 129.
  EXPECT_EQ(Cell(one), Rect(0, 0, 9, 42));
  EXPECT_EQ(Cell(three), Rect(0, 47, 9, 175));
  EXPECT_EQ(Cell(fixed), Rect(0, 180, 9, 199));
}

TEST_F(GridTest, RowsWithoutSizeTakeNoSpace) {
  auto* grid = new MLayoutGrid(owner, 1, 0);
  MControl* a = Box(10, 10);
  MControl* flat = Box(10, 0);
  MControl* b = Box(10, 10);
  for (MControl* x : {a, flat, b}) grid->Add(x);
  grid->SetRowCount(4);  // and an empty row
  EXPECT_EQ(grid->ExecuteLayout(*owner, Rect(0, 0, 99, 99)), Rect(0, 28, 99, 99));
  EXPECT_EQ(Cell(b), Rect(0, 14, 9, 23));
}

TEST_F(GridTest, RemovingAndShrinkingKeepTheInsertionPointSound) {
  auto* grid = new MLayoutGrid(owner, 2, 0);
  MControl* a = Box(10, 10);
  MControl* b = Box(10, 10);
  MControl* c = Box(10, 10);
  for (MControl* x : {a, b, c}) grid->Add(x);
  ASSERT_EQ(grid->Rows.GetCount(), 2);
  delete c;  // the only control of its row: the row goes
  EXPECT_EQ(grid->Rows.GetCount(), 1);
  MControl* d = Box(10, 10);
  grid->Add(d);  // never onto b
  EXPECT_EQ(Where(*grid, b), std::make_pair(1, 0));
  EXPECT_EQ(Where(*grid, d), std::make_pair(0, 1));

  // Insertion column 3 of 4, cut to 2 columns: the next control starts the next row.
  auto* wide = new MLayoutGrid(owner, 4, 0);
  MControl* e = Box(10, 10);
  MControl* f = Box(10, 10);
  MControl* g = Box(10, 10);
  for (MControl* x : {e, f, g}) wide->Add(x);
  wide->SetColumnCount(2);
  EXPECT_EQ(Where(*wide, g), std::make_pair(-1, -1));
  MControl* h = Box(10, 10);
  wide->Add(h);
  EXPECT_EQ(Where(*wide, h), std::make_pair(0, 1));

  // Replacing the only control of a row keeps the row.
  wide->SetControl(0, 1, e);
  EXPECT_EQ(wide->Rows.GetCount(), 2);
  EXPECT_EQ(Where(*wide, e), std::make_pair(0, 0));
  EXPECT_FALSE(h->Flags.LaidOut);
}

TEST_F(GridTest, SizesAddTheRowsAndDemandTheColumns) {
  auto* grid = new MLayoutGrid(owner, 2, 0);
  grid->Add(Box(30, 10));
  grid->Add(Box(50, 20));
  grid->Add(Box(40, 5));
  int acc[8] = {0, 0, 0, 0, 9, 9, 9, 9};
  grid->GetMinSize(*owner, acc[0], acc[1], acc[2], acc[3], acc[4], acc[5], acc[6], acc[7]);
  // Width 40 + G + 50; height 20 + S + 5 + S; the top slack is S, the bottom slack stays.
  EXPECT_EQ(std::vector<int>(acc, acc + 8), (std::vector<int>{0, 33, 96, 0, 0, 4, 0, 9}));
}

// ---- corner ----

TEST_F(LayoutTest, TheCornerTopRowStartsAfterTheLeftColumn) {
  for (bool withCorner : {false, true}) {
    delete owner;
    owner = new MControl(nullptr, "owner");
    std::string xml =
        "<x><corner><control id=\"l\" target=\"left\" sizex=\"20\" sizey=\"10\"/>"
        "<control id=\"t\" target=\"TOP\" sizex=\"30\" sizey=\"15\"/>";
    if (withCorner) xml += "<control id=\"c\" target=\"corner0\"/>";
    xml += "</corner></x>";
    Define(xml.c_str());
    Child("l")->MinimalSize = MVector2DT<int>(20, 10);
    Child("t")->MinimalSize = MVector2DT<int>(30, 15);
    Child("t")->LayoutPlacement = 16;
    if (withCorner) Child("c")->MinimalSize = MVector2DT<int>(5, 5);
    owner->Layouts[0]->ExecuteLayout(*owner, Rect(0, 0, 199, 99));
    // L is the left stack's used width (20 + S); a top-left corner control adds sp.
    EXPECT_EQ(Child("t")->Position.x, withCorner ? 28 : 24) << withCorner;
  }
}

TEST_F(LayoutTest, AnEmptyCornerLayoutOnlyClearsTheSlacks) {
  auto* corner = new MLayoutCorner(owner);
  EXPECT_EQ(corner->ExecuteLayout(*owner, Rect(3, 4, 50, 60)), Rect(3, 4, 50, 60));
  int acc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  corner->GetMinSize(*owner, acc[0], acc[1], acc[2], acc[3], acc[4], acc[5], acc[6], acc[7]);
  EXPECT_EQ(std::vector<int>(acc, acc + 8), (std::vector<int>{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST_F(LayoutTest, CornerTargetsAreRequiredAndChecked) {
  struct Case {
    char const* xml;
    char const* message;
  } const cases[] = {
      {"<x><corner><control target=\"middle\"/></corner></x>", "Invalid target for corner layout."},
      {"<x><corner><control/></corner></x>", "Could not find required attribute (target)."},
  };
  for (Case const& c : cases) {
    try {
      Define(c.xml);
      ADD_FAILURE() << c.xml;
    } catch (MException const& e) {
      EXPECT_EQ(S(e.message), c.message);
    }
  }
}

TEST_F(LayoutTest, ADestroyedCornerControlLeavesItsCorner) {
  Define("<x><corner><control id=\"c\" target=\"corner3\"/></corner></x>");
  auto* corner = static_cast<MLayoutCorner*>(owner->Layouts[0]);
  ASSERT_EQ(corner->Corners[MLayoutCorner::BottomRight], Child("c"));
  EXPECT_EQ(Child("c")->LayoutPlacement, 0);
  delete Child("c");
  EXPECT_EQ(corner->Corners[MLayoutCorner::BottomRight], nullptr);
  corner->ExecuteLayout(*owner, Rect(0, 0, 99, 99));
}

// ---- registry and definitions ----

// The registry only makes and hands over values: every other operation is inert here.
struct TestValue : MValue {
  void LoadDefinition(MXmlItem& item) override { text = S(item.GetAttribute("value", "")); }
  MString GetText_() const override { return MString(); }
  MContent GetContent() override { return MContent(); }
  MContent GetRatioContent(double) override { return MContent(); }
  bool SetText_(MString const&) override { return false; }
  void CustomizeTextEditor(MEditTextDialog&) override {}
  void EnsureRange() override {}
  bool UpDown(int, int) override { return false; }
  bool Increase(int) override { return false; }
  double GetRatio() override { return 0; }
  bool SetRatio(double) override { return false; }
  int GetAvailableValueCount() override { return 0; }
  MContent GetAvailableValueContent(int) override { return MContent(); }
  std::string text;
};

TEST(MXmlLoaderTest, CreatorsSitSortedInTheirBucketsAndAreCounted) {
  MControl::MXmlLoader loader;
  char const* const names[] = {"zeta", "Alpha", "mid", "beta", "Omega", "alpha2", "gamma", "Delta"};
  for (char const* name : names) loader.RegisterControl<MControlContainer>(name);
  loader.RegisterValue<TestValue>("v1");
  loader.RegisterValue<TestValue>("V2");
  EXPECT_EQ(loader.GetCreatorCount(), 8);
  EXPECT_EQ(loader.GetValueCreatorCount(), 2);
  int seen = 0;
  for (int b = 0; b < MControl::MXmlLoader::CreatorBuckets; ++b) {
    auto const& bucket = loader.GetCreatorBucket(b);
    for (int i = 0; i < bucket.GetCount(); ++i) {
      EXPECT_EQ(bucket[i]->Keyword.GetHashCode() & 31, b);
      if (i > 0) {
        EXPECT_LE(MLocale::CompareStringsNoCS(bucket[i - 1]->Keyword, bucket[i]->Keyword), 0);
      }
      ++seen;
    }
  }
  EXPECT_EQ(seen, 8);
  for (char const* name : names) EXPECT_NE(loader.GetCreator(MString(name)), nullptr) << name;
  // The built-in layouts and "control" came with the first lookup.
  EXPECT_EQ(loader.GetCreatorCount(), 8 + 11);
}

TEST(MXmlLoaderTest, KeywordsIgnoreCaseAndValuesNeedAType) {
  MControl::MXmlLoader& loader = MControl::XmlLoader;
  EXPECT_NE(loader.GetCreator(MString("Grid")), nullptr);
  EXPECT_EQ(loader.GetCreator(MString("Grid")), loader.GetCreator(MString("grid")));
  EXPECT_EQ(loader.GetCreator(MString("value")), nullptr);
  loader.RegisterValue<TestValue>("testvalue");
  MXmlItem item;
  Parse(item, "<value type=\"TestValue\" value=\"7\"/>");
  MValue* value = loader.CreateValue(item);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(static_cast<TestValue*>(value)->text, "7");
  delete value;
  Parse(item, "<value type=\"nothing\"/>");
  EXPECT_EQ(loader.CreateValue(item), nullptr);
  Parse(item, "<value/>");
  try {
    loader.CreateValue(item);
    ADD_FAILURE() << "made a value";
  } catch (MException const& e) {
    EXPECT_EQ(S(e.message), "Could not find required attribute (type).");
  }
}

TEST_F(LayoutTest, DefinitionsApplyTheGenericAttributes) {
  Define(
      "<x><control id=\"plain\"><value type=\"int\"/><items/></control>"
      "<control id=\"nohelp\" showhelp=\"0\"/>"
      "<control id=\"captioned\" caption=\"Hello\"/>"
      "<control id=\"typed\" captiontype=\"small\"/>"
      "<control id=\"full\" sizex=\"12\" sizey=\"7\" layoutratiox=\"3\" tabstop=\"0\" font=\"bold\" "
      "layoutplacement=\"right,bottom\" visible=\"0\"/>"
      "<vertical><control id=\"client\" clientlayout=\"1\"/><control id=\"laid\"/></vertical></x>");
  MControl* plain = Child("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Children.GetCount(), 0);  // "value" and "items" make nothing by themselves
  EXPECT_EQ(plain->CaptionButtons & 8, 8);
  MControl* nohelp = Child("nohelp");
  nohelp->CaptionButtons = 0x07;
  MXmlItem again;
  Parse(again, "<control showhelp=\"0\"/>");
  nohelp->LoadDefinition(again);
  EXPECT_EQ(nohelp->CaptionButtons, 0x07);
  EXPECT_EQ(S(Child("captioned")->Caption), "Hello");
  EXPECT_EQ(Child("captioned")->CaptionType, MCaptionType::Normal);
  EXPECT_EQ(Child("typed")->CaptionType, MCaptionType::Small);
  EXPECT_EQ(S(Child("typed")->Caption), "");
  MControl* full = Child("full");
  EXPECT_EQ(full->Size, MVector2DT<int>(12, 7));
  EXPECT_EQ(full->LayoutRatio.x, 3);
  EXPECT_FALSE(full->Flags.TabStop);
  EXPECT_FALSE(full->Flags.Visible);
  EXPECT_EQ(full->Font, MStdFont::Bold);
  EXPECT_EQ(full->LayoutPlacement, 10);
  MLayout* vertical = owner->Layouts[0];
  EXPECT_EQ(owner->ClientLayoutControl, Child("client"));
  ASSERT_EQ(vertical->Controls.GetCount(), 1);
  EXPECT_EQ(vertical->Controls[0], Child("laid"));

  MXmlItem bad;
  Parse(bad, "<control layoutplacement=\"x\"/>");
  try {
    full->LoadDefinition(bad);
    ADD_FAILURE() << "parsed";
  } catch (MException const& e) {
    EXPECT_EQ(S(e.message), "Invalid MAlignment identifier to parse (x).");
  }
}

TEST(MAlignmentTest, AlignedRectangles) {
  struct Case {
    char flags;
    Rect expected;
  } const cases[] = {
      {0, Rect(45, 40, 54, 59)},
      {5, Rect(0, 0, 99, 99)},
      {10, Rect(90, 80, 99, 99)},
      {MAlignment::Right | MAlignment::Top, Rect(90, 0, 99, 99)},
  };
  for (Case const& c : cases)
    EXPECT_EQ(MAlignment::GetAlignedRectIfNecessary(MSet<char>(c.flags), Rect(0, 0, 99, 99), MVector2DT<int>(10, 20)),
              c.expected)
        << int(c.flags);
}

}  // namespace
}  // namespace mlayoutstest
