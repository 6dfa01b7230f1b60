// The stage of the envelope graph tests: an envelope graph in a graph editor whose field is set
// by hand to x 10..210 and y 20..120, so that the envelope's 0..1 maps to 200 x 100 pixels
// (x = 10 + 200 * value, y = 120 - 100 * value).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/MEventParams.h"
#include "editors/MEnvelopeGraph.h"
#include "tests/editors/GraphTestSupport.h"
#include "tests/generators/EnvelopeTestSupport.h"

namespace envgraphtest {

// Records the primitives the graph paints with besides the recording drawer's calls: LineToF
// (its width in source.left), FillCircle and Circle (centre as rect) and the area fill.
class EnvelopeDrawer : public graphtest::GraphDrawer {
public:
  void LineToF(MVector2DT<double> const& p, LineParams const& params) override {
    calls.push_back({"LineToF", {int(p.x), int(p.y), int(p.x), int(p.y)}, {params.width, 0, 0, 0}, params.color, params.op});
  }
  void LineFinish() override { calls.push_back({"LineFinish", {}, {}, {}, 0}); }
  void FillCircle(MVector2DT<int> c, int r, MColor color, int op) override {
    calls.push_back({"FillCircle", {c.x, c.y, c.x, c.y}, {r, 0, 0, 0}, color, op});
  }
  void Circle(MVector2DT<int> c, int r, MColor color, int op) override {
    calls.push_back({"Circle", {c.x, c.y, c.x, c.y}, {r, 0, 0, 0}, color, op});
  }
  void PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& polygon, int baseY, MColor color, int op,
                            MVector2DT<int> const&) override {
    calls.push_back({"Graph", {0, baseY, polygon.GetCount(), baseY}, {}, color, op});
  }
  std::vector<int> Widths() const {
    std::vector<int> widths;
    for (Call const& c : calls)
      if (c.name == "LineToF") widths.push_back(c.source.left);
    return widths;
  }
};

class EnvelopeGraphTest : public graphtest::EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    editor->AddGraph(graph, 0);
    editor->Field = MRectT<int>(10, 20, 210, 120);
    editor->CurveClip = MRectT<int>(8, 18, 212, 122);
    editor->PointClip = MRectT<int>(8, 0, 719, 122);
    graph.Zoomed(*editor);
  }
  MEnvelope& env() { return *graph.Envelope; }
  MEnvelopeItem& Add(double x, double y, unsigned char flags = MEnvelopeItem::LockSides | MEnvelopeItem::Proportional,
                     MEnvelopeItemType::Enum type = MEnvelopeItemType::Mode2) {
    auto* p = new MEnvelopeItem();
    p->x = x;
    p->y = y;
    p->flags = flags;
    p->Type = type;
    env().points.Add(p);
    return *p;
  }
  int Send(std::uint32_t type, int x, int y, std::uint8_t buttons = 0) {
    return graph.Event(*editor, Input(type, x, y, buttons));
  }
  static MSystemEventParams Key(std::uint32_t type, int key, std::uint8_t buttons = 0) {
    MSystemEventParams e = EditorTest::Key(type, key);
    e.buttons = buttons;
    return e;
  }

  MEnvelopeGraph graph;
};

// Appends its number to a shared order on every notification.
class OrderRecorder : public MEventTarget {
public:
  OrderRecorder(std::vector<int>& order, int number) : order(order), number(number) {}
  void OnNotify(MOnNotifyParams&) { order.push_back(number); }
  std::vector<int>& order;
  int number;
};

// Stands in for the menu while it lives: remembers the last call.
class MenuProbe {
public:
  MenuProbe() {
    current = this;
    MEnvelopeGraph::MenuRunner = &Run;
  }
  ~MenuProbe() {
    MEnvelopeGraph::MenuRunner = nullptr;
    current = nullptr;
  }
  std::vector<int> Indices(MEnvelope const& envelope) const {
    std::vector<int> indices;
    for (MEnvelopeItem* p : points)
      for (int i = 0; i < envelope.points.GetCount(); ++i)
        if (envelope.points[i] == p) indices.push_back(i);
    return indices;
  }

  std::vector<MEnvelopeItem*> points;
  char insert = -1;
  int calls = 0;

private:
  static void Run(MEnvelopeGraph&, MGraphEditor&, MVector2DT<int>, MPointerList<MEnvelopeItem>& list, char offer) {
    current->points.clear();
    for (int i = 0; i < list.GetCount(); ++i) current->points.push_back(list[i]);
    current->insert = offer;
    ++current->calls;
  }
  static inline MenuProbe* current = nullptr;
};

inline void ExpectSameEnvelope(MEnvelope const& a, MEnvelope const& b) {
  EXPECT_EQ(a.DrawingMode, b.DrawingMode);
  EXPECT_EQ(a.SnapToGridX, b.SnapToGridX);
  EXPECT_EQ(a.SnapToGridY, b.SnapToGridY);
  EXPECT_EQ(a.OverrideUnitsX, b.OverrideUnitsX);
  EXPECT_EQ(a.OverrideUnitsY, b.OverrideUnitsY);
  envtest::ExpectSamePoints(a, b);
}

}  // namespace envgraphtest
