// A 512 x 512 bitmap object drawn onto a 600 x 600 stage canvas at factor 4,
// three ways in one run: the direct copy that a pixel-exact bitmap object
// takes (SObject::drawBitmapDirect), the rasterizer's bitmap fill of the
// same object from its cached edges, and pixman compositing the same pixels
// (OVER), for a transparent bitmap of random alphas (argument 0) and an
// opaque one (1). Compare the time of each project path with pixman's.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <random>

#include "bench/RatioReporter.h"
#include "player/display/SObject.h"
#include "player/testsupport/RectScene.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/RasterContext.h"

namespace {

constexpr int32_t kSide = 512, kStage = 600, kFactor = 4, kAt = 40;

// Hands the bitmap to the bitmap object.
class BitmapSource final : public player::test::RectShapeDraw {
 public:
  bool bitmapObjectSource(player::SObject*, player::BitmapDrawSource* out) override {
    *out = {&bitmap, 2, false, 0, nullptr};
    return true;
  }
  render::SBitmapCore bitmap;
};

struct Scene {
  explicit Scene(bool opaque) {
    bitmap.bitmap.allocateBits(render::kBitmap32Bit, kSide, kSide, nullptr, false, true);
    bitmap.bitmap.hasAlpha = !opaque;
    std::mt19937 random(5);
    auto* words = reinterpret_cast<uint32_t*>(bitmap.bitmap.bits);
    for (int32_t i = 0; i < kSide * kSide; ++i) {
      const uint32_t a = opaque ? 255 : random() % 256;
      words[i] = a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | random() % (a + 1);
    }
    scene.host.draw = &bitmap;
    object = scene.add(player::kBitmapObjectCharacter, {0, kSide * 20, 0, kSide * 20}, kAt, kAt);
    player::matrixSetFromDoubles(&state.matrix, kFactor / 20.0, 0, 0, kFactor / 20.0, kAt * kFactor,
                                 kAt * kFactor);
    attach();
  }
  // Whether the canvas, cleared before, shows the bitmap's last pixel.
  bool drawn() {
    render::Canvas& canvas = scene.canvas();
    const auto* row =
        reinterpret_cast<const uint32_t*>(canvas.getBits() + (kAt + kSide - 1) * canvas.getRowBytes());
    const uint32_t last = reinterpret_cast<const uint32_t*>(bitmap.bitmap.bits)[kSide * kSide - 1];
    return bitmap.bitmap.hasAlpha ? row[kAt + kSide - 1] != 0 : row[kAt + kSide - 1] == (last | 0xFF000000u);
  }
  void clear() { std::fill_n(reinterpret_cast<uint32_t*>(scene.canvas().getBits()), kStage * kStage, 0u); }
  void attach() {
    const player::SRECT clip{0, kStage, 0, kStage};
    context.attach(&scene.canvas(), &clip, kFactor);
    context.resetBatch();
  }
  player::test::RectScene scene{kStage, kStage, 2};
  BitmapSource bitmap;
  player::SObject* object = nullptr;
  player::DrawState state;
  // The list's own context, which the object's fill is built for.
  render::RasterContext& context = scene.list().m_raster;
};

void BM_DirectCopy(benchmark::State& state) {
  Scene s(state.range(0) != 0);
  s.clear();
  if (!s.object->drawBitmapDirect(&s.context, s.state, nullptr) || !s.drawn())
    state.SkipWithError("the copy painted nothing");
  for (auto _ : state) {
    if (!s.object->drawBitmapDirect(&s.context, s.state, nullptr)) state.SkipWithError("not drawn directly");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_RasterizedFill(benchmark::State& state) {
  Scene s(state.range(0) != 0);
  s.object->buildEdges(s.state, nullptr, false, false);
  s.clear();
  s.context.addShape(s.object->edges(), s.object->colors(), nullptr, nullptr);
  s.context.paintShapes();
  s.context.resetBatch();
  if (!s.drawn()) state.SkipWithError("the fill painted nothing");
  for (auto _ : state) {
    s.context.addShape(s.object->edges(), s.object->colors(), nullptr, nullptr);
    s.context.paintShapes();
    s.context.resetBatch();
    benchmark::ClobberMemory();
  }
  s.object->freeRenderData();
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_PixmanOver(benchmark::State& state) {
  Scene s(state.range(0) != 0);
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
                               reinterpret_cast<uint32_t*>(s.bitmap.bitmap.bits), s.bitmap.bitmap.rowBytes);
  render::Canvas& canvas = s.scene.canvas();
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, kStage, kStage, reinterpret_cast<uint32_t*>(canvas.getBits()), canvas.getRowBytes());
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, kAt, kAt, kSide, kSide);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

BENCHMARK(BM_DirectCopy)->Arg(0)->Arg(1);
BENCHMARK(BM_RasterizedFill)->Arg(0)->Arg(1);
BENCHMARK(BM_PixmanOver)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("Bitmap object time over pixman's OVER (512 x 512, factor 4):",
                                {{"BM_DirectCopy", "BM_PixmanOver"}, {"BM_RasterizedFill", "BM_PixmanOver"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  return 0;
}
