// The style's colour-scheme window against bare zlib: Actualise of the root folder holding 100
// compressed colour schemes, each expanded and drawn as four swatches on every call, measured and
// listed; the floor ("inflate") turns each scheme's hexadecimal to bytes and inflates it.
// Ratios are the floor's CPU time / ours (above 1: ours faster), medians of the repetitions.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "bench/BenchRatio.h"
#include "bench/ListBenchSupport.h"
#include "bench/PresetBenchSupport.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "io/MResourceLibrary.h"
#include "io/MXmlItem.h"
#include "presets/MBaseStylePresetManager.h"
#include "presets/MPresetManagerTImpl.h"
#include "styles/MTexturedStyle.h"

namespace {

// One scene for both runs: schemes works with the style beside it, and hex keeps the compressed
// text of the same 100 schemes for the floor. The style is declared before schemes, so it outlives
// it.
struct SchemeScene : guitest::HeadlessMachine<BenchStyle> {
  MControl host{nullptr, MString("host")};
  MTexturedStyle style;
  MBaseStylePresetManager schemes;
  std::vector<std::string> hex;
};

// Benchmark functions receive nothing but the state, so they reach the scene through this pointer.
// It refers to a local of main, valid because the runs happen inside main's last call.
SchemeScene* g_schemes = nullptr;

void SchemesOurs(benchmark::State& state) {
  // Built outside the loop: the time covers refilling the rows, not making the window.
  MBaseStylePresetManager::Presets::PresetWindow window(g_schemes->schemes, &g_schemes->host);
  for (auto _ : state) {
    window.Actualise();
    if (window.List->GetCount() != 100) state.SkipWithError("the schemes' rows are missing");
  }
}

void SchemesInflate(benchmark::State& state) {
  // Kept across schemes and iterations, so the floor need not start from fresh buffers each time.
  std::vector<Bytef> packed, text(1 << 16);
  for (auto _ : state) {
    for (std::string const& h : g_schemes->hex) {
      if (presetbench::InflateHex(h, packed, text) == 0) state.SkipWithError("not inflated");
      benchmark::DoNotOptimize(text.data());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  presetbench::InstallBenchModule(new MWindowsModule());
  SchemeScene scene;
  g_schemes = &scene;
  scene.style.SetResourceLibrary(*new MResourceLibrary());
  scene.schemes.Style = &scene.style;
  scene.schemes.SetStyleName(MString("Bench"));

  MXmlItem tree;
  tree.SetName(MString("StyleSettings_Benchpresets"));
  // The fixed seed and the well-defined wraparound of unsigned arithmetic give the same 400
  // colours on every run. The OR below sets the last byte: 12345678 becomes 123456FF.
  unsigned seed = 2025;
  for (int i = 0; i < 100; ++i) {
    auto* preset = new MXmlItem(tree, MString("preset"));
    preset->SetAttribute(MString("name"), MString::Printf("Scheme %d", i));
    for (int c = 0; c < 4; ++c) {
      seed = seed * 1664525u + 1013904223u;
      preset->SetAttribute(MString::Printf("MainColor%d", c), MString::Printf("%08X", seed | 0xFFu));
    }
    preset->SetAttribute(MString("InvertColors"), MString(i % 2 ? "1" : "0"));
  }
  // Must come before the loop that copies the values: from here on they hold the compressed text,
  // which goes both to the floor's strings and into the saved file.
  MPresetManagerBase::Compress(tree);
  for (int i = 0; i < tree.GetSubItemCount(); ++i)
    scene.hex.emplace_back(tree.GetSubItemAt(i)->GetValue().GetUTF8(true).GetPointer());
  MPresetFileState::Enum fileState = MPresetFileState::Missing;
  MPresetManagerBase::SavePresetFile(scene.schemes.Presets::GetPresetFilePath(), tree, fileState);

  std::printf("schemes: Actualise of a folder of 100 compressed colour schemes\n");
  auto add = [](char const* name, void (*run)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Repetitions(5);
  };
  add("schemes/ours", SchemesOurs);
  add("schemes/inflate", SchemesInflate);
  return benchratio::Main(argc, argv, std::vector<std::string>{"inflate"});
}
