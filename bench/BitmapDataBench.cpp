// Script-made bitmap operations on 1024 x 1024 premultiplied pixels against
// pixman and cairo doing the same operation in the same run: an exact copy
// (SRC), a merging copy (OVER), an alpha-halving colour transform (SRC
// through a constant half-alpha mask; cairo: DEST_IN at alpha 0.5), a fill
// of the whole bitmap (cairo: a SOURCE rectangle) and a smoothed draw at
// 3/4 scale (OVER through a bilinear scale). Compare the items-per-second of
// each group.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <random>
#include <vector>

#include "player/display/BitmapDraw.h"
#include "player/display/ListTargetHost.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/PixelCombine.h"
#include "render/bitmap/PixelCopy.h"

namespace {

constexpr int32_t kSide = 1024;

// Holds the pixels one benchmark works on: a source of random alphas and an opaque destination.
// The destructor's body releases both cores before the host member goes, so the raster player they
// were created with still exists then. Images and surfaces made from them borrow the pixels and
// must be gone earlier.
struct Bitmaps {
  Bitmaps() {
    source = render::BitmapDataCore::createForBitmapData(&host.raster, kSide, kSide, true, 0);
    destination = render::BitmapDataCore::createForBitmapData(&host.raster, kSide, kSide, true, 0xFF204060u);
    std::mt19937 random(1);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        // Drawing each channel from 0 to a keeps the premultiplied rule that no colour exceeds its
        // alpha. With a = 0 the remainder is taken by 1, so the pixel is 0; with a = 128 a channel
        // reaches at most 128.
        const uint32_t a = random() % 256;
        *source->pixel(x, y) =
            a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | random() % (a + 1);
      }
  }
  ~Bitmaps() {
    render::BitmapDataCore::release(source, nullptr);
    render::BitmapDataCore::release(destination, nullptr);
  }
  // Wraps the core's rows without copying them. rowStride counts 32-bit words while pixman, like
  // cairo below, wants bytes: a stride of 1024 words is 4096 bytes.
  pixman_image_t* image(render::BitmapDataCore* core) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, core->firstRow, int(core->rowStride * 4));
  }
  cairo_surface_t* surface(render::BitmapDataCore* core) {
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(core->firstRow),
                                               CAIRO_FORMAT_ARGB32, kSide, kSide, int(core->rowStride * 4));
  }
  player::ListTargetHost host;
  render::BitmapDataCore* source;
  render::BitmapDataCore* destination;
};

void copyPixels(benchmark::State& state, bool exact) {
  Bitmaps b;
  render::BitmapAccess access;
  render::bitmapAccessInit(&access, b.source->canvas);
  for (auto _ : state) {
    render::bitmapCopyPixels(&access, b.destination->canvas, {0, kSide, 0, kSide}, {0, 0}, exact);
    benchmark::ClobberMemory();
  }
  // The 64-bit iteration count stands first so that the whole product is computed in 64 bits; in
  // 32 bits, 2048 iterations of 1,048,576 pixels would already overflow.
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void pixmanComposite(benchmark::State& state, pixman_op_t op, bool halfMask, double scale) {
  Bitmaps b;
  pixman_image_t* src = b.image(b.source);
  pixman_image_t* dst = b.image(b.destination);
  pixman_image_t* mask = nullptr;
  if (halfMask) {
    // A pixman colour has 16 bits a channel, so alpha 0x8000 is 32768 / 65535, about one half.
    // Only the mask's alpha counts here, so its colour stays 0.
    const pixman_color_t half{0, 0, 0, 0x8000};
    mask = pixman_image_create_solid_fill(&half);
  }
  if (scale != 1.0) {
    pixman_transform_t transform;
    // The transform leads from destination to source, so a draw at 0.75 needs the inverse, 1 /
    // 0.75 = 1.333: destination column 600 reads near source column 800. pixman keeps its own
    // copy, so the local may end with this block.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(1 / scale),
                                pixman_double_to_fixed(1 / scale));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  // At 0.75 this is 768, as far as the shrunken source reaches; compositing the full 1024 would
  // also time pixels outside it.
  const int32_t side = int32_t(kSide * scale);
  for (auto _ : state) {
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, side, side);
    benchmark::ClobberMemory();
  }
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * side * side);
}

