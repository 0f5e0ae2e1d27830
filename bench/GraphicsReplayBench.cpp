// A drawing command list of 10,000 commands (500 filled polygons of
// straight and curved sides, each a beginFill, a move, 17 sides and an
// endFill) replayed into edges and painted on a 320x240 stage at factor 4,
// against cairo filling the same 500 paths, in one run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/SeededTable.h"
#include "player/display/GraphicsCommandList.h"
#include "player/display/SObject.h"
#include "player/testsupport/RectScene.h"

namespace {

// Each polygon takes a beginFill, a moveTo, 17 sides and an endFill: 20 commands, or 10,000 for
// the 500.
constexpr int32_t kWidth = 320, kHeight = 240, kPolygons = 500, kSides = 17;

struct Polygon {
  uint32_t rgb;
  float alpha;                                      // percent
  std::vector<std::pair<int32_t, int32_t>> points;  // twips: the start, then kSides ends
};

// Both benchmarks read this one table, built on the first call. The order of the random draws
// (colour, radius, centre x, centre y) is part of the data: reordering them changes the figures.
const std::vector<Polygon>& polygons() {
  static const std::vector<Polygon> all =
      bench::seededTable(101, kPolygons, [](int32_t i, std::mt19937& rng, auto& unit) {
        Polygon p;
        p.rgb = uint32_t(rng()) & 0xFFFFFF;
        // Every third polygon is opaque and the others are 60 percent, so most fills must blend
        // with what lies below.
        p.alpha = i % 3 ? 60.0f : 100.0f;
        const double radius = 100 + unit(rng) * 500;
        // Keeps the centre at least a radius from each edge, if unit gives 0 to 1: a radius of 600
        // twips leaves 600 to 5800 of the 6400 across.
        const double cx = radius + unit(rng) * (kWidth * 20 - 2 * radius);
        const double cy = radius + unit(rng) * (kHeight * 20 - 2 * radius);
        for (int32_t k = 0; k <= kSides; ++k) {
          // Points alternate between the full radius and 0.6 of it, making a star. As kSides is
          // odd, the last point (k = 17) shares the start's angle but not its distance: with a
          // radius of 500 it lies 300 from the centre.
          const double angle = k * 2 * M_PI / kSides, r = radius * (k % 2 ? 0.6 : 1.0);
          p.points.push_back({int32_t(cx + r * std::cos(angle)), int32_t(cy + r * std::sin(angle))});
        }
        return p;
      });
  return all;
}

// Every fourth side a curve through the outer ring's point.
bool curved(int32_t k) { return k % 4 == 0; }

void BM_GraphicsReplay(benchmark::State& state) {
  player::test::RectScene scene(kWidth, kHeight, 2);
  player::SObject* owner = scene.add(player::kShapeCharacter, {0, kWidth * 20, 0, kHeight * 20}, 0, 0);
  auto* list = new player::GraphicsCommandList(owner);
  owner->setGraphics(list);
  // The commands are recorded once, before timing; the loop only replays and paints them.
  for (const Polygon& p : polygons()) {
    list->beginFill(p.rgb, p.alpha, 0);
    list->moveTo(p.points[0].first, p.points[0].second);
    for (int32_t k = 1; k <= kSides; ++k) {
      const auto [x, y] = p.points[k];
      // Sides 4, 8, 12 and 16 are curves, their control point 200 twips (10 pixels) to the right
      // of the end point.
      if (curved(k)) list->curveTo(x + 200, y, x, y);
      else list->lineTo(x, y);
    }
    list->endFill();
  }
  for (auto _ : state) {
    owner->freeRenderData();  // the replay, not the cached edges
    scene.renderFull();
    benchmark::ClobberMemory();
  }
  state.counters["commands"] = list->count();
  state.SetItemsProcessed(int64_t(state.iterations()) * list->count());
}
BENCHMARK(BM_GraphicsReplay);

void BM_CairoPaths(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // Lets the paths be given in twips, as in the command list: 6400 becomes 320 pixels.
  cairo_scale(cr, 1 / 20.0, 1 / 20.0);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (auto _ : state) {
    // Repaints the whole surface white, since the translucent fills would otherwise build up from
    // frame to frame.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Polygon& p : polygons()) {
      cairo_new_path(cr);
      cairo_move_to(cr, p.points[0].first, p.points[0].second);
      for (int32_t k = 1; k <= kSides; ++k) {
        const auto [x, y] = p.points[k];
        if (!curved(k)) {
          cairo_line_to(cr, x, y);
          continue;
        }
        double x0, y0;
        cairo_get_current_point(cr, &x0, &y0);
        const double cx = x + 200, cy = y;
        // Cairo has only cubic curves, so the quadratic one is raised: each cubic control point
        // lies two thirds of the way from an end to the quadratic control point. From x0 = 0 to x
        // = 100 with cx = 300 they are at 200 and about 233.
        cairo_curve_to(cr, x0 + 2 * (cx - x0) / 3, y0 + 2 * (cy - y0) / 3, x + 2 * (cx - x) / 3,
                       y + 2 * (cy - y) / 3, x, y);
      }
      // Adds the edge from the last point back to the start, which differ.
      cairo_close_path(cr);
      // Colour bytes and the percentage become fractions of 1: 0xFF8000 at 60 gives 1, about 0.5,
      // 0 and 0.6.
      cairo_set_source_rgba(cr, (p.rgb >> 16 & 255) / 255.0, (p.rgb >> 8 & 255) / 255.0,
                            (p.rgb & 255) / 255.0, p.alpha / 100.0);
      cairo_fill(cr);
    }
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  // kSides + 3 counts the same 20 commands a polygon as the replay row, so the items per second
  // compare directly.
  state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons * (kSides + 3));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoPaths);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter(
      "Drawing-command replay and paint time over cairo's (10,000 commands, factor 4):",
      {{"BM_GraphicsReplay", "BM_CairoPaths"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratios need the results of both rows, so they are printed only after the run has passed
  // them to the reporter.
  reporter.printRatios();
  benchmark::Shutdown();
}
