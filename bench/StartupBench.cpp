// The plumo program's start and its memory, measured from outside as a user
// meets them: `plumo --headless --frames 1` (the heap, the player, the
// application movie's load and its first frame written, then the exit)
// against a trivial process start (/bin/true) in the same run, and the
// calendar's whole journey (app/journey.input, 168 frames). Each run is a
// child process; the time is its wall time, the counter peak_rss_mb its
// peak resident set (wait4's ru_maxrss), cpu_ms its processor time.
// PLUMO_BASELINE names the program of another commit, timed the same way
// (unset: its rows are skipped), so that the two builds' runs interleave
// with --benchmark_enable_random_interleaving=true.
//
// Every run must exit 0 and write its frames; one that does not is an
// error, not a time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/ChildRun.h"
#include "bench/RatioReporter.h"
#include "player/testsupport/FixtureMovies.h"

namespace {

constexpr int32_t kJourneyFrames = 168;

enum class Play { kFirstFrame, kJourney };

std::string baselineProgram() {
  const char* baseline = std::getenv("PLUMO_BASELINE");
  return baseline ? baseline : "";
}

void timeRuns(benchmark::State& state, const std::vector<std::string>& arguments, const std::string& folder,
              int32_t frames) {
  double cpuMs = 0;
  double peakKb = 0;
  for (auto _ : state) {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    const bench::ChildRun run = bench::runChild(arguments);
    std::string fault = run.fault;
    if (fault.empty() && frames > 0) {
      std::filesystem::directory_iterator written(folder, ignored);
      const auto count = std::distance(begin(written), end(written));
      if (count != frames) fault = arguments[0] + " wrote " + std::to_string(count) + " frames";
    }
    if (!fault.empty()) {
      state.SkipWithError(fault.c_str());
      break;
    }
    state.SetIterationTime(run.wallMs / 1e3);
    cpuMs += run.cpuSeconds * 1e3;
    peakKb = std::max(peakKb, run.peakResidentKb);
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
  state.counters["peak_rss_mb"] = peakKb / 1024;
}

void playRuns(benchmark::State& state, const std::string& program, Play play) {
  if (program.empty()) {
    state.SkipWithError("PLUMO_BASELINE names no program to compare with");
    return;
  }
  const std::string scratch = player::test::makeTestFolder("plumo-startup");
  if (scratch.empty()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string folder = scratch + "/frames";
  if (play == Play::kFirstFrame)
    timeRuns(state, {program, "--headless", "--frames", "1", "--out", folder}, folder, 1);
  else
    timeRuns(state, {program, "--headless", "--out", folder, "--input", PLUMO_JOURNEY_INPUT}, folder,
             kJourneyFrames);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

void BM_FirstFrame(benchmark::State& state) { playRuns(state, PLUMO_PROGRAM, Play::kFirstFrame); }
void BM_BaselineFirstFrame(benchmark::State& state) { playRuns(state, baselineProgram(), Play::kFirstFrame); }
void BM_Journey(benchmark::State& state) { playRuns(state, PLUMO_PROGRAM, Play::kJourney); }
void BM_BaselineJourney(benchmark::State& state) { playRuns(state, baselineProgram(), Play::kJourney); }
void BM_TrivialStart(benchmark::State& state) { timeRuns(state, {"/bin/true"}, "", 0); }

// The median of the repetitions is compared; with random interleaving the
// rows' repetitions take turns, so a change in the machine's load weighs on
// all alike.
constexpr int kRepetitions = 7;
void configure(benchmark::internal::Benchmark* row) {
  row->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(kRepetitions);
}
BENCHMARK(BM_FirstFrame)->Apply(configure);
BENCHMARK(BM_BaselineFirstFrame)->Apply(configure);
BENCHMARK(BM_Journey)->Apply(configure)->Iterations(1);
BENCHMARK(BM_BaselineJourney)->Apply(configure)->Iterations(1);
BENCHMARK(BM_TrivialStart)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(
      argc, argv, "start-up: plumo over a trivial process start; this build over PLUMO_BASELINE",
      {{"BM_FirstFrame", "BM_TrivialStart", "plumo --headless --frames 1"},
       {"BM_FirstFrame", "BM_BaselineFirstFrame", "the first frame over the baseline's"},
       {"BM_Journey", "BM_BaselineJourney", "the journey over the baseline's"}});
}
