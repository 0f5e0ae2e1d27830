// Texture-upload tracking with "ZVTextureUploadTracking" on: uploads reach
// the texture tinted (the caller's pixels stay), every texture has a record
// that an upload or a draw into it touches and presentations age, clear
// colours are quantised, 3D quads keep NEAREST; with tracking off nothing
// is recorded.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/display/tests/GLTestSupport.h"

namespace host::test {
namespace {

class GLInstrumentationTest : public GLFixture {
 protected:
  void SetUp() override {
    info.set(GLInstrumentable::kTrackingKey, shell::PlistValue::boolean(true));
    GLFixture::SetUp();
  }
};

TEST_F(GLInstrumentationTest, UploadsAreTintedInACopy) {
  ASSERT_TRUE(display->isTrackingEnabled());
  const std::vector<uint32_t> words = {0x80402010, 0x1F0F0F0F, 0xFFFFFFFF, 0x20101010};
  // T[a][v] = ((255 v / a) >> 2) | 1 for each colour channel, less 0x400000.
  const std::vector<uint32_t> tinted = {0xFFDF0F07, 0x00000000, 0xFFFF3F3F, 0xFFDF1F1F};
  for (bool bgra : {true, false}) {
    if (bgra && !context()->hasBGRA()) continue;
    display->setBgraUploads(bgra);
    auto canvas = makeCanvas(2, 2);
    render::MemoryCanvas source(2, 2, 8, 4);
    std::copy(words.begin(), words.end(), reinterpret_cast<uint32_t*>(source.getBits()));
    canvas->bindAsTarget(1, nullptr);
    const player::SRECT whole{0, 2, 0, 2};
    ASSERT_TRUE(canvas->blitSurface(whole, &whole, &source, nullptr));
    EXPECT_EQ(readWords(*canvas, 0, 0, 2, 2), tinted) << bgra;
    EXPECT_EQ(std::vector<uint32_t>(reinterpret_cast<uint32_t*>(source.getBits()),
                                    reinterpret_cast<uint32_t*>(source.getBits()) + 4),
              words);
  }
}

TEST_F(GLInstrumentationTest, RecordsAreTouchedByUploadsAndDrawsAndAgedByPresentations) {
  GLInstrumentation& tracker = display->instrumentation();
  auto canvas = makeCanvas(20, 10);
  const GLInstrumentation::TextureRecord* upload = tracker.record(canvas->uploadTexture());
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->age, 4);
  EXPECT_EQ(upload->width, 32);
  EXPECT_EQ(upload->height, 16);
  const GLInstrumentation::TextureRecord* target = tracker.record(canvas->renderTexture());
  ASSERT_TRUE(target);
  EXPECT_EQ(target->framebuffer, canvas->offscreenFramebuffer());

  // The upload touches its rectangle; drawing it into the canvas touches
  // all of the canvas's colour texture.
  canvas->bindAsTarget(1, nullptr);
  writePixels(*canvas, 3, 4, 2, {0xFF0000FF, 0xFF00FF00});
  upload = tracker.record(canvas->uploadTexture());
  EXPECT_EQ(upload->age, 0);
  EXPECT_EQ(upload->touched.xmin, 3);
  EXPECT_EQ(upload->touched.xmax, 5);
  EXPECT_EQ(upload->touched.ymin, 4);
  EXPECT_EQ(upload->touched.ymax, 5);
  target = tracker.record(canvas->renderTexture());
  EXPECT_EQ(target->age, 0);
  EXPECT_EQ(target->touched.xmax, 32);
  EXPECT_EQ(target->touched.ymax, 16);

  // Each presentation over a long time ages every record one step, to 4.
  tracker.present(1000.0);
  for (int32_t step = 1; step <= 5; ++step) {
    tracker.present(1000.0 + step * 10.0);
    EXPECT_EQ(tracker.record(canvas->uploadTexture())->age, std::min(step, 4)) << step;
  }
  const GLuint name = canvas->uploadTexture();
  canvas->release();
  EXPECT_FALSE(tracker.record(name));
}

TEST_F(GLInstrumentationTest, ClearColoursAreQuantised) {
  EXPECT_FLOAT_EQ(GLInstrumentation::trackedChannel(129.0f / 255), 128.0f / 255);
  EXPECT_FLOAT_EQ(GLInstrumentation::trackedChannel(1.0f), 254.0f / 255);
  EXPECT_EQ(GLInstrumentation::trackedAlpha(0.2f), 1.0f);
  EXPECT_EQ(GLInstrumentation::trackedAlpha(0.1f), 0.0f);
  auto canvas = makeCanvas(4, 4);
  canvas->bindAsTarget(1, nullptr);
  canvas->clear({0, 4, 0, 4}, 0x40818181);
  EXPECT_EQ(readWords(*canvas, 1, 1, 1, 1)[0], 0xFF808080u);
}

TEST_F(GLInstrumentationTest, ThreeDQuadsKeepNearestWhileTracking) {
  auto target = makeCanvas(32, 32);
  auto source = makeCanvas(8, 8);
  target->bindAsTarget(1, nullptr);
  Quad3D quad{};
  quad.modelView[0] = quad.modelView[5] = 0.9f;  // scaled: LINEAR without tracking
  quad.modelView[1] = 0.1f;
  quad.modelView[10] = quad.modelView[15] = 1;
  for (int i : {0, 5, 10, 15}) quad.projection[i] = 1;
  quad.focalLength = 500;
  quad.bounds = {0, 8, 0, 8};
  quad.sourceWidth = quad.sourceHeight = 8;
  quad.source = source.get();
  ASSERT_TRUE(target->drawQuad3D(quad, nullptr));
  ASSERT_FALSE(log.starting("[GPU-BLEND]Drawing 3D Quad").empty());
  EXPECT_NE(log.starting("[GPU-BLEND]Drawing 3D Quad").back().find("filter=NEAREST"), std::string::npos);
}

using GLUntrackedTest = GLFixture;

TEST_F(GLUntrackedTest, NothingIsRecordedWithoutTracking) {
  auto canvas = makeCanvas(4, 4);
  canvas->bindAsTarget(1, nullptr);
  writePixels(*canvas, 0, 0, 1, {0xFF112233});
  EXPECT_FALSE(display->instrumentation().tracking());
  EXPECT_FALSE(display->instrumentation().record(canvas->uploadTexture()));
  EXPECT_EQ(readWords(*canvas, 0, 0, 1, 1)[0], 0xFF112233u);
}

}  // namespace
}  // namespace host::test
