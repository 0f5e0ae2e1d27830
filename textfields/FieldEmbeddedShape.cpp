// The lists and the glyph renderer of an embedded-font field's pass.
#include "textfields/FieldEmbeddedShape.h"

#include "player/display/DisplayList.h"
#include "render/raster/REdge.h"
#include "textfields/MarigelRenderer.h"

namespace text {

// Defined here, not in the header, because destroying the unique_ptr member needs the complete
// SMarigelRenderer, which the header only forward-declares.
FieldEmbeddedShape::FieldEmbeddedShape() = default;
FieldEmbeddedShape::~FieldEmbeddedShape() = default;

void FieldEmbeddedShape::releaseLists(render::RasterPlayer* player) {
  if (m_edges) render::freeEdgeList(player, m_edges);
  m_edges = nullptr;
  player::DisplayList::freeObjectChain(&m_fills);
}

void FieldEmbeddedShape::setRenderer(std::unique_ptr<SMarigelRenderer> renderer) {
  // The assignment destroys any previous renderer together with its glyphs, so lists whose glyph
  // fill still uses them must be released first.
  m_renderer = std::move(renderer);
  m_rendererValid = true;
}

void FieldEmbeddedShape::dropRenderer() {
  m_renderer.reset();
  m_rendererValid = false;
}

}  // namespace text
