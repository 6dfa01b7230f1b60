// Opening the envelope graph's windows on the headless window system, built, laid out and
// painted once:
//   menu/window    the envelope graph menu for five listed points (its 12 drawn type icons);
//   menu/cairo     the floor of its icons: cairo stroking the same 12 polylines into A8
//                  surfaces of 48 x 48;
//   steps/window   the step sequencer over a signal generator (its 37 drawn shape icons and the
//                  rendered waveform);
//   steps/cairo    the floor of its icons: cairo filling the same columns and stroking the same
//                  37 polylines into A8 surfaces of 32 x 32.
// Aim: either window open within 50 ms.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "bench/BenchRatio.h"
#include "bench/ListBenchSupport.h"
#include "core/MEventBase.h"
#include "editors/MEnvelopeGraphMenu.h"
#include "editors/MGraphEditor.h"
#include "editors/MStepSequencerEditor.h"
#include "generators/MSignalGenerator.h"

namespace {

// Takes a window the caller has just built through one opening: attach at 700 x 700, initialise,
// paint, run the queued events. Both window cases call it inside their timed loop, so the window's
// construction and destruction are timed as well.
void OpenAndPaint(MControl& window, guitest::HeadlessMachine<BenchStyle>& machine) {
  guitest::OpenHeadlessWindow(machine.system, window, MVector2DT<int>(700, 700));
  window.Initialize();
  window.Invalidate();
  window.PerformInvalidate();
  window.Update();
  // The event processor is global. Draining it here runs what the opening queued while the window
  // still exists, and leaves nothing over for the next iteration.
  MEventProcessor::Global.ExecuteEvents();
}

// The host, editor and graph are set up once, outside the timing; an iteration covers the menu
// alone.
void MenuWindow(benchmark::State& state) {
  guitest::HeadlessMachine<BenchStyle> machine;
  MControl host{nullptr, MString("host")};
  guitest::OpenHeadlessWindow(machine.system, host, MVector2DT<int>(400, 300));
  auto* editor = new MGraphEditor(&host, MString("graph"));
  host.SetClientLayout(editor);
  host.Initialize();
  MEnvelopeGraph graph;
  // Five points at x = 0, 0.25, 0.5, 0.75 and 1, with y alternating between 0 and 0.8.
  for (int i = 0; i < 5; ++i) {
    auto* p = new MEnvelopeItem();
    p->x = i / 4.0;
    p->y = (i % 2) * 0.8;
    graph.Envelope->points.Add(p);
  }
  editor->AddGraph(graph, 1);
  // The list gets the same pointers the envelope holds, not copies, so the graph has to outlive
  // the list and each menu. The order of declaration ensures that.
  MPointerList<MEnvelopeItem> list;
  for (int i = 0; i < 5; ++i) list.Add(graph.Envelope->points[i]);
  for (auto _ : state) {
    MEnvelopeGraphMenu menu(*editor, graph, MVector2DT<int>(100, 100), list, 1);
    OpenAndPaint(menu, machine);
    benchmark::DoNotOptimize(menu.TypeIcons[11]);
  }
}

// The paths come from the menu's own GetTypeIconPath and are computed before the loop, so only
// cairo's work is timed: surface, context, stroke and release.
void MenuCairo(benchmark::State& state) {
  MPolygonT<MVector2DT<double>> paths[MEnvelopeGraphMenu::TypeCount];
  for (int t = 0; t < MEnvelopeGraphMenu::TypeCount; ++t) MEnvelopeGraphMenu::GetTypeIconPath(t, paths[t]);
  for (auto _ : state) {
    for (auto& path : paths) {
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 48, 48);
      cairo_t* cr = cairo_create(surface);
      cairo_set_line_width(cr, 1.0);
      // Needs at least one point in each path, as the first is read without a check.
      cairo_move_to(cr, path[0].x, path[0].y);
      for (int i = 1; i < path.GetCount(); ++i) cairo_line_to(cr, path[i].x, path[i].y);
      cairo_stroke(cr);
      // Cairo requires a flush before the pixels of an image surface are read directly.
      cairo_surface_flush(surface);
      benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
  }
}

// The generator is prepared once. The editor receives its address and that of its StepValues, so
// it must outlive every editor built in the loop.
void StepsWindow(benchmark::State& state) {
  guitest::HeadlessMachine<BenchStyle> machine;
  MSignalGenerator::Initialize();
  auto generator = std::make_unique<MSignalGenerator>();
  generator->StepItemCount = 16;
  // Values cycle through -1, -0.6, -0.2, 0.2 and 0.6 while the types run through every shape. All
  // MaxSteps entries are filled, though StepItemCount is 16.
  for (int i = 0; i < MSignalGenerator::MaxSteps; ++i) {
    generator->StepValues[i] = (i % 5) * 0.4f - 1;
    generator->StepTypes[i] = static_cast<char>(i % MSignalGenerator::StepShapeCount);
  }
  for (auto _ : state) {
    MStepSequencerEditor steps(MString("steps"), MString("Step sequencer"), generator->StepItemCount,
                               &generator->StepValues, MEditorMode::Sliders, generator.get(), nullptr);
    OpenAndPaint(steps, machine);
    benchmark::DoNotOptimize(steps.RenderBuffer[100]);
  }
}

void StepsCairo(benchmark::State& state) {
  MSignalGenerator::Initialize();
  int const n = MStepSequencerEditor::IconSize;
  for (auto _ : state) {
    for (int t = 0; t < MSignalGenerator::StepShapeCount; ++t) {
      // The shapes lie one after another in a flat table, StepShapeSize floats each.
      float const* shape = MSignalGenerator::StepSequencerShapes + t * MSignalGenerator::StepShapeSize;
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, n, n);
      cairo_t* cr = cairo_create(surface);
      for (int i = 0; i < n; ++i) {
        // Multiplying before dividing spreads the n columns over the whole shape and keeps the
        // index below StepShapeSize.
        double const h = shape[i * MSignalGenerator::StepShapeSize / n] * (n - 1);
        // With n = 32, a value of 0.5 gives h = 15.5 and a bar from y = 15.5 down to 32. For -0.5
        // the top is held at 31 and the bar runs off the surface. The added 1 keeps a zero value
        // one pixel high.
        cairo_rectangle(cr, i, std::min(n - 1.0, n - 1 - h), 1, std::abs(h) + 1);
      }
      // Filling also clears the current path, so the stroke below draws only the outline and not
      // the edges of the bars.
      cairo_fill(cr);
      cairo_set_line_width(cr, 1.0);
      // The outline starts and ends on the bottom row; a value of 1 maps to y = 0 and a value of 0
      // to n - 1.
      cairo_move_to(cr, 0, n - 1);
      for (int i = 0; i < n; ++i)
        cairo_line_to(cr, i, (n - 1) - (n - 1) * shape[i * MSignalGenerator::StepShapeSize / n]);
      cairo_line_to(cr, n - 1, n - 1);
      cairo_stroke(cr);
      cairo_surface_flush(surface);
      benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
  }
}

}  // namespace

// The first part of a name pairs a window with its floor, and "cairo" tells the ratio table which
// of the two is the baseline.
int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("menu/window", MenuWindow)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("menu/cairo", MenuCairo)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("steps/window", StepsWindow)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("steps/cairo", StepsCairo)->Unit(benchmark::kMillisecond);
  return benchratio::Main(argc, argv, "cairo");
}