// cairo onto the destination: the source painted (copy) or, without one, a
// fill of the whole surface (fill) or its alpha halved in place.
enum class CairoWork { kCopy, kMerge, kFill, kHalfAlpha };
void cairoPaint(benchmark::State& state, CairoWork work) {
  Bitmaps b;
  cairo_surface_t* src = b.surface(b.source);
  cairo_surface_t* dst = b.surface(b.destination);
  cairo_t* cr = cairo_create(work == CairoWork::kHalfAlpha ? src : dst);
  for (auto _ : state) {
    switch (work) {
      case CairoWork::kCopy:
      case CairoWork::kMerge:
        cairo_set_operator(cr, work == CairoWork::kCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_paint(cr);
        break;
      case CairoWork::kFill:
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        // cairo takes the colour unmultiplied and multiplies it itself: 0.5, 0.25 and 0.125 at
        // alpha 0.5 become 0.25, 0.125 and 0.0625, which is the 0x80402010 that BM_FillRect
        // passes.
        cairo_set_source_rgba(cr, 0.5, 0.25, 0.125, 0.5);
        cairo_rectangle(cr, 0, 0, kSide, kSide);
        cairo_fill(cr);
        break;
      case CairoWork::kHalfAlpha:
        // DEST_IN multiplies the pixels already there by the source's alpha, so the black does not
        // show. Nothing resets them between iterations: an alpha of 200 goes to 100, then to 50.
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_paint_with_alpha(cr, 0.5);
        break;
    }
    cairo_surface_flush(work == CairoWork::kHalfAlpha ? src : dst);
    benchmark::ClobberMemory();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(src);
  cairo_surface_destroy(dst);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_FillRect(benchmark::State& state) {
  Bitmaps b;
  for (auto _ : state) {
    render::bitmapFillRect(b.destination->canvas, {0, kSide, 0, kSide}, 0x80402010u);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
void BM_CairoFill(benchmark::State& state) { cairoPaint(state, CairoWork::kFill); }
void BM_CairoSource(benchmark::State& state) { cairoPaint(state, CairoWork::kCopy); }
void BM_CairoOver(benchmark::State& state) { cairoPaint(state, CairoWork::kMerge); }
void BM_CairoHalfAlpha(benchmark::State& state) { cairoPaint(state, CairoWork::kHalfAlpha); }

void BM_CopyPixelsExact(benchmark::State& state) { copyPixels(state, true); }
void BM_PixmanSrc(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_SRC, false, 1.0); }
void BM_CopyPixelsMerging(benchmark::State& state) { copyPixels(state, false); }
void BM_PixmanOver(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_OVER, false, 1.0); }

void BM_ColorTransformHalfAlpha(benchmark::State& state) {
  Bitmaps b;
  // 256 stands for one, so alpha is multiplied by 128 / 256 and the three colours stay as they
  // are.
  player::ColorTransform transform{0, {{128, 0}, {256, 0}, {256, 0}, {256, 0}}};
  player::colorTransformUpdateFlags(&transform);
  for (auto _ : state) {
    render::bitmapColorTransform(b.source->canvas, {0, kSide, 0, kSide}, transform);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
void BM_PixmanSrcHalfMask(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_SRC, true, 1.0); }

void BM_ScaledDrawSmoothed(benchmark::State& state) {
  Bitmaps b;
  player::BitmapDrawParams params{};
  // One bitmap pixel is 20 twips, and 20 x 0.075 = 1.5 sub-pixels, or 0.75 of a pixel at factor 2.
  // The 2 here and the 2 passed to the draw must change together.
  const double k = 0.75 * 2 / 20;  // 3/4 scale at anti-alias factor 2, twips to sub-pixels
  player::matrixSetFromDoubles(&params.matrix, k, 0, 0, k, 0, 0);
  player::colorTransformSetIdentity(&params.colourTransform);
  for (auto _ : state) {
    player::drawBitmapIntoBitmap(b.destination, b.source, params, {0, kSide, 0, kSide}, true, 2);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (kSide * 3 / 4) * (kSide * 3 / 4));
}
void BM_PixmanScaledBilinear(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_OVER, false, 0.75); }

// Benchmarks run in the order they are registered, so keeping each group together puts the rates
// to compare side by side.
BENCHMARK(BM_FillRect);
BENCHMARK(BM_CairoFill);
BENCHMARK(BM_CopyPixelsExact);
BENCHMARK(BM_PixmanSrc);
BENCHMARK(BM_CairoSource);
BENCHMARK(BM_CopyPixelsMerging);
BENCHMARK(BM_PixmanOver);
BENCHMARK(BM_CairoOver);
BENCHMARK(BM_ColorTransformHalfAlpha);
BENCHMARK(BM_PixmanSrcHalfMask);
BENCHMARK(BM_CairoHalfAlpha);
BENCHMARK(BM_ScaledDrawSmoothed);
BENCHMARK(BM_PixmanScaledBilinear);

}  // namespace

BENCHMARK_MAIN();
