// One change in the harmonics generator window: a tracker's change regenerates the harmonic
// table (with a sample: analysis of the sample at the given averaging), renders the period and
// repaints the window and the editor it belongs to, in headless windows:
//   change/window/0   no sample;
//   change/window/1   a 2 s sample of a 441 Hz tone at 44100 Hz, averaging 1;
//   change/window/16  the same, averaging 16 (a drag of the position line costs one such change
//                     a step);
// against the floor change/fftw: one forward real transform of 8192 points by FFTW.
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchRatio.h"
#include "bench/FftwBenchSupport.h"
#include "bench/ListBenchSupport.h"
#include "core/MEventBase.h"
#include "editors/MSignalGeneratorEditor.h"
#include "editors/MSignalGeneratorEditorHarmonicsGenerator.h"
#include "generators/MSignalGenerator.h"
#include "gui/MRenderer.h"
#include "tools/audiofixtures/MAudioFixtures.h"

namespace {

// A folder of its own for the tone, removed at the end.
struct ToneFolder {
  ToneFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mharmonicsbench-XXXXXX").string();
    path = mkdtemp(pattern.data());
    audiofixtures::Wav wav;
    for (int i = 0; i < 2 * 44100; ++i)
      wav.data += audiofixtures::Le16(static_cast<int>(12000 * std::sin(2 * 3.14159265358979 * 441 * i / 44100.0)));
    std::ofstream(path / "tone.wav", std::ios::binary) << audiofixtures::MakeWAV(wav);
  }
  ~ToneFolder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

void WindowChange(benchmark::State& state) {
  int const averaging = static_cast<int>(state.range(0));
  ToneFolder folder;
  guitest::HeadlessMachine<BenchStyle> machine;
  MControl window{nullptr, MString("w")};
  guitest::OpenHeadlessWindow(machine.system, window, MVector2DT<int>(640, 300));
  window.ControlType = MControlType::Window;
  window.Renderer = new MRenderer_MBitmap(0, 1);
  window.Renderer->Initialize(machine.windows);
  auto* editor = new MSignalGeneratorEditor(&window, MString("signal"), MSignalGeneratorEditor::Storage(),
                                            MEditorMode::Sliders, 1);
  window.SetClientLayout(editor);
  window.Initialize();
  MSignalGenerator& g = editor->GetGenerator();
  g.Mode = MSignalGeneratorMode::Harmonics;
  if (averaging > 0) {
    g.Harmonics.SampleFilePath = MString((folder.path / "tone.wav").string());
    g.Harmonics.SampleRatio = 1;
    g.Harmonics.SampleAveraging = averaging;
  }
  MSignalGeneratorEditorHarmonicsGenerator harmonics(g, *editor, MEditorMode::Sliders);
  harmonics.Show();
  MOnNotifyParams change(&harmonics);
  for (auto _ : state) {
    harmonics.OnChangeSettings(change);
    MEventProcessor::Global.ExecuteEvents();
    harmonics.PerformInvalidate();
    machine.system.Update(harmonics);
    window.PerformInvalidate();
    machine.system.Update(window);
  }
  harmonics.Hide();
  state.counters["period"] = g.Harmonics.SamplePeriod.GetLength();
}

void FftwFloor(benchmark::State& state) {
  int const n = MSignalGenerator::PeriodSize;
  fftwbench::RealForward(state, n, [n](float* real) {
    for (int i = 0; i < n; ++i) real[i] = static_cast<float>(std::sin(2 * 3.14159265358979 * 3 * i / n));
  });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("change/window", WindowChange)->Arg(0)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("change/fftw", FftwFloor)->Arg(0)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
  return benchratio::Main(argc, argv, "fftw");
}
