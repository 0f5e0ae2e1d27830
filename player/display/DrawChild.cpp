// Drawing a child of the tree walk: the child step (target surface, state
// concatenation, masks, blend layers, the cached-surface offer and the
// switches between GPU and software drawing around children the GPU cannot
// blend, with their "[GPU-BLEND]" log lines) and the clip-layer step that
// draws a clip and the siblings it clips.
//
// Invariant: every state made here is a copy whose layer records are owned
// and freed when the step ends, whichever way it ends; a switch to software
// drawing made by a step is switched back by the same step.
#include <cstdio>

#include "player/display/GraphicsCommandList.h"
#include "player/display/SObject.h"
#include "player/display/Scale9Layout.h"
#include "render/raster/RasterContext.h"

namespace player {

using render::RasterContext;
using render::RColor;

namespace {

// Opens the child's blend layer on its state: a layer of its mode when the
// mode blends, or when it is drawn inside enclosing layers; none past 24.
void openBlendLayer(DrawState* s, const SObject* child) {
  const uint8_t mode = child->props().blendMode;
  render::LayerRecord& layers = s->layers;
  if ((mode >= render::kBlendLayer || layers.count > 0) && layers.count < render::kMaxLayers) {
    s->openLayer(mode);  // shader objects are drawn by their own code: no shader
  }
  // The transform is applied once to the composed layer, not to every descendant.
  if (s->colorTransform.flags != 0 && mode >= render::kBlendLayer && child->firstChild() &&
      layers.count > 0) {
    render::LayerTransform* record = s->layerTransform(layers.count - 1);
    record->transform = s->colorTransform;
    record->table.reset();
    colorTransformSetIdentity(&s->colorTransform);
  }
}

void logGpuBlend(DrawHost& draw, const char* format, const IGPUCompositing* gpu) {
  char line[96];
  std::snprintf(line, sizeof line, format, static_cast<const void*>(gpu));
  draw.logDiagnostic(line);
}

// Back to GPU drawing after lockCanvasBits.
void unlockCanvasBits(RasterContext* context) {
  if (!context->m_gpu) return;
  context->m_canvas->unlockBits();
  context->m_gpu->release();
  context->m_gpu = nullptr;
  context->m_bits = nullptr;
}

// The first sibling after the siblings a clip layer clips. A nested clip
// layer whose depth reaches past the outer one's takes the siblings up to
// its own depth with it, so that no sibling is drawn twice in a pass.
SObject* clipRangeEnd(SObject* clip) {
  const int32_t depth = clip->props().clipDepth;
  SObject* s = clip->nextSibling();
  while (s && s->depth() <= depth) s = s->props().clipDepth ? clipRangeEnd(s) : s->nextSibling();
  return s;
}

}  // namespace

void SObject::drawChildStep(SObject* child, RasterContext* context, const DrawState& parent,
                            RColor* clipColor, DeviceTextTarget* text, Scale9Layout* parentLayout) {
  DrawHost& draw = child->drawHost();
  draw.takePendingSample();
  if (SObject* up = child->m_parent) {
    SubDisp* target = up->childTargetSurface();
    if (target != child->m_targetSurface) child->setTargetSurface(target);
  }
  if (GraphicsCommandList* graphics = child->m_props->graphics) graphics->updateBounds();
  if (!child->hasFlag(kVisible) || child->hasFlag(kIsMask) || draw.quitRequested()) return;
  const bool cached = child->activeSurface() != nullptr;
  if (SObject* mask = child->m_props->maskPartner; mask && !cached) {
    // A mask under another parent is drawn where it stands, under its own
    // ancestors: the change walk tracks it there.
    if (mask->m_parent == child->m_parent) {
      child->drawMask(context, mask, &clipColor, parent);
    } else {
      DrawState own;
      mask->ancestorDrawState(mask, &own, false, false);
      child->drawMask(context, mask, &clipColor, own);
    }
  }
  DrawState s;
  concatObjectState(child, parent, &s);
  Scale9Layout storage;
  Scale9Layout* layout = child->scale9LayoutFor(parent.matrix, &storage, parentLayout);
  IGPUCompositing* gpu = context->m_canvas ? draw.gpuCompositing(context->m_canvas) : nullptr;
  bool surfaceSwitched = false;
  if (cached) {
    openBlendLayer(&s, child);
    if (gpu) context->flushToGpu();
    if (coreplayer::Surface::drawChild(child, context, s, &clipColor, layout)) return;
    s.freeLayerRecords();
    if (!child->hasFlag(kVisible)) return;
    const SurfaceThreeD* threeD = child->m_props->surface->m_surface3D.get();
    if (gpu && (!threeD || threeD->drawPending)) {
      logGpuBlend(draw, "[GPU-BLEND]Surface disable 3D rendering on %p\n", gpu);
      context->lockCanvasBits();
      surfaceSwitched = true;
    }
    // The layers open afresh; the matrix keeps the scroll the surface added.
    const MATRIX shifted = s.matrix;
    concatObjectState(child, parent, &s);
    s.matrix = shifted;
  }
  openBlendLayer(&s, child);
  const uint8_t mode = child->m_props->blendMode;
  const bool gpuBlend = gpu && mode >= render::kBlendLayer && !surfaceSwitched;
  const bool eligible = child->hasFlag(kComposable);
  const bool direct = child->hasFlag(kChildrenComposable);
  const DrawState* savedTarget = nullptr;
  DrawState blendCopy;
  render::Canvas* previous = nullptr;
  render::Canvas* own = nullptr;
  if (gpuBlend) {
    savedTarget = gpu->blendTarget();
    if (!clipColor) context->flushToGpu();
    if (eligible && direct) {
      // The GPU applies the blend while the child draws.
      blendCopy.copyFrom(s);
      gpu->setBlendTarget(&blendCopy);
      s.freeLayerRecords();
      s.layers.count = 0;
    } else if (eligible) {
      previous = context->m_canvas;
      own = gpu->createCanvas(previous->width(), previous->height(), 7, 0x4000);
      if (own) {
        context->m_canvas = own;
        gpu->setRenderTarget(own, context->m_pixelClip);
        blendCopy.copyFrom(s);
        s.freeLayerRecords();
        s.layers.count = 0;
      }
      gpu->setBlendTarget(nullptr);
    } else {
      logGpuBlend(draw, "[GPU-BLEND]Blend disable 3D rendering on %p\n", gpu);
      context->lockCanvasBits();
      if (mode == render::kBlendLayer) {
        s.freeLayerRecords();
        s.layers.count = 0;
        s.openLayer(render::kBlendLayer);
      }
    }
  }
  child->drawInto(context, s, clipColor, text, layout);
  s.freeLayerRecords();
  if (surfaceSwitched) {
    logGpuBlend(draw, "[GPU-BLEND]Surface re-enable 3D rendering on %p\n", gpu);
    unlockCanvasBits(context);
  } else if (gpuBlend) {
    if (!eligible) {
      logGpuBlend(draw, "[GPU-BLEND]Blend re-enable 3D rendering on %p\n", gpu);
      unlockCanvasBits(context);
    } else if (direct) {
      context->flushToGpu();
    } else if (own) {
      context->flushToGpu();
      gpu->blendTexture(own, previous, blendCopy);
      gpu->deleteCanvas(own);
      context->m_canvas = previous;
    }
    gpu->setBlendTarget(savedTarget);
  }
}

SObject* SObject::drawClipLayer(SObject* clip, RasterContext* context, const DrawState& parent,
                                RColor* enclosing, Scale9Layout* parentLayout) {
  DrawHost& draw = clip->drawHost();
  if (draw.debuggerSuspended()) return nullptr;
  if (clip->has3DTransform()) return clip->m_nextSibling;
  const int32_t depth = clip->m_props->clipDepth;
  SObject* const after = clipRangeEnd(clip);
  if (clip->m_firstChild) {
    RColor* made = enclosing;
    clip->drawMask(context, clip, &made, parent);
  } else if (!rectIsEmpty(clip->m_deviceBounds) &&
             !rectsOverlap(clip->m_deviceBounds, context->m_deviceClip)) {
    return after;  // nothing under the clip can show
  } else {
    DrawState s;
    concatObjectState(clip, parent, &s);
    clip->buildEdges(s, nullptr, false, false);
    if (!clip->m_colors || clip->m_colors->fillType != render::kFillClip) return clip->m_nextSibling;
    clip->m_flags |= kDrawn;
    context->addShape(clip->m_edges, clip->m_colors, enclosing ? enclosing : kTopClip, nullptr);
  }
  RColor* clipColor = clip->m_colors;
  SObject* s = clip->m_nextSibling;
  while (s && s->m_depth <= depth) {
    if (s->m_props->clipDepth != 0) {
      s = drawClipLayer(s, context, parent, clipColor, parentLayout);
    } else {
      drawChildStep(s, context, parent, clipColor, nullptr, parentLayout);
      s = s->m_nextSibling;
    }
    if (!s || draw.quitRequested()) return nullptr;
  }
  return after;
}

}  // namespace player
