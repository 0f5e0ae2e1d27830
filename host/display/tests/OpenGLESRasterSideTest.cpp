// The GL canvas as the rasterizer's GPU target: which objects it composes,
// a batch painted into the mapped bits and blitted over the target, cached
// canvases copied, faded and moved from their textures (GL and software
// sources), filled rectangles within the raster clip, and a canvas that
// outlives its display context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/display/tests/GLTestSupport.h"
#include "player/display/DrawState.h"
#include "render/raster/Canvas.h"

namespace host::test {
namespace {

using OpenGLESRasterSideTest = GLFixture;

constexpr player::MATRIX kMoveOnly{0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm};

player::ColorTransform rasterSideFade(int16_t alphaMultiplier) {
  player::ColorTransform t{};
  player::colorTransformSetIdentity(&t);
  t.flags = player::kColorTransformScales;
  t.pairs[player::kAlphaChannel].multiplier = alphaMultiplier;
  return t;
}

// Premultiplied source over destination, per channel, as the software
// compositing rounds it.
uint32_t rasterSideOver(uint32_t source, uint32_t destination) {
  const uint32_t a = source >> 24;
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t s = (source >> shift) & 0xFF, d = (destination >> shift) & 0xFF;
    out |= std::min<uint32_t>(255, s + (d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

TEST_F(OpenGLESRasterSideTest, TheRasterSideComposesPlainObjectsWhileBlendingIsOn) {
  auto canvas = makeCanvas(16, 16);
  EXPECT_EQ(canvas->gpuInterface(), &canvas->rasterSide());
  canvas->gpuBlendDisableCount = 1;
  EXPECT_EQ(canvas->gpuInterface(), nullptr);
  canvas->gpuBlendDisableCount = 0;
  struct Case {
    uint8_t mode;
    int16_t alpha, redAddition;
    bool composed;
  };
  // The modes the fixed function blends without reading the target (0, 1,
  // add 8, alpha 11, erase 12) under a fade; other modes and transforms go
  // to the software pass.
  const Case cases[] = {{0, 256, 0, true},  {1, 128, 0, true},  {1, 256, 1, false}, {2, 256, 0, false},
                        {3, 256, 0, false}, {8, 128, 0, true},  {8, 256, 1, false}, {11, 256, 0, true},
                        {12, 256, 0, true}, {14, 256, 0, false}};
  for (const Case& c : cases) {
    player::ColorTransform t = rasterSideFade(c.alpha);
    if (c.redAddition) {
      t.flags |= player::kColorTransformAdds;
      t.pairs[player::kRedChannel].addition = c.redAddition;
    }
    EXPECT_EQ(canvas->canComposeObject(nullptr, c.mode, t), c.composed) << int(c.mode);
  }
  EXPECT_TRUE(canvas->canComposite(nullptr));
}

// The rasterizer's protocol on a GL target: attach (the target and its
// clip), clear to the background, lock the painted rectangle (zeroed
// memory), paint, unlock (the upload) and blit.
TEST_F(OpenGLESRasterSideTest, APaintedBatchIsBlittedOverTheTargetWithinTheClip) {
  auto canvas = makeCanvas(16, 16);
  render::CanvasGpu* side = canvas->gpuInterface();
  ASSERT_TRUE(side);
  const uint32_t background = 0xFF204060u;
  side->setRenderTarget(1, {0, 16, 0, 16});
  side->fillCanvasRect({0, 16, 0, 16}, background);
  side->setRenderTarget(1, {2, 14, 2, 14});
  side->fillCanvasRect({0, 16, 0, 16}, 0xFF000000u);  // cut to the clip
  const player::SRECT painted{4, 8, 4, 6};
  ASSERT_TRUE(canvas->lockBits(&painted));
  EXPECT_EQ(side->lockedXStart(), 4);
  EXPECT_EQ(side->lockedXEnd(), 8);
  const uint32_t translucent = 0x80402010u;
  for (int32_t y = painted.ymin; y < painted.ymax; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(canvas->getBits() + y * canvas->getRowBytes());
    EXPECT_EQ(row[painted.xmin], 0u) << "mapped memory starts transparent";
    for (int32_t x = painted.xmin; x < painted.xmax; ++x) row[x] = translucent;
  }
  canvas->unlockBits();
  side->blit(painted, nullptr);
  const std::vector<uint32_t> words = readWords(*canvas, 0, 0, 16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const bool inClip = x >= 2 && x < 14 && y >= 2 && y < 14;
      const bool inPaint = x >= 4 && x < 8 && y >= 4 && y < 6;
      const uint32_t under = inClip ? 0xFF000000u : background;
      const uint32_t expected = inPaint ? rasterSideOver(translucent, under) : under;
      EXPECT_TRUE(channelsWithin(words[size_t(y * 16 + x)], expected, 1))
          << x << "," << y << " " << std::hex << words[size_t(y * 16 + x)] << " " << expected;
    }
}

// A cached surface's GL canvas is copied 1:1 exactly, turned a quarter
// exactly, and moved and faded within one a channel; a software canvas goes
// through the upload texture.
TEST_F(OpenGLESRasterSideTest, CachedCanvasesAreCopiedMovedAndFadedFromTheirTextures) {
  auto target = makeCanvas(16, 16);
  auto cached = makeCanvas(4, 4);
  std::vector<uint32_t> pixels(16);
  for (int32_t i = 0; i < 16; ++i) pixels[size_t(i)] = 0xFF000000u | uint32_t(i * 0x0F0A05);
  cached->bindAsTarget(1, nullptr);
  writePixels(*cached, 0, 0, 4, pixels);
  render::MemoryCanvas software(4, 4, 8, 4);
  std::copy(pixels.begin(), pixels.end(), reinterpret_cast<uint32_t*>(software.getBits()));

  for (render::Canvas* source :
       {static_cast<render::Canvas*>(cached.get()), static_cast<render::Canvas*>(&software)}) {
    render::CanvasGpu* side = target->gpuInterface();
    side->setRenderTarget(1, {0, 16, 0, 16});
    side->fillCanvasRect({0, 16, 0, 16}, 0);
    side->copyCanvas(source, {0, 4, 0, 4}, {1, 5, 2, 6});
    player::MATRIX moved = kMoveOnly;
    moved.tx = 8;
    moved.ty = 8;
    side->compositeCanvas(source, moved, rasterSideFade(128), {0, 16, 0, 16});
    // A quarter turn samples texel centres: LINEAR gives the texels.
    player::ColorTransform none;
    player::colorTransformSetIdentity(&none);
    const player::MATRIX turned{0, 0x10000, -0x10000, 0, 14, 0, player::kFixedForm};
    side->compositeCanvas(source, turned, none, {0, 16, 0, 16});
    const std::vector<uint32_t> words = readWords(*target, 0, 0, 16, 16);
    for (int32_t v = 0; v < 4; ++v)
      for (int32_t u = 0; u < 4; ++u)
        EXPECT_EQ(words[size_t(u * 16 + 14 - v - 1)], pixels[size_t(v * 4 + u)])
            << "turned " << u << "," << v;
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        const uint32_t p = pixels[size_t(y * 4 + x)];
        EXPECT_EQ(words[size_t((y + 2) * 16 + x + 1)], p) << x << "," << y;
        uint32_t half = 0;
        for (int32_t shift = 0; shift < 32; shift += 8) half |= (((p >> shift) & 0xFF) * 128 / 256) << shift;
        EXPECT_TRUE(channelsWithin(words[size_t((y + 8) * 16 + x + 8)], half, 1)) << x << "," << y;
      }
    EXPECT_EQ(words[0], 0u);
  }
}

// A canvas that is only a texture (a filtered bitmap's) has no framebuffer:
// a filled rectangle goes into its texture, the rest of which stays, and
// no other target is drawn into.
TEST_F(OpenGLESRasterSideTest, ATextureCanvasIsFilledInItsTexture) {
  auto texture = makeCanvas(4, 4, render::kCanvasGpuTexture);
  ASSERT_FALSE(texture->hasFramebuffer());
  texture->gpuInterface()->fillCanvasRect({0, 4, 0, 4}, 0xFF00FF00u);
  auto target = makeCanvas(4, 4);
  render::CanvasGpu* side = target->gpuInterface();
  side->setRenderTarget(1, {0, 4, 0, 4});
  side->fillCanvasRect({0, 4, 0, 4}, 0xFF0000FFu);
  texture->gpuInterface()->fillCanvasRect({1, 3, -1, 2}, 0x80800000u);
  side->copyCanvas(texture.get(), {0, 4, 0, 4}, {0, 4, 0, 4});
  const std::vector<uint32_t> words = readWords(*target, 0, 0, 4, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const bool filled = x >= 1 && x < 3 && y < 2;
      const uint32_t expected = filled ? rasterSideOver(0x80800000u, 0xFF0000FFu) : 0xFF00FF00u;
      EXPECT_TRUE(channelsWithin(words[size_t(y * 4 + x)], expected, 1))
          << x << "," << y << " " << std::hex << words[size_t(y * 4 + x)];
    }
}

// The display context goes first (a cached surface keeps its canvas): the
// canvas gives its names back then, is no GPU canvas any more and is not
// ready, so its holder makes another; it is deleted later without reaching
// the context.
TEST_F(OpenGLESRasterSideTest, ACanvasOutlivingItsContextIsOrphaned) {
  std::unique_ptr<render::Canvas> kept(display->createCanvas(8, 8, 8, render::kCanvasOffscreen));
  ASSERT_TRUE(kept);
  auto* gl = dynamic_cast<OpenGLESCanvas*>(kept.get());
  ASSERT_TRUE(gl);
  gl->gpuInterface()->setRenderTarget(1, {0, 8, 0, 8});
  EXPECT_TRUE(kept->isReady());
  display.reset();
  EXPECT_TRUE(gl->orphaned());
  EXPECT_FALSE(kept->isReady());
  EXPECT_EQ(kept->gpuInterface(), nullptr);
  EXPECT_EQ(gl->gpuCompositing(), nullptr);
  EXPECT_FALSE(gl->restore());
  ASSERT_TRUE(kept->lockBits());
  kept->unlockBits();
  kept.reset();
}

// A target that goes is no longer the context's: the next drawing on the
// main canvas binds the main canvas, not the deleted one.
TEST_F(OpenGLESRasterSideTest, ADeletedTargetIsForgotten) {
  ASSERT_TRUE(display->restoreResources());
  auto cached = makeCanvas(8, 8);
  cached->gpuInterface()->setRenderTarget(1, {0, 8, 0, 8});
  EXPECT_EQ(display->currentTarget(), static_cast<player::IGPUCompositing*>(cached.get()));
  cached.reset();
  EXPECT_EQ(display->currentTarget(), nullptr);
  display->mainCanvas()->clear({0, 320, 0, 480}, 0xFF336699u);
  EXPECT_EQ(readWords(*display->mainCanvas(), 0, 0, 1, 1)[0], 0xFF336699u);
}

}  // namespace
}  // namespace host::test
