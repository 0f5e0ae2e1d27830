// The sample movie played by the plumo program as the README runs it,
// `plumo --headless --out DIR sample.swf`: the whole process, from its start
// (the heap, the player, the movie's load) through its 48 frames rendered and
// written as PNGs to its exit. Each run is a child process, so a second
// program, the one built from another commit, is timed the same way in the
// same run: PLUMO_BASELINE names it (unset: its row is skipped), and the
// ratio at the end is this build's time over the baseline's (below 1: this
// build is faster). The time is the child's processor time (user and
// system, from wait4), which a busy machine disturbs far less than the wall
// time; the wall time is the counter wall_ms.
//
// Both programs write into their own scratch folders and must exit 0 with
// every frame written; a run that does not is an error, not a time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/ChildRun.h"
#include "bench/RatioReporter.h"
#include "player/testsupport/FixtureMovies.h"

namespace {

constexpr int32_t kSampleFrames = 48;

// Runs program on the sample into folder; the empty string when it exited 0
// and wrote every frame, else what went wrong. *cpuSeconds: the child's
// processor time.
std::string playSample(const std::string& program, const std::string& folder, double* cpuSeconds) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  const bench::ChildRun run = bench::runChild({program, "--headless", "--out", folder, PLUMO_SAMPLE_MOVIE});
  *cpuSeconds = run.cpuSeconds;
  if (!run.fault.empty()) return run.fault;
  std::filesystem::directory_iterator frames(folder, ignored);
  const auto written = std::distance(begin(frames), end(frames));
  if (written != kSampleFrames) return program + " wrote " + std::to_string(written) + " frames";
  return {};
}

void timeRuns(benchmark::State& state, const std::string& program) {
  const std::string folder = player::test::makeTestFolder("plumo-sample-run");
  if (folder.empty()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  double wallMs = 0;
  for (auto _ : state) {
    double cpuSeconds = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::string fault = playSample(program, folder + "/frames", &cpuSeconds);
    wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!fault.empty()) {
      state.SkipWithError(fault.c_str());
      break;
    }
    state.SetIterationTime(cpuSeconds);
  }
  state.counters["wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void BM_SampleRun(benchmark::State& state) { timeRuns(state, PLUMO_PROGRAM); }

void BM_BaselineSampleRun(benchmark::State& state) {
  const char* baseline = std::getenv("PLUMO_BASELINE");
  if (!baseline || !*baseline) {
    state.SkipWithError("PLUMO_BASELINE names no program to compare with");
    return;
  }
  timeRuns(state, baseline);
}

// The median of the repetitions is compared; with
// --benchmark_enable_random_interleaving=true the two rows' repetitions take
// turns, so a change in the machine's load weighs on both alike.
constexpr int kRepetitions = 7;
BENCHMARK(BM_SampleRun)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_BaselineSampleRun)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, "sample run: this build over PLUMO_BASELINE",
                              {{"BM_SampleRun", "BM_BaselineSampleRun", "plumo --headless sample.swf"}});
}
