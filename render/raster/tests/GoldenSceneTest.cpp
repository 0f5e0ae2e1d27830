// Golden scenes: random polygons and quadratic outlines, opaque and
// translucent, even-odd and winding, painted into a 320x480 format-8 canvas
// at factor 4 and by cairo (grey anti-aliasing, the same paths, fill rules,
// colours and the over operator) in the test. Pixels no outline touches are
// exact up to rounding; edge pixels stay within the error of 4x4 point sampling.
// A second scene fills with a prepared gradient and a repeating bitmap under
// a translucent curve and a multiply layer, against cairo with the same
// sources and operators, and its gradient part against rsvg-convert of an SVG.
// A third strokes polylines and a curve with every cap and join against
// cairo_stroke, outline pixels found from cairo's own coverage of each stroke.
#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "render/bitmap/SBitmapCore.h"
#include "render/raster/StrokeBuilder.h"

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

// A side given with this control point is a line (and is built as one).
PathPoint midpoint(PathPoint a, PathPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

struct Side {
  std::vector<std::pair<PathPoint, PathPoint>> segments;
  bool curved;
};

// The sides of the outline as segments, curves flattened finely.
std::vector<Side> sides(const GoldenShape& s) {
  std::vector<Side> out;
  for (size_t i = 0; i < s.points.size(); ++i) {
    const PathPoint a = s.points[i], b = s.points[(i + 1) % s.points.size()];
    const PathPoint c = s.controls.empty() ? midpoint(a, b) : s.controls[i];
    Side& side = out.emplace_back(Side{{}, c.x != midpoint(a, b).x || c.y != midpoint(a, b).y});
    if (!side.curved) {
      side.segments.push_back({a, b});
      continue;
    }
    PathPoint previous = a;
    for (int k = 1; k <= 64; ++k) {
      const double t = k / 64.0;
      const PathPoint p{(1 - t) * (1 - t) * a.x + 2 * t * (1 - t) * c.x + t * t * b.x,
                        (1 - t) * (1 - t) * a.y + 2 * t * (1 - t) * c.y + t * t * b.y};
      side.segments.push_back({previous, p});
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

void cairoPath(cairo_t* cr, const GoldenShape& s) {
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
}

void cairoPaint(cairo_t* cr, const GoldenShape& s) {
  cairoPath(cr, s);
  cairo_set_source_rgba(cr, s.r / double(s.a), s.g / double(s.a), s.b / double(s.a), s.a / 255.0);
  cairo_fill(cr);
}

constexpr int32_t kWidth = 320, kHeight = 480;

// The outlines crossing each pixel (a curve side may cross a pixel more than
// once; it counts once).
std::vector<uint8_t> crossingsOf(const std::vector<GoldenShape>& shapes) {
  std::vector<uint8_t> crossings(size_t(kWidth) * kHeight, 0);
  for (const GoldenShape& s : shapes) {
    for (const Side& side : sides(s)) {
      // Curves are stepped as chords when within a sub-pixel of them, and their forward
      // differences wander by a fraction of one: pixels that near a curve are edge pixels.
      const double margin = side.curved ? 0.35 : 0.02;
      std::vector<uint8_t> mine(crossings.size(), 0);
      for (const auto& [p, q] : side.segments) {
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
  return crossings;
}

// Compares the scene with a premultiplied ARGB reference: pixels no outline
// crosses within interiorBound, edge pixels within the 4x4 point-sampling
// bound on top of it; returns the mean channel difference.
double compareWithReference(Scene& scene, const uint8_t* reference, int32_t stride,
                            const std::vector<uint8_t>& crossings, int32_t interiorBound, const char* label,
                            int32_t perCrossing = 96) {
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
      const int32_t bound = n == 0 ? interiorBound : std::min(255, perCrossing * n + 1 + interiorBound);
      interior += n == 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const int32_t d = std::abs(int32_t((got >> shift) & 0xFF) - int32_t((want >> shift) & 0xFF));
        difference += d;
        EXPECT_LE(d, bound) << label << " pixel " << x << "," << y << " outlines " << n << std::hex << " got "
                            << got << " want " << want;
        if (d > bound) return 255;
      }
    }
  }
  EXPECT_GT(interior, kWidth * kHeight / 2) << label;
  return difference / (kWidth * kHeight * 4.0);
}

// Paints the shapes into the scene at factor 4 and by cairo and compares the
// two with the golden tolerances; returns the mean channel difference.
double paintAndCompareWithCairo(Scene& scene, const std::vector<GoldenShape>& shapes, const char* label) {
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
  const double mean =
      compareWithReference(scene, cairo_image_surface_get_data(surface),
                           cairo_image_surface_get_stride(surface), crossingsOf(shapes), 1, label);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return mean;
}

TEST(GoldenScenes, PolygonsAndCurvesAgainstCairo) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    Scene scene(kWidth, kHeight);
    EXPECT_LT(paintAndCompareWithCairo(scene, randomScene(seed), "polygons"), 0.5) << "seed " << seed;
  }
}

// A flat curve whose control point lies 100 pixels to its left, closed by
// straight sides around a 10 by 10 rectangle. It spans two sub-rows, so its
// first x difference is some 400 sub-pixels a step, more than 32 bits of 8.24
// hold; wrapped, it painted a spur right of x = 60 on row 30.
TEST(GoldenScenes, AFlatCurveWithAFarControlPointPaintsNoSpur) {
  const PathPoint a{50, 30}, b{60, 30.5}, c{60, 40.5}, d{50, 40};
  const GoldenShape shape{
      {a, b, c, d}, {{-50, 30.25}, midpoint(b, c), midpoint(c, d), midpoint(d, a)}, 2, 0, 0, 0, 255};
  Scene scene(kWidth, kHeight);
  EXPECT_LT(paintAndCompareWithCairo(scene, {shape}, "far control"), 0.5);
  for (int32_t x = 60; x < kWidth; ++x) EXPECT_EQ(scene.at(x, 30) >> 24, 0u) << "pixel " << x << ",30";
  // The curve's far bend reaches x = 2.4 on row 30: a quarter of the pixels there is covered.
  EXPECT_EQ(scene.at(20, 30) >> 24, 63u);
}

// Thin, flat shapes whose curved sides bend through control points 100 to
// 600 pixels aside, closed by short straight sides; a third of them bend on
// both long sides, and anchors run either way in x and in y. Whole curves
// are built as one edge each (anchors under 64 pixels apart, control y
// between theirs), so that the edges are the exact curves; otherwise the
// anchors lie up to 200 pixels apart and control y may lie beyond theirs,
// and the curves are halved and split at their extremum in whole sub-pixels.
std::vector<GoldenShape> farControlScene(uint32_t seed, bool wholeCurves) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  auto sign = [&] { return unit(rng) < 0.5 ? -1.0 : 1.0; };
  auto farControl = [&](PathPoint p, PathPoint q) {
    const double aside = 100 + unit(rng) * 500;
    const double x = sign() < 0 ? std::min(p.x, q.x) - aside : std::max(p.x, q.x) + aside;
    const double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
    // Beyond by 3 sub-pixels or more, so that the curve is split rather than clamped.
    const double y = wholeCurves || unit(rng) < 0.5 ? lo + unit(rng) * (hi - lo)
                     : sign() < 0                   ? lo - 0.75 - unit(rng) * 0.75
                                                    : hi + 0.75 + unit(rng) * 0.75;
    return PathPoint{quarter(x), quarter(y)};
  };
  std::vector<GoldenShape> shapes;
  for (int i = 0; i < 12; ++i) {
    const double length = 5 + unit(rng) * (wholeCurves ? 58 : 195), rise = 0.25 + unit(rng) * 3;
    const double thickness = 0.5 + unit(rng) * 8;
    const PathPoint a{quarter(60 + unit(rng) * 200), quarter(20 + unit(rng) * 440)};
    const PathPoint b{quarter(a.x + sign() * length), quarter(a.y + sign() * rise)};
    const PathPoint c{b.x, quarter(b.y + thickness)}, d{a.x, quarter(a.y + thickness)};
    GoldenShape s;
    s.points = {a, b, c, d};
    s.controls = {farControl(a, b), midpoint(b, c), i % 3 == 0 ? farControl(c, d) : midpoint(c, d),
                  midpoint(d, a)};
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

// Paints the shapes at the factor and expects nothing more than a pixel
// outside their exact bounds: where a wrapped difference would put a spur.
void expectNothingOutsideTheBounds(Scene& scene, const std::vector<GoldenShape>& shapes, int32_t factor,
                                   const std::string& label) {
  std::vector<uint8_t> near(size_t(kWidth) * kHeight, 0);
  for (const GoldenShape& s : shapes) {
    double x0 = kWidth, x1 = 0, y0 = kHeight, y1 = 0;
    for (const Side& side : sides(s))
      for (const auto& [p, q] : side.segments)
        for (const PathPoint& v : {p, q})
          x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    for (int32_t y = std::max(0, int32_t(y0) - 1); y <= std::min(kHeight - 1, int32_t(y1) + 1); ++y)
      for (int32_t x = std::max(0, int32_t(x0) - 1); x <= std::min(kWidth - 1, int32_t(x1) + 1); ++x)
        near[size_t(y) * kWidth + x] = 1;
  }
  scene.begin(factor);
  for (const GoldenShape& s : shapes)
    scene.outline(scene.solid(s.r, s.g, s.b, s.a), s.points, s.controls, s.rule);
  scene.context.paintShapes();
  int32_t stray = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      if (!near[size_t(y) * kWidth + x] && scene.at(x, y) != 0 && ++stray <= 5)
        ADD_FAILURE() << label << " factor " << factor << " pixel " << x << "," << y;
  EXPECT_EQ(stray, 0) << label << " factor " << factor;
}

// The golden tolerances hold for whole curves with far-off control points
// at factor 4; at factors 1 and 2, where a pixel's cover is too coarse to
// compare, nothing is painted outside the shapes.
TEST(GoldenScenes, CurvesWithFarOffControlPointsAgainstCairo) {
  for (uint32_t seed : {11u, 12u, 13u, 14u, 15u, 16u}) {
    const std::vector<GoldenShape> shapes = farControlScene(seed, true);
    Scene scene(kWidth, kHeight);
    EXPECT_LT(paintAndCompareWithCairo(scene, shapes, "far controls"), 0.5) << "seed " << seed;
    for (int32_t factor : {1, 2})
      expectNothingOutsideTheBounds(scene, shapes, factor, "seed " + std::to_string(seed));
  }
}

// Halving and splitting a far-bending curve keeps the control points of its
// parts far aside: at every factor they paint nothing outside the shapes.
TEST(GoldenScenes, HalvedAndSplitCurvesWithFarOffControlPointsPaintNoSpur) {
  for (uint32_t seed : {21u, 22u, 23u, 24u, 25u, 26u}) {
    const std::vector<GoldenShape> shapes = farControlScene(seed, false);
    Scene scene(kWidth, kHeight);
    for (int32_t factor : {1, 2, 4})
      expectNothingOutsideTheBounds(scene, shapes, factor, "seed " + std::to_string(seed));
  }
}

// The strokes scene: every cap with every join, on polylines turning by a
// right angle and by 120 degrees (both mitres within the limit of 3, which
// cairo and the stroke builder then draw alike) and on a curve.
struct GoldenStroke {
  std::vector<PathPoint> points;  // pixels; a curve when controls are given
  std::vector<PathPoint> controls;
  double width;  // pixels
  uint16_t flags;
  uint8_t r, g, b, a;  // premultiplied
};

std::vector<GoldenStroke> strokeScene() {
  const uint16_t caps[3] = {kStartCapNone | kEndCapNone, 0, kStartCapSquare | kEndCapSquare};
  const uint16_t joins[3] = {kJoinRound, kJoinBevel, kJoinMiter};
  std::vector<GoldenStroke> strokes;
  for (int cap = 0; cap < 3; ++cap)
    for (int join = 0; join < 3; ++join) {
      const double x = 25 + 100 * join, y = 30 + 120 * cap;
      GoldenStroke s;
      s.points = {{x, y + 60}, {x + 30, y + 8.25}, {x + 60.5, y + 60}, {x + 60.5, y + 95.75}};
      s.width = 9 + 2 * join;
      s.flags = uint16_t(caps[cap] | joins[join]);
      s.a = (cap + join) % 2 ? 160 : 255;
      s.r = uint8_t(s.a * (40 + 70 * join) / 255), s.g = uint8_t(s.a * (200 - 60 * cap) / 255);
      s.b = uint8_t(s.a * 90 / 255);
      strokes.push_back(s);
    }
  GoldenStroke curve;
  curve.points = {{30, 400}, {160, 410.5}, {290, 440}};
  curve.controls = {{90, 330}, {230, 470}};
  curve.width = 14;
  curve.flags = kJoinRound;
  curve.a = 200, curve.r = 150, curve.g = 40, curve.b = 180;
  strokes.push_back(curve);
  return strokes;
}

void cairoStrokePath(cairo_t* cr, const GoldenStroke& s) {
  cairo_new_path(cr);
  cairo_move_to(cr, s.points[0].x, s.points[0].y);
  for (size_t i = 1; i < s.points.size(); ++i) {
    const PathPoint a = s.points[i - 1], b = s.points[i];
    if (s.controls.empty()) {
      cairo_line_to(cr, b.x, b.y);
      continue;
    }
    const PathPoint c = s.controls[i - 1];
    cairo_curve_to(cr, a.x + 2 * (c.x - a.x) / 3, a.y + 2 * (c.y - a.y) / 3, b.x + 2 * (c.x - b.x) / 3,
                   b.y + 2 * (c.y - b.y) / 3, b.x, b.y);
  }
  const int32_t cap = (s.flags & kEndCapMask) >> 8, join = s.flags & kJoinMask;
  cairo_set_line_width(cr, s.width);
  cairo_set_line_cap(cr, cap == 1   ? CAIRO_LINE_CAP_BUTT
                         : cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                    : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, join == kJoinBevel   ? CAIRO_LINE_JOIN_BEVEL
                          : join == kJoinMiter ? CAIRO_LINE_JOIN_MITER
                                               : CAIRO_LINE_JOIN_ROUND);
  cairo_set_miter_limit(cr, 3);
}

// The pixels each stroke's outline crosses: where cairo's own coverage of
// the stroke is fractional, grown by a pixel, counted once per stroke.
std::vector<uint8_t> strokeCrossings(const std::vector<GoldenStroke>& strokes) {
  std::vector<uint8_t> crossings(size_t(kWidth) * kHeight, 0);
  for (const GoldenStroke& s : strokes) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairoStrokePath(cr, s);
    cairo_stroke(cr);
    cairo_surface_flush(mask);
    const uint8_t* data = cairo_image_surface_get_data(mask);
    const int32_t stride = cairo_image_surface_get_stride(mask);
    std::vector<uint8_t> mine(crossings.size(), 0);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint8_t c = data[y * stride + x];
        if (c == 0 || c == 255) continue;
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t px = x + dx, py = y + dy;
            if (px >= 0 && px < kWidth && py >= 0 && py < kHeight) mine[size_t(py) * kWidth + px] = 1;
          }
      }
    for (size_t i = 0; i < crossings.size(); ++i) crossings[i] = uint8_t(crossings[i] + mine[i]);
    cairo_destroy(cr);
    cairo_surface_destroy(mask);
  }
  return crossings;
}

