// Static text of DejaVu Sans glyphs in a writer-made DefineFont3 font,
// marked for the anti-aliased glyph renderer by its CSM text settings and
// played through the headless player: the ink of the frame against
// FreeType's own grey rendering of the word at the same size and pen
// positions, by PSNR. Without the settings the text draws as shapes, so the
// two frames differ: the glyph renderer drew the first.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "render/raster/Canvas.h"
#include "textfields/tests/DejaVuFont.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/Tag.h"

namespace player::test {
namespace {

constexpr int32_t kWidth = 128, kHeight = 64, kPixels = 32, kPenStep = 40;
const std::string kWord = "age";

// CSM text settings of a text character: advanced anti-aliasing, no grid fit, thickness and sharpness 0.
moviewriter::Tag csmTextSettings(uint16_t textId) {
  return moviewriter::Tag{
      74, {uint8_t(textId), uint8_t(textId >> 8), uint8_t(1 << 6), 0, 0, 0, 0, 0, 0, 0, 0, 0}};
}

std::vector<uint8_t> wordMovie(const text::testing::DejaVuFace& face, bool advanced) {
  moviewriter::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 12.0);
  m.add(moviewriter::Tag{9, {255, 255, 255}});
  m.add(moviewriter::defineFont2(1, text::test::dejaVuDefineFont3(face, kWord), 3));
  // The font's glyphs are sorted by code: a 0, e 1, g 2.
  moviewriter::TextRecord record;
  record.fontId = 1;
  record.height = kPixels * 20;
  record.color = moviewriter::Rgba{0, 0, 0, 255};
  record.x = 200;  // 10 pixels
  record.y = 900;  // the baseline at 45 pixels
  for (const uint32_t index : {0u, 2u, 1u}) record.glyphs.push_back({index, kPenStep * 20});
  moviewriter::TextDef text;
  text.bounds = {0, kWidth * 20, 0, kHeight * 20};
  text.records = {record};
  m.add(moviewriter::defineText(2, text, 2));
  if (advanced) m.add(csmTextSettings(2));
  m.frame().place(1, 2);
  m.showFrame();
  return m.fws();
}

std::vector<uint32_t> playedFrame(const std::vector<uint8_t>& movie) {
  HeadlessPlayer played(false);
  std::string error;
  EXPECT_TRUE(played.load(movie, &error)) << error;
  EXPECT_TRUE(played.playFrame());
  return played.redrawnFrame();
}

TEST(DejaVuTextPlay, GlyphRendererTextMatchesFreeType) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const std::vector<uint32_t> frame = playedFrame(wordMovie(face, true));
  ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
  const std::vector<uint32_t> shapes = playedFrame(wordMovie(face, false));
  EXPECT_NE(frame, shapes);

  std::vector<uint8_t> ink(frame.size());
  for (size_t i = 0; i < frame.size(); ++i) ink[i] = uint8_t(255 - (frame[i] & 0xFF));
  // A movie font's origin moves half a pixel right; the baseline stays on its quarter pixel.
  std::vector<double> pens;
  for (size_t i = 0; i < kWord.size(); ++i) pens.push_back(10.5 + kPenStep * double(i));
  const std::vector<uint8_t> reference =
      text::test::dejaVuRun(face, kWord, pens, 45.0, kPixels, kWidth, kHeight);
  EXPECT_GT(text::test::coveragePsnr(ink, reference), 30.0);  // 34.0 measured (the same word as shapes: 23.9)
}

}  // namespace
}  // namespace player::test
