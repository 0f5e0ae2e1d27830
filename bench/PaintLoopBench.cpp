// The scanline paint loop against cairo_fill of the same paths on an image
// surface of the same size: a scene of random polygons and quadratic
// outlines (translucent, even-odd and winding) painted at anti-alias factors
// 1, 2 and 4 (cairo without anti-aliasing for factor 1, grey otherwise), and
// a batch of many small shapes. Compare the times of a pair in one run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "bench/BenchRasterPlayer.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapConfig.h"
#include "render/raster/Composite.h"
#include "render/raster/RasterContext.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 480;

struct Point {
  double x, y;
};

// The controls are either empty or as many as the points; controls[i] then bends the edge from
// points[i] to the next point, the last edge leading back to the first.
struct Shape {
  std::vector<Point> points, controls;  // pixels; controls empty for polygons
  bool winding;
  uint8_t r, g, b, a;  // premultiplied
};

// Depends only on its arguments, so the rasterizer and cairo get identical shapes for the same
// seed. The small batch is 2000 triangles of radius 2 to 6, the other scene 12 shapes of 3 to 8
// corners and radius 20 to 100.
std::vector<Shape> scene(bool small, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Shape> shapes;
  const int count = small ? 2000 : 12;
  for (int i = 0; i < count; ++i) {
    Shape s;
    const double radius = small ? 2 + unit(rng) * 4 : 20 + unit(rng) * 80;
    // Keeps the whole circle on the canvas: with radius 100, cx lies between 100 and 220 and cy
    // between 100 and 380. Control points stay within half a radius of the centre on each axis, so
    // curves stay inside too.
    const double cx = radius + unit(rng) * (kWidth - 2 * radius),
                 cy = radius + unit(rng) * (kHeight - 2 * radius);
    const int n = small ? 3 : 3 + int(unit(rng) * 6);
    for (int k = 0; k < n; ++k) {
      // The angles are not sorted, so an outline can cross itself, and there the two fill rules
      // can give different pictures.
      const double angle = unit(rng) * 2 * M_PI;
      s.points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
      if (!small && i % 3 == 1)
        s.controls.push_back({cx + radius * (unit(rng) - 0.5), cy + radius * (unit(rng) - 0.5)});
    }
    s.winding = i % 2;
    // Every fourth shape is opaque and the others have alpha 60 to 209. Scaling the colours by
    // alpha keeps them at or below it, as premultiplied values must be.
    s.a = i % 4 == 0 ? 255 : uint8_t(60 + unit(rng) * 150);
    s.r = uint8_t(unit(rng) * s.a);
    s.g = uint8_t(unit(rng) * s.a);
    s.b = uint8_t(unit(rng) * s.a);
    shapes.push_back(s);
  }
  return shapes;
}

