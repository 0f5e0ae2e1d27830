// Golden scenes: random polygons and quadratic outlines, opaque and
// translucent, even-odd and winding, painted into a 320x480 format-8 canvas
// at factor 4 and by cairo (grey anti-aliasing, the same paths, fill rules,
// colours and the over operator) in the test. Pixels no outline touches are
// exact up to rounding; edge pixels stay within the error of 4x4 point sampling.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "render/raster/tests/PaintTestSupport.h"

namespace render::test {
namespace {

struct GoldenShape {
  std::vector<PathPoint> points, controls;  // pixels, on the quarter-pixel grid
  int32_t rule;                             // 1 even-odd, 2 winding
  uint8_t r, g, b, a;                       // premultiplied
};

double quarter(double v) { return std::round(v * 4) / 4; }

std::vector<GoldenShape> randomScene(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<GoldenShape> shapes;
  for (int i = 0; i < 10; ++i) {
    GoldenShape s;
    const double cx = 30 + unit(rng) * 260, cy = 30 + unit(rng) * 420, radius = 15 + unit(rng) * 60;
    const int n = 3 + int(unit(rng) * 6);
    const bool curved = i % 3 == 1;
    for (int k = 0; k < n; ++k) {
      // Unsorted angles make self-crossing outlines, where the rules differ.
      const double angle = unit(rng) * 2 * M_PI, rr = radius * (0.4 + 0.6 * unit(rng));
      s.points.push_back({quarter(cx + rr * std::cos(angle)), quarter(cy + rr * std::sin(angle))});
      if (curved)
        s.controls.push_back(
            {quarter(cx + radius * (unit(rng) - 0.5)), quarter(cy + radius * (unit(rng) - 0.5))});
    }
    s.rule = i % 2 ? 2 : 1;
    s.a = i % 4 == 0 ? 255 : uint8_t(60 + unit(rng) * 150);
    auto lane = [&] { return uint8_t(unit(rng) * s.a); };
    s.r = lane();
    s.g = lane();
    s.b = lane();
    shapes.push_back(s);
  }
  return shapes;
}

// The sides of the outline as segments, curves flattened finely.
std::vector<std::vector<std::pair<PathPoint, PathPoint>>> sides(const GoldenShape& s) {
  std::vector<std::vector<std::pair<PathPoint, PathPoint>>> out;
  for (size_t i = 0; i < s.points.size(); ++i) {
    const PathPoint a = s.points[i], b = s.points[(i + 1) % s.points.size()];
    auto& side = out.emplace_back();
    if (s.controls.empty()) {
      side.push_back({a, b});
      continue;
    }
    const PathPoint c = s.controls[i];
    PathPoint previous = a;
    for (int k = 1; k <= 64; ++k) {
      const double t = k / 64.0;
      const PathPoint p{(1 - t) * (1 - t) * a.x + 2 * t * (1 - t) * c.x + t * t * b.x,
                        (1 - t) * (1 - t) * a.y + 2 * t * (1 - t) * c.y + t * t * b.y};
      side.push_back({previous, p});
      previous = p;
    }
  }
  return out;
}

// Whether segment pq meets the square [x, x+1] x [y, y+1] grown by margin m (Liang-Barsky).
bool touches(PathPoint p, PathPoint q, int32_t x, int32_t y, double m) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  double t0 = 0, t1 = 1;
  auto clip = [&](double num, double den) {
    if (den == 0) return num >= 0;
    const double t = num / den;
    if (den > 0) {
      t1 = std::min(t1, t);
    } else {
      t0 = std::max(t0, t);
    }
    return t0 <= t1;
  };
  return clip(x + 1 + m - p.x, dx) && clip(p.x - (x - m), -dx) && clip(y + 1 + m - p.y, dy) &&
         clip(p.y - (y - m), -dy);
}

void cairoPaint(cairo_t* cr, const GoldenShape& s) {
  cairo_new_path(cr);
  cairo_move_to(cr, s.points[0].x, s.points[0].y);
  for (size_t i = 0; i < s.points.size(); ++i) {
    const PathPoint a = s.points[i], b = s.points[(i + 1) % s.points.size()];
    if (s.controls.empty()) {
      cairo_line_to(cr, b.x, b.y);
      continue;
    }
    const PathPoint c = s.controls[i];
    cairo_curve_to(cr, a.x + 2 * (c.x - a.x) / 3, a.y + 2 * (c.y - a.y) / 3, b.x + 2 * (c.x - b.x) / 3,
                   b.y + 2 * (c.y - b.y) / 3, b.x, b.y);
  }
  cairo_close_path(cr);
  cairo_set_fill_rule(cr, s.rule == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_set_source_rgba(cr, s.r / double(s.a), s.g / double(s.a), s.b / double(s.a), s.a / 255.0);
  cairo_fill(cr);
}

TEST(GoldenScenes, PolygonsAndCurvesAgainstCairo) {
  constexpr int32_t kWidth = 320, kHeight = 480;
  for (uint32_t seed : {1u, 2u, 3u}) {
    const std::vector<GoldenShape> shapes = randomScene(seed);
    Scene scene(kWidth, kHeight);
    scene.begin(4);
    for (const GoldenShape& s : shapes)
      scene.outline(scene.solid(s.r, s.g, s.b, s.a), s.points, s.controls, s.rule);
    scene.context.paintShapes();

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const GoldenShape& s : shapes) cairoPaint(cr, s);
    cairo_surface_flush(surface);
    const uint8_t* reference = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);

    // Sides crossing each pixel (a curve side may cross a pixel more than once; it counts once).
    std::vector<uint8_t> crossings(size_t(kWidth) * kHeight, 0);
    for (const GoldenShape& s : shapes) {
      // Curves are stepped as chords when within a sub-pixel of them, and their forward
      // differences wander by a fraction of one: pixels that near a curve are edge pixels.
      const double margin = s.controls.empty() ? 0.02 : 0.35;
      for (const auto& side : sides(s)) {
        std::vector<uint8_t> mine(crossings.size(), 0);
        for (const auto& [p, q] : side) {
          const int32_t x0 = std::max(0, int32_t(std::floor(std::min(p.x, q.x))) - 1);
          const int32_t x1 = std::min(kWidth - 1, int32_t(std::floor(std::max(p.x, q.x))) + 1);
          const int32_t y0 = std::max(0, int32_t(std::floor(std::min(p.y, q.y))) - 1);
          const int32_t y1 = std::min(kHeight - 1, int32_t(std::floor(std::max(p.y, q.y))) + 1);
          for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
              if (touches(p, q, x, y, margin)) mine[size_t(y) * kWidth + x] = 1;
        }
        for (size_t i = 0; i < crossings.size(); ++i) crossings[i] = uint8_t(crossings[i] + mine[i]);
      }
    }

    double difference = 0;
    int32_t interior = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint32_t got = scene.at(x, y);
        const uint32_t want = reinterpret_cast<const uint32_t*>(reference + y * stride)[x];
        const int32_t n = crossings[size_t(y) * kWidth + x];
        // 4x4 point sampling of one monotonic side: each sub-row takes the side's x at
        // its top, rounded to a sub-pixel, for the whole row. Per sub-row the area
        // misplaced is at most 1/4 x (the side's x extent within that row of the pixel
        // + 1/8); the extents of the four rows add up to at most the pixel width, so a
        // side errs by at most 1/4 + 1/8 of the pixel (96). The reference rounds by 2, and
        // composites translucent overlaps with a rounding of its own (1 inside).
        const int32_t bound = n == 0 ? 1 : std::min(255, 96 * n + 2);
        interior += n == 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const int32_t d = std::abs(int32_t((got >> shift) & 0xFF) - int32_t((want >> shift) & 0xFF));
          difference += d;
          ASSERT_LE(d, bound) << "seed " << seed << " pixel " << x << "," << y << " outlines " << n
                              << std::hex << " got " << got << " want " << want;
        }
      }
    }
    EXPECT_GT(interior, kWidth * kHeight / 2);
    EXPECT_LT(difference / (kWidth * kHeight * 4.0), 0.5) << "seed " << seed;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
}

}  // namespace
}  // namespace render::test
