// The randomizer and the online exchange of presets, against their floors.
//
//   randomize  Randomize over a preset file whose "Randomizer Multi" folder holds 200 compressed
//              presets of about 2 KB (load the file, draw, expand nine presets, eight merges, load
//              the mix) against zlib inflating the same 200 presets from their hexadecimal text;
//   exchange   PerformOnlineExchange receiving 5000 presets from a loopback server (receive,
//              filter, merge into an empty file, build the offer, save; nothing is left to send)
//              against fetching the same reply from the same server with a plain socket and
//              libxml2 parsing it: the run cannot do less than fetch and read it.
// Each case stands alone: the randomizer and the exchange have preset files of their own, each
// written by its case before it runs, so any order of the cases (interleaved too) measures the
// same. Ratios are the floor's CPU time / ours (above 1: ours faster), medians of the repetitions;
// the exchange cases count the CPU time of the whole process, the loopback server's thread that
// sends the reply included, on both sides alike.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
#include "presets/MPresetManagerTImpl.h"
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
  MPresetManagerT<BenchSynth> manager;   // the randomizer's, over its own file
  BenchSynth exchangeSynth;
  MPresetManagerT<BenchSynth> exchange;  // the exchange's, over another file
  MXmlItem randomizerFile;
  std::vector<std::string> hex;  // the folder's compressed presets
  std::vector<std::size_t> plainSizes;
  std::string reply;             // the exchange's reply body
  LoopbackServer* server = nullptr;
  MString address;
};

MixScene* g_scene = nullptr;

void RandomizeOurs(benchmark::State& state) {
  MPresetFileState::Enum fileState = MPresetFileState::Missing;
  MPresetManagerBase::SavePresetFile(g_scene->manager.GetPresetFilePath(), g_scene->randomizerFile, fileState);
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
  MString const path = g_scene->exchange.GetPresetFilePath();
  for (auto _ : state) {
    state.PauseTiming();
    MXmlItem empty;
    empty.SetName(MString("Mixpresets"));
    MPresetFileState::Enum fileState = MPresetFileState::Missing;
    MPresetManagerBase::SavePresetFile(path, empty, fileState);
    state.ResumeTiming();
    try {
      if (g_scene->exchange.PerformOnlineExchange(g_scene->address, nullptr) != 5000) state.SkipWithError("no merge");
    } catch (MException const& e) {
      MCHARBuffer const text = e.message.GetUTF8(true);
      std::fprintf(stderr, "the exchange failed: %s\n", text.GetPointer());
      state.SkipWithError("the exchange failed");
      break;
    }
  }
}

// The reply's body as a plain client fetches it: one request on a new connection, read to its end.
std::string Fetch(unsigned short port) {
  int const fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string received;
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    std::string const request = "POST /exchange HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char block[65536];
      ssize_t n;
      while ((n = recv(fd, block, sizeof block, 0)) > 0) received.append(block, static_cast<std::size_t>(n));
    }
  }
  if (fd >= 0) close(fd);
  std::size_t const head = received.find("\r\n\r\n");
  return head == std::string::npos ? std::string() : received.substr(head + 4);
}

void ExchangeLibXml2(benchmark::State& state) {
  for (auto _ : state) {
    std::string const body = Fetch(g_scene->server->Port());
    xmlDocPtr doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr, 0);
    if (!doc || body.size() != g_scene->reply.size()) state.SkipWithError("the reply did not come whole");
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
    scene.exchange.Initialize(scene.exchangeSynth, MString("MixExchange"), nullptr);

    MXmlItem& file = scene.randomizerFile;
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
    scene.server = &server;
    scene.address = MString::Printf("127.0.0.1:%d/exchange", static_cast<int>(server.Port()));
    std::printf("randomizer folder: 200 compressed presets of %zu bytes on average; exchange reply: 5000 "
                "compressed presets, %zu bytes\n",
                scene.plainSizes.empty() ? 0 : scene.plainSizes[0], scene.reply.size());

    xmlInitParser();
    auto add = [](char const* name, void (*run)(benchmark::State&)) {
      return benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Repetitions(5);
    };
    add("randomize/ours", RandomizeOurs);
    add("randomize/zlib", RandomizeZlib);
    add("exchange/ours", ExchangeOurs)->MeasureProcessCPUTime();
    add("exchange/libxml2", ExchangeLibXml2)->MeasureProcessCPUTime();
    result = benchratio::Main(argc, argv, std::vector<std::string>{"zlib", "libxml2"});
    xmlCleanupParser();
    g_scene = nullptr;
  }
  MDestroyModuleInstance();
  return result;
}