TEST(GoldenScenes, StrokesOfEveryCapAndJoinAgainstCairo) {
  const std::vector<GoldenStroke> strokes = strokeScene();
  Scene scene(kWidth, kHeight);
  scene.begin(4);
  std::vector<REdge*> lists;
  const EdgeTarget target{4, false};
  for (const GoldenStroke& s : strokes) {
    RColor* colour = scene.solid(s.r, s.g, s.b, s.a);
    REdge* list = nullptr;
    StrokeBuilder b;
    b.reset(&scene.player, &target, &list, s.flags, 0x300);
    b.begin(int32_t(std::lround(s.width * 4)), colour);
    for (size_t i = 1; i < s.points.size(); ++i) {
      QuadCurve q;
      const SPOINT a = scene.subpixel(s.points[i - 1]), e = scene.subpixel(s.points[i]);
      if (s.controls.empty()) player::curveSetLine(&q, a, e);
      else player::curveSet(&q, a, scene.subpixel(s.controls[i - 1]), e);
      b.addCurve(q);
    }
    b.end();
    colour->next = nullptr;
    scene.context.addShape(list, colour, nullptr, nullptr);
    lists.push_back(list);
  }
  scene.context.paintShapes();
  for (REdge* list : lists) freeEdgeList(&scene.player, list);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  for (const GoldenStroke& s : strokes) {
    cairoStrokePath(cr, s);
    cairo_set_source_rgba(cr, s.r / double(s.a), s.g / double(s.a), s.b / double(s.a), s.a / 255.0);
    cairo_stroke(cr);
  }
  cairo_surface_flush(surface);
  // Outline pixels: 4x4 point sampling (96) and the stroke outline, whose
  // offset points are whole sub-pixels and whose offset curves keep within
  // half a sub-pixel, so it strays from the exact one by up to a quarter of a
  // pixel's cover (64).
  EXPECT_LT(compareWithReference(scene, cairo_image_surface_get_data(surface),
                                 cairo_image_surface_get_stride(surface), strokeCrossings(strokes), 1,
                                 "strokes", 96 + 64),
            0.5);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// The fills scene: pixels, on the quarter-pixel grid.
const GoldenShape kGradientQuad{
    {{20.25, 30.5}, {300.75, 50.25}, {285.5, 230}, {35, 210.75}}, {}, 1, 0, 0, 0, 255};
const GoldenShape kBitmapShape{
    {{60.5, 250}, {270, 260.25}, {290.75, 400}, {150, 460.5}, {40.25, 380}}, {}, 2, 0, 0, 0, 255};
const GoldenShape kCurve{{{40, 120}, {200, 100.5}, {170.25, 330}},
                         {{120, 60}, {250, 200.75}, {60, 260}},
                         1,
                         uint8_t(150 * 30 / 255),
                         uint8_t(150 * 90 / 255),
                         uint8_t(150 * 200 / 255),
                         150};
const GoldenShape kMultiplyQuad{
    {{100, 150}, {230, 170.5}, {220, 300.25}, {90, 320}}, {}, 1, 220, 200, 90, 255};

const uint32_t kStopColours[] = {0xffff0000, 0xff00c000, 0xff2040ff};
const uint8_t kStopRatios[] = {0, 128, 255};

// The gradient square (+-16384) to pixels: 140 pixels to the half square,
// turned by 20 degrees, about the quad's middle.
MATRIX gradientMatrix() {
  const double s = 140.0 / 16384, cs = std::cos(M_PI / 9) * s, sn = std::sin(M_PI / 9) * s;
  MATRIX m{0, 0, 0, 0, 0, 0, player::kFloatForm};
  player::matrixSetFromDoubles(&m, cs, sn, -sn, cs, int32_t(160.25 * 65536), int32_t(130.5 * 65536));
  return m;
}

// Bitmap pixels to device pixels: 5.25 times, from (100.3, 260.3), so that no
// pixel centre lies within 0.05 pixel of a texel boundary.
constexpr double kBitmapScale = 5.25, kBitmapX = 100.3, kBitmapY = 260.3;
constexpr int32_t kTexels = 8;

uint32_t texelAt(int32_t x, int32_t y) {
  return 0xff000000u | uint32_t(x * 31) << 16 | uint32_t(y * 29) << 8 | uint32_t((x ^ y) * 30);
}

cairo_pattern_t* cairoGradient(const MATRIX& m, double shift) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(-16384, 0, 16384, 0);
  for (int i = 0; i < 3; ++i) {
    const uint32_t w = kStopColours[i];
    cairo_pattern_add_color_stop_rgba(pattern, kStopRatios[i] / 255.0, ((w >> 16) & 255) / 255.0,
                                      ((w >> 8) & 255) / 255.0, (w & 255) / 255.0, (w >> 24) / 255.0);
  }
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_matrix_t toSquare;
  cairo_matrix_init(&toSquare, player::matrixGetA(m), player::matrixGetB(m), player::matrixGetC(m),
                    player::matrixGetD(m), m.tx / 65536.0 + shift, m.ty / 65536.0 + shift);
  cairo_matrix_invert(&toSquare);
  cairo_pattern_set_matrix(pattern, &toSquare);
  return pattern;
}

