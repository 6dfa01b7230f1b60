#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "core/MSynchronizationObject.h"
#include "draw/MBitmap.h"
#include "draw/MDrawer.h"
#include "draw/MDrawerToMBitmap.h"
#include "gui/MBitmapReserve.h"
#include "gui/MControl.h"
#include "gui/MControlInvalidator.h"
#include "gui/MRenderer.h"
#include "gui/MWindows.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "tests/support/MBitmapTestUtil.h"
#include "tests/support/MChildProcess.h"

namespace mpaintingtest {
namespace {

using Rect = MRectT<int>;

std::string S(MString const& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text[i].code));
  return out;
}

// Paints each control over its whole area in its own colour (controls without a colour paint
// nothing) and logs the order in which controls paint.
class PaintingStyle : public guitest::TestStyle {
public:
  bool PaintBackground(MControl& c, MDrawer& drawer) override {
    order.push_back(S(c.ID));
    auto it = colours.find(&c);
    if (it != colours.end()) drawer.FillRectangle(Rect(0, 0, 10000, 10000), it->second, MColorOp::Copy);
    invertedWhilePainting = c.Inverted;
    c.Inverted = !c.Inverted;  // painting a part in the other state
    return true;
  }
  void PreparePainting(MControl& c) override {
    if (invert) c.Inverted = true;
  }
  bool invert = false;
  bool invertedWhilePainting = false;
  std::map<MControl*, MColor> colours;
  std::vector<std::string> order;
};

MColor const Red(255, 0, 0), Green(0, 255, 0), Blue(0, 0, 255), White(255, 255, 255), Grey(128, 128, 128);

class PaintingTest : public guitest::HeadlessFixture<PaintingStyle> {
protected:
  PaintingTest() {
    MakeWindow(window, 200, 100);
    window.Renderer->Initialize(windows);
  }

  // Makes the control a headless system window of the size, painted through a bitmap renderer.
  void MakeWindow(MControl& w, int width, int height) {
    w.ControlType = MControlType::Window;
    w.Size = MVector2DT<int>(width, height);
    w.VisibleRect = Rect(0, 0, width - 1, height - 1);
    system.CreateWindowControl(w, w.ID, 0, {0, 0}, w.Size, 0);
    w.Flags.HasSystemWindow = true;
    w.Flags.WindowInitialized = true;
    w.Renderer = new MRenderer_MBitmap(0, 1);
  }

  // Places a control at (x, y) in its parent with the given size; visible where its parent is.
  static void Place(MControl& c, int x, int y, int w, int h) {
    c.Position = MVector2DT<int>(x, y);
    c.Size = MVector2DT<int>(w, h);
    c.TotalPosition = MVector2DT<int>(c.Parent->TotalPosition.x + x, c.Parent->TotalPosition.y + y);
    Rect const& pv = c.Parent->VisibleRect;
    c.VisibleRect = Rect(std::max(0, pv.left - x), std::max(0, pv.top - y), std::min(w - 1, pv.right - x),
                         std::min(h - 1, pv.bottom - y));
  }

  MBitmap& Pixels() { return MWindowSystemHeadless::GetRecord(window)->Bitmap; }
  MColor At(int x, int y) { return Pixels().GetRow(y)[x]; }
  // The tick's hand-over and the platform's paint.
  void Repaint() {
    window.PerformInvalidate();
    system.Update(window);
  }

  MControl window{nullptr, "w"};
};

