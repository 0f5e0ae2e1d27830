// The per-object glyph renderer (see the header).
#include "textfields/MarigelRenderer.h"

#include <algorithm>
#include <utility>

#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayRoles.h"
#include "player/display/EdgeBuilders.h"
#include "player/display/SObject.h"
#include "render/raster/DensityFill.h"
#include "render/raster/RColor.h"
#include "render/raster/RasterContext.h"
#include "textfields/CSMSettings.h"
#include "textfields/Marigel.h"
#include "textfields/RichEdit.h"

namespace text {

namespace {

constexpr int32_t kBoundsMargin = 60;  // twips: 3 pixels

// Without a raster context the factor is 1, which leaves the transform unscaled.
int32_t antialiasFactorOf(player::SObject* object) {
  render::RasterContext* context = object->rasterContext();
  return context ? context->m_antialiasFactor : 1;
}

// Does not look for an empty rectangle, so the caller must do that before growing one.
void inflate(player::SRECT* r, int32_t by) {
  r->xmin -= by;
  r->ymin -= by;
  r->xmax += by;
  r->ymax += by;
}

}  // namespace

// The transform is worked out once, from the matrix and antialias factor at construction; a later
// change of either needs a new renderer. The bounds start empty, so finish adds no edges until
// computeBounds has run.
SMarigelRenderer::SMarigelRenderer(Marigel* marigel, player::SObject* object, RichEdit* textField,
                                   const player::MATRIX& matrix, const player::MATRIX& boundsMatrix,
                                   int32_t effectiveVersion)
    : m_marigel(marigel),
      m_object(object),
      m_textField(textField),
      m_matrix(matrix),
      m_boundsMatrix(boundsMatrix),
      m_transform(marigelTransform(matrix, antialiasFactorOf(object))),
      m_effectiveVersion(effectiveVersion) {
  player::rectSetEmpty(&m_bounds);
}

void SMarigelRenderer::computeBounds() {
  player::SRECT local;
  player::rectSetEmpty(&local);
  // The field's rectangle goes through the text matrix, the object's own bounds through the bounds
  // matrix.
  const player::MATRIX* to = &m_matrix;
  if (m_textField) {
    local = m_textField->applyAutoSize();
  } else if (m_object) {
    m_object->getLocalBounds(true, &local);
    to = &m_boundsMatrix;
  }
  // Tested before the margin is added, since growing an empty rectangle could turn it into a
  // visible one.
  if (player::rectIsEmpty(local)) {
    player::rectSetEmpty(&m_bounds);
    return;
  }
  inflate(&local, kBoundsMargin);
  // The margin is added in twips before the mapping, so it scales with the object: under a
  // doubling matrix the 3 pixels become 6.
  player::matrixTransformRect(*to, local, &m_bounds);
}

// Opens the text: until this sets m_fill, placeGlyph drops each glyph, and finish closes it again.
void SMarigelRenderer::beginText(bool hasBlendLayers, int32_t* paintOrder) {
  ensureCSMSettings(m_object);
  m_mode = m_marigel->displayMode;
  m_glyphs = 0;
  // The sub-pixel mode needs an unrotated object on its own layer.
  if (m_mode != 0 && (hasBlendLayers || m_transform.rotation != 0.0f)) m_mode = 0;
  if (m_textField) {
    // Above every fill the field made so far (its background).
    int32_t highest = 0;
    render::RColor** fills = m_textField->fillList();
    // The scan starts from 0, so a field without fills gets paint order 1, and one whose fills
    // have orders 1 and 4 gets 5.
    for (render::RColor* f = *fills; f; f = f->next) highest = std::max(highest, f->paintOrder);
    m_fill = player::SObject::newGlyphColor(m_textField->rasterContext(), highest + 1, false);
    // The fill goes to the head of the field's list, which owns it from then on.
    m_fill->next = *fills;
    *fills = m_fill;
  } else {
    m_fill = m_object->addGlyphColor(paintOrder, 0);
  }
  // Chosen from the mode as reduced above, so blend layers or a rotation keep the fill's ordinary
  // type.
  if (m_mode != 0) m_fill->setType(render::kFillCoverageClipped);
  m_fill->buildCache();
  computeBounds();
}

// For text that is no field's run. The colour fill is only read for its pixel, which is packed as
// 0xAARRGGBB: alpha 128 and red 64 with no green or blue give 0x80400000.
void SMarigelRenderer::addGlyph(const player::CharacterDefinition* font, uint16_t code, int32_t glyph,
                                render::RColor* colour, int32_t height, player::SPOINT position) {
  if (!font) return;
  const auto& p = colour->pixel;  // premultiplied
  const uint32_t word = uint32_t(p.alpha & 0xFF) << 24 | uint32_t(p.red & 0xFF) << 16 |
                        uint32_t(p.green & 0xFF) << 8 | uint32_t(p.blue & 0xFF);
  placeGlyph(font, code, uint16_t(glyph), word, height, float(position.x), float(position.y));
}

// The same condition on the font that Marigel::drawGlyph sets before it places a glyph.
bool SMarigelRenderer::hasGlyphSet(const player::CharacterDefinition* font) { return font && font->movie; }

int32_t SMarigelRenderer::gridFitMode() {
  // Zero is a valid override; only negative values fall back to the object's settings and the
  // renderer's default.
  if (m_gridFitOverride >= 0) return m_gridFitOverride;
  return effectiveGridFitType(*ensureCSMSettings(m_object), m_marigel->defaultGridFit);
}

EGlyphFit SMarigelRenderer::drawGlyph(const player::CharacterDefinition* font, EGlyphTarget*, uint16_t code,
                                      uint16_t glyph, player::SRGB colour, int32_t height, double x,
                                      double y) {
  // A zero colour word places nothing, so a run can be measured through the same call. The result
  // is the same empty fit in either case.
  if (colour.word() != 0 && font) placeGlyph(font, code, glyph, colour.word(), height, float(x), float(y));
  return {};
}

void SMarigelRenderer::placeGlyph(const player::CharacterDefinition* font, uint16_t code, uint16_t glyph,
                                  uint32_t colour, int32_t height, float x, float y) {
  // Null before beginText and after finish.
  if (!m_fill) return;
  render::RDensityInfo* set = m_fill->densityInfo();
  // A placed glyph holds a record that only this renderer frees: place it
  // only where the fill gives its glyphs back here.
  render::RasterContext* context = m_fill->context();
  render::RasterPlayer* raster = context ? context->player() : nullptr;
  // The cast matters: Marigel has several base classes, and the raster player holds the address of
  // its DensityGlyphRenderer part, which can differ from m_marigel itself.
  if (!set || !raster || raster->glyphRenderer() != static_cast<render::DensityGlyphRenderer*>(m_marigel))
    return;
  const CSMSettings& settings = *ensureCSMSettings(m_object);
  GlyphPlacement placement;
  placement.font = const_cast<player::CharacterDefinition*>(font);
  // The number must suit the font's kind, because glyphOutline later looks the outline up by it:
  // an index for DefineFont4, a character code for the others.
  placement.glyph = font->tagCode == player::kDefineFont4Tag ? glyph : code;
  placement.color = colour;
  placement.fontSizeTwips = height;
  placement.x = x;
  placement.y = y;
  placement.transform = m_transform;
  placement.gridFit = gridFitMode();
  placement.sharpness = settings.sharpness;
  placement.thickness = settings.thickness;
  placement.mode = m_mode;
  // The movie of the object's character, not the font's, which may be another one; null when the
  // object has no character.
  placement.objectMovie = m_object->character() ? m_object->character()->movie : nullptr;
  placement.effectiveVersion = m_effectiveVersion;
  render::DensityGlyph placed;
  CSMEntry entry;
  // On false no record was made, so there is nothing to give back.
  if (!m_marigel->drawGlyph(placement, &placed, &entry)) return;
  // The fill now holds the glyph with its record and gives it back through the renderer checked
  // above.
  set->addGlyph(placed, entry.densitySettings());
  // Counts only glyphs that reached the fill, since finish uses it to leave out the rectangle of
  // an empty text.
  ++m_glyphs;
}

void SMarigelRenderer::finish() {
  // The fill is forgotten before any early return, so drawsAntiAliased turns false on every path
  // and a second call does nothing. The fill itself stays in its list.
  render::RColor* fill = std::exchange(m_fill, nullptr);
  if (!fill || m_glyphs == 0 || player::rectIsEmpty(m_bounds)) return;
  render::RasterPlayer* raster = m_object->host()->playerRole().rasterPlayer();
  if (!raster) return;
  // The bounds are device sub-pixels already.
  const player::MATRIX identity{0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm};
  // The edges must go to the list that matches the fill's colour list, the field's here and the
  // object's below.
  if (m_textField) {
    player::addRectEdges(m_bounds, identity, fill, {}, m_textField->edgeList(), nullptr,
                         raster->edgeAllocator());
    return;
  }
  // addRectEdges changes the list's head through the pointer, so the object's head is copied out
  // and stored back together with its unchanged colours.
  render::REdge* edges = m_object->edges();
  player::addRectEdges(m_bounds, identity, fill, {}, &edges, nullptr, raster->edgeAllocator());
  m_object->setEdges(edges, m_object->colors());
}

}  // namespace text
