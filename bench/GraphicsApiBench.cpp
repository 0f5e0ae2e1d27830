// A movie whose compiled code clears and redraws 500 Shapes every frame
// through the Graphics natives (a line style, a fill and a rectangle,
// circle, rounded rectangle or curved outline; bench/FigureSet.h), each
// frame rendered by the host's headless player on a 640 x 480 stage at
// factor 4, against cairo drawing the same 500 shapes (round joins and
// caps, a circle as an arc) each frame, in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/FigureCairo.h"
#include "bench/FigureSet.h"
#include "bench/RatioReporter.h"
#include "bench/ScriptStage.h"

namespace {

namespace fig = bench::figures;

bench::ScriptStage& stage() {
  static auto* made =
      new bench::ScriptStage("bench.figures.RedrawnShapes", fig::kShapeStageWidth, fig::kShapeStageHeight);
  return *made;
}

void BM_RedrawnShapesFrame(benchmark::State& state) {
  bench::timeFrames(state, stage(), fig::kRedrawnShapes);
}
BENCHMARK(BM_RedrawnShapesFrame)->Unit(benchmark::kMillisecond);

// The rounded rectangle of width x height with corner ellipses of e x e.
void roundRect(cairo_t* cr, double width, double height, double e) {
  const double r = std::min({e / 2, width / 2, height / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, width - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, width - r, height - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, height - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void BM_CairoShapes(benchmark::State& state) {
  bench::CairoStage surface(fig::kShapeStageWidth, fig::kShapeStageHeight);
  bench::timeCairoFrames(state, surface, fig::kRedrawnShapes, [](cairo_t* cr) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const fig::RedrawnShape& s : fig::redrawnShapes()) {
      cairo_identity_matrix(cr);
      cairo_translate(cr, s.x, s.y);
      cairo_new_path(cr);
      switch (s.kind) {
        case fig::ShapeKind::kRect:
          cairo_rectangle(cr, 0, 0, s.width, s.height);
          break;
        case fig::ShapeKind::kCircle:
          cairo_arc(cr, s.width / 2, s.width / 2, s.width / 2, 0, 2 * M_PI);
          cairo_close_path(cr);
          break;
        case fig::ShapeKind::kRoundRect:
          roundRect(cr, s.width, s.height, fig::kRoundRectEllipse);
          break;
        case fig::ShapeKind::kOutline:
          cairo_move_to(cr, 0, s.height);
          cairo_line_to(cr, s.width / 2, 0);
          bench::quadraticTo(cr, s.width, 0, s.width, s.height);
          cairo_close_path(cr);
          break;
      }
      bench::setSource(cr, s.fill, s.alpha);
      cairo_fill_preserve(cr);
      bench::setSource(cr, s.line, 1);
      cairo_set_line_width(cr, s.thickness);
      cairo_stroke(cr);
    }
  });
}
BENCHMARK(BM_CairoShapes)->Unit(benchmark::kMillisecond);

// The first frame shows the shapes: the stage is not all background.
bool shapesDrawn() {
  if (!stage().readyOrSay("graphics_api_bench")) return false;
  if (bench::drawnOver(stage().framePixels(), 0xFFFFFFFFu)) return true;
  std::fprintf(stderr, "graphics_api_bench: the frame shows no shapes\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!shapesDrawn()) return 1;
  return bench::runWithRatios(argc, argv,
                              "500 shapes cleared, redrawn through the Graphics natives and rendered, over "
                              "cairo drawing them (640 x 480, factor 4):",
                              {{"BM_RedrawnShapesFrame", "BM_CairoShapes"}});
}
