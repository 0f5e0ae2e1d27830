// The frame time of a movie whose compiled code built a thousand Sprites
// with the Graphics natives (25 row Sprites of 40, every other one added at
// depth 0, each a stroked square with a Shape of a curved stroke inside,
// with its own position, scale, rotation and alpha; bench/FigureSet.h):
// each frame its listener turns every sprite a step and the host's
// headless player renders the 800 x 500 stage at factor 4, against cairo
// drawing the same scene under the same transforms each frame, in one run.
// A second pair builds the scene anew (a fresh player loads the movie and
// plays until the constructed scene is shown) against cairo drawing it
// once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/FigureCairo.h"
#include "bench/FigureSet.h"
#include "bench/RatioReporter.h"
#include "bench/ScriptStage.h"

namespace {

namespace fig = bench::figures;

constexpr const char* kDocument = "bench.figures.SpriteRows";

// The one host player of the process at a time: the frame benchmark's
// stage, made on first use and dropped before a build benchmark makes its
// own.
std::unique_ptr<bench::ScriptStage>& playedStage() {
  static std::unique_ptr<bench::ScriptStage> made;
  return made;
}
bench::ScriptStage& stage() {
  if (!playedStage())
    playedStage() =
        std::make_unique<bench::ScriptStage>(kDocument, fig::kSpriteStageWidth, fig::kSpriteStageHeight);
  return *playedStage();
}

void BM_SpriteSceneFrame(benchmark::State& state) { bench::timeFrames(state, stage(), fig::kSprites); }
BENCHMARK(BM_SpriteSceneFrame)->Unit(benchmark::kMillisecond);

// The scene at the frame: the sprites row by row in their drawing order.
void drawScene(cairo_t* cr, int32_t frames) {
  const std::vector<fig::RowSprite>& all = fig::rowSprites();
  for (int32_t row = 0; row < fig::kSpriteRows; ++row) {
    for (int32_t i : fig::rowDrawingOrder(row)) {
      const fig::RowSprite& s = all[size_t(i)];
      cairo_identity_matrix(cr);
      cairo_translate(cr, fig::rowX() + s.x, fig::rowY(row));
      cairo_rotate(cr, fig::turned(s, frames) * M_PI / 180);
      cairo_scale(cr, s.scaleX, 1);
      constexpr double kHalf = fig::kSpriteHalf;
      cairo_new_path(cr);
      cairo_rectangle(cr, -kHalf, -kHalf, 2 * kHalf, 2 * kHalf);
      bench::setSource(cr, s.fill, s.alpha);
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 1);
      bench::setSource(cr, 0x202020, s.alpha);
      cairo_stroke(cr);
      cairo_move_to(cr, -kHalf, 0);
      bench::quadraticTo(cr, 0, -kHalf - 3, kHalf, 0);
      cairo_set_line_width(cr, 2);
      bench::setSource(cr, 0xFFFFFF, s.alpha);
      cairo_stroke(cr);
    }
  }
}

void BM_CairoSpriteScene(benchmark::State& state) {
  bench::CairoStage surface(fig::kSpriteStageWidth, fig::kSpriteStageHeight);
  int32_t frames = 0;
  bench::timeCairoFrames(state, surface, fig::kSprites, [&](cairo_t* cr) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    drawScene(cr, ++frames);
  });
}
BENCHMARK(BM_CairoSpriteScene)->Unit(benchmark::kMillisecond);

// A fresh player loading the movie until its built scene is shown.
void BM_SpriteSceneBuild(benchmark::State& state) {
  playedStage().reset();
  for (auto _ : state) {
    bench::ScriptStage built(kDocument, fig::kSpriteStageWidth, fig::kSpriteStageHeight);
    if (!built.ready()) return state.SkipWithError(built.error().c_str());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * fig::kSprites);
}
BENCHMARK(BM_SpriteSceneBuild)->Unit(benchmark::kMillisecond);

void BM_CairoSpriteSceneOnce(benchmark::State& state) {
  for (auto _ : state) {
    bench::CairoStage surface(fig::kSpriteStageWidth, fig::kSpriteStageHeight);
    cairo_t* cr = surface.begin();
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    drawScene(cr, 0);
    surface.end();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * fig::kSprites);
}
BENCHMARK(BM_CairoSpriteSceneOnce)->Unit(benchmark::kMillisecond);

// Two frames differ: the listener turns the sprites.
bool spritesTurn() {
  if (!stage().readyOrSay("sprite_scene_bench")) return false;
  const std::vector<uint32_t> before = stage().framePixels();
  const bool played = stage().playFrame();
  const std::vector<uint32_t> after = stage().framePixels();
  if (played && bench::drawnOver(after, 0xFFFFFFFFu) && before != after) return true;
  std::fprintf(stderr, "sprite_scene_bench: the sprites do not turn\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!spritesTurn()) return 1;
  return bench::runWithRatios(
      argc, argv,
      "A thousand compiled-built sprites turned and rendered, and the scene built, "
      "over cairo drawing it (800 x 500, factor 4):",
      {{"BM_SpriteSceneFrame", "BM_CairoSpriteScene"}, {"BM_SpriteSceneBuild", "BM_CairoSpriteSceneOnce"}});
}
