// Cached surfaces drawn and composed in played scenes: a scene drawn with
// cacheAsBitmap matches the same scene drawn straight, frame after frame
// while the cached sprite moves and its content changes, and every
// incremental frame matches the stage's full redraw; a faded sprite is
// composed as a bitmap fill, a sprite with only a scroll rectangle is
// shifted and clipped without a bitmap, and two filters run through one
// temporary canvas of the first filter's grown size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "host/tests/PlayedObjects.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/testsupport/RectScene.h"
#include "render/filters/SurfaceFilter.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using Bytes = std::vector<uint8_t>;

uint16_t rectangle(mw::Movie& m, int32_t x, int32_t y, int32_t width, int32_t height, mw::Rgba colour) {
  mw::ShapeDef shape;
  shape.rectangle({x, x + width, y, y + height}, shape.addFill(mw::FillStyle::solid(colour)));
  return m.defineShape(shape, 3);
}

// How the sprite under test stands and what it holds.
struct ComposedScene {
  const char* name;
  mw::Matrix matrix = mw::Matrix::translate(400, 400);
  int16_t alpha = 256;  // of the sprite's colour transform, 8.8
  int32_t frames = 1;
  int32_t stepX = 0;  // twips the sprite moves each frame
};

// On a grey stage over a green band: the sprite (depth 2) holds an opaque
// red square and, apart from it, a half-transparent blue one, with an empty
// gap between; from the third frame on its red square turns yellow.
Bytes composedSceneMovie(const ComposedScene& s, bool cached) {
  mw::Movie m(10, {0, 8000, 0, 8000}, 24.0);
  m.add(mw::setBackgroundColor({200, 200, 200, 255}));
  const uint16_t band = rectangle(m, 0, 0, 8000, 600, {40, 160, 40, 255});
  const uint16_t red = rectangle(m, 0, 0, 600, 600, {220, 30, 30, 255});
  const uint16_t blue = rectangle(m, 900, 200, 500, 500, {30, 30, 220, 128});
  mw::Timeline sprite;
  sprite.place(1, red);
  sprite.place(2, blue);
  sprite.showFrame();
  sprite.showFrame();
  mw::ColorTransform yellow;
  yellow.hasAdd = true;
  yellow.add = {0, 200, 0, 0};
  sprite.modify(1).colorTransform(yellow);
  sprite.showFrame();
  sprite.showFrame();
  const uint16_t spriteId = m.defineSprite(sprite);
  m.frame().place(1, band).at(0, 500);
  mw::Placement p = m.frame().place(2, spriteId).matrix(s.matrix);
  if (cached) p.bitmapCache(1);
  if (s.alpha != 256) {
    mw::ColorTransform fade;
    fade.hasMult = true;
    fade.mult = {256, 256, 256, s.alpha};
    p.colorTransform(fade);
  }
  m.showFrame();
  mw::Matrix at = s.matrix;
  for (int32_t f = 1; f < s.frames; ++f) {
    at.translateX += s.stepX;
    m.frame().modify(2).matrix(at);
    m.showFrame();
  }
  return m.fws();
}

void loadComposed(HeadlessPlayer& played, const Bytes& movie) {
  std::string error;
  ASSERT_TRUE(played.load(movie, &error)) << error;
}

// The largest difference of one byte lane between two frames.
int32_t largestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return 256;
  int32_t largest = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int32_t shift = 0; shift < 32; shift += 8) {
      const int32_t d = std::abs(int32_t((a[i] >> shift) & 0xFF) - int32_t((b[i] >> shift) & 0xFF));
      largest = std::max(largest, d);
    }
  }
  return largest;
}

coreplayer::Surface* spriteSurface(HeadlessPlayer& played) {
  coreplayer::Surface* surface = nullptr;
  played.inspectStage([&](DisplayList& list) {
    if (SObject* sprite = childAt(host::rootMovieNode(list), 2)) surface = sprite->props().surface;
  });
  return surface;
}

mw::Matrix turnedBy30Degrees() {
  mw::Matrix m = mw::Matrix::translate(1400, 500);
  m.hasScale = true;
  m.scaleX = m.scaleY = 0xDDB4;  // cos 30
  m.hasRotate = true;
  m.rotateSkew0 = 0x8000;  // sin 30
  m.rotateSkew1 = -0x8000;
  return m;
}

// An edge pixel composed from the bitmap rounds once more than the one
// drawn straight: one step per lane at most on each side.
constexpr int32_t kRounding = 2;

