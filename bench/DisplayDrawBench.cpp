// Drawing a writer-made frame of a few hundred shapes (polygons with a
// curved side, opaque and translucent, some stroked) through the display
// tree and the movie's shape builders: the first draw, which builds every
// object's edges from the shape records, and a draw with the cached edges,
// against cairo filling and stroking the same quadratic paths. Compare the
// times of a pair in one run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "tools/moviewriter/Movie.h"
#include "bench/RatioReporter.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapConfig.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"
#include "player/movie/MovieDrawHost.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "render/raster/RasterContext.h"

namespace {

using player::SObject;

// Draws one seeded scene of 300 outlines in two ways and times whole frames of each. scene()
// yields the same shapes on every call; movieOf writes them into a movie, which Frame loads and
// turns into a group object with one child per shape, while the cairo side walks the outlines
// directly. A Frame draw resets the raster context's batch, sends the tree into it and then paints
// the shapes. The objects keep their built edges between draws unless these are freed first.
constexpr int32_t kWidth = 320, kHeight = 240, kFactor = 4, kShapes = 300;

struct Outline {
  std::vector<std::pair<int32_t, int32_t>> points;  // twips
  int32_t controlX, controlY;                       // the curve from the last point back to the first
  moviewriter::Rgba colour;
  uint16_t lineWidth;  // 0: no stroke
};

std::vector<Outline> scene() {
  std::mt19937 rng(69);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Outline> shapes;
  for (int i = 0; i < kShapes; ++i) {
    Outline s;
    // Radii run from 100 to 600 twips (5 to 30 pixels), and the centre stays at least a radius
    // away from each side, so the corners lie on the stage.
    const double radius = 100 + unit(rng) * 500;
    const double cx = radius + unit(rng) * (kWidth * 20 - 2 * radius),
                 cy = radius + unit(rng) * (kHeight * 20 - 2 * radius);
    const int n = 3 + int(unit(rng) * 4);
    for (int k = 0; k < n; ++k) {
      // Each corner shifts by less than 0.8 of its sector, so the angles keep rising and the
      // corners stay in order around the centre. With n = 4, corner 1 falls between 90 and 162
      // degrees and corner 2 starts at 180.
      const double angle = (k + unit(rng) * 0.8) * 2 * M_PI / n;
      s.points.push_back({int32_t(cx + radius * std::cos(angle)), int32_t(cy + radius * std::sin(angle))});
    }
    s.controlX = int32_t(cx + radius * (unit(rng) - 0.5));
    s.controlY = int32_t(cy + radius * (unit(rng) - 0.5));
    s.colour = {uint8_t(unit(rng) * 255), uint8_t(unit(rng) * 255), uint8_t(unit(rng) * 255),
                uint8_t(i % 3 == 0 ? 255 : 80 + unit(rng) * 150)};
    s.lineWidth = i % 5 == 0 ? 40 : 0;
    shapes.push_back(s);
  }
  return shapes;
}

const moviewriter::Rgba kLine{20, 20, 20, 255};

moviewriter::Movie movieOf(const std::vector<Outline>& shapes) {
  moviewriter::Movie made(10, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  for (const Outline& s : shapes) {
    moviewriter::ShapeDef shape;
    shape.fill1(shape.addFill(moviewriter::FillStyle::solid(s.colour)));
    if (s.lineWidth) {
      moviewriter::LineStyle line;
      line.width = s.lineWidth;
      line.color = kLine;
      shape.line(shape.addLine(line));
    }
    shape.moveTo(s.points[0].first, s.points[0].second);
    for (size_t k = 1; k < s.points.size(); ++k) shape.lineTo(s.points[k].first, s.points[k].second);
    shape.curveTo(s.controlX, s.controlY, s.points[0].first, s.points[0].second);
    made.defineShape(shape, 3);
  }
  made.showFrame();
  return made;
}

class BenchHost final : public player::CombinedDisplayHost {
 public:
  render::RasterPlayer* rasterPlayer() override { return &edges; }
  player::DrawHost* drawHost() override { return &draw; }
  int32_t timelineMovieVersion(player::ScriptThread*) override { return 10; }
  player::DisplayList* displayListOf(player::SubDisp*) override {
    // The address of standIn serves as display list, thread and surface alike. It is a non-null
    // identity and must not be dereferenced, as only an int lies behind it.
    return reinterpret_cast<player::DisplayList*>(&standIn);
  }
  bool isRootTarget(player::DisplayList*, player::SubDisp*) override { return true; }
  render::RasterContext* listRasterContext(player::DisplayList*) override { return &context; }
  // std::exchange reads next and moves colors on before delete frees the old node. A null chain
  // does nothing.
  void freeColorChain(player::DisplayList*, render::RColor* colors) override {
    while (colors) delete std::exchange(colors, colors->next);
  }

  player::ListRasterPlayer edges;
  render::RasterContext context{&edges};
  player::test::FakeSeams fakes;
  player::MovieDrawHost draw{&fakes.player};
  int standIn = 0;
};

// The heap, the collector, the movie and the tree of one group with a shape per depth.
struct Frame {
  Frame() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    heap = gc::heapCreate(config);
    // With collection off, the objects last until the collector is deleted, although nodes holds
    // them by plain pointers.
    collector = new gc::GC(heap, gc::kGCModeDisabled);
    collector->setOwner(&host);
    host.makeDefaultProps(collector);
    host.edges.edges = &heap->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
    bytes = movieOf(scene()).fws();
    movie.emplace(host.fakes.seams());
    host.fakes.player.root = &*movie;
    movie->pushData(bytes.data(), int32_t(bytes.size()));
    movie->setPosition(movie->firstTagPosition);
    // The shapes are defined while the tags of frame 0 are dispatched, so this has to come before
    // the findCharacter calls. Those count on ids 1 to 300 in the order in which movieOf defined
    // the shapes.
    movie->dispatchToFrame(0);
    group = player::CharacterDefinition::create();
    group->kind = player::kSpriteCharacter;
    top = node(group, nullptr);
    SObject* last = nullptr;
    for (uint16_t id = 1; id <= kShapes; ++id) {
      SObject* child = node(movie->findCharacter(id), top);
      child->setDepth(id);
      // The children form a linked list: shape 1 hangs from top and each later one from its
      // predecessor, in rising depth.
      if (last) last->setNextSibling(child);
      else top->setFirstChild(child);
      last = child;
    }
    host.context.attach(&canvas, nullptr, kFactor);
    // 4 / 20 = 0.2 maps twips to raster samples: the stage's 6400 twips across become 1280, which
    // is 320 pixels of 4 samples.
    player::matrixSetFloatScale(float(kFactor) / 20.0f, float(kFactor) / 20.0f, &root.matrix);
  }
  // The render data goes first, while the host and the heap's edge allocator still exist, and the
  // collector goes before the heap it was built on.
  ~Frame() {
    for (SObject* object : nodes) object->freeRenderData();
    host.dropDefaultProps();
    movie.reset();
    player::CharacterDefinition::destroy(group, nullptr);
    delete collector;
    gc::heapDestroy();
  }
  SObject* node(player::CharacterDefinition* character, SObject* parent) {
    auto* object = new (collector) SObject();
    nodes.push_back(object);
    object->setTimeline(reinterpret_cast<player::ScriptThread*>(&host.standIn));
    object->setCharacter(character);
    object->setFlags(player::kVisible);
    // 0x10000 is 1.0 in 16.16 fixed point, so this identity leaves coordinates in twips until
    // root's matrix scales them. The bounds below reach 1,048,576, far past the canvas's 1280 by
    // 960 samples.
    object->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm});
    object->setDeviceBounds({0, 1 << 20, 0, 1 << 20});
    object->setTargetSurface(reinterpret_cast<player::SubDisp*>(&host.standIn));
    if (parent) object->setParent(parent);
    return object;
  }
  void draw(bool cached) {
    if (!cached)
      for (SObject* object : nodes) object->freeRenderData();
    host.context.resetBatch();
    player::DrawState state;
    player::concatObjectState(top, root, &state);
    top->drawInto(&host.context, state, nullptr, nullptr, nullptr);
    host.context.paintShapes();
  }

  gc::GCHeap* heap;
  gc::GC* collector;
  BenchHost host;
  std::vector<uint8_t> bytes;
  std::optional<player::ScriptPlayer> movie;
  player::CharacterDefinition* group;
  SObject* top;
  std::vector<SObject*> nodes;
  render::MemoryCanvas canvas{kWidth, kHeight, render::kFormat32Premultiplied, 4};
  player::DrawState root;
};

