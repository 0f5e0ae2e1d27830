// Run compositing against cairo on image surfaces of the same size: the over
// rule, the blend modes, gradient spans (linear along x, linear turned, whose
// colours change from row to row, and radial) and the 32-bit to 16-bit row
// conversion (ours dithered into 555, cairo's into 565, its only 16-bit
// format). Each pair runs over 256 x 64 premultiplied pixels; compare the
// items-per-second of a pair measured in the same run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "render/raster/Composite.h"
#include "render/raster/RasterContext.h"

namespace {

using render::RunPixel;

// Every iteration covers the whole 256 x 64 area, 16384 pixels, which is the item count that makes
// the two sides of a pair comparable. Our side loops over the rows and calls the renderer once for
// each, while cairo paints the surface in one call. Inputs come from fixed seeds or from matching
// gradient definitions and are prepared before the timed loop, so the times hold pixel work and
// not setup.
constexpr int kWidth = 256, kRows = 64;

// Colour channels are drawn from 0 to alpha, which keeps the words validly premultiplied: alpha
// 128 allows channels of 0 to 128, and alpha 0 gives the word 0. Equal seeds give equal words
// within a run, which is how both sides of a pair get the same input.
std::vector<uint32_t> randomPremultiplied(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> words(kWidth * kRows);
  for (uint32_t& w : words) {
    const uint32_t a = rng() % 256;
    w = a << 24 | (rng() % (a + 1)) << 16 | (rng() % (a + 1)) << 8 | (rng() % (a + 1));
  }
  return words;
}

std::vector<RunPixel> runsOf(const std::vector<uint32_t>& words) {
  std::vector<RunPixel> runs(words.size());
  for (size_t i = 0; i < words.size(); ++i) runs[i] = render::unpackRunPixel(words[i]);
  return runs;
}

cairo_surface_t* surfaceOf(const std::vector<uint32_t>& words, cairo_format_t format = CAIRO_FORMAT_ARGB32) {
  cairo_surface_t* s = cairo_image_surface_create(format, kWidth, kRows);
  // Only ARGB32 has the layout of the words, 32 bits in native byte order with alpha on top. A
  // surface of another format keeps the zeroed pixels cairo creates it with.
  if (format == CAIRO_FORMAT_ARGB32) {
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or
    // it may work from stale data.
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // The stride belongs to cairo and may exceed the 1024 bytes of a row, so the rows are copied
    // one at a time.
    for (int y = 0; y < kRows; ++y) std::memcpy(data + y * stride, &words[size_t(y) * kWidth], kWidth * 4);
    cairo_surface_mark_dirty(s);
  }
  return s;
}

// Call this after the timed loop, when iterations() holds the final count.
void setPixels(benchmark::State& state) {
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kRows);
}

// --- the over rule and the blend modes ---

struct ModePair {
  uint8_t mode;
  cairo_operator_t op;
};
// The benchmark argument is an index into this table, so mode:3 in the output is overlay on both
// sides. Reordering the rows changes what the reported numbers refer to.
const ModePair kModes[] = {
    {render::kBlendNormal, CAIRO_OPERATOR_OVER},
    {render::kBlendMultiply, CAIRO_OPERATOR_MULTIPLY},
    {render::kBlendScreen, CAIRO_OPERATOR_SCREEN},
    {render::kBlendOverlay, CAIRO_OPERATOR_OVERLAY},
    {render::kBlendDarken, CAIRO_OPERATOR_DARKEN},
    {render::kBlendDifference, CAIRO_OPERATOR_DIFFERENCE},
    {render::kBlendHardLight, CAIRO_OPERATOR_HARD_LIGHT},
    {render::kBlendAdd, CAIRO_OPERATOR_ADD},
};

void BM_PlumoBlend(benchmark::State& state) {
  const ModePair& m = kModes[state.range(0)];
  const std::vector<RunPixel> src = runsOf(randomPremultiplied(1)), base = runsOf(randomPremultiplied(2));
  std::vector<RunPixel> dst = base;
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y)
      render::blendRuns(&src[size_t(y) * kWidth], &dst[size_t(y) * kWidth], kWidth, m.mode, false, nullptr);
    benchmark::DoNotOptimize(dst.data());
    state.PauseTiming();
    // Blending overwrites dst, so it is restored outside the timing; otherwise each iteration
    // would blend onto the last result and add, for one, would soon saturate.
    dst = base;
    state.ResumeTiming();
  }
  setPixels(state);
}

