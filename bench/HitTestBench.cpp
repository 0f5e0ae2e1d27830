// Hit testing a writer-made frame of 120 shapes (squares, turned squares and
// curved lenses) through the display tree, topmost hit and mouse target on a
// grid of 256 device points, against cairo_in_fill asked of the same paths
// under the same matrices, topmost first, in one run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "host/HeadlessHostPlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace {

namespace mw = moviewriter;
// Sixteen steps a side put the points 20 pixels apart across and 15 down, 256 in all.
constexpr int32_t kWidth = 320, kHeight = 240, kShapes = 120, kGrid = 16;

// The shape pointer refers to a member of the Scene that holds this entry, so a Scene has to stay
// where it was built; scene() keeps its one instance in place.
struct Placed {
  const mw::ShapeDef* shape;
  mw::Matrix matrix;
};

struct Scene {
  mw::ShapeDef square, lens;
  std::vector<Placed> placed;
  std::vector<uint8_t> movie;

  Scene() {
    const mw::FillStyle fill = mw::FillStyle::solid({0x30, 0x60, 0xC0, 0xFF});
    square.rectangle({0, 600, 0, 600}, square.addFill(fill));
    // Each curve's control point lies outside the outline: at its middle the upper one reaches y =
    // 300/4 - 200/2 + 300/4 = 50 and the lower one 550.
    lens.fill1(lens.addFill(fill)).moveTo(0, 300).curveTo(400, -200, 800, 300).curveTo(400, 800, 0, 300);
    mw::Movie m(10, mw::Rect{0, kWidth * 20, 0, kHeight * 20}, 12.0);
    const uint16_t ids[2] = {m.defineShape(square), m.defineShape(lens, 3)};
    for (int32_t i = 0; i < kShapes; ++i) {
      // The remainders scatter the shapes the same way in every run and keep each origin more than
      // 800 twips, the lens's width, from the right and bottom edges. Shape 6 lands at 5862 % 5600
      // = 262 and 3378 % 4000 = 3378.
      mw::Matrix matrix =
          mw::Matrix::translate((i * 977) % (kWidth * 20 - 800), (i * 563) % (kHeight * 20 - 800));
      // 0xB505 / 65536 is about 0.7071, the sine and cosine of 45 degrees, so every third shape is
      // turned without changing size.
      if (i % 3 == 1) {
        matrix.hasScale = matrix.hasRotate = true;
        matrix.scaleX = matrix.scaleY = 0xB505;
        matrix.rotateSkew0 = 0xB505;
        matrix.rotateSkew1 = -0xB505;
      }
      // Depths rise with i and the same i % 2 picks the shape on both sides, so placed mirrors the
      // movie's frame from bottom to top.
      m.frame().place(uint16_t(i + 1), ids[i % 2]).matrix(matrix);
      placed.push_back({i % 2 ? &lens : &square, matrix});
    }
    m.showFrame();
    movie = m.fws();
  }
};

const Scene& scene() {
  static const Scene s;
  return s;
}

template <class Ask>
void hitGrid(benchmark::State& state, Ask ask) {
  host::HeadlessHostPlayer played;
  std::string error;
  if (!played.load(scene().movie, &error) || !played.playFrame()) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The timed loop runs inside the callback, with the stage's draw state set up once before it and
  // shared by every query.
  played.inspectStage([&](player::DisplayList& list) {
    player::DrawState stage;
    player::drawStateSetIdentity(&stage, list.m_raster.player());
    list.getStageMatrix(&stage.matrix);
    const int32_t f = list.m_raster.m_antialiasFactor;
    int32_t hits = 0;
    for (auto _ : state) {
      for (int32_t gy = 0; gy < kGrid; ++gy) {
        for (int32_t gx = 0; gx < kGrid; ++gx) {
          // The factor takes pixels to the raster's finer grid: at factor 4, gx = gy = 1 gives
          // (92, 72), the same spot BM_CairoInFill asks for as (460, 360) twips.
          const player::SPOINT p{(gx * kWidth / kGrid + 3) * f, (gy * kHeight / kGrid + 3) * f};
          hits += ask(list.root(), stage, p) ? 1 : 0;
        }
      }
    }
    benchmark::DoNotOptimize(hits);
  });
  state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}