// Argument 0: every object builds its edges from the records; 1: the cached edges.
void BM_DisplayDraw(benchmark::State& state) {
  Frame frame;
  const bool cached = state.range(0) != 0;
  // This untimed draw builds the edges; without it the first iteration of argument 1 would have to
  // build them.
  frame.draw(false);
  for (auto _ : state) {
    frame.draw(cached);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kShapes);
}
BENCHMARK(BM_DisplayDraw)->Arg(0)->Arg(1);

void BM_CairoDraw(benchmark::State& state) {
  const std::vector<Outline> shapes = scene();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // Paths and line widths stay in twips below: a width of 40 comes out as 2 pixels.
  cairo_scale(cr, 1 / 20.0, 1 / 20.0);
  for (auto _ : state) {
    for (const Outline& s : shapes) {
      cairo_new_path(cr);
      cairo_move_to(cr, s.points[0].first, s.points[0].second);
      for (size_t k = 1; k < s.points.size(); ++k) cairo_line_to(cr, s.points[k].first, s.points[k].second);
      const double x0 = s.points.back().first, y0 = s.points.back().second;
      const double x = s.points[0].first, y = s.points[0].second;
      // Cairo draws cubic curves, so the quadratic is raised in degree: each cubic control point
      // lies two thirds of the way from its end to the quadratic's control. From 0 to 90 with the
      // control at 30, they are 20 and 50.
      cairo_curve_to(cr, x0 + 2 * (s.controlX - x0) / 3, y0 + 2 * (s.controlY - y0) / 3,
                     x + 2 * (s.controlX - x) / 3, y + 2 * (s.controlY - y) / 3, x, y);
      cairo_set_source_rgba(cr, s.colour.r / 255.0, s.colour.g / 255.0, s.colour.b / 255.0,
                            s.colour.a / 255.0);
      if (!s.lineWidth) {
        cairo_fill(cr);
        continue;
      }
      // cairo_fill would drop the path; the preserving form leaves it for the stroke.
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, s.lineWidth);
      cairo_set_source_rgba(cr, kLine.r / 255.0, kLine.g / 255.0, kLine.b / 255.0, 1.0);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kShapes);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoDraw);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("Display draw time over cairo's (300 shapes, factor 4):",
                                {{"BM_DisplayDraw", "BM_CairoDraw"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
