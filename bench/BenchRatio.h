#pragma once
// Ratio table for benchmarks that pit a kernel against a baseline. Benchmarks are named
// "<op>/<contender>/<size>" (or "<op>/<contender>" for a single case); after the run, each
// contender's time is compared with the one named `baseline` for the same op and size and printed
// as baseline time / contender time (above 1: the contender is faster). Several baselines give
// one table each.
//
// With --benchmark_repetitions=N the ratio is that of the medians, followed by the spread: the
// lowest and highest ratio of the repetitions taken in order (repetition i of the contender
// against repetition i of the baseline). The machine may be shared, so a single figure without
// its spread says little. Times are CPU times (a shared machine's waits for a core would count
// otherwise), except for benchmarks registered with UseRealTime(), which compare real times.
// PrintRatio() gives the same figure for any two runs named otherwise. Benchmarks keep every
// repetition in the report (no ReportAggregatesOnly), or the spread is lost.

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
  Reporter() = default;
  explicit Reporter(std::string baseline) : baselines_{std::move(baseline)} {}
  explicit Reporter(std::vector<std::string> baselines) : baselines_(std::move(baselines)) {}

  void ReportRuns(std::vector<Run> const& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (Run const& r : runs) {
      bool const median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      // The name without the suffixes a run may carry (iterations, repeats, real_time, ...).
      const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      Times& t = runs_[name];
      if (median) {
        t.median = timeOf(r);
      } else {
        t.samples.push_back(timeOf(r));
        if (r.repetitions <= 1) t.median = t.samples.back();
      }
    }
  }

  // One table per baseline over the runs named "<op>/<contender>/<size>".
  void PrintRatios() const {
    std::map<std::pair<std::string, std::string>, std::map<std::string, Times const*>> grouped;
    for (auto const& [name, t] : runs_) {
      auto const a = name.find('/');
      if (a == std::string::npos) continue;
      // "<op>/<contender>" without a size stands for one case.
      auto const b = name.find('/', a + 1) == std::string::npos ? name.size() : name.rfind('/');
      grouped[{name.substr(0, a), b < name.size() ? name.substr(b + 1) : ""}][name.substr(a + 1, b - a - 1)] = &t;
    }
    for (std::string const& baseline : baselines_) {
      PrintHeading(baseline.c_str());
      for (auto const& [key, byContender] : grouped) {
        auto const base = byContender.find(baseline);
        if (base == byContender.end()) continue;
        for (auto const& [contender, t] : byContender) {
          if (std::find(baselines_.begin(), baselines_.end(), contender) != baselines_.end()) continue;
          char label[128];
          std::snprintf(label, sizeof label, "%-22s %-10s %s%-8s", key.first.c_str(), contender.c_str(),
                        key.second.empty() ? "  " : "n=", key.second.c_str());
          PrintLine(label, *base->second, *t);
        }
      }
    }
  }

  // One line for two runs named freely (the full registered name with its arguments, without
  // suffixes such as "iterations:5"): baseline time / contender time. Nothing when either is missing.
  void PrintRatio(char const* label, std::string const& baseline, std::string const& contender) const {
    auto const base = runs_.find(baseline), other = runs_.find(contender);
    if (base == runs_.end() || other == runs_.end()) return;
    PrintLine(label, base->second, other->second);
  }

  // The median time of a run named freely (as for PrintRatio); 0 when it is missing.
  double Median(std::string const& name) const {
    auto const it = runs_.find(name);
    return it == runs_.end() ? 0 : it->second.median;
  }

  static void PrintHeading(char const* baseline) {
    std::printf("\nratio = %s time / contender time (above 1: contender faster); median [min-max]\n", baseline);
  }

private:
  struct Times {
    double median = 0;
    std::vector<double> samples;  // one per repetition, in order
  };

  static double timeOf(Run const& r) {
    return r.run_name.time_type == "real_time" ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
  }

  static void PrintLine(char const* label, Times const& base, Times const& t) {
    if (t.median <= 0) return;
    std::printf("%s %6.2f", label, base.median / t.median);
    const std::size_t reps = std::min(t.samples.size(), base.samples.size());
    if (reps > 1) {
      double lo = 1e300, hi = 0;
      for (std::size_t i = 0; i < reps; ++i) {
        if (t.samples[i] <= 0) continue;
        double const q = base.samples[i] / t.samples[i];
        lo = std::min(lo, q);
        hi = std::max(hi, q);
      }
      if (hi > 0) std::printf("  [%.2f-%.2f]", lo, hi);
    }
    std::printf("\n");
  }

  std::vector<std::string> baselines_;
  std::map<std::string, Times> runs_;  // by name
};

inline int Main(int argc, char** argv, std::vector<std::string> baselines) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter(std::move(baselines));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

inline int Main(int argc, char** argv, char const* baseline) {
  return Main(argc, argv, std::vector<std::string>{baseline});
}

}  // namespace benchratio
