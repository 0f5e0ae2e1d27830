// The rectangle shape builder, the scene host and the scene. See RectScene.h.
#include "player/testsupport/RectScene.h"

#include <cstring>
#include <utility>

#include "gc/heap/HeapEntry.h"
#include "player/display/EdgeBuilders.h"
#include "player/display/SObject.h"
#include "render/raster/PixelFormats.h"
#include "render/raster/RColor.h"
#include "render/raster/RasterContext.h"

namespace player::test {

using player::SObject;

// Builds display trees of coloured rectangles and reads their pixels back. RectScene sets up a
// heap, collector and list; add places characters in the tree, and drawing them goes through
// buildShapeEdges, which turns character bounds into edges. redrawStageInto draws the whole stage
// into a separate canvas, so a test can compare it with what incremental drawing left in the
// scene's own.
std::vector<uint32_t> canvasPixels(render::Canvas& canvas) {
  std::vector<uint32_t> out(size_t(canvas.width()) * size_t(canvas.height()));
  // Copied row by row, because a row of the canvas may take more bytes than its pixels: at width 3
  // only 12 bytes of each row are wanted.
  for (int32_t y = 0; y < canvas.height(); ++y)
    std::memcpy(&out[size_t(y) * size_t(canvas.width())], canvas.getBits() + size_t(y) * canvas.getRowBytes(),
                size_t(canvas.width()) * 4);
  return out;
}

player::SRGB rectShapeColour(uint16_t id) {
  // Spread the ids over the colour cube so that neighbours differ in every channel.
  const uint32_t h = uint32_t(id) * 0x9E3779B1u;
  // The low bit of the id picks the alpha. Id 1 gives the colour bytes 0x79, 0x37, 0x9E at alpha
  // 0x80; id 2 gives 0xF3, 0x6E, 0x3C at 0xFF.
  const uint8_t alpha = id & 1 ? 0x80 : 0xFF;
  return {uint8_t(h >> 8), uint8_t(h >> 16), uint8_t(h >> 24), alpha};
}

void RectShapeDraw::buildShapeEdges(SObject* object, const player::DrawState& state, player::Scale9Layout*,
                                    bool, bool) {
  const player::CharacterDefinition* character = object->character();
  // Without a character or with empty bounds, the object gets neither a colour nor edges.
  if (!character || player::rectIsEmpty(character->bounds)) return;
  render::RColor* colour;
  // A clip layer needs a fill of the clip type, linked by hand at the head of the colour chain;
  // the id's colour and the colour transform play no part.
  if (object->props().clipDepth) {
    colour = new render::RColor(object->rasterContext());
    colour->setType(render::kFillClip);
    colour->next = object->colors();
    object->setEdges(object->edges(), colour);
  } else {
    int32_t order = 0;
    colour = object->addSolidColor(rectShapeColour(character->id), &state, &order);
  }
  // addRectEdges moves this local head as it adds edges, so it has to be stored back with setEdges
  // afterwards.
  render::REdge* edges = object->edges();
  player::addRectEdges(character->bounds, state.matrix, colour, {}, &edges, nullptr,
                       object->host()->playerRole().rasterPlayer()->edgeAllocator());
  object->setEdges(edges, object->colors());
  object->markEdgesFollowTranslation();
}

RectScene::RectScene(int32_t width, int32_t height, int32_t quality)
    : m_canvas(width, height, render::kFormat32Premultiplied, 4),
      m_fullCanvas(width, height, render::kFormat32Premultiplied, 4) {
  gc::HeapConfig config;
  gc::heapConfigDefaults(config);
  m_heap = gc::heapCreate(config);
  m_gc = new gc::GC(m_heap, gc::kGCModeDisabled);
  m_gc->setOwner(&host);
  // Edges come from the heap's allocator for blocks of REdge's size, which must be set before
  // anything is drawn.
  host.raster.edges = &m_heap->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
  host.makeDefaultProps(m_gc);
  m_list = std::make_unique<player::DisplayList>(&host.raster);
  m_list->setPlayer(&host, m_gc);
  m_stage.kind = player::kStageCharacter;
  SObject* root = m_list->createRootObject(&m_stage);
  root->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm});
  // The stage is in twips, 20 to a pixel: a width of 100 pixels spans 0 to 2000.
  m_list->computeStageMatrix({0, width * 20, 0, height * 20}, {0, width, 0, height}, quality,
                             player::kShowAll);
  m_list->setDisplayContext(&m_context);
}

// Tears down in reverse: the list while its collector and heap exist, then the default properties,
// the collector and last the heap.
RectScene::~RectScene() {
  m_list.reset();
  host.dropDefaultProps();
  delete m_gc;
  gc::heapDestroy();
}

SObject* RectScene::add(int32_t kind, const player::SRECT& bounds, int32_t x, int32_t y, SObject* parent,
                        int32_t depth) {
  player::CharacterDefinition& c = m_characters.emplace_back();
  // The id is the count after adding, so ids start at 1 and the first shape is half transparent.
  c.init(nullptr, uint16_t(m_characters.size()), kind, 0);
  c.bounds = c.edgeBounds = bounds;
  auto* object = new (m_gc) SObject();
  object->setCharacter(&c);
  object->setFlags(player::kVisible);
  object->setMatrix({0x10000, 0, 0, 0x10000, x * 20, y * 20, player::kFixedForm});
  insertAtDepth(parent ? parent : m_list->root(), object, depth);
  return object;
}

void RectScene::insertAtDepth(SObject* parent, SObject* object, int32_t depth) {
  int32_t index = 0;
  // Relies on the children being in depth order. Among depths 1, 2, 2, 5 a new node at depth 2
  // gets index 3. The node itself is skipped, so moving it within its parent does not count its
  // old place.
  for (SObject* c = parent->firstChild(); c && c->depth() <= depth; c = c->nextSibling())
    if (c != object) ++index;
  m_list->insertChildAt(parent, object, index, false);
  object->setDepth(depth);
}

void RectScene::renderFull() {
  m_list->invalidateStage();
  m_list->renderDirtyRegions();
}

std::vector<uint32_t> RectScene::redrawnPixels() { return redrawStageInto(*m_list, m_fullCanvas); }

std::vector<uint32_t> redrawStageInto(player::DisplayList& list, render::MemoryCanvas& into) {
  player::SubDisp& t = *list.rootTarget();
  // The dirty rectangles are copied out first, because invalidating and drawing the whole stage
  // changes that list.
  const int32_t count = t.m_dirtyCount;
  player::SRECT dirty[player::kMaxDirtyRects];
  std::copy(t.m_dirtyRects, t.m_dirtyRects + count, dirty);
  // Stale words from the last redraw would hide a rectangle the pass missed.
  std::memset(into.getBits(), 0x5A, size_t(into.getRowBytes()) * size_t(into.height()));
  render::Canvas* own = t.m_canvas;
  t.m_canvas = &into;
  list.invalidateStage();
  list.renderDirtyRegions();
  // The list's canvas is put back before the saved rectangles, so the next incremental draw goes
  // to it with the same areas pending.
  t.m_canvas = own;
  for (int32_t i = 0; i < count; ++i) t.addDirtyRect(dirty[i], false);
  return canvasPixels(into);
}

}  // namespace player::test
