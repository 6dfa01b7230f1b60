// The envelope graph's costs against the work they stand on, at 16, 256, 4096 and 10^4 points:
//   paint/graph vs paint/polyline   a repaint of an 800 x 400 editor's envelope layer (fill, curve,
//                                   bars, points and handles), against the same curve's per-column
//                                   vertices drawn as one plain polyline into a bitmap: the floor;
//   paint/curve                     the graph's curve alone, its segments drawn as the graph draws
//                                   them (each from its point through the column samples to the
//                                   next point): with more points than columns the line runs
//                                   through every point, so this, not the floor, bounds the paint;
//   cursor/graph vs cursor/scan     one GetCursor (four hit tests) per mouse move over empty space,
//                                   against a bare scan of the points' pixel positions;
//   pen/step                        one pen-stroke step over 200 pixels of a 256-point envelope.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/GraphBenchSupport.h"
#include "core/MEventBase.h"
#include "draw/MDrawerToMBitmap.h"
#include "editors/MEnvelopeGraph.h"

namespace {

constexpr int kWidth = 800, kHeight = 400;

struct EnvelopeStage : GraphEditorStage {
  explicit EnvelopeStage(int points) : GraphEditorStage(MVector2DT<int>(kWidth, kHeight)) {
    for (int i = 0; i < points; ++i) {
      auto* p = new MEnvelopeItem();
      p->x = double(i) / (points - 1);
      p->y = 0.5 + 0.4 * std::sin(i * 0.7) * std::cos(i * 0.13);
      p->Type = i % 3 == 0 ? MEnvelopeItemType::Mode3 : MEnvelopeItemType::Mode2;
      p->c = 0.3;
      p->SmoothX1 = p->SmoothX2 = 0.2;
      graph.Envelope->points.Add(p);
    }
    editor->AddGraph(graph, 0);
    graph.Zoomed(*editor);
  }
  ~EnvelopeStage() { MEventProcessor::Global.ExecuteEvents(); }

  MEnvelopeGraph graph;
};

void PaintGraph(benchmark::State& s) {
  EnvelopeStage stage(int(s.range(0)));
  MBitmap target(MVector2DT<int>(kWidth, kHeight));
  StyledDrawer drawer(&target, stage.machine.style.font);
  for (auto _ : s) {
    stage.graph.Paint(*stage.editor, drawer);
    benchmark::ClobberMemory();
  }
}

void PaintPolyline(benchmark::State& s) {
  EnvelopeStage stage(int(s.range(0)));
  MRectT<int> const f = stage.editor->Field;
  int const n = f.right - f.left + 1;
  std::vector<double> values(static_cast<std::size_t>(n));
  MEnvelopeComputer computer(*stage.graph.Envelope);
  computer.Get(values.data(), 0.0, 1.0 / n, n);
  MPolygonT<MVector2DT<double>> curve;
  for (int i = 0; i < n; ++i) curve.Add(MVector2DT<double>(f.left + i, stage.graph.YToPos(values[std::size_t(i)])));
  MBitmap target(MVector2DT<int>(kWidth, kHeight));
  MDrawerToMBitmap drawer(&target);
  MDrawer::LineParams const pen{MColor(200, 200, 200, 200), MColorOp::AlphaBlend, 1};
  for (auto _ : s) {
    drawer.PolyLineF(curve, pen, MVector2DT<int>(0, 0));
    benchmark::ClobberMemory();
  }
}

void PaintCurve(benchmark::State& s) {
  EnvelopeStage stage(int(s.range(0)));
  MEnvelopeGraph const& g = stage.graph;
  MRectT<int> const f = stage.editor->Field;
  int const n = f.right - f.left + 1;
  std::vector<double> values(static_cast<std::size_t>(n));
  MEnvelopeComputer computer(*g.Envelope);
  double const x0 = g.PosToX(*stage.editor, f.left, false), x1 = g.PosToX(*stage.editor, f.right, false);
  computer.SetPosition(x0);
  computer.Get(values.data(), x0, (x1 - x0) / n, n);
  auto at = [&](int column) { return MVector2DT<double>(column, g.YToPos(values[std::size_t(column - f.left)])); };
  MBitmap target(MVector2DT<int>(kWidth, kHeight));
  MDrawerToMBitmap drawer(&target);
  MDrawer::LineParams const pen{MColor(200, 200, 200, 200), MColorOp::AlphaBlend, 1};
  auto const& points = g.Envelope->points;
  for (auto _ : s) {
    for (int i = 0; i + 1 < points.GetCount(); ++i) {
      int const start = int(std::floor(g.XToPos(points[i]->x) + 0.5)),
                end = int(std::floor(g.XToPos(points[i + 1]->x) + 0.5));
      int const a = std::clamp(start, f.left, f.right), b = std::clamp(end, f.left, f.right);
      drawer.LineToF(a == start ? MVector2DT<double>(start, g.YToPos(points[i]->y)) : at(a), pen);
      for (int c = a + 1; c <= b; ++c) drawer.LineToF(at(c), pen);
      drawer.LineToF(MVector2DT<double>(g.XToPos(points[i + 1]->x), g.YToPos(points[i + 1]->y)), pen);
      drawer.LineFinish();
    }
    benchmark::ClobberMemory();
  }
}

void CursorGraph(benchmark::State& s) {
  EnvelopeStage stage(int(s.range(0)));
  int x = stage.editor->Field.left + 3;
  int const y = stage.editor->Field.top + 2;
  for (auto _ : s) {
    benchmark::DoNotOptimize(stage.graph.GetCursor(*stage.editor, MVector2DT<int>(x, y), nullptr));
    x = x + 1 > stage.editor->Field.right ? stage.editor->Field.left : x + 1;
  }
}

void CursorScan(benchmark::State& s) {
  EnvelopeStage stage(int(s.range(0)));
  auto& points = stage.graph.Envelope->points;
  std::vector<MVector2DT<int>> pixels;
  for (int i = 0; i < points.GetCount(); ++i)
    pixels.emplace_back(int(stage.graph.XToPos(points[i]->x)), int(stage.graph.YToPos(points[i]->y)));
  int x = stage.editor->Field.left + 3;
  int const y = stage.editor->Field.top + 2;
  for (auto _ : s) {
    int hit = -1;
    for (std::size_t i = 0; i < pixels.size() && hit < 0; ++i)
      if (std::abs(pixels[i].x - x) <= 5 && std::abs(pixels[i].y - y) <= 5) hit = int(i);
    benchmark::DoNotOptimize(hit);
    x = x + 1 > stage.editor->Field.right ? stage.editor->Field.left : x + 1;
  }
}

void PenStep(benchmark::State& s) {
  EnvelopeStage stage(256);
  MEnvelope const original = *stage.graph.Envelope;
  int const x0 = stage.editor->Field.left + 200, y = (stage.editor->Field.top + stage.editor->Field.bottom) / 2;
  for (auto _ : s) {
    s.PauseTiming();
    *stage.graph.Envelope = original;
    s.ResumeTiming();
    stage.graph.ReplacePoints(*stage.editor, x0 + 200, y, x0);
    benchmark::ClobberMemory();
  }
}

// The point counts of the paint and cursor cases.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {16, 256, 4096, 10000}) b->Arg(n);
}

BENCHMARK(PaintPolyline)->Name("paint/polyline")->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintGraph)->Name("paint/graph")->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintCurve)->Name("paint/curve")->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(CursorScan)->Name("cursor/scan")->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(CursorGraph)->Name("cursor/graph")->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(PenStep)->Name("pen/step/256")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchratio::Main(argc, argv, {"polyline", "scan"}); }
