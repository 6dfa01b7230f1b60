/*
 * Drives a signal generator viewer with synthetic events and paints it into a recording drawer, so
 * that drawing, phase changes, cursors and notifications can be checked without a screen. The
 * viewer reads its curve from the generator's Period and writes the phase through a pointer to
 * Operations.Phase, which the setup has to set. Events go straight to the viewer, and the
 * notification counts are read only after pumping. The drag test builds its own window system
 * instead of using the fixture, because it must decide whether the pointer can be moved.
 */
#include <gtest/gtest.h>

#include <memory>

#include "editors/MSignalGeneratorViewer.h"
#include "generators/MSignalGenerator.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "tests/editors/EditorControlTestSupport.h"
#include "tests/support/MRecordingDrawer.h"

namespace {

using E = MSystemEventParams;

// Records the two graph calls too, so a test sees whether a curve was drawn.
class ViewerRecordingDrawer : public mdtest::RecordingDrawer {
public:
  void PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& polygon, LineParams const& p,
                               MVector2DT<int> const&) override {
    // The number of points is stored in the first field of the rectangle, which is why the tests
    // read it back as rect.left.
    calls.push_back({"PolyLine", {polygon.GetCount(), 0, 0, 0}, {}, p.color, p.op});
  }
  void PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& polygon, int baseY, MColor color, int op,
                            MVector2DT<int> const&) override {
    calls.push_back({"Graph", {polygon.GetCount(), baseY, 0, 0}, {}, color, op});
  }
};

// A viewer of 210 x 100 at (5, 5) of the window: a client 210 pixels wide.
class SignalViewerTest : public edtest::ControlTest {
protected:
  // The base setup comes first because it provides the window that becomes the viewer's parent.
  // Phase is bound separately from the generator; without it the viewer only displays.
  void SetUp() override {
    ControlTest::SetUp();
    generator = std::make_unique<MSignalGenerator>();
    generator->Actualise();
    viewer = new MSignalGeneratorViewer(&window, MString("viewer"), generator.get());
    viewer->Phase = &generator->Operations.Phase;
    Lay(*viewer, MVector2DT<int>(200, 100), MVector2DT<int>(5, 5));
    viewer->OnChange.Add(&changes, &edtest::ChangeCounter::OnNotify);
    viewer->OnPhase.Add(&phases, &edtest::ChangeCounter::OnNotify);
  }
  int Send(std::uint32_t type, int x, int y, int wheel = 0) {
    // Only moves report the left button as held, since a move without it would not be a drag.
    return viewer->Event(Input(type, x, y, type == E::MouseMove ? E::LeftButton : 0, wheel));
  }

  std::unique_ptr<MSignalGenerator> generator;
  MSignalGeneratorViewer* viewer = nullptr;
  edtest::ChangeCounter changes, phases;
};

TEST_F(SignalViewerTest, SmallClientsDrawOnlyTheCentreLine) {
  struct Case {
    int w, h;
    // The sizes lie on both sides of each limit: a curve needs at least 11 columns and 12 rows. At
    // 11 columns it has a single point, 11 - 10.
    bool curve;
  } const cases[] = {{10, 100, false}, {11, 100, true}, {200, 11, false}, {200, 12, true}, {1, 1, false}};
  for (Case const& c : cases) {
    Lay(*viewer, MVector2DT<int>(c.w, c.h), MVector2DT<int>(5, 5));
    ViewerRecordingDrawer d;
    viewer->Paint(d);
    ASSERT_EQ(d.Named("Line").size(), 1u) << c.w << "x" << c.h;
    EXPECT_EQ(d.Named("PolyLine").size(), c.curve ? 1u : 0u) << c.w << "x" << c.h;
    EXPECT_EQ(d.Named("Graph").size(), c.curve ? 1u : 0u) << c.w << "x" << c.h;
    if (c.curve) {
      EXPECT_EQ(d.Named("PolyLine")[0].rect.left, c.w - 10) << "one point per column";
    }
  }
}

TEST_F(SignalViewerTest, CurveSpansThePeriodBetweenTheMargins) {
  // 1 lies at the top margin, -1 five pixels above the bottom edge, 0 on the centre row.
  Lay(*viewer, MVector2DT<int>(40, 31), MVector2DT<int>(0, 0));
  MRectT<int> const r = viewer->ClientRect;
  // With bottom - top = 30, half is 21 / 2 = 10 in integers. Level 1 then gives bottom - 25, which
  // is top + 5; -1 gives bottom - 5 and 0 gives bottom - 15, the centre row.
  int const half = (r.bottom - r.top - 9) / 2;
  for (float level : {1.0f, -1.0f, 0.0f}) {
    // A constant period gives every column the same height, so checking the first point is enough.
    std::fill(std::begin(generator->Period), std::end(generator->Period), level);
    ViewerRecordingDrawer d;
    viewer->Paint(d);
    ASSERT_EQ(viewer->Curve.GetCount(), r.right - r.left - 9);
    EXPECT_DOUBLE_EQ(viewer->Curve[0].y, (r.bottom - 5) - (level * half + half)) << level;
    EXPECT_DOUBLE_EQ(viewer->Curve[0].x, r.left + 5);
  }
  // The curve still holds the last level of the loop, so 0 must stay the last one in the list.
  EXPECT_DOUBLE_EQ(viewer->Curve[0].y, (r.top + r.bottom) / 2) << "0 on the centre row";
}

