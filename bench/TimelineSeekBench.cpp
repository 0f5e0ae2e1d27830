// What a MovieClip's gotoAndStop costs on the timeline it ends in: random
// gotoFrameAndStop seeks over a writer-made movie of 200 frames that moves
// 50 objects every frame, against playing the same 200 frames in order
// (one frame step each, looping at the end), in one run. A seek backwards
// rebuilds the timeline from the nearest state kept at or before its target
// (its frames replay placements only until the target frame), a seek
// forward from the current frame, so the ratio says how much a random jump
// costs over a step.
//
// The display side is a seam that keeps the placed depths, as a display
// list would, so placements, moves and removals all do their work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/RatioReporter.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "tools/moviewriter/Movie.h"

namespace {

namespace mw = moviewriter;

constexpr int kFrames = 200;
constexpr int kObjects = 50;
constexpr int kSeeksPerIteration = 200;

std::vector<uint8_t> movingMovie() {
  mw::Movie m(10, mw::Rect{0, 6400, 0, 9600}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  mw::ShapeDef square;
  square.rectangle(mw::Rect{0, 400, 0, 400},
                   square.addFill(mw::FillStyle::solid(mw::Rgba{200, 40, 40, 255})));
  const uint16_t shape = m.defineShape(square);
  for (int f = 0; f < kFrames; ++f) {
    for (int o = 0; o < kObjects; ++o) {
      const auto depth = uint16_t(o + 1);
      const int32_t x = (o * 120 + f * 20) % 6000, y = (o * 180 + f * 10) % 9000;
      if (f == 0) m.frame().place(depth, shape).at(x, y);
      else m.frame().modify(depth).at(x, y);
    }
    m.showFrame();
  }
  return m.fws();
}

// The placed depths of the timeline, as the display list keeps them.
struct DepthSeam : player::MovieDisplaySeam {
  void placeObject(player::ScriptThread*, const player::PlaceObjectRecord& r) override {
    depths[r.depth] = r;
  }
  void moveObject(player::ScriptThread*, const player::PlaceObjectRecord& r) override {
    depths[r.depth].matrix = r.matrix;
  }
  void removeObjectAtDepth(player::ScriptThread*, int32_t depth) override { depths.erase(depth); }
  void beginRebuild(player::ScriptThread*) override { depths.clear(); }
  std::unordered_map<int32_t, player::PlaceObjectRecord> depths;
};

struct Played {
  Played() {
    fakes.player.root = &movie;
    const std::vector<uint8_t> bytes = movingMovie();
    movie.pushData(bytes.data(), int32_t(bytes.size()));
    movie.setPosition(movie.firstTagPosition);
    movie.seekFrame(0, true);
  }
  player::MovieSeams seams() {
    player::MovieSeams s = fakes.seams();
    s.display = &display;
    return s;
  }
  player::test::FakeSeams fakes;
  DepthSeam display;
  player::ScriptPlayer movie{seams()};
};

void BM_RandomGotoAndStop(benchmark::State& state) {
  Played played;
  std::mt19937 random(129);
  std::uniform_int_distribution<int32_t> frame(0, kFrames - 1);
  std::vector<int32_t> targets(kSeeksPerIteration);
  for (int32_t& t : targets) t = frame(random);
  for (auto _ : state) {
    for (int32_t t : targets) played.movie.gotoFrameAndStop(t);
    benchmark::DoNotOptimize(played.display.depths.size());
  }
  state.SetItemsProcessed(state.iterations() * kSeeksPerIteration);
}

void BM_PlayInOrder(benchmark::State& state) {
  Played played;
  played.movie.play(true);
  for (auto _ : state) {
    for (int i = 0; i < kSeeksPerIteration; ++i) played.movie.doFrame(1, false);
    benchmark::DoNotOptimize(played.display.depths.size());
  }
  state.SetItemsProcessed(state.iterations() * kSeeksPerIteration);
}

BENCHMARK(BM_RandomGotoAndStop);
BENCHMARK(BM_PlayInOrder);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter("Random gotoAndStop time over playing in order (200 frames, 50 objects):",
                                {{"BM_RandomGotoAndStop", "BM_PlayInOrder"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