void BM_CairoBlend(benchmark::State& state) {
  const ModePair& m = kModes[state.range(0)];
  cairo_surface_t* src = surfaceOf(randomPremultiplied(1));
  cairo_surface_t* base = surfaceOf(randomPremultiplied(2));
  // dst starts from the same seed as base, so the first iteration sees the pixels that each reset
  // restores.
  cairo_surface_t* dst = surfaceOf(randomPremultiplied(2));
  cairo_t* cr = cairo_create(dst);
  // A second context on dst holds the reset's source and operator, so the timed loop changes no
  // cairo state. SOURCE replaces the pixels, alpha included, where OVER would blend them.
  cairo_t* reset = cairo_create(dst);
  cairo_set_source_surface(reset, base, 0, 0);
  cairo_set_operator(reset, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_set_operator(cr, m.op);
  for (auto _ : state) {
    cairo_paint(cr);
    // The flush finishes pending drawing while the clock still runs.
    cairo_surface_flush(dst);
    state.PauseTiming();
    cairo_paint(reset);
    state.ResumeTiming();
  }
  cairo_destroy(reset);
  cairo_destroy(cr);
  for (cairo_surface_t* s : {src, base, dst}) cairo_surface_destroy(s);
  setPixels(state);
}

// The plain per-lane over rule, beside the word form the paint uses.
void BM_PlumoOverReference(benchmark::State& state) {
  // The seeds are those of BM_PlumoBlend, so this can be read directly against its mode:0.
  const std::vector<RunPixel> src = runsOf(randomPremultiplied(1)), base = runsOf(randomPremultiplied(2));
  std::vector<RunPixel> dst = base;
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y)
      render::compositeOverReference(&src[size_t(y) * kWidth], &dst[size_t(y) * kWidth], kWidth);
    benchmark::DoNotOptimize(dst.data());
    state.PauseTiming();
    dst = base;
    state.ResumeTiming();
  }
  setPixels(state);
}

// --- gradient spans ---

// The gradient kind of a pair, named in the benchmark's name: a linear
// gradient along x (the same colours on every row), the same turned by 30
// degrees about the centre, and a radial one. All are 100 pixels to the
// radius around (128, 32).
enum GradientShape { kLinearShape, kTurnedLinearShape, kRadialShape };
constexpr double kTurn = M_PI / 6;

struct GradientCanvas {
  explicit GradientCanvas(GradientShape shape)
      : canvas(kWidth, kRows, render::kFormat32Premultiplied, 4), colour(&context) {
    context.attach(&canvas, nullptr, 1);
    // The identity transform leaves the stop colours as given, to match cairo's stops.
    player::ColorTransform none;
    player::colorTransformSetIdentity(&none);
    player::GradientStops stops{};
    stops.numColors = 3;
    const uint32_t colours[] = {0xFFFF0000, 0x8000FF00, 0xFF0000FF};
    const uint8_t ratios[] = {0, 128, 255};
    for (int i = 0; i < 3; ++i) {
      stops.ratios[i] = ratios[i];
      stops.colors[i] = player::SRGB::fromWord(colours[i]);
    }
    colour.setGradientFill(none, shape != kRadialShape, render::kSpreadPad, 0, player::MATRIX{}, stops);
    render::buildGradientRamp(&ramp, stops, 0);
    // The cache points at the ramp member and colour at context, so a GradientCanvas must not be
    // copied or moved.
    colour.gradientCache()->ramp = &ramp;
    // Pixels * 256 into the square * 256: X = k (cos (x - 128) + sin (y - 32)),
    // Y = k (cos (y - 32) - sin (x - 128)).
    const double k = 16384.0 / 100.0, turn = shape == kTurnedLinearShape ? kTurn : 0.0;
    const double cs = std::cos(turn) * k, sn = std::sin(turn) * k;
    // The order is a, b, c, d, tx, ty with X = a*x + c*y + tx and Y = b*x + d*y + ty. Factors are
    // scaled by 65536 and offsets by 256, like the coordinates. Unturned, a = 10737418 and tx =
    // -5368709; the centre x = 128 is 32768 in 256ths, and 10737418 * 32768 / 65536 - 5368709 = 0.
    colour.gradientCache()->inverse = {int32_t(cs * 65536),
                                       int32_t(-sn * 65536),
                                       int32_t(sn * 65536),
                                       int32_t(cs * 65536),
                                       int32_t(-(cs * 128 + sn * 32) * 256),
                                       int32_t(-(cs * 32 - sn * 128) * 256),
                                       0};
  }
  void paint() {
    for (int y = 0; y < kRows; ++y) {
      // gradientSpan is given no y, so the row has to be set on the context first.
      context.beginRow(y);
      render::gradientSpan(&colour, 0, kWidth, 0);
    }
  }
  render::MemoryCanvas canvas;
  render::RasterContext context;
  render::GradientRamp ramp;
  render::RColor colour;
};

