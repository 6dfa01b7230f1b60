#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "GuiTestSupport.h"
#include "draw/MBitmap.h"
#include "gui/MLayouts.h"
#include "gui/MMouseInput.h"
#include "gui/MRenderer.h"
#include "gui/MWindows.h"
#include "gui/headless/MWindowSystemHeadless.h"

namespace {

using guitest::TestLayout;
using guitest::TestStyle;

class SizeTest : public guitest::HeadlessFixture<> {};

TEST_F(SizeTest, OneAxisPlacement) {
  MControl parent(nullptr, "p");
  MControl c(&parent, "c");
  struct Case {
    int ratio, border, low, high;
    bool first, second, plastic;
    int size, position, newSize;
  } const cases[] = {
      {0, 2, 10, 109, false, true, false, 30, 10 + 68, 30},  // right: the far edge less the border
      {0, 2, 10, 109, true, false, false, 30, 12, 30},       // left: low plus the border
      {0, 2, 0, 99, false, false, false, 131, -15, 131},     // centred and wider: truncated half
      {0, 2, 0, 99, false, false, false, 30, 35, 30},        // centred: no border
      {100, 2, 0, 99, false, true, false, 30, 2, 96},        // a ratio fills the cell
      {0, 3, 0, 99, true, false, true, 30, 3, 94},           // so does a plastic control
  };
  for (Case const& k : cases) {
    c.Flags.Plastic = k.plastic;
    int size = k.size;
    EXPECT_EQ(c.LayoutItselfOneAxis(k.ratio, k.border, k.low, k.high, k.first, k.second, size), k.position);
    EXPECT_EQ(size, k.newSize);
  }
}

TEST_F(SizeTest, LayoutItselfPlacesInTheCell) {
  MControl parent(nullptr, "p");
  MControl c(&parent, "c");
  c.LayoutBorder = {2, 3};
  c.LayoutPlacement = 16;
  c.LayoutItself(MRectT<int>(10, 20, 109, 69));
  EXPECT_EQ(c.Position, MVector2DT<int>(12, 23));
  EXPECT_EQ(c.Size, MVector2DT<int>(96, 44));

  c.LayoutPlacement = 2 | 8;  // right, bottom
  c.LayoutRatio = {0, 0};
  c.Size = {30, 10};
  c.LayoutItself(MRectT<int>(10, 20, 109, 69));
  EXPECT_EQ(c.Position, MVector2DT<int>(10 + 68, 20 + 50 - 3 - 10));
  EXPECT_EQ(c.TotalPosition, c.Position);  // the parent's client area starts at (0, 0) and (0, 0)

  // A collapsed control keeps its own height.
  c.Flags.Collapsed = true;
  c.CollapsedSize = {0, 8};
  c.LayoutRatio = {0, 100};
  c.LayoutItself(MRectT<int>(0, 0, 99, 99));
  EXPECT_EQ(c.Size.y, 10);
}

TEST_F(SizeTest, InitializeControlGivesEachKindOfChildItsVisibleRectangle) {
  MControl w(nullptr, "w");
  w.Size = {200, 100};
  auto* strip = new TestLayout(&w, 0, 0, 0, 0);
  strip->take = 20;
  auto* overlay = new MControl(&w, "overlay");
  overlay->Flags.Overlay = true;
  overlay->Position = {190, 0};
  overlay->Size = {30, 30};
  auto* client = new MControl(&w, "client");
  client->LayoutPlacement = 16;
  w.SetClientLayout(client);
  w.Flags.WindowInitialized = true;
  w.InitializeAllControls();

  EXPECT_EQ(w.VisibleRect, MRectT<int>(0, 0, 199, 99));
  EXPECT_EQ(w.FullClientRect, MRectT<int>(0, 0, 199, 99));
  EXPECT_EQ(w.ClientRect, MRectT<int>(0, 20, 199, 99));
  EXPECT_EQ(w.ControlRect, MRectT<int>(0, 20, 199, 99));
  EXPECT_EQ(overlay->VisibleRect, MRectT<int>(0, 0, 9, 29));
  EXPECT_EQ(client->Position, MVector2DT<int>(0, 20));
  EXPECT_EQ(client->VisibleRect, MRectT<int>(0, 0, 199, 79));
  EXPECT_EQ(client->TotalPosition, MVector2DT<int>(0, 20));

  // Another child is cut by the client rectangle the layouts left.
  MControl other(nullptr, "other-window");
  other.Size = {200, 100};
  auto* child = new MControl(&other, "child");
  child->Position = {180, 60};
  child->Size = {40, 40};
  other.Flags.WindowInitialized = true;
  other.InitializeAllControls();
  EXPECT_EQ(child->VisibleRect, MRectT<int>(0, 0, 19, 39));
  EXPECT_TRUE(child->Flags.StyleInitialized);

  // A control a side layout placed lies outside the remainder the layouts leave: it is cut by
  // the whole client area only (a button row at the bottom stays visible and clickable).
  MControl third(nullptr, "third-window");
  third.Size = {200, 100};
  auto* bottom = new MLayoutBottom(&third);
  auto* row = new MControl(&third, "row");
  row->Size = row->MinimalSize = {200, 24};
  row->LayoutRatio = {100, 0};
  bottom->Add(row);
  third.Flags.WindowInitialized = true;
  third.InitializeAllControls();
  EXPECT_LT(third.ClientRect.bottom, row->Position.y);
  EXPECT_EQ(row->VisibleRect, MRectT<int>(0, 0, row->Size.x - 1, row->Size.y - 1));
}

// A free child is placed in the client rectangle the layouts leave: its rectangle in the parent,
// its visible part and the parent's repaint reaching it all count from there.
TEST_F(SizeTest, AFreeChildBelowALayoutStripLiesInTheClientRectangle) {
  MControl w(nullptr, "w");
  w.Size = {200, 100};
  auto* strip = new TestLayout(&w, 0, 0, 0, 0);
  strip->take = 20;
  auto* child = new MControl(&w, "child");
  child->Position = {10, 5};
  child->Size = {30, 10};
  w.Flags.WindowInitialized = true;
  w.InitializeAllControls();
  EXPECT_EQ(child->GetRect(), MRectT<int>(10, 25, 39, 34));
  EXPECT_EQ(child->VisibleRect, MRectT<int>(0, 0, 29, 9));
  EXPECT_EQ(child->TotalPosition, MVector2DT<int>(10, 25));

  // A repaint of the parent where the child stands reaches the child, in its own coordinates.
  MControlPaintPeer::RepaintRect(*child) = MRectT<int>(0, 0, -1, -1);
  w.AcquireRepaintRectangle(nullptr);
  MRectT<int> part(0, 30, 199, 40);
  w.AcquireRepaintRectangle(&part);
  EXPECT_EQ(MControlPaintPeer::AcquiredRepaintRect(*child), MRectT<int>(0, 5, 29, 9));
}

TEST_F(SizeTest, RepaintMarks) {
  MControl c(nullptr, "c");
  struct Case {
    MRectT<int> repaint, rect, result;
    int answer;
  } const cases[] = {
      {{0, 0, 9, 9}, {2, 2, 5, 5}, {0, 0, 9, 9}, 0},        // inside: nothing changes
      {{0, 0, 9, 9}, {5, 5, 20, 12}, {0, 0, 20, 12}, 1},    // united
      {{0, 0, -1, -1}, {5, 5, 20, 12}, {5, 5, 20, 12}, 1},  // empty: taken as it is
      {{0, 0, 9, 9}, {30, 30, 20, 20}, {0, 0, 9, 9}, 1},    // an empty rectangle only sets the mark
  };
  for (auto const& k : cases) {
    MControlPaintPeer::RepaintRect(c) = k.repaint;
    MControlPaintPeer::RepaintPending(c) = 0;
    EXPECT_EQ(MRenderer::MarkRepaintRect(c, k.rect), k.answer);
    EXPECT_EQ(MControlPaintPeer::RepaintRect(c), k.result);
    EXPECT_EQ(MControlPaintPeer::RepaintPending(c), k.answer);
  }
}

TEST_F(SizeTest, MinimalSizes) {
  struct Case {
    char const* name;
    std::function<void(MControl&)> setUp;
    MVector2DT<int> minimal;
  } const cases[] = {
      {"configured client size in standard units",
       [](MControl& c) {
         c.MinimalClientSize = {30, 20};
       },
       {60, 40}},
      {"layouts add used and inner sizes", [](MControl& c) { new TestLayout(&c, 10, 5, 30, 20); }, {40, 25}},
      {"slack is taken back when nothing is inside",
       [](MControl& c) { (new TestLayout(&c, 10, 10, 0, 0))->slack = 2; },
       {6, 6}},
      {"a collapsed client-layout child counts by its collapsed size",
       [](MControl& c) {
         auto* child = new MControl(&c, "child");
         child->Flags.Collapsed = true;
         child->LayoutBorder = {2, 3};
         c.SetClientLayout(child);
       },
       {44, 16}},
      {"free children count by their extent",
       [](MControl& c) {
         auto* child = new MControl(&c, "child");
         child->Position = {5, 7};
         child->Size = {20, 30};
         child->Flags.AutoDefaultSize = false;
       },
       {25, 37}},
      {"a child a layout placed counts through that layout only, not by where the last layout put it",
       [](MControl& c) {
         auto* child = new MControl(&c, "child");
         child->Position = {5, 7};
         child->Size = {200, 300};
         child->Flags.AutoDefaultSize = false;
         (new TestLayout(&c, 10, 5, 30, 20))->Add(child);
       },
       {40, 25}},
      {"the stored minimum is kept on request",
       [](MControl& c) {
         c.MinimalClientSize = {30, 20};
         c.MinimalSize = {77, 55};
         c.Flags.KeepMinimalSize = true;
       },
       {77, 55}},
  };
  for (auto const& k : cases) {
    MControl parent(nullptr, "parent");
    auto* c = new MControl(&parent, "c");
    k.setUp(*c);
    c->DetectMinimalSize();
    EXPECT_EQ(c->MinimalSize, k.minimal) << k.name;
  }
}

TEST_F(SizeTest, ATopLevelAxisThatCannotResizeKeepsItsMinimum) {
  MControl w(nullptr, "w");
  w.MinimalClientSize = {30, 20};
  new TestLayout(&w, 0, 0, 0, 0, 1);  // resizable in width only
  w.Size = {500, 500};
  w.DetectMinimalSize();
  EXPECT_EQ(w.MinimalSize, MVector2DT<int>(60, 40));
  EXPECT_EQ(w.Size, MVector2DT<int>(500, 40));

  w.Flags.NoResizabilityCheck = true;
  w.Size = {500, 500};
  w.DetectMinimalSize();
  EXPECT_EQ(w.Size, MVector2DT<int>(500, 500));
}

TEST_F(SizeTest, AdaptSizeNeverShrinks) {
  MControl parent(nullptr, "p");
  auto* c = new MControl(&parent, "c");
  new TestLayout(c, 10, 10, 40, 30);
  c->Size = {300, 200};
  c->AdaptSize();
  EXPECT_EQ(c->Size, MVector2DT<int>(300, 200));
  EXPECT_EQ(c->MinimalSize, MVector2DT<int>(50, 40));
  c->Size = {20, 20};
  c->AdaptSize();
  EXPECT_EQ(c->Size, MVector2DT<int>(50, 40));
}

TEST_F(SizeTest, ScreenPlacementOnTheDefaultWorkArea) {
  MWindow w(nullptr, "w", "W", 0);
  auto* record = MWindowSystemHeadless::GetRecord(w);
  w.Size = {200, 100};
  w.MoveToScreenCenter();
  EXPECT_EQ(record->Position, MVector2DT<int>(619, 399));
  w.Size = {2000, 100};
  w.MoveToScreenCenter();
  EXPECT_EQ(record->Position, MVector2DT<int>(0, 399));

  w.Position = {100, 100};
  w.Size = {2000, 1000};
  w.UpdateSystemWindowPositionAndSize();
  EXPECT_EQ(system.GetPositionAndSize(w), MRectT<int>(0, 0, 1439, 899));
  EXPECT_EQ(w.Size, MVector2DT<int>(1440, 900));

  w.Position = {1000, 800};
  w.Size = {800, 300};
  w.UpdateSystemWindowPositionAndSize();
  EXPECT_EQ(system.GetPositionAndSize(w), MRectT<int>(1000, 800, 1799, 1099));
}

// A shown window that its own content grows (a collapsed section expanding) on a 1024 x 768 work
// area: past the work area's right or bottom edge it moves left or up just enough to stay inside;
// one that still fits, or that did not grow on the axis where it lies off the area, stays where it
// was put; one larger than the work area takes the whole area.
TEST_F(SizeTest, AWindowThatGrowsByItselfStaysInsideTheWorkArea) {
  MRectT<int> const area(0, 0, 1023, 767);
  system.SetWorkArea(area);
  struct Case {
    char const* name;
    MVector2DT<int> at, base, expanded;
    MRectT<int> placed;
  } const cases[] = {
      {"grows past the bottom", {207, 252}, {608, 262}, {637, 517}, {207, 251, 843, 767}},
      {"grows past the right edge", {700, 100}, {300, 200}, {400, 250}, {624, 100, 1023, 349}},
      {"grows and still fits", {100, 100}, {300, 200}, {400, 300}, {100, 100, 499, 399}},
      {"lies off the bottom, grows only wider", {100, 700}, {300, 200}, {400, 150}, {100, 700, 499, 899}},
      {"grows larger than the work area", {207, 252}, {608, 262}, {1200, 900}, {0, 0, 1023, 767}},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.name);
    MWindow w(nullptr, "w", "W", 0);
    w.Flags.AutoSaveState = false;
    w.Flags.MoveToScreenCenter = false;
    auto* base = new MControl(&w, "base");
    base->Size = k.base;
    auto* section = new MControl(&w, "section");
    section->Size = k.expanded;
    section->SetCollapsed(1);
    w.SetWindowPosition(k.at);
    w.Show();
    ASSERT_EQ(system.GetPositionAndSize(w), MRectT<int>(k.at.x, k.at.y, k.at.x + k.base.x - 1, k.at.y + k.base.y - 1));

    section->SetCollapsed(0);
    EXPECT_EQ(system.GetPositionAndSize(w), k.placed);
    // Laid out again at its new size, it stays where it now is.
    w.Flags.LayoutValid = false;
    w.Initialize();
    EXPECT_EQ(system.GetPositionAndSize(w), k.placed);
  }
}

