// The sample movie's 48 frames played through the application shell (the
// controller's frame timer on the run loop's virtual clock: the core entry,
// the input drain, the tick, the socket poll and the message service of
// every pass, the network timer, the loop's timer queue) against the same
// frames played by bare CorePlayer ticks (the tests' headless driver, which
// calls playTick itself), in one run. The ratio is what the shell's loop
// costs over the player's own work.
//
// Each benchmark loads the movie once before its timed loop; an iteration
// plays the next 48 frames (the movie loops, so every iteration plays the
// same frames).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bench/RatioReporter.h"
#include "host/HeadlessHostPlayer.h"
#include "host/runtime/ShellRun.h"
#include "host/shell/PropertyList.h"
#include "host/shell/RunLoop.h"
#include "tools/samplemovie/Sample.h"

namespace {

constexpr int32_t kFrames = 48;

// The sample played through the shell, as the program composes it.
class ShellPlayer {
 public:
  explicit ShellPlayer(const std::vector<uint8_t>& movie)
      : m_descriptor(shell::PlistValue::dictionary(), "/nonexistent"),
        m_application(runtime::Runtime::instance(), m_descriptor, std::nullopt,
                      plumohost::RootMovie{movie, "the sample", ""}, m_shellLoop, {},
                      [this](host::HeadlessHostPlayer& player) {
                        player.setTraceLog(nullptr);
                        player.setFrameObserver([this](render::Canvas&) { ++frames; });
                      }),
        m_controller(m_shell, m_loop, m_application, {"plumo"}) {
    m_shellLoop.frameTimer = &m_controller;
    m_shellLoop.wake = &m_controller;
    m_controller.applicationDidFinishLaunching("/nonexistent", "Main.swf");
  }
  ~ShellPlayer() {
    m_controller.applicationWillTerminate();
    m_application.release();
    runtime::Runtime::tearDown();
  }
  bool play(int32_t count) {
    const int64_t wanted = frames + count;
    const int64_t limit = m_loop.passes() + int64_t(count) * 8 + 100;
    m_controller.run([&] { return frames < wanted && m_loop.passes() < limit; });
    return frames >= wanted;
  }
  int64_t frames = 0;

 private:
  shell::VirtualRunLoopClock m_clock;
  shell::RunLoop m_loop{m_clock};
  host::ShellLoop m_shellLoop{&m_loop, &m_clock, nullptr, nullptr, 1};
  shell::ZVAppDescriptor m_descriptor;
  runtime::ShellRuntime m_application;
  shell::ZVApplication m_shell;
  shell::ZVAppController m_controller;
};

void BM_ShellPlay(benchmark::State& state, const std::vector<uint8_t>& movie) {
  ShellPlayer player(movie);
  if (!player.play(1)) {
    state.SkipWithError("the shell played no frame");
    return;
  }
  for (auto _ : state) {
    if (!player.play(kFrames)) {
      state.SkipWithError("the shell stopped playing");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_CorePlayerTicks(benchmark::State& state, const std::vector<uint8_t>& movie) {
  host::HeadlessHostPlayer player;
  std::string error;
  if (!player.load(movie, &error) || !player.playFrame()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    for (int32_t i = 0; i < kFrames; ++i) {
      if (!player.playFrame()) {
        state.SkipWithError("the player stopped playing");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const samplemovie::Sample sample;
  const std::vector<uint8_t> movie = sample.movieBytes();
  benchmark::RegisterBenchmark("BM_ShellPlay", BM_ShellPlay, std::cref(movie))->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CorePlayerTicks", BM_CorePlayerTicks, std::cref(movie))
      ->Unit(benchmark::kMillisecond);
  bench::RatioReporter reporter("The sample's 48 frames through the shell's loop over bare player ticks:",
                                {{"BM_ShellPlay", "BM_CorePlayerTicks"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
