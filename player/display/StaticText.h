// The glyphs of static text objects (DefineText, DefineText2): the walk
// over their glyph records, their characters as UTF-16 text, the glyph
// cells of fonts with layout data, and the per-glyph selection record that
// text snapshots write and the highlight draws.
//
// Invariant: every read of a glyph record goes through the bounded movie
// reader over the character body; a walk whose position runs more than 3
// bytes past the body's end stops and fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "player/display/DisplayRoles.h"
#include "render/geometry/Geometry.h"

namespace player {

class SObject;
struct CharacterDefinition;

// One glyph as the walk hands it over.
struct StaticGlyph {
  SObject* text;
  CharacterDefinition* font;
  uint32_t color;         // 0xAARRGGBB
  int32_t glyph;          // index in the font
  int32_t index;          // running index within the object
  int32_t indexInRecord;  // from 0 at every text record
  int32_t height;         // twips
  int32_t advance;        // twips
  MATRIX matrix;          // glyph space (font units) to the walk's space
  uint8_t selected;
};

// The callback answers false to end the walk.
using StaticGlyphVisitor = std::function<bool(const StaticGlyph&)>;

// The glyph-selection record of a static text object.
struct GlyphSelection final : DisplayPart {
  static constexpr uint32_t kDefaultColor = 0xFFFFFF00;  // opaque yellow
  uint32_t color = kDefaultColor;
  int32_t glyphCount = 0;
  std::vector<uint8_t> selected;
  int32_t selectedCount = 0;
};

// The glyph's cell in font units, (0, advance, -ascent, descent), from the
// layout data of a DefineFont2 or DefineFont3 font; false without one.
bool glyphCell(const SObject* text, const CharacterDefinition* font, int32_t glyph, SRECT* out);

// Walks the glyphs of a static text object under m (none: the object's
// matrix); false when the walk could not complete.
bool walkStaticGlyphs(SObject* text, const MATRIX* m, const StaticGlyphVisitor& visit);

// The characters of glyphs first ... last (clamped to the glyph count),
// separator between records that start a new line; false on failure.
bool staticTextRange(SObject* text, int32_t first, int32_t last, const std::u16string* separator,
                     std::u16string* out, bool* lineBreak);

// The selection record (made when needed); false for anything but static text.
GlyphSelection* ensureTextSelection(SObject* text, int32_t glyphCount);
bool isGlyphSelected(const SObject* text, int32_t first, int32_t last);
void setGlyphsSelected(SObject* text, int32_t glyphCount, int32_t first, int32_t last, uint8_t selected);
void setSelectionColor(SObject* text, int32_t glyphCount, uint32_t color);
void clearTextSelection(SObject* text);
// Adds the cells of the selected glyphs, grown by 32 twips, under m.
void addSelectedGlyphBounds(SObject* text, const MATRIX& m, SRECT* out);

}  // namespace player
