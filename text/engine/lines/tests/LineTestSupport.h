// What the line tests share: a paragraph analysed with a justifier whose
// characters are then turned into glyphs measured by hand, so widths,
// breaks and spacing can be worked out on paper; and lines of glyphs of an
// installed font at their natural advances.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "text/engine/core/FixedPoint.h"
#include "text/engine/font/tests/FontTestSupport.h"
#include "text/engine/layout/tests/LayoutTestSupport.h"
#include "text/engine/lines/LineComposer.h"
#include "text/engine/lines/LineProgram.h"

namespace cts::testing {

inline constexpr int32_t kEm = 2048;  // the font size of every measured line

struct MeasuredLine : TestBuffer {
  // advance answers each code point's advance; letters are 1000 wide and
  // spaces 500 unless it says otherwise.
  MeasuredLine(const std::u16string& text, const Justifier* justifier, uint32_t paragraphLevel = 0,
               const std::function<int32_t(uint32_t)>& advance = nullptr) {
    append(text, 0);
    analyseParagraph(*buffer, 0, buffer->count, paragraphLevel);
    findBreakOpportunities(*buffer, 0, buffer->count, justifier);
    for (int64_t i = 0; i < buffer->count; ++i) {
      RunEntry& e = buffer->entries[i];
      const uint32_t c = e.code;
      setKind(*buffer, i, kGlyphEntry);
      e.fontSize = kEm;
      e.advance = advance ? advance(c) : (c == ' ' ? 500 : 1000);
      e.trailingEdge = e.advance;
    }
  }
  int64_t compose(int32_t width, const Justifier* justifier, LineResult& result, int64_t start = 0,
                  bool fitSomething = false, const TabStops* stops = nullptr, uint32_t baseLevel = 0) {
    return composeLine(*buffer, start, buffer->count, baseLevel, width, fitSomething, justifier, stops,
                       result);
  }
  uint32_t justificationClass(int64_t i) const { return entryField(*buffer, i, kJustificationClassField); }
  int32_t before(int64_t i) const { return attributes(*buffer, i).justificationBefore; }
  int32_t after(int64_t i) const { return buffer->entries[i].justificationAfter; }
  // Advances and spacing of begin..end-1.
  int32_t shownWidth(int64_t begin, int64_t end) const {
    int32_t total = 0;
    for (int64_t i = begin; i < end; ++i) total += before(i) + buffer->entries[i].advance + after(i);
    return total;
  }
};

// An installed font, opened once a test binary.
inline ZVS_FCM_Font_* font(const std::string& path) {
  static std::map<std::string, std::unique_ptr<test::OpenFont>> fonts;
  auto& slot = fonts[path];
  if (slot == nullptr) slot = std::make_unique<test::OpenFont>(test::readFile(path));
  EXPECT_NE(slot->font, nullptr) << path;
  return slot->font;
}
inline ZVS_FCM_Font_* dejaVu() { return font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }
inline ZVS_FCM_Font_* hebrew() { return font("/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf"); }
inline uint32_t glyphOf(ZVS_FCM_Font_* f, uint32_t c) {
  Status status = 0;
  return FCM_GetGlyphForChar(status, f, c);
}

inline constexpr int32_t kGlyphLineSize = 20 * kLayoutUnitsPerPixel;

// Glyphs of one font at their natural advances, each its own cluster.
struct GlyphLine : TestBuffer {
  explicit GlyphLine(const std::u16string& text, ZVS_FCM_Font_* f = dejaVu()) {
    append(text, 0);
    analyseParagraph(*buffer, 0, buffer->count, 0);
    for (int64_t i = 0; i < buffer->count; ++i) {
      RunEntry& e = buffer->entries[i];
      const uint32_t glyph = glyphOf(f, e.code);
      setKind(*buffer, i, kGlyphEntry);
      e.code = glyph;
      e.font = f;
      e.fontSize = kGlyphLineSize;
      e.advance = e.trailingEdge = glyphStep(f, glyph, kGlyphLineSize, 0).advance;
    }
  }
  int32_t advance(int64_t i) const { return buffer->entries[i].advance; }
};

}  // namespace cts::testing
