// The list sort (MList::Sort) against std::sort on 100,000 and 1,000,000 int keys in four orders:
// random, sorted, reversed, and the adversary's (McIlroy's, made at run time against the list
// sort's own comparisons, so the order is the worst it can find for it). At 100,000 a fifth order,
// "killer": the adversary's order against the plain median-of-three quicksort without a depth
// bound (tests/support/MPlainListSort.h), which takes that quicksort n²/4 comparisons; the plain
// quicksort's time on it is measured once ("killer/plain") as the figure before the bound.
// Counters: comparisons per run and comparisons / (n·log2 n). Ratios: std::sort time / list time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchRatio.h"
#include "core/MList.h"
#include "tests/support/MPlainListSort.h"
#include "tests/support/MQuicksortAdversary.h"

namespace {

long long g_comparisons = 0;

int CountedCompare(int const& a, int const& b) {
  ++g_comparisons;
  return a < b ? -1 : a > b ? 1 : 0;
}

std::vector<int> MakeOrder(std::string const& order, int n) {
  std::vector<int> keys(static_cast<size_t>(n));
  if (order == "random") {
    std::mt19937 random(12345);
    for (int& k : keys) k = static_cast<int>(random());
  } else if (order == "sorted") {
    std::iota(keys.begin(), keys.end(), 0);
  } else if (order == "reversed") {
    for (int i = 0; i < n; ++i) keys[static_cast<size_t>(i)] = n - i;
  } else if (order == "adversary") {
    MQuicksortAdversary adversary(n);
    MList<int, 0> ids;
    for (int i = 0; i < n; ++i) ids.Add(i);
    ids.Sort([&](int const& x, int const& y) { return adversary.Compare(x, y); });
    keys = adversary.value;
  } else {
    MQuicksortAdversary adversary(n);
    std::vector<int> ids(static_cast<size_t>(n));
    std::iota(ids.begin(), ids.end(), 0);
    MPlainListSort plain(ids, [&](int x, int y) { return adversary.Compare(x, y); });
    plain.Sort(0, n - 1);
    keys = adversary.value;
  }
  return keys;
}

std::vector<int> const& Order(std::string const& order, int n) {
  static std::map<std::pair<std::string, int>, std::vector<int>> made;
  auto& keys = made[{order, n}];
  if (keys.empty()) keys = MakeOrder(order, n);
  return keys;
}

void SetCounters(benchmark::State& state, int n, long long comparisons) {
  double const runs = static_cast<double>(state.iterations());
  state.counters["comparisons"] = static_cast<double>(comparisons) / runs;
  state.counters["per_nlog2n"] = static_cast<double>(comparisons) / runs / (n * std::log2(n));
}

void Sort_List(benchmark::State& state, std::string const& order) {
  int const n = static_cast<int>(state.range(0));
  std::vector<int> const& keys = Order(order, n);
  MList<int, 0> list;
  long long comparisons = 0;
  for (auto _ : state) {
    state.PauseTiming();
    list.Clear();
    for (int k : keys) list.Add(k);
    g_comparisons = 0;
    state.ResumeTiming();
    list.Sort(CountedCompare);
    benchmark::DoNotOptimize(list.GetItems());
    comparisons += g_comparisons;
  }
  if (!std::is_sorted(list.GetItems(), list.GetItems() + n)) state.SkipWithError("not sorted");
  SetCounters(state, n, comparisons);
}

// A sort of a copy of the order in a vector, as sort(vector) does it.
template <class Sort>
void Sort_Vector(benchmark::State& state, std::string const& order, Sort sort) {
  int const n = static_cast<int>(state.range(0));
  std::vector<int> const& keys = Order(order, n);
  std::vector<int> list;
  long long comparisons = 0;
  for (auto _ : state) {
    state.PauseTiming();
    list = keys;
    g_comparisons = 0;
    state.ResumeTiming();
    sort(list);
    benchmark::DoNotOptimize(list.data());
    comparisons += g_comparisons;
  }
  SetCounters(state, n, comparisons);
}

void Sort_Std(benchmark::State& state, std::string const& order) {
  Sort_Vector(state, order, [](std::vector<int>& list) {
    std::sort(list.begin(), list.end(), [](int const& a, int const& b) { return CountedCompare(a, b) < 0; });
  });
}

// The quicksort without a depth bound, as the list sorted before it had one.
void Sort_Plain(benchmark::State& state, std::string const& order) {
  Sort_Vector(state, order, [](std::vector<int>& list) {
    MPlainListSort(list, CountedCompare).Sort(0, static_cast<int>(list.size()) - 1);
  });
}

void Register() {
  for (char const* order : {"random", "sorted", "reversed", "adversary"}) {
    for (int n : {100000, 1000000}) {
      benchmark::RegisterBenchmark((std::string(order) + "/std").c_str(), Sort_Std, std::string(order))
          ->Arg(n)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((std::string(order) + "/list").c_str(), Sort_List, std::string(order))
          ->Arg(n)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("killer/std", Sort_Std, std::string("killer"))
      ->Arg(100000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("killer/list", Sort_List, std::string("killer"))
      ->Arg(100000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("killer/plain", Sort_Plain, std::string("killer"))
      ->Arg(100000)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Register();
  benchratio::Reporter reporter("std");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nspeed ratio = std::sort time / list sort time (above 1: the list sort is faster)\n");
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
