// Opening the Presets window of the harmonics generator window, in headless windows, over a file
// of 500 named presets of the window's own settings (random harmonic generators):
//   plain/ours       the presets stored plain: the file read, every preset compressed and the file
//                    written, the folder tree and the controls made, the list filled, the window
//                    destroyed (the plain file is written back before each opening, untimed);
//   compressed/ours  the same presets already compressed: read and built, nothing written;
// against zlib on the same presets: plain/zlib compresses each preset's element text at level 9,
// compressed/zlib turns each stored hexadecimal text to bytes and inflates it.
// Ratios are zlib's CPU time / ours (above 1: ours faster), medians of the repetitions.

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/ListBenchSupport.h"
#include "bench/PresetBenchSupport.h"
#include "core/MRand.h"
#include "editors/MSignalGeneratorEditor.h"
#include "editors/MSignalGeneratorEditorHarmonicsGenerator.h"
#include "generators/MSignalGenerator.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerTImpl.h"

namespace {

using PresetWindow = MPresetManagerT<MSignalGeneratorEditorHarmonicsGenerator>::PresetWindow;

constexpr int kPresets = 500;

struct HarmonicsPresetScene {
  MSignalGeneratorEditorHarmonicsGenerator* harmonics = nullptr;
  std::string path;
  std::string plainFile, compressedFile;
  std::vector<std::string> plainTexts;  // each preset's element as UTF-8 XML
  std::vector<std::string> hexTexts;    // each stored preset's hexadecimal text
};

HarmonicsPresetScene* g_harmonicsScene = nullptr;

std::string ReadWhole(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(std::string const& path, std::string const& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void OpenOnce(benchmark::State& state) {
  auto* window = new PresetWindow(g_harmonicsScene->harmonics->Presets, g_harmonicsScene->harmonics);
  if (window->List->GetCount() != kPresets) state.SkipWithError("the presets' rows are missing");
  delete window;
}

void PlainOurs(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    WriteWhole(g_harmonicsScene->path, g_harmonicsScene->plainFile);
    state.ResumeTiming();
    OpenOnce(state);
  }
  if (ReadWhole(g_harmonicsScene->path).find("compressed=\"1\"") == std::string::npos)
    state.SkipWithError("the presets were not compressed");
}

void CompressedOurs(benchmark::State& state) {
  WriteWhole(g_harmonicsScene->path, g_harmonicsScene->compressedFile);
  for (auto _ : state) OpenOnce(state);
  if (ReadWhole(g_harmonicsScene->path) != g_harmonicsScene->compressedFile)
    state.SkipWithError("a compressed file was written again");
}

void PlainZlib(benchmark::State& state) {
  std::vector<Bytef> packed;
  for (auto _ : state) {
    for (std::string const& text : g_harmonicsScene->plainTexts) {
      uLongf size = compressBound(text.size());
      packed.resize(size);
      // Level 9, as our presets are deflated.
      compress2(packed.data(), &size, reinterpret_cast<Bytef const*>(text.data()), text.size(), 9);
      benchmark::DoNotOptimize(packed.data());
    }
  }
}

void CompressedZlib(benchmark::State& state) {
  std::vector<Bytef> packed, text(1 << 16);
  for (auto _ : state) {
    for (std::string const& hex : g_harmonicsScene->hexTexts) presetbench::InflateHex(hex, packed, text);
    benchmark::DoNotOptimize(text.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  presetbench::InstallBenchModule(new MWindowsModule());
  guitest::HeadlessMachine<BenchStyle> machine;
  MControl window{nullptr, MString("w")};
  guitest::OpenHeadlessWindow(machine.system, window, MVector2DT<int>(640, 300));
  auto* editor = new MSignalGeneratorEditor(&window, MString("signal"), MSignalGeneratorEditor::Storage(),
                                            MEditorMode::Sliders, 1);
  window.SetClientLayout(editor);
  window.Initialize();
  MSignalGenerator& generator = editor->GetGenerator();
  MSignalGeneratorEditorHarmonicsGenerator harmonics(generator, *editor, MEditorMode::Sliders);
  HarmonicsPresetScene scene;
  scene.harmonics = &harmonics;
  g_harmonicsScene = &scene;

  MXmlItem tree;
  tree.SetName(MString("MSignalGenerator_HarmonicGeneratorpresets"));
  MRand::Global = 2026;
  for (int i = 0; i < kPresets; ++i) {
    generator.RandomizeHarmonicGenerator(1.0);
    auto* preset = new MXmlItem(tree, MString("preset"));
    preset->SetAttribute(MString("name"), MString::Printf("Preset %d", i));
    preset->SetAttribute(MString("info"), i % 5 == 0 ? MString::Printf("Seed %d", i) : MString());
    harmonics.SavePreset(*preset, i, nullptr, 1);
    scene.plainTexts.push_back(presetbench::Compact(*preset));
  }
  MString const path = harmonics.Presets.GetPresetFilePath();
  scene.path = path.GetUTF8(true).GetPointer();
  MPresetFileState::Enum fileState = MPresetFileState::Missing;
  MPresetManagerBase::SavePresetFile(path, tree, fileState);
  scene.plainFile = ReadWhole(scene.path);
  MPresetManagerBase::Compress(tree);
  MPresetManagerBase::SavePresetFile(path, tree, fileState);
  scene.compressedFile = ReadWhole(scene.path);
  for (int i = 0; i < tree.GetSubItemCount(); ++i)
    scene.hexTexts.emplace_back(tree.GetSubItemAt(i)->GetValue().GetUTF8(true).GetPointer());
  harmonics.Presets.State->CurrentPresetID = MString("Preset 7");

  std::size_t plainBytes = 0;
  for (std::string const& text : scene.plainTexts) plainBytes += text.size();
  std::printf("%d presets: plain file %zu bytes (elements %zu bytes), compressed file %zu bytes\n", kPresets,
              scene.plainFile.size(), plainBytes, scene.compressedFile.size());
  auto add = [](char const* name, void (*run)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Repetitions(5);
  };
  add("plain/ours", PlainOurs);
  add("plain/zlib", PlainZlib);
  add("compressed/ours", CompressedOurs);
  add("compressed/zlib", CompressedZlib);
  return benchratio::Main(argc, argv, "zlib");
}
