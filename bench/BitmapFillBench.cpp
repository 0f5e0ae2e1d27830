// Bitmap fill rows against cairo painting the same surface pattern: 1:1
// point sampling, nearest and bilinear enlargement, and minification that
// samples a mip level (cairo's good filter, which also averages), each over
// a 320 x 480 premultiplied canvas from a repeating 256 x 256 bitmap.
// Compare the pixels per second of a pair measured in the same run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <random>

#include "render/bitmap/SBitmapCore.h"
#include "render/raster/RColor.h"
#include "render/raster/RasterContext.h"

namespace {

using namespace render;

constexpr int32_t kWidth = 320, kHeight = 480, kSide = 256;

// The benchmark adds no shapes but calls a colour's span procedure itself, so this player needs no
// heap and answers null for the edge allocator.
class BenchPlayer final : public RasterPlayer {
 public:
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return 10; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return nullptr; }
};

struct Case {
  double scale;
  bool smooth;
  cairo_filter_t filter;
};
// The benchmark argument indexes this table without a check, so the DenseRange bounds at the end
// must follow its length. The filter is cairo's counterpart of smooth.
const Case kCases[] = {
    {1.0, false, CAIRO_FILTER_NEAREST},
    {1.7, false, CAIRO_FILTER_NEAREST},
    {1.7, true, CAIRO_FILTER_BILINEAR},
    {0.3, true, CAIRO_FILTER_GOOD},
};

void fillBitmap(SBitmapCore& core) {
  core.allocateBits(kBitmap32Bit, kSide, kSide, nullptr, false, false);
  std::mt19937 rng(7);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const uint32_t p = 0xff000000u | (rng() & 0xffffff);
      std::memcpy(core.bits + y * core.rowBytes + 4 * x, &p, 4);
    }
}

void BM_PlumoBitmapFill(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  BenchPlayer player;
  SBitmapCore core;
  fillBitmap(core);
  MemoryCanvas canvas(kWidth, kHeight, kFormat32Premultiplied, 4);
  RasterContext context(&player);
  context.attach(&canvas, nullptr, 1);
  context.m_qualityFlags = 1;
  RColor colour(&context);
  ColorTransform none;
  player::colorTransformSetIdentity(&none);
  MATRIX m{0, 0, 0, 0, 0, 0, player::kFloatForm};
  // The offsets are 16.16 fixed point: 0x28000 / 65536 = 2.5 and 0x18000 / 65536 = 1.5 pixels, the
  // same shift the cairo benchmark applies. The 1:1 case has no horizontal shift.
  player::matrixSetFromDoubles(&m, c.scale, 0, 0, c.scale, c.scale == 1.0 ? 0 : 0x28000, 0x18000);
  colour.setBitmapFill(none, &core, false, m, false, c.smooth);
  colour.buildCache();
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y) {
      // The span call is given only a column range, so the context has to be moved to row y first.
      context.beginRow(y);
      colour.spanProcedure(&colour, 0, kWidth, 0);
    }
    benchmark::DoNotOptimize(canvas.getBits()[0]);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_CairoBitmapFill(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  SBitmapCore core;
  fillBitmap(core);
  cairo_surface_t* image =
      cairo_image_surface_create_for_data(core.bits, CAIRO_FORMAT_ARGB32, kSide, kSide, core.rowBytes);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(target);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
  cairo_pattern_set_filter(pattern, c.filter);
  // The 256-pixel bitmap is smaller than the 320 x 480 target; without repeating, cairo would
  // paint transparent pixels beyond its edge at 1:1.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_matrix_t toBitmap;
  const double t = c.scale == 1.0 ? 0 : 2.5;
  // cairo's pattern matrix leads from target to bitmap, the inverse of the fill's matrix: u = (x -
  // t) / scale. At 1.7, x = 2.5 gives 0 and x = 19.5 gives 10.
  cairo_matrix_init(&toBitmap, 1 / c.scale, 0, 0, 1 / c.scale, -t / c.scale, -1.5 / c.scale);
  cairo_pattern_set_matrix(pattern, &toBitmap);
  cairo_set_source(cr, pattern);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (auto _ : state) {
    cairo_paint(cr);
    cairo_surface_flush(target);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  // The image surface borrows core.bits, so the pattern, context and surfaces that may refer to it
  // are all let go before core leaves scope.
  cairo_pattern_destroy(pattern);
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  cairo_surface_destroy(image);
}

// 0: 1:1, 1: nearest x1.7, 2: bilinear x1.7, 3: minified x0.3 (mip level).
BENCHMARK(BM_PlumoBitmapFill)->DenseRange(0, 3);
BENCHMARK(BM_CairoBitmapFill)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
