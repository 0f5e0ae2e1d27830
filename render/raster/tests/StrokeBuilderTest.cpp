// Stroke outlines as coverage images: the built edges are sampled by winding
// number (16 x 16 samples per pixel) and compared pixel by pixel with
// cairo's A8 stroke of the same path, width, caps, joins and miter limit.
// Cut miters, which cairo bevels, are compared with the exact cut polygon.
#include "render/raster/StrokeBuilder.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/raster/tests/RasterTestSupport.h"

namespace render::test {
namespace {

constexpr int kFactor = 4;       // device sub-pixels per pixel
constexpr int kStrokeSize = 64;  // pixels
constexpr int kSamples = 16;

// x of a y-monotonic edge at height y (y1 <= y < y2).
double edgeX(const REdge& e, double y) {
  if (e.straight) return e.x1 + (e.x2 - e.x1) * (y - e.y1) / double(e.y2 - e.y1);
  double lo = 0, hi = 1;
  for (int i = 0; i < 40; ++i) {
    const double t = (lo + hi) / 2, u = 1 - t;
    (u * u * e.y1 + 2 * t * u * e.cy + t * t * e.y2 < y ? lo : hi) = t;
  }
  const double t = (lo + hi) / 2, u = 1 - t;
  return u * u * e.x1 + 2 * t * u * e.cx + t * t * e.x2;
}

// Coverage 0-1 of each pixel under the nonzero winding of the edges.
std::vector<double> coverageOf(REdge* list) {
  std::vector<double> cover(kStrokeSize * kStrokeSize, 0.0);
  const std::vector<REdge*> edges = edgesOf(list);
  for (int sy = 0; sy < kStrokeSize * kSamples; ++sy) {
    const double y = (sy + 0.5) * kFactor / kSamples;
    std::vector<std::pair<double, int>> crossings;
    for (const REdge* e : edges) {
      if (y >= e->y1 && y < e->y2) crossings.push_back({edgeX(*e, y), e->direction});
    }
    std::sort(crossings.begin(), crossings.end());
    size_t next = 0;
    int winding = 0;
    for (int sx = 0; sx < kStrokeSize * kSamples; ++sx) {
      const double x = (sx + 0.5) * kFactor / kSamples;
      while (next < crossings.size() && crossings[next].first < x) winding += crossings[next++].second;
      if (winding != 0) cover[(sy / kSamples) * kStrokeSize + sx / kSamples] += 1.0 / (kSamples * kSamples);
    }
  }
  return cover;
}

struct Segment {
  SPOINT a, c, b;
  bool line;
};

// cairo's stroke of the same path (device units scaled to pixels); extra,
// when given, is filled on top as a polygon.
std::vector<double> cairoCoverage(const std::vector<Segment>& path, bool close, int32_t width, uint16_t flags,
                                  double miterLimit,
                                  const std::vector<std::pair<double, double>>& extra = {}) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kStrokeSize, kStrokeSize);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 1.0 / kFactor, 1.0 / kFactor);
  cairo_set_line_width(cr, width);
  const int32_t cap = (flags & kEndCapMask) >> 8;
  cairo_set_line_cap(cr, cap == 1   ? CAIRO_LINE_CAP_BUTT
                         : cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                    : CAIRO_LINE_CAP_ROUND);
  const int32_t join = flags & kJoinMask;
  cairo_set_line_join(cr, join == kJoinBevel   ? CAIRO_LINE_JOIN_BEVEL
                          : join == kJoinMiter ? CAIRO_LINE_JOIN_MITER
                                               : CAIRO_LINE_JOIN_ROUND);
  cairo_set_miter_limit(cr, miterLimit);
  cairo_move_to(cr, path[0].a.x, path[0].a.y);
  for (const Segment& s : path) {
    if (s.line) {
      cairo_line_to(cr, s.b.x, s.b.y);
      continue;
    }
    cairo_curve_to(cr, s.a.x + 2.0 / 3 * (s.c.x - s.a.x), s.a.y + 2.0 / 3 * (s.c.y - s.a.y),
                   s.b.x + 2.0 / 3 * (s.c.x - s.b.x), s.b.y + 2.0 / 3 * (s.c.y - s.b.y), s.b.x, s.b.y);
  }
  if (close) cairo_close_path(cr);
  cairo_stroke(cr);
  if (!extra.empty()) {
    cairo_move_to(cr, extra[0].first, extra[0].second);
    for (const auto& [x, y] : extra) cairo_line_to(cr, x, y);
    cairo_fill(cr);
  }
  cairo_surface_flush(surface);
  std::vector<double> cover(kStrokeSize * kStrokeSize);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kStrokeSize; ++y) {
    for (int x = 0; x < kStrokeSize; ++x) cover[y * kStrokeSize + x] = data[y * stride + x] / 255.0;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return cover;
}

