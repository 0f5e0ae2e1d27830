// BitmapData.draw of a display object on a rendered stage of rectangle
// shapes: drawing an invisible, multiply, cached or blurred object (and one
// whose draw is cut short by a quit request) leaves the next stage render
// pixel for pixel as it was and the object as it was, while the bitmap gets
// the object's pixels and announces the drawn rectangle (grown by a
// filter's reach, cut to the clip); a draw's own blend mode and colour
// transform apply to that draw only; a refused access draws nothing. A 3D
// object is drawn flat, and 3D children of a drawn object are projected
// through a projection centred on the clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "player/display/DisplayObjectDraw.h"
#include "player/display/DrawAccess.h"
#include "gc/collector/GC.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/testsupport/RectScene.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/filters/Filters.h"
#include "render/raster/Composite.h"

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

// The draw's parameters of a matrix: no colour transform, the normal blend.
BitmapDrawParams paramsOf(const MATRIX& matrix) {
  BitmapDrawParams params{matrix, {}, nullptr};
  colorTransformSetIdentity(&params.colourTransform);
  return params;
}

// Twips to the bitmap's sub-pixels at factor 4, moved by (1, 1) pixels.
MATRIX drawMatrix() {
  MATRIX m;
  matrixSetFromDoubles(&m, 0.2, 0, 0, 0.2, 4, 4);
  return m;
}

TEST(DisplayObjectDraw, TheNextStageRenderIsUnchanged) {
  enum Kind { kPlain, kInvisible, kMultiply, kCached, kBlurred, kQuit, kDrawnScreened };
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {{"plain", kPlain},
               {"invisible", kInvisible},
               {"multiply", kMultiply},
               {"cached", kCached},
               {"blurred", kBlurred},
               {"quit", kQuit},
               {"drawn screened and tinted", kDrawnScreened}};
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
    const ColorTransform transform = sprite->props().colorTransform;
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
    // A draw under a blend mode and a colour transform of its own (screen,
    // the red halved) gives them to the object for the draw only.
    BitmapDrawParams params = paramsOf(drawMatrix());
    render::LayerRecord screen;
    if (c.kind == kDrawnScreened) {
      screen.count = 1;
      screen.modes[0] = 4;
      params.blend = &screen;
      params.colourTransform.pairs[kRedChannel].multiplier = 128;
      colorTransformUpdateFlags(&params.colourTransform);
    }
    EXPECT_EQ(drawDisplayObject(core, allow, nullptr, sprite, params, clip, &error), 0) << c.name;
    stage.scene.host.draw = &stage.scene.host.rects;

    // The object and the stage are as they were.
    EXPECT_EQ(sprite->matrix().tx, matrix.tx) << c.name;
    EXPECT_EQ(sprite->flags() & kVisible, visible) << c.name;
    EXPECT_EQ(sprite->props().blendMode, blend) << c.name;
    EXPECT_TRUE(colorTransformEquals(sprite->props().colorTransform, transform)) << c.name;
    EXPECT_EQ(stage.scene.host.drawNesting(), 0);
    if (surface) {
      EXPECT_TRUE(rectsEqual(surface->m_compositeBounds, composite)) << c.name;
    }
    stage.scene.renderIncremental();
    EXPECT_EQ(canvasPixels(stage.scene.canvas()), before) << c.name;
    EXPECT_EQ(stage.scene.redrawnPixels(), before) << c.name;

    // The bitmap holds the object at (1, 1): the opaque rectangle over
    // (3..23, 4..19), drawn with the normal blend mode even where the stage
    // multiplies, and nothing right of the clip; the blur softens the edges.
    // Screened onto the bitmap's transparent pixels, the object keeps its
    // own colours but the halved red.
    if (c.kind == kDrawnScreened) {
      const uint32_t plain = rectShapeColour(2).word(), got = *core->pixel(8, 10);
      EXPECT_EQ(got & 0xFF00FFFFu, plain & 0xFF00FFFFu) << c.name;
      EXPECT_NEAR(double(got >> 16 & 0xFF), (plain >> 16 & 0xFF) / 2.0, 1) << c.name;
    }
    if (c.kind != kQuit && c.kind != kDrawnScreened) {
      EXPECT_EQ(*core->pixel(8, 10), rectShapeColour(2).word()) << c.name;
      if (c.kind != kBlurred) {
        EXPECT_EQ(*core->pixel(3, 4), rectShapeColour(2).word()) << c.name;
        EXPECT_EQ(*core->pixel(2, 4), 0u) << c.name;
      }
    }
    if (c.kind != kQuit) {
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
      EXPECT_TRUE(rectsEqual(watcher.reference.pending, drawn)) << c.name;
    }
    render::bitmapReferenceRelease(&watcher.reference);
    render::BitmapDataCore::release(core, nullptr);
  }
}

