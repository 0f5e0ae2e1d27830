// DejaVu Sans outlines in a writer-made DefineFont3 font, placed and
// painted by the glyph renderer, against FreeType's own unhinted grey
// rendering of each glyph at the same size and pen position, by PSNR over
// a 64-pixel square.
#include <gtest/gtest.h>

#include <cmath>

#include "render/raster/tests/PaintTestSupport.h"
#include "textfields/Marigel.h"
#include "textfields/tests/DejaVuFont.h"
#include "textfields/tests/TextFieldFakes.h"

namespace text::test {
namespace {

TEST(DejaVuGlyphs, PaintedGlyphsMatchFreeTypesRendering) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const std::string chars = "agW@e";
  FontMovie movie(10, {moviewriter::defineFont2(1, dejaVuDefineFont3(face, chars), 3)});
  LockFreeHost host;
  Marigel marigel(&host, 10);
  constexpr int32_t kSide = 64, kPixels = 32;
  for (const char c : chars) {
    GlyphPlacement p;
    p.font = movie.font(1);
    p.glyph = uint8_t(c);
    p.color = 0xFF000000;
    p.fontSizeTwips = kPixels * 20;
    p.x = 200;  // 10 pixels
    p.y = 900;  // baseline at 45 pixels
    p.transform = {0.05f, 0, 0, 0.05f, 0, 0, 1, 1, 0};
    p.gridFit = 0;
    render::DensityGlyph glyph;
    CSMEntry entry;
    ASSERT_TRUE(marigel.drawGlyph(p, &glyph, &entry)) << c;
    ASSERT_NE(glyph.image.bits, nullptr) << c;
    std::vector<uint8_t> ours(size_t(kSide) * kSide);
    for (int32_t r = 0; r < glyph.image.height; ++r) {
      for (int32_t x = 0; x < glyph.image.width; ++x) {
        const int32_t px = glyph.left + x, py = glyph.top + r;
        if (px < 0 || py < 0 || px >= kSide || py >= kSide) continue;
        ours[size_t(py) * kSide + px] =
            glyph.image.bits[(glyph.image.height - 1 - r) * glyph.image.rowBytes + x];
      }
    }
    // FreeType draws at the renderer's snapped origin: movie fonts' origins
    // move half a pixel right (10.5), the baseline stays on its quarter.
    const auto* record = static_cast<const GlyphRecord*>(glyph.rendererData);
    EXPECT_FLOAT_EQ(record->x, 10.5f);
    const std::vector<uint8_t> reference =
        dejaVuRun(face, std::string(1, c), {record->x}, -record->y, kPixels, kSide, kSide);
    // Distance-field coverage against exact areas: above 30 dB for each glyph (32 to 36 measured).
    EXPECT_GT(coveragePsnr(ours, reference), 30.0) << c;
    marigel.releaseGlyph(glyph);
  }
}

// A word's glyphs in one density fill, composited by the rasterizer over a
// white canvas: the ink against FreeType's run at the renderer's origins.
TEST(DejaVuGlyphs, AWordPaintedByTheRasterizerMatchesFreeType) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const std::string word = "age";
  FontMovie movie(10, {moviewriter::defineFont2(1, dejaVuDefineFont3(face, word), 3)});
  LockFreeHost host;
  Marigel marigel(&host, 10);  // outlives the scene, whose fill gives the glyphs back
  constexpr int32_t kWidth = 96, kHeight = 64, kPixels = 32, kFactor = 4;
  render::test::Scene scene(kWidth, kHeight);
  scene.player.glyphs = &marigel;
  scene.begin(kFactor);
  scene.rect(scene.solid(255, 255, 255), 0, 0, kWidth * kFactor, kHeight * kFactor);
  render::RColor& text = scene.colours.emplace_back(&scene.context);
  text.setType(render::kFillCoverage);
  text.blend = render::kBlendTransparent;
  std::vector<double> pens;
  double baseline = 0;
  for (size_t i = 0; i < word.size(); ++i) {
    GlyphPlacement p;
    p.font = movie.font(1);
    p.glyph = uint8_t(word[i]);
    p.color = 0xFF000000;
    p.fontSizeTwips = kPixels * 20;
    p.x = float(200 + 400 * i);
    p.y = 900;
    p.transform = {0.05f, 0, 0, 0.05f, 0, 0, 1, 1, 0};
    render::DensityGlyph glyph;
    CSMEntry entry;
    ASSERT_TRUE(marigel.drawGlyph(p, &glyph, &entry));
    const auto* record = static_cast<const GlyphRecord*>(glyph.rendererData);
    pens.push_back(record->x);
    baseline = -record->y;
    text.densityInfo()->addGlyph(glyph, entry.densitySettings());
  }
  text.buildCache();
  scene.rect(&text, 0, 0, kWidth * kFactor, kHeight * kFactor);
  scene.context.paintShapes();
  const std::vector<uint8_t> reference = dejaVuRun(face, word, pens, baseline, kPixels, kWidth, kHeight);
  std::vector<uint8_t> ink(reference.size());
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) ink[size_t(y) * kWidth + x] = uint8_t(255 - (scene.at(x, y) & 0xFF));
  EXPECT_GT(coveragePsnr(ink, reference), 30.0);  // 32.8 measured
}

}  // namespace
}  // namespace text::test
