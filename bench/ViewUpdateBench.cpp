// The view's screen update on a 320 by 480 scene of 200 rectangle shapes
// (the sample movie's stage size) in which four small shapes, one in each
// quarter of the stage, move each frame: the update draws their four dirty
// rectangles and presents once, against the same update after the whole
// stage was invalidated (a full redraw through the same view and context).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/RatioReporter.h"
#include "player/core/View.h"
#include "player/display/SObject.h"
#include "player/testsupport/RectScene.h"
#include "render/raster/PixelFormats.h"

namespace {

// Stage size in pixels; shape bounds and matrix translations below are in twips, 20 to the pixel,
// hence the factors of 20.
constexpr int32_t kWidth = 320, kHeight = 480, kShapes = 200;

// A context over one memory canvas; presenting counts.
class MemoryContext final : public player::DisplayContext {
 public:
  explicit MemoryContext(player::CanvasSize size)
      : m_canvas(size.width, size.height, render::kFormat32Premultiplied, 4) {}
  render::Canvas* canvas() override { return &m_canvas; }
  // The counters tell the two calls apart: this one counts the areas the view asks to have
  // presented, and present() counts the presents themselves.
  void requestPresent(const player::SRECT*, uint8_t) override { ++requested; }
  void present(const player::SRECT*, uint8_t) override { ++presented; }
  int64_t requested = 0, presented = 0;

 private:
  render::MemoryCanvas m_canvas;
};

class BenchClient final : public coreplayer::ViewClient {
 public:
  using ViewClient::ViewClient;
  bool hasCursor() override { return false; }
  bool setImeActive(bool) override { return false; }
  const char* platformName() override { return "BENCH"; }
  bool endComposition(bool) override { return false; }
  bool isFullScreen() override { return false; }
  void setFullScreen(bool, bool) override {}
  void reportUndrawnRect(const player::SRECT&) override {}
  // Content and visible bounds are both the whole stage, in left, right, top, bottom order, so no
  // shape lies outside the visible part.
  void getContentBounds(player::SRECT* out) override { *out = {0, kWidth, 0, kHeight}; }
  void getVisibleBounds(player::SRECT* out) override { *out = {0, kWidth, 0, kHeight}; }
  void invalidateRect(const player::SRECT&) override {}
  player::DisplayContext* createDisplayContext(int32_t, int32_t, player::CanvasSize,
                                               player::CanvasSize size) override {
    return new MemoryContext(size);
  }
  render::Canvas* createCanvas(int32_t, int32_t, int32_t, uint32_t) override { return nullptr; }
};

struct ViewScene {
  ViewScene() : scene(kWidth, kHeight, 2) {
    // The fixed seed gives both benchmarks the same scene, so their times can be compared.
    std::mt19937 random(207);
    int32_t depth = 1;
    for (int32_t i = 0; i < kShapes; ++i) {
      // Sides run from 8 to 63 pixels. The position is taken modulo the stage size less the side,
      // so a shape stays on the stage: with w = 63, x is at most 256 and the right edge at most
      // 319.
      const int32_t w = 8 + int32_t(random() % 56), h = 8 + int32_t(random() % 56);
      scene.add(player::kShapeCharacter, {0, w * 20, 0, h * 20}, int32_t(random() % uint32_t(kWidth - w)),
                int32_t(random() % uint32_t(kHeight - h)), nullptr, depth++);
    }
    // The moving shapes are 10 pixels square and take depths 201 to 204, after the 200 still ones.
    for (int32_t q = 0; q < 4; ++q)
      moving.push_back(scene.add(player::kShapeCharacter, {0, 200, 0, 200}, 0, 0, nullptr, depth++));
    view = std::make_unique<coreplayer::View>(&viewPlayer, &scene.list());
    // The client must be in place before ensureDisplayContext(), since the context comes from its
    // createDisplayContext().
    view->setViewClient(std::make_unique<BenchClient>(view.get()));
    view->ensureDisplayContext(true);
  }
  // The view points at viewPlayer and the scene's list, so it goes before them.
  ~ViewScene() { view.reset(); }
  // Each of the four shapes steps within its own quarter of the stage.
  void move(int64_t frame) {
    for (int32_t q = 0; q < 4; ++q) {
      // x advances 3 pixels a frame and wraps after 50 frames; its largest offset, 147, plus the
      // 10-pixel width stays inside the 160-pixel quarter. For q = 3 at frame 51, x = 160 + 153 %
      // 150 = 163 and y = 240 + 120 = 360.
      const int32_t x = (q % 2) * kWidth / 2 + int32_t(frame * 3 % (kWidth / 2 - 10));
      const int32_t y = (q / 2) * kHeight / 2 + kHeight / 4;
      // 0x10000 is 1.0 in 16.16 fixed point: no scaling, only a translation.
      moving[size_t(q)]->setMatrix({0x10000, 0, 0, 0x10000, x * 20, y * 20, player::kFixedForm});
      moving[size_t(q)]->invalidate(player::kChanged);
    }
  }
  // The cast holds because BenchClient creates no other kind of context.
  MemoryContext& context() { return *static_cast<MemoryContext*>(view->displayContext()); }

  player::test::RectScene scene;
  std::vector<player::SObject*> moving;
  coreplayer::ViewPlayer viewPlayer;
  std::unique_ptr<coreplayer::View> view;
};

void BM_FourDirtyRectangles(benchmark::State& state) {
  ViewScene s;
  int64_t frame = 0;
  for (auto _ : state) {
    // Moving the shapes is timed here and in BM_FullRedraw alike, so the two differ only in the
    // invalidated area.
    s.move(++frame);
    s.view->updateScreen();
  }
  // kAvgIterations divides the totals by the iteration count, giving figures per update.
  state.counters["areas_per_update"] =
      benchmark::Counter(double(s.context().requested), benchmark::Counter::kAvgIterations);
  state.counters["presents_per_update"] =
      benchmark::Counter(double(s.context().presented), benchmark::Counter::kAvgIterations);
}

void BM_FullRedraw(benchmark::State& state) {
  ViewScene s;
  int64_t frame = 0;
  for (auto _ : state) {
    s.move(++frame);
    s.scene.list().invalidateStage();
    s.view->updateScreen();
  }
}

BENCHMARK(BM_FourDirtyRectangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The names must match the registered benchmarks; a ratio below 1 means the partial update is
  // faster.
  bench::RatioReporter reporter(
      "The view's update of four dirty rectangles over a full redraw of the 320x480 scene:",
      {{"BM_FourDirtyRectangles", "BM_FullRedraw"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
