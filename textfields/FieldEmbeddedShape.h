// FieldEmbeddedShape: what an embedded-font text field draws into for one
// pass: its edge list and solid fills (built anew each pass, in device
// positions and transformed colours) and the glyph renderer that places
// its glyphs when the field may use one.
//
// Invariant: the renderer is used only while valid; the glyph fill's glyphs
// belong to the renderer, so the lists go before it or with it.
#pragma once

#include <memory>

namespace render {
class RColor;
class RasterPlayer;
struct REdge;
}  // namespace render

namespace text {

class SMarigelRenderer;

class FieldEmbeddedShape {
 public:
  FieldEmbeddedShape();
  ~FieldEmbeddedShape();
  FieldEmbeddedShape(const FieldEmbeddedShape&) = delete;
  FieldEmbeddedShape& operator=(const FieldEmbeddedShape&) = delete;

  render::REdge** edgeList() { return &m_edges; }
  render::RColor** fillList() { return &m_fills; }
  render::REdge* edges() const { return m_edges; }
  render::RColor* fills() const { return m_fills; }
  // Frees the edges (through the player that made them) and the fills.
  void releaseLists(render::RasterPlayer* player);
  // The heap goes with every edge: the list is only forgotten.
  void forgetEdges() { m_edges = nullptr; }
  // Hands both lists over; the caller frees them from then on.
  void takeLists(render::REdge** edges, render::RColor** fills) {
    *edges = m_edges;
    *fills = m_fills;
    m_edges = nullptr;
    m_fills = nullptr;
  }

  // The renderer the runs use: none unless one was made for the pass.
  SMarigelRenderer* activeRenderer() const { return m_rendererValid ? m_renderer.get() : nullptr; }
  void setRenderer(std::unique_ptr<SMarigelRenderer> renderer);
  void dropRenderer();

 private:
  render::REdge* m_edges = nullptr;
  render::RColor* m_fills = nullptr;
  std::unique_ptr<SMarigelRenderer> m_renderer;
  bool m_rendererValid = false;
};

}  // namespace text
