#pragma once
// Ratio table for benchmarks that pit a kernel against a baseline. Benchmarks are named
// "<op>/<contender>/<size>"; after the run, each contender's time is compared with the one named
// `baseline` for the same op and size and printed as baseline time / contender time (above 1:
// the contender is faster). Several baselines give one table each.
//
// With --benchmark_repetitions=N the ratio is that of the medians, followed by the spread: the
// lowest and highest ratio of the repetitions taken in order (repetition i of the contender
// against repetition i of the baseline). The machine may be shared, so a single figure without
// its spread says little. Times are CPU times (a shared machine's waits for a core would count
// otherwise), except for benchmarks registered with UseRealTime(), which compare real times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace benchratio {

class Reporter : public benchmark::ConsoleReporter {
 public:
  explicit Reporter(std::string baseline) : baselines_{std::move(baseline)} {}
  explicit Reporter(std::vector<std::string> baselines) : baselines_(std::move(baselines)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      // The name without the suffixes a run may carry (repeats, real_time, ...).
      const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      const auto a = name.find('/'), b = name.rfind('/');
      if (a == std::string::npos || a == b) continue;
      Times& t = times_[{name.substr(0, a), name.substr(b + 1)}][name.substr(a + 1, b - a - 1)];
      if (median) {
        t.median = timeOf(r);
      } else {
        t.samples.push_back(timeOf(r));
        if (r.repetitions <= 1) t.median = t.samples.back();
      }
    }
  }

  void PrintRatios() const {
    for (const std::string& baseline : baselines_) {
      std::printf("\nratio = %s time / contender time (above 1: contender faster); median [min-max]\n",
                  baseline.c_str());
      for (const auto& [key, byContender] : times_) {
        const auto base = byContender.find(baseline);
        if (base == byContender.end()) continue;
        for (const auto& [contender, t] : byContender) {
          if (std::find(baselines_.begin(), baselines_.end(), contender) != baselines_.end()) continue;
          if (t.median <= 0) continue;
          std::printf("%-22s %-10s n=%-8s %6.2f", key.first.c_str(), contender.c_str(), key.second.c_str(),
                      base->second.median / t.median);
          const std::size_t reps = std::min(t.samples.size(), base->second.samples.size());
          if (reps > 1) {
            double lo = 1e300, hi = 0;
            for (std::size_t i = 0; i < reps; ++i) {
              const double q = base->second.samples[i] / t.samples[i];
              lo = std::min(lo, q);
              hi = std::max(hi, q);
            }
            std::printf("  [%.2f-%.2f]", lo, hi);
          }
          std::printf("\n");
        }
      }
    }
  }

 private:
  static double timeOf(const Run& r) {
    return r.run_name.time_type == "real_time" ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
  }
  struct Times {
    double median = 0;
    std::vector<double> samples;  // one per repetition, in order
  };
  std::vector<std::string> baselines_;
  std::map<std::pair<std::string, std::string>, std::map<std::string, Times>> times_;
};

inline int Main(int argc, char** argv, std::vector<std::string> baselines) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter(std::move(baselines));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

inline int Main(int argc, char** argv, const char* baseline) {
  return Main(argc, argv, std::vector<std::string>{baseline});
}

}  // namespace benchratio
