/*
 * Drives a graph editor through layout, painting, snapping, input, state and help, mostly by
 * sending it events and reading back its zoomers, views and layers. Painting goes to a drawer that
 * records its calls, and probe layers note the events, paints and cursor requests that reach them.
 * The editor handles its own gestures first and passes the rest on to its layers. A new layout
 * overwrites the field, so tests that need exact pixels set Field by hand just before the step
 * that uses it. Changes that travel through the event queue are read only after it has been
 * pumped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/MEventBase.h"
#include "gui/MXmlLoader.h"
#include "io/MXmlItem.h"
#include "tests/editors/GraphTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MAxisRenderer.h"
#include "widgets/MScrollBar.h"
#include "widgets/MZoomer.h"

namespace {

using graphtest::EditorTest;
using graphtest::GraphDrawer;
using graphtest::ProbeGraph;
using E = MSystemEventParams;

// The texts the drawer wrote inside a rectangle, in order.
std::vector<std::string> TextsIn(GraphDrawer const& d, MRectT<int> band) {
  std::vector<std::string> out;
  // Index into d.texts, which holds one entry for each Text call. It has to advance for texts
  // outside the band too, or later calls would be paired with the wrong string.
  int t = 0;
  for (auto const& c : d.calls) {
    if (c.name != "Text") continue;
    MRectT<int> const& r = c.rect;
    // The band is widened by 60 pixels on both sides because labels at the ends of the field may
    // stick out sideways. The vertical limits stay strict, which keeps other labels out.
    if (r.top >= band.top && r.bottom <= band.bottom && r.left >= band.left - 60 && r.right <= band.right + 60)
      out.push_back(Text(d.texts[t].first));
    ++t;
  }
  return out;
}

// x of the one-pixel vertical fills inside the field, with their alpha.
std::vector<std::pair<int, int>> VerticalGrid(GraphDrawer const& d, MRectT<int> const& f) {
  // Rectangles include their right and bottom edges, so equal left and right means one pixel wide.
  std::vector<std::pair<int, int>> out;
  for (auto const& c : d.Named("Fill"))
    if (c.rect.left == c.rect.right && c.rect.top == f.top && c.rect.bottom == f.bottom)
      out.push_back({c.rect.left, c.color.alpha});
  return out;
}

TEST_F(EditorTest, TheFieldIsTheClientAreaLessTheMarginsOfTheLabels) {
  // Each side has a margin of 5. Labels on y add 36 to the left (41), labels on x add 12 to the
  // bottom (17), and LabelsRight adds the 36 on the right instead.
  struct Case {
    unsigned flags;
    MRectT<int> spaces;
  } const cases[] = {
      {MGraphEditor::LabelsX | MGraphEditor::LabelsY, {41, 5, 5, 17}},
      {0, {5, 5, 5, 5}},
      {MGraphEditor::LabelsRight, {5, 5, 41, 5}},
  };
  for (Case const& c : cases) {
    // Both zoom flags stay set in each case, so only the label flags change the margins. Lay has
    // to follow, as the field is worked out during layout.
    editor->EditorFlags = MGraphEditor::ZoomX | MGraphEditor::ZoomY | c.flags;
    Lay();
    EXPECT_EQ(editor->CalculateSpaces(), c.spaces) << c.flags;
    MRectT<int> const& cl = editor->ClientRect;
    EXPECT_EQ(editor->Field, MRectT<int>(cl.left + c.spaces.left, cl.top + c.spaces.top, cl.right - c.spaces.right,
                                         cl.bottom - c.spaces.bottom));
    MRectT<int> const& f = editor->Field;
    EXPECT_EQ(editor->CurveClip, f.Inset(-2));
    EXPECT_EQ(editor->PointClip, MRectT<int>(f.left - 2, cl.top, cl.right, f.bottom + 2));
  }
  EXPECT_LT(editor->ClientRect.right, 719) << "the zoomers take the right and bottom edges";
  // The flags of the last case, LabelsRight, are still in force here, giving 106 by 40.
  int w = 0, h = 0;
  editor->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 5 + 41 + 60) << "with the right labels' margin";
  EXPECT_EQ(h, 5 + 5 + 30);
}

TEST_F(EditorTest, GeneratedLabelsAndGridFollowTheSpacing) {
  // Set after the fixture's layout and not followed by another one, so that the numbers below can
  // be worked out from a known width.
  editor->Field = MRectT<int>(50, 5, 650, 305);  // 601 pixels wide, 301 high
  GraphDrawer d(&style.font);
  editor->Paint(d);
  MRectT<int> const& f = editor->Field;
  std::vector<std::string> const bottom = TextsIn(d, MRectT<int>(f.left, f.bottom + 1, f.right, 10000));
  // The labels are about 60 pixels apart, so 601 pixels give m = 10 intervals. The two ends are
  // written first and the inner ones follow from left to right, hence 100.0% at index 1.
  ASSERT_EQ(bottom.size(), 11u) << "both ends and m - 1 = 9 between";
  EXPECT_EQ(bottom[0], "0.00%") << "two decimals below a hundredth";
  EXPECT_EQ(bottom[1], "100.0%");
  EXPECT_EQ(bottom[2], "10.0%");
  EXPECT_EQ(bottom[10], "90.0%");

  // 10 labels x 4 divisions x (60 / 30) = 80 intervals; every fourth line is major.
  std::vector<std::pair<int, int>> const grid = VerticalGrid(d, f);
  ASSERT_EQ(grid.size(), 79u);
  MColor contrast = graphtest::ShapeColor;
  contrast.SetMostDifferentBrightness();
  for (int j = 1; j <= 79; ++j) {
    EXPECT_EQ(grid[j - 1].first, 50 + (601 * j) / 80) << j;
    EXPECT_EQ(grid[j - 1].second, j % 4 == 0 ? (256 * 120) >> 8 : (256 * 50) >> 8) << j;
  }
  // The axis lines along the bottom and the left edge.
  std::vector<mdtest::RecordingDrawer::Call> const lines = d.Named("Line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rect, MRectT<int>(50, 305, 650, 305));
  EXPECT_EQ(lines[1].rect, MRectT<int>(50, 5, 50, 305));
}

TEST_F(EditorTest, SnappingUsesThePositionsOfTheLastPaint) {
  GraphDrawer d(&style.font);
  editor->Paint(d);
  EXPECT_EQ(editor->SnapToGridX(0.37), 0.37) << "the generated grid gives no snap positions";

  // Added after the paint and out of order, so the search for the nearest position may not rely on
  // sorting.
  editor->SnapX.Add(0.5);
  editor->SnapX.Add(0.25);
  struct Case {
    // A value halfway between two positions goes to the upper one: 0.375 to 0.5 and 0.125 to 0.25.
    // The ends 0 and 1 count as positions although they were not added, but only when the list has
    // entries, as 0.37 stayed unchanged above.
    double value, snapped;
  } const cases[] = {{0.37, 0.25}, {0.375, 0.5}, {0.1, 0.0}, {0.125, 0.25}, {0.9, 1.0}, {-3, 0.0}, {7, 1.0}};
  for (Case const& c : cases) EXPECT_EQ(editor->SnapToGridX(c.value), c.snapped) << c.value;

  // A renderer's inner labels and their subdivisions become the positions.
  MAxisRendererPercents percents(0, 100, 50);
  editor->AxisX = &percents;
  editor->Paint(d);
  EXPECT_EQ(editor->SnapToGridX(0.3), 0.25);
  EXPECT_EQ(editor->SnapToGridX(0.49), 0.5);
  EXPECT_EQ(editor->SnapToGridY(0.3), 0.3) << "no renderer on y";
  // Zoomed in to a tenth, the renderer is bypassed.
  editor->ZoomerX->SetPageSize(0.1, 1);
  // Lets the new page size reach the view before the next paint, which decides whether the
  // renderer is used.
  guitest::PumpEvents();
  editor->Paint(d);
  EXPECT_EQ(editor->SnapToGridX(0.37), 0.37);
  // The renderer is a local object while the editor belongs to the fixture, so the pointer has to
  // be cleared before percents goes out of scope.
  editor->AxisX = nullptr;
}

TEST_F(EditorTest, TheWheelZoomsByItsSign) {
  // The size of the delta does not matter: 240 zooms in by one factor of 0.8, from 0.64 to 0.512,
  // and -30 zooms out by one, to 0.8. Zero counts as zooming in.
  struct Case {
    int delta;
    double page;
  } const cases[] = {{240, 0.8 * 0.64}, {-30, 0.64 / 0.8}, {0, 0.8 * 0.64}, {-240, 0.64 / 0.8}};
  MVector2DT<int> const p = At(0.5, 0.5);
  for (Case const& c : cases) {
    // Set again for each case, or the zooms would add up. The view 0.18..0.82 is centred on 0.5,
    // where the mouse is, and has room to grow to 0.8 without touching the ends.
    editor->ZoomerX->SetAll(0, 1, 0.18, 0.64, 0);
    E e = Input(E::Wheel, p.x, p.y);
    e.wheel = c.delta;
    EXPECT_EQ(editor->Event(e), 1);
    EXPECT_NEAR(editor->ZoomerX->PageSize, c.page, 1e-9) << c.delta;
    EXPECT_NEAR(editor->ViewX.max - editor->ViewX.min, c.page, 1e-9);
  }
}

TEST_F(EditorTest, ArrowKeysScrollTheZoomersAndSwallowTheirRelease) {
  editor->ZoomerX->SetAll(0, 1, 0.5, 0.5, 0);
  // The bar's step is in bar units; divided by BarRange it becomes a share of the zoomer's range,
  // the unit of Pos.
  double const step = double(editor->ZoomerX->ScrollBar->Step) / MZoomer::BarRange;
  EXPECT_EQ(editor->Event(Key(E::KeyDown, E::KeyCodeLeft)), 1);
  guitest::PumpEvents();
  guitest::PumpEvents();
  EXPECT_NEAR(editor->ZoomerX->Pos, 0.5 - step, 1e-6);
  EXPECT_NEAR(editor->ViewX.min, 0.5 - step, 1e-6);
  // The release scrolls nothing but is still reported as handled. The right key then undoes the
  // left one, so the position returns to 0.5.
  EXPECT_EQ(editor->Event(Key(E::KeyUp, E::KeyCodeLeft)), 1);
  EXPECT_EQ(editor->Event(Key(E::KeyDown, E::KeyCodeRight)), 1);
  guitest::PumpEvents();
  guitest::PumpEvents();
  EXPECT_NEAR(editor->ZoomerX->Pos, 0.5, 1e-6);
}

TEST_F(EditorTest, AnAltDragZoomsToTheBandAndAnAltClickZoomsNothing) {
  ProbeGraph layer;
  editor->AddGraph(layer, 0);
  // The drag runs from right to left, so the band's corners have to be put in order before they
  // become a view of 0.25..0.75. The tolerance of 0.01 allows for positions rounded to whole
  // pixels.
  MVector2DT<int> const a = At(0.75, 0.25), b = At(0.25, 0.75);
  EXPECT_EQ(editor->Event(Input(E::LeftDown, a.x, a.y, E::OptionKey)), 1);
  EXPECT_TRUE(editor->Has(MGraphEditor::Banding));
  EXPECT_EQ(editor->Event(Input(E::MouseMove, b.x, b.y, E::OptionKey)), 1);
  GraphDrawer d(&style.font);
  editor->Paint(d);
  ASSERT_FALSE(d.Named("Rectangle").empty()) << "the band is drawn while dragging";
  EXPECT_EQ(editor->Event(Input(E::LeftUp, b.x, b.y, E::OptionKey)), 1);
  EXPECT_FALSE(editor->Has(MGraphEditor::Banding));
  EXPECT_NEAR(editor->ViewX.min, 0.25, 0.01);
  EXPECT_NEAR(editor->ViewX.max, 0.75, 0.01);
  EXPECT_NEAR(editor->ViewY.min, 0.25, 0.01);
  EXPECT_NEAR(editor->ViewY.max, 0.75, 0.01);
  EXPECT_TRUE(layer.events.empty()) << "the gesture is the editor's";

  double const page = editor->ZoomerX->PageSize;
  MVector2DT<int> const c = At(0.5, 0.5);
  // Press and release at the same spot give a band without extent, which must leave the page size
  // as it was.
  editor->Event(Input(E::LeftDown, c.x, c.y, E::OptionKey));
  editor->Event(Input(E::LeftUp, c.x, c.y, E::OptionKey));
  EXPECT_EQ(editor->ZoomerX->PageSize, page);
  EXPECT_FALSE(editor->Has(MGraphEditor::Banding));

  // Alt and Control pan: the point under the mouse follows it.
  editor->Event(Input(E::LeftDown, c.x, c.y, E::OptionKey | E::ControlKey));
  EXPECT_TRUE(editor->Has(MGraphEditor::Panning));
  double const before = editor->ViewX.min;
  editor->Event(Input(E::MouseMove, c.x + 40, c.y, E::OptionKey | E::ControlKey));
  // Moving the mouse 40 pixels to the right shows more of what lies to the left, so the view's
  // minimum falls. It can, because the earlier zoom left it near 0.25.
  EXPECT_LT(editor->ViewX.min, before);
  // The release comes without the modifier keys and must end the panning all the same.
  editor->Event(Input(E::LeftUp, c.x + 40, c.y));
  EXPECT_FALSE(editor->Has(MGraphEditor::Panning));
}

TEST_F(EditorTest, WithoutZoomXTheAltPressGoesToTheLayersAndTheWheelZoomsY) {
  ProbeGraph layer;
  layer.answer = 1;
  editor->AddGraph(layer, 0);
  editor->Set(MGraphEditor::ZoomX, false);
  MVector2DT<int> const p = At(0.5, 0.5);
  EXPECT_EQ(editor->Event(Input(E::LeftDown, p.x, p.y, E::OptionKey)), 1);
  EXPECT_EQ(layer.events, std::vector<int>{E::LeftDown});
  EXPECT_FALSE(editor->Has(MGraphEditor::Banding));
  // The layer now declines events, so the wheel is left to the editor. With ZoomX off only the y
  // zoomer moves, from 1 to 0.8.
  layer.answer = 0;
  E wheel = Input(E::Wheel, p.x, p.y);
  wheel.wheel = 120;
  editor->Event(wheel);
  EXPECT_EQ(editor->ZoomerX->PageSize, 1.0);
  EXPECT_NEAR(editor->ZoomerY->PageSize, 0.8, 1e-12);
  EXPECT_NEAR(editor->ViewY.max - editor->ViewY.min, 0.8, 1e-12);
}

TEST_F(EditorTest, OnlyEditableVisibleLayersGetInputAndCursorRequests) {
  ProbeGraph shown, hidden, plain;
  // One layer is visible but not editable and one editable but not visible; the third keeps its
  // default flags. Input needs both flags, while painting needs only Visible.
  shown.Flags = MGraph::Visible;
  hidden.Flags = MGraph::Editable;
  plain.answer = 1;
  plain.cursor = MStdCursor::Pen;
  for (ProbeGraph* g : {&shown, &hidden, &plain}) editor->AddGraph(*g, 0);
  MVector2DT<int> const p = At(0.5, 0.5);
  EXPECT_EQ(editor->Event(Input(E::LeftDown, p.x, p.y)), 1);
  EXPECT_EQ(editor->GetCursor(p, nullptr), MStdCursor::Pen);
  for (ProbeGraph* g : {&shown, &hidden}) {
    EXPECT_TRUE(g->events.empty());
    EXPECT_EQ(g->cursorRequests, 0);
  }
  EXPECT_EQ(plain.events.size(), 1u);
  GraphDrawer d(&style.font);
  editor->Paint(d);
  EXPECT_EQ(shown.paints, 1);
  EXPECT_EQ(hidden.paints, 0);
}

TEST_F(EditorTest, TheCursorBoxIsPushedInsideTheField) {
  editor->Field = MRectT<int>(10, 10, 210, 110);
  MVector2DT<int> const size(50, 20);
  // Boxes include their last pixel, so a width of 50 at x 100 ends at 149. In the second case the
  // offset moves the box 20 to the right, and centring lifts it by half its height, 50 - 10 = 40.
  // In the last case the box is pushed to the field's left edge but one pixel below its top.
  struct Case {
    MVector2DT<int> at;
    char offset, centre;
    MRectT<int> box;
  } const cases[] = {
      {{100, 50}, 0, 0, {100, 50, 149, 69}},
      {{100, 50}, 1, 1, {120, 40, 169, 59}},
      {{205, 105}, 0, 0, {154, 88, 205, 109}},  // pushed back from both edges: two pixels larger
      {{5, 5}, 0, 0, {10, 11, 59, 30}},
  };
  for (Case const& c : cases) EXPECT_EQ(editor->GetRectInField(c.at, size, c.offset, c.centre), c.box);
}

TEST_F(EditorTest, AFieldOfOnePixelZoomsAboutTheViewsCentreAndGivesLayersNothing) {
  ProbeGraph layer;
  layer.answer = 1;
  editor->AddGraph(layer, 0);
  // Every zoom lays the editor out again, so the field is narrowed before each gesture.
  auto narrow = [&] { editor->Field = MRectT<int>(10, 10, 10, 10); };
  narrow();
  E wheel = Input(E::Wheel, 10, 10);
  wheel.wheel = 120;
  editor->Event(wheel);
  for (MZoomer* z : {editor->ZoomerX, editor->ZoomerY}) {
    // A page of 0.8 centred in 0..1 begins at (1 - 0.8) / 2 = 0.1.
    EXPECT_NEAR(z->Pos, 0.1, 1e-12) << "about the centre of the full view";
    EXPECT_NEAR(z->PageSize, 0.8, 1e-12);
  }
  narrow();
  // The Alt double click brings back the full view. The Alt drag after it covers one pixel and
  // must not zoom again.
  editor->Event(Input(E::LeftDoubleClick, 10, 10, E::OptionKey));
  narrow();
  editor->Event(Input(E::LeftDown, 10, 10, E::OptionKey));
  editor->Event(Input(E::MouseMove, 10, 10, E::OptionKey));
  editor->Event(Input(E::LeftUp, 10, 10, E::OptionKey));
  for (MZoomer* z : {editor->ZoomerX, editor->ZoomerY}) {
    EXPECT_EQ(z->Pos, 0.0);
    EXPECT_EQ(z->PageSize, 1.0);
  }
  for (double v : {editor->ViewX.min, editor->ViewX.max, editor->ViewY.min, editor->ViewY.max})
    EXPECT_TRUE(std::isfinite(v));
  narrow();
  layer.events.clear();
  // The layer would answer 1 if it were asked, so 0 together with the empty event list shows that
  // the press never reached it.
  EXPECT_EQ(editor->Event(Input(E::LeftDown, 10, 10)), 0);
  EXPECT_TRUE(layer.events.empty());
  GraphDrawer d;
  editor->Paint(d);
  EXPECT_TRUE(d.calls.empty());
}

TEST_F(EditorTest, TheStateHoldsOneElementPerLayerAndTheZoomers) {
  ProbeGraph first, second;
  first.saved = 11;
  second.saved = 22;
  editor->AddGraph(first, 0);
  editor->AddGraph(second, 0);
  editor->ZoomerX->SetAll(0, 1, 0.25, 0.5, 0);
  MXmlItem state;
  EXPECT_TRUE(editor->SaveState(state));
  // The elements are numbered in the order the layers were added, so graph1 holds the second
  // layer's 22.
  ASSERT_NE(state.GetExistingSubItem(MString("graph0")), nullptr);
  EXPECT_EQ(Text(state.GetExistingSubItem(MString("graph1"))->GetExistingAttribute(MString("v"))), "22");
  MXmlItem* zoomer = state.GetExistingSubItem(MString("ZoomerX"));
  ASSERT_NE(zoomer, nullptr);
  for (char const* key : {"mmin", "mmax", "pos", "pagesize"}) EXPECT_TRUE(zoomer->HasAttribute(MString(key))) << key;

  // A state of one layer leaves the second alone; the zoomer's view comes back.
  state.DeleteSubItems(MString("graph1"));
  // Back to the full view, so that 0.25..0.75 can only come from the loaded state: pos 0.25 plus
  // page 0.5.
  editor->ZoomerX->SetAll(0, 1, 0, 1, 0);
  editor->LoadState(state);
  EXPECT_EQ(first.loaded, 11);
  EXPECT_EQ(second.loaded, -1);
  EXPECT_NEAR(editor->ViewX.min, 0.25, 1e-9);
  EXPECT_NEAR(editor->ViewX.max, 0.75, 1e-9);
}

TEST_F(EditorTest, HelpAddsTheVisibleLayers) {
  ProbeGraph named, unnamed;
  named.helpName = "Probe";
  editor->AddGraph(named, 0);
  editor->AddGraph(unnamed, 0);
  MXmlItem help;
  editor->GetHelpInfo(help);
  EXPECT_EQ(Text(help.GetExistingAttribute(MString("controlname"))), "Graph editor");
  EXPECT_EQ(Text(help.GetExistingAttribute(MString("control"))), "Graph editor will show and edit one or more graphs.");
  EXPECT_EQ(Text(help.GetExistingAttribute(MString("info"))),
            "<header1>Probe</header1>Probe text.<li>First use.</li>");
  // Switching off one of the two zooms is enough to drop the other lines of help.
  editor->Set(MGraphEditor::ZoomY, false);
  MXmlItem zoomless;
  editor->GetHelpInfo(zoomless);
  MXmlItem::Iterator it;
  it.Reset(zoomless, MString("controlitem"));
  ASSERT_NE(it.GetNext(), nullptr);
  EXPECT_EQ(it.GetNext(), nullptr) << "only the zoomers' line without both zooms";
}

TEST_F(EditorTest, LayersComeAndGoAndTheFirstOneGivesTheRange) {
  // Gives x and y ranges that differ from each other, -1..2 and 10..20, so mixed-up axes would
  // show.
  struct Ranged : ProbeGraph {
    void GetRange(double& a, double& b, double& c, double& d) override { a = -1, b = 2, c = 10, d = 20; }
  } ranged;
  editor->AddGraph(ranged, 1);
  EXPECT_EQ(editor->RangeX.min, -1);
  EXPECT_EQ(editor->RangeY.max, 20);
  EXPECT_EQ(ranged.Editor, editor);
  EXPECT_GE(ranged.zooms, 1);
  {
    // Added beside an existing layer, so it must not replace the range. It goes out of scope while
    // still attached, which means its destructor has to take it out of the editor's list.
    ProbeGraph transient;
    editor->AddGraph(transient, 1);
    EXPECT_EQ(editor->RangeX.max, 2) << "only the only layer gives the range";
  }
  ASSERT_EQ(editor->Graphs.GetCount(), 1) << "a destroyed layer leaves";
  editor->RemoveGraph(ranged);
  EXPECT_EQ(ranged.Editor, nullptr);
  EXPECT_EQ(editor->Graphs.GetCount(), 0);
  // Attached once more so that the editor has a layer to let go of when it is deleted. The layer
  // outlives the editor, and its Editor pointer would otherwise dangle.
  editor->AddGraph(ranged, 0);
  delete editor;
  // The fixture's pointer is cleared at once, so that nothing later uses the deleted editor
  // through it.
  editor = nullptr;
  EXPECT_EQ(ranged.Editor, nullptr) << "the editor detaches its layers";
}

TEST_F(EditorTest, TheRegistryBuildsAGraphEditor) {
  MXmlItem item;
  item.SetName(MString("grapheditor"));
  auto* creator = MControl::XmlLoader.GetCreator(item);
  ASSERT_NE(creator, nullptr);
  creator->Create(window, item, 0);
  // The creator puts the new control into the window, where it is the last child. The cast gives
  // null if the element name led to another type of control.
  auto* made = dynamic_cast<MGraphEditor*>(window.Children[window.Children.GetCount() - 1]);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made->ZoomerX, nullptr);
}

}  // namespace
