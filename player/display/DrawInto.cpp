// Drawing one display object: the device-clip test, the transparent skip,
// the hand-over of the cached edges to the raster context (or a single
// solid rectangle to the canvas's GPU interface), the walk over the
// children, the cached edge build with its hit-only mode, the fill colours
// the builders make, and masks rendered into clip colours.
//
// Invariant: an object's edge and colour lists, once built, are reused by
// every later draw and hit test until freeRenderData frees them; a list
// built in hit-only mode (kHitTestEdgesOnly) is rebuilt before it is drawn.
#include <algorithm>

#include "player/display/GraphicsCommandList.h"
#include "player/display/SObject.h"
#include "render/raster/RasterContext.h"

namespace player {

using render::RasterContext;
using render::RColor;
using render::REdge;

DrawState::DrawState() {
  matrixSetIdentity(&matrix, nullptr);
  colorTransformSetIdentity(&colorTransform);
}

void DrawState::freeLayerRecords() {
  // Records exist only below ownedTop (layerTransform makes every one), so
  // a state that never opened a layer frees nothing.
  for (int32_t i = 0; i < ownedTop; ++i) {
    delete ownedTransforms[i];
    layers.transforms[i] = nullptr;
  }
  ownedTop = 0;
}

void DrawState::copyFrom(const DrawState& source) {
  matrix = source.matrix;
  colorTransform = source.colorTransform;
  // The records are owned here, so they are freed rather than dropped.
  freeLayerRecords();
  const int32_t count = std::min<int32_t>(source.layers.count, render::kMaxLayers);
  layers.count = uint8_t(count);
  spare = source.spare;
  // Only the open layers: the entries above them are never read.
  for (int32_t i = 0; i < count; ++i) {
    layers.ids[i] = source.layers.ids[i];
    layers.modes[i] = source.layers.modes[i];
    layers.shaders[i] = source.layers.shaders[i];
    layers.transforms[i] = nullptr;
    if (const render::LayerTransform* record = source.layers.transforms[i]) {
      layerTransform(i)->transform = record->transform;
    }
  }
}

render::LayerTransform* DrawState::layerTransform(int32_t index) {
  for (; ownedTop <= index; ++ownedTop) ownedTransforms[ownedTop] = nullptr;
  render::LayerTransform*& record = ownedTransforms[index];
  if (!record) record = new render::LayerTransform();
  layers.transforms[index] = record;
  return record;
}

int32_t DrawState::openLayer(uint8_t mode) {
  const int32_t n = layers.count++;
  layers.ids[n] = 0;
  layers.modes[n] = mode;
  layers.shaders[n] = nullptr;
  layers.transforms[n] = nullptr;
  if (n < ownedTop) {
    delete ownedTransforms[n];
    ownedTransforms[n] = nullptr;
  }
  return n;
}

void concatObjectState(const SObject* object, const DrawState& parent, DrawState* out) {
  out->copyFrom(parent);
  MATRIX m = object->matrix(), outer = parent.matrix;
  matrixConcat(&m, &outer, &out->matrix);
  colorTransformConcat(&out->colorTransform, object->props().colorTransform);
}

DrawHost& SObject::drawHost() const {
  // Stateless: the answers of a player that serves none of the seams.
  static DrawHost inert;
  DrawHost* draw = host()->contentRole().drawHost();
  return draw ? *draw : inert;
}

namespace {

bool fullyTransparent(const ColorTransform& xform) {
  const ColorPair alpha = xform.pairs[kAlphaChannel];
  return xform.flags != 0 && alpha.multiplier == 0 && alpha.addition == 0;
}

bool collapses(const MATRIX& m) {
  return (matrixGetA(m) == 0 && matrixGetB(m) == 0) || (matrixGetC(m) == 0 && matrixGetD(m) == 0);
}

bool straightVertical(const REdge& e) {
  return e.x1 == e.cx && e.cx == e.x2 && e.color1 && !e.color2 && e.color1->fillType == render::kFillSolid;
}

// A lone axis-aligned solid rectangle filled by the GPU. True when the
// object needs nothing more (filled, or a colour of 0 outside any layer).
bool fillSolidRectOnGpu(REdge* edges, RasterContext* context, const DrawState& state, IGPUCompositing* gpu) {
  if (!edges || !edges->next || edges->next->next) return false;
  const REdge& first = *edges;
  const REdge& second = *edges->next;
  if (!straightVertical(first) || !straightVertical(second)) return false;
  SRECT r{std::min(first.x1, second.x1), std::max(first.x1, second.x1), std::min(first.y1, second.y1),
          std::max(first.y2, second.y2)};
  rectIntersect(r, context->m_deviceClip, &r);
  if (rectIsEmpty(r) || r.xmin >= r.xmax || r.ymin >= r.ymax) return false;
  const int32_t factor = context->m_antialiasFactor;
  if (factor > 1) {
    const int32_t mask = factor - 1;
    if (((r.xmin | r.xmax | r.ymin | r.ymax) & mask) != 0) return false;
  }
  const render::RunPixel& p = first.color1->pixel;
  const uint32_t word = uint32_t(p.alpha) << 24 | uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | p.blue;
  if (word == 0 && state.layers.count == 0) return true;
  context->flushToGpu();
  // The colour word carries the transform already; a copy keeps it for the children.
  DrawState fill;
  fill.copyFrom(state);
  colorTransformSetIdentity(&fill.colorTransform);
  render::rectScaleDownForAntialias(&r, factor);
  return gpu->fillRect(r, word, fill);
}

}  // namespace

void SObject::drawInto(RasterContext* context, DrawState& state, RColor* clipColor, DeviceTextTarget* text,
                       Scale9Layout* layout) {
  DrawHost& draw = drawHost();
  const bool overlaps = rectsOverlap(m_deviceBounds, context->m_deviceClip);
  const int32_t pass = pass3D();
  if (overlaps && pass != 0) {
    if (m_kind == kEditTextCharacter) {
      draw.drawEditText(this, context, state, clipColor, text);
    } else if (m_kind == kTextLineCharacter) {
      if (!fullyTransparent(state.colorTransform)) draw.drawTextLine(this, context, state, clipColor, text);
    } else if (!fullyTransparent(state.colorTransform) &&
               !(m_kind == kBitmapObjectCharacter && drawBitmapDirect(context, state, clipColor))) {
      buildEdges(state, layout, false, false);
      if (draw.quitRequested()) return;
      IGPUCompositing* gpu = context->m_canvas ? draw.gpuCompositing(context->m_canvas) : nullptr;
      if (!gpu || clipColor || !fillSolidRectOnGpu(m_edges, context, state, gpu)) {
        context->addShape(m_edges, m_colors, clipColor, state.openLayers());
      }
    }
    m_flags |= kDrawn;
  } else if (state.layers.count >= 1) {
    context->numberLayer(&state.layers);
  }
  for (SObject* child = m_firstChild; child;) {
    const bool keeps = child->hasFlag(kIsMask) || child->props().clipDepth != 0;
    if (pass >= 0 && !keeps && child->has3DTransform() != (pass == 0)) {
      child = child->m_nextSibling;
      continue;
    }
    if (child->props().clipDepth != 0) {
      child = drawClipLayer(child, context, state, clipColor, layout);
    } else {
      drawChildStep(child, context, state, clipColor, text, layout);
      child = child->m_nextSibling;
    }
    if (draw.quitRequested()) return;
  }
}

void SObject::buildEdges(const DrawState& state, Scale9Layout* layout, bool hitOnly, bool outline) {
  DrawHost& draw = drawHost();
  if (m_colors && !m_colors->context() && rasterContext()) freeRenderData();
  if ((m_edgeState & kEdgesStale) && !moveStaleEdges(state, layout)) freeRenderData();
  if (m_edges) {
    if (hitOnly || !hasFlag(kHitTestEdgesOnly)) return;
    freeRenderData();
    clearFlags(kHitTestEdgesOnly);
  } else if (hitOnly) {
    setFlags(kHitTestEdgesOnly);
  } else {
    clearFlags(kHitTestEdgesOnly);
  }
  if (m_edges || m_colors || draw.movieFailed(this)) return;
  if (m_props->textEditor && draw.textFieldListsBuilt(this)) return;
  if (movieVersion() >= 8 && collapses(state.matrix)) return;
  BitmapDrawSource source;
  m_edgeState = 0;
  switch (m_kind) {
    case kShapeCharacter:
      if (GraphicsCommandList* graphics = m_props->graphics)
        graphics->buildEdges(state, hitOnly, outline, layout, false);
      else draw.buildShapeEdges(this, state, layout, hitOnly, outline);
      break;
    case kStaticTextCharacter:
      draw.buildStaticTextEdges(this, state, hitOnly);
      break;
    case kSpriteCharacter:
    case kLoadedMovieRoot:
    case kStageCharacter:
      if (GraphicsCommandList* graphics = m_props->graphics)
        graphics->buildEdges(state, hitOnly, outline, layout, false);
      break;
    case kMorphShapeCharacter:
      draw.buildMorphEdges(this, state, layout, hitOnly, outline);
      break;
    case kEditTextCharacter:
      draw.buildEditTextEdges(this, state);
      break;
    case kVideoCharacter:
      if (draw.videoFrameSource(this, &source)) buildBitmapEdges(state, source, hitOnly, true);
      break;
    case kBitmapObjectCharacter:
      if (draw.bitmapObjectSource(this, &source)) buildBitmapEdges(state, source, hitOnly, false);
      break;
    case kTextLineCharacter:
      if (outline) draw.buildTextLineOutlines(this, state);
      break;
    default:
      break;  // bitmaps, buttons, fonts, sounds and binary data draw nothing themselves
  }
  if (!m_edges) {
    m_edgeState = 0;
    return;
  }
  // Only solid colours carry nothing of the position.
  for (const RColor* c = m_colors; c; c = c->next)
    if (c->fillType != render::kFillSolid) m_edgeState = 0;
  m_edgeMatrix = state.matrix;
  m_edgeColorTransform = state.colorTransform;
}

namespace {

// What the edge builders store without clamping or splitting at the limit.
constexpr int32_t kMovableMin = -32000, kMovableMax = 32000;

bool movable(int32_t v) { return v > kMovableMin && v < kMovableMax; }

}  // namespace

bool SObject::moveStaleEdges(const DrawState& state, const Scale9Layout* layout) {
  const MATRIX& m = state.matrix;
  const MATRIX& was = m_edgeMatrix;
  if (layout || !(m_edgeState & kEdgesFollowTranslation) || !m_edges) return false;
  if (!matrixSameButTranslation(m, was)) return false;
  if (!colorTransformEquals(state.colorTransform, m_edgeColorTransform)) return false;
  if (m_colors && m_colors->context() != rasterContext()) return false;
  const int64_t dx = int64_t(m.tx) - was.tx, dy = int64_t(m.ty) - was.ty;
  if (dx < -kMovableMax || dx > kMovableMax || dy < -kMovableMax || dy > kMovableMax) return false;
  const int32_t x = int32_t(dx), y = int32_t(dy);
  // A mask's drawing points the edges of its subtree at its clip colour,
  // which goes with the mask: edges whose colours are not their own are
  // built again.
  const RColor* known = m_colors;
  const auto own = [&](const RColor* c) {
    if (c == known) return true;
    for (const RColor* k = m_colors; k; k = k->next)
      if (k == c) return (known = k) != nullptr;
    return false;
  };
  for (const REdge* e = m_edges; e; e = e->next) {
    if (!own(e->color1) || (e->color2 && !own(e->color2))) return false;
    for (const int32_t v : {int32_t(e->x1), int32_t(e->cx), int32_t(e->x2)})
      if (!movable(v) || !movable(v + x)) return false;
    for (const int32_t v : {int32_t(e->y1), int32_t(e->cy), int32_t(e->y2)})
      if (!movable(v) || !movable(v + y)) return false;
  }
  for (REdge* e = m_edges; e; e = e->next) {
    e->x1 = int16_t(e->x1 + x);
    e->cx = int16_t(e->cx + x);
    e->x2 = int16_t(e->x2 + x);
    e->y1 = int16_t(e->y1 + y);
    e->cy = int16_t(e->cy + y);
    e->y2 = int16_t(e->y2 + y);
  }
  m_edgeMatrix = m;
  m_edgeState &= uint8_t(~kEdgesStale);
  return true;
}

RColor* SObject::addSolidColor(SRGB colour, const DrawState* state, int32_t* paintOrder) {
  RasterContext* context = rasterContext();
  auto* c = new RColor(context);
  c->setType(render::kFillSolid);
  c->paintOrder = (*paintOrder)++;
  SRGB v = colour;
  if (state && state->colorTransform.flags) colorTransformApply(&v, state->colorTransform, colour);
  if (v.alpha <= 254) {
    const int32_t scale = v.alpha + 1;
    v.red = uint8_t(v.red * scale >> 8);
    v.green = uint8_t(v.green * scale >> 8);
    v.blue = uint8_t(v.blue * scale >> 8);
    c->blend = render::kBlendTransparent;
  } else {
    c->blend = render::kBlendOpaque;
  }
  c->pixel = {v.blue, v.green, v.red, v.alpha};
  c->next = m_colors;
  m_colors = c;
  if (context && context->m_canvas) c->buildCache();
  return c;
}

RColor* SObject::newGlyphColor(RasterContext* context, int32_t paintOrder, bool clipped) {
  auto* c = new RColor(context);
  c->setType(clipped ? render::kFillCoverageClipped : render::kFillCoverage);
  c->blend = render::kBlendTransparent;
  c->pixel = {0, 255, 0, 255};
  c->paintOrder = paintOrder;
  return c;
}

RColor* SObject::addGlyphColor(int32_t* paintOrder, int32_t clipDepth) {
  RColor* c = newGlyphColor(rasterContext(), (*paintOrder)++, clipDepth != 0);
  c->next = m_colors;
  m_colors = c;
  return c;
}

void SObject::drawMask(RasterContext* context, SObject* mask, RColor** clipColor, const DrawState& state) {
  auto* clip = new RColor(context);
  clip->setType(render::kFillClip);
  mask->renderMaskInto(context, state, clip);
  if (mask->m_colors) host()->surfaceRole().freeColorChain(mask->getDisplayList(), mask->m_colors);
  mask->m_colors = clip;
  context->addShape(nullptr, clip, *clipColor ? *clipColor : kTopClip, nullptr);
  *clipColor = clip;
}

void SObject::renderMaskInto(RasterContext* context, const DrawState& state, RColor* clipColor) {
  m_flags |= kDrawn;
  DrawState own;
  concatObjectState(this, state, &own);
  if (!has3DTransform()) {
    buildEdges(own, nullptr, false, true);
    for (REdge* e = m_edges; e; e = e->next) {
      e->color1 = clipColor;
      if (e->color2) e->color2 = clipColor;
      e->rule = 2;
    }
    context->addEdges(m_edges);
  }
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
    child->renderMaskInto(context, own, clipColor);
  }
}

}  // namespace player