// A turn about y by the angle, then a move (twips), as a 4x4 row-vector
// transform.
Matrix3D turnedAndMoved(double degrees, double x, double y) {
  const double a = degrees * 3.14159265358979323846 / 180;
  Matrix3D m{};
  m.m[0][0] = float(std::cos(a)), m.m[0][2] = float(std::sin(a));
  m.m[1][1] = 1;
  m.m[2][0] = float(-std::sin(a)), m.m[2][2] = float(std::cos(a));
  m.m[3][0] = float(x), m.m[3][1] = float(y), m.m[3][3] = 1;
  return m;
}

void make3D(SObject* object, const Matrix3D& m) {
  object->enable3D();
  object->props().surface->m_surface3D->matrix = m;
}

std::vector<uint32_t> bitmapWords(render::BitmapDataCore* core, int32_t w, int32_t h) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) out.push_back(*core->pixel(x, y));
  return out;
}

// A turned 3D sprite is drawn flat, as the same sprite in 2D is; its 3D
// transform and the stage's next render stay as they were.
TEST(DisplayObjectDraw, AThreeDObjectIsDrawnFlat) {
  constexpr int32_t kW = 40, kH = 30;
  const SRECT clip{0, kW, 0, kH};
  Policy allow(0);
  DrawAccessError error;
  std::vector<uint32_t> flat;
  for (bool turned : {false, true}) {
    Stage stage;
    const Matrix3D own = turnedAndMoved(50, 100, 80);
    if (turned) make3D(stage.sprite, own);
    stage.scene.renderFull();
    const std::vector<uint32_t> before = canvasPixels(stage.scene.canvas());
    render::BitmapDataCore* core =
        render::BitmapDataCore::createForBitmapData(&stage.scene.host.raster, kW, kH, true, 0);
    EXPECT_EQ(drawDisplayObject(core, allow, nullptr, stage.sprite, paramsOf(drawMatrix()), clip, &error), 0);
    const std::vector<uint32_t> got = bitmapWords(core, kW, kH);
    render::BitmapDataCore::release(core, nullptr);
    if (!turned) {
      flat = got;
      continue;
    }
    // The same pixels but at the rims (where the flat 2D draw changes
    // within a pixel), where the quad resamples the object's bitmap,
    // smoothed, its pixel centres spread over the quad.
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        bool rim = false;
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = std::clamp(x + dx, 0, kW - 1), ny = std::clamp(y + dy, 0, kH - 1);
            rim |= flat[size_t(ny) * kW + nx] != flat[size_t(y) * kW + x];
          }
        if (!rim) {
          EXPECT_EQ(got[size_t(y) * kW + x], flat[size_t(y) * kW + x]) << x << ", " << y;
        }
      }
    EXPECT_EQ(got[10 * kW + 8], flat[10 * kW + 8]);
    EXPECT_EQ(got[10 * kW + 8], rectShapeColour(2).word());
    const Matrix3D& kept = stage.sprite->props().surface->m_surface3D->matrix;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(kept.m[i][j], own.m[i][j]);
    EXPECT_EQ(stage.scene.host.bitmapDrawProjection().viewport, nullptr);
    stage.scene.renderIncremental();
    EXPECT_EQ(canvasPixels(stage.scene.canvas()), before);
    EXPECT_EQ(stage.scene.redrawnPixels(), before);
  }
}