// The user's own placement stands: a window he drags partly off the work area, or sizes past its
// bottom edge, is not moved back, and neither is one a caller places there.
TEST_F(SizeTest, AWindowTheUserPlacesOrSizesIsNotMoved) {
  system.SetWorkArea(MRectT<int>(0, 0, 1023, 767));
  MWindow w(nullptr, "w", "W", 0);
  w.Flags.AutoSaveState = false;
  w.Flags.MoveToScreenCenter = false;
  (new MControl(&w, "base"))->Size = {300, 200};
  w.SetWindowPosition({100, 400});
  w.Show();

  w.StartMove({10, 5});
  w.ProcessMouseMoveForResizeMove({10, 305});
  w.FinishResizeMove({10, 305});
  EXPECT_EQ(system.GetPositionAndSize(w), MRectT<int>(100, 700, 399, 899));
  w.Flags.LayoutValid = false;
  w.Initialize();
  EXPECT_EQ(system.GetPositionAndSize(w), MRectT<int>(100, 700, 399, 899));

  w.SetWindowPosition({100, 400});
  w.Flags.ResizableY = true;
  w.StartResize({150, 199}, MSet<char>(0x08));
  w.ProcessMouseMoveForResizeMove({150, 450});
  w.FinishResizeMove({150, 450});
  EXPECT_EQ(system.GetPositionAndSize(w), MRectT<int>(100, 400, 399, 849));

  w.SetWindowPositionAndSize(MRectT<int>(900, 100, 1299, 399));
  EXPECT_EQ(system.GetPositionAndSize(w), MRectT<int>(900, 100, 1299, 399));
}