// The frames of a movie played alone (one player at a time holds the heap).
std::vector<std::vector<uint32_t>> playedFrames(const Bytes& movie, int32_t frames) {
  HeadlessPlayer played;
  std::vector<std::vector<uint32_t>> out;
  std::string error;
  EXPECT_TRUE(played.load(movie, &error)) << error;
  for (int32_t i = 0; i < frames && played.playFrame(); ++i) out.push_back(canvasPixels(*played.frame()));
  return out;
}

TEST(SurfaceComposePlay, CachedScenesMatchTheSameScenesDrawnStraight) {
  const ComposedScene scenes[] = {
      {"whole pixels"},
      {"half a pixel", mw::Matrix::translate(410, 410)},
      {"scaled", mw::Matrix::scale(0x18000, 0x18000, 400, 400)},
      {"rotated", turnedBy30Degrees()},
      {"faded", mw::Matrix::translate(400, 400), 128},
  };
  for (const ComposedScene& scene : scenes) {
    const std::vector<std::vector<uint32_t>> expected = playedFrames(composedSceneMovie(scene, false), 1);
    ASSERT_EQ(expected.size(), 1u) << scene.name;
    HeadlessPlayer cached;
    ASSERT_NO_FATAL_FAILURE(loadComposed(cached, composedSceneMovie(scene, true)));
    ASSERT_TRUE(cached.playFrame());
    coreplayer::Surface* surface = spriteSurface(cached);
    ASSERT_NE(surface, nullptr) << scene.name;
    EXPECT_TRUE(surface->m_cacheValid) << scene.name;
    EXPECT_NE(surface->m_canvas, nullptr) << scene.name;
    // Only a fade needs the bitmap fill; the rest are copied 1:1.
    EXPECT_EQ(surface->m_bitmapFill != nullptr, scene.alpha != 256) << scene.name;
    EXPECT_LE(largestDifference(canvasPixels(*cached.frame()), expected[0]), kRounding) << scene.name;
  }
}

TEST(SurfaceComposePlay, IncrementalFramesMatchFullRedrawsAndTheStraightScene) {
  const ComposedScene scene{"moving", mw::Matrix::translate(410, 400), 256, 5, 60};
  const std::vector<std::vector<uint32_t>> straight =
      playedFrames(composedSceneMovie(scene, false), scene.frames);
  ASSERT_EQ(straight.size(), size_t(scene.frames));
  HeadlessPlayer cached;
  ASSERT_NO_FATAL_FAILURE(loadComposed(cached, composedSceneMovie(scene, true)));
  for (int32_t frame = 0; frame < scene.frames; ++frame) {
    ASSERT_TRUE(cached.playFrame());
    const std::vector<uint32_t> incremental = canvasPixels(*cached.frame());
    EXPECT_TRUE(incremental == cached.redrawnFrame()) << "frame " << frame << ": the pass missed a change";
    EXPECT_LE(largestDifference(incremental, straight[size_t(frame)]), kRounding) << "frame " << frame;
  }
  coreplayer::Surface* surface = spriteSurface(cached);
  ASSERT_NE(surface, nullptr);
  EXPECT_TRUE(surface->m_cacheValid);
  EXPECT_EQ(surface->m_dirtyCount, 0);  // the draw step empties its list
}

// A 40-pixel red square in a sprite at (20, 20) pixels, seen through a
// scroll rectangle of 20 x 20 pixels from (10, 10): the same pixels as a
// 20-pixel square at (20, 20).
TEST(SurfaceComposePlay, AScrollRectangleAloneShiftsAndClipsWithoutABitmap) {
  auto movie = [](int32_t size) {
    mw::Movie m(10, {0, 8000, 0, 8000}, 24.0);
    m.add(mw::setBackgroundColor({200, 200, 200, 255}));
    mw::Timeline sprite;
    sprite.place(1, rectangle(m, 0, 0, size * 20, size * 20, {220, 30, 30, 255}));
    sprite.showFrame();
    m.frame().place(1, m.defineSprite(sprite)).at(400, 400);
    m.showFrame();
    m.showFrame();
    return m.fws();
  };
  const std::vector<std::vector<uint32_t>> reference = playedFrames(movie(20), 2);
  ASSERT_EQ(reference.size(), 2u);
  HeadlessPlayer scrolled;
  ASSERT_NO_FATAL_FAILURE(loadComposed(scrolled, movie(40)));
  ASSERT_TRUE(scrolled.playFrame());
  scrolled.inspectStage([](DisplayList& list) {
    const double window[4] = {10, 10, 20, 20};
    childAt(host::rootMovieNode(list), 1)->setScrollRect(window);
  });
  ASSERT_TRUE(scrolled.playFrame());
  scrolled.inspectStage([](DisplayList& list) {
    coreplayer::Surface* surface = childAt(host::rootMovieNode(list), 1)->props().surface;
    ASSERT_NE(surface, nullptr);
    EXPECT_FALSE(surface->m_cacheValid);
    EXPECT_EQ(surface->m_canvas, nullptr);
  });
  EXPECT_TRUE(canvasPixels(*scrolled.frame()) == reference[1]);
  EXPECT_TRUE(canvasPixels(*scrolled.frame()) == scrolled.redrawnFrame());
}

