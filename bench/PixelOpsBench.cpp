// The pixel operations that scripts and the render pass lean on, each with
// its reference in the same run: copyPixels with and without merging on
// script-made bitmaps of 320 x 480 and 1280 x 720 (pixman's OVER and SRC,
// cairo painting the same, and one memory copy of the whole block),
// threshold against a plain loop of the same test, and a blurred drop
// shadow on 512 x 512 against the same steps written plainly (the alpha
// into a mask, the same box blur, a bilinear sample per pixel into the
// colour, the source composited over it).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/FilterBenchSupport.h"
#include "bench/RatioReporter.h"
#include "player/display/ListTargetHost.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/PixelCombine.h"
#include "render/bitmap/PixelCopy.h"
#include "render/filters/BoxBlur.h"
#include "render/filters/FilterMath.h"
#include "render/filters/Filters.h"

namespace {

// Two script bitmaps of one size: a random premultiplied source and an
// opaque destination.
struct Bitmaps {
  // The bitmaps are created from host.raster in the body, when the host member is already
  // constructed.
  Bitmaps(int32_t w, int32_t h) : width(w), height(h) {
    source = render::BitmapDataCore::createForBitmapData(&host.raster, w, h, true, 0);
    destination = render::BitmapDataCore::createForBitmapData(&host.raster, w, h, true, 0xFF204060u);
    std::mt19937 random(1);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Each colour byte is drawn from 0 to a, because a premultiplied channel may not exceed
        // its alpha: with a = 100 the colours lie in 0 to 100.
        const uint32_t a = random() % 256;
        *source->pixel(x, y) =
            a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | random() % (a + 1);
      }
  }
  // The body runs before the members are destroyed, so the host still exists while both bitmaps
  // are released.
  ~Bitmaps() {
    render::BitmapDataCore::release(source, nullptr);
    render::BitmapDataCore::release(destination, nullptr);
  }
  // Wraps the bitmap's own pixels without copying, so the image must be dropped before the bitmap.
  // The stride is held in 32-bit pixels and pixman takes bytes, hence the factor of 4.
  pixman_image_t* image(render::BitmapDataCore* core) const {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, core->firstRow, int(core->rowStride * 4));
  }
  // The same wrapping for cairo, whose ARGB32 is also premultiplied with alpha in the top byte of
  // a native word.
  cairo_surface_t* surface(render::BitmapDataCore* core) const {
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(core->firstRow),
                                               CAIRO_FORMAT_ARGB32, width, height, int(core->rowStride * 4));
  }
  int64_t pixels() const { return int64_t(width) * height; }
  player::ListTargetHost host;
  int32_t width, height;
  render::BitmapDataCore* source;
  render::BitmapDataCore* destination;
};

Bitmaps bitmapsOf(const benchmark::State& state) {
  return {int32_t(state.range(0)), int32_t(state.range(1))};
}

// The access is set up once outside the loop. The destination is not restored between iterations,
// so a merging pass works on the result of the one before; the pixman and cairo loops do likewise.
void copyPixels(benchmark::State& state, bool exact) {
  Bitmaps b = bitmapsOf(state);
  render::BitmapAccess access;
  render::bitmapAccessInit(&access, b.source->canvas);
  for (auto _ : state) {
    // The rectangle lists both x bounds first, then both y bounds.
    render::bitmapCopyPixels(&access, b.destination->canvas, {0, b.width, 0, b.height}, {0, 0}, exact);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * b.pixels());
}

void pixmanComposite(benchmark::State& state, pixman_op_t op) {
  Bitmaps b = bitmapsOf(state);
  pixman_image_t* src = b.image(b.source);
  pixman_image_t* dst = b.image(b.destination);
  for (auto _ : state) {
    // There is no mask; the zeros are the source, mask and destination offsets.
    pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, b.width, b.height);
    benchmark::ClobberMemory();
  }
  // The images go before b leaves scope and releases the pixels they point to.
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * b.pixels());
}

void cairoPaint(benchmark::State& state, cairo_operator_t op) {
  Bitmaps b = bitmapsOf(state);
  cairo_surface_t* src = b.surface(b.source);
  cairo_surface_t* dst = b.surface(b.destination);
  cairo_t* cr = cairo_create(dst);
  for (auto _ : state) {
    // Operator and source are set in each iteration, so cairo's time includes this small setup as
    // well as the painting.
    cairo_set_operator(cr, op);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_paint(cr);
    // The flush completes any pending drawing, so the pixels are in memory before the iteration
    // ends.
    cairo_surface_flush(dst);
    benchmark::ClobberMemory();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(src);
  cairo_surface_destroy(dst);
  state.SetItemsProcessed(state.iterations() * b.pixels());
}

void BM_CopyPixelsMerging(benchmark::State& state) { copyPixels(state, false); }
void BM_PixmanOver(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_OVER); }
void BM_CairoOver(benchmark::State& state) { cairoPaint(state, CAIRO_OPERATOR_OVER); }
void BM_CopyPixelsExact(benchmark::State& state) { copyPixels(state, true); }
void BM_PixmanSrc(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_SRC); }
void BM_CairoSource(benchmark::State& state) { cairoPaint(state, CAIRO_OPERATOR_SOURCE); }

