/*
 * Checks the graph layers of an editor: a draggable line, editable bars, a waveform image and an
 * overlay. The tests put a layer on the fixture's editor, most often fix the field by hand so that
 * pixel positions can be worked out, then paint into a recording drawer or feed in mouse input.
 * Results are read from the recorded calls, from the caller's own values, which the layers point
 * to, and from a shared counter of notifications. Those notifications are queued, so events must
 * be pumped before the counter is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "audio/MAudioBuffer.h"
#include "core/MEventBase.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "editors/MAudioBufferBitmap.h"
#include "editors/MAudioImageGraph.h"
#include "editors/MBarGraph.h"
#include "editors/MLineGraph.h"
#include "gui/MRenderer.h"
#include "gui/MWindows.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "tests/editors/GraphTestSupport.h"
#include "tests/support/MTestText.h"

namespace {

using graphtest::EditorTest;
using graphtest::GraphDrawer;
using graphtest::ProbeGraph;
using E = MSystemEventParams;
using Line = MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>>;
using Bars = MBarGraph<MHarmonicBarGraphBase>;

// Records what layers report: how many plain notifications came, and the item indexes in order of
// arrival. Googletest builds a new fixture for each test, so the fixture's counter starts at zero
// every time.
class Counter : public MEventTarget {
public:
  void OnNotify(MOnNotifyParams&) { ++notified; }
  void OnItem(MOnItemParams<int>& p) { items.push_back(p.item); }
  int notified = 0;
  std::vector<int> items;
};

class LayersTest : public EditorTest {
protected:
  // A field set by hand: x from 10 to 210, y from 20 to 119.
  void HandField() { editor->Field = MRectT<int>(10, 20, 210, 119); }
  // Keeps only pointers to the caller's values and count, so both must outlive the use of the
  // bars. The field is set after the layer is added, so that nothing done while adding can replace
  // it. Both edges are inclusive: 10 to 169 is 160 columns, which gives eight bars 20 columns
  // each.
  void AttachBars(Bars& bars, float* values, int& count) {
    bars.Values = values;
    bars.Count = &count;
    editor->AddGraph(bars, 0);
    editor->Field = MRectT<int>(10, 20, 169, 119);  // 160 x 100
  }
  Counter counter;
};

TEST_F(LayersTest, TheLineIsDrawnAtItsValueAndDraggedWithinReach) {
  double value = 0.5;
  Line line;
  line.Value = &value;
  line.OnChange.Add(&counter, &Counter::OnNotify);
  editor->AddGraph(line, 0);
  HandField();
  // Recomputes the line's place after the field was changed by hand. With x from 10 to 210, a
  // value of 0.5 lands at 10 + 0.5 * 200 = 110, the column expected below.
  line.Zoomed(*editor);
  GraphDrawer d(&style.font);
  line.Paint(*editor, d);
  std::vector<mdtest::RecordingDrawer::Call> const lines = d.Named("LineF");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rect, MRectT<int>(110, 20, 110, 119));
  EXPECT_EQ(lines[0].color.alpha, (256 * 120) >> 8);

  struct Case {
    int x;
    int handled;
  } const presses[] = {{113, 1}, {107, 1}, {114, 0}, {106, 0}};
  for (Case const& c : presses) {
    EXPECT_EQ(line.Event(*editor, Input(E::LeftDown, c.x, 50)), c.handled) << c.x;
    EXPECT_EQ(line.Has(Line::Dragging), c.handled == 1);
    EXPECT_EQ(line.GetCursor(*editor, MVector2DT<int>(c.x, 50), nullptr), c.handled ? MStdCursor::ArrowLR : -1);
    line.Event(*editor, Input(E::LeftUp, c.x, 50));
    EXPECT_FALSE(line.Has(Line::Dragging));
  }

  line.Event(*editor, Input(E::LeftDown, 110, 50));
  // Column 60 is (60 - 10) / 200 = 0.25 of the way across. Column 400 lies past the right edge at
  // 210, so the next move stops at 1.
  EXPECT_EQ(line.Event(*editor, Input(E::MouseMove, 60, 50)), 1);
  EXPECT_DOUBLE_EQ(value, 0.25);
  line.Event(*editor, Input(E::MouseMove, 400, 50));
  EXPECT_EQ(value, 1.0) << "stops at the end of the range";
  line.Paint(*editor, d);
  EXPECT_EQ(Text(editor->CursorText), "100.0%") << "the value follows the mouse while dragging";
  guitest::PumpEvents();
  // Just the two moves that changed the value notify; the presses and releases before them do not.
  EXPECT_EQ(counter.notified, 2);
  // The drag begun above is still on. With no value bound, the move must be reported as not
  // handled instead of being written through the pointer.
  line.Value = nullptr;
  EXPECT_EQ(line.Event(*editor, Input(E::MouseMove, 60, 50)), 0);
}

TEST_F(LayersTest, BarsSplitTheFieldAndTheHarmonicBarsEmphasisePowersOfTwo) {
  float values[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  int count = 8;
  Bars bars;
  AttachBars(bars, values, count);
  GraphDrawer d(&style.font);
  bars.Paint(*editor, d);
  std::set<int> emphasised;
  std::vector<MRectT<int>> bodies;
  // Emphasis and bar bodies are both recorded as fills and are told apart by colour. The left edge
  // gives the bar's index: 90 becomes (90 - 10) / 20 = 4.
  for (auto const& c : d.Named("Fill")) {
    if (c.color.red == 0 && c.color.blue == 255)
      emphasised.insert((c.rect.left - 10) / 20);
    else
      bodies.push_back(c.rect);
  }
  ASSERT_EQ(bodies.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bodies[i], MRectT<int>(10 + 20 * i, 69, 29 + 20 * i, 119)) << i;
  // Indexes count from 0 and harmonics from 1, so bars 0, 1, 3 and 7 are harmonics 1, 2, 4 and 8.
  EXPECT_EQ(emphasised, (std::set<int>{0, 1, 3, 7}));
  EXPECT_EQ(d.Named("Rectangle").size(), 8u) << "an editable layer outlines its bars";
}

TEST_F(LayersTest, ClicksSetQuantisedValuesAndTheRightButtonResets) {
  float values[8] = {};
  int count = 8;
  Bars bars;
  bars.MinValue = -1;
  bars.MaxValue = 1;
  // Five steps over -1 to 1 allow -1, -0.5, 0, 0.5 and 1. The base value 0.25 is none of these on
  // purpose: it shows that a reset writes the base as it is, without quantising.
  bars.QuantizationSteps = 5;
  bars.BaseValue = 0.25;
  bars.OnItemChange.Add(&counter, &Counter::OnItem);
  AttachBars(bars, values, count);
  // 30% of the height above the bottom: v = -0.4, quantised to -0.5.
  EXPECT_EQ(bars.Event(*editor, Input(E::LeftDown, 55, 90)), 1);
  // Column 55 falls in bar (55 - 10) / 20 = 2. The same sum puts column 115, used further down, in
  // bar 5.
  EXPECT_EQ(values[2], -0.5f);
  EXPECT_EQ(bars.Event(*editor, Input(E::RightDown, 55, 90)), 1);
  EXPECT_EQ(values[2], 0.25f);
  EXPECT_EQ(bars.Event(*editor, Input(E::MouseMove, 115, 20)), 0) << "a move counts only with a button held";
  editor->Flags.LeftHeld = editor->Flags.RightHeld = true;
  EXPECT_EQ(bars.Event(*editor, Input(E::MouseMove, 115, 20)), 1);
  EXPECT_EQ(values[5], 1.0f) << "both buttons held set the value";
  editor->Flags.LeftHeld = false;
  bars.Event(*editor, Input(E::MouseMove, 115, 20));
  EXPECT_EQ(values[5], 0.25f) << "the right button alone resets";
  EXPECT_EQ(bars.Event(*editor, Input(E::LeftDown, 500, 20)), 1) << "outside the bars: handled, nothing set";
  guitest::PumpEvents();
  // One entry for each write: set and reset of bar 2, then set and reset of bar 5. The move
  // without a button and the press outside the bars add nothing, although that press is reported
  // as handled.
  EXPECT_EQ(counter.items, (std::vector<int>{2, 2, 5, 5}));
}

TEST_F(LayersTest, BarsWithoutAValueSpanAreNeitherDrawnNorEdited) {
  float values[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  int count = 4;
  Bars bars;
  // Equal limits leave no scale to place a value on, so painting must make no drawer calls at all
  // and a press must be refused with the value untouched.
  bars.MinValue = bars.MaxValue = 0.5;
  AttachBars(bars, values, count);
  GraphDrawer d(&style.font);
  bars.Paint(*editor, d);
  EXPECT_TRUE(d.calls.empty());
  EXPECT_EQ(bars.Event(*editor, Input(E::LeftDown, 30, 50)), 0);
  EXPECT_EQ(values[0], 0.5f);
}

TEST_F(LayersTest, NonFiniteValuesDrawWithinTheField) {
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int barTop, barBottom;  // the bar's rows (base 0 sits on the bottom row)
    bool line;              // whether the line is drawn
  } const cases[] = {
      {nan, 119, 119, false}, {inf, 20, 119, true}, {-inf, 119, 119, true}, {1e30, 20, 119, true},
      {-1e30, 119, 119, true},
  };
  for (Case const& c : cases) {
    float values[2] = {float(c.value), 0.5f};
    int count = 2;
    Bars bars;
    AttachBars(bars, values, count);
    GraphDrawer d(&style.font);
    bars.Paint(*editor, d);
    ASSERT_FALSE(d.Named("Fill").empty()) << c.value;
    MRectT<int> const bar = d.Named("Fill")[0].rect;
    EXPECT_EQ(bar.top, c.barTop) << c.value;
    EXPECT_EQ(bar.bottom, c.barBottom) << c.value;
    // The bars come off before the line goes on, so each layer is tested alone on the editor.
    editor->RemoveGraph(bars);

    double lineValue = c.value;
    Line line;
    line.Value = &lineValue;
    editor->AddGraph(line, 0);
    HandField();
    line.Zoomed(*editor);
    GraphDrawer ld(&style.font);
    line.Paint(*editor, ld);
    EXPECT_EQ(ld.Named("LineF").size(), c.line ? 1u : 0u) << c.value;
    // Being drawn does not make such a line grabbable: neither edge of the field nor its middle
    // counts as on the line, even for the infinities and 1e30.
    for (int x : {10, 110, 210}) EXPECT_FALSE(line.IsAtCursor(*editor, x)) << c.value;
    editor->RemoveGraph(line);

    // The waveform of a buffer holding the value, by lines and by columns.
    for (int length : {10, 1000}) {
      // Over 100 columns, 10 samples leave gaps between neighbours while 1000 put about ten in
      // each column, so both ways of drawing meet the odd sample in the middle. Only the absence
      // of an exception is checked, not the picture.
      MAudioBuffer audio;
      audio.Create(1, 44100, length, 1);
      audio.GetChannel(0)[length / 2] = float(c.value);
      MBitmap bitmap(MVector2DT<int>(100, 40));
      EXPECT_NO_THROW(CreateBitmap(audio, bitmap, 0, 0, length - 1, -1, 1, MColor(), MColor(),
                                   MAudioBuffer::BitmapTransformation::dB));
      EXPECT_NO_THROW(CreateBitmap(audio, bitmap, 1, 0, length - 1, -1, 1, MColor(), MColor(),
                                   MAudioBuffer::BitmapTransformation::None));
    }
  }
}

TEST_F(LayersTest, ALayerIsNeverFullyTransparent) {
  struct Case {
    MColor own;
    float opacity;
    MColor expected;
  } const cases[] = {
      {MColor(255, 255, 255, 0), 0.0f, MColor(200, 200, 200, 1)},
      {MColor(255, 255, 255, 0), 0.5f, MColor(200, 200, 200, 127)},
      {MColor(10, 20, 30, 100), 2.0f, MColor(10, 20, 30, 200)},
      {MColor(10, 20, 30, 200), 3.0f, MColor(10, 20, 30, 255)},
      {MColor(10, 20, 30, 200), -1.0f, MColor(10, 20, 30, 1)},
  };
  // An own colour with alpha 0 counts as not set and gives way to another colour. Opacity then
  // scales alpha, and the result is held to 1 to 255: 100 * 2 = 200, 200 * 3 = 600 becomes 255,
  // and 200 * -1 becomes 1.
  for (Case const& c : cases) {
    ProbeGraph layer;
    layer.OwnColor = c.own;
    layer.Opacity = c.opacity;
    GraphDrawer d;
    EXPECT_EQ(layer.GetColorValue(*editor, d), c.expected) << c.opacity;
  }
}

TEST_F(LayersTest, ASelectionGivenBackwardsPaintsTheNormalisedRectangle) {
  class BlueDrawer : public MDrawerToMBitmap {
  public:
    using MDrawerToMBitmap::MDrawerToMBitmap;
    // Pins the colour, so the pixel checks below do not depend on any style.
    MColor GetColor(MStdColor::Enum) override { return graphtest::BlueColor; }
  };
  MBitmap forwards(MVector2DT<int>(30, 30)), backwards(MVector2DT<int>(30, 30));
  BlueDrawer(&forwards).DrawSelection(MRectT<int>(5, 6, 20, 25), MStdColor::Blue);
  BlueDrawer(&backwards).DrawSelection(MRectT<int>(20, 25, 5, 6), MStdColor::Blue);
  int differing = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) differing += !(forwards.GetItem(x, y) == backwards.GetItem(x, y));
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(forwards.GetItem(5, 6).red, 0) << "the outline";
  EXPECT_GE(forwards.GetItem(5, 6).blue, 254);
  EXPECT_NE(forwards.GetItem(10, 10), MColor(255, 255, 255, 255)) << "the fill";
  EXPECT_EQ(forwards.GetItem(21, 10), MColor(255, 255, 255, 255));

  MRectT<double> const r(0, 0, 1, 1);
  // In double precision 1 + 1e-21 rounds to exactly 1, so this asks whether a point on the right
  // edge counts as inside; 1.001 is truly beyond it.
  EXPECT_TRUE(r.IsInside(MVector2DT<double>(1 + 1e-21, 0)));
  EXPECT_FALSE(r.IsInside(MVector2DT<double>(1.001, 0.5)));
}

TEST_F(LayersTest, TheWaveformIsRenderedOncePerViewAndThenOnlyBlitted) {
  MAudioBuffer audio;
  audio.Create(2, 44100, 4000, 1);
  for (int i = 0; i < 4000; ++i) audio.GetChannel(0)[i] = audio.GetChannel(1)[i] = float(std::sin(i * 0.05));
  MAudioImageGraph image;
  image.SetAudio(&audio, MTypeStorage<MBitmap, MBitmap const&>(), 0);
  editor->AddGraph(image, 0);
  MRectT<int> const& f = editor->Field;
  ASSERT_EQ(image.Bitmap->GetSize(), MVector2DT<int>(f.right - f.left + 1, f.bottom - f.top + 1));
  MColor const marker(1, 2, 3, 4);
  // Rendering would overwrite this pixel, so the marker's survival shows that the bitmap was
  // reused, and its loss that it was drawn again.
  image.Bitmap->GetItem(0, 0) = marker;

  GraphDrawer d(&style.font);
  editor->Paint(d);
  editor->Actualise();  // a new layout of the same size and view
  editor->Paint(d);
  std::vector<mdtest::RecordingDrawer::Call> const blits = d.Named("BitBlt");
  ASSERT_EQ(blits.size(), 2u);
  EXPECT_EQ(blits[0].rect, f);
  EXPECT_EQ(blits[0].source, MRectT<int>(0, 0, 0, 0));
  EXPECT_EQ(blits[0].color.alpha, 200);
  EXPECT_EQ(image.Bitmap->GetItem(0, 0), marker) << "not rendered again";

  MVector2DT<int> const p = At(0.5, 0.5);
  editor->ZoomIn(p);
  EXPECT_NE(image.Bitmap->GetItem(0, 0), marker) << "a new view renders anew";

  // A caller's bitmap is drawn into instead.
  MBitmap own;
  image.SetAudio(&audio, MTypeStorage<MBitmap, MBitmap const&>(&own), 0);
  // Setting the audio does not render by itself here; the caller's bitmap gets its size and
  // content with the next paint.
  EXPECT_TRUE(own.IsEmpty());
  editor->Paint(d);
  EXPECT_EQ(own.GetSize(), MVector2DT<int>(f.right - f.left + 1, f.bottom - f.top + 1));
}

TEST_F(LayersTest, AnOverlayLayerIsPaintedByItsOwnControlWithoutTheGPU) {
  bool const gpu = MWindows::EnableGPU;
  // The switch is global, so it is off only while the layer is added and is put back at once,
  // before any assertion can leave the test early.
  MWindows::EnableGPU = false;
  ProbeGraph layer;
  layer.Set(MGraph::Overlay, true);
  editor->AddGraph(layer, 0);
  MWindows::EnableGPU = gpu;
  MGraph::MOverlayPainter* painter = layer.OverlayPainter;
  ASSERT_NE(painter, nullptr);
  MRectT<int> const& c = editor->PointClip;
  // The painter covers the editor's clip rectangle, whose edges are inclusive, hence the + 1 in
  // the size. Its own origin is the clip's top left corner, which is why the field recorded below
  // is shifted by that corner.
  EXPECT_EQ(painter->Position, MVector2DT<int>(c.left, c.top));
  EXPECT_EQ(painter->Size, MVector2DT<int>(c.right - c.left + 1, c.bottom - c.top + 1));
  EXPECT_TRUE(painter->Flags.Overlay);
  EXPECT_FALSE(painter->Flags.ReceivesMouse);

  GraphDrawer d(&style.font);
  editor->Paint(d);
  EXPECT_EQ(layer.paints, 0) << "the editor leaves the layer to its painter";
  GraphDrawer own;
  painter->Paint(own);
  ASSERT_EQ(layer.paints, 1);
  MRectT<int> const& f = editor->Field;
  EXPECT_EQ(own.Named("Fill")[0].rect, MRectT<int>(f.left - c.left, f.top - c.top, f.right - c.left, f.bottom - c.top))
      << "the layer paints in the editor's coordinates";

  // Through the window's paint: repainting the painter leaves the editor unpainted.
  window.ControlType = MControlType::Window;
  window.Renderer = new MRenderer_MBitmap(0, 1);
  window.Renderer->Initialize(windows);
  Lay();
  painter->ActualiseTotalPosition();
  Counter paints;
  editor->OnPaint.Add(&paints, &Counter::OnNotify);
  window.Invalidate();
  window.PerformInvalidate();
  system.Update(window);
  // Counts are taken after one full paint of the window. Repainting just the painter must then
  // raise the layer's count and leave the editor's as it is. The layer needs more than 1 here
  // because the direct call above already counted once.
  int const editorPaints = paints.notified, layerPaints = layer.paints;
  ASSERT_GE(editorPaints, 1);
  ASSERT_GT(layerPaints, 1);
  painter->Invalidate();
  window.PerformInvalidate();
  system.Update(window);
  EXPECT_EQ(paints.notified, editorPaints);
  EXPECT_GT(layer.paints, layerPaints);

  editor->RemoveGraph(layer);
  EXPECT_EQ(layer.OverlayPainter, nullptr);
}

}  // namespace