REdge* stroke(TestPlayer* player, const std::vector<Segment>& path, int32_t width, uint16_t flags,
              uint16_t limit, RColor* colour, int32_t factor = kFactor) {
  REdge* list = nullptr;
  const EdgeTarget target{factor, false};
  StrokeBuilder b;
  b.reset(player, &target, &list, flags, limit);
  b.begin(width, colour);
  for (const Segment& s : path) {
    QuadCurve q;
    if (s.line) player::curveSetLine(&q, s.a, s.b);
    else player::curveSet(&q, s.a, s.c, s.b);
    b.addCurve(q);
  }
  b.end();
  EXPECT_EQ(b.depth, 0);
  return list;
}

Segment lineSeg(SPOINT a, SPOINT b) { return {a, {}, b, true}; }

// Offset points are whole sub-pixels and offset curves are quadratics kept
// within half a sub-pixel of the exact offset, so edges may sit up to a
// sub-pixel from cairo's exact ones: a pixel may differ by a quarter, the
// total by a few percent. A missing or misplaced join, cap or side differs by
// whole pixels.
void expectSimilar(const std::vector<double>& ours, const std::vector<double>& reference, const char* name) {
  double worst = 0, total = 0, totalReference = 0;
  int worstAt = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (std::abs(ours[i] - reference[i]) > worst) worst = std::abs(ours[i] - reference[i]), worstAt = int(i);
    total += ours[i];
    totalReference += reference[i];
  }
  EXPECT_GT(totalReference, 10.0) << name;
  EXPECT_LE(worst, 0.25) << name << " at pixel " << worstAt % kStrokeSize << "," << worstAt / kStrokeSize;
  EXPECT_NEAR(total, totalReference, totalReference * 0.03 + 1.0) << name;
}

TEST(StrokeBuilder, OutlinesMatchCairosStrokes) {
  const std::vector<Segment> corner{lineSeg({40, 40}, {160, 40}), lineSeg({160, 40}, {160, 200})};
  const std::vector<Segment> zigzag{lineSeg({30, 200}, {100, 60}), lineSeg({100, 60}, {170, 200}),
                                    lineSeg({170, 200}, {220, 120})};
  const std::vector<Segment> curve{{{30, 200}, {60, 20}, {150, 60}, false},
                                   {{150, 60}, {220, 90}, {200, 220}, false}};
  const std::vector<Segment> square{lineSeg({60, 60}, {190, 60}), lineSeg({190, 60}, {190, 190}),
                                    lineSeg({190, 190}, {60, 190}), lineSeg({60, 190}, {60, 60})};
  struct Row {
    const char* name;
    const std::vector<Segment>* path;
    int32_t width;
    uint16_t flags;
    uint16_t limit;  // 8.8
    bool cairoCloses;
  } rows[] = {
      {"mitred corner, limit 2", &corner, 40, kJoinMiter | kStartCapNone | kEndCapNone, 0x200, false},
      {"round joins and caps", &zigzag, 24, kJoinRound, 0x300, false},
      {"bevel joins, square caps", &zigzag, 20, kJoinBevel | kStartCapSquare | kEndCapSquare, 0x300, false},
      {"curves with round caps", &curve, 28, kJoinRound, 0x300, false},
      {"closed square joins all four corners", &square, 24, kJoinMiter, 0x400, true},
      {"closed square with 0x400 gets two caps", &square, 24,
       kJoinMiter | kCapClosedEnds | kStartCapSquare | kEndCapSquare, 0x400, false},
  };
  for (const Row& r : rows) {
    TestPlayer player;
    RColor colour;
    REdge* list = stroke(&player, *r.path, r.width, r.flags, r.limit, &colour);
    expectSimilar(coverageOf(list), cairoCoverage(*r.path, r.cairoCloses, r.width, r.flags, r.limit / 256.0),
                  r.name);
    freeEdgeList(&player, list);
  }
}

TEST(StrokeBuilder, AMiterBeyondTheLimitIsCutAcrossTheBisector) {
  // A right turn at (160, 40), width 40, limit 1: the outer corner is cut at
  // 20 from the path point, perpendicular to the bisector.
  const std::vector<Segment> corner{lineSeg({40, 40}, {160, 40}), lineSeg({160, 40}, {160, 200})};
  TestPlayer player;
  RColor colour;
  REdge* list = stroke(&player, corner, 40, kJoinMiter | kStartCapNone | kEndCapNone, 0x100, &colour);
  const double c = 20 * (std::sqrt(2.0) - 1);  // where the cut meets the outer edges
  const std::vector<std::pair<double, double>> cut{
      {160, 20}, {160 + c, 20}, {180, 40 - c}, {180, 40}, {160, 40}};
  expectSimilar(coverageOf(list),
                cairoCoverage(corner, false, 40, kJoinBevel | kStartCapNone | kEndCapNone, 1.0, cut),
                "cut miter");
  freeEdgeList(&player, list);
}