// A window whose layout grows it to hold its children's heights below a 20-pixel caption.
class GrowingWindow : public MControl {
public:
  using MControl::MControl;
  void InitializeControl() override {
    int needed = 20;
    for (int i = 0; i < Children.GetCount(); ++i) needed += Children[i]->GetSizeInUse().y;
    if (needed > Size.y) Size.y = needed;
    MControl::InitializeControl();
  }
};

TEST_F(SizeTest, CollapsingShrinksTheWindowOnlyAfterExpandingGrewIt) {
  for (bool userShrinks : {true, false}) {
    GrowingWindow w(nullptr, "w");
    w.Size = {200, 0};
    auto* panel = new MControl(&w, "panel");
    panel->Size = {200, 100};
    panel->Flags.ShrinkWindowOnCollapse = false;
    w.Flags.AutoDetectMinimalSize = false;  // the window's own InitializeControl sizes it
    w.Flags.WindowInitialized = true;
    w.Initialize();
    ASSERT_EQ(w.Size.y, 120);

    panel->SetCollapsed(1);
    EXPECT_EQ(w.Size.y, 120) << "the first collapse never shrinks";
    if (userShrinks) w.Size.y = 30;
    panel->SetCollapsed(0);
    EXPECT_EQ(w.Size.y, 120);
    EXPECT_EQ(panel->Flags.ShrinkWindowOnCollapse, userShrinks);
    panel->SetCollapsed(1);
    EXPECT_EQ(w.Size.y, userShrinks ? 30 : 120);
  }
}

