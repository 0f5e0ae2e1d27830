// Services over a display object's subtree that the display list, the
// render pass and the drawing code share: the check whether a GPU canvas
// can compose a tree, the subtree's edges as clip edges, the move to
// another display list, text-input rectangles, listener counts, and the
// edges of a DefineFont4 glyph outline.
//
// Invariant: the composition check leaves kComposable and
// kChildrenComposable set on every object it reaches exactly as its
// answer says; the font engine's lock is released however the glyph
// build ends.
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "render/raster/RasterContext.h"
#include "render/raster/REdge.h"

namespace player {

namespace {

// Subtract, invert, alpha, erase and shader: modes the GPU cannot compose.
constexpr uint32_t kUncomposableModes = 0x9E00;

bool blendComposable(uint8_t mode) { return mode >= 32 || !((kUncomposableModes >> mode) & 1); }

class FontEngineLock {
 public:
  explicit FontEngineLock(DisplayRoles* host) : m_host(host) {
    if (m_host) m_host->contentRole().lockFontEngine();
  }
  ~FontEngineLock() {
    if (m_host) m_host->contentRole().unlockFontEngine();
  }
  FontEngineLock(const FontEngineLock&) = delete;
  FontEngineLock& operator=(const FontEngineLock&) = delete;

 private:
  DisplayRoles* m_host;
};

}  // namespace

bool SObject::checkComposable(bool* used, IGPUCompositing* canvas, const ColorTransform& inherited) {
  *used = false;
  m_flags |= kComposable;
  m_flags &= ~kChildrenComposable;
  if (m_props->clipDepth != 0 || (m_props->maskPartner && !(hasActiveSurface() && hasFlag(kIsMask)))) {
    m_flags &= ~kComposable;
    return false;
  }
  if (!hasFlag(kVisible)) return true;
  const uint8_t mode = m_props->blendMode;
  ColorTransform combined = inherited;
  colorTransformConcat(&combined, m_props->colorTransform);
  if (!blendComposable(mode) || (mode >= render::kBlendLayer && has3DTransform())) {
    m_flags &= ~kComposable;
    return false;
  }
  m_flags |= kChildrenComposable;
  bool result = true;
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
    bool childUsed = false;
    if (!child->checkComposable(&childUsed, canvas, combined)) {
      m_flags &= ~kComposable;
      result = false;
      continue;
    }
    // The children draw straight through the object's blend only when
    // nothing they draw overlaps inside it: one child, itself drawing
    // straight. Siblings would each blend with the target where they
    // should first cover one another.
    if (childUsed || child->m_nextSibling || !child->hasFlag(kChildrenComposable))
      m_flags &= ~kChildrenComposable;
  }
  if (!canvas) return result;
  const bool apart = mode >= render::kBlendLayer && !hasFlag(kChildrenComposable);
  if (apart) *used = true;
  if (!canvas->canComposeObject(this, mode, apart ? m_props->colorTransform : combined)) {
    m_flags &= ~kComposable;
    return false;
  }
  return result;
}

void SObject::addSubtreeEdges(render::RasterContext* context) {
  if (m_edges) context->addEdges(m_edges);
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) child->addSubtreeEdges(context);
}

void SObject::rebindToDisplayList(DisplayList* list) {
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) child->rebindToDisplayList(list);
  if (coreplayer::Surface* surface = m_props->surface) surface->m_displayList = list;
  if (m_timeline) host()->contentRole().attachTimelineToWindow(m_timeline, list);
}

void SObject::refreshTextInputs() {
  if (m_kind == kEditTextCharacter) {
    if (RichEdit* editor = m_props->textEditor) host()->fieldRole().editorRefreshTextInput(editor);
  }
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) child->refreshTextInputs();
}

void SObject::countSubtreeListeners(int32_t* first, int32_t* second) {
  *first = *second = 0;
  if (gc::RCObject* script = getScriptObject())
    host()->scriptRole().scriptListenerCounts(script, first, second);
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
    int32_t a = 0, b = 0;
    child->countSubtreeListeners(&a, &b);
    *first = int32_t(int64_t(*first) + a);
    *second = int32_t(int64_t(*second) + b);
  }
}

void CharacterDefinition::buildGlyphEdges(DisplayRoles* host, const render::EdgeTarget& target,
                                          render::REdge** head, render::RColor* colour, int32_t glyph,
                                          const MATRIX& m) {
  render::EdgeBuilder builder;
  builder.reset(host ? host->playerRole().rasterPlayer() : nullptr, &target, head);
  builder.color1 = colour;
  builder.rule = 2;
  FontEngineLock lock(host);
  // The outline is loaded at 1024 units to the em (16.16), then mapped by m.
  MATRIX unit{0x4000000, 0, 0, 0x4000000, 0, 0, kFixedForm};
  startGlyphOutline(glyph, &unit);
  QuadCurve q;
  for (int32_t kind = nextOutlineSegment(&m, &q); kind != 128; kind = nextOutlineSegment(&m, &q)) {
    if (kind == 0) render::buildCurveEdges(&builder, q);
  }
}

}  // namespace player