// The whole block in one memcpy: the floor of an exact copy.
void BM_MemoryCopy(benchmark::State& state) {
  Bitmaps b = bitmapsOf(state);
  // The block is taken as one run from firstRow, without stepping by rowStride: 1280 x 720 is
  // 3,686,400 bytes.
  const size_t bytes = size_t(b.pixels()) * 4;
  for (auto _ : state) {
    std::memcpy(b.destination->firstRow, b.source->firstRow, bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * b.pixels());
}

// threshold's test on the red byte, by the operation of the argument
// (0: less, 2: equal), the unmatched pixels left as they are.
constexpr uint32_t kThresholdMask = 0x00FF0000u, kThresholdValue = 0x00400000u,
                   kThresholdColour = 0xFF00FF00u;

void BM_Threshold(benchmark::State& state) {
  Bitmaps b(1280, 720);
  const int32_t operation = int32_t(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(render::bitmapThreshold(b.source->canvas, b.destination->canvas,
                                                     {0, b.width, 0, b.height}, {0, 0}, kThresholdValue,
                                                     kThresholdColour, kThresholdMask, operation, false));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * b.pixels());
}

// The reference for BM_Threshold, on bitmaps of the same size and seed. Any operation other than
// equal is treated as less, so only those two may be registered for it.
void BM_PlainThreshold(benchmark::State& state) {
  Bitmaps b(1280, 720);
  const bool equal = state.range(0) == render::kThresholdEqual;
  for (auto _ : state) {
    int32_t matches = 0;
    for (int32_t y = 0; y < b.height; ++y) {
      const uint32_t* from = b.source->firstRow + y * b.source->rowStride;
      uint32_t* to = b.destination->firstRow + y * b.destination->rowStride;
      for (int32_t x = 0; x < b.width; ++x) {
        // The mask leaves only the red byte in place, so the unsigned comparison orders pixels by
        // red alone. A red of 0x3F gives 0x003F0000 and passes less; 0x40 fails less and passes
        // equal.
        const uint32_t v = from[x] & kThresholdMask;
        if (equal ? v == kThresholdValue : v < kThresholdValue) {
          to[x] = kThresholdColour;
          ++matches;
        }
      }
    }
    benchmark::DoNotOptimize(matches);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * b.pixels());
}

// A black shadow 4 pixels away at 45 degrees, blurred 4 x 4 at quality 1,
// the object drawn over it.
constexpr double kShadowDistance = 4, kShadowAngle = M_PI / 4, kShadowBlur = 4;

// Takes its distance, angle and blur from the constants that BM_PlainDropShadow also uses, so a
// change to them reaches both sides of the ratio.
void BM_DropShadow(benchmark::State& state) {
  render::DropShadowFilter shadow;
  shadow.distance = kShadowDistance;
  shadow.angle = kShadowAngle;
  shadow.blurX = shadow.blurY = kShadowBlur;
  bench::timeFilter(state, shadow);
}

void BM_PlainDropShadow(benchmark::State& state) {
  // The margin gives the blur room to spread and keeps the shifted samples inside the mask: 4
  // pixels at 45 degrees is a shift of about 2.83 on each axis, well under 16.
  constexpr int32_t size = bench::kFilterImageSize, margin = 16, side = size + 2 * margin;
  render::MemoryCanvas src(size, size, 8, 4), dst(size, size, 8, 4);
  bench::fillFilterImage(src);
  const auto off = render::filtermath::shadowOffset(kShadowDistance, kShadowAngle, 1, 1);
  const int32_t fx = off.fx, fy = off.fy;
  // Bilinear weights in 256ths from the fractional shift. Each division truncates, so wd takes the
  // remainder and the four add up to exactly 256. With fx = fy = 212, wa and wb are 36, wc is 7
  // and wd is 177.
  const int32_t wa = fy * (256 - fx) / 256, wb = fx * (256 - fy) / 256, wc = (256 - fx) * (256 - fy) / 256;
  const int32_t wd = 256 - wa - wb - wc;
  uint32_t colours[256];
  for (uint32_t v = 0; v < 256; ++v) colours[v] = v << 24;  // black at alpha v, premultiplied
  std::vector<uint8_t> mask(size_t(side) * side), across(mask.size());
  auto* in = reinterpret_cast<const uint32_t*>(src.getBits());
  auto* out = reinterpret_cast<uint32_t*>(dst.getBits());
  for (auto _ : state) {
    // The second blur pass writes back into mask, margins included, so the previous iteration's
    // shadow must be cleared before the alpha is copied in.
    std::fill(mask.begin(), mask.end(), 0);
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x)
        mask[size_t(y + margin) * side + size_t(x + margin)] = in[y * size + x] >> 24;
    // The first pass goes from mask to across and the second back again, so the sampling below
    // finds the finished blur in mask.
    render::boxBlurPassBytes(mask.data(), side, across.data(), side, side, side, kShadowBlur, 1);
    render::boxBlurPassBytes(across.data(), side, mask.data(), side, side, side, kShadowBlur, 1);
    for (int32_t y = 0; y < size; ++y) {
      // Starts one pixel above and left of the whole-pixel shift, so that m[0], m[1], m[side] and
      // m[side + 1] are the four neighbours to blend. With dx = dy = 2, the first output pixel
      // starts at row 13, column 13.
      const uint8_t* m = mask.data() + size_t(y + margin - off.dy - 1) * side + (margin - off.dx - 1);
      for (int32_t x = 0; x < size; ++x, ++m) {
        // As the weights total 256, the shift brings v back to 0 to 255, a valid index into
        // colours.
        const int32_t v = (m[0] * wd + m[1] * wa + m[side] * wb + m[side + 1] * wc) >> 8;
        // The source over the shadow, two channels to a word.
        const uint32_t s = in[y * size + x], e = colours[v], k = 256 - (s >> 24);
        // This word holds red and blue, the next alpha and green. With premultiplied input no sum
        // exceeds 255, so nothing carries into the neighbouring channel. A source alpha of 128
        // gives k = 128; a shadow alpha of 200 then adds 100, making 228.
        const uint32_t low = (s & 0x00FF00FFu) + ((((e & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu);
        const uint32_t high =
            ((s >> 8) & 0x00FF00FFu) + (((((e >> 8) & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu);
        out[y * size + x] = (low & 0x00FF00FFu) | (high & 0x00FF00FFu) << 8;
      }
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * size * size);
}

// The two arguments arrive as range(0) and range(1), which bitmapsOf reads as width and height.
void sizes(benchmark::internal::Benchmark* b) {
  b->Args({320, 480})->Args({1280, 720})->ArgNames({"w", "h"})->Unit(benchmark::kMicrosecond);
}

// Both sides of a ratio need the same arguments, since the reporter matches rows by their argument
// text.
BENCHMARK(BM_CopyPixelsMerging)->Apply(sizes);
BENCHMARK(BM_PixmanOver)->Apply(sizes);
BENCHMARK(BM_CairoOver)->Apply(sizes);
BENCHMARK(BM_CopyPixelsExact)->Apply(sizes);
BENCHMARK(BM_PixmanSrc)->Apply(sizes);
BENCHMARK(BM_CairoSource)->Apply(sizes);
BENCHMARK(BM_MemoryCopy)->Apply(sizes);
// The argument is the comparison to run; the plain loop gets the same two so that each has its own
// ratio.
BENCHMARK(BM_Threshold)
    ->Arg(render::kThresholdLess)
    ->Arg(render::kThresholdEqual)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainThreshold)
    ->Arg(render::kThresholdLess)
    ->Arg(render::kThresholdEqual)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DropShadow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDropShadow)->Unit(benchmark::kMicrosecond);

}  // namespace

// The third string labels the printed row, which tells apart the ratios that share a project
// benchmark.
int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, "Pixel operations' time over their references':",
                              {{"BM_CopyPixelsMerging", "BM_PixmanOver", "merge / pixman"},
                               {"BM_CopyPixelsMerging", "BM_CairoOver", "merge / cairo"},
                               {"BM_CopyPixelsExact", "BM_PixmanSrc", "copy / pixman"},
                               {"BM_CopyPixelsExact", "BM_CairoSource", "copy / cairo"},
                               {"BM_CopyPixelsExact", "BM_MemoryCopy", "copy / memcpy"},
                               {"BM_Threshold", "BM_PlainThreshold", "threshold / plain"},
                               {"BM_DropShadow", "BM_PlainDropShadow", "drop shadow / plain"}});
}
