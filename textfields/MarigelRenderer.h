// The glyph renderer of one text object while it is drawn: the object's
// device transform in the glyph core's terms, its bounds grown by 3 pixels,
// and the coverage fill that receives its glyphs (placed by the process
// renderer's drawGlyph, composited inside the bounds' rectangle). A text
// field's renderer also serves the field's runs (ETextRenderObject): it
// lives from one renewal to the next, and its fill and edges go to the
// field's own lists for each draw.
//
// Invariant: the fill belongs to the object's (or the field's) colour
// list, which frees it; the renderer only adds glyphs to it and edges to
// the matching edge list, and forgets it when the text is finished.
#pragma once

#include <cstdint>

#include "player/display/DrawState.h"
#include "player/movie/MovieDrawHost.h"
#include "textfields/EmbeddedText.h"
#include "textfields/GlyphPainting.h"

namespace text {

class Marigel;
class RichEdit;

class SMarigelRenderer final : public marigel::SMarigelRenderer, public ETextRenderObject {
 public:
  // matrix maps the text to the device (sub-pixels); boundsMatrix maps the
  // object's own bounds there (used when the object is no text field).
  SMarigelRenderer(Marigel* marigel, player::SObject* object, RichEdit* textField,
                   const player::MATRIX& matrix, const player::MATRIX& boundsMatrix,
                   int32_t effectiveVersion);

  double scale() const override { return double(m_transform.scaleY); }
  // Takes the object's CSM settings and the renderer's display mode (0
  // with blend layers or a rotation), makes the object's coverage fill
  // (paint order from paintOrder) and computes the bounds.
  void beginText(bool hasBlendLayers, int32_t* paintOrder) override;
  void addGlyph(const player::CharacterDefinition* font, uint16_t code, int32_t glyph, render::RColor* colour,
                int32_t height, player::SPOINT position) override;
  // Adds the bounds' rectangle as the fill's edges when it holds a glyph.
  void finish() override;

  // ETextRenderObject: a field's runs. Glyphs are drawn while a text is
  // begun; a zero colour only measures, and the fit is left to the core
  // (the advance stays as the font gives it).
  bool hasGlyphSet(const player::CharacterDefinition* font) override;
  int32_t gridFitMode() override;
  bool drawsAntiAliased() override { return m_fill != nullptr; }
  EGlyphFit drawGlyph(const player::CharacterDefinition* font, EGlyphTarget* target, uint16_t code,
                      uint16_t glyph, player::SRGB colour, int32_t height, double x, double y) override;
  // A grid fit used in place of the object's while a draw asks for one
  // (sub-pixel fitting for aligned text); -1 restores the object's.
  void setGridFitOverride(int32_t gridFit) { m_gridFitOverride = gridFit; }

  // A text field's rectangle, or the object's own bounds, grown by 60
  // twips on every side and mapped to the device; empty with neither.
  void computeBounds();

  const player::SRECT& bounds() const { return m_bounds; }
  const MarigelTransform& transform() const { return m_transform; }
  int32_t mode() const { return m_mode; }
  render::RColor* fill() const { return m_fill; }
  int32_t glyphCount() const { return m_glyphs; }

 private:
  Marigel* m_marigel;
  player::SObject* m_object;
  RichEdit* m_textField;
  player::MATRIX m_matrix, m_boundsMatrix;
  player::SRECT m_bounds{};
  int32_t m_mode = 7;
  MarigelTransform m_transform{};
  int32_t m_effectiveVersion;
  render::RColor* m_fill = nullptr;
  int32_t m_glyphs = 0;
  int32_t m_gridFitOverride = -1;

  // Places one glyph (by its code, or by its index in a DefineFont4 font)
  // in the colour 0xAARRGGBB (premultiplied) at the pen in object twips.
  void placeGlyph(const player::CharacterDefinition* font, uint16_t code, uint16_t glyph, uint32_t colour,
                  int32_t height, float x, float y);
};

}  // namespace text
