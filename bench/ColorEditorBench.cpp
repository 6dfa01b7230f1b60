// A held drag in the colour editor's field, 1000 mouse moves a run, through the window's input
// dispatch and the change events it queues (the editor takes the colour, its trackers and
// hexadecimal edit follow):
//   move/strip    moves along the strip: each refills the 256 x 256 field (65,536 HSV
//                 conversions);
//   move/field    moves across the field: each refills the 256 rows of the strip;
//   move/pixman   the floor of the memory traffic: pixman filling a 256 x 256 image with one solid
//                 rectangle per row, once per move.
// The figure to watch is the strip's microseconds per move (aim: under 1000).
#include <pixman.h>

#include <cstdint>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/ListBenchSupport.h"
#include "core/MEventBase.h"
#include "editors/MColorEditor.h"
#include "gui/MSystemEventParams.h"

namespace {

constexpr int kMoves = 1000;

// The time of one move, beside the time of a run.
void PerMove(benchmark::State& state) {
  state.counters["per_move"] = benchmark::Counter(double(state.iterations()) * kMoves,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct ColorBenchStage {
  ColorBenchStage() {
    guitest::OpenHeadlessWindow(machine.system, window, MVector2DT<int>(1000, 700));
    editor = new MColorEditor(&window, MString("color"));
    window.SetClientLayout(editor);
    window.Initialize();
    editor->SetColor(MColorStorage(MColor(200, 60, 30, 255)), 1);
  }
  void Send(std::uint32_t type, int x, int y, std::uint8_t buttons) {
    MSystemEventParams e;
    e.type = type;
    e.x = editor->Field->TotalPosition.x + x;
    e.y = editor->Field->TotalPosition.y + y;
    e.buttons = buttons;
    machine.system.SendInput(window, e);
  }

  guitest::HeadlessMachine<BenchStyle> machine;
  MControl window{nullptr, MString("w")};
  MColorEditor* editor = nullptr;
};

void Drag(benchmark::State& state, bool strip) {
  ColorBenchStage stage;
  using E = MSystemEventParams;
  int const x0 = strip ? MColorEditorField::StripLeft + 4 : 10;
  for (auto _ : state) {
    stage.Send(E::LeftDown, x0, 128, E::LeftButton);
    for (int i = 0; i < kMoves; ++i) {
      // Across (field) or up and down (strip), never twice at the same point.
      int const a = i % 250;
      if (strip)
        stage.Send(E::MouseMove, x0, 3 + a, E::LeftButton);
      else
        stage.Send(E::MouseMove, 3 + a, 3 + (i * 7) % 250, E::LeftButton);
      MEventProcessor::Global.ExecuteEvents();
      MEventProcessor::Global.ExecuteEvents();
    }
    stage.Send(E::LeftUp, x0, 128, 0);
    MEventProcessor::Global.ExecuteEvents();
  }
  PerMove(state);
}

void PixmanRows(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(256 * 256);
  pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, pixels.data(), 256 * 4);
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i) {
      for (int y = 0; y < 256; ++y) {
        auto const v = static_cast<std::uint16_t>((y + i) * 257);
        pixman_color_t const color{v, static_cast<std::uint16_t>(65535 - v), 0x8000, 0xffff};
        pixman_box32_t const row{0, y, 256, y + 1};
        pixman_image_fill_boxes(PIXMAN_OP_SRC, image, &color, 1, &row);
      }
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  pixman_image_unref(image);
  PerMove(state);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("move/strip", Drag, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("move/field", Drag, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("move/pixman", PixmanRows)->Unit(benchmark::kMillisecond);
  return benchratio::Main(argc, argv, "pixman");
}
