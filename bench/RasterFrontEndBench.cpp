// The rasterizer's front end against cairo on one shape set: building edges
// from curves and lines, and building stroke outlines, beside cairo building
// and flattening the same paths (cairo_copy_path_flat) and stroking them
// (cairo_stroke_extents runs its stroker without painting pixels).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "bench/BenchRasterPlayer.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapConfig.h"
#include "render/raster/StrokeBuilder.h"

namespace {

using player::QuadCurve;
using player::SPOINT;

// Closed star-like subpaths of curves and lines in device sub-pixels (a
// 320 by 480 stage at factor 4).
std::vector<std::vector<QuadCurve>> shapeSet() {
  std::vector<std::vector<QuadCurve>> shapes;
  for (int s = 0; s < 40; ++s) {
    const double cx = 120 + (s % 8) * 140, cy = 160 + (s / 8) * 330, r = 50 + (s % 5) * 12;
    std::vector<QuadCurve> path;
    const int points = 8 + s % 5;
    auto at = [&](int i, double k) {
      const double a = 2 * M_PI * i / points;
      return SPOINT{int32_t(cx + k * r * std::cos(a)), int32_t(cy + k * r * std::sin(a))};
    };
    for (int i = 0; i < points; ++i) {
      QuadCurve q;
      if (i % 2) {
        player::curveSetLine(&q, at(i, 1.0), at(i + 1, 1.0));
      } else {
        // The control bulges outward past the chord.
        const double mid = 2 * M_PI * (i + 0.5) / points;
        player::curveSet(&q, at(i, 1.0),
                         {int32_t(cx + 1.4 * r * std::cos(mid)), int32_t(cy + 1.4 * r * std::sin(mid))},
                         at(i + 1, 1.0));
      }
      path.push_back(q);
    }
    shapes.push_back(path);
  }
  return shapes;
}

const std::vector<std::vector<QuadCurve>>& shapes() {
  static const auto set = shapeSet();
  return set;
}

void BM_PlumoBuildEdges(benchmark::State& state) {
  BenchRasterPlayer player;
  render::RColor colour;
  for (auto _ : state) {
    render::REdge* list = nullptr;
    render::EdgeBuilder b;
    b.reset(&player, nullptr, &list);
    b.color1 = &colour;
    for (const auto& path : shapes()) {
      for (const QuadCurve& q : path) render::buildCurveEdges(&b, q);
    }
    benchmark::DoNotOptimize(list);
    render::freeEdgeList(&player, list);
  }
}
BENCHMARK(BM_PlumoBuildEdges);

void BM_PlumoBuildStrokes(benchmark::State& state) {
  BenchRasterPlayer player;
  render::RColor colour;
  const render::EdgeTarget target{4, false};
  for (auto _ : state) {
    render::REdge* list = nullptr;
    render::StrokeBuilder b;
    b.reset(&player, &target, &list, render::kJoinMiter, 0x300);
    for (const auto& path : shapes()) {
      b.begin(24, &colour);
      for (const QuadCurve& q : path) b.addCurve(q);
      b.end();
    }
    benchmark::DoNotOptimize(list);
    render::freeEdgeList(&player, list);
  }
}
BENCHMARK(BM_PlumoBuildStrokes);

void addCairoPaths(cairo_t* cr) {
  for (const auto& path : shapes()) {
    cairo_move_to(cr, path[0].anchor1.x, path[0].anchor1.y);
    for (const QuadCurve& q : path) {
      if (q.isLine) {
        cairo_line_to(cr, q.anchor2.x, q.anchor2.y);
        continue;
      }
      const double k = 2.0 / 3;
      cairo_curve_to(cr, q.anchor1.x + k * (q.control.x - q.anchor1.x),
                     q.anchor1.y + k * (q.control.y - q.anchor1.y),
                     q.anchor2.x + k * (q.control.x - q.anchor2.x),
                     q.anchor2.y + k * (q.control.y - q.anchor2.y), q.anchor2.x, q.anchor2.y);
    }
  }
}

// A context on a small surface: the path work does not depend on its size.
struct CairoContext {
  CairoContext() : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8)), cr(cairo_create(surface)) {}
  ~CairoContext() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

void BM_CairoBuildAndFlatten(benchmark::State& state) {
  CairoContext c;
  cairo_set_tolerance(c.cr, 0.25);  // a quarter of a device unit, as fine as the sub-pixels
  for (auto _ : state) {
    cairo_new_path(c.cr);
    addCairoPaths(c.cr);
    cairo_path_t* flat = cairo_copy_path_flat(c.cr);
    benchmark::DoNotOptimize(flat->num_data);
    cairo_path_destroy(flat);
  }
}
BENCHMARK(BM_CairoBuildAndFlatten);

void BM_CairoStroke(benchmark::State& state) {
  CairoContext c;
  cairo_set_tolerance(c.cr, 0.25);
  cairo_set_line_width(c.cr, 24);
  cairo_set_line_join(c.cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(c.cr, 3);
  cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_ROUND);
  for (auto _ : state) {
    cairo_new_path(c.cr);
    addCairoPaths(c.cr);
    double x1, y1, x2, y2;
    cairo_stroke_extents(c.cr, &x1, &y1, &x2, &y2);
    benchmark::DoNotOptimize(x2);
  }
}
BENCHMARK(BM_CairoStroke);

}  // namespace

BENCHMARK_MAIN();