TEST_F(SizeTest, InteractiveResize) {
  MControl w(nullptr, "w");
  w.Position = {100, 50};
  w.Size = {400, 300};
  w.MinimalSize = {200, 100};
  // Dragging the left edge to 10 pixels from the right edge keeps the minimal width and the
  // right edge.
  w.ResizeMode = 0x01;
  w.ActualiseResizingPos({390, 10});
  EXPECT_EQ(w.ResizePosition.x, 300);
  EXPECT_EQ(w.ResizeSize.x, 200);
  EXPECT_EQ(w.ResizePosition.x + w.ResizeSize.x, 100 + 400);
  // Only horizontally resizable: the height is always the minimal one.
  w.Flags.ResizableY = false;
  w.ResizeMode = 0x02 | 0x08;
  w.ActualiseResizingPos({350, 280});
  EXPECT_EQ(w.ResizeSize, MVector2DT<int>(350, 100));
  EXPECT_EQ(w.ResizePosition, MVector2DT<int>(100, 50));

  w.AcceptResize({0, 50});
  EXPECT_EQ(w.Size, w.MinimalSize);
  w.AcceptResize({150, 500});
  EXPECT_EQ(w.Size, MVector2DT<int>(200, 500));
}

TEST_F(SizeTest, MovingAndLiveResizingFollowThePointer) {
  MWindow w(nullptr, "w", "W", 0);
  system.SetPositionAndSize(w, MRectT<int>(100, 50, 499, 349));
  w.Size = {400, 300};
  w.MinimalSize = {200, 100};

  w.StartMove({10, 5});
  EXPECT_TRUE(w.Flags.Moving && w.Flags.ResizingOrMoving);
  EXPECT_EQ(w.Position, MVector2DT<int>(100, 50));  // read back from the window system
  EXPECT_EQ(w.ProcessMouseMoveForResizeMove({30, 25}), 1);
  EXPECT_EQ(system.GetPositionAndSize(w).left, 120);
  EXPECT_EQ(system.GetPositionAndSize(w).top, 70);
  EXPECT_EQ(w.FinishResizeMove({30, 25}), 1);
  EXPECT_FALSE(w.Flags.Moving || w.Flags.ResizingOrMoving);
  EXPECT_EQ(w.ProcessMouseMoveForResizeMove({0, 0}), 0);

  w.StartResize({399, 150}, MSet<char>(0x02));
  EXPECT_EQ(w.ProcessMouseMoveForResizeMove({450, 150}), 1);  // the window system resizes live
  EXPECT_EQ(w.Size, MVector2DT<int>(450, 300));
  EXPECT_EQ(system.GetPositionAndSize(w), MRectT<int>(120, 70, 569, 369));
  EXPECT_EQ(w.FinishResizeMove({100, 150}), 1);
  EXPECT_EQ(w.Size, MVector2DT<int>(200, 300));
  EXPECT_EQ(w.ResizeMode, 0);
}

