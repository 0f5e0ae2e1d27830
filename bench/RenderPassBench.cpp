// The render pass on a 320 by 480 scene of 200 rectangle shapes in which one
// small shape moves each frame: the incremental pass (the change walk, then
// only the dirty rectangles) and a full redraw of the stage, against cairo
// redrawing the whole scene on an image surface of the same size. And a
// sprite of 60 rectangles moved by whole pixels each frame, drawn from its
// cached bitmap and drawn straight, against cairo redrawing the sprite.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/RatioReporter.h"
#include "player/display/SObject.h"
#include "player/testsupport/RectScene.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 480, kShapes = 200;

struct Rect {
  int32_t x, y, w, h;
};

// The same shapes every run; the last one is the small one that moves.
std::vector<Rect> sceneRects() {
  std::mt19937 random(70);
  std::vector<Rect> rects;
  for (int32_t i = 0; i < kShapes - 1; ++i) {
    const int32_t w = 8 + int32_t(random() % 56), h = 8 + int32_t(random() % 56);
    rects.push_back(
        {int32_t(random() % uint32_t(kWidth - w)), int32_t(random() % uint32_t(kHeight - h)), w, h});
  }
  rects.push_back({0, kHeight / 2, 10, 10});
  return rects;
}

// The moving shape's x in frame n: back and forth across the stage.
int32_t movingX(int64_t frame) {
  const int32_t span = kWidth - 10;
  const int32_t step = int32_t(frame * 3 % (2 * span));
  return step < span ? step : 2 * span - step;
}

// Places the object at (x, y) pixels, unscaled, and marks it changed.
void moveTo(player::SObject* object, int32_t x, int32_t y) {
  object->setMatrix({0x10000, 0, 0, 0x10000, x * 20, y * 20, player::kFixedForm});
  object->invalidate(player::kChanged);
}

struct PassScene {
  explicit PassScene(int32_t quality) : scene(kWidth, kHeight, quality) {
    for (const Rect& r : sceneRects())
      moving = scene.add(player::kShapeCharacter, {0, r.w * 20, 0, r.h * 20}, r.x, r.y, nullptr, depth++);
    scene.renderFull();
  }
  void move(int64_t frame) { moveTo(moving, movingX(frame), kHeight / 2); }
  player::test::RectScene scene;
  player::SObject* moving = nullptr;
  int32_t depth = 1;
};

void BM_IncrementalPass(benchmark::State& state) {
  PassScene s(int32_t(state.range(0)));
  int64_t frame = 0;
  for (auto _ : state) {
    s.move(++frame);
    s.scene.renderIncremental();
    benchmark::DoNotOptimize(s.scene.canvas().getBits());
  }
}

void BM_FullRedraw(benchmark::State& state) {
  PassScene s(int32_t(state.range(0)));
  int64_t frame = 0;
  for (auto _ : state) {
    s.move(++frame);
    s.scene.renderFull();
    benchmark::DoNotOptimize(s.scene.canvas().getBits());
  }
}

// cairo fills every rectangle of the scene in the same colours over the
// white background, anti-aliased, each frame.
void BM_CairoFullRedraw(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  std::vector<Rect> rects = sceneRects();
  int64_t frame = 0;
  for (auto _ : state) {
    rects.back().x = movingX(++frame);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (size_t i = 0; i < rects.size(); ++i) {
      const player::SRGB c = player::test::rectShapeColour(uint16_t(i + 1));
      cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
      cairo_rectangle(cr, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
      cairo_fill(cr);
    }
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

constexpr int32_t kSpriteShapes = 60, kSpriteSize = 96;

// The sprite's rectangles, inside kSpriteSize pixels.
std::vector<Rect> spriteRects() {
  std::mt19937 random(97);
  std::vector<Rect> rects;
  for (int32_t i = 0; i < kSpriteShapes; ++i) {
    const int32_t w = 6 + int32_t(random() % 30), h = 6 + int32_t(random() % 30);
    rects.push_back(
        {int32_t(random() % uint32_t(kSpriteSize - w)), int32_t(random() % uint32_t(kSpriteSize - h)), w, h});
  }
  return rects;
}

int32_t spriteX(int64_t frame) {
  const int32_t span = kWidth - kSpriteSize;
  const int32_t step = int32_t(frame * 2 % (2 * span));
  return step < span ? step : 2 * span - step;
}

struct SpriteScene {
  explicit SpriteScene(bool cached) : scene(kWidth, kHeight, 2) {
    sprite = scene.add(player::kSpriteCharacter, {0, 0, 0, 0}, 0, kHeight / 3);
    int32_t depth = 1;
    for (const Rect& r : spriteRects())
      scene.add(player::kShapeCharacter, {0, r.w * 20, 0, r.h * 20}, r.x, r.y, sprite, depth++);
    if (cached) sprite->setCacheAsBitmap(true);
    scene.renderFull();
  }
  void move(int64_t frame) { moveTo(sprite, spriteX(frame), kHeight / 3); }
  player::test::RectScene scene;
  player::SObject* sprite = nullptr;
};

void spriteMoves(benchmark::State& state, bool cached) {
  SpriteScene s(cached);
  int64_t frame = 0;
  for (auto _ : state) {
    s.move(++frame);
    s.scene.renderIncremental();
    benchmark::DoNotOptimize(s.scene.canvas().getBits());
  }
}

void BM_CachedSpriteMove(benchmark::State& state) { spriteMoves(state, true); }
void BM_UncachedSpriteMove(benchmark::State& state) { spriteMoves(state, false); }

// cairo clears the sprite's old and new places and fills its rectangles at
// the new one each frame.
void BM_CairoSpriteRedraw(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  const std::vector<Rect> rects = spriteRects();
  int64_t frame = 0;
  int32_t before = 0;
  for (auto _ : state) {
    const int32_t x = spriteX(++frame);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, std::min(x, before), kHeight / 3, kSpriteSize + std::abs(x - before), kSpriteSize);
    cairo_fill(cr);
    for (size_t i = 0; i < rects.size(); ++i) {
      const player::SRGB c = player::test::rectShapeColour(uint16_t(i + 2));
      cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
      cairo_rectangle(cr, x + rects[i].x, kHeight / 3 + rects[i].y, rects[i].w, rects[i].h);
      cairo_fill(cr);
    }
    before = x;
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Quality 0 draws at factor 1, quality 2 at factor 4.
BENCHMARK(BM_IncrementalPass)->Arg(0)->Arg(2);
BENCHMARK(BM_FullRedraw)->Arg(0)->Arg(2);
BENCHMARK(BM_CairoFullRedraw);
BENCHMARK(BM_CachedSpriteMove);
BENCHMARK(BM_UncachedSpriteMove);
BENCHMARK(BM_CairoSpriteRedraw);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("Render pass time over cairo redrawing the whole 320x480 scene:",
                                {{"BM_IncrementalPass", "BM_CairoFullRedraw"},
                                 {"BM_FullRedraw", "BM_CairoFullRedraw"},
                                 {"BM_CachedSpriteMove", "BM_CairoSpriteRedraw"},
                                 {"BM_UncachedSpriteMove", "BM_CairoSpriteRedraw"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