TEST_F(PaintingTest, MarksMergeIntoTheWindowDirtyRectangle) {
  MControl child(&window, "c");
  Place(child, 20, 30, 100, 60);
  child.VisibleRect = Rect(-1000, -1000, 1000, 1000);

  child.Invalidate(Rect(0, 0, 9, 9));
  EXPECT_EQ(MControlPaintPeer::DirtyRect(window), Rect(20, 30, 30, 40));
  EXPECT_EQ(MControlPaintPeer::RepaintRect(child), Rect(0, 0, 9, 9));
  EXPECT_TRUE(MControlPaintPeer::RepaintPending(child));

  struct Case {
    char const* name;
    char pending;
    Rect dirty;
    std::vector<Rect> marks;  // on the window itself
    Rect expected;
  };
  Case const cases[] = {
      {"two points", 0, Rect(0, 0, -1, -1), {Rect(0, 0, 0, 0), Rect(50, 50, 50, 50)}, Rect(0, 0, 51, 51)},
      {"flagged empty takes the next", 1, Rect(0, 0, -1, -1), {Rect(3, 4, 5, 6)}, Rect(3, 4, 6, 7)},
      // (10, 10, 5, 5) is still empty one pixel wider.
      {"flagged non-empty ignores an empty", 1, Rect(1, 1, 2, 2), {Rect(10, 10, 5, 5)}, Rect(1, 1, 2, 2)},
      {"unflagged forgets the old", 0, Rect(1, 1, 2, 2), {Rect(10, 10, 11, 11)}, Rect(10, 10, 12, 12)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    MControlPaintPeer::DirtyPending(window) = c.pending;
    MControlPaintPeer::DirtyRect(window) = c.dirty;
    for (Rect const& r : c.marks) window.Invalidate(r);
    EXPECT_EQ(MControlPaintPeer::DirtyRect(window), c.expected);
    EXPECT_TRUE(MControlPaintPeer::DirtyPending(window));
  }

  // Nothing is marked before the window exists and has been laid out once, nor when hidden.
  for (int step = 0; step < 3; ++step) {
    MControlPaintPeer::DirtyPending(window) = 0;
    MControlPaintPeer::DirtyRect(window) = Rect(0, 0, -1, -1);
    MControlPaintPeer::RepaintRect(child) = Rect(0, 0, -1, -1);
    window.Flags.HasSystemWindow = step != 0;
    window.Flags.WindowInitialized = step != 1;
    child.Flags.Visible = step != 2;
    child.Invalidate(Rect(0, 0, 5, 5));
    EXPECT_FALSE(MControlPaintPeer::DirtyPending(window)) << step;
    EXPECT_EQ(MControlPaintPeer::RepaintRect(child), Rect(0, 0, -1, -1)) << step;
  }
}

TEST_F(PaintingTest, TheTickHandsTheDirtyRectangleToThePlatformOnce) {
  window.Invalidate(Rect(10, 10, 19, 19));
  window.PerformInvalidate();
  auto* record = MWindowSystemHeadless::GetRecord(window);
  EXPECT_EQ(record->Damage, Rect(10, 10, 20, 20));
  EXPECT_FALSE(MControlPaintPeer::DirtyPending(window));
  EXPECT_EQ(MControlPaintPeer::DirtyRect(window), Rect(0, 0, -1, -1));
  record->Damage = Rect(0, 0, -1, -1);
  window.PerformInvalidate();
  EXPECT_EQ(record->Damage, Rect(0, 0, -1, -1));
}

TEST_F(PaintingTest, FirstPaintAndResizePaintTheWholeWindow) {
  style.colours[&window] = Red;
  system.PaintWindow(window, Rect(0, 0, 0, 0));
  auto* record = MWindowSystemHeadless::GetRecord(window);
  EXPECT_EQ(record->Presented, Rect(0, 0, 199, 99));
  EXPECT_EQ(At(0, 0), Red);
  EXPECT_EQ(At(199, 99), Red);

  // Later paints present what was asked and paint only the marks.
  style.colours[&window] = Green;
  window.Invalidate(Rect(0, 0, 9, 9));
  system.PaintWindow(window, Rect(0, 0, 10, 10));
  EXPECT_EQ(record->Presented, Rect(0, 0, 10, 10));
  EXPECT_EQ(At(9, 9), Green);
  EXPECT_EQ(At(10, 10), Red);

  system.SetPositionAndSize(window, Rect(0, 0, 119, 59));
  window.Size = MVector2DT<int>(120, 60);
  window.VisibleRect = Rect(0, 0, 119, 59);
  style.colours[&window] = Blue;
  system.PaintWindow(window, Rect(5, 5, 6, 6));
  EXPECT_EQ(record->Presented, Rect(0, 0, 119, 59));
  EXPECT_EQ(Pixels().GetWidth(), 120);
  EXPECT_EQ(At(119, 59), Blue);

  MBitmap shot;
  ASSERT_TRUE(system.GetScreenshot(window, shot));
  ASSERT_EQ(shot.GetWidth(), 120);
  ASSERT_EQ(shot.GetHeight(), 60);
  for (int y = 0; y < 60; y += 7) {
    for (int x = 0; x < 120; x += 7) ASSERT_EQ(shot.GetRow(y)[x].alpha, 255);
  }
}

// The window system chooses the drawer for the paint and hands it down: each renderer paints into
// the drawer it is handed, never into one it looks up, and the window's own bitmap stays as it was.
TEST_F(PaintingTest, ThePaintDrawsIntoTheDrawerItIsHanded) {
  MControl child(&window, "c");
  Place(child, 20, 10, 30, 40);
  style.colours = {{&window, Grey}, {&child, Red}};
  system.PaintWindow(window, Rect(0, 0, 199, 99));
  ASSERT_EQ(At(25, 15), Red);

  struct Case {
    char const* name;
    MRenderer* renderer;
  } const cases[] = {{"bitmaps", new MRenderer_MBitmap(0, 1)}, {"to the window", new MRenderer_ToWindow()}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    delete window.Renderer;
    window.Renderer = c.renderer;
    window.Renderer->Initialize(windows);
    style.colours = {{&window, Blue}, {&child, Green}};
    MBitmap target(MVector2DT<int>(200, 100));
    target.FillRectangleFast(Rect(0, 0, 199, 99), White);
    MDrawerToMBitmap drawer;
    drawer.targetBitmap = &target;
    drawer.drawerFlag = 1;
    window.InvalidateControl();
    window.PerformPaintDispatch(drawer);
    EXPECT_EQ(target.GetRow(5)[5], Blue);
    EXPECT_EQ(target.GetRow(15)[25], Green);
    EXPECT_EQ(target.GetRow(49)[49], Green);
    EXPECT_EQ(target.GetRow(50)[50], Blue);
    EXPECT_EQ(At(25, 15), Red);
    EXPECT_EQ(At(5, 5), Grey);
  }
}

// A drawer to measure with answers the control's style whatever paints the window, and none is
// made for a control without a style.
TEST_F(PaintingTest, MeasuringDrawersAnswerTheControlsStyle) {
  MControl child(&window, "c");
  struct Case {
    char const* name;
    MRenderer* renderer;
  } const cases[] = {{"bitmaps", new MRenderer_MBitmap(0, 1)}, {"to the window", new MRenderer_ToWindow()},
                     {"no renderer", nullptr}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    delete window.Renderer;
    window.Renderer = c.renderer;
    std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(child);
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->GetMetrics(MStyleMetrics::Enum(0)), 4);
    EXPECT_EQ(drawer->ConvertStandardX(10), 20);
    EXPECT_EQ(drawer->GetWidth(), 0) << "it draws nowhere";
  }
  windows.DefaultStyle = nullptr;
  EXPECT_EQ(MRenderer::DrawerForMeasuring(child), nullptr);
  windows.DefaultStyle = &style;
}