// The same through the input road: the press picks the body or the border, the moves after it
// move or resize the window, and moves without a press leave it where it is.
TEST_F(SizeTest, APressOnTheBodyOrTheBorderMovesOrResizesWithThePointer) {
  struct Case {
    char const* what;
    MVector2DT<int> press, to;
    MRectT<int> placed;  // after the move with the button held, and after the release
  } const cases[] = {
      {"the body", {200, 150}, {230, 170}, {130, 70, 529, 369}},
      {"the right border", {399, 150}, {450, 150}, {100, 50, 549, 349}},
      {"the bottom border", {200, 299}, {200, 340}, {100, 50, 499, 389}},
  };
  using K = MMouseInput;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    MWindow w(nullptr, "w", "W", 0);
    system.SetPositionAndSize(w, MRectT<int>(100, 50, 499, 349));
    w.Size = {400, 300};
    w.MinimalSize = {200, 100};
    w.Flags.MoveByCaptionOnly = false;  // the body moves it
    MDispatchMouseInput(w, K{K::Move, 0, false, 0, c.to.x, c.to.y, 0});
    EXPECT_EQ(system.GetPositionAndSize(w), MRectT<int>(100, 50, 499, 349));
    MDispatchMouseInput(w, K{K::Press, 0, false, 0x01, c.press.x, c.press.y, 0});
    EXPECT_TRUE(w.Flags.ResizingOrMoving);
    MDispatchMouseInput(w, K{K::Move, 0, false, 0x01, c.to.x, c.to.y, 0});
    EXPECT_EQ(system.GetPositionAndSize(w), c.placed);  // while the button is held
    MDispatchMouseInput(w, K{K::Release, 0, false, 0, c.to.x, c.to.y, 0});
    EXPECT_FALSE(w.Flags.ResizingOrMoving);
    EXPECT_EQ(system.GetPositionAndSize(w), c.placed);
    MEventProcessor::Global.ExecuteEvents();
  }
}

