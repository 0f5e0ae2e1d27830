// The ratio reporter's bodies, compiled once for every benchmark binary
// rather than in each of them.
#include "bench/RatioReporter.h"

#include <cstdio>

namespace bench {

// Prints the usual console output, then keeps one time for each function and argument text. Failed
// runs and aggregates other than the median are skipped.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    Key key{run.run_name.function_name, run.run_name.args};
    // Tested before the operator[] below inserts the key; otherwise m_order would never receive
    // it.
    if (!m_times.count(key)) m_order.push_back(key);
    Time& time = m_times[key];
    // A single run replaces an earlier one, but never a median.
    if (time.fromMedian && !median) continue;
    // The time is in the run's own unit, so both benchmarks of a pair must use the same one.
    time = {run.GetAdjustedRealTime(), median};
  }
}

void RatioReporter::printRatios() const {
  std::printf("\n%s\n", m_title.c_str());
  for (const Pair& pair : m_pairs) {
    for (const Key& key : m_order) {
      if (key.first != pair.project) continue;
      const Time& project = m_times.at(key);
      // A reference without arguments serves every row of its project.
      auto reference = m_times.find({pair.reference, key.second});
      if (reference == m_times.end()) reference = m_times.find({pair.reference, ""});
      // Without a positive reference time the row is left out, which also avoids dividing by zero.
      if (reference == m_times.end() || reference->second.value <= 0) continue;
      std::string row =
          (pair.label.empty() ? pair.project : pair.label) + (key.second.empty() ? "" : "/" + key.second);
      // A project time of 30 against a reference of 40 prints 0.75.
      std::printf("  %-40s %.2f\n", row.c_str(), project.value / reference->second.value);
    }
  }
}

int runWithRatios(int argc, char** argv, std::string title, std::vector<RatioReporter::Pair> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(title), std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
