#pragma once
// What the vector-math benchmarks share: the array length, the run loop of a one-input routine,
// and the table printed after the runs with each form's speed-up over its contenders. Benchmarks
// are named "<routine>/<contender>", the forms' contenders being "w7", "v8" and "p8".

#include <benchmark/benchmark.h>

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
void runUnary(benchmark::State& state, Fn fn, const std::vector<T>& x) {
  std::vector<T> y(kN);
  for (auto _ : state) {
    fn(x.data(), y.data(), kN);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kN);
}

// Keeps, per benchmark, the least CPU time per iteration over its repetitions (the least
// disturbed by other load) for the ratio table.
class BestTimeReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration)
        continue;
      const std::string name = r.run_name.function_name;
      const double t = r.GetAdjustedCPUTime();
      const auto it = times.find(name);
      if (it == times.end() || t < it->second)
        times[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// One column of the table: the contender whose time is set against each form's.
struct Column {
  const char* header;
  const char* contender;
  int width;
};

// Runs the benchmarks `registerAll` registers, then prints for each routine and form the
// contenders' times divided by the form's.
inline int runWithSpeedUps(int argc, char** argv, void (*registerAll)(),
                           std::initializer_list<const char*> routines,
                           std::initializer_list<Column> columns) {
  benchmark::Initialize(&argc, argv);
  registerAll();
  BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nSpeed-up on %d elements (CPU time of the other / ours, best of the repetitions; "
              "> 1 is faster):\n",
              kN);
  std::printf("%-12s %-5s", "routine", "form");
  for (const Column& c : columns)
    std::printf(" %*s", c.width, c.header);
  std::printf("\n");
  for (const char* routine : routines) {
    const std::string base(routine);
    auto time = [&](const char* what) {
      const auto it = reporter.times.find(base + "/" + what);
      return it == reporter.times.end() ? 0.0 : it->second;
    };
    for (const char* form : {"w7", "v8", "p8"}) {
      const double ours = time(form);
      if (ours <= 0)
        continue;
      std::printf("%-12s %-5s", routine, form);
      for (const Column& c : columns) {
        const double t = time(c.contender);
        std::printf(" %*.2f", c.width, t > 0 ? t / ours : NAN);
      }
      std::printf("\n");
    }
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace vmathbench
