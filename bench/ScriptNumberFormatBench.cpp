// The classic number text of 4096 seeded doubles (integers beyond 2^31,
// short decimals, fractions and values of every exponent) written into a
// stack buffer, against snprintf("%.15g") of the same values. The end of the
// run prints the time ratio (below 1: the classic format is faster).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/RatioReporter.h"
#include "player/util/ScriptNumberFormat.h"

namespace {

const std::vector<double>& values() {
  static const std::vector<double> table = [] {
    std::mt19937_64 rng(89);
    std::vector<double> v;
    for (int i = 0; i < 4096; ++i) {
      switch (i % 4) {
        case 0:
          v.push_back(double(rng() >> 12));
          break;  // integers to 2^52
        case 1:
          v.push_back(double(rng() % 1000000) / 1000);
          break;  // short decimals
        case 2:
          v.push_back(double(rng() >> 11) / double(1ull << 53));
          break;  // fractions
        default:
          v.push_back(std::ldexp(1.0 + double(rng() >> 11) / double(1ull << 53), int(rng() % 2000) - 1000));
      }
    }
    return v;
  }();
  return table;
}

void BM_FormatScriptNumber(benchmark::State& state) {
  char text[player::kScriptNumberTextSize];
  for (auto _ : state)
    for (double value : values()) {
      benchmark::DoNotOptimize(player::formatScriptNumberInto(value, text));
      benchmark::ClobberMemory();
    }
  state.SetItemsProcessed(state.iterations() * int64_t(values().size()));
}

void BM_Snprintf15g(benchmark::State& state) {
  char text[player::kScriptNumberTextSize];
  for (auto _ : state)
    for (double value : values()) {
      benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.15g", value));
      benchmark::ClobberMemory();
    }
  state.SetItemsProcessed(state.iterations() * int64_t(values().size()));
}

BENCHMARK(BM_FormatScriptNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Snprintf15g)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("formatScriptNumber time over snprintf(\"%.15g\") time:",
                                {{"BM_FormatScriptNumber", "BM_Snprintf15g"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
