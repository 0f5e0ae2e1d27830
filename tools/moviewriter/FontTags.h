// Encoders of the font and text tags: DefineFont, DefineFont2 and 3 (with
// or without layout and kerning), DefineFontInfo and DefineFontInfo2,
// DefineFontAlignZones, DefineFont4, DefineText and DefineText2, and
// DefineEditText.
//
// Invariant: glyph offsets are relative to the offset table and written
// wide whenever a 16-bit entry could not hold them (or when asked); codes
// are written wide when a code exceeds one byte (or when asked).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/moviewriter/Shape.h"
#include "tools/moviewriter/Tag.h"

namespace moviewriter {

struct GlyphDef {
  ShapeDef outline;  // in EM-square units of 1024 (DefineFont3: 20480), fill0(1)
  uint16_t code = 0;
  int16_t advance = 0;
  Rect bounds;
};

struct KerningPair {
  uint16_t code1 = 0, code2 = 0;
  int16_t adjustment = 0;
};

struct FontDef {
  std::string name;
  bool bold = false, italic = false, shiftJis = false, smallText = false, ansi = false;
  bool wideCodes = false, wideOffsets = false;
  bool layout = false;
  uint8_t language = 0;
  int16_t ascent = 0, descent = 0, leading = 0;
  std::vector<GlyphDef> glyphs;
  std::vector<KerningPair> kerning;
};

// DefineFont: the glyph shapes alone.
Tag defineFont(uint16_t id, std::span<const ShapeDef> glyphs);
// DefineFont2 (version 2) or DefineFont3 (version 3).
Tag defineFont2(uint16_t id, const FontDef& font, int version);
// DefineFontInfo (version 1) or DefineFontInfo2 (version 2, with the
// language) for the font's name, style and codes.
Tag defineFontInfo(uint16_t id, const FontDef& font, int version);

struct GlyphZones {
  std::vector<uint32_t> entries;  // coordinate in the low, range in the high 16 bits (16-bit floats)
  uint8_t mask = 0;
};
Tag defineFontAlignZones(uint16_t id, uint8_t csmTableHint, std::span<const GlyphZones> glyphs);
Tag defineFont4(uint16_t id, uint8_t flags, std::string_view name, std::span<const uint8_t> fontData);

// One glyph of a text record: its index in the font and the advance (twips)
// to the next glyph.
struct GlyphEntry {
  uint32_t index = 0;
  int32_t advance = 0;
};

// A text record: the style fields it changes (the height is written with
// the font), then its glyphs (1 to 255).
struct TextRecord {
  std::optional<uint16_t> fontId;
  uint16_t height = 0;  // twips
  std::optional<Rgba> color;
  std::optional<int16_t> x, y;
  std::vector<GlyphEntry> glyphs;
};

struct TextDef {
  Rect bounds;
  Matrix matrix;
  std::vector<TextRecord> records;
  // The entry widths: by default the fewest bits that hold every index
  // (unsigned) and every advance (signed). A width above 32 is written as
  // the width byte alone, without records: a broken text for a reader's tests.
  std::optional<uint8_t> glyphBits, advanceBits;
};

// DefineText (version 1, RGB colours) or DefineText2 (version 2, RGBA).
Tag defineText(uint16_t id, const TextDef& text, int version);
// The same without text records.
Tag defineText(uint16_t id, const Rect& bounds, const Matrix& matrix, int version);

// The layout block of a DefineEditText: alignment (0 left, 1 right,
// 2 center, 3 justify) and twips.
struct EditTextLayout {
  uint8_t align = 0;
  uint16_t leftMargin = 0;
  uint16_t rightMargin = 0;
  int16_t indent = 0;
  int16_t leading = 0;
};

struct EditTextDef {
  Rect bounds;
  bool useOutlines = false;
  uint16_t fontId = 0;  // 0: no font
  uint16_t height = 240;
  std::string variableName;
  std::string text;  // empty: no initial text
  // The flag word's other bits (0x0008 read-only, 0x0010 password, 0x0020
  // multiline, 0x0040 word wrap, 0x0200 HTML, 0x0400 was static, 0x0800
  // border, 0x1000 not selectable, 0x4000 auto-size); the bits of the
  // fields present are set from them.
  uint16_t flags = 0;
  std::optional<Rgba> color = std::nullopt;
  std::optional<uint16_t> maxChars = std::nullopt;
  std::optional<EditTextLayout> layout = std::nullopt;
};
Tag defineEditText(uint16_t id, const EditTextDef& field);

}  // namespace moviewriter
