// A classic movie of version 8 whose text field draws in an embedded font
// (a writer-made DefineFont3 of DejaVu Sans glyphs, the field's outlines
// flag set), played by the headless host player: the frame's ink is held
// against FreeType's own grey rendering of the same glyphs at the pen
// positions the font's advances give, by PSNR. The placed field reads its
// movie's version, not the player's default. An HTML field of a link,
// not selectable, is the hit target only over its linked text, and its
// caret stands on the stage where its first glyph begins. A field partly
// off the stage builds only the lines of the part in view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "render/raster/Canvas.h"
#include "text/fields/RichEdit.h"
#include "text/fields/tests/DejaVuFont.h"
#include "tools/moviewriter/Movie.h"

namespace {

namespace mw = moviewriter;

constexpr int32_t kWidth = 200, kHeight = 80, kPixels = 32;
constexpr int32_t kFieldX = 10, kFieldY = 8;  // pixels
constexpr int32_t kGutter = 40;               // twips between the field's edge and its text
constexpr int32_t kVersion = 8;
const std::string kWord = "page";

std::vector<uint8_t> fieldMovie(const mw::FontDef& font, bool outlines, uint16_t flags = 0x08,
                                const std::string& text = kWord, int32_t fieldY = kFieldY) {
  mw::Movie m(kVersion, {0, kWidth * 20, 0, kHeight * 20}, 12.0);
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  m.add(mw::defineFont2(1, font, 3));
  mw::EditTextDef field;
  field.bounds = {0, 180 * 20, 0, 60 * 20};
  field.useOutlines = outlines;
  field.fontId = 1;
  field.height = kPixels * 20;
  field.text = text;
  field.flags = flags;
  field.color = mw::Rgba{0, 0, 0, 255};
  m.add(mw::defineEditText(2, field));
  m.frame().place(1, 2).at(kFieldX * 20, fieldY * 20);
  m.showFrame();
  return m.fws();
}

// The pen of each character in pixels: the field's corner, its gutter,
// then the font's advances scaled to the height in whole twips.
std::vector<double> penPixels(const mw::FontDef& font) {
  std::vector<double> pens;
  int32_t twips = kFieldX * 20 + kGutter;
  for (char c : kWord) {
    pens.push_back(twips / 20.0);
    for (const mw::GlyphDef& glyph : font.glyphs) {
      if (glyph.code == uint8_t(c)) twips += kPixels * 20 * glyph.advance / text::test::kDefineFont3Em;
    }
  }
  return pens;
}

struct PlayedField {
  std::vector<uint32_t> frame;
  int32_t version = 0;
  player::SRECT clipBounds{};
};

PlayedField playField(const std::vector<uint8_t>& movie) {
  player::test::HeadlessPlayer played(false);
  std::string error;
  PlayedField out;
  EXPECT_TRUE(played.load(movie, &error)) << error;
  EXPECT_TRUE(played.playFrame());
  EXPECT_FALSE(played.quit());
  played.inspectStage([&](player::DisplayList& list) {
    for (player::SObject* node = list.root()->firstChild(); node; node = node->nextSibling()) {
      if (text::RichEdit* field = node->props().textEditor) {
        out.version = field->movieVersion();
        out.clipBounds = field->clipBounds;
      }
    }
  });
  out.frame = played.redrawnFrame();
  return out;
}

TEST(TextEmbeddedPlay, AnEmbeddedFontFieldDrawsItsGlyphOutlinesAsFreeTypeDoes) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const mw::FontDef font = text::test::dejaVuDefineFont3(face, kWord);
  const PlayedField played = playField(fieldMovie(font, true));
  EXPECT_EQ(played.version, kVersion);
  ASSERT_EQ(played.frame.size(), size_t(kWidth) * kHeight);

  std::vector<uint8_t> ink(played.frame.size());
  int32_t inked = 0;
  for (size_t i = 0; i < ink.size(); ++i) {
    ink[i] = uint8_t(255 - (played.frame[i] & 0xFF));
    inked += ink[i] > 128;
  }
  EXPECT_GT(inked, 200) << "the field drew its glyphs";
  const double ascent = double(kPixels * 20 * font.ascent / text::test::kDefineFont3Em);
  const double baseline = (kFieldY * 20 + kGutter + ascent) / 20.0;
  const std::vector<uint8_t> reference =
      text::test::dejaVuRun(face, kWord, penPixels(font), baseline, kPixels, kWidth, kHeight);
  EXPECT_GT(text::test::coveragePsnr(ink, reference), 30.0);  // 33.7 measured
}

TEST(TextEmbeddedPlay, AFieldPartlyBelowTheStageBuildsTheLinesOfItsVisiblePart) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const mw::FontDef font = text::test::dejaVuDefineFont3(face, kWord);
  // The field's 60 pixels from 50 down: 30 of them on the stage.
  constexpr int32_t kLowY = 50;
  const PlayedField played = playField(fieldMovie(font, true, 0x08, kWord, kLowY));
  const player::SRECT clip = played.clipBounds;
  ASSERT_FALSE(player::rectIsEmpty(clip));
  EXPECT_NEAR(clip.ymin, kGutter, 20) << "from the text's top";
  EXPECT_NEAR(clip.ymax, (kHeight - kLowY) * 20, 20) << "to the stage's bottom, in the field's twips";
  EXPECT_NEAR(clip.xmin, kGutter, 20);
  EXPECT_NEAR(clip.xmax, 180 * 20 - kGutter, 20);
  // Its one line is in view and drawn.
  int32_t inked = 0;
  for (uint32_t pixel : played.frame) inked += (pixel & 0xFF) < 128;
  EXPECT_GT(inked, 200);
}

TEST(TextEmbeddedPlay, ALinkIsHitOverItsTextAndTheCaretStandsWhereTheTextBegins) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const mw::FontDef font = text::test::dejaVuDefineFont3(face, kWord);
  constexpr uint16_t kReadOnly = 0x08, kNotSelectable = 0x1000, kHtml = 0x200;
  player::test::HeadlessPlayer played(false);
  std::string error;
  ASSERT_TRUE(played.load(fieldMovie(font, true, kReadOnly | kNotSelectable | kHtml,
                                     "<a href=\"http://plumo.test/\">" + kWord + "</a>"),
                          &error))
      << error;
  ASSERT_TRUE(played.playFrame());
  const std::vector<double> pens = penPixels(font);
  const int32_t middleY = kFieldY + 2 + kPixels / 2;
  played.inspectStage([&](player::DisplayList& list) {
    player::SObject* node = list.root()->firstChild();
    ASSERT_NE(node, nullptr);
    text::RichEdit* field = node->props().textEditor;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(list.hitTest(int32_t(pens[1]) + 2, middleY, 0), node) << "over the link";
    EXPECT_EQ(list.hitTest(int32_t(pens.back()) + 40, middleY, 0), nullptr) << "past the link";

    // The caret before the first character, from the text's top down
    // the line's ascent and descent, in stage twips.
    player::SRECT caret;
    ASSERT_TRUE(field->caretStageBounds(&caret));
    EXPECT_NEAR(caret.xmin, kFieldX * 20 + kGutter, 20);
    EXPECT_NEAR(caret.ymin, kFieldY * 20 + kGutter, 20);
    const int32_t lineHeight = kPixels * 20 * (font.ascent + font.descent) / text::test::kDefineFont3Em;
    EXPECT_NEAR(caret.ymax - caret.ymin, lineHeight, 40);

    // The scroll was reported when the field was laid out; a check
    // without a change reports nothing.
    field->checkScroll();
    EXPECT_FALSE(field->checkScroll());
  });
}

}  // namespace
