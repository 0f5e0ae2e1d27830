// The hardware engine's display context and its canvases' resources:
// texture sides, resizing, sizes compared with the last request, software
// canvases on request or when a GL one cannot be made, release and restore
// (new names, cleared targets, nothing left behind), uploads unchanged
// without tracking, and a presentation read back into the frame sink.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "host/display/tests/GLTestSupport.h"
#include "host/display/ZVCanvas.h"

namespace host::test {
namespace {

TEST(OpenGLESTextureSize, PowersOfTwoAtLeastEightBySixteen) {
  struct Row {
    int32_t width, height, textureWidth, textureHeight;
  };
  const Row rows[] = {{320, 480, 512, 512}, {5, 5, 8, 16},   {0, 0, 8, 16},
                      {8, 16, 8, 16},       {9, 17, 16, 32}, {1024, 1, 1024, 16}};
  for (const Row& r : rows) {
    const TextureSize size = textureSizeForCanvas(r.width, r.height);
    EXPECT_EQ(size.width, r.textureWidth) << r.width;
    EXPECT_EQ(size.height, r.textureHeight) << r.height;
  }
}

using OpenGLESDisplayContextTest = GLFixture;

TEST_F(OpenGLESDisplayContextTest, RestoredCanvasesHaveThoseTextureSides) {
  ASSERT_TRUE(display->restoreResources());
  EXPECT_EQ(display->mainCanvas()->textureWidth(), 512);
  EXPECT_EQ(display->mainCanvas()->textureHeight(), 512);
  auto small = makeCanvas(5, 5);
  EXPECT_EQ(small->textureWidth(), 8);
  EXPECT_EQ(small->textureHeight(), 16);
  EXPECT_TRUE(gl().glIsTexture(small->uploadTexture()));
  EXPECT_TRUE(gl().glIsFramebufferOES(small->offscreenFramebuffer()));
}

TEST_F(OpenGLESDisplayContextTest, ResizeKeepsASameSizeCanvasAndReplacesAnother) {
  ASSERT_TRUE(display->restoreResources());
  OpenGLESCanvas* first = display->mainCanvas();
  EXPECT_FALSE(display->sizeDiffers({320, 480}));
  EXPECT_TRUE(display->resize({320, 480}));
  EXPECT_EQ(display->mainCanvas(), first);

  EXPECT_TRUE(display->resize({200, 100}));
  EXPECT_EQ(display->mainCanvas()->width(), 200);
  EXPECT_EQ(display->mainCanvas()->flags(), render::kMainGpuCanvasFlags);
  EXPECT_TRUE(display->mainCanvas()->isReady());

  // Beyond the largest texture the new canvas cannot be restored: resize
  // answers true all the same, and the size asked for is what counts.
  GLint maxSize = 0;
  gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  EXPECT_TRUE(display->resize({maxSize + 1, 10}));
  EXPECT_FALSE(display->mainCanvas()->isReady());
  EXPECT_FALSE(display->sizeDiffers({maxSize + 1, 10}));
  EXPECT_TRUE(display->sizeDiffers({200, 100}));
}

TEST_F(OpenGLESDisplayContextTest, CreateCanvasIsSoftwareOnRequestOrWhenTooLarge) {
  GLint maxSize = 0;
  gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  struct Row {
    int32_t width;
    uint32_t flags;
    bool gpu;
  };
  const Row rows[] = {{64, render::kCanvasOffscreen, true},
                      {64, render::kCanvasOffscreen | render::kCanvasSoftware, false},
                      {64, render::kCanvasSoftware, false},
                      {maxSize + 1, render::kCanvasOffscreen, false}};
  for (const Row& r : rows) {
    std::unique_ptr<render::Canvas> canvas(display->createCanvas(r.width, 8, 8, r.flags));
    ASSERT_TRUE(canvas) << r.width << " " << r.flags;
    EXPECT_EQ(dynamic_cast<OpenGLESCanvas*>(canvas.get()) != nullptr, r.gpu) << r.width << " " << r.flags;
    EXPECT_EQ(dynamic_cast<ZVCoreGraphicsCanvas*>(canvas.get()) != nullptr, !r.gpu);
    EXPECT_EQ(uint32_t(canvas->flags()), r.flags);
  }
}

// A lost context is a release and a restore of everything: every old name
// is given back, new ones are made and every target is transparent black.
TEST_F(OpenGLESDisplayContextTest, ReleaseThenRestoreMakesNewNamesAndClearsTargets) {
  ASSERT_TRUE(display->restoreResources());
  OpenGLESCanvas& window = *display->mainCanvas();
  auto offscreen = makeCanvas(16, 16);
  window.bindAsTarget(1, nullptr);
  window.fillRect(0, 0, 320, 480, 0xFFFF0000, nullptr);
  offscreen->bindAsTarget(1, nullptr);
  offscreen->fillRect(0, 0, 16, 16, 0xFF00FF00, nullptr);
  display->ensureBackBuffer(320, 480);
  EXPECT_EQ(readWords(window, 5, 5, 1, 1)[0], 0xFFFF0000u);

  const GLuint oldFramebuffer = window.windowFramebuffer(), oldRenderbuffer = window.windowRenderbuffer();
  EXPECT_EQ(window.windowTexture() != 0, display->bgraWindowStorage());
  const GLuint oldTextures[] = {window.uploadTexture(), window.windowTexture(), offscreen->uploadTexture(),
                                offscreen->renderTexture(), display->backBufferTexture()};
  const GLuint oldOffscreen = offscreen->offscreenFramebuffer();
  display->releaseResources();
  EXPECT_EQ(window.windowFramebuffer(), 0u);
  EXPECT_EQ(window.windowTexture(), 0u);
  EXPECT_EQ(offscreen->uploadTexture(), 0u);
  EXPECT_EQ(display->backBufferTexture(), 0u);
  EXPECT_FALSE(gl().glIsFramebufferOES(oldFramebuffer));
  EXPECT_FALSE(gl().glIsRenderbufferOES(oldRenderbuffer));
  EXPECT_FALSE(gl().glIsFramebufferOES(oldOffscreen));
  for (GLuint name : oldTextures) EXPECT_FALSE(gl().glIsTexture(name)) << name;

  ASSERT_TRUE(display->restoreResources());
  EXPECT_NE(window.windowFramebuffer(), 0u);
  EXPECT_NE(window.windowRenderbuffer(), 0u);
  EXPECT_TRUE(gl().glIsFramebufferOES(window.windowFramebuffer()));
  EXPECT_EQ(bool(gl().glIsTexture(window.windowTexture())), display->bgraWindowStorage());
  EXPECT_TRUE(window.contentsInvalid);
  EXPECT_EQ(readWords(window, 5, 5, 1, 1)[0], 0u);
  EXPECT_EQ(readWords(*offscreen, 5, 5, 1, 1)[0], 0u);
}

// Without "ZVTextureUploadTracking" the uploaded words reach the texture
// as they were written, as BGRA or swizzled to RGBA alike, and a software
// surface sent row by row (wider than the canvas's upload) arrives whole.
TEST_F(OpenGLESDisplayContextTest, UploadsAreUnchangedWithoutTrackingInEitherForm) {
  EXPECT_FALSE(display->isTrackingEnabled());
  EXPECT_EQ(display->bgraUploads(), context()->hasBGRA());
  const std::vector<uint32_t> words = {0x10080402, 0xFFFFFFFF, 0x80402010, 0x00000000,
                                       0x1F0F0F0F, 0xFF000000, 0x20101010, 0x7F7F7F7F};
  for (bool bgra : {true, false}) {
    if (bgra && !context()->hasBGRA()) continue;
    display->setBgraUploads(bgra);
    auto canvas = makeCanvas(4, 2);
    canvas->bindAsTarget(1, nullptr);
    writePixels(*canvas, 0, 0, 4, words);
    EXPECT_EQ(readWords(*canvas, 0, 0, 4, 2), words) << bgra;
    // Rows 8 words apart: each row is its own upload.
    render::MemoryCanvas source(8, 2, 8, 4);
    auto* bits = reinterpret_cast<uint32_t*>(source.getBits());
    for (int32_t i = 0; i < 16; ++i) bits[i] = words[size_t((i % 8) % 4 + 4 * (i / 8))];
    auto copy = makeCanvas(4, 2);
    copy->bindAsTarget(1, nullptr);
    const player::SRECT left{0, 4, 0, 2};
    ASSERT_TRUE(copy->blitSurface(left, &left, &source, nullptr));
    EXPECT_EQ(readWords(*copy, 0, 0, 4, 2), words) << bgra;
  }
}

class GLFrameRecord final : public FrameSink {
 public:
  void presentFrame(render::Canvas& canvas, const player::SRECT*, int32_t count) override {
    ++frames;
    areas = count;
    locked = canvas.lockCount() > 0;
    words.clear();
    for (int32_t y = 0; y < canvas.height(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(canvas.getBits() + y * canvas.getRowBytes());
      words.insert(words.end(), row, row + canvas.width());
    }
  }
  int32_t frames = 0, areas = 0;
  bool locked = false;
  std::vector<uint32_t> words;
};

// The window's top row is the frame's first; the frame is in format-8
// words and locked while the sink has it. Every read-back road: the
// window's pixels in a BGRA texture read as BGRA (where the context has
// both extensions), in the RGBA renderbuffer read as BGRA (a context
// without BGRA textures, or a driver that refuses the window's BGRA
// texture, whose window then falls back to the renderbuffer) or read as
// RGBA and swizzled; on an odd number of
// rows so the middle one stays where it is, and presented twice (the kept
// buffers reused).
TEST_F(OpenGLESDisplayContextTest, PresentReadsTheWindowIntoTheSinkTopRowFirst) {
  const uint32_t bands[] = {0xFF0000FF, 0xFFFF0000, 0xFF204080};
  const int32_t w = 30, h = 33;
  const struct {
    bool bgraUploads, bgraReadBack, textureRefused;
  } roads[] = {{true, true, false}, {true, true, true}, {false, true, false}, {false, false, false}};
  for (const auto& road : roads) {
    if ((road.bgraUploads && !context()->hasBGRA()) || (road.bgraReadBack && !context()->hasReadBGRA())) {
      std::printf("no BGRA %s here: that read-back road is not tested\n",
                  road.bgraReadBack && !context()->hasReadBGRA() ? "read format" : "textures");
      continue;
    }
    const bool bgra = road.bgraReadBack,
               texture = road.bgraUploads && road.bgraReadBack && !road.textureRefused;
    GLFrameRecord sink;
    OpenGLESDisplayContext shown(nullptr, *context(), info, w, h, &sink, nullptr);
    shown.setBgraUploads(road.bgraUploads);
    shown.setBgraReadBack(road.bgraReadBack);
    context()->setBgraWindowTextureRefused(road.textureRefused);
    const bool restored = shown.restoreResources();
    context()->setBgraWindowTextureRefused(false);
    ASSERT_TRUE(restored) << "texture refused " << road.textureRefused;
    EXPECT_EQ(shown.mainCanvas()->windowTexture() != 0, texture) << "bgra " << bgra;
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR)) << "the refused texture's errors were taken";
    for (int32_t pass = 1; pass <= 2; ++pass) {
      ASSERT_TRUE(shown.beginRender(1));
      for (int32_t band = 0; band < 3; ++band)
        shown.mainCanvas()->fillRect(0, band * 11, w, band * 11 + 11, bands[(band + pass) % 3], nullptr);
      shown.endRender();
      const player::SRECT area{0, w, 0, h};
      shown.requestPresent(&area, 0);
      shown.present();
      EXPECT_EQ(sink.frames, pass);
      EXPECT_EQ(sink.areas, 1);
      EXPECT_TRUE(sink.locked);
      ASSERT_EQ(sink.words.size(), size_t(w * h));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; x += w - 1)
          ASSERT_EQ(sink.words[size_t(y * w + x)], bands[(y / 11 + pass) % 3])
              << "bgra " << bgra << " texture " << texture << " pass " << pass << " at " << x << "," << y;
    }
  }
}

TEST_F(OpenGLESDisplayContextTest, BeginAndEndRenderWriteTheirLines) {
  ASSERT_TRUE(display->restoreResources());
  ASSERT_TRUE(display->beginRender(2));
  display->endRender();
  EXPECT_EQ(log.starting("[GPU-BLEND]Begin render").at(0), "[GPU-BLEND]Begin render aa=2\n");
  EXPECT_EQ(log.starting("[GPU-BLEND]End render").size(), 1u);
  EXPECT_EQ(display->mainCanvas()->aaFactor, 2);
  EXPECT_EQ(display->currentTarget(), display->mainCanvas());
}

}  // namespace
}  // namespace host::test