TEST_F(PaintingTest, AcquiringGivesChildrenTheirMarksAndTheirShareOfTheParent) {
  MControl left(&window, "left"), right(&window, "right");
  Place(left, 0, 0, 100, 100);
  Place(right, 100, 0, 100, 100);
  MControl inner(&right, "inner");
  Place(inner, 10, 10, 20, 20);
  style.colours = {{&window, Grey}, {&left, Red}, {&right, Green}, {&inner, Blue}};
  system.PaintWindow(window, Rect(0, 0, 199, 99));
  EXPECT_EQ(At(50, 50), Red);
  EXPECT_EQ(At(115, 15), Blue);
  EXPECT_EQ(At(150, 50), Green);

  // The parent's paint covers only the left child: the right child paints its own mark only.
  style.colours = {{&window, White}, {&left, White}, {&right, White}, {&inner, White}};
  window.Invalidate(Rect(0, 0, 49, 49));
  right.Invalidate(Rect(80, 80, 89, 89));
  style.order.clear();
  Repaint();
  EXPECT_EQ(style.order, (std::vector<std::string>{"w", "left", "right"}));
  EXPECT_EQ(At(10, 10), White);
  EXPECT_EQ(At(60, 60), Red);
  EXPECT_EQ(At(185, 85), White);
  EXPECT_EQ(At(115, 15), Blue);
  EXPECT_EQ(At(150, 50), Green);

  // A hidden child loses its marks; its descendants keep theirs until it shows again.
  inner.Invalidate(Rect(0, 0, 4, 4));
  right.Invalidate(Rect(50, 50, 59, 59));
  right.Flags.Visible = false;
  window.AcquireRepaintRectangle(nullptr);
  EXPECT_FALSE(MControlPaintPeer::RepaintPending(right));
  EXPECT_EQ(MControlPaintPeer::RepaintRect(right), Rect(0, 0, -1, -1));
  EXPECT_TRUE(MControlPaintPeer::RepaintPending(inner));
  right.Flags.Visible = true;
  style.order.clear();
  system.PaintWindow(window, Rect(0, 0, 199, 99));
  EXPECT_EQ(style.order, (std::vector<std::string>{"inner"}));
  EXPECT_EQ(At(112, 12), White);
  EXPECT_EQ(At(160, 60), Green);
}

