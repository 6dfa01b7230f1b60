// The merge of received presets into a folder that already holds as many, against sorting the
// same names: the merge looks each name up among the folder's presets, so it cannot do less than
// order them once.
//
//   merge/ours/N  MPresetManagerBase::Merge of a reply of N presets into a folder of N presets with
//                 the same names in other letter cases and another order, without replacing
//                 (nothing is copied; the target stays as it is);
//   merge/sort/N  std::sort of the folder's N names as std::string, copied in before each run.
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
#include "presets/MPresetManagerBase.h"

namespace {

struct Case {
  MXmlItem target;
  MXmlItem source;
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
  return *slot;
}

void MergeOurs(benchmark::State& state) {
  Case& c = CaseOf(static_cast<int>(state.range(0)));
  for (auto _ : state)
    if (MPresetManagerBase::Merge(c.target, c.source, 8, 0) != 0) state.SkipWithError("a name was not found");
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
  }
  return benchratio::Main(argc, argv, "sort");
}
