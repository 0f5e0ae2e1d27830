// TextSObject: what the display node of a text line keeps to draw the
// line: the line box (layout bounds, from the line's measures), the extent
// of its glyphs (drawing bounds, from a walk of the line program) and the
// line iterator it walks. The line owns it and hands it a new iterator and
// box whenever it is filled again.
//
// Invariant: drawBounds is the glyph extent of the iterator last given, in
// twips, one pixel larger on the right and at the bottom than the glyph
// origins and font boxes reach; a line without glyphs has empty bounds. An
// embedded font's client data is its font character (the glyph renderer's
// and the outlines' font).
#pragma once

#include <cstdint>
#include <vector>

#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"
#include "textfields/EDevice.h"
#include "textfields/FieldTempBitmap.h"

namespace cts {
class LineIterator;
}
namespace player {
struct DrawState;
class SObject;
}  // namespace player
namespace marigel {
class Marigel;
}
namespace render {
class RColor;
class RasterContext;
}  // namespace render

namespace velmora {

// The reach of a line's glyphs in 1/2048 pixel, y up: the glyph origins
// and, at each run's first and last glyph, the run's font box at its size
// turned by the run's rotation.
struct GlyphExtent {
  int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool empty = true;

  void add(int32_t x, int32_t y);
};

// The walk of the line's device and embedded glyphs that collects their
// extent.
GlyphExtent lineGlyphExtent(cts::LineIterator& iterator);

// The twips of an extent (y down): left floor(xMin * 20 / 2048), top
// floor(-yMax * 20 / 2048), right ceil((xMax + 2048) * 20 / 2048), bottom
// ceil((2048 - yMin) * 20 / 2048); empty for an empty extent.
player::SRECT drawBoundsOfExtent(const GlyphExtent& extent);

// The colour a run's glyphs reach the glyph renderer with: the run colour
// (0xAARRGGBB) through the colour transform when one is given, then red,
// green and blue premultiplied by (alpha + 1) * value / 256, truncated,
// unless alpha is 255.
player::SRGB rendererRunColour(uint32_t runColour, const player::ColorTransform* transform);

// The kind a line's temporary canvas is counted under in the bitmap cache.
inline constexpr int32_t kTextLineCanvasKind = 13;

// The device pens of a line's device-font glyphs under a render matrix
// (twips to device sub-pixels, aa sub-pixels a pixel), less the origin (a
// temporary canvas's place, pixels): each glyph's run state, its size
// scaled by the matrix, its colour through the transform (none: as it is).
std::vector<text::LineGlyph> deviceLineGlyphs(cts::LineIterator& iterator, const player::MATRIX& matrix,
                                              int32_t aa, player::SPOINT origin,
                                              const player::ColorTransform* transform);

class TextSObject {
 public:
  TextSObject() : m_tempBitmap(kTextLineCanvasKind) {}

  // The line box in twips and the line's iterator (none: no glyphs).
  void setLineBounds(const player::SRECT& layoutBounds, cts::LineIterator* iterator);

  const player::SRECT& layoutBounds() const { return m_layoutBounds; }
  const player::SRECT& drawBounds() const { return m_drawBounds; }
  cts::LineIterator* lineIterator() const { return m_lineIterator; }
  // What memory reports count for the node: its record and the line
  // program (404 + the program's size).
  int64_t byteSize() const;

  // The line's glyphs in a frame: the device-font glyphs drawn by the
  // device into the temporary canvas (the part of the device bounds inside
  // the context's clip, counted in the canvases' cache) and composited as
  // one quad. Nothing is drawn outside the clip, without device glyphs, or
  // when no canvas can be made. The render state's colour transform
  // reaches the glyphs' colours.
  void draw(render::RasterContext* context, const player::DrawState& state, render::RColor* clipColor,
            text::EDevice& device, text::FieldTempBitmap::Canvases& canvases);
  // The line's embedded-font glyphs in a frame, as the node's render data
  // (built once, until the node's render data is freed) added to the
  // context as one shape: glyphs up to the renderer's largest size through
  // the player's glyph renderer where the node may use it (unturned glyphs
  // of a node that is no clip or mask, under a matrix of positive scales),
  // every other one as its outline filled in the run's colour.
  void drawEmbedded(player::SObject* node, render::RasterContext* context, player::DrawState& state,
                    render::RColor* clipColor, marigel::Marigel* glyphs);
  // The outlines of the line's glyphs as the node's edges (a mask's or a
  // clip layer's shape): embedded-font glyphs from their fonts, device-font
  // glyphs through the device's outline pass (its unhinted outlines at the
  // context's anti-alias factor) when a device and the rasterizer's side
  // are given.
  void buildOutlines(player::SObject* node, const player::DrawState& state, text::EDevice* device = nullptr,
                     render::RasterPlayer* raster = nullptr);
  // drawBounds under the matrix of the last draw (sub-pixels).
  const player::SRECT& deviceBounds() const { return m_deviceBounds; }
  // The temporary canvas goes (with its cache entry); the line's render
  // data is freed or the line goes.
  void releaseTempBitmap() { m_tempBitmap.releaseAll(); }
  bool hasTempBitmap() const { return m_tempBitmap.canvas() != nullptr; }

 private:
  player::SRECT m_layoutBounds{player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord,
                               player::kEmptyCoord};
  player::SRECT m_drawBounds{player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord,
                             player::kEmptyCoord};
  // The line's own, which it keeps traced; read here only while the line
  // holds it.
  cts::LineIterator* m_lineIterator = nullptr;
  // The node's render data of the embedded glyphs, once: through the
  // renderer when one is given and the node may use it, else outlines.
  void buildEmbeddedEdges(player::SObject* node, const player::DrawState& state, int32_t antialiasFactor,
                          marigel::Marigel* glyphs);
  player::SRECT m_deviceBounds{player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord,
                               player::kEmptyCoord};
  text::FieldTempBitmap m_tempBitmap;
};

}  // namespace velmora
