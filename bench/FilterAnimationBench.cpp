// A 256 by 256 sprite whose glow changes each frame (its blur and strength
// step through a cycle, so the cached surface and its filter bitmap are
// made again every frame) drawn by the render pass at factor 1, against a
// plain separable box blur of the same passes: the sprite's alpha mask,
// with the glow's margin, blurred by running sums along each row and then
// each column, quality passes each way, and coloured. The ratio is what the
// whole frame costs over the blur alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/RatioReporter.h"
#include "player/display/SObject.h"
#include "player/testsupport/RectScene.h"
#include "render/filters/Filters.h"

namespace {

constexpr int32_t kSprite = 256, kStage = 320, kQuality = 2;

// The glow of frame n: blur 4 to 11 pixels, strength 1 to 2.
double glowBlur(int64_t frame) { return 4.0 + double(frame % 8); }
int32_t glowStrength(int64_t frame) { return 256 + int32_t(frame % 5) * 64; }

void BM_GlowAnimation(benchmark::State& state) {
  player::test::RectScene scene(kStage, kStage, 0);
  player::SObject* sprite = scene.add(player::kSpriteCharacter, {0, 0, 0, 0}, 32, 32);
  // Four opaque quarters, so the sprite's alpha has inner edges too.
  for (int32_t i = 0; i < 4; ++i)
    scene.add(player::kShapeCharacter, {0, kSprite * 10, 0, kSprite * 10}, (i % 2) * kSprite / 2,
              (i / 2) * kSprite / 2, sprite, i + 1);
  scene.renderFull();
  render::GlowFilter glow;
  glow.color = 0xFF3366CCu;
  glow.quality = kQuality;
  render::SurfaceFilterList list;
  int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    glow.blurX = glow.blurY = glowBlur(frame);
    glow.strength = glowStrength(frame);
    list.clear();
    list.append(glow.clone());
    sprite->setFilters(&list);
    scene.renderIncremental();
    benchmark::DoNotOptimize(scene.canvas().getBits());
  }
  state.SetItemsProcessed(state.iterations() * kSprite * kSprite);
}

// One box pass of width 2r + 1 along count values a stride apart, the ends
// of the line repeated.
void boxPass(const uint8_t* from, uint8_t* to, int32_t count, int32_t stride, int32_t r) {
  const int32_t width = 2 * r + 1;
  int32_t sum = 0;
  for (int32_t k = -r; k <= r; ++k) sum += from[std::clamp(k, 0, count - 1) * stride];
  for (int32_t i = 0; i < count; ++i) {
    to[i * stride] = uint8_t(sum / width);
    sum += from[std::min(i + r + 1, count - 1) * stride] - from[std::max(i - r, 0) * stride];
  }
}

void BM_SeparableBoxBlur(benchmark::State& state) {
  // The mask with the glow's margin on each side, at the largest blur.
  const int32_t margin = 12, size = kSprite + 2 * margin;
  std::vector<uint8_t> mask(size_t(size) * size, 0), work(mask.size()), colours(mask.size() * 4);
  for (int32_t y = margin; y < margin + kSprite; ++y)
    std::fill_n(&mask[size_t(y) * size + margin], kSprite, uint8_t(255));
  const std::vector<uint8_t> source = mask;
  int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    const int32_t r = int32_t(glowBlur(frame)) / 2, strength = glowStrength(frame);
    mask = source;
    for (int32_t pass = 0; pass < kQuality; ++pass) {
      for (int32_t y = 0; y < size; ++y)
        boxPass(&mask[size_t(y) * size], &work[size_t(y) * size], size, 1, r);
      mask.swap(work);
    }
    for (int32_t pass = 0; pass < kQuality; ++pass) {
      for (int32_t x = 0; x < size; ++x) boxPass(&mask[size_t(x)], &work[size_t(x)], size, size, r);
      mask.swap(work);
    }
    for (size_t i = 0; i < mask.size(); ++i) {
      const uint32_t a = std::min<uint32_t>((uint32_t(mask[i]) * uint32_t(strength)) >> 8, 255);
      colours[i * 4] = uint8_t(0xCC * a / 255);
      colours[i * 4 + 1] = uint8_t(0x66 * a / 255);
      colours[i * 4 + 2] = uint8_t(0x33 * a / 255);
      colours[i * 4 + 3] = uint8_t(a);
    }
    benchmark::DoNotOptimize(colours.data());
  }
  state.SetItemsProcessed(state.iterations() * kSprite * kSprite);
}

BENCHMARK(BM_GlowAnimation);
BENCHMARK(BM_SeparableBoxBlur);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("A frame of a 256x256 sprite with a changing glow over the box blur alone:",
                                {{"BM_GlowAnimation", "BM_SeparableBoxBlur"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
