// A frame of 50 sprites turning about their y axes, drawn through the
// perspective projection (each sprite's bitmap mapped onto its projected
// quad), against the same sprites squeezed in 2D by the cosine of the same
// angle (one bitmap-free draw of their rectangles), on a 480 x 320 stage at
// factor 4. Both redraw the whole stage each frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/RatioReporter.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/testsupport/RectScene.h"

namespace {

constexpr int32_t kWidth = 480, kHeight = 320, kSprites = 50;

struct TurningScene {
  explicit TurningScene(bool threeD) : scene(kWidth, kHeight, 2), threeD(threeD) {
    for (int32_t i = 0; i < kSprites; ++i) {
      const int32_t x = 30 + (i % 10) * 45, y = 40 + (i / 10) * 60;
      player::SObject* sprite = scene.add(player::kSpriteCharacter, {0, 0, 0, 0}, x, y, nullptr, i + 1);
      scene.add(player::kShapeCharacter, {-360, 360, -480, 480}, 0, 0, sprite);
      if (threeD) sprite->enable3D();
      sprites.push_back(sprite);
    }
    scene.renderFull();
  }

  void turn(int64_t frame) {
    for (int32_t i = 0; i < kSprites; ++i) {
      player::SObject* sprite = sprites[size_t(i)];
      const double a = double(frame * 3 + i * 7) * 3.14159265358979 / 180;
      const float c = float(std::cos(a)), s = float(std::sin(a));
      const int32_t tx = (30 + (i % 10) * 45) * 20, ty = (40 + (i / 10) * 60) * 20;
      if (threeD) {
        player::Matrix3D& m = sprite->props().surface->m_surface3D->matrix;
        m = {{{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}, {float(tx), float(ty), 0, 1}}};
        sprite->invalidate(player::kChanged);
      } else {
        player::MATRIX m;
        player::matrixSetFloatScale(c, 1, &m);
        m.tx = tx, m.ty = ty;
        sprite->setMatrix(m);
        sprite->invalidate(player::kChanged);
      }
    }
  }

  player::test::RectScene scene;
  bool threeD;
  std::vector<player::SObject*> sprites;
};

void frames(benchmark::State& state, bool threeD) {
  TurningScene s(threeD);
  int64_t frame = 0;
  for (auto _ : state) {
    s.turn(++frame);
    s.scene.renderFull();
    benchmark::DoNotOptimize(s.scene.canvas().getBits());
  }
}

void BM_TurningSprites3D(benchmark::State& state) { frames(state, true); }
void BM_TurningSprites2D(benchmark::State& state) { frames(state, false); }

BENCHMARK(BM_TurningSprites3D);
BENCHMARK(BM_TurningSprites2D);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("A frame of 50 sprites turned in 3D over the same sprites squeezed in 2D:",
                                {{"BM_TurningSprites3D", "BM_TurningSprites2D"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