// A 3D child of a drawn 2D sprite (placed on the stage at (30, 30), which
// the draw drops) lands where a pinhole centred on the
// clip puts it: eye space in the bitmap's sub-pixels with the centre at
// the clip's middle and the bitmap's plane at the focal length of 55
// degrees over the clip's width.
TEST(DisplayObjectDraw, AThreeDChildIsProjectedThroughAProjectionCentredOnTheClip) {
  constexpr int32_t kW = 40, kH = 30, kF = 4;
  Stage stage;
  const SRECT none{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
  SObject* holder = stage.scene.add(kSpriteCharacter, none, 30, 30, nullptr, 7);
  SObject* child = stage.scene.add(kSpriteCharacter, none, 0, 0, holder);
  SObject* shape = stage.scene.add(kShapeCharacter, {-160, 160, -120, 120}, 0, 0, child);  // 16 x 12 pixels
  const double angle = 40, atX = 400, atY = 300;                                           // twips
  make3D(child, turnedAndMoved(angle, atX, atY));
  stage.scene.renderFull();
  render::BitmapDataCore* core =
      render::BitmapDataCore::createForBitmapData(&stage.scene.host.raster, kW, kH, true, 0);
  MATRIX m;
  matrixSetFromDoubles(&m, 0.2, 0, 0, 0.2, 0, 0);
  Watcher watcher;
  render::initBitmapReference(&watcher.reference, core, &watcher, nullptr);
  Policy allow(0);
  DrawAccessError error;
  ASSERT_EQ(drawDisplayObject(core, allow, nullptr, holder, paramsOf(m), {0, kW, 0, kH}, &error), 0);
  // The reference quad in pixels.
  const double focal = std::floor(kW * 20.0 * kF / 40) / std::tan(55 * 3.14159265358979323846 / 360);
  const double cx = kF * kW / 2.0, cy = kF * kH / 2.0;
  const double a = angle * 3.14159265358979323846 / 180;
  const double corners[4][2] = {{-160, -120}, {160, -120}, {160, 120}, {-160, 120}};
  double qx[4], qy[4], area = 0, perimeter = 0, wantX = 0, wantY = 0;
  for (int i = 0; i < 4; ++i) {
    const double x = corners[i][0], y = corners[i][1];
    const double ex = (x * std::cos(a) + atX) * kF / 20 - cx, ey = (y + atY) * kF / 20 - cy;
    const double ez = x * std::sin(a) * kF / 20 + focal;
    qx[i] = (focal * ex / ez + cx) / kF;
    qy[i] = (focal * ey / ez + cy) / kF;
  }
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const double cross = qx[i] * qy[j] - qx[j] * qy[i];
    area += cross / 2;
    wantX += (qx[i] + qx[j]) * cross / 6;
    wantY += (qy[i] + qy[j]) * cross / 6;
    perimeter += std::hypot(qx[j] - qx[i], qy[j] - qy[i]);
  }
  wantX /= area, wantY /= area;
  const double shapeAlpha = rectShapeColour(shape->character()->id).alpha;
  double covered = 0, sumX = 0, sumY = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const double alpha = double(*core->pixel(x, y) >> 24) / shapeAlpha;
      covered += alpha;
      sumX += alpha * (x + 0.5), sumY += alpha * (y + 0.5);
    }
  EXPECT_NEAR(covered, std::fabs(area), perimeter / 2);
  EXPECT_NEAR(sumX / covered, wantX, 0.5);
  EXPECT_NEAR(sumY / covered, wantY, 0.5);
  // The announced rectangle holds the projected quad.
  const SRECT& announced = watcher.reference.pending;
  for (int i = 0; i < 4; ++i) {
    EXPECT_LE(announced.xmin, std::floor(qx[i])) << i;
    EXPECT_GE(announced.xmax, std::ceil(qx[i])) << i;
    EXPECT_LE(announced.ymin, std::floor(qy[i])) << i;
    EXPECT_GE(announced.ymax, std::ceil(qy[i])) << i;
  }
  render::bitmapReferenceRelease(&watcher.reference);
  render::BitmapDataCore::release(core, nullptr);
}

TEST(DisplayObjectDraw, ARefusedDrawOrEmptyBoundsDrawNothing) {
  Stage stage;
  stage.scene.renderFull();
  render::BitmapDataCore* core =
      render::BitmapDataCore::createForBitmapData(&stage.scene.host.raster, 8, 8, true, 0x80FF0000);
  const uint32_t fill = *core->pixel(0, 0);
  Policy refuse(4);
  DrawAccessError error;
  EXPECT_EQ(
      drawDisplayObject(core, refuse, nullptr, stage.sprite, paramsOf(drawMatrix()), {0, 8, 0, 8}, &error),
      -5);
  EXPECT_EQ(error.code, 4);
  EXPECT_EQ(error.url, "unknown URL");
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(*core->pixel(x, y), fill);
  // An empty sprite draws nothing and stays invisible.
  SObject* empty = stage.scene.add(kSpriteCharacter, {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord}, 1,
                                   1, nullptr, 9);
  empty->clearFlags(kVisible);
  Policy allow(0);
  EXPECT_EQ(drawDisplayObject(core, allow, nullptr, empty, paramsOf(drawMatrix()), {0, 8, 0, 8}, &error), 0);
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
  EXPECT_EQ(drawDisplayObject(core, allow, nullptr, loose, paramsOf(m), {0, 10, 0, 10}, &error), 0);
  EXPECT_EQ(*core->pixel(3, 2), rectShapeColour(2).word());
  EXPECT_EQ(*core->pixel(6, 4), 0u);  // 5 x 3 pixels from (1, 1)
  EXPECT_EQ(loose->targetSurfaceIfAny(), nullptr);
  render::BitmapDataCore::release(core, nullptr);
  loose->freeRenderData();
}

}  // namespace
}  // namespace player::test
