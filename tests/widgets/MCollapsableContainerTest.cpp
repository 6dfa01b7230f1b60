// The collapsable container folding its content away: the window shrinks by what the content
// needed, the icon and ratios follow the direction, and a bound state char is picked up.
#include <gtest/gtest.h>

#include "gui/MLayouts.h"
#include "tests/gui/GuiTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MCollapsableContainer.h"
#include "widgets/MSplitter.h"

namespace {

using V = MVector2DT<int>;

V operator-(V a, V b) { return V(a.x - b.x, a.y - b.y); }
V operator+(V a, V b) { return V(a.x + b.x, a.y + b.y); }

// A control that can grow both ways.
class Stretchy : public MControl {
public:
  Stretchy(MControl* parent, V minimal) : MControl(parent, MString("s")) { MinimalClientSize = minimal; }
  int DetectResizability() override { return 3; }
};

class CollapsableContainerTest : public guitest::HeadlessFixture<> {
protected:
  // A window holding the container, which holds a resizable control of at least 80 x 60.
  MCollapsableContainer& Open(MSide::Enum direction = MSide::Top) {
    window.MakeWindow(nullptr, window.ID, 0, {10, 10}, {50, 50}, 0);
    window.Flags.MoveToScreenCenter = false;
    auto* c = new MCollapsableContainer(&window, MString("c"), MSide::Top, direction);
    auto* content = new Stretchy(c->Container, V(80, 60));
    (new MLayoutTop(c->Container))->Add(content);
    // The window keeps the size it is given down to its minimum, folded or not.
    window.Flags.NoResizabilityCheck = true;
    window.SetClientLayout(c);
    window.Show();
    return *c;
  }
  static void Click(MCollapsableContainer& c) {
    MOnClickParams params(c.CollapseButton, 0, 0);
    c.OnButtonClick(params);
  }

  MControl window{nullptr, MString("w")};
};

TEST_F(CollapsableContainerTest, TheWindowShrinksByTheMinimalSizeFirstAndByTheMeasuredGrowthLater) {
  MCollapsableContainer& c = Open();
  V const expanded = window.Size;
  V const minimal = window.MinimalSize;
  Click(c);
  EXPECT_EQ(c.CollapsedState.Get(), 1);
  EXPECT_FALSE(c.Container->Flags.Visible);
  EXPECT_EQ(c.ClientLayoutControl, c.CollapseButton);
  V const decrease = minimal - window.MinimalSize;
  EXPECT_GT(decrease.y, 0);
  EXPECT_EQ(window.Size, expanded - decrease);
  V const collapsed = window.Size;

  Click(c);
  EXPECT_TRUE(c.Container->Flags.Visible);
  EXPECT_EQ(c.SizeChange, window.Size - collapsed);
  // A larger window keeps its growth: the next collapse gives back exactly the measured amount.
  window.SetSize(window.Size + V(300, 400));
  window.Initialize();
  V const before = window.Size;
  // The stored change rules, not the minimal size (which here would give the same).
  c.SizeChange = V(10, 20);
  Click(c);
  EXPECT_EQ(window.Size, before - V(10, 20));
}

TEST_F(CollapsableContainerTest, TheDirectionChoosesTheIconAndTheRatioThatFolds) {
  struct Case {
    MSide::Enum direction;
    MStdIcon::Enum icon;
    V collapsedRatio;
  } const cases[] = {
      {MSide::Top, MStdIcon::Collapse, V(100, 0)},
      {MSide::Bottom, MStdIcon::Collapse, V(100, 0)},
      {MSide::Left, MStdIcon::CollapseH, V(0, 100)},
      {MSide::Right, MStdIcon::CollapseH, V(0, 100)},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(int(k.direction));
    MControl parent(nullptr, MString("p"));
    MCollapsableContainer c(&parent, MString("c"), MSide::Left, k.direction);
    EXPECT_EQ(c.ButtonCaption.Data().pictureIndex, int(k.icon));
    c.InitializeState();
    EXPECT_EQ(c.CollapsedRatio, k.collapsedRatio);
    EXPECT_EQ(c.ExpandedRatio, V(100, 100));
    c.SetCollapsedState(MTypeStorage<char, char>(char(1)));
    EXPECT_EQ(c.LayoutRatio, k.collapsedRatio);
    c.PrepareGenerateDoc();
    EXPECT_EQ(c.CollapsedState.Get(), 0);
    EXPECT_EQ(c.LayoutRatio, V(100, 100));
  }
}

TEST_F(CollapsableContainerTest, ABoundCharIsPickedUpByActualiseWithoutResizingTheWindow) {
  MCollapsableContainer& c = Open();
  char state = 0;
  c.SetCollapsedState(MTypeStorage<char, char>(&state));
  V const size = window.Size;
  state = 1;
  c.Actualise();
  EXPECT_EQ(c.AppliedState, 1);
  EXPECT_FALSE(c.Container->Flags.Visible);
  EXPECT_EQ(window.Size, size);
  state = 0;
  c.Actualise();
  EXPECT_TRUE(c.Container->Flags.Visible);
}

TEST_F(CollapsableContainerTest, InASplitterFoldingFixesItsCellAndKeepsTheRatios) {
  MControl parent(nullptr, MString("p"));
  MSplitter splitter(&parent, MString("s"));
  splitter.SetCount(V(1, 2));
  auto* c = new MCollapsableContainer(&splitter, MString("c"), MSide::Left, MSide::Top);
  splitter.SetCell(V(0, 1), c);
  c->Splitter = &splitter;
  c->Cell = V(0, 1);
  c->InitializeState();
  c->SetCollapsedState(MTypeStorage<char, char>(char(1)));
  EXPECT_FALSE(splitter.CellAt({0, 1}).resizable);
  EXPECT_FALSE(splitter.Rows[1].resizable);
  EXPECT_EQ(c->LayoutRatio, V(100, 100));
  // The row takes the folded container's minimal size.
  EXPECT_DOUBLE_EQ(splitter.Rows[1].size, 2 * c->LayoutBorder.y + c->MinimalSize.y);
  c->SetCollapsedState(MTypeStorage<char, char>(char(0)));
  EXPECT_TRUE(splitter.Rows[1].resizable);
  EXPECT_EQ(c->LayoutRatio, V(100, 100));
}

}  // namespace
