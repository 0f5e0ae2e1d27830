// A console reporter that also prints, at the end of a run, the time of
// each project benchmark over the time of its reference measured in the
// same binary (below 1: the project is faster).
//
// A row pairs the two functions by argument ("BM_Fixed/64" with
// "BM_Malloc/64"), or takes a reference without arguments. With repetitions the median is compared; the other
// aggregates (mean, stddev, cv) and the single repetitions never overwrite it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Pair {
    std::string project;     // function name of the measured benchmark
    std::string reference;   // function name of what it is compared with
    std::string label = {};  // the row's name (none: the project's)
  };
  RatioReporter(std::string title, std::vector<Pair> pairs)
      : m_title(std::move(title)), m_pairs(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override;
  void printRatios() const;

 private:
  using Key = std::pair<std::string, std::string>;  // function name, arguments
  struct Time {
    double value = 0;
    bool fromMedian = false;
  };
  std::string m_title;
  std::vector<Pair> m_pairs;
  std::map<Key, Time> m_times;
  std::vector<Key> m_order;  // the rows in the order they ran
};

// The whole main of a benchmark binary with one ratio table: runs the
// benchmarks the command line selects and prints the ratios; 1 on an
// unrecognised argument.
int runWithRatios(int argc, char** argv, std::string title, std::vector<RatioReporter::Pair> pairs);

}  // namespace bench