TEST(StrokeBuilder, HintedLinesSitOnThePixelGrid) {
  struct Row {
    int32_t width;
    int32_t pathY;  // where the hinted path runs
  } rows[] = {{8, 40}, {4, 42}, {5, 42}, {9, 40}};
  for (const Row& r : rows) {
    TestPlayer player;
    RColor colour;
    REdge* list = stroke(&player, {lineSeg({41, 41}, {161, 41})}, r.width,
                         kStrokeHinting | kStartCapNone | kEndCapNone, 0x300, &colour);
    const int32_t hintedWidth = r.width & ~3;
    for (REdge* e : edgesOf(list)) {
      EXPECT_EQ(e->y1 % 4, 0) << r.width;
      EXPECT_EQ(e->y2 % 4, 0) << r.width;
      EXPECT_EQ(e->x1 % 4, (hintedWidth / 4) % 2 ? 2 : 0) << r.width;  // centres for odd pixel widths
      EXPECT_TRUE(e->y1 == r.pathY - hintedWidth / 2 || e->y1 == r.pathY + hintedWidth / 2 ||
                  e->y2 == r.pathY + hintedWidth / 2)
          << r.width;
    }
    EXPECT_FALSE(edgesOf(list).empty());
    freeEdgeList(&player, list);
  }
}

TEST(StrokeBuilder, ThinLinesAreBandsAcrossTheirDominantAxis) {
  struct Row {
    SPOINT a, b;
    int32_t width;
    int32_t low, high;  // the band across the axis, relative to the path
    bool alongY;
  } rows[] = {{{40, 100}, {200, 100}, 1, 0, 1, true},  {{200, 100}, {40, 100}, 1, 0, 1, true},
              {{40, 100}, {200, 100}, 2, -1, 1, true}, {{40, 100}, {200, 100}, 3, -2, 1, true},
              {{200, 100}, {40, 100}, 3, -1, 2, true}, {{100, 40}, {100, 200}, 3, -1, 2, false},
              {{100, 200}, {100, 40}, 3, -2, 1, false}};
  for (const Row& r : rows) {
    TestPlayer player;
    RColor colour;
    // Factor 1: every width of 1 to 3 is thin.
    REdge* list = stroke(&player, {lineSeg(r.a, r.b)}, r.width, 0, 0x300, &colour, 1);
    double area = 0;
    for (double v : coverageOf(list)) area += v;
    EXPECT_NEAR(area * kFactor * kFactor, 160.0 * r.width, 0.5) << r.width;
    // The ends close the band: their extent across the axis is the band.
    for (REdge* e : edgesOf(list)) {
      if (!r.alongY) continue;  // a vertical line's only edges are the shifted copies
      EXPECT_EQ(e->y1, 100 + r.low) << r.width << " " << r.a.x;
      EXPECT_EQ(e->y2, 100 + r.high) << r.width << " " << r.a.x;
    }
    if (!r.alongY) {
      std::vector<int> xs;
      for (REdge* e : edgesOf(list)) xs.push_back(e->x1);
      std::sort(xs.begin(), xs.end());
      EXPECT_EQ(xs.front(), 100 + r.low);
      EXPECT_EQ(xs.back(), 100 + r.high);
    }
    freeEdgeList(&player, list);
  }
}

TEST(StrokeBuilder, WidthsSegmentsAndLonePoints) {
  TestPlayer player;
  RColor colour;
  REdge* list = nullptr;
  const EdgeTarget target{2, false};
  StrokeBuilder b;
  struct Row {
    int32_t width, hinted;
  } rows[] = {{2, 2}, {3, 2}, {5, 4}, {1, 2}};
  for (const Row& r : rows) {
    b.reset(&player, &target, &list, kStrokeHinting, 0x300);
    b.begin(r.width, &colour);
    EXPECT_EQ(b.width, r.hinted) << r.width;
  }
  // A zero-length segment adds nothing and keeps the pending point.
  b.reset(&player, &target, &list, 0, 0x300);
  b.begin(10, &colour);
  QuadCurve dot;
  player::curveSet(&dot, {5, 5}, {5, 5}, {5, 5});
  b.addCurve(dot);
  EXPECT_EQ(b.pendingPoint.x, StrokeBuilder::kNoPoint);
  EXPECT_EQ(list, nullptr);
  // A lone point with round caps is a disc of the width.
  b.pendingPoint = {100, 100};
  b.end();
  EXPECT_NE(list, nullptr);
  double area = 0;
  for (double v : coverageOf(list)) area += v;
  EXPECT_NEAR(area * kFactor * kFactor, M_PI * 25, 10.0);
  freeEdgeList(&player, list);
}

}  // namespace
}  // namespace render::test