TEST_F(PaintingTest, LaterSiblingsPaintOverEarlierOnes) {
  MControl first(&window, "first"), second(&window, "second");
  Place(first, 0, 0, 60, 60);
  Place(second, 40, 40, 60, 60);
  style.colours = {{&window, Grey}, {&first, Red}, {&second, Green}};
  system.PaintWindow(window, Rect(0, 0, 199, 99));
  EXPECT_EQ(style.order, (std::vector<std::string>{"w", "first", "second"}));
  EXPECT_EQ(At(50, 50), Green);
  EXPECT_EQ(At(30, 30), Red);
  EXPECT_EQ(At(150, 10), Grey);
}

// Controls nested thousands deep, each as large as the window: only the top levels keep bitmaps
// of their own (memory capped in the child), and a deep control repainted alone still shows
// what lies above and beneath it.
TEST_F(PaintingTest, DeeplyNestedControlsShareTheBitmapsOfTheTopLevels) {
  auto check = [this]() -> std::string {
    std::vector<MControl*> chain;
    MControl* parent = &window;
    for (int i = 0; i < 2000; ++i) {
      chain.push_back(new MControl(parent, i == 1500 ? "middle" : "c"));
      Place(*chain.back(), 0, 0, 200, 100);
      parent = chain.back();
    }
    MControl* innermost = new MControl(parent, "innermost");
    Place(*innermost, 50, 50, 10, 10);
    style.colours = {{&window, Grey}, {chain[1500], Green}, {innermost, Blue}};
    system.PaintWindow(window, Rect(0, 0, 199, 99));
    if (At(5, 5) != Green || At(55, 55) != Blue) return "first paint";
    style.colours[chain[1500]] = Red;
    chain[1500]->Invalidate(Rect(0, 0, 99, 99));
    Repaint();
    if (At(5, 5) != Red || At(150, 5) != Green) return "the middle control's repaint";
    if (At(55, 55) != Blue) return "what lies above the middle control";
    return "";
  };
  EXPECT_EQ(MAddressSpaceCapWorks ? MRunWithAddressSpaceCap(std::size_t(48) << 20, check) : MRunInChild(check), "");
}

TEST_F(PaintingTest, FullRepaintFlagPaintsEveryVisibleControlWhole) {
  MControl child(&window, "c");
  Place(child, 20, 20, 30, 30);
  style.colours = {{&window, Grey}, {&child, Red}};
  system.PaintWindow(window, Rect(0, 0, 199, 99));
  window.Flags.RepaintWholeWindow = true;
  style.colours = {{&window, Blue}, {&child, Green}};

  child.Invalidate(Rect(0, 0, 1, 1));
  EXPECT_TRUE(MControlPaintPeer::DirtyPending(window));
  EXPECT_EQ(MControlPaintPeer::DirtyRect(window), Rect(0, 0, -1, -1));
  EXPECT_FALSE(MControlPaintPeer::RepaintPending(child));
  window.PerformInvalidate();
  EXPECT_EQ(MWindowSystemHeadless::GetRecord(window)->Damage, Rect(0, 0, 199, 99));
  system.Update(window);
  EXPECT_EQ(At(199, 99), Blue);
  EXPECT_EQ(At(49, 49), Green);
}

