// The signal generator editor's drawing:
//   drag/viewer   one step of a phase drag: the generator renders its period again and a
//                 400 x 200 waveform view repaints into a bitmap (aim: under 2 ms, so the drag
//                 keeps up with the pointer);
//   drag/peer     the floor of that repaint: the same 400-point fill and polyline drawn straight
//                 into the bitmap, without the generator;
//   paint/editor  a full paint of the editor in a 640 x 300 headless window.
#include <cmath>

#include "bench/BenchRatio.h"
#include "bench/ListBenchSupport.h"
#include "core/MEventBase.h"
#include "draw/MBitmap.h"
#include "draw/MFont.h"
#include "editors/MSignalGeneratorEditor.h"
#include "editors/MSignalGeneratorViewer.h"
#include "gui/MRenderer.h"
#include "gui/MSystemEventParams.h"

namespace {

struct SignalBenchStage {
  SignalBenchStage() {
    guitest::OpenHeadlessWindow(machine.system, window, MVector2DT<int>(640, 300));
    window.ControlType = MControlType::Window;
    window.Renderer = new MRenderer_MBitmap(0, 1);
    window.Renderer->Initialize(machine.windows);
    editor = new MSignalGeneratorEditor(&window, MString("signal"), MSignalGeneratorEditor::Storage(),
                                        MEditorMode::Sliders, 1);
    window.SetClientLayout(editor);
    window.Initialize();
    editor->GetGenerator().EnvelopeDepth = 0.25;
    editor->GetGenerator().StepDepth = 0.25;
    editor->GetGenerator().Actualise();
  }

  guitest::HeadlessMachine<BenchStyle> machine;
  MControl window{nullptr, MString("w")};
  MSignalGeneratorEditor* editor = nullptr;
};

void ViewerDrag(benchmark::State& state) {
  SignalBenchStage stage;
  MSignalGenerator& g = stage.editor->GetGenerator();
  MSignalGeneratorViewer viewer(&stage.window, MString("viewer"), &g);
  viewer.Phase = &g.Operations.Phase;
  viewer.Position = MVector2DT<int>(0, 0);
  viewer.Size = MVector2DT<int>(400, 200);
  viewer.InitializeClientRect();
  MBitmap bitmap(MVector2DT<int>(400, 200));
  StyledDrawer drawer(&bitmap, stage.machine.style.font);
  drawer.SetClipRect(MRectT<int>(0, 0, 399, 199));
  int step = 0;
  for (auto _ : state) {
    g.Operations.Phase = std::fmod(step++ * 0.01, 1.0);
    g.Actualise();
    viewer.Paint(drawer);
    benchmark::DoNotOptimize(bitmap.IsEmpty());
  }
  MEventProcessor::Global.ExecuteEvents();
}

void PeerDrag(benchmark::State& state) {
  MBitmap bitmap(MVector2DT<int>(400, 200));
  MFont font;
  StyledDrawer drawer(&bitmap, font);
  drawer.SetClipRect(MRectT<int>(0, 0, 399, 199));
  MPolygonT<MVector2DT<double>> curve;
  curve.SetCount(391);
  curve.AllocateExact();
  int step = 0;
  for (auto _ : state) {
    ++step;
    for (int i = 0; i < curve.GetCount(); ++i)
      curve[i] = MVector2DT<double>(5 + i, 100 - 90 * std::sin((i + step) * 0.016));
    MColor const c(20, 20, 20, 255);
    drawer.Line(MVector2DT<int>(5, 100), MVector2DT<int>(394, 100), MDrawer::LineParams{c, MColorOp::AlphaBlend, 1});
    drawer.PaintHorizontalGraph(curve, 100, c, MColorOp::AlphaBlend, MVector2DT<int>(0, 0));
    drawer.PaintHorizontalPolyLine(curve, MDrawer::LineParams{c, MColorOp::AlphaBlend, 3}, MVector2DT<int>(0, 0));
    benchmark::DoNotOptimize(bitmap.IsEmpty());
  }
}

void EditorPaint(benchmark::State& state) {
  SignalBenchStage stage;
  for (auto _ : state) {
    stage.window.Invalidate();
    stage.window.PerformInvalidate();
    stage.machine.system.Update(stage.window);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("drag/viewer", ViewerDrag)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("drag/peer", PeerDrag)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("paint/editor", EditorPaint)->Unit(benchmark::kMillisecond);
  return benchratio::Main(argc, argv, "peer");
}
