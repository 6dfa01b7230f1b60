// The randomizer and the online exchange of presets, against their floors.
//
//   randomize  Randomize over a preset file whose "Randomizer Multi" folder holds 200 compressed
//              presets of about 2 KB (load the file, draw, expand nine presets, eight merges, load
//              the mix) against zlib inflating the same 200 presets from their hexadecimal text;
//   exchange   PerformOnlineExchange receiving 5000 presets from a loopback server (receive,
//              filter, merge into an empty file, build the offer, save; nothing is left to send)
//              against libxml2 parsing the same reply: the run cannot do less than read it.
// Ratios are the floor's CPU time / ours (above 1: ours faster), medians of the repetitions; the
// exchange's server runs on a thread of its own, outside the CPU time of the runs.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/PresetBenchSupport.h"
#include "core/MRand.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerT.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/LoopbackServer.h"

namespace {

using presetbench::BenchSynth;
using presetbench::FillPreset;

std::string Text(MXmlItem const& item) {
  MMemoryStream stream;
  item.Save(stream, 0, MString("utf-8"));
  return std::string(stream.GetBuffer().GetBytes(), static_cast<std::size_t>(stream.GetSize()));
}

struct MixScene : guitest::HeadlessMachine<rttest::FontStyle> {
  BenchSynth synth;
  MPresetManagerT<BenchSynth> manager;
  std::vector<std::string> hex;  // the folder's compressed presets
  std::vector<std::size_t> plainSizes;
  std::string reply;             // the exchange's reply body
  std::string emptyFile;
  LoopbackServer* server = nullptr;
  MString address;
};

MixScene* g_scene = nullptr;

void RandomizeOurs(benchmark::State& state) {
  MRand::Global = 1;
  for (auto _ : state) benchmark::DoNotOptimize(g_scene->manager.Randomize());
}

void RandomizeZlib(benchmark::State& state) {
  std::vector<Bytef> packed, text;
  for (auto _ : state) {
    for (std::size_t k = 0; k < g_scene->hex.size(); ++k) {
      text.resize(g_scene->plainSizes[k] + 64);
      presetbench::InflateHex(g_scene->hex[k], packed, text);
      benchmark::DoNotOptimize(text.data());
    }
  }
}

void ExchangeOurs(benchmark::State& state) {
  MString const path = g_scene->manager.GetPresetFilePath();
  for (auto _ : state) {
    state.PauseTiming();
    MXmlItem empty;
    empty.SetName(MString("Mixpresets"));
    MPresetFileState::Enum fileState = MPresetFileState::Missing;
    MPresetManagerBase::SavePresetFile(path, empty, fileState);
    state.ResumeTiming();
    try {
      if (g_scene->manager.PerformOnlineExchange(g_scene->address, nullptr) != 5000) state.SkipWithError("no merge");
    } catch (MException const& e) {
      MCHARBuffer const text = e.message.GetUTF8(true);
      std::fprintf(stderr, "the exchange failed: %s\n", text.GetPointer());
      state.SkipWithError("the exchange failed");
      break;
    }
  }
}

void ExchangeLibXml2(benchmark::State& state) {
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(g_scene->reply.data(), static_cast<int>(g_scene->reply.size()), nullptr, nullptr, 0);
    if (!doc) state.SkipWithError("libxml2 could not read the reply");
    xmlFreeDoc(doc);
  }
}

}  // namespace

int main(int argc, char** argv) {
  presetbench::InstallBenchModule(new MModule());
  int result = 0;
  {
    MixScene scene;
    g_scene = &scene;
    scene.manager.Initialize(scene.synth, MString("Mix"), nullptr);

    MXmlItem file;
    file.SetName(MString("Mixpresets"));
    auto* folder = new MXmlItem(file, MString("Directory"));
    folder->SetAttribute(MString("Name"), MString("Randomizer Multi"));
    for (int i = 0; i < 200; ++i) {
      auto* preset = new MXmlItem(*folder, MString("preset"));
      FillPreset(*preset, i);
      scene.plainSizes.push_back(Text(*preset).size());
    }
    MPresetManagerBase::Compress(file);
    for (int i = 0; i < folder->GetSubItemCount(); ++i) {
      MCHARBuffer const bytes = folder->GetSubItemAt(i)->GetValue().GetUTF8(true);
      scene.hex.push_back(bytes.GetPointer());
    }
    MPresetFileState::Enum fileState = MPresetFileState::Missing;
    MPresetManagerBase::SavePresetFile(scene.manager.GetPresetFilePath(), file, fileState);

    MXmlItem received;
    received.SetName(MString("presets"));
    for (int i = 0; i < 5000; ++i) {
      auto* preset = new MXmlItem(received, MString("preset"));
      FillPreset(*preset, i);
    }
    MPresetManagerBase::Compress(received);
    // The server's indices sit beside a compressed preset's value.
    for (int i = 0; i < received.GetSubItemCount(); ++i)
      received.GetSubItemAt(i)->SetAttribute(MString("ExchangeIndex"), 1 + i % 50);
    scene.reply = Text(received);
    std::map<std::string, LoopbackServer::Step> routes;
    routes["/exchange"].reply = loopback::Ok(scene.reply);
    LoopbackServer server(LoopbackServer::Listen(0), routes);
    scene.address = MString::Printf("127.0.0.1:%d/exchange", static_cast<int>(server.Port()));
    std::printf("randomizer folder: 200 compressed presets of %zu bytes on average; exchange reply: 5000 "
                "compressed presets, %zu bytes\n",
                scene.plainSizes.empty() ? 0 : scene.plainSizes[0], scene.reply.size());

    xmlInitParser();
    auto add = [](char const* name, void (*run)(benchmark::State&)) {
      benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Repetitions(5);
    };
    add("randomize/ours", RandomizeOurs);
    add("randomize/zlib", RandomizeZlib);
    add("exchange/ours", ExchangeOurs);
    add("exchange/libxml2", ExchangeLibXml2);
    result = benchratio::Main(argc, argv, std::vector<std::string>{"zlib", "libxml2"});
    xmlCleanupParser();
    g_scene = nullptr;
  }
  MDestroyModuleInstance();
  return result;
}