TEST_F(PaintingTest, EmptyControlsMarkAndShowTheirSurfaceOwner) {
  MControl panel(&window, "panel");
  Place(panel, 10, 10, 100, 80);
  MControl group(&panel, "group");
  group.ControlType = MControlType::Empty;
  Place(group, 5, 5, 50, 50);
  MControl leaf(&group, "leaf");
  Place(leaf, 2, 3, 10, 10);
  style.colours = {{&window, Grey}, {&panel, Red}};
  system.PaintWindow(window, Rect(0, 0, 199, 99));
  // The leaf paints nothing of its own: it shows the panel beneath it, copied over the window.
  EXPECT_EQ(At(18, 19), Red);

  MControlPaintPeer::RepaintRect(panel) = Rect(0, 0, -1, -1);
  group.Invalidate(Rect(1, 1, 4, 4));
  EXPECT_EQ(MControlPaintPeer::RepaintRect(panel), Rect(6, 6, 9, 9));
  EXPECT_EQ(MControlPaintPeer::RepaintRect(group), Rect(1, 1, 4, 4));

  // Hiding or destroying drops a control's bitmap; the next paint makes it again.
  int const key = MRenderer_MBitmap::BitmapKey;
  EXPECT_EQ(key, MString("MBCP").FourCC());
  EXPECT_NE(leaf.SystemData.GetObject(key), nullptr);
  EXPECT_EQ(group.SystemData.GetObject(key), nullptr);
  int const index = panel.SystemData.Find(key);
  ASSERT_GE(index, 0);
  EXPECT_EQ(panel.SystemData[index].kind, 2);
  window.Renderer->HideControl(leaf);
  window.Renderer->DestroyControl(panel);
  EXPECT_EQ(leaf.SystemData.GetObject(key), nullptr);
  EXPECT_EQ(panel.SystemData.GetObject(key), nullptr);
  window.Renderer->HideControl(leaf);  // nothing to drop
  style.colours[&panel] = Blue;
  panel.Invalidate();
  Repaint();
  EXPECT_NE(leaf.SystemData.GetObject(key), nullptr);
  EXPECT_EQ(At(18, 19), Blue);
}

// A window opened again, as a menu is, paints into the pixel blocks its first opening let go
// (the window's and each control's, none mapped and cleared afresh) and shows what a window made
// from fresh blocks shows: no pixel of the first opening is left in any bitmap, not even in the
// part of a control that its parent hides.
TEST_F(PaintingTest, AReopenedWindowReusesTheBitmapsOfTheLastOneWithTheSamePixels) {
  struct Opened {
    std::unique_ptr<MControl> window;
    MControl* panel = nullptr;
    MControl* leaf = nullptr;
  };
  // The leaf of the first opening is in full view and green, later ones three quarters hidden by
  // the panel and without a colour of their own.
  auto open = [this](MColor panelColour, bool greenLeaf) {
    Opened o;
    o.window = std::make_unique<MControl>(nullptr, "again");
    MControl& w = *o.window;
    MakeWindow(w, 160, 90);
    o.panel = new MControl(&w, "panel");
    Place(*o.panel, 10, 10, 100, 60);
    o.leaf = new MControl(o.panel, "leaf");
    if (greenLeaf)
      Place(*o.leaf, 10, 10, 40, 40);
    else
      Place(*o.leaf, 80, 40, 40, 40);
    style.colours = {{&w, Grey}, {o.panel, panelColour}};
    if (greenLeaf) style.colours[o.leaf] = Green;
    system.PaintWindow(w, Rect(0, 0, 159, 89));
    return o;
  };
  // The window's pixels and every control's bitmap.
  auto pictures = [](Opened& o) {
    std::vector<MBitmap> out(4);
    out[0].Duplicate(MWindowSystemHeadless::GetRecord(*o.window)->Bitmap);
    MControl* controls[] = {o.window.get(), o.panel, o.leaf};
    for (int i = 0; i < 3; ++i) {
      auto* bitmap = static_cast<MBitmap*>(controls[i]->SystemData.GetObject(MRenderer_MBitmap::BitmapKey));
      if (bitmap) out[static_cast<std::size_t>(i) + 1].Duplicate(*bitmap);
    }
    return out;
  };
  std::size_t const windowBytes = 160 * 90 * 4;
  std::size_t const given = windowBytes * 2 + 100 * 60 * 4 + 40 * 40 * 4;

  MBitmapReserve::Release();
  std::vector<MBitmap> fresh;
  {
    Opened o = open(Blue, false);
    fresh = pictures(o);
  }
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), given);

  Opened first = open(Red, true);
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), 0u);
  first.window.reset();
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), given);

  Opened again = open(Blue, false);
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), 0u);
  std::vector<MBitmap> reused = pictures(again);
  char const* names[] = {"window pixels", "window's bitmap", "panel's bitmap", "leaf's bitmap"};
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_FALSE(fresh[i].IsEmpty());
    EXPECT_TRUE(mdtest::SamePixels(reused[i], fresh[i]));
  }
  EXPECT_EQ(reused[3].GetItem(30, 30), MColor(0, 0, 0, 255));  // hidden: never painted, and not green
}

