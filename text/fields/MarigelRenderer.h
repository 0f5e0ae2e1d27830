// The glyph renderer of one text object while it is drawn: the object's
// device transform in the glyph core's terms, its bounds grown by 3 pixels,
// and the coverage fill that receives its glyphs (placed by the process
// renderer's drawGlyph, composited inside the bounds' rectangle).
//
// Invariant: the fill belongs to the object's colour list, which frees it;
// the renderer only adds glyphs to it and edges to the object's list.
#pragma once

#include <cstdint>

#include "player/display/DrawState.h"
#include "player/movie/MovieDrawHost.h"
#include "text/fields/GlyphPainting.h"

namespace text {

class Marigel;
class RichEdit;

class SMarigelRenderer final : public marigel::SMarigelRenderer {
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
};

}  // namespace text
