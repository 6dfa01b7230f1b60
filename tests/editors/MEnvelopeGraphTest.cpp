/*
 * Drives an envelope graph with synthetic mouse, wheel and key events and checks its envelope,
 * drag state, cursor and notifications, then paints it into recording drawers or a bitmap. In the
 * unzoomed view a point maps to column 10 + 200 * x and row 120 - 100 * y, which explains the
 * pixel positions used throughout. After a change of range, view or unit overrides the tests call
 * Zoomed before they rely on the mapping. The later tests build random envelopes from fixed seeds
 * and compare the graph with plain reference searches, with an unclipped paint and with a recorded
 * checksum.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/MEventBase.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "editors/MEnvelopeGraph.h"
#include "editors/MEnvelopeGraphPixels.h"
#include "io/MXmlItem.h"
#include "tests/editors/EnvelopeGraphTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MAxisRenderer.h"

namespace {

using E = MSystemEventParams;
using envgraphtest::EnvelopeGraphTest;
using envgraphtest::EnvelopeDrawer;
using Item = MEnvelopeItem;

TEST_F(EnvelopeGraphTest, HitTestsReachAsFarAsTheirRadius) {
  Add(0.25, 0.25);  // (60, 95)
  Add(0.75, 0.75);  // (160, 45)
  Add(0.875, 0.5, Item::LockSides | Item::Proportional, MEnvelopeItemType::Free1);  // (185, 70)
  Add(1.0, 0.5);    // (210, 70)
  // The "Free 1" handle of segment 2 lies in the middle: (197, 70) truncated.
  struct Case {
    char const* what;
    int x, y;
    int point, handle;
  } const cases[] = {
      {"on the point", 60, 95, 0, -1},      {"5 right", 65, 95, 0, -1},      {"6 right", 66, 95, -1, -1},
      {"5 below", 60, 100, 0, -1},          {"6 below", 60, 101, -1, -1},    {"handle at 4", 201, 70, -1, 2},
      {"handle at 5", 197, 75, -1, -1},     {"handle", 197, 70, -1, 2},
  };
  // Points are hit up to 5 pixels away on each axis, handles up to 4. The handle lies between
  // columns 185 and 210, at 197.5 cut to 197, so 201 still hits it while row 75 is one too far.
  for (Case const& c : cases) {
    EXPECT_EQ(graph.PointAtPos(*editor, c.x, c.y), c.point) << c.what;
    EXPECT_EQ(graph.PointCurvatureAtPos(*editor, c.x, c.y), c.handle) << c.what;
  }
  Add(0.265625, 0.25);  // (63, 95): of two points within reach the lower index wins
  // Repair puts the added point in its place by x, next to the one at 0.25. Column 62 is nearer to
  // the new point at 63 than to 60, yet index 0 is expected.
  env().Repair();
  EXPECT_EQ(graph.PointAtPos(*editor, 62, 95), 0);
}

TEST_F(EnvelopeGraphTest, TheCurveIsHitWithinTwoPixelsBetweenItsPoints) {
  Add(0.25, 0.25);
  Add(0.75, 0.25);  // a flat line at row 95 from column 60 to 160
  EnvelopeDrawer d;
  graph.Paint(*editor, d);  // the hit tests measure the painted curve
  // Rows 93 to 97 are within two pixels of the line. Columns 40 and 190 are on the same row but
  // before the first and after the last point, where there is no segment.
  struct Case {
    int x, y, segment;
  } const cases[] = {{100, 95, 0}, {100, 97, 0}, {100, 93, 0}, {100, 98, -1}, {100, 92, -1}, {40, 95, -1}, {190, 95, -1}};
  for (Case const& c : cases) EXPECT_EQ(graph.LineAtPos(*editor, c.x, c.y), c.segment) << c.x << "," << c.y;
}

TEST_F(EnvelopeGraphTest, SmoothSegmentsHaveNoHandle) {
  for (auto type : {MEnvelopeItemType::Smooth1, MEnvelopeItemType::Smooth2}) {
    env().points.Clear();
    Add(0.25, 0.25, Item::LockSides | Item::Proportional, type);
    Add(0.75, 0.75);
    double hx = 0, hy = 0;
    // Probes the place computed for the curvature of this segment, which is where a handle would
    // be found if the type had one.
    graph.GetCurvaturePos(0, hx, hy);
    int const x = int(graph.XToPos(hx)), y = int(graph.YToPos(hy));
    EXPECT_EQ(graph.PointCurvatureAtPos(*editor, x, y), -1);
    EnvelopeDrawer d;
    graph.Paint(*editor, d);
    EXPECT_TRUE(d.Named("Circle").empty()) << "no handle is drawn";
    EXPECT_EQ(d.Named("FillCircle").size(), 2u) << "the two points";
  }
}

TEST_F(EnvelopeGraphTest, PaintingShowsWhatTheModeAllows) {
  // A fresh recorder for each paint, because the calls of earlier paints would otherwise be
  // counted again.
  EnvelopeDrawer empty;
  graph.Paint(*editor, empty);
  EXPECT_TRUE(empty.calls.empty()) << "no point: not even a fill";

  Add(0.25, 0.25);
  Add(0.5, 0.5).flags |= Item::Locked;
  // Both flags at once, to show which colour wins.
  Add(0.75, 0.25).flags |= Item::Locked | Item::Selected;
  EnvelopeDrawer d;
  graph.Paint(*editor, d);
  EXPECT_EQ(d.Named("Graph").size(), 1u) << "the fill";
  std::vector<int> widths = d.Widths();
  ASSERT_FALSE(widths.empty());
  for (int w : widths) EXPECT_EQ(w, 1);
  std::vector<mdtest::RecordingDrawer::Call> const points = d.Named("FillCircle");
  // The marks of the points come first, in index order, so 0 to 2 are points and the last two are
  // handles. Each handle also gets an outline, which gives the two Circle calls.
  ASSERT_EQ(points.size(), 5u) << "three points and two handles";
  EXPECT_EQ(points[1].color, MColor(255, 0, 0, 255)) << "locked: red";
  EXPECT_EQ(points[2].color, MColor(0, 255, 0, 255)) << "selected wins over locked";
  EXPECT_EQ(d.Named("Circle").size(), 2u);
  // A circle is recorded by its centre, as a rectangle whose opposite corners coincide.
  EXPECT_EQ(points[0].rect, MRectT<int>(60, 95, 60, 95));

  struct Mode {
    char const* what;
    bool editable;
    char drawing;
    int width;
  } const modes[] = {{"not editable", false, 0, 3}, {"drawing mode", true, 1, 1}};
  for (Mode const& m : modes) {
    graph.Set(MEnvelopeGraph::Editable, m.editable);
    env().DrawingMode = m.drawing;
    EnvelopeDrawer plain;
    graph.Paint(*editor, plain);
    for (int w : plain.Widths()) EXPECT_EQ(w, m.width) << m.what;
    // Without this check the loop over the widths would pass if no line had been drawn at all.
    EXPECT_FALSE(plain.Widths().empty()) << m.what;
    EXPECT_TRUE(plain.Named("FillCircle").empty()) << m.what;
    EXPECT_TRUE(plain.Named("Circle").empty()) << m.what;
    EXPECT_TRUE(plain.Named("Fill").empty()) << m.what << ": no bars";
  }
}

TEST_F(EnvelopeGraphTest, UnitOverridesInstallIntegerLabelsFromThreeToAHundred) {
  struct Case {
    int units;
    bool installed;
  } const cases[] = {{2, false}, {3, true}, {100, true}, {101, false}, {0, false}};
  // The order matters: 101 comes straight after 100, so it also proves that an override already
  // installed is taken away again.
  for (Case const& c : cases) {
    env().OverrideUnitsX = c.units;
    env().OverrideUnitsY = c.units;
    // The new unit counts take effect through this call; writing them to the envelope installs
    // nothing by itself.
    graph.Zoomed(*editor);
    EXPECT_EQ(editor->AxisXOverride != nullptr, c.installed) << c.units;
    EXPECT_EQ(editor->AxisYOverride != nullptr, c.installed) << c.units;
    if (!c.installed) continue;
    // The labels count from 1, so the last caption equals the number of units.
    graph.UnitsX.WithLabels([&](auto& labels) {
      ASSERT_EQ(labels.GetCount(), c.units);
      EXPECT_EQ(Text(labels[0]->Caption.GetText()), "1");
      EXPECT_EQ(Text(labels[c.units - 1]->Caption.GetText()), std::to_string(c.units));
    });
  }
  EXPECT_EQ(editor->AxisLock, &graph.OwnLock) << "the graph lends the editor its lock";
}

TEST_F(EnvelopeGraphTest, AZeroRangeIsNeitherMappedNorDrawn) {
  Add(0.25, 0.25);
  Add(0.75, 0.75);
  for (int axis = 0; axis < 2; ++axis) {
    // Restores both ranges first, so that just one axis is empty in each pass.
    env().MinX = 0, env().MaxX = 1, env().MinY = 0, env().MaxY = 1;
    (axis == 0 ? env().MaxX : env().MaxY) = axis == 0 ? env().MinX : env().MinY;
    graph.Zoomed(*editor);
    EXPECT_FALSE(graph.IsMapped());
    int side = 0;
    EXPECT_EQ(graph.PointAtPos(*editor, 60, 95), -1);
    EXPECT_EQ(graph.PointCurvatureAtPos(*editor, 110, 70), -1);
    EXPECT_EQ(graph.LineAtPos(*editor, 110, 70), -1);
    EXPECT_EQ(graph.PointWidthAtPos(*editor, 60, 95, side), -1);
    EXPECT_EQ(graph.GetCursor(*editor, MVector2DT<int>(60, 95), nullptr), MStdCursor::Arrow);
    EnvelopeDrawer d;
    graph.Paint(*editor, d);
    EXPECT_TRUE(d.calls.empty());
    // The editing calls must do nothing either, since a pixel has no x or y in an empty range. The
    // two points from the start remain.
    graph.PutPoint(*editor, 100, 50, 0);
    graph.ReplacePoints(*editor, 100, 50, 100);
    EXPECT_EQ(env().points.GetCount(), 2);
  }
}

TEST_F(EnvelopeGraphTest, TheCursorFollowsWhatLiesUnderTheMouse) {
  Add(0.25, 0.25);
  Add(0.75, 0.25);  // points at (60, 95) and (160, 95), the handle at (110, 95)
  graph.Zoomed(*editor);
  struct Case {
    int x, y, cursor;
  } const cases[] = {{60, 95, MStdCursor::Move},    {110, 95, MStdCursor::Link}, {66, 95, MStdCursor::ArrowLR},
                     {135, 96, MStdCursor::ArrowUD}, {30, 30, MStdCursor::Arrow}};
  // Column 66 is 6 pixels from the point, outside its reach of 5 but still on its smoothing bar.
  // Row 96 at column 135 is one off the line and 25 columns from the handle, so the segment itself
  // is hit.
  for (Case const& c : cases)
    EXPECT_EQ(graph.GetCursor(*editor, MVector2DT<int>(c.x, c.y), nullptr), c.cursor) << c.x << "," << c.y;
  env().points[0]->flags |= Item::Locked;
  // Moving a segment would move both of its ends, so one locked end is enough to rule it out.
  EXPECT_EQ(graph.GetCursor(*editor, MVector2DT<int>(135, 96), nullptr), MStdCursor::Arrow) << "a locked end";
  env().DrawingMode = 1;
  // In drawing mode the pen replaces the other cursors, even directly on a point.
  EXPECT_EQ(graph.GetCursor(*editor, MVector2DT<int>(60, 95), nullptr), MStdCursor::Pen);
}

// ---- editing ----

TEST_F(EnvelopeGraphTest, ADoubleClickInsertsOrDeletesAPoint) {
  Add(0.25, 0.25, Item::FixedX);  // only 0x04 and 0x08 are copied
  env().points[0]->Type = MEnvelopeItemType::Sines;
  env().points[0]->SmoothingType = MEnvelopeSmoothingType::Mode2;
  // Nothing lies under the mouse here, so a point is inserted after the first one, which serves as
  // its model for type and smoothing. Its position comes from the mouse: (110 - 10) / 200 = 0.5
  // and (120 - 70) / 100 = 0.5.
  EXPECT_EQ(Send(E::LeftDoubleClick, 110, 70), 1);
  ASSERT_EQ(env().points.GetCount(), 2);
  Item const& added = *env().points[1];
  EXPECT_DOUBLE_EQ(added.x, 0.5);
  EXPECT_DOUBLE_EQ(added.y, 0.5);
  EXPECT_EQ(added.Type, MEnvelopeItemType::Sines);
  EXPECT_EQ(added.SmoothingType, MEnvelopeSmoothingType::Mode2);
  EXPECT_EQ(added.flags, 0);
  EXPECT_TRUE(graph.Has(MEnvelopeGraph::Dragging)) << "the new point follows the mouse";
  EXPECT_EQ(graph.CurrentPoint, 1);
  // Ends the drag that the insertion began, so that the next double click starts from rest.
  Send(E::LeftUp, 110, 70);

  // At index 0 the model is the first point.
  env().points[0]->flags = Item::Proportional;
  // Column 20 is x = 0.05, in front of the point at 0.25, so the new point becomes index 0 and the
  // former first point is its model.
  Send(E::LeftDoubleClick, 20, 110);
  EXPECT_EQ(env().points[0]->flags, Item::Proportional);
  Send(E::LeftUp, 20, 110);

  // The same place now holds the point inserted at the start. It is neither fixed nor locked, so
  // the count falls from three to two and no drag begins.
  EXPECT_EQ(Send(E::LeftDoubleClick, 110, 70), 1);
  EXPECT_EQ(env().points.GetCount(), 2) << "a deletable point goes";
  EXPECT_FALSE(graph.Has(MEnvelopeGraph::Dragging));
}

TEST_F(EnvelopeGraphTest, ADoubleClickOnAPointThatMustStayInsertsThere) {
  struct Case {
    char const* what;
    unsigned char flags;
    int minPoints;
  } const cases[] = {{"fixed", Item::FixedY, 0}, {"locked", Item::Locked, 0}, {"at MinPoints", 0, 1}};
  for (Case const& c : cases) {
    // A lone point: with two, a point always lies on its own smoothing bar.
    env().points.Clear();
    Add(0.5, 0.5, c.flags);
    // With a minimum of 1 the lone point may not go, as that would leave none. A double click that
    // cannot delete inserts instead, so two points are expected in each case.
    graph.MinPoints = c.minPoints;
    Send(E::LeftDoubleClick, 110, 70);
    Send(E::LeftUp, 110, 70);
    EXPECT_EQ(env().points.GetCount(), 2) << c.what;
  }
}

TEST_F(EnvelopeGraphTest, ADoubleClickOnAHandleStraightensIt) {
  Add(0.25, 0.25, Item::LockSides | Item::Proportional, MEnvelopeItemType::Free1).c = 0.5;
  // The curvature moves the handle, so both values are set before its position is asked for.
  env().points[0]->cx = -0.5;
  Add(0.75, 0.75);
  double hx = 0, hy = 0;
  graph.GetCurvaturePos(0, hx, hy);
  Send(E::LeftDoubleClick, int(graph.XToPos(hx)), int(graph.YToPos(hy)));
  EXPECT_EQ(env().points[0]->c, 0);
  EXPECT_EQ(env().points[0]->cx, 0);
  // The handle took the double click, so no point was inserted at that place.
  EXPECT_EQ(env().points.GetCount(), 2);
}

TEST_F(EnvelopeGraphTest, DraggingASelectedPointMovesTheSelection) {
  Add(0.25, 0.25).flags |= Item::Selected;
  Add(0.5, 0.25).flags |= Item::Selected;
  Add(0.75, 0.25);
  // The press is on point 0, which is selected, so the drag takes all selected points along.
  // Moving up 25 rows adds 0.25 to each of them.
  Send(E::LeftDown, 60, 95);
  EXPECT_EQ(graph.DragMode, MEnvelopeGraph::DragSelection);
  Send(E::MouseMove, 60, 70);
  Send(E::LeftUp, 60, 70);
  EXPECT_DOUBLE_EQ(env().points[0]->y, 0.5);
  EXPECT_DOUBLE_EQ(env().points[1]->y, 0.5);
  EXPECT_DOUBLE_EQ(env().points[2]->y, 0.25);

  Send(E::LeftDown, 160, 95);
  EXPECT_EQ(graph.DragMode, MEnvelopeGraph::DragPoint) << "an unselected point moves alone";
  // Up 50 rows, from 0.25 to 0.75. The selected points stay where the first drag left them.
  Send(E::MouseMove, 160, 45);
  Send(E::LeftUp, 160, 45);
  EXPECT_DOUBLE_EQ(env().points[2]->y, 0.75);
  EXPECT_DOUBLE_EQ(env().points[0]->y, 0.5);
  EXPECT_TRUE(env().points[0]->flags & Item::Selected) << "the selection stays";
}

TEST_F(EnvelopeGraphTest, ABandSelectsAndShiftAdds) {
  Add(0.25, 0.25);
  Add(0.5, 0.5);
  Add(0.75, 0.75);
  // Drags from an empty place, so the press starts a band and not a point drag. The release
  // applies the selection, which the callers check afterwards.
  auto band = [&](int x0, int y0, int x1, int y1, std::uint8_t buttons) {
    Send(E::LeftDown, x0, y0, buttons);
    EXPECT_EQ(graph.DragMode, MEnvelopeGraph::DragBand);
    Send(E::MouseMove, x1, y1, buttons);
    Send(E::LeftUp, x1, y1, buttons);
  };
  auto selected = [&] {
    std::vector<int> s;
    for (int i = 0; i < env().points.GetCount(); ++i)
      if (env().points[i]->flags & Item::Selected) s.push_back(i);
    return s;
  };
  // The three points lie at (60, 95), (110, 70) and (160, 45), and each band encloses one of them.
  // The second is drawn from right to left and must work all the same; the third lacks Shift and
  // so replaces the selection.
  band(40, 110, 80, 80, 0);
  EXPECT_EQ(selected(), std::vector<int>{0});
  band(180, 30, 140, 60, E::ShiftKey);
  EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
  band(90, 50, 130, 90, 0);
  EXPECT_EQ(selected(), std::vector<int>{1});
}

TEST_F(EnvelopeGraphTest, TheWheelStepsWidthsWithinZeroToOne) {
  Add(0.25, 0.5);
  Add(0.5, 0.5).SmoothX1 = 0.5;
  env().points[1]->SmoothX2 = 0.5;
  Add(0.75, 0.5);
  struct Case {
    int delta;
    double width;
  } const cases[] = {{30, 0.55}, {240, 0.65}, {-30, 0.6}, {1200, 1.0}, {-2400, 0.0}};
  // The cases build on one another, starting from 0.5. A step is 0.05 for 120 units of wheel, and
  // a smaller turn still counts as a whole step: 30 gives 0.55 and 240 gives 0.65. 1200 would lead
  // from 0.6 to 1.1 and stops at 1.
  for (Case const& c : cases) {
    MSystemEventParams e = Input(E::Wheel, 110, 70);
    e.wheel = c.delta;
    EXPECT_EQ(graph.Event(*editor, e), 1);
    EXPECT_NEAR(env().points[1]->SmoothX1, c.width, 1e-12) << c.delta;
    EXPECT_NEAR(env().points[1]->SmoothX2, c.width, 1e-12) << c.delta;
  }
}

TEST_F(EnvelopeGraphTest, KeysSelectAllAndDeleteTheSelection) {
  Add(0.25, 0.25);
  Add(0.5, 0.5);
  // The return value tells whether the key was used, so without a selection the key must be left
  // to others.
  EXPECT_EQ(graph.Event(*editor, Key(E::KeyUp, 127)), 0) << "nothing selected";
  EXPECT_EQ(graph.Event(*editor, Key(E::KeyUp, 'A')), 0);
  EXPECT_FALSE(env().points[0]->flags & Item::Selected);
  EXPECT_EQ(graph.Event(*editor, Key(E::KeyDown, 'A', E::ControlKey)), 0) << "only the release counts";
  EXPECT_EQ(graph.Event(*editor, Key(E::KeyUp, 'A', E::ControlKey)), 1);
  EXPECT_TRUE(env().points[0]->flags & Item::Selected);
  EXPECT_TRUE(env().points[1]->flags & Item::Selected);
  // Both points are selected by now, but the one fixed on an axis is spared, so a single point
  // goes.
  env().points[0]->flags |= Item::FixedX;
  EXPECT_EQ(graph.Event(*editor, Key(E::KeyUp, 127)), 1);
  ASSERT_EQ(env().points.GetCount(), 1) << "the fixed point stays";
  EXPECT_DOUBLE_EQ(env().points[0]->x, 0.25);
}

TEST_F(EnvelopeGraphTest, ThePenSetsFixedPointsAndRespectsMaxPoints) {
  Add(0.25, 0.25, Item::FixedX);
  Add(0.5, 0.25, Item::FixedY);
  Add(0.75, 0.25);
  // A pen press at the fixed point's column: it stays and takes the pen's height.
  Send(E::MiddleDown, 60, 45);
  Send(E::MiddleUp, 60, 45);
  ASSERT_EQ(env().points.GetCount(), 3);
  // Row 45 is y = 0.75. The point is fixed in x only, so the pen sets its height instead of
  // replacing it.
  EXPECT_DOUBLE_EQ(env().points[0]->y, 0.75);
  Send(E::MiddleDown, 110, 45);
  EXPECT_DOUBLE_EQ(env().points[1]->y, 0.25) << "fixed vertically: its height stays";
  EXPECT_EQ(env().points.GetCount(), 3);

  // The limit equals the present number of points, so the pen may remove the free point at column
  // 160 but not put one in its place.
  graph.MaxPoints = 3;
  Send(E::LeftDown, 160, 45, E::ControlKey);
  ASSERT_EQ(env().points.GetCount(), 2) << "the free point is swept away and none is added";
  EXPECT_DOUBLE_EQ(env().points[1]->x, 0.5);
}

TEST_F(EnvelopeGraphTest, DrawingLeftToRightThinsAStraightStroke) {
  env().DrawingMode = 1;
  // The held button is set by hand, as the synthetic events do not set this flag and the stroke
  // continues only while it is on.
  editor->Flags.LeftHeld = true;
  Send(E::LeftDown, 30, 90);
  // Seven columns from 30 to 90, all on row 90. The five between the ends lie on the straight line
  // and are dropped, which leaves x = 0.1 and x = 0.4.
  for (int x = 40; x <= 90; x += 10) Send(E::MouseMove, x, 90);
  editor->Flags.LeftHeld = false;
  Send(E::LeftUp, 90, 90);
  ASSERT_GE(env().points.GetCount(), 2);
  EXPECT_LE(env().points.GetCount(), 2) << "middle points on the line are dropped";
  EXPECT_DOUBLE_EQ(env().points[0]->x, 0.1);
  EXPECT_DOUBLE_EQ(env().points[env().points.GetCount() - 1]->x, 0.4);
}

TEST_F(EnvelopeGraphTest, DeletionsBelowMinPointsAreRefusedWhole) {
  for (double x : {0.25, 0.375, 0.5, 0.75}) Add(x, 0.5);
  // Four points with two to delete would leave 2, below the minimum of 3. The refusal covers the
  // whole step: deleting one of them to land exactly on 3 is not accepted either.
  graph.MinPoints = 3;
  // An eraser step over the two middle points (columns 85 and 110).
  graph.DeletePoints(*editor, 112, 70, 84);
  EXPECT_EQ(env().points.GetCount(), 4);
  env().points[1]->flags |= Item::Selected;
  env().points[2]->flags |= Item::Selected;
  // The key counts as handled although the limit keeps the points in place.
  EXPECT_EQ(graph.Event(*editor, Key(E::KeyUp, 127)), 1);
  EXPECT_EQ(env().points.GetCount(), 4);
  // The pen over both: two would go and one come.
  graph.MinPoints = 4;
  // 4 - 2 + 1 = 3 is below 4, so the pen changes nothing.
  graph.ReplacePoints(*editor, 112, 70, 84);
  EXPECT_EQ(env().points.GetCount(), 4);

  graph.MinPoints = 0;
  // The eraser needs a press followed by a move: the sweep runs from column 84 to 112 and so
  // covers 85 and 110. The held flag again has to be set by hand.
  Send(E::RightDown, 84, 70, E::ControlKey);
  editor->Flags.RightHeld = true;
  Send(E::MouseMove, 112, 70, E::ControlKey);
  editor->Flags.RightHeld = false;
  EXPECT_EQ(env().points.GetCount(), 2) << "without the limit both go";
}

TEST_F(EnvelopeGraphTest, DragsThatDivideByZeroKeepTheOldValue) {
  // "Free 1" on a segment of equal y: c is 0/0 at the points' row.
  Add(0.25, 0.5, Item::LockSides | Item::Proportional, MEnvelopeItemType::Free1).c = 0.25;
  Add(0.75, 0.5);
  // Both ends have the same y, so the handle stays on row 70 in the middle of the segment,
  // whatever c is.
  Send(E::LeftDown, 110, 70);
  ASSERT_EQ(graph.DragMode, MEnvelopeGraph::DragCurvature);
  Send(E::MouseMove, 135, 70);
  EXPECT_EQ(env().points[0]->c, 0.25);
  // The horizontal part still follows the mouse: 25 of the 50 columns between the middle and the
  // end give 0.5.
  EXPECT_DOUBLE_EQ(env().points[0]->cx, 0.5);
  // Off the row the ratio is a distance over zero, which is infinite and not undefined, so it can
  // be limited to 1.
  Send(E::MouseMove, 135, 60);
  EXPECT_EQ(env().points[0]->c, 1.0) << "an infinite ratio is clamped";
  Send(E::LeftUp, 135, 60);

  // A bar whose extreme is the point itself: a lone pair of equal x cannot occur, so the
  // extremes are forced through a point without room.
  env().points.Clear();
  Add(0.5, 0.5, 0).SmoothX1 = 0.3;
  Add(0.5, 0.5, Item::FixedX | Item::FixedY | Item::Locked);
  // Sets up the drag by hand, because a press could not pick this bar reliably with two points on
  // one spot.
  graph.CurrentPoint = 0;
  graph.DragMode = MEnvelopeGraph::DragWidthLeft;
  graph.Set(MEnvelopeGraph::Dragging, true);
  // The mouse is in the column of the point, so distance and room are both zero and the old width
  // has to stay.
  Send(E::MouseMove, 110, 70);
  EXPECT_EQ(env().points[0]->SmoothX1, 0.3);
  Send(E::MouseMove, 100, 70);
  EXPECT_TRUE(std::isfinite(env().points[0]->SmoothX1));
}

TEST_F(EnvelopeGraphTest, ChangesAreAnnouncedAtOnceOrAtTheRelease) {
  Add(0.25, 0.25);
  Add(0.75, 0.75);
  std::vector<int> order;
  // Both recorders write to the same list, so it shows the order of the two notifications as well
  // as their number.
  envgraphtest::OrderRecorder first(order, 1), second(order, 2);
  graph.OnChange.Add(&first, &envgraphtest::OrderRecorder::OnNotify);
  graph.OnAfterChange.Add(&second, &envgraphtest::OrderRecorder::OnNotify);
  Send(E::LeftDown, 30, 30);
  Send(E::LeftUp, 30, 30);
  guitest::PumpEvents();
  EXPECT_EQ(order, (std::vector<int>{1, 2})) << "a press announces even without a change";

  order.clear();
  graph.Set(MEnvelopeGraph::NotifyImmediately, false);
  Send(E::LeftDown, 60, 95);
  Send(E::MouseMove, 60, 80);
  Send(E::MouseMove, 60, 70);
  // Pumped before the check, so that a notification still waiting in the queue would be noticed.
  guitest::PumpEvents();
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(Send(E::LeftUp, 60, 70), 1);
  guitest::PumpEvents();
  // Two moves, but a single pair of notifications, held back until the release.
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(EnvelopeGraphTest, TheRightReleaseOpensTheMenuForWhatIsUnderTheMouse) {
  Add(0.25, 0.25).flags |= Item::Selected;
  Add(0.5, 0.5).flags |= Item::Selected;
  Add(0.75, 0.25);
  envgraphtest::MenuProbe probe;
  struct Case {
    int x, y;
    std::vector<int> points;
    char insert;
  } const cases[] = {{60, 95, {0, 1}, 0}, {160, 95, {2}, 0}, {30, 30, {0, 1}, 1}};
  // On a selected point the menu gets the whole selection, on another point just that one. On an
  // empty place it gets the selection again, and insert is set as there is room for a new point.
  for (Case const& c : cases) {
    EXPECT_EQ(Send(E::RightUp, c.x, c.y), 1);
    // Also proves that a right release leaves the selection alone, as the third case still finds
    // points 0 and 1.
    EXPECT_EQ(probe.Indices(env()), c.points) << c.x;
    EXPECT_EQ(probe.insert, c.insert) << c.x;
  }
  probe.calls = 0;
  EXPECT_EQ(Send(E::RightUp, 60, 95, E::ShiftKey), 0) << "with Shift: no menu, nothing pending";
  EXPECT_EQ(probe.calls, 0);
}

TEST_F(EnvelopeGraphTest, StateRestoresTheEnvelopeExactly) {
  Add(0.25, 0.125, Item::FixedX | Item::LockSides, MEnvelopeItemType::Free1).c = 0.3;
  env().points[0]->cx = -0.7;
  env().points[0]->SmoothX1 = env().points[0]->SmoothX2 = 0.2;
  // The two widths differ here, while those of the point with LockSides are equal, so a state that
  // kept one width for both sides would be caught.
  Add(0.625, 0.875, Item::Proportional, MEnvelopeItemType::Saw).SmoothX2 = 0.4;
  env().points[1]->SmoothX1 = 0.1;
  env().OverrideUnitsX = 8;
  env().SnapToGridY = 1;
  MXmlItem state;
  EXPECT_TRUE(graph.SaveState(state));
  MEnvelopeGraph other;
  // Loads into a graph with an envelope of its own, so nothing of the result can come from the
  // source by sharing.
  other.LoadState(state);
  envgraphtest::ExpectSameEnvelope(*other.Envelope, env());
}

TEST_F(EnvelopeGraphTest, HelpDescribesTheGraphWhileItIsEditable) {
  MXmlItem help;
  graph.GetHelpInfo(help);
  EXPECT_EQ(Text(help.GetAttribute(MString(MControl::HelpInfoControlName), MString())), "Envelope graph");
  EXPECT_EQ(help.GetSubItemCount(), 6);
  graph.Set(MEnvelopeGraph::Editable, false);
  // A fresh item, because the first one already has the attribute whose absence is checked.
  MXmlItem none;
  graph.GetHelpInfo(none);
  EXPECT_FALSE(none.HasAttribute(MString(MControl::HelpInfoControlName)));
}

// The hit tests as plain walks over every point: the reference the graph's searches must match.
namespace walk {

// Positions are cut to whole pixels before the distance is taken, so the reach is a square of 5
// pixels each way. Returning at the first hit makes the lowest index win a tie.
int Point(MEnvelopeGraph& g, int x, int y) {
  MEnvelope const& e = *g.Envelope;
  for (int i = 0; i < e.points.GetCount(); ++i) {
    MEnvelopeItem const& p = *e.points[i];
    if (std::abs(menvgraph::Trunc(g.XToPos(p.x)) - x) <= 5 && std::abs(menvgraph::Trunc(g.YToPos(p.y)) - y) <= 5)
      return i;
  }
  return -1;
}

int Handle(MEnvelopeGraph& g, int x, int y) {
  MEnvelope& e = *g.Envelope;
  // Stops before the last point, since a handle belongs to the segment that starts at point i.
  // Types without a handle are skipped here as in the graph.
  for (int i = 0; i + 1 < e.points.GetCount(); ++i) {
    if (!menvgraph::HasHandle(*e.points[i])) continue;
    double hx = 0, hy = 0;
    MEnvelopeGraph::GetCurvaturePos(e, g.Computer, i, hx, hy);
    if (std::abs(menvgraph::Trunc(g.XToPos(hx)) - x) <= 4 && std::abs(menvgraph::Trunc(g.YToPos(hy)) - y) <= 4)
      return i;
  }
  return -1;
}

int Line(MEnvelopeGraph& g, MGraphEditor& editor, int x, int y) {
  MEnvelope& e = *g.Envelope;
  int const n = e.points.GetCount();
  if (n < 2) return -1;
  double const vx = g.PosToX(editor, x, false);
  // The computer is moved to this x before its value is read there.
  g.Computer.SetPosition(vx);
  if (std::abs(menvgraph::Trunc(g.YToPos(g.Computer.Get(vx))) - y) > 2) return -1;
  // Finds the last point at or before vx, which needs the points in order of x; among equal x the
  // last one counts. The result is -1 before the first point and n - 1 after the last, and both
  // mean that there is no segment.
  int last = -1;
  while (last + 1 < n && e.points[last + 1]->x <= vx) ++last;
  return last >= 0 && last < n - 1 ? last : -1;
}

int Width(MEnvelopeGraph& g, int x, int y, int& side) {
  MEnvelope& e = *g.Envelope;
  if (e.points.GetCount() < 2) return -1;
  for (int i = 0; i < e.points.GetCount(); ++i) {
    MEnvelopeItem const& p = *e.points[i];
    // A row within 5 pixels of the point is required in either case. The column may then be within
    // 8 of the point or anywhere on its smoothing bar, ends included.
    if (std::abs(menvgraph::Trunc(g.YToPos(p.y)) - y) > 5) continue;
    int const px = menvgraph::Trunc(g.XToPos(p.x));
    bool hit = std::abs(px - x) <= 8;
    if (!hit) {
      double left = 0, right = 0;
      e.GetSmoothWidthPosition(i, left, right);
      hit = menvgraph::Trunc(g.XToPos(left)) <= x && x <= menvgraph::Trunc(g.XToPos(right));
    }
    if (hit) {
      // 1 stands for the part left of the point; its own column counts as right. On a miss side is
      // not touched.
      side = x < px ? 1 : 0;
      return i;
    }
  }
  return -1;
}

}  // namespace walk

// Random envelopes (crowded columns, every type and flag, widths and curvatures up to their
// ends), zoomed in, out and mirrored, probed near their points, handles and bar ends and at
// random: every hit test answers as the walk over all points, ties included.
TEST_F(EnvelopeGraphTest, HitTestsFindWhatTheWalkOverAllPointsFinds) {
  std::mt19937 random(133);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Returns the lower end and 1 each in a sixth of the draws, since a plain uniform draw would
  // practically never hit the exact limits.
  auto unit = [&](double lo) {
    int const k = pick(6);
    return k == 0 ? lo : k == 1 ? 1.0 : uniform(lo, 1);
  };
  unsigned char const flagBits[] = {Item::FixedX, Item::FixedY, Item::LockSides, Item::Proportional, Item::Selected,
                                    Item::Locked};
  int const sizes[] = {2, 3, 7, 40, 300, 2000};
  int compared = 0, hits = 0;
  for (int round = 0; round < 120; ++round) {
    env().points.Clear();
    // The 120 rounds go through the six sizes in turn, 20 rounds each.
    int const n = sizes[round % 6];
    // A cluster makes many points share a column at any zoom.
    double const clusterAt = uniform(0, 1), clusterWidth = pick(2) ? 1e-4 : 0.02;
    for (int i = 0; i < n; ++i) {
      unsigned char flags = 0;
      for (unsigned char bit : flagBits) flags |= pick(5) == 0 ? bit : 0;
      // About a third of the points go into the cluster. In the unzoomed view its narrow form
      // covers 0.02 of a pixel and its wide form 4 pixels.
      Item& p = Add(pick(3) == 0 ? clusterAt + uniform(0, clusterWidth) : uniform(0, 1), uniform(0, 1), flags,
                    MEnvelopeItemType::Enum(pick(MEnvelopeItemType::Sines + 1)));
      p.c = unit(-1) * (pick(2) ? 1 : -1);
      p.cx = unit(-1) * (pick(2) ? 1 : -1);
      p.SmoothX1 = unit(0);
      p.SmoothX2 = unit(0);
    }
    // The points were added in random order; the searches and the reference for the line both
    // depend on the order that this restores.
    env().Repair();
    double const lo = pick(3) == 0 ? 0 : uniform(0, 0.9), span = pick(2) ? 1 - lo : uniform(1e-4, 0.1);
    // Every 17th round swaps the ends of the view, so columns fall while x grows and a search that
    // assumes rising columns would fail.
    editor->ViewX = round % 17 == 16 ? MGraphEditor::Interval{1, 0} : MGraphEditor::Interval{lo, lo + span};
    graph.Zoomed(*editor);
    ASSERT_TRUE(graph.IsMapped());
    // Probes around the points, their handles and bar ends, and anywhere.
    std::vector<MVector2DT<int>> probes;
    for (int k = 0; k < 40; ++k) {
      MEnvelope& e = env();
      int const i = pick(e.points.GetCount());
      double px = e.points[i]->x, py = e.points[i]->y;
      // 0 keeps the point itself, and so does 1 for the last point, which has no segment after it.
      int const what = pick(4);
      if (what == 1 && i + 1 < e.points.GetCount()) {
        MEnvelopeGraph::GetCurvaturePos(e, graph.Computer, i, px, py);
      } else if (what == 2) {
        double l = 0, r = 0;
        e.GetSmoothWidthPosition(i, l, r);
        px = pick(2) ? l : r;
      } else if (what == 3) {
        px = uniform(-0.1, 1.1);
        py = uniform(-0.1, 1.1);
      }
      MVector2DT<int> const c(menvgraph::Trunc(graph.XToPos(px)), menvgraph::Trunc(graph.YToPos(py)));
      // The offsets lie on and just past the reaches: 4 and 5 for handles, 5 for points and 9 for
      // the 8 of the bars. In rows, 2 and 3 do this for the line, 5 and 6 for points and bars.
      // This makes 40 * 9 * 5 = 1800 probes a round.
      for (int dx : {-9, -5, -4, -1, 0, 1, 4, 5, 9})
        for (int dy : {-5, -2, 0, 3, 6}) probes.emplace_back(c.x + dx, c.y + dy);
    }
    for (MVector2DT<int> const& p : probes) {
      // Both start at -1, so a search that writes the side without finding anything is caught too.
      int side = -1, expectedSide = -1;
      // The walk works with the graph's own Computer, so the searches below run after its position
      // has been moved.
      int const point = walk::Point(graph, p.x, p.y), handle = walk::Handle(graph, p.x, p.y);
      int const width = walk::Width(graph, p.x, p.y, expectedSide), line = walk::Line(graph, *editor, p.x, p.y);
      ASSERT_EQ(graph.PointAtPos(*editor, p.x, p.y), point) << round << " at " << p.x << "," << p.y;
      ASSERT_EQ(graph.PointCurvatureAtPos(*editor, p.x, p.y), handle) << round << " at " << p.x << "," << p.y;
      ASSERT_EQ(graph.PointWidthAtPos(*editor, p.x, p.y, side), width) << round << " at " << p.x << "," << p.y;
      ASSERT_EQ(side, expectedSide) << round << " at " << p.x << "," << p.y;
      ASSERT_EQ(graph.LineAtPos(*editor, p.x, p.y), line) << round << " at " << p.x << "," << p.y;
      ++compared;
      // One probe can count up to four times, once for each kind of hit.
      hits += (point >= 0) + (handle >= 0) + (width >= 0) + (line >= 0);
    }
  }
  // The probes must reach things, not only empty space.
  EXPECT_GT(hits, compared / 2);
}

// A zoomed view draws what the full paint draws inside the clip, in the same order, and skips
// most of the rest: the full paint is the graph's own under a drawer that reports no clip, so that
// it skips nothing. Points' marks are drawn under the point clip, the handles (radius 3) under the
// curve clip.
TEST_F(EnvelopeGraphTest, AZoomedViewDrawsWhatTheFullPaintDrawsInsideTheClip) {
  class UnclippedDrawer : public EnvelopeDrawer {
  public:
    MRectT<int> GetClipRect() const override { return MRectT<int>(-1000000, -1000000, 1000000, 1000000); }
  };
  std::mt19937 random(7);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  unsigned char const flags[] = {Item::LockSides | Item::Proportional, Item::Selected, Item::Locked, 0};
  // The remainders spread the flags and the twelve types evenly, so each flag set and each type
  // occurs many times among the 2000 points.
  for (int i = 0; i < 2000; ++i) {
    Item& p = Add(uniform(0, 1), uniform(0, 1), flags[i % 4], MEnvelopeItemType::Enum(i % 12));
    p.c = uniform(-1, 1);
    p.cx = uniform(-1, 1);
    p.SmoothX1 = uniform(0, 1);
    p.SmoothX2 = uniform(0, 1);
  }
  env().Repair();
  // Touching edges count as meeting, because the coordinates name whole pixels and both borders
  // belong to the rectangle.
  auto meets = [](MRectT<int> const& r, MRectT<int> const& clip) {
    return r.right >= clip.left && r.left <= clip.right && r.bottom >= clip.top && r.top <= clip.bottom;
  };
  MGraphEditor::Interval const views[] = {{0.4, 0.43}, {0, 0.005}, {0.995, 1}, {0.5, 0.5001}, {0, 1}};
  // Taken by reference, because the index of the view is computed from its address below. Views
  // with an odd index are also zoomed vertically.
  for (MGraphEditor::Interval const& view : views) {
    editor->ViewX = view;
    editor->ViewY = (&view - views) % 2 ? MGraphEditor::Interval{0.3, 0.6} : MGraphEditor::Interval{0, 1};
    graph.Zoomed(*editor);
    EnvelopeDrawer culled;
    UnclippedDrawer full;
    graph.Paint(*editor, culled);
    graph.Paint(*editor, full);
    // What reaches the clip; the culled paint may still draw a little outside it.
    auto visible = [&](std::vector<EnvelopeDrawer::Call> const& calls) {
      std::vector<EnvelopeDrawer::Call> kept;
      for (EnvelopeDrawer::Call const& c : calls) {
        // Curve and fill calls are kept wherever they lie, so the culled paint must issue exactly
        // the same ones as the full paint.
        bool const mark = c.name == "FillCircle" || c.name == "Circle" || c.name == "Fill";
        bool const handle = c.name != "Fill" && c.source.left == 3;
        // Circles record their radius in source.left, and 3 marks a handle. The rectangle of a
        // circle is only its centre, so it is widened by the radius; a bar already has its full
        // extent.
        int const r = c.name == "Fill" ? 0 : c.source.left;
        MRectT<int> const extent(c.rect.left - r, c.rect.top - r, c.rect.right + r, c.rect.bottom + r);
        if (!mark || meets(extent, handle ? editor->CurveClip : editor->PointClip)) kept.push_back(c);
      }
      return kept;
    };
    std::vector<EnvelopeDrawer::Call> const drawn = visible(culled.calls), expected = visible(full.calls);
    // The four narrow views must save at least three quarters of the calls. The view of the whole
    // range has little to skip, so there it is enough not to draw more.
    EXPECT_LT(culled.calls.size(), view.max - view.min < 0.1 ? full.calls.size() / 4 : full.calls.size() + 1);
    ASSERT_EQ(drawn.size(), expected.size()) << view.min << ".." << view.max;
    // Compared index by index, since the order decides which mark covers another.
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EnvelopeDrawer::Call const &c = drawn[i], &e = expected[i];
      ASSERT_TRUE(c.name == e.name && c.rect == e.rect && c.source == e.source && c.color == e.color && c.op == e.op)
          << view.min << ".." << view.max << " call " << i << " " << c.name << " against " << e.name;
    }
  }
}

// The pixels of the paint into a bitmap over a sweep of envelopes, views and modes, against the
// checksum recorded when each primitive drew through the raster's general paths: the faster
// paths of the points' marks, the fill and the curve must not move a pixel.
TEST_F(EnvelopeGraphTest, ThePaintedPixelsStayAsRecorded) {
  std::mt19937 random(11);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  unsigned char const flags[] = {Item::LockSides | Item::Proportional, Item::Selected, Item::Locked, 0, Item::FixedX};
  MBitmap target(MVector2DT<int>(240, 150));
  // Carried on over all cases, so the single value at the end stands for every bitmap and for the
  // order of the cases.
  std::uint64_t hash = 1469598103934665603ull;
  struct Case {
    int points;
    MGraphEditor::Interval x, y;
    bool fill, editable;
    char drawing;
  } const cases[] = {
      {2, {0, 1}, {0, 1}, true, true, 0},         {7, {0, 1}, {0, 1}, true, true, 0},
      {7, {0.2, 0.6}, {0.3, 0.9}, true, true, 0}, {60, {0, 1}, {0, 1}, false, true, 0},
      {60, {0, 1}, {0, 1}, true, false, 0},       {60, {0, 1}, {0, 1}, true, true, 1},
      {700, {0, 1}, {0, 1}, true, true, 0},       {700, {0.45, 0.5}, {0.2, 0.8}, true, true, 0},
      {3000, {0, 1}, {-0.2, 1.2}, true, true, 0}, {3000, {0.999, 1}, {0, 1}, true, true, 0},
  };
  // The cases share one random sequence. Adding, removing or reordering cases, or drawing one
  // number more in the loop, changes all later envelopes and with them the checksum.
  for (Case const& c : cases) {
    env().points.Clear();
    for (int i = 0; i < c.points; ++i) {
      // Reaches a little past the 0 to 1 range on both axes; Repair then deals with such points
      // before anything is painted.
      Item& p = Add(uniform(-0.05, 1.05), uniform(-0.1, 1.1), flags[i % 5], MEnvelopeItemType::Enum(i % 12));
      p.c = uniform(-1, 1);
      p.cx = uniform(-1, 1);
      p.SmoothX1 = uniform(0, 1);
      p.SmoothX2 = uniform(0, 1);
    }
    env().Repair();
    env().DrawingMode = c.drawing;
    graph.Set(MEnvelopeGraph::FillArea, c.fill);
    graph.Set(MEnvelopeGraph::Editable, c.editable);
    graph.BaseLevel = uniform(0, 1);
    editor->ViewX = c.x;
    editor->ViewY = c.y;
    graph.Zoomed(*editor);
    // An opaque background for each case, so that no pixel of the previous paint remains and
    // blending starts from known values.
    target.Fill(MColor(10, 20, 30, 255));
    MDrawerToMBitmap drawer(&target);
    graph.Paint(*editor, drawer);
    for (int y = 0; y < target.GetHeight(); ++y)
      for (int x = 0; x < target.GetWidth(); ++x) {
        MColor const p = target.GetItem(x, y);
        // The multiplication after each byte makes its position count, so two swapped pixels or
        // channels alter the result. The unsigned product wraps around at 64 bits, which is well
        // defined.
        for (unsigned char b : {p.red, p.green, p.blue, p.alpha}) hash = (hash ^ b) * 1099511628211ull;
      }
  }
  // A difference tells only that some pixel moved, not in which case; the hash after each case has
  // to be compared to narrow it down.
  EXPECT_EQ(hash, 11377872001561953118ull);
}

}  // namespace
