// Loading XML whose comments or CDATA sections stand back to back on one line ("packed") against
// the same constructs with a blank after each ("blanks"), from memory into an MXmlItem:
//   comments  "<r>" + "<!---->" repeated + "</r>"        (0.4 MB: 57,000 comments; 2 and 8 MB)
//   cdata     "<r>" + "<![CDATA[x]]>" repeated + "</r>"  (0.74 MB: 57,000 sections; 2 and 8 MB)
// Counter time_per_MB: CPU time per 10^6 bytes of the document. Ratios: blanks time / packed
// time (the blank version is 14 % (comments) or 8 % (cdata) longer).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include "bench/BenchRatio.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"

namespace {

std::string const& Document(std::string const& kind, bool blanks, long long bytes) {
  static std::map<std::tuple<std::string, bool, long long>, std::string> made;
  std::string& text = made[{kind, blanks, bytes}];
  if (text.empty()) {
    std::string const construct = std::string(kind == "comments" ? "<!---->" : "<![CDATA[x]]>") + (blanks ? " " : "");
    // The same number of constructs with and without blanks: the packed size decides it.
    long long const count = bytes / static_cast<long long>(kind == "comments" ? 7 : 13);
    text = "<r>";
    for (long long i = 0; i < count; ++i) text += construct;
    text += "</r>";
  }
  return text;
}

void Load(benchmark::State& state, std::string const& kind, bool blanks) {
  std::string const& text = Document(kind, blanks, state.range(0));
  MMemoryStream stream;
  stream.Write(text.data(), static_cast<int>(text.size()));
  for (auto _ : state) {
    stream.Seek(0, MStream::Begin);
    MXmlItem item;
    if (!item.Load(stream)) state.SkipWithError("no element");
    benchmark::DoNotOptimize(item.GetSubItemCount());
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(text.size()));
  state.counters["time_per_MB"] =
      benchmark::Counter(static_cast<double>(text.size()) / 1e6,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Register() {
  for (char const* kind : {"comments", "cdata"}) {
    long long const small = std::string(kind) == "comments" ? 400000 : 741000;
    for (bool blanks : {true, false}) {
      std::string const name = std::string(kind) + (blanks ? "/blanks" : "/packed");
      benchmark::RegisterBenchmark(name.c_str(), Load, std::string(kind), blanks)
          ->Arg(small)
          ->Arg(2000000)
          ->Arg(8000000)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Register();
  benchratio::Reporter reporter("blanks");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nspeed ratio = time with blanks / time packed (about 1: back to back costs no more)\n");
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
