// Preset files: compressing and expanding presets, and one preset step, against the floors.
//
//   compress  a file of 1000 plain presets (about 2 KB each): our Compress (writing each element
//             as XML, deflating at level 9, hexadecimal) against zlib's compress2 at level 9 and a
//             hexadecimal loop over the same element texts, already written;
//   expand    reading the 1000 compressed presets back into elements (Expand: hexadecimal to bytes,
//             inflating, parsing) against a hexadecimal loop and zlib's uncompress;
//   step      LoadNextPreset over a file of 10,000 compressed presets in 100 folders (load the file,
//             list it, find the current ID, expand and load one preset) against libxml2 parsing
//             the same file: a step cannot do less than read the file.
// Ratios are the floor's CPU time / ours (above 1: ours faster), medians of the repetitions.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/PresetBenchSupport.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerTImpl.h"

namespace {

using presetbench::BenchSynth;
using presetbench::Compact;
using presetbench::FillPreset;

MXmlItem g_plain;                  // 1000 plain presets
MXmlItem g_compressed;             // the same, compressed
std::vector<std::string> g_texts;  // each plain element's text as Compress writes it
std::vector<std::string> g_hex;    // each text deflated at level 9, in hexadecimal
std::string g_stepFile;

void CompressOurs(benchmark::State& state) {
  MXmlItem tree;
  for (auto _ : state) {
    state.PauseTiming();
    tree = g_plain;
    state.ResumeTiming();
    benchmark::DoNotOptimize(MPresetManagerBase::Compress(tree));
  }
}

std::string DeflateToHex(std::string const& text) {
  static char const digits[] = "0123456789ABCDEF";
  std::vector<Bytef> packed(compressBound(text.size()));
  uLongf size = packed.size();
  compress2(packed.data(), &size, reinterpret_cast<Bytef const*>(text.data()), text.size(), 9);
  std::string hex(2 * size, '0');
  for (uLongf i = 0; i < size; ++i) {
    hex[2 * i] = digits[packed[i] >> 4];
    hex[2 * i + 1] = digits[packed[i] & 15];
  }
  return hex;
}

void CompressZlib(benchmark::State& state) {
  for (auto _ : state)
    for (std::string const& text : g_texts) benchmark::DoNotOptimize(DeflateToHex(text));
}

void ExpandOurs(benchmark::State& state) {
  MPointerList<MXmlItem> list;
  MPresetManagerBase::GetPresetList(g_compressed, list, 0);
  for (auto _ : state) {
    for (int i = 0; i < list.GetCount(); ++i) {
      MXmlItem element;
      MPresetManagerBase::Expand(*list[i], element);
      benchmark::DoNotOptimize(element.GetAttributes().GetCount());
    }
  }
}

void ExpandZlib(benchmark::State& state) {
  std::vector<Bytef> packed, text;
  for (auto _ : state) {
    for (std::size_t k = 0; k < g_hex.size(); ++k) {
      text.resize(g_texts[k].size());
      presetbench::InflateHex(g_hex[k], packed, text);
      benchmark::DoNotOptimize(text.data());
    }
  }
}

void StepOurs(benchmark::State& state) {
  BenchSynth synth;
  MPresetManagerT<BenchSynth> manager;
  manager.Initialize(synth, MString("Bench"), nullptr);
  for (auto _ : state)
    if (!manager.LoadNextPreset(nullptr, 1)) state.SkipWithError("the step failed");
}

void StepLibXml2(benchmark::State& state) {
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadFile(g_stepFile.c_str(), nullptr, 0);
    if (!doc) state.SkipWithError("libxml2 could not read the file");
    xmlFreeDoc(doc);
  }
}

}  // namespace

int main(int argc, char** argv) {
  char home[] = "/tmp/presetbench.XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  presetbench::InstallBenchModule(new MModule());

  g_plain.SetName(MString("Benchpresets"));
  for (int i = 0; i < 1000; ++i) {
    auto* preset = new MXmlItem(g_plain, MString("preset"));
    FillPreset(*preset, i);
    g_texts.push_back(Compact(*preset));
    g_hex.push_back(DeflateToHex(g_texts.back()));
  }
  g_compressed = g_plain;
  MPresetManagerBase::Compress(g_compressed);

  MXmlItem stepTree;
  stepTree.SetName(MString("Benchpresets"));
  for (int f = 0; f < 100; ++f) {
    auto* folder = new MXmlItem(stepTree, MString("Directory"));
    folder->SetAttribute(MString("Name"), MString::Printf("Folder %d", f));
    for (int i = 0; i < 100; ++i) FillPreset(*new MXmlItem(*folder, MString("preset")), f * 100 + i);
  }
  MPresetManagerBase::Compress(stepTree);
  MPresetManagerBase manager;
  manager.ManagerName = MString("Bench");
  MString const path = manager.GetPresetFilePath();
  MPresetFileState::Enum fileState = MPresetFileState::Missing;
  MPresetManagerBase::SavePresetFile(path, stepTree, fileState);
  MCHARBuffer const pathBytes = path.GetUTF8(true);
  g_stepFile = pathBytes.GetPointer();

  std::size_t textBytes = 0;
  for (std::string const& text : g_texts) textBytes += text.size();
  FILE* f = std::fopen(g_stepFile.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  long const fileBytes = std::ftell(f);
  std::fclose(f);
  std::printf("presets: 1000 of %zu bytes on average; step file: 10000 compressed presets, %ld bytes\n",
              textBytes / 1000, fileBytes);

  xmlInitParser();
  auto add = [](char const* name, void (*run)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Repetitions(5);
  };
  add("compress/ours", CompressOurs);
  add("compress/zlib", CompressZlib);
  add("expand/ours", ExpandOurs);
  add("expand/zlib", ExpandZlib);
  add("step/ours", StepOurs);
  add("step/libxml2", StepLibXml2);
  int const result = benchratio::Main(argc, argv, std::vector<std::string>{"zlib", "libxml2"});
  xmlCleanupParser();
  MDestroyModuleInstance();
  std::string const remove = std::string("rm -rf '") + home + "'";
  return std::system(remove.c_str()) == 0 ? result : 1;
}
