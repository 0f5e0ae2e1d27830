// Text in embedded fonts: finding the font of a character format, mapping
// characters to glyphs by the font's code table, its metrics and advances,
// measuring a run and drawing it, either through the anti-aliased glyph
// renderer (ETextRenderObject) or as vector glyph shapes filled by the
// rasterizer in the field's edge list. With device fonts the same calls go
// to the platform subclass of the device.
//
// Invariant: font data comes from the movie, so every offset read (offset
// table, code table, advances, glyph shapes) is checked against the font's
// data first. A code table outside the data is corrupt data: the player is
// asked to quit and the font counts as missing. A missing font or glyph
// contributes nothing: zero width, nothing drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "render/geometry/Color.h"
#include "textfields/EChar.h"

namespace player {
class HashTable;
struct CharacterDefinition;
}  // namespace player

namespace text {

class ECharFormat;
class EDevice;

inline constexpr uint16_t kMissingGlyph = 0xFFFF;

// Where the anti-aliased renderer draws a run's glyphs.
class EGlyphTarget {
 public:
  static constexpr int32_t kBitmapTarget = 4;
  virtual int32_t kind() const = 0;
  // A bitmap target is told the run's glyph count before its glyphs.
  virtual void expectGlyphs(int32_t count) = 0;

 protected:
  ~EGlyphTarget() = default;
};

// How the renderer fitted a glyph to the pixel grid: the advance becomes
// advance x numerator / denominator + 20 x pixelShift twips.
struct EGlyphFit {
  int32_t scaleNumerator = 1;
  int32_t scaleDenominator = 1;
  int32_t pixelShift = 0;
};

// The anti-aliased glyph renderer as one text object's run uses it (the
// render object of the measuring and drawing calls).
class ETextRenderObject {
 public:
  // The font has a glyph set for the renderer (made on first use).
  virtual bool hasGlyphSet(const player::CharacterDefinition* font) = 0;
  // The grid-fit mode of the object's settings (1: fit glyphs to pixels).
  virtual int32_t gridFitMode() = 0;
  // The object draws with advanced anti-aliasing, the movie owning its
  // character is of version 8 or later and the display list is not building
  // edges only.
  virtual bool drawsAntiAliased() = 0;
  // Draws the glyph at the pen (x, y) in the colour at the height; a zero
  // colour only fits it. Answers the fit.
  virtual EGlyphFit drawGlyph(const player::CharacterDefinition* font, EGlyphTarget* target, uint16_t code,
                              uint16_t glyph, player::SRGB colour, int32_t height, double x, double y) = 0;

 protected:
  ~ETextRenderObject() = default;
};

// The format's embedded font (a font with layout data, not DefineFont4) and
// its code table's offset in the font's data; null (offset 0) without one.
const player::CharacterDefinition* findEmbeddedFont(EDevice* device, const ECharFormat* format,
                                                    int32_t* codeTableOffset);
const player::HashTable* kerningTableOf(EDevice* device, const ECharFormat* format);
// The glyph index of a code by binary search of the code table, or kMissingGlyph.
uint16_t codeToGlyph(const player::CharacterDefinition* font, int32_t codeTableOffset, uint16_t code);
// One glyph index a character (kMissingGlyph for those the font lacks);
// null without a font.
std::unique_ptr<uint16_t[]> glyphIndexesFor(EDevice* device, const ECharFormat* format, const EChar* chars,
                                            int32_t count);
// The format's cached ascent, descent and mid-height, once until it changes.
void computeFormatMetrics(ECharFormat* format, EDevice* device, int32_t movieVersion);
// The selected format's metrics in the device's current mode.
void computeMetrics(EDevice* device, int32_t* ascent, int32_t* descent, int32_t* midHeight);
// The width in twips of the first count characters of chars. chars may go
// on past the run (the rest of its line): the character after the run's
// last then kerns with it, and lastKerning (when given) receives that
// pair's adjustment negated.
double measureText(EDevice* device, std::span<const EChar> chars, int32_t count, int32_t* lastKerning,
                   ETextRenderObject* renderObject, EGlyphTarget* target, int32_t startX);
void drawText(EDevice* device, double x, int32_t y, const EChar* chars, int32_t count, player::SRGB colour,
              ETextRenderObject* renderObject, EGlyphTarget* target);
// The run's codes, NUL-terminated.
std::unique_ptr<char16_t[]> runText(const EChar* chars, int32_t count);

// The rounding rules of embedded text: a step raised to whole pixels (20
// twips), an exact multiple unchanged; a coordinate to the nearest multiple
// of step, a remainder of half a step or more going up.
int32_t alignedAdvance(int32_t twips);
double alignedAdvance(double twips);
int32_t nearestMultiple(int32_t value, int32_t step);

}  // namespace text