void BM_PlumoGradient(benchmark::State& state, GradientShape shape) {
  GradientCanvas g(shape);
  for (auto _ : state) {
    g.paint();
    benchmark::DoNotOptimize(g.canvas.getBits());
  }
  setPixels(state);
}

void BM_CairoGradient(benchmark::State& state, GradientShape shape) {
  cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kRows);
  cairo_t* cr = cairo_create(dst);
  const double turn = shape == kTurnedLinearShape ? kTurn : 0.0;
  // The axis runs 100 pixels either way from the centre. Turned, dx is about 86.6 and dy is 50, so
  // it ends near (214.6, 82), the point our inverse sends to X = 16384, Y = 0.
  const double dx = 100 * std::cos(turn), dy = 100 * std::sin(turn);
  cairo_pattern_t* p = shape == kRadialShape
                           ? cairo_pattern_create_radial(128, 32, 0, 128, 32, 100)
                           : cairo_pattern_create_linear(128 - dx, 32 - dy, 128 + dx, 32 + dy);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
  // Cairo takes stop colours unpremultiplied, so this is 0x8000FF00 at ratio 128.
  cairo_pattern_add_color_stop_rgba(p, 128 / 255.0, 0, 1, 0, 128 / 255.0);
  cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
  cairo_set_source(cr, p);
  // The middle stop is translucent, so OVER would build up from one iteration to the next; SOURCE
  // gives the same result each time.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (auto _ : state) {
    cairo_paint(cr);
    cairo_surface_flush(dst);
  }
  cairo_pattern_destroy(p);
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
  setPixels(state);
}

// --- 16-bit rows ---

void BM_PlumoDither555(benchmark::State& state) {
  const std::vector<uint32_t> src = randomPremultiplied(3);
  std::vector<uint16_t> dst(src.size());
  // The converter is looked up once, before the loop, so only the row conversions are timed.
  const render::PixelBlit blit = render::pixelBlit(render::kFormat555, render::kFormat32Opaque);
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y) blit({&dst[size_t(y) * kWidth], &src[size_t(y) * kWidth], kWidth, y, 0});
    benchmark::DoNotOptimize(dst.data());
  }
  setPixels(state);
}

void BM_CairoTo565(benchmark::State& state) {
  cairo_surface_t* src = surfaceOf(randomPremultiplied(3));
  cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kWidth, kRows);
  cairo_t* cr = cairo_create(dst);
  cairo_set_source_surface(cr, src, 0, 0);
  // SOURCE makes this a plain format conversion; OVER would also blend with the old pixels.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (auto _ : state) {
    cairo_paint(cr);
    cairo_surface_flush(dst);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
  cairo_surface_destroy(src);
  setPixels(state);
}

void modeNames(benchmark::internal::Benchmark* b) {
  // The bound follows the table, so a row added to kModes gives both sides a new run.
  for (int i = 0; i < int(std::size(kModes)); ++i) b->Arg(i);
  b->ArgName("mode");
}

BENCHMARK(BM_PlumoBlend)->Apply(modeNames);
BENCHMARK(BM_CairoBlend)->Apply(modeNames);
BENCHMARK(BM_PlumoOverReference);
// The second argument becomes part of the name, as in BM_PlumoGradient/linear; keep it equal on
// both sides so that the pairs can be matched up.
BENCHMARK_CAPTURE(BM_PlumoGradient, linear, kLinearShape);
BENCHMARK_CAPTURE(BM_PlumoGradient, turned_linear, kTurnedLinearShape);
BENCHMARK_CAPTURE(BM_PlumoGradient, radial, kRadialShape);
BENCHMARK_CAPTURE(BM_CairoGradient, linear, kLinearShape);
BENCHMARK_CAPTURE(BM_CairoGradient, turned_linear, kTurnedLinearShape);
BENCHMARK_CAPTURE(BM_CairoGradient, radial, kRadialShape);
BENCHMARK(BM_PlumoDither555);
BENCHMARK(BM_CairoTo565);

}  // namespace

BENCHMARK_MAIN();