// A painted window with labels linked across its tree is destroyed when no memory is left at all
// (in a process of its own: a teardown that allocated ended the program): its bitmaps are given
// up and its controls forget each other without allocating.
TEST_F(PaintingTest, APaintedWindowGoesWithNoMemoryLeft) {
  if (!MAddressSpaceCapWorks) GTEST_SKIP() << "the sanitizers reserve the address space";
  auto check = [this]() -> std::string {
    auto going = std::make_unique<MControl>(nullptr, "going");
    MakeWindow(*going, 160, 90);
    std::vector<MControl*> controls;
    for (int i = 0; i < 50; ++i) {
      MControl* parent = i < 10 ? going.get() : controls[static_cast<std::size_t>(i % 10)];
      controls.push_back(new MControl(parent, "c"));
      Place(*controls.back(), i % 10 * 10, 0, 10, 10);
      style.colours[controls.back()] = i % 2 ? Red : Blue;
      if (i > 0) controls.back()->LinkedLabel = controls[static_cast<std::size_t>((i * 7 + 3) % i)];
    }
    system.PaintWindow(*going, Rect(0, 0, 159, 89));
    style.colours.clear();
    if (!MCapAddressSpace(0).empty()) return "no cap";
    {
      MMemoryHog hog;
      delete controls[3];
      going.reset();
    }
    return "";
  };
  EXPECT_EQ(MRunInChild(check), "");
}

// The reserve answers Create as MBitmap::Create does and CreateFilled as a fill after it, keeps
// only plain true-colour blocks and lets the oldest go beyond its bound.
TEST(BitmapReserve, CreatesAsTheBitmapDoesAndKeepsABoundedAmount) {
  MBitmapReserve::Release();
  MBitmap a;
  MBitmapReserve::Create(a, MVector2DT<int>(30, 20));
  EXPECT_TRUE(mdtest::SamePixels(a, MBitmap(MVector2DT<int>(30, 20))));
  a.Fill(Red);
  MColor* const block = a.GetPixels();
  MBitmapReserve::Create(a, MVector2DT<int>(30, 20));  // the same size: unchanged
  EXPECT_EQ(a.GetItem(5, 5), Red);
  MBitmapReserve::Keep(a);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), 30u * 20 * 4);

  MBitmap b;
  MBitmapReserve::Create(b, MVector2DT<int>(20, 30));  // another size: a block of its own
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), 30u * 20 * 4);
  MBitmapReserve::Create(b, MVector2DT<int>(30, 20));  // the kept block, white again; b's own is kept
  EXPECT_EQ(b.GetPixels(), block);
  EXPECT_TRUE(mdtest::SamePixels(b, MBitmap(MVector2DT<int>(30, 20))));
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), 20u * 30 * 4);

  // Filled: a kept block of the size comes back filled (here b's), else a new one; the block the
  // bitmap held before is kept.
  MBitmap filled;
  for (MVector2DT<int> size : {MVector2DT<int>(30, 20), MVector2DT<int>(7, 5)}) {
    MBitmap expected(size);
    expected.Fill(Blue);
    MBitmapReserve::Keep(b);
    MBitmapReserve::CreateFilled(filled, size, Blue);
    EXPECT_TRUE(mdtest::SamePixels(filled, expected));
  }
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), 20u * 30 * 4 + 30u * 20 * 4);
  MBitmapReserve::Release();
  MBitmapReserve::Create(b, MVector2DT<int>(20, 30));
  MBitmapReserve::Keep(b);

  MBitmap palettised;
  MPalette palette{};
  palettised.CreatePalletized(MVector2DT<int>(8, 8), palette);
  MBitmapReserve::Keep(palettised);
  MBitmap tooLarge(MVector2DT<int>(2048, int(MBitmapReserve::MaxBytes / (2048 * 4)) + 1));
  MBitmapReserve::Keep(tooLarge);
  EXPECT_TRUE(palettised.IsEmpty());
  EXPECT_TRUE(tooLarge.IsEmpty());
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), 20u * 30 * 4);

  // Three blocks of 40 % of the bound each: the oldest (the 20 x 30 one first) go.
  int const rows = int(MBitmapReserve::MaxBytes * 2 / 5 / (1024 * 4));
  std::size_t const large = std::size_t(1024) * std::size_t(rows) * 4;
  for (int width : {1024, 1024, 1024}) {
    MBitmap big(MVector2DT<int>(width, rows));
    MBitmapReserve::Keep(big);
  }
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), 2 * large);
  MBitmap small;
  MBitmapReserve::Create(small, MVector2DT<int>(20, 30));
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), 2 * large);
  MBitmapReserve::Release();
  EXPECT_EQ(MBitmapReserve::GetKeptBytes(), 0u);
}

