// Glyph outlines of movie fonts for the anti-aliased glyph renderer: the
// font identity hash that keys the renderer's caches, and SADFPath, which
// reads one glyph of a font (DefineFont2 and DefineFont3 shape records
// through the movie's shape reader, or a DefineFont4 glyph through the font
// engine's outline buffer) into the glyph core's outline in the 1024-unit
// em square, y up.
//
// Invariant: font data comes from the movie. Every offset is checked
// against the font's data before it is read; corrupt offsets or shape
// records raise the player's quit flag and give no outline. A code missing
// from the code table gives no outline and raises nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "text/glyphcore/ADFGlyphPath.h"

namespace player {
struct CharacterDefinition;
}

namespace text {

// SuperFastHash over the bytes (16-bit values little-endian; 0 for none).
uint32_t superFastHash(std::span<const uint8_t> bytes);

// The font's identity, cached in the font: a DefineFont4 font's hash of its
// whole data, another font's hash of its glyph shapes (the bytes between
// the code-table offset field and the code table). 0, with the quit flag
// raised, for an offset table or code-table offset outside the data.
uint32_t fontIdentityHash(player::CharacterDefinition* font);

class SADFPath {
 public:
  // glyph: the glyph index for DefineFont4 fonts, else the character code.
  SADFPath(player::CharacterDefinition* font, uint16_t glyph) : m_font(font), m_glyph(glyph) {}

  // DefineFont2 and DefineFont3 (shapes in 20480 units, scaled by 1/20).
  bool buildFromShapes();
  // DefineFont4: the font engine's outline at hintSize pixels (1024.0:
  // unhinted) scaled back to the 1024-unit square.
  bool buildFromFontEngine(float hintSize);

  bool hasData() const { return m_built; }
  const ADFOutline* data() const { return m_built ? &m_outline : nullptr; }
  int32_t contourCount() const { return m_contours; }
  void release();

 private:
  void finish(float left, float top, float right, float bottom, int32_t contours);
  void requestQuit() const;

  player::CharacterDefinition* m_font;
  uint16_t m_glyph;
  std::vector<ADFPathElement> m_commands;
  ADFOutline m_outline{};
  int32_t m_contours = 0;
  bool m_built = false;
};

inline constexpr float kOutlineUnitsPerEm = 1024.0f;

}  // namespace text