// Text of a fixed area: its height at a width, and its width at a height, round up.
class Text : public MControl {
public:
  using MControl::MControl;
  int GetPlasticClientSize(char, int size) override {
    if (size < 1) size = 1;
    ++asked;
    plasticDuringCalls = plasticDuringCalls && Flags.Plastic;
    return (area + size - 1) / size;
  }
  void GetMinimalClientAreaSize(int& width, int&) override { width = std::max(width, 40); }
  int area = 60000;
  int asked = 0;
  bool plasticDuringCalls = true;
};

TEST_F(SizeTest, PlasticSizesFollowTheScreensShape) {
  MWindow w(nullptr, "w", "W", 0);
  auto* text = new Text(&w, "text");
  style.border = 5;
  // GetPlasticSize converts through the style's borders on both ends.
  EXPECT_EQ(text->GetPlasticSize(0, 310), (60000 + 299) / 300 + 10);
  text->plasticDuringCalls = true;
  int width = 0, height = 0;
  text->PlasticAdaptSize(width, height);
  EXPECT_TRUE(text->plasticDuringCalls);
  EXPECT_FALSE(text->Flags.Plastic);
  // Worked by hand: narrow end (40, 1500), wide end (1429, 42) for the client width 1430 that
  // fills the 1440-pixel screen, target 1.6; four halving steps leave the wide end at (690, 87).
  EXPECT_EQ(width, 690);
  EXPECT_EQ(height, 87);
  int wider = 800, taller = 100;
  text->PlasticAdaptSize(wider, taller);  // never below what was asked
  EXPECT_GE(wider, 800);
  EXPECT_GE(taller, 100);
}

TEST_F(SizeTest, ResizePoints) {
  MControl w(nullptr, "w");
  w.Size = {400, 300};
  w.ResizeBorder = 4;
  struct Case {
    MVector2DT<int> p;
    int edges;
  } const cases[] = {
      {{2, 50}, 0x01}, {{10, 10}, 0x05}, {{200, 150}, 0}, {{398, 150}, 0x02}, {{200, 297}, 0x08}, {{390, 290}, 0x0a},
  };
  for (auto const& k : cases) EXPECT_EQ(w.IsResizePoint(k.p), k.edges) << k.p.x << "," << k.p.y;
  w.Flags.FixedPosition = true;
  EXPECT_EQ(w.IsResizePoint({2, 50}), 0);
  EXPECT_EQ(w.IsResizePoint({10, 10}), 0);
  EXPECT_EQ(w.IsResizePoint({390, 290}), 0x0a);
  w.Flags.FixedPosition = false;

  MBitmap background;
  w.BackgroundBitmap = &background;
  EXPECT_EQ(w.IsResizePoint({2, 50}), 0);
  w.BackgroundBitmap = nullptr;
  w.Flags.Collapsed = true;
  EXPECT_EQ(w.IsResizePoint({2, 50}), 0);
  w.Flags.Collapsed = false;
  // A child under the point keeps the border for itself.
  auto* child = new MControl(&w, "child");
  child->VisibleRect = MRectT<int>(0, 0, 9, 99);
  child->Size = {10, 100};
  EXPECT_EQ(w.IsResizePoint({2, 50}), 0);
}

}  // namespace