TEST_F(PaintingTest, PaintingKeepsTheInversionTheStylePrepared) {
  for (bool invert : {false, true}) {
    style.invert = invert;
    window.Inverted = false;
    window.Invalidate();
    Repaint();
    if (!invert) system.PaintWindow(window, Rect(0, 0, 199, 99));
    EXPECT_EQ(style.invertedWhilePainting, invert);
    EXPECT_EQ(window.Inverted, invert);
  }
}

TEST_F(PaintingTest, BackgroundBitmapReplacesTheStyle) {
  MBitmap background = mdtest::MakeBitmap(2, 1, {Blue, Green});
  window.BackgroundBitmap = &background;
  style.colours[&window] = Red;
  system.PaintWindow(window, Rect(0, 0, 199, 99));
  EXPECT_EQ(At(0, 0), Blue);
  EXPECT_EQ(At(1, 0), Green);
  EXPECT_TRUE(style.order.empty());
  window.BackgroundBitmap = nullptr;
}

TEST_F(PaintingTest, StateAndInvalidatorBasics) {
  MControl child(&window, "c");
  child.SetFocus();
  EXPECT_EQ(child.GetControlState(), 3);

  MControlInvalidator none(nullptr);
  none.SetControl(nullptr);
  EXPECT_FALSE(none.Registered);
  EXPECT_EQ(windows.Invalidators.GetCount(), 0);
  {
    MControlInvalidator one(&child);
    EXPECT_TRUE(one.Registered);
    EXPECT_EQ(windows.Invalidators.GetCount(), 1);
  }
  EXPECT_EQ(windows.Invalidators.GetCount(), 0);
}

TEST_F(PaintingTest, WorkerThreadsInvalidate) {
  window.WindowLock = new MERWLock;  // owned by the window
  MControl child(&window, "c");
  Place(child, 20, 30, 100, 60);
  MControlInvalidator invalidator(&child);
  windows.AddWindow(window);

  std::thread writer([&] {
    MLocker lock(invalidator.Lock);
    invalidator.Pending = Rect(1, 2, 3, 4);
  });
  writer.join();
  EXPECT_FALSE(MControlPaintPeer::DirtyPending(window));
  windows.OnTimer();
  EXPECT_EQ(MControlPaintPeer::RepaintRect(child), Rect(1, 2, 3, 4));
  EXPECT_EQ(MWindowSystemHeadless::GetRecord(window)->Damage, Rect(21, 32, 24, 35));
  EXPECT_EQ(invalidator.Pending, Rect(0, 0, -1, -1));

  // A worker marking under the window lock (as progress bars do) while the main thread ticks
  // and paints.
  guitest::TickAndPaintWhile(windows, system, window, [&] {
    for (int i = 0; i < 200; ++i) {
      MSynchronizationObjectLocker hold(window.WindowLock, 1);
      child.Invalidate(Rect(i % 50, 0, i % 50 + 3, 3));
    }
  });
  EXPECT_FALSE(MControlPaintPeer::DirtyPending(window));
  EXPECT_FALSE(MControlPaintPeer::RepaintPending(child));
  windows.RemoveWindow(window);
}

}  // namespace
}  // namespace mpaintingtest
