// 10,000 mouse moves routed through the player's view (the gates, the clip
// events, the classic listeners, the button tracking and the mouse event's
// hit test and roll-over walk) over a writer-made list 24 sprites deep with
// a box beside each level, against the list's hit test alone at the same
// points, in one run: the ratio is what the routing costs above the test.
// The hit test alone at 4, 8 and 16 levels shows how its cost grows with
// depth.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "host/HeadlessHostPlayer.h"
#include "host/assembly/ZVPlayer.h"
#include "host/tests/BoxSprite.h"
#include "player/core/View.h"
#include "player/display/DisplayList.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace {

namespace mw = moviewriter;
constexpr int32_t kWidth = 320, kHeight = 240, kDepth = 24, kMoves = 10000;

// Each level holds a box (a sprite of a 300-twip square) at its origin and
// the next level 200 twips right and down; the innermost is a box.
std::vector<uint8_t> deepMovie(int32_t depth = kDepth) {
  mw::Movie m(10, mw::Rect{0, kWidth * 20, 0, kHeight * 20}, 12.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  const uint16_t boxId = player::test::defineBoxSprite(m);
  uint16_t inner = boxId;
  for (int32_t level = 1; level < depth; ++level) {
    mw::Timeline outer;
    outer.place(1, boxId);
    outer.place(2, inner).at(200, 200);
    outer.showFrame();
    inner = m.defineSprite(outer);
  }
  m.frame().place(1, inner).at(100, 100);
  m.showFrame();
  return m.fws();
}

// Stage points in twips, alternating between the levels' boxes and the
// empty stage so that no move repeats the last one.
std::vector<player::SPOINT> movePoints(int32_t depth = kDepth) {
  std::vector<player::SPOINT> points;
  points.reserve(kMoves);
  for (int32_t i = 0; i < kMoves; ++i) {
    const int32_t level = (i * 7) % depth;
    if (i % 3 == 2) {
      points.push_back({(kWidth - 10 - i % 5) * 20, (kHeight - 10) * 20});
      continue;
    }
    points.push_back({100 + level * 200 + 150 + i % 40, 100 + level * 200 + 150 + i % 30});
  }
  return points;
}

template <class Run>
void moves(benchmark::State& state, Run run, int32_t depth = kDepth) {
  host::HeadlessHostPlayer played;
  std::string error;
  if (!played.load(deepMovie(depth), &error) || !played.playFrame()) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::vector<player::SPOINT> points = movePoints(depth);
  run(played, points);
  state.SetItemsProcessed(state.iterations() * kMoves);
}

void BM_RoutedMoves(benchmark::State& state) {
  moves(state, [&](host::HeadlessHostPlayer& played, const std::vector<player::SPOINT>& points) {
    played.usePlayer([&](CorePlayer&) {
      coreplayer::View* view = played.hostPlayer()->inputView();
      int32_t changed = 0;
      for (auto _ : state) {
        for (const player::SPOINT& p : points) changed += view->onMouseMove(p.x, p.y, true) ? 1 : 0;
      }
      benchmark::DoNotOptimize(changed);
    });
  });
}
BENCHMARK(BM_RoutedMoves);

// The hit test the routing's mouse event makes, as it makes it: the render
// state refreshed, the stage point mapped to view pixels, the list tested.
void hitTestAlone(benchmark::State& state, int32_t depth) {
  moves(
      state,
      [&](host::HeadlessHostPlayer& played, const std::vector<player::SPOINT>& points) {
        played.inspectStage([&](player::DisplayList& list) {
          int32_t hits = 0;
          for (auto _ : state) {
            for (const player::SPOINT& p : points) {
              list.refreshRenderState();
              player::MATRIX device;
              list.getDeviceMatrix(&device);
              player::SPOINT pixel;
              player::matrixTransformPoint(device, p, &pixel);
              hits += list.hitTest(pixel.x, pixel.y, 0) ? 1 : 0;
            }
          }
          benchmark::DoNotOptimize(hits);
        });
      },
      depth);
}

void BM_HitTestAlone(benchmark::State& state) { hitTestAlone(state, kDepth); }
BENCHMARK(BM_HitTestAlone);

// Every test walks the whole chain (the deepest box hit is the target), so
// a cost linear in the objects visited doubles from one row to the next
// and a quadratic one quadruples; 16 levels keep every point on the stage.
void BM_HitTestByDepth(benchmark::State& state) { hitTestAlone(state, int32_t(state.range(0))); }
BENCHMARK(BM_HitTestByDepth)->Arg(4)->Arg(8)->Arg(16);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("Routed move time over the hit test's (10,000 moves, 24 levels deep):",
                                {{"BM_RoutedMoves", "BM_HitTestAlone"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
