// Embedded text in a DefineFont3 font of DejaVu Sans outlines against
// FreeType reading the same font: the measured advances against FreeType's
// unhinted advances, and a run drawn by the rasterizer into a memory canvas
// against FreeType's rendering of the same outlines at the same pens.
#include <gtest/gtest.h>

#include <cstdlib>

#include "render/raster/tests/PaintTestSupport.h"
#include "textfields/tests/DejaVuFont.h"
#include "textfields/tests/TextFieldFakes.h"

namespace text::test {
namespace {

using player::SRGB;

constexpr const char* kRun = "Plumo wax, jive";

struct DejaVuField {
  explicit DejaVuField(render::RasterPlayer& player)
      : owner(player), movie(10, {moviewriter::defineFont2(1, dejaVuDefineFont3(face, kRun), 3)}) {
    owner.version = 10;
    owner.thread = &movie.movie;
    device.owner = &owner;
  }
  void select(int32_t pixels) {
    format.setAll("DejaVu Sans", -20 * pixels, 0, SRGB::fromWord(0xFF000000u), 10);
    format.applyToDevice(&device, 10);
    device.beginDraw(nullptr);
  }
  text::testing::DejaVuFace face;
  FakeOwner owner;
  FontMovie movie;
  ZVEDevice device;
  ZVECharFormat format;
};

TEST(DejaVuText, AdvancesMatchFreeTypesUnhintedAdvances) {
  render::test::TestPlayer player{10};
  DejaVuField field(player);
  ASSERT_NE(field.face.face(), nullptr);
  for (int32_t pixels : {12, 16, 48}) {
    field.select(pixels);
    double sum = 0;
    for (const char* c = kRun; *c; ++c) {
      const EChar one[] = {{char16_t(*c), 0, 0}};
      const double measured = measureText(&field.device, one, 1, nullptr, nullptr, nullptr, 0);
      const double reference = dejaVuAdvanceTwips(field.face, *c, pixels);
      // The integer measurement drops the fraction of a twip.
      EXPECT_LE(measured, reference + 1e-9) << *c << " at " << pixels;
      EXPECT_GT(measured, reference - 1) << *c << " at " << pixels;
      sum += measured;
    }
    const std::vector<EChar> chars = charsOf(std::u16string(kRun, kRun + std::strlen(kRun)));
    EXPECT_EQ(measureText(&field.device, chars, int32_t(chars.size()), nullptr, nullptr, nullptr, 0), sum);
    field.device.endDraw();
  }
}

TEST(DejaVuText, ADrawnRunMatchesFreeTypesRendering) {
  constexpr int32_t kWidth = 400, kHeight = 64, kPixels = 40, kFactor = 4;
  render::test::Scene scene(kWidth, kHeight);
  scene.begin(kFactor);
  DejaVuField field(scene.player);
  ASSERT_NE(field.face.face(), nullptr);
  field.owner.context = &scene.context;
  // Twips to sub-pixels: 20 twips a pixel, 4 sub-pixels a pixel.
  player::matrixSetFromDoubles(&field.owner.matrix, kFactor / 20.0, 0, 0, kFactor / 20.0, 0, 0);
  field.select(kPixels);
  const int32_t x = 200, baseline = 1000;  // twips
  const std::string text = kRun;
  const std::vector<EChar> chars = charsOf(std::u16string(text.begin(), text.end()));
  drawText(&field.device, x, baseline, chars.data(), int32_t(chars.size()), SRGB::fromWord(0xFF000000u),
           nullptr, nullptr);
  ASSERT_NE(field.owner.edges, nullptr);
  scene.context.addShape(field.owner.edges, field.owner.fills, nullptr, nullptr);
  scene.context.paintShapes();

  // The pens the device advanced by: whole twips of each glyph's advance.
  std::vector<double> pens;
  int32_t pen = x;
  for (char c : text) {
    pens.push_back(pen / 20.0);
    const EChar one[] = {{char16_t(c), 0, 0}};
    pen += int32_t(measureText(&field.device, one, 1, nullptr, nullptr, nullptr, 0));
  }
  const std::vector<uint8_t> reference =
      dejaVuRun(field.face, text, pens, baseline / 20.0, kPixels, kWidth, kHeight);
  int32_t worst = 0;
  double difference = 0, inked = 0, ours = 0, theirs = 0;
  for (int32_t py = 0; py < kHeight; ++py) {
    for (int32_t px = 0; px < kWidth; ++px) {
      const int32_t a = int32_t(scene.at(px, py) >> 24), b = reference[size_t(py) * kWidth + px];
      if (a == 0 && b == 0) continue;
      worst = std::max(worst, std::abs(a - b));
      difference += std::abs(a - b);
      inked += 1;
      ours += a;
      theirs += b;
    }
  }
  ASSERT_GT(inked, 500);
  // 4 x 4 samples a pixel against exact areas, and outline points on the
  // quarter-pixel grid: edge pixels differ by a few samples, the ink overall
  // by well under a percent.
  EXPECT_LE(worst, 112);
  EXPECT_LT(difference / inked, 12);
  EXPECT_NEAR(ours / theirs, 1.0, 0.01);
}

}  // namespace
}  // namespace text::test
