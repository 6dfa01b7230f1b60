#pragma once
// What the vector-math benchmarks share: the array length, the run loop of a one-input routine,
// and the table printed after the runs with each form's speed-up over its contenders. Benchmarks
// are named "<routine>/<contender>", the forms' contenders being "w7", "v8" and "p8".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// The scalar baselines stay scalar: one libm call or one division per element.
#define M_SCALAR_LOOP __attribute__((noinline, optimize("no-tree-vectorize")))

namespace vmathbench {

constexpr int kN = 4096;

template <class T, class Fn>
void runUnary(benchmark::State& state, Fn fn, std::vector<T> const& x) {
  std::vector<T> y(kN);
  for (auto _ : state) {
    fn(x.data(), y.data(), kN);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kN);
}

// Keeps, per benchmark, the CPU time per iteration of every repetition, in order, for the ratio
// table.
class TimesReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(std::vector<Run> const& runs) override {
    for (Run const& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      times[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::vector<double>> times;
};

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// One column of the table: the contender whose time is set against each form's.
struct Column {
  char const* header;
  char const* contender;
  int width;
};

// Runs the benchmarks `registerAll` registers, then prints for each routine and form the
// contenders' times divided by the form's: the ratio of the medians over the repetitions, and
// with several repetitions the lowest and highest ratio of repetition i against repetition i.
inline int runWithSpeedUps(int argc, char** argv, void (*registerAll)(), std::initializer_list<char const*> routines,
                           std::initializer_list<Column> columns) {
  benchmark::Initialize(&argc, argv);
  registerAll();
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\nSpeed-up on %d elements (CPU time of the other / ours, median [min-max] of the "
      "repetitions; > 1 is faster):\n",
      kN);
  std::printf("%-12s %-5s", "routine", "form");
  for (Column const& c : columns) std::printf(" %*s", c.width + 12, c.header);
  std::printf("\n");
  for (char const* routine : routines) {
    const std::string base(routine);
    auto times = [&](char const* what) {
      const auto it = reporter.times.find(base + "/" + what);
      return it == reporter.times.end() ? std::vector<double>{} : it->second;
    };
    for (char const* form : {"w7", "v8", "p8"}) {
      const std::vector<double> ours = times(form);
      if (ours.empty()) continue;
      std::printf("%-12s %-5s", routine, form);
      for (Column const& c : columns) {
        const std::vector<double> t = times(c.contender);
        if (t.empty()) {
          std::printf(" %*s", c.width + 12, "-");
          continue;
        }
        char cell[64];
        const std::size_t reps = std::min(t.size(), ours.size());
        double lo = 1e300, hi = 0;
        for (std::size_t i = 0; i < reps; ++i) {
          lo = std::min(lo, t[i] / ours[i]);
          hi = std::max(hi, t[i] / ours[i]);
        }
        if (reps > 1)
          std::snprintf(cell, sizeof cell, "%.2f [%.2f-%.2f]", median(t) / median(ours), lo, hi);
        else
          std::snprintf(cell, sizeof cell, "%.2f", median(t) / median(ours));
        std::printf(" %*s", c.width + 12, cell);
      }
      std::printf("\n");
    }
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace vmathbench
