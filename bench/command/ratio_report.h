#pragma once
// A benchmark main that states its goals as ratios of two benchmarks of the same run: the
// console report as usual, then one line per goal with both times and the ratio. With
// --benchmark_repetitions the medians are compared. Processor time is compared, not
// elapsed time: on a loaded machine the elapsed time counts the other programs' turns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench_ratio {

// Processor seconds per iteration of each benchmark function: its median when repeated,
// else its one run.
class TimingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations <= 0) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      // A median (of repetitions run with one iteration count) replaces single runs.
      if (median || !medians_.count(name))
        seconds_[name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      if (median) medians_[name] = true;
    }
  }
  // 0 when the benchmark did not run (filtered out).
  double Seconds(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, bool> medians_;
};

// A goal: `measured` may take at most `most` times the time of `floor`.
struct Goal {
  const char* label;
  const char* measured;
  const char* floor;
  double most;
};

inline int RunWithGoals(int argc, char** argv, const std::vector<Goal>& goals) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool allMet = true;
  for (const Goal& goal : goals) {
    const double measured = reporter.Seconds(goal.measured);
    const double floor = reporter.Seconds(goal.floor);
    if (measured <= 0 || floor <= 0) continue;
    const double ratio = measured / floor;
    const bool met = ratio <= goal.most;
    allMet = allMet && met;
    std::printf("goal %-34s %9.3f ms against %9.3f ms (processor): x%.2f of the floor (at most "
                "x%.2f) %s\n",
                goal.label, measured * 1e3, floor * 1e3, ratio, goal.most, met ? "met" : "MISSED");
  }
  benchmark::Shutdown();
  return allMet ? 0 : 2;
}

}  // namespace bench_ratio
