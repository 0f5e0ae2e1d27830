// BitmapData.draw of a display object on a rendered stage of rectangle
// shapes: drawing an invisible, multiply, cached or blurred object (and one
// whose draw is cut short by a quit request) leaves the next stage render
// pixel for pixel as it was and the object as it was, while the bitmap gets
// the object's pixels and announces the drawn rectangle (grown by a
// filter's reach, cut to the clip); a refused access draws nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "player/display/DisplayObjectDraw.h"
#include "player/display/DrawAccess.h"
#include "gc/collector/GC.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/testsupport/RectScene.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/filters/Filters.h"

namespace player::test {
namespace {

class Policy final : public DrawAccessPolicy {
 public:
  explicit Policy(int32_t refusal) : m_refusal(refusal) {}
  Content contentOf(SObject*, SecurityContext*) override { return {nullptr, m_refusal, "unknown URL"}; }
  int32_t domainDecision(SecurityContext*, SObject*) override { return 1; }
  int32_t checkAccess(SecurityContext*, SecurityContext*) override { return 1; }
  std::string contextUrl(SecurityContext*) override { return {}; }

 private:
  int32_t m_refusal;
};

// Records the rectangle a bitmap announces.
class Watcher final : public render::BitmapUser {
 public:
  render::BitmapReference* bitmapReference() override { return &reference; }
  void invalidate(uint32_t) override {}
  render::BitmapReference reference;
};

class QuittingDraw final : public RectShapeDraw {
 public:
  bool quitRequested() override { return true; }
};

// A stage of 48 x 40 pixels at factor 4 with a sprite at (5, 4) holding an
// opaque and a half-transparent rectangle, and a rectangle beside it.
struct Stage {
  Stage() {
    sprite = scene.add(kSpriteCharacter, {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord}, 5, 4);
    scene.add(kShapeCharacter, {0, 400, 0, 300}, 2, 3, sprite, 1);    // 20 x 15 pixels
    scene.add(kShapeCharacter, {0, 200, 0, 200}, 12, 10, sprite, 2);  // 10 x 10
    scene.add(kShapeCharacter, {0, 300, 0, 300}, 20, 20, nullptr, 5);
  }
  RectScene scene{48, 40, 2};
  SObject* sprite = nullptr;
};

// Twips to the bitmap's sub-pixels at factor 4, moved by (1, 1) pixels.
MATRIX drawMatrix() {
  MATRIX m;
  matrixSetFromDoubles(&m, 0.2, 0, 0, 0.2, 4, 4);
  return m;
}

bool sameRect(const SRECT& a, const SRECT& b) {
  return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

TEST(DisplayObjectDraw, TheNextStageRenderIsUnchanged) {
  enum Kind { kPlain, kInvisible, kMultiply, kCached, kBlurred, kQuit };
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {{"plain", kPlain},   {"invisible", kInvisible}, {"multiply", kMultiply},
               {"cached", kCached}, {"blurred", kBlurred},     {"quit", kQuit}};
  for (const auto& c : cases) {
    Stage stage;
    SObject* sprite = stage.sprite;
    if (c.kind == kInvisible) sprite->clearFlags(kVisible);
    if (c.kind == kMultiply) sprite->setBlendMode(3);
    if (c.kind == kCached) sprite->setCacheAsBitmap(true);
    if (c.kind == kBlurred) {
      render::SurfaceFilterList filters;
      filters.append(std::make_unique<render::BlurFilter>());
      sprite->setFilters(&filters);
    }
    stage.scene.renderFull();
    const std::vector<uint32_t> before = canvasPixels(stage.scene.canvas());
    const MATRIX matrix = sprite->matrix();
    const uint32_t visible = sprite->flags() & kVisible;
    const uint8_t blend = sprite->props().blendMode;
    coreplayer::Surface* surface = sprite->props().surface;
    const SRECT composite = surface ? surface->m_compositeBounds : SRECT{};

    render::BitmapDataCore* core =
        render::BitmapDataCore::createForBitmapData(&stage.scene.host.raster, 40, 30, true, 0);
    Watcher watcher;
    render::initBitmapReference(&watcher.reference, core, &watcher, nullptr);
    Policy allow(0);
    DrawAccessError error;
    QuittingDraw quitting;
    if (c.kind == kQuit) stage.scene.host.draw = &quitting;
    const SRECT clip{0, 20, 0, 30};
    EXPECT_EQ(drawDisplayObject(core, allow, nullptr, sprite, drawMatrix(), clip, &error), 0) << c.name;
    stage.scene.host.draw = &stage.scene.host.rects;

    // The object and the stage are as they were.
    EXPECT_EQ(sprite->matrix().tx, matrix.tx) << c.name;
    EXPECT_EQ(sprite->flags() & kVisible, visible) << c.name;
    EXPECT_EQ(sprite->props().blendMode, blend) << c.name;
    EXPECT_EQ(stage.scene.host.drawNesting(), 0);
    if (surface) {
      EXPECT_TRUE(sameRect(surface->m_compositeBounds, composite)) << c.name;
    }
    stage.scene.renderIncremental();
    EXPECT_EQ(canvasPixels(stage.scene.canvas()), before) << c.name;
    EXPECT_EQ(stage.scene.redrawnPixels(), before) << c.name;

    // The bitmap holds the object at (1, 1): the opaque rectangle over
    // (3..23, 4..19), drawn with the normal blend mode even where the stage
    // multiplies, and nothing right of the clip; the blur softens the edges.
    if (c.kind != kQuit) {
      EXPECT_EQ(*core->pixel(8, 10), rectShapeColour(2).word()) << c.name;
      if (c.kind != kBlurred) {
        EXPECT_EQ(*core->pixel(3, 4), rectShapeColour(2).word()) << c.name;
        EXPECT_EQ(*core->pixel(2, 4), 0u) << c.name;
      }
      EXPECT_EQ(*core->pixel(20, 5), 0u) << c.name;
    }
    // The announced rectangle: the object's pixels (3..23 x 4..21), grown
    // by the blur's reach, cut to the clip; the reference adds a pixel.
    SRECT drawn{3, 23, 4, 21};
    if (c.kind == kBlurred) render::BlurFilter().growBounds(drawn, drawn, &drawn, 1, {});
    rectIntersect(drawn, clip, &drawn);
    rectInset(-1, &drawn);
    rectIntersect(drawn, {0, 40, 0, 30}, &drawn);
    if (c.kind != kQuit) {
      EXPECT_TRUE(sameRect(watcher.reference.pending, drawn)) << c.name;
    }
    render::bitmapReferenceRelease(&watcher.reference);
    render::BitmapDataCore::release(core, nullptr);
  }
}

TEST(DisplayObjectDraw, ARefusedDrawOrEmptyBoundsDrawNothing) {
  Stage stage;
  stage.scene.renderFull();
  render::BitmapDataCore* core =
      render::BitmapDataCore::createForBitmapData(&stage.scene.host.raster, 8, 8, true, 0x80FF0000);
  const uint32_t fill = *core->pixel(0, 0);
  Policy refuse(4);
  DrawAccessError error;
  EXPECT_EQ(drawDisplayObject(core, refuse, nullptr, stage.sprite, drawMatrix(), {0, 8, 0, 8}, &error), -5);
  EXPECT_EQ(error.code, 4);
  EXPECT_EQ(error.url, "unknown URL");
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(*core->pixel(x, y), fill);
  // An empty sprite draws nothing and stays invisible.
  SObject* empty = stage.scene.add(kSpriteCharacter, {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord}, 1,
                                   1, nullptr, 9);
  empty->clearFlags(kVisible);
  Policy allow(0);
  EXPECT_EQ(drawDisplayObject(core, allow, nullptr, empty, drawMatrix(), {0, 8, 0, 8}, &error), 0);
  EXPECT_FALSE(empty->hasFlag(kVisible));
  EXPECT_EQ(*core->pixel(4, 4), fill);
  render::BitmapDataCore::release(core, nullptr);
}

TEST(DisplayObjectDraw, AnObjectOutsideEveryListDrawsThroughAListOfItsOwn) {
  Stage stage;
  CharacterDefinition character{};
  character.init(nullptr, 2, kShapeCharacter, 0);
  character.bounds = character.edgeBounds = {0, 100, 0, 60};
  auto* loose = new (gc::GC::gcOf(stage.sprite)) SObject();
  loose->setCharacter(&character);
  loose->setFlags(kVisible);
  loose->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, kFixedForm});
  ASSERT_EQ(loose->getDisplayList(), nullptr);
  render::BitmapDataCore* core =
      render::BitmapDataCore::createForBitmapData(&stage.scene.host.raster, 10, 10, true, 0);
  Policy allow(0);
  DrawAccessError error;
  // A list of its own draws at the factor 2: twips to sub-pixels, moved by a pixel.
  MATRIX m;
  matrixSetFromDoubles(&m, 0.1, 0, 0, 0.1, 2, 2);
  EXPECT_EQ(drawDisplayObject(core, allow, nullptr, loose, m, {0, 10, 0, 10}, &error), 0);
  EXPECT_EQ(*core->pixel(3, 2), rectShapeColour(2).word());
  EXPECT_EQ(*core->pixel(6, 4), 0u);  // 5 x 3 pixels from (1, 1)
  EXPECT_EQ(loose->targetSurfaceIfAny(), nullptr);
  render::BitmapDataCore::release(core, nullptr);
  loose->freeRenderData();
}

}  // namespace
}  // namespace player::test
