// Gradient spans against cairo: each kind and spread painted by gradientSpan
// into a 256 x 256 premultiplied canvas and by cairo's linear and radial
// patterns (the focal kind as a zero circle at the focal point inside the
// unit circle) with the same matrix and extend mode, compared pixel by pixel
// within the ramp's quantisation; and the words gradientSpan writes into a
// 32-bit row itself against gradientRun's pixels, to the bit.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "render/raster/RColor.h"
#include "render/raster/RasterContext.h"

namespace render::test {
namespace {

constexpr int kSize = 256;
constexpr double kSquare = 16384.0;  // half the gradient square

// Gradient space to pixels: a rotation, a scale and the canvas centre.
struct Affine {
  double a, b, c, d, tx, ty;
  Affine inverse() const {
    const double det = a * d - b * c;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
};

struct Case {
  const char* name;
  bool linear;
  uint8_t spread;
  int32_t focal;
  cairo_extend_t extend;
};

// Red, a half-transparent green and red again: no seam where a repeat wraps.
const uint32_t kSeamlessStopColours[] = {0xFFFF0000, 0x8000FF00, 0xFFFF0000};
const uint8_t kSeamlessStopRatios[] = {0, 128, 255};

GradientStops stops() {
  GradientStops s{};
  s.numColors = 3;
  for (int i = 0; i < 3; ++i) {
    s.ratios[i] = kSeamlessStopRatios[i];
    s.colors[i] = SRGB::fromWord(kSeamlessStopColours[i]);
  }
  return s;
}

// A premultiplied canvas and one gradient colour of the stops above drawn
// into it (ramp and inverse are the test's to set).
struct GradientScene {
  GradientScene(int32_t width, int32_t height, bool linear, uint8_t spread, int32_t focal)
      : canvas(width, height, kFormat32Premultiplied, 4), colour(&context) {
    context.attach(&canvas, nullptr, 1);
    ColorTransform none;
    player::colorTransformSetIdentity(&none);
    colour.setGradientFill(none, linear, spread, focal, MATRIX{}, stops());
  }
  MemoryCanvas canvas;
  RasterContext context;
  RColor colour;
};

std::vector<uint32_t> paintOurs(const Case& c, const Affine& g) {
  GradientScene scene(kSize, kSize, c.linear, c.spread, c.focal);
  RasterContext& context = scene.context;
  RColor& colour = scene.colour;
  GradientRamp ramp;
  buildGradientRamp(&ramp, colour.gradientCache()->stops, 0);
  colour.gradientCache()->ramp = &ramp;
  // The preparation's inverse: pixels * 256 into the square * 256, fixed form.
  const Affine inv = g.inverse();
  auto fixed = [](double v) { return int32_t(std::lround(v * 65536.0)); };
  colour.gradientCache()->inverse = {fixed(inv.a),
                                     fixed(inv.b),
                                     fixed(inv.c),
                                     fixed(inv.d),
                                     int32_t(std::lround(inv.tx * 256)),
                                     int32_t(std::lround(inv.ty * 256)),
                                     0};
  for (int y = 0; y < kSize; ++y) {
    context.beginRow(y);
    gradientSpan(&colour, 0, kSize, 0);
  }
  std::vector<uint32_t> out(kSize * kSize);
  std::memcpy(out.data(), scene.canvas.getBits(), out.size() * 4);
  return out;
}

std::vector<uint32_t> paintCairo(const Case& c, const Affine& g) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  const double f = std::clamp(c.focal, -250, 250) / 256.0;
  cairo_pattern_t* pattern = c.linear ? cairo_pattern_create_linear(-kSquare, 0, kSquare, 0)
                                      : cairo_pattern_create_radial(f, 0, 0, 0, 0, 1);
  for (int i = 0; i < 3; ++i) {
    const uint32_t w = kSeamlessStopColours[i];
    cairo_pattern_add_color_stop_rgba(pattern, kSeamlessStopRatios[i] / 255.0, ((w >> 16) & 255) / 255.0,
                                      ((w >> 8) & 255) / 255.0, (w & 255) / 255.0, (w >> 24) / 255.0);
  }
  cairo_pattern_set_extend(pattern, c.extend);
  // Pattern space (in radii: cairo's fixed point keeps the square's units
  // from overflowing) from user space: our samples sit at pixel corners,
  // cairo's at centres, so half a pixel comes off first.
  const Affine inv = g.inverse();
  cairo_matrix_t toCorner, toSquare, toRadii, m, m2;
  cairo_matrix_init_translate(&toCorner, -0.5, -0.5);
  cairo_matrix_init(&toSquare, inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty);
  cairo_matrix_init_scale(&toRadii, c.linear ? 1 : 1 / kSquare, c.linear ? 1 : 1 / kSquare);
  cairo_matrix_multiply(&m2, &toCorner, &toSquare);
  cairo_matrix_multiply(&m, &m2, &toRadii);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_set_source(cr, pattern);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_surface_flush(surface);
  std::vector<uint32_t> out(kSize * kSize);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kSize; ++y) std::memcpy(&out[y * kSize], data + y * stride, kSize * 4);
  cairo_pattern_destroy(pattern);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

int channelDistance(uint32_t p, uint32_t q) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
  return most;
}

TEST(GradientSpan, EachKindAndSpreadAgainstCairo) {
  const Case cases[] = {
      {"linear pad", true, kSpreadPad, 0, CAIRO_EXTEND_PAD},
      {"linear reflect", true, kSpreadReflect, 0, CAIRO_EXTEND_REFLECT},
      {"linear repeat", true, kSpreadRepeat, 0, CAIRO_EXTEND_REPEAT},
      {"radial pad", false, kSpreadPad, 0, CAIRO_EXTEND_PAD},
      {"radial reflect", false, kSpreadReflect, 0, CAIRO_EXTEND_REFLECT},  // built as focal 0
      {"radial repeat", false, kSpreadRepeat, 0, CAIRO_EXTEND_REPEAT},
      {"focal pad", false, kSpreadPad, 128, CAIRO_EXTEND_PAD},
      {"focal reflect", false, kSpreadReflect, -160, CAIRO_EXTEND_REFLECT},
      {"focal repeat", false, kSpreadRepeat, 200, CAIRO_EXTEND_REPEAT},
  };
  // About 70 pixels to the radius, turned by 30 degrees, a little off centre.
  const double s = 70.0 / kSquare, cs = std::cos(M_PI / 6) * s, sn = std::sin(M_PI / 6) * s;
  const Affine g{cs, sn, -sn * 0.8, cs * 0.8, 120.25, 131.5};
  for (const Case& c : cases) {
    const std::vector<uint32_t> ours = paintOurs(c, g), theirs = paintCairo(c, g);
    // One ramp step moves a channel by about 2 here; the index truncations
    // (coordinates, square root) and the ramp's 256 / 255 stretch move the
    // index by less than three steps.
    int far = 0, worst = 0;
    for (int i = 0; i < kSize * kSize; ++i) {
      const int d = channelDistance(ours[i], theirs[i]);
      worst = std::max(worst, d);
      if (d > 6 && far++ < 3)
        ADD_FAILURE() << c.name << " at " << i % kSize << "," << i / kSize << std::hex << " ours " << ours[i]
                      << " cairo " << theirs[i];
    }
    EXPECT_EQ(far, 0) << c.name << ": worst channel difference " << worst;
  }
}

// On a 32-bit canvas gradientSpan writes the row's words itself, and a
// linear fill whose colours do not change down its columns copies the last
// row it wrote; either way the pixels are gradientRun's in chunks of
// kMaxRun through the canvas's write procedure. Spans longer than kMaxRun,
// repeated and moved spans, both alpha flags, and a ramp, matrix or spread
// changed between rows (which a kept row must not survive) are all painted.
TEST(GradientSpan, WordsOnA32BitCanvasMatchTheRunsWritten) {
  constexpr int32_t kWide = 700;
  struct Shape {
    const char* name;
    bool linear;
    uint8_t spread;
    int32_t focal;
  };
  const Shape shapes[] = {
      {"linear pad", true, kSpreadPad, 0},        {"linear reflect", true, kSpreadReflect, 0},
      {"linear repeat", true, kSpreadRepeat, 0},  {"radial pad", false, kSpreadPad, 0},
      {"focal repeat", false, kSpreadRepeat, 90},
  };
  // Pixels * 256 to the square * 256 at 150 pixels to the radius: plain,
  // sheared (rows move Y only), slanted (rows move X only), turned (both)
  // and on end (no step in x).
  const int32_t k = int32_t(16384.0 / 150 * 65536), t = int32_t(16384.0 / 150 * 256);
  const struct {
    const char* name;
    MATRIX inverse;
  } matrices[] = {
      {"plain", {k, 0, 0, k, -300 * t, -3 * t, 0}},
      {"sheared", {k, k / 3, 0, k, -250 * t, -40 * t, 0}},
      {"slanted", {k, 0, k / 4, k, -300 * t, 0, 0}},
      {"turned", {k / 5 * 4, k / 5 * 3, -k / 5 * 3, k / 5 * 4, -200 * t, 20 * t, 0}},
      {"on end", {0, k, k, 0, 5 * t, -330 * t, 0}},
  };
  // Per row: the span, the alpha flag and what changes before it is painted.
  enum Change { kNone, kOtherRamp, kShifted, kOtherSpread };
  const struct {
    int32_t x1, x2, flag;
    Change change;
  } rows[] = {
      {0, kWide, 0, kNone}, {0, kWide, 0, kNone},     {0, kWide, 1, kNone},   {17, 530, 1, kNone},
      {17, 530, 1, kNone},  {17, 530, 1, kOtherRamp}, {17, 530, 1, kShifted}, {17, 530, 1, kOtherSpread},
      {300, 301, 0, kNone}, {300, 301, 0, kNone},     {0, kWide, 0, kNone},
  };
  const int32_t height = int32_t(std::size(rows));
  GradientStops other = stops();
  other.colors[1] = SRGB::fromWord(0xFF2040C0);
  for (const Shape& shape : shapes)
    for (const auto& m : matrices) {
      GradientScene scene(kWide, height, shape.linear, shape.spread, shape.focal);
      RColor& colour = scene.colour;
      GradientRamp ramps[2];
      buildGradientRamp(&ramps[0], stops(), 0);
      buildGradientRamp(&ramps[1], other, 0);
      GradientFillCache* cache = colour.gradientCache();
      cache->ramp = &ramps[0];
      cache->inverse = m.inverse;
      std::vector<uint32_t> expected(size_t(kWide) * size_t(height), 0);
      for (int32_t y = 0; y < height; ++y) {
        const auto& r = rows[y];
        if (r.change == kOtherRamp) cache->ramp = &ramps[1];
        if (r.change == kShifted) cache->inverse.tx += 5 * t;
        if (r.change == kOtherSpread) cache->spreadAndInterpolation ^= kSpreadReflect;
        scene.context.beginRow(y);
        RunPixel work[kMaxRun];
        for (int32_t x = r.x1; x < r.x2; x += kMaxRun) {
          const int32_t end = std::min(r.x2, x + kMaxRun);
          gradientRun(&colour, x, end, work);
          for (int32_t i = x; i < end; ++i)
            expected[size_t(y) * kWide + size_t(i)] = packRunPixel(work[i - x]) | (r.flag ? 0xFF000000u : 0);
        }
        gradientSpan(&colour, r.x1, r.x2, r.flag);
      }
      const auto* words = reinterpret_cast<const uint32_t*>(scene.canvas.getBits());
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < kWide; ++x)
          ASSERT_EQ(words[y * kWide + x], expected[size_t(y) * kWide + size_t(x)])
              << shape.name << ", " << m.name << " matrix: pixel " << x << " of row " << y;
      // A copy of the record (as the ramp table keeps) holds no row.
      const GradientFillCache copy = *cache;
      EXPECT_EQ(copy.rowMemo.ramp, nullptr);
      EXPECT_TRUE(copy.rowMemo.words.empty());
    }
}

}  // namespace
}  // namespace render::test