// Adds the gradient quad and, with all set, the rest of the fills scene.
void paintFills(Scene& scene, SBitmapCore* bitmap, bool all) {
  ColorTransform none;
  player::colorTransformSetIdentity(&none);
  GradientStops stops{};
  stops.numColors = 3;
  for (int i = 0; i < 3; ++i) {
    stops.ratios[i] = kStopRatios[i];
    stops.colors[i] = SRGB::fromWord(kStopColours[i]);
  }
  RColor& gradient = scene.colours.emplace_back(&scene.context);
  gradient.setGradientFill(none, true, kSpreadPad, 0, gradientMatrix(), stops);
  gradient.buildCache();
  scene.outline(&gradient, kGradientQuad.points, {}, kGradientQuad.rule);
  if (all) {
    RColor& filled = scene.colours.emplace_back(&scene.context);
    MATRIX m{0, 0, 0, 0, 0, 0, player::kFloatForm};
    player::matrixSetFromDoubles(&m, kBitmapScale, 0, 0, kBitmapScale, int32_t(kBitmapX * 65536),
                                 int32_t(kBitmapY * 65536));
    filled.setBitmapFill(none, bitmap, false, m, false, false);
    filled.buildCache();
    scene.outline(&filled, kBitmapShape.points, {}, kBitmapShape.rule);
  }
  const GoldenShape& c = kCurve;
  scene.outline(scene.solid(c.r, c.g, c.b, c.a), c.points, c.controls, c.rule);
  if (all) {
    static LayerRecord multiply;
    multiply = LayerRecord{};
    multiply.count = 1;
    multiply.modes[0] = kBlendMultiply;
    const GoldenShape& q = kMultiplyQuad;
    scene.outline(scene.solid(q.r, q.g, q.b), q.points, {}, q.rule, &multiply);
  }
  scene.context.paintShapes();
}

