// The native editor as the stage shows it: the insertion point a pixel
// wide in the text's colour over the line's height where the caret is,
// the selection filled behind its text (no insertion point then), and a
// long wrapped paragraph laid out at a cost of its length, not of its
// length times its lines (counted in characters the device lays out).
#include "host/fonts/NativeEditorView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/display/ZVStageViewController.h"
#include "host/shell/RunLoop.h"
#include "render/raster/Canvas.h"

namespace host::test {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr int32_t kWidth = 240, kHeight = 60;
// The text starts 2 pixels inside the field.
constexpr int32_t kTextX = 12, kTextY = 12;

struct OneField final : EditFieldAccess {
  Field focusedField() override { return field; }
  ViewRect globalRect(const player::SRECT&) override { return field.rect; }
  bool setTextAndDispatchEvents(std::string_view, TextRange, bool) override { return true; }
  void setFieldSelection(TextRange) override {}
  void setEditorShown(bool) override {}
  void returnKey() override {}
  Field field;
};

class NativeEditorViewTest : public ::testing::Test {
 protected:
  // The field at (10, 10) of the size, in Arial of 20 pixels, black.
  void bind(const std::string& text, float width, float height, bool wrap) {
    field.field.found = true;
    field.field.multiline = wrap;
    field.field.text = text;
    field.field.rect = {10, 10, width, height};
    field.field.look.field = field.field.rect;
    field.field.look.family = "Arial";
    field.field.look.pixelSize = 20;
    field.field.look.color = kBlack;
    field.field.look.wordWrap = wrap;
    editor.onFocusEditText(true);
    editor.keyboardDidShow();
  }
  // The editor drawn on a clear canvas of the size; its words, rows top down.
  std::vector<uint32_t> draw(int32_t width, int32_t height) {
    render::MemoryCanvas canvas(width, height, 8, 4);
    view.drawOver(canvas, {0, width, 0, height});
    const auto* words = reinterpret_cast<const uint32_t*>(canvas.getBits());
    return {words, words + size_t(width) * size_t(height)};
  }
  // "abcd" in a single-line field 200 x 40 with the selection, drawn.
  std::vector<uint32_t> drawAbcd(TextRange selection) {
    if (!editor.editor().bound) bind("abcd", 200, 40, false);
    editor.selectRange(selection);
    return draw(kWidth, kHeight);
  }
  // The width of the start of a line as the editor's device measures it,
  // and the line's ascent and descent.
  int32_t widthOf(const std::u16string& text, int32_t* ascent, int32_t* descent) {
    ZVECharFormat format;
    format.setAll("Arial", -400, 0, player::SRGB::fromWord(kBlack), 10);
    measuring.select(format, 10);
    int32_t size = 0;
    measuring.platformFontMetrics(ascent, descent, &size);
    std::vector<text::EChar> chars;
    for (const char16_t c : text) chars.push_back({c, 0, 0});
    return chars.empty() ? 0
                         : measuring.measureTextPlatform(chars.data(), int32_t(chars.size()), 10, nullptr);
  }

  DeviceFontService fonts;
  ZVEDevice measuring{&fonts};
  ZVEDevice* device = nullptr;
  shell::VirtualRunLoopClock clock;
  shell::RunLoop loop{clock};
  ZVStageViewController stageView{loop};
  OneField field;
  TextEditController editor{field, stageView};
  NativeEditorView view{editor, [this] {
                          auto made = std::make_unique<ZVEDevice>(&fonts);
                          device = made.get();
                          return made;
                        }()};
};

TEST_F(NativeEditorViewTest, TheInsertionPointShowsWhereTheCaretIs) {
  const std::vector<uint32_t> pixels = drawAbcd({2, 0});
  int32_t ascent = 0, descent = 0;
  const int32_t caretX = kTextX + widthOf(u"ab", &ascent, &descent);
  ASSERT_GT(ascent + descent, 10);
  for (int32_t y = kTextY; y < kTextY + ascent + descent; ++y)
    EXPECT_EQ(pixels[size_t(y * kWidth + caretX)], kBlack) << "row " << y;
  EXPECT_EQ(pixels[size_t((kTextY + ascent + descent) * kWidth + caretX)], 0u)
      << "the caret ends with the line";
  // At the end of the text the caret stands after its last character.
  const std::vector<uint32_t> atEnd = drawAbcd({4, 0});
  const int32_t endX = kTextX + widthOf(u"abcd", &ascent, &descent);
  EXPECT_EQ(atEnd[size_t(kTextY * kWidth + endX)], kBlack);
  EXPECT_EQ(atEnd[size_t(kTextY * kWidth + caretX)], 0u) << "one insertion point only";
}

TEST_F(NativeEditorViewTest, TheSelectionIsFilledBehindItsText) {
  const std::vector<uint32_t> pixels = drawAbcd({1, 2});
  int32_t ascent = 0, descent = 0;
  const int32_t left = kTextX + widthOf(u"a", &ascent, &descent);
  const int32_t right = kTextX + widthOf(u"abc", &ascent, &descent) - 1;
  // The line's top row holds no ink: only the fill.
  for (int32_t x = left; x <= right; ++x)
    EXPECT_EQ(pixels[size_t(kTextY * kWidth + x)], NativeEditorView::kSelectionColor) << "column " << x;
  EXPECT_EQ(pixels[size_t(kTextY * kWidth + left - 1)], 0u);
  EXPECT_EQ(pixels[size_t(kTextY * kWidth + right + 1)], 0u);
  // The selected text is still shown, over the fill.
  int32_t inked = 0;
  for (int32_t y = kTextY; y < kTextY + ascent + descent; ++y)
    for (int32_t x = left; x <= right; ++x)
      inked += pixels[size_t(y * kWidth + x)] != NativeEditorView::kSelectionColor;
  EXPECT_GT(inked, 20);
}

TEST_F(NativeEditorViewTest, AWrappedParagraphIsLaidOutInOnePass) {
  std::string text;
  for (int32_t i = 0; i < 300; ++i) text += "abc ";
  constexpr int32_t kTallHeight = 2400;
  bind(text, 200, kTallHeight - 20, true);
  editor.selectRange({uint32_t(text.size()), 0});
  const std::vector<uint32_t> pixels = draw(kWidth, kTallHeight);
  // Each line's text is walked to measure where it breaks (up to a
  // character past it) and again to draw it.
  EXPECT_LE(device->charactersLaidOut(), int64_t(text.size()) * 3);
  // Every line was drawn: the last one, with the caret, lies far down.
  int32_t ascent = 0, descent = 0;
  widthOf(u"", &ascent, &descent);
  int32_t lowestInk = 0;
  for (int32_t y = 0; y < kTallHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      if (pixels[size_t(y * kWidth + x)]) lowestInk = y;
  const int32_t wordsALine = int32_t(std::floor(196.0 / widthOf(u"abc ", &ascent, &descent)));
  const int32_t lines = (300 + wordsALine - 1) / wordsALine;
  EXPECT_NEAR(lowestInk, kTextY + lines * (ascent + descent) - 1, ascent + descent);
}

}  // namespace
}  // namespace host::test
