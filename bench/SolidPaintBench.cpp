// Solid fills and round-joined strokes painted by the scanline rasterizer at
// anti-alias factor 4 against cairo filling and stroking the same paths with
// grey anti-aliasing, on canvases of 320x480 and 1280x720. The rasterizer
// paints edges built once (as display objects keep theirs between frames);
// cairo takes the paths each time, as it has no such cache. The scenes are
// drawn in unit coordinates and scaled to the canvas, so both sizes hold the
// same shapes: random polygons and quadratic outlines (opaque and
// translucent, even-odd and winding), and open paths of lines and curves
// stroked 1 to 6 pixels wide (scaled) with round joins and caps.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "bench/BenchRasterPlayer.h"
#include "bench/RatioReporter.h"
#include "render/raster/Composite.h"
#include "render/raster/RasterContext.h"
#include "render/raster/StrokeBuilder.h"

namespace {

constexpr int32_t kFactor = 4;

struct Point {
  double x, y;
};

struct Path {
  std::vector<Point> points, controls;  // pixels; controls empty for straight segments
  bool closed;                          // a filled outline; else a stroked open path
  bool winding;
  double width;        // stroke width in pixels
  uint8_t r, g, b, a;  // premultiplied
};

struct Size {
  int32_t width, height;
};

Size sizeOf(int64_t code) { return code == 0 ? Size{320, 480} : Size{1280, 720}; }

// Fill scenes (strokes false) or stroke scenes of 40 paths on a canvas of size.
std::vector<Path> scene(bool strokes, Size size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  // Lengths scale with the square root of the area, so both sizes hold the same picture.
  const double scale = std::sqrt(double(size.width) * size.height / (320.0 * 480.0));
  std::vector<Path> paths;
  for (int i = 0; i < 40; ++i) {
    Path p;
    p.closed = !strokes;
    p.winding = i % 2;
    p.width = (1 + unit(rng) * 5) * scale;
    const double radius = (strokes ? 30 + unit(rng) * 60 : 15 + unit(rng) * 70) * scale;
    const double cx = radius + unit(rng) * (size.width - 2 * radius),
                 cy = radius + unit(rng) * (size.height - 2 * radius);
    const int n = strokes ? 4 + int(unit(rng) * 6) : 3 + int(unit(rng) * 6);
    const bool curved = i % 3 == 1;
    for (int k = 0; k < n; ++k) {
      const double angle = unit(rng) * 2 * M_PI, reach = strokes ? unit(rng) : 1.0;
      p.points.push_back({cx + radius * reach * std::cos(angle), cy + radius * reach * std::sin(angle)});
      if (curved && (strokes ? k > 0 : true))
        p.controls.push_back({cx + radius * (unit(rng) - 0.5), cy + radius * (unit(rng) - 0.5)});
    }
    p.a = i % 4 == 0 ? 255 : uint8_t(60 + unit(rng) * 150);
    p.r = uint8_t(unit(rng) * p.a);
    p.g = uint8_t(unit(rng) * p.a);
    p.b = uint8_t(unit(rng) * p.a);
    paths.push_back(p);
  }
  return paths;
}

// Segment k of a path (from point k to the next); a stroke's controls are
// those of segments 0.. of its open chain.
size_t segmentCount(const Path& p) { return p.closed ? p.points.size() : p.points.size() - 1; }

// The rasterizer side: edges and colours built once, painted per iteration.
struct Painter {
  Painter(const std::vector<Path>& paths, Size size)
      : canvas(size.width, size.height, render::kFormat32Premultiplied, 4) {
    context.attach(&canvas, nullptr, kFactor);
    context.resetBatch();
    const render::EdgeTarget target{kFactor, false};
    for (const Path& p : paths) {
      render::RColor& c = colours.emplace_back(&context);
      c.setType(render::kFillSolid);
      c.pixel = {p.b, p.g, p.r, p.a};
      c.blend = p.a == 255 ? render::kBlendOpaque : render::kBlendTransparent;
      c.spanProcedure = render::solidSpanProcedure;
      c.runProcedure = render::solidRunProcedure;
      auto sub = [](Point q) {
        return render::SPOINT{int32_t(std::lround(q.x * kFactor)), int32_t(std::lround(q.y * kFactor))};
      };
      auto curve = [&](size_t k) {
        const render::SPOINT a = sub(p.points[k]), b = sub(p.points[(k + 1) % p.points.size()]);
        render::QuadCurve q;
        if (p.controls.empty()) player::curveSetLine(&q, a, b);
        else player::curveSet(&q, a, sub(p.controls[k]), b);
        return q;
      };
      render::REdge* list = nullptr;
      if (p.closed) {
        render::EdgeBuilder builder;
        builder.reset(&player, nullptr, &list);
        builder.color1 = &c;
        builder.rule = p.winding ? 2 : 1;
        for (size_t k = 0; k < segmentCount(p); ++k) render::buildCurveEdges(&builder, curve(k));
      } else {
        render::StrokeBuilder builder;
        builder.reset(&player, &target, &list, render::kJoinRound, 0x300);
        builder.begin(int32_t(std::lround(p.width * kFactor)), &c);
        for (size_t k = 0; k < segmentCount(p); ++k) builder.addCurve(curve(k));
        builder.end();
      }
      edges.push_back(list);
    }
  }
  void paint() {
    context.resetBatch();
    for (size_t i = 0; i < edges.size(); ++i) {
      colours[i].next = nullptr;
      context.addShape(edges[i], &colours[i], nullptr, nullptr);
    }
    context.paintShapes();
  }
  BenchRasterPlayer player;
  render::MemoryCanvas canvas;
  render::RasterContext context{&player};
  std::deque<render::RColor> colours;
  std::vector<render::REdge*> edges;
};

void cairoDraw(cairo_t* cr, const std::vector<Path>& paths) {
  for (const Path& p : paths) {
    cairo_new_path(cr);
    cairo_move_to(cr, p.points[0].x, p.points[0].y);
    for (size_t k = 0; k < segmentCount(p); ++k) {
      const Point a = p.points[k], b = p.points[(k + 1) % p.points.size()];
      if (p.controls.empty()) {
        cairo_line_to(cr, b.x, b.y);
        continue;
      }
      const Point c = p.controls[k];
      cairo_curve_to(cr, a.x + 2 * (c.x - a.x) / 3, a.y + 2 * (c.y - a.y) / 3, b.x + 2 * (c.x - b.x) / 3,
                     b.y + 2 * (c.y - b.y) / 3, b.x, b.y);
    }
    cairo_set_source_rgba(cr, p.r / double(p.a), p.g / double(p.a), p.b / double(p.a), p.a / 255.0);
    if (p.closed) {
      cairo_close_path(cr);
      cairo_set_fill_rule(cr, p.winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, p.width);
      cairo_stroke(cr);
    }
  }
}

// Arguments: 0 fills or 1 strokes, then the size (0: 320x480, 1: 1280x720).
void BM_Plumo(benchmark::State& state) {
  const std::vector<Path> paths = scene(state.range(0) != 0, sizeOf(state.range(1)), 84);
  Painter painter(paths, sizeOf(state.range(1)));
  for (auto _ : state) {
    painter.paint();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths.size()));
}
BENCHMARK(BM_Plumo)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

void BM_Cairo(benchmark::State& state) {
  const Size size = sizeOf(state.range(1));
  const std::vector<Path> paths = scene(state.range(0) != 0, size, 84);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (auto _ : state) {
    cairoDraw(cr, paths);
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths.size()));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_Cairo)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter(
      "Paint time over cairo's (factor 4; arguments: 0 fills / 1 strokes, 0 320x480 / 1 1280x720):",
      {{"BM_Plumo", "BM_Cairo"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