TEST(GoldenScenes, GradientBitmapCurveAndMultiplyLayerAgainstCairo) {
  Scene scene(kWidth, kHeight);
  scene.begin(4);
  SBitmapCore bitmap;
  ASSERT_TRUE(bitmap.allocateBits(kBitmap32Bit, kTexels, kTexels, nullptr, false, false));
  for (int32_t y = 0; y < kTexels; ++y)
    for (int32_t x = 0; x < kTexels; ++x) {
      const uint32_t p = texelAt(x, y);
      std::memcpy(bitmap.bits + y * bitmap.rowBytes + 4 * x, &p, 4);
    }
  paintFills(scene, &bitmap, true);
  EXPECT_EQ(scene.player.rampUses, 1);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  // Gradients are sampled at pixel corners here, at centres by cairo.
  cairo_pattern_t* gradient = cairoGradient(gradientMatrix(), 0.5);
  cairoPath(cr, kGradientQuad);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_surface_t* texels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTexels, kTexels);
  cairo_surface_flush(texels);
  for (int32_t y = 0; y < kTexels; ++y)
    for (int32_t x = 0; x < kTexels; ++x)
      reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(texels) +
                                  y * cairo_image_surface_get_stride(texels))[x] = texelAt(x, y);
  cairo_surface_mark_dirty(texels);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(texels);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_matrix_t toBitmap;
  cairo_matrix_init(&toBitmap, kBitmapScale, 0, 0, kBitmapScale, kBitmapX, kBitmapY);
  cairo_matrix_invert(&toBitmap);
  cairo_pattern_set_matrix(pattern, &toBitmap);
  cairoPath(cr, kBitmapShape);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairoPaint(cr, kCurve);
  cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
  cairoPaint(cr, kMultiplyQuad);
  cairo_surface_flush(surface);

  // Interior pixels: the gradient within its ramp steps (6, as for the
  // gradient spans), the bitmap exact, the blends within their rounding.
  const std::vector<uint8_t> crossings = crossingsOf({kGradientQuad, kBitmapShape, kCurve, kMultiplyQuad});
  EXPECT_LT(compareWithReference(scene, cairo_image_surface_get_data(surface),
                                 cairo_image_surface_get_stride(surface), crossings, 6, "fills"),
            1.0);
  scene.colours.clear();  // freed caches give their ramps and holds back
  EXPECT_EQ(scene.player.rampUses, 0);
  EXPECT_EQ(bitmap.lockCount, 0);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(texels);
  cairo_pattern_destroy(gradient);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

