// RectScene: display trees whose shapes draw as filled rectangles, for the
// render tests and benchmarks that need pixels before shapes are parsed.
// RectShapeDraw builds a shape's edges from its character bounds in a colour
// picked by the character id under the object's colour transform (a clip
// layer builds a clip fill); RectSceneHost is the list-target host that
// hands it out, and a test may set another DrawHost in its place.
// RectScene owns a heap, a collector, a list and its characters.
//
// Invariant: every edge comes from and returns to the scene heap's edge
// allocator.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "player/display/DisplayList.h"
#include "player/display/ListTargetHost.h"
#include "render/raster/Canvas.h"

namespace player::test {

// The premultiplied ARGB words of a 32-bit canvas, rows top down.
std::vector<uint32_t> canvasPixels(render::Canvas& canvas);

// Redraws the list's whole stage into `into`, a canvas of the stage's size
// whose words are first set to a filler (so that a pixel the pass misses
// shows), and returns its pixels; the list's own canvas and the dirty list
// of its root target stay as they were. The oracle of the render tests.
std::vector<uint32_t> redrawStageInto(player::DisplayList& list, render::MemoryCanvas& into);

// The colour of a rectangle shape of the character id: opaque for even ids,
// half transparent for odd ones.
player::SRGB rectShapeColour(uint16_t id);

class RectShapeDraw : public player::DrawHost {
 public:
  void buildShapeEdges(player::SObject* object, const player::DrawState& state, player::Scale9Layout* layout,
                       bool hitOnly, bool outline) override;
};

// The list-target host with rectangle shapes by default.
class RectSceneHost : public player::ListTargetHost {
 public:
  RectSceneHost() { draw = &rects; }
  RectShapeDraw rects;
};

// A heap with its collector (collection off: the scene holds its nodes where
// marking cannot see them) and a list whose stage is width by height pixels
// drawn at the factor 1 << quality into the scene's canvas.
class RectScene {
 public:
  RectScene(int32_t width, int32_t height, int32_t quality);
  ~RectScene();
  RectScene(const RectScene&) = delete;
  RectScene& operator=(const RectScene&) = delete;

  // A visible child of a kind with character bounds in twips at a pixel
  // position under the parent (none: the root) at the depth.
  player::SObject* add(int32_t kind, const player::SRECT& bounds, int32_t x, int32_t y,
                       player::SObject* parent = nullptr, int32_t depth = 1);
  // Moves the node under the parent, after the children of lower or equal
  // depth, and gives it the depth: the chain stays in depth order.
  void insertAtDepth(player::SObject* parent, player::SObject* object, int32_t depth);
  // Draws what is dirty into the canvas.
  void renderIncremental() { list().renderDirtyRegions(); }
  // Redraws the whole stage into the canvas.
  void renderFull();
  // Redraws the whole stage into a canvas of the scene's own and returns its
  // pixels; the scene's canvas and its dirty list stay as they were.
  std::vector<uint32_t> redrawnPixels();

  player::DisplayList& list() { return *m_list; }
  player::SubDisp& target() { return *m_list->rootTarget(); }
  render::MemoryCanvas& canvas() { return m_canvas; }
  RectSceneHost host;

 private:
  class Context final : public player::DisplayContext {
   public:
    explicit Context(render::Canvas* canvas) : m_canvas(canvas) {}
    render::Canvas* canvas() override { return m_canvas; }
    render::Canvas* m_canvas;
  };
  gc::GCHeap* m_heap = nullptr;
  gc::GC* m_gc = nullptr;
  render::MemoryCanvas m_canvas;
  render::MemoryCanvas m_fullCanvas;
  Context m_context{&m_canvas};
  std::unique_ptr<player::DisplayList> m_list;
  player::CharacterDefinition m_stage{};
  std::deque<player::CharacterDefinition> m_characters;
};

}  // namespace player::test