// The rasterizer side: edges and colours built once, painted per iteration.
struct Painter {
  Painter(const std::vector<Shape>& shapes, int32_t factor) {
    context.attach(&canvas, nullptr, factor);
    context.resetBatch();
    for (const Shape& s : shapes) {
      // The builder keeps a pointer to this colour, and paint passes its address again. A deque
      // leaves earlier elements in place as it grows, where a vector would move them.
      render::RColor& c = colours.emplace_back(&context);
      c.setType(render::kFillSolid);
      c.pixel = {s.b, s.g, s.r, s.a};
      c.blend = s.a == 255 ? render::kBlendOpaque : render::kBlendTransparent;
      c.spanProcedure = render::solidSpanProcedure;
      c.runProcedure = render::solidRunProcedure;
      render::REdge* list = nullptr;
      render::EdgeBuilder builder;
      builder.reset(&player, nullptr, &list);
      builder.color1 = &c;
      builder.rule = s.winding ? 2 : 1;
      // Points are rounded on a grid of factor steps per pixel: x = 10.3 becomes 10 at factor 1
      // and 41 at factor 4.
      auto sub = [&](Point p) {
        return render::SPOINT{int32_t(std::lround(p.x * factor)), int32_t(std::lround(p.y * factor))};
      };
      for (size_t i = 0; i < s.points.size(); ++i) {
        const render::SPOINT a = sub(s.points[i]), b = sub(s.points[(i + 1) % s.points.size()]);
        render::QuadCurve q;
        if (s.controls.empty()) player::curveSetLine(&q, a, b);
        else player::curveSet(&q, a, sub(s.controls[i]), b);
        render::buildCurveEdges(&builder, q);
      }
      edges.push_back(list);
    }
  }
  // Adds the prebuilt edge lists to an emptied batch, so building edges is not in the measured
  // time. Clearing next keeps a link of the previous pass from carrying over.
  void paint() {
    context.resetBatch();
    for (size_t i = 0; i < edges.size(); ++i) {
      colours[i].next = nullptr;
      context.addShape(edges[i], &colours[i], nullptr, nullptr);
    }
    context.paintShapes();
  }
  BenchRasterPlayer player;
  render::MemoryCanvas canvas{kWidth, kHeight, render::kFormat32Premultiplied, 4};
  render::RasterContext context{&player};
  std::deque<render::RColor> colours;
  std::vector<render::REdge*> edges;
};

void cairoFill(cairo_t* cr, const std::vector<Shape>& shapes) {
  for (const Shape& s : shapes) {
    cairo_new_path(cr);
    cairo_move_to(cr, s.points[0].x, s.points[0].y);
    for (size_t i = 0; i < s.points.size(); ++i) {
      const Point a = s.points[i], b = s.points[(i + 1) % s.points.size()];
      if (s.controls.empty()) {
        cairo_line_to(cr, b.x, b.y);
        continue;
      }
      const Point c = s.controls[i];
      // Cairo has only cubic curves, so the quadratic is raised exactly, each cubic control lying
      // two thirds of the way from an end point to c. With a.x = 0, c.x = 30 and b.x = 60 they are
      // at 20 and 40.
      cairo_curve_to(cr, a.x + 2 * (c.x - a.x) / 3, a.y + 2 * (c.y - a.y) / 3, b.x + 2 * (c.x - b.x) / 3,
                     b.y + 2 * (c.y - b.y) / 3, b.x, b.y);
    }
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, s.winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // Cairo takes colours that are not premultiplied, so alpha is divided out: r = 50 with a = 100
    // gives 0.5. The scene's alpha is at least 60, so the divisor is not zero.
    cairo_set_source_rgba(cr, s.r / double(s.a), s.g / double(s.a), s.b / double(s.a), s.a / 255.0);
    cairo_fill(cr);
  }
}

// Arguments: the factor (1, 2, 4), then 1 for the batch of small shapes.
void BM_PaintLoop(benchmark::State& state) {
  // The seed must match the one in BM_CairoFill, or the pair would paint different scenes.
  const std::vector<Shape> shapes = scene(state.range(1) != 0, 66);
  Painter painter(shapes, int32_t(state.range(0)));
  for (auto _ : state) {
    painter.paint();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(shapes.size()));
}
BENCHMARK(BM_PaintLoop)->Args({1, 0})->Args({2, 0})->Args({4, 0})->Args({4, 1});

void BM_CairoFill(benchmark::State& state) {
  const std::vector<Shape> shapes = scene(state.range(1) != 0, 66);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // Factors 2 and 4 both select grey, so cairo does the same work in those two rows.
  cairo_set_antialias(cr, state.range(0) == 1 ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  for (auto _ : state) {
    // Paths are rebuilt in every pass, so their construction is part of cairo's time.
    cairoFill(cr, shapes);
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(shapes.size()));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
// The arguments repeat those of BM_PaintLoop, so each row has its counterpart.
BENCHMARK(BM_CairoFill)->Args({1, 0})->Args({2, 0})->Args({4, 0})->Args({4, 1});

}  // namespace
BENCHMARK_MAIN();