void BM_HitTestPoint(benchmark::State& state) {
  hitGrid(state, [](player::SObject* root, const player::DrawState& stage, player::SPOINT p) {
    // The answer is read from this pointer alone, so it starts null for every point.
    player::SObject* hit = nullptr;
    root->hitTestPoint(&hit, stage, nullptr, p, p, false, false, nullptr);
    return hit != nullptr;
  });
}
BENCHMARK(BM_HitTestPoint);

void BM_FindMouseTarget(benchmark::State& state) {
  hitGrid(state, [](player::SObject* root, const player::DrawState& stage, player::SPOINT p) {
    player::SObject* target = nullptr;
    root->findMouseTarget(&target, stage, nullptr, p, p, false);
    return target != nullptr;
  });
}
BENCHMARK(BM_FindMouseTarget);

// The shape's path in twips under its placement, with the pen moves.
void appendPath(cairo_t* cr, const Placed& placed) {
  const mw::Matrix& m = placed.matrix;
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m.scaleX / 65536.0, m.rotateSkew0 / 65536.0, m.rotateSkew1 / 65536.0,
                    m.scaleY / 65536.0, m.translateX, m.translateY);
  // cairo transforms points as they are added and restore leaves the path alone, so the caller
  // gets the placed outline with its own twips scale back in force.
  cairo_save(cr);
  cairo_transform(cr, &cm);
  for (const mw::ShapeDef::Record& r : placed.shape->records()) {
    if (r.move) cairo_move_to(cr, r.x, r.y);
    if (!r.edge) continue;
    if (!r.curve) {
      cairo_line_to(cr, r.x, r.y);
      continue;
    }
    double x0, y0;
    // A cubic equals the quadratic when its control points lie two thirds of the way from each end
    // to the quadratic's control. The lens's first curve gets (266.7, -33.3) and (533.3, -33.3).
    cairo_get_current_point(cr, &x0, &y0);
    cairo_curve_to(cr, x0 + 2.0 / 3 * (r.controlX - x0), y0 + 2.0 / 3 * (r.controlY - y0),
                   r.x + 2.0 / 3 * (r.controlX - r.x), r.y + 2.0 / 3 * (r.controlY - r.y), r.x, r.y);
  }
  cairo_restore(cr);
}

void BM_CairoInFill(benchmark::State& state) {
  // One pixel is enough: nothing is drawn, and cairo_in_fill ignores the surface's size.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 1.0 / 20, 1.0 / 20);  // twips to pixels, as the grid's points are
  int32_t hits = 0;
  const std::vector<Placed>& placed = scene().placed;
  for (auto _ : state) {
    for (int32_t gy = 0; gy < kGrid; ++gy) {
      for (int32_t gx = 0; gx < kGrid; ++gx) {
        const double x = (gx * kWidth / kGrid + 3) * 20.0, y = (gy * kHeight / kGrid + 3) * 20.0;
        // Walking backwards meets the highest depth first, and the break ends the search at the
        // topmost hit. Without a new path each time, earlier shapes would stay in the one being
        // tested.
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
          cairo_new_path(cr);
          appendPath(cr, *it);
          if (cairo_in_fill(cr, x, y)) {
            ++hits;
            break;
          }
        }
      }
    }
  }
  benchmark::DoNotOptimize(hits);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}
BENCHMARK(BM_CairoInFill);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter(
      "Hit-test time over cairo_in_fill's (120 shapes, 256 points):",
      {{"BM_HitTestPoint", "BM_CairoInFill"}, {"BM_FindMouseTarget", "BM_CairoInFill"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
