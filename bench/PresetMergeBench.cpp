// The merge of received presets into a folder that already holds as many, against sorting the
// same names: the merge looks each name up among the folder's presets, so it cannot do less than
// order them once.
//
//   merge/ours/N  MPresetManagerBase::Merge of a reply of N presets into a folder of N presets with
//                 the same names in other letter cases and another order, without replacing
//                 (nothing is copied; the target stays as it is);
//   exchange/ours/N  the exchange's whole fold of such a reply (MPresetExchangeReply::MergeInto) into
//                 a file of N presets at exchange 5, half of the reply's presets older (dropped
//                 first), on a fresh copy of the reply each run;
//   merge/sort/N, exchange/sort/N  std::sort of the folder's N names as std::string, copied in
//                 before each run.
// Ratios are the floor's CPU time / ours (above 1: ours faster), medians of the repetitions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "io/MXmlItem.h"
#include "presets/MPresetExchangeReply.h"
#include "presets/MPresetManagerBase.h"

namespace {

struct Case {
  MXmlItem target;
  MXmlItem source;
  MXmlItem file;   // the target at exchange 5
  MXmlItem reply;  // the source, every other preset older than 5
  std::vector<std::string> names;
};

std::map<int, std::unique_ptr<Case>> g_cases;

unsigned NextRandom() {
  static unsigned seed = 2026;
  return seed = seed * 1664525u + 1013904223u;
}

Case& CaseOf(int count) {
  std::unique_ptr<Case>& slot = g_cases[count];
  if (slot) return *slot;
  slot = std::make_unique<Case>();
  std::vector<int> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
  for (int i = count - 1; i > 0; --i) std::swap(order[static_cast<std::size_t>(i)], order[NextRandom() % (i + 1u)]);
  for (int i = 0; i < count; ++i) {
    std::string const name = "Pad " + std::to_string(order[static_cast<std::size_t>(i)]) + " warm";
    (new MXmlItem(slot->target, MString("preset")))->SetAttribute(MString("name"), MString(name));
    slot->names.push_back(name);
    std::string shouted = "Pad " + std::to_string(i) + " warm";
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto* received = new MXmlItem(slot->source, MString("preset"));
    received->SetAttribute(MString("name"), MString(shouted));
    received->SetAttribute(MString("ExchangeIndex"), MString("7"));
  }
  slot->file = slot->target;
  slot->file.SetAttribute(MString("ExchangeIndex"), MString("5"));
  slot->reply = slot->source;
  for (int i = 0; i < count; i += 2) slot->reply.GetSubItemAt(i)->SetAttribute(MString("ExchangeIndex"), MString("3"));
  return *slot;
}

void MergeOurs(benchmark::State& state) {
  Case& c = CaseOf(static_cast<int>(state.range(0)));
  for (auto _ : state)
    if (MPresetManagerBase::Merge(c.target, c.source, 8, 0) != 0) state.SkipWithError("a name was not found");
}

void ExchangeOurs(benchmark::State& state) {
  Case& c = CaseOf(static_cast<int>(state.range(0)));
  MXmlItem reply;
  for (auto _ : state) {
    state.PauseTiming();
    reply = c.reply;
    state.ResumeTiming();
    int merged = 0;
    int newIndex = 0;
    if (!MPresetExchangeReply::MergeInto(c.file, reply, merged, newIndex) || merged != 0)
      state.SkipWithError("the reply did not fold as expected");
  }
}

void MergeSort(benchmark::State& state) {
  Case& c = CaseOf(static_cast<int>(state.range(0)));
  std::vector<std::string> names;
  for (auto _ : state) {
    state.PauseTiming();
    names = c.names;
    state.ResumeTiming();
    std::sort(names.begin(), names.end());
    benchmark::DoNotOptimize(names.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int count : {20000, 200000}) {
    benchmark::RegisterBenchmark("merge/ours", MergeOurs)->Arg(count)->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RegisterBenchmark("merge/sort", MergeSort)->Arg(count)->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RegisterBenchmark("exchange/ours", ExchangeOurs)->Arg(count)->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RegisterBenchmark("exchange/sort", MergeSort)->Arg(count)->Unit(benchmark::kMillisecond)->Repetitions(5);
  }
  return benchratio::Main(argc, argv, "sort");
}