std::string svgColour(uint32_t w) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06x", w & 0xffffff);
  return text;
}

std::string svgPath(const GoldenShape& s) {
  std::string d = "M" + std::to_string(s.points[0].x) + "," + std::to_string(s.points[0].y);
  for (size_t i = 0; i < s.points.size(); ++i) {
    const PathPoint b = s.points[(i + 1) % s.points.size()];
    if (!s.controls.empty())
      d += " Q" + std::to_string(s.controls[i].x) + "," + std::to_string(s.controls[i].y);
    else d += " L";
    d += " " + std::to_string(b.x) + "," + std::to_string(b.y);
  }
  return d + " Z";
}

TEST(GoldenScenes, GradientSceneAgainstRsvg) {
  Scene scene(kWidth, kHeight);
  scene.begin(4);
  paintFills(scene, nullptr, false);

  const MATRIX m = gradientMatrix();
  std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(kWidth) + "' height='" +
      std::to_string(kHeight) + "'><defs><linearGradient id='g' gradientUnits='userSpaceOnUse' " +
      "x1='-16384' y1='0' x2='16384' y2='0' gradientTransform='matrix(" +
      std::to_string(player::matrixGetA(m)) + " " + std::to_string(player::matrixGetB(m)) + " " +
      std::to_string(player::matrixGetC(m)) + " " + std::to_string(player::matrixGetD(m)) + " " +
      std::to_string(m.tx / 65536.0 + 0.5) + " " + std::to_string(m.ty / 65536.0 + 0.5) + ")'>";
  for (int i = 0; i < 3; ++i)
    svg += "<stop offset='" + std::to_string(kStopRatios[i] / 255.0) + "' stop-color='" +
           svgColour(kStopColours[i]) + "'/>";
  svg += "</linearGradient></defs>";
  svg += "<path d='" + svgPath(kGradientQuad) + "' fill='url(#g)' fill-rule='evenodd'/>";
  svg += "<path d='" + svgPath(kCurve) + "' fill='" + svgColour(0x1e5ac8) + "' fill-opacity='" +
         std::to_string(kCurve.a / 255.0) + "' fill-rule='evenodd'/></svg>";
  const std::string base = testing::TempDir() + "plumo_golden_" + std::to_string(::getpid());
  std::ofstream(base + ".svg") << svg;
  const std::string command = "rsvg-convert -o " + base + ".png " + base + ".svg";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  cairo_surface_t* reference = cairo_image_surface_create_from_png((base + ".png").c_str());
  std::remove((base + ".svg").c_str());
  std::remove((base + ".png").c_str());
  ASSERT_EQ(cairo_surface_status(reference), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(reference), kWidth);
  // The curve's colour stands in straight form in the SVG; the reference
  // rounds its premultiplication once more (1).
  const std::vector<uint8_t> crossings = crossingsOf({kGradientQuad, kCurve});
  EXPECT_LT(compareWithReference(scene, cairo_image_surface_get_data(reference),
                                 cairo_image_surface_get_stride(reference), crossings, 7, "rsvg"),
            1.0);
  cairo_surface_destroy(reference);
}

}  // namespace
}  // namespace render::test
