// getTimerMilliseconds against a bare clock_gettime(CLOCK_MONOTONIC): the
// timer adds the base, the conversion to milliseconds and the fold to the
// clock read. The end of the run prints the time ratio (below 1: the timer
// is faster).
#include <benchmark/benchmark.h>
#include <time.h>

#include "bench/RatioReporter.h"
#include "platform/threads/TimeServices.h"

namespace {

void BM_GetTimerMilliseconds(benchmark::State& state) {
  platform::setTimerBase();
  for (auto _ : state) benchmark::DoNotOptimize(platform::getTimerMilliseconds());
}

void BM_ClockGettime(benchmark::State& state) {
  for (auto _ : state) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    benchmark::DoNotOptimize(now);
  }
}

BENCHMARK(BM_GetTimerMilliseconds);
BENCHMARK(BM_ClockGettime);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("getTimerMilliseconds time over clock_gettime time:",
                                {{"BM_GetTimerMilliseconds", "BM_ClockGettime"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