// What a filter of the test saw: the canvases and rectangles it was given.
struct FilterRun {
  const render::Canvas* source;
  SRECT sourceRect;
  const render::Canvas* destination;
  SRECT destinationRect;
};

// Grows by a whole number of pixels and records its runs; it has no pixel
// work, so the surface passes its source on.
class RecordingFilter final : public render::SurfaceFilter {
 public:
  RecordingFilter(int32_t grow, std::shared_ptr<std::vector<FilterRun>> log)
      : m_grow(grow), m_log(std::move(log)) {}
  int32_t typeId() const override { return render::kBlurKind; }
  void growBounds(const SRECT&, const SRECT& in, SRECT* out, int32_t unit, render::FilterScale) override {
    *out = {in.xmin - m_grow * unit, in.xmax + m_grow * unit, in.ymin - m_grow * unit,
            in.ymax + m_grow * unit};
  }
  bool apply(render::Canvas* src, const SRECT& srcRect, render::Canvas* dst, const SRECT& dstRect,
             const SRECT&, render::FilterScale, render::FilterHost&) override {
    m_log->push_back({src, srcRect, dst, dstRect});
    return false;
  }
  const char* className() const override { return "plumo.filters.BlurFilter"; }
  int32_t playerClassId() const override { return 0; }
  std::unique_ptr<render::SurfaceFilter> clone() const override {
    return std::make_unique<RecordingFilter>(m_grow, m_log);
  }
  bool equals(const render::SurfaceFilter&) const override { return false; }

 private:
  int32_t m_grow;
  std::shared_ptr<std::vector<FilterRun>> m_log;
};

TEST(SurfaceComposePlay, TwoFiltersShareOneTemporaryCanvasOfTheFirstGrowth) {
  HeadlessPlayer played;
  ASSERT_NO_FATAL_FAILURE(
      loadComposed(played, composedSceneMovie({"filtered", mw::Matrix::translate(400, 400), 256, 3}, true)));
  ASSERT_TRUE(played.playFrame());
  auto log = std::make_shared<std::vector<FilterRun>>();
  played.inspectStage([&](DisplayList& list) {
    render::SurfaceFilterList filters;
    filters.append(std::make_unique<RecordingFilter>(3, log));
    filters.append(std::make_unique<RecordingFilter>(5, log));
    childAt(host::rootMovieNode(list), 2)->setFilters(&filters);
  });
  ASSERT_TRUE(played.playFrame());
  coreplayer::Surface* surface = spriteSurface(played);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(log->size(), 2u);
  const FilterRun& first = (*log)[0];
  const FilterRun& second = (*log)[1];
  const int32_t width = surface->m_contentWidth, height = surface->m_contentHeight;
  EXPECT_EQ(first.source, surface->m_canvas);
  EXPECT_TRUE(rectsNearlyEqual(first.sourceRect, {0, width, 0, height}, 0));
  EXPECT_TRUE(rectsNearlyEqual(first.destinationRect, {-3, width + 3, -3, height + 3}, 0));
  // The second reads the temporary canvas the first wrote, whole.
  EXPECT_EQ(second.source, first.destination);
  EXPECT_NE(first.destination, surface->m_canvas);
  EXPECT_NE(first.destination, surface->m_filterCanvas);
  EXPECT_TRUE(rectsNearlyEqual(second.sourceRect, {0, width + 6, 0, height + 6}, 0));
  EXPECT_EQ(second.destination, surface->m_filterCanvas);
  EXPECT_EQ(surface->m_filterWidth, width + 16);
  // The filters pass their source on: the sprite stands where it stood.
  EXPECT_TRUE(canvasPixels(*played.frame()) == played.redrawnFrame());
}

}  // namespace
}  // namespace player::test