TEST_F(SignalViewerTest, WheelAndDoubleClickStepThePhase) {
  // A wheel turn of 120 is one step of 0.01 and 360 is three, while a smaller turn such as 30
  // still counts as a full step. At the ends the phase is clamped: 0.995 + 0.01 gives 1 and -0.999
  // - 0.02 gives -1.
  struct Case {
    double start;
    std::uint32_t type;
    int wheel;
    double phase;
  } const cases[] = {
      {0, E::Wheel, 120, 0.01},    {0, E::Wheel, 30, 0.01},     {0, E::Wheel, -30, -0.01},
      {0, E::Wheel, 360, 0.03},    {0.995, E::Wheel, 120, 1.0}, {-0.999, E::Wheel, -240, -1.0},
      {0.37, E::LeftDoubleClick, 0, 0.0},
  };
  for (Case const& c : cases) {
    generator->Operations.Phase = c.start;
    changes.count = phases.count = 0;
    EXPECT_EQ(Send(c.type, 50, 50, c.wheel), 1);
    EXPECT_NEAR(generator->Operations.Phase, c.phase, 1e-12) << c.start << " " << c.wheel;
    if (c.type == E::LeftDoubleClick) {
      EXPECT_EQ(generator->Operations.Phase, 0.0) << "exactly";
    }
    edtest::PumpAll();
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(phases.count, 1);
  }
}

// Warp on: the pointer goes back to the drag start, so each 25-pixel step starts there. Warp off
// (as on X11): the pointer travels and the reported position becomes the next start.
class NoWarpHeadless : public MWindowSystemHeadless {
public:
  bool SetWindowMouseCursorPos(MControl& control, MVector2DT<int> position) override {
    // With warp off the call returns false without touching the pointer, which is how the viewer
    // learns that it has to follow the pointer instead.
    return warp && MWindowSystemHeadless::SetWindowMouseCursorPos(control, position);
  }
  bool warp = true;
};

TEST(SignalViewerDrag, ADragAddsItsShareOfTheWidthWhetherOrNotThePointerIsMoved) {
  for (bool warp : {true, false}) {
    MWindows windows;
    NoWarpHeadless system;
    graphtest::GraphStyle style;
    windows.WindowSystem = &system;
    windows.DefaultStyle = &style;
    MWindowsInstance = &windows;
    system.Initialize(windows);
    system.warp = warp;
    {
      // The inner block destroys the window and its viewer while the window system and
      // MWindowsInstance are still in place.
      MControl window(nullptr, MString("w"));
      guitest::OpenHeadlessWindow(system, window, MVector2DT<int>(400, 300));
      MSignalGenerator generator;
      auto* viewer = new MSignalGeneratorViewer(&window, MString("viewer"), &generator);
      viewer->Phase = &generator.Operations.Phase;
      viewer->Position = MVector2DT<int>(0, 0);
      viewer->Size = MVector2DT<int>(200, 100);
      viewer->InitializeClientRect();
      viewer->ActualiseTotalPosition();
      auto send = [&](std::uint32_t type, int x) {
        // The system's pointer and the event must agree on the position, as they would with a real
        // mouse.
        system.SetPointer(MVector2DT<int>(x, 50));
        MSystemEventParams e;
        e.type = type;
        e.x = x;
        e.y = 50;
        e.buttons = type == E::MouseMove ? E::LeftButton : 0;
        return viewer->Event(e);
      };
      send(E::LeftDown, 100);
      EXPECT_EQ(viewer->GetCursor(MVector2DT<int>(100, 50), nullptr), MStdCursor::Hollow);
      // The user moves 25 pixels from wherever the pointer now is.
      send(E::MouseMove, 125);
      send(E::MouseMove, warp ? 125 : 150);
      // Two moves of 25 pixels over a width of 200 add 0.125 each.
      EXPECT_NEAR(generator.Operations.Phase, 0.25, 1e-12) << "warp " << warp;
      EXPECT_EQ(viewer->DragStart.x, warp ? 100 : 150) << "warp " << warp;
      // The phase stays within -1..1 however far the drag goes.
      for (int i = 0; i < 12; ++i) send(E::MouseMove, warp ? 200 : 250 + 100 * i);
      // Each of the twelve moves covers 100 pixels, or 0.5, so the second already reaches the
      // limit and the other ten must not pass it.
      EXPECT_EQ(generator.Operations.Phase, 1.0);
      send(E::LeftUp, 100);
      EXPECT_EQ(viewer->GetCursor(MVector2DT<int>(100, 50), nullptr), MStdCursor::ArrowLR);
    }
    MWindowsInstance = nullptr;
    // The system and the style are destroyed before windows, being declared after it, so its
    // pointers to them are cleared first.
    windows.WindowSystem = nullptr;
    windows.DefaultStyle = nullptr;
  }
}

TEST_F(SignalViewerTest, WithoutAPhaseTheViewOnlyShows) {
  viewer->Phase = nullptr;
  generator->Operations.Phase = 0.5;
  Send(E::LeftDown, 50, 50);
  Send(E::MouseMove, 90, 50);
  Send(E::Wheel, 50, 50, 120);
  EXPECT_EQ(generator->Operations.Phase, 0.5);
  EXPECT_FALSE(viewer->IsDragging());
  EXPECT_NE(viewer->GetCursor(MVector2DT<int>(10, 10), nullptr), MStdCursor::ArrowLR);
  // Pumps before counting, so that a notification still waiting would be seen.
  edtest::PumpAll();
  EXPECT_EQ(phases.count, 0);
}

}  // namespace
