// The cached surface's draw step: the dirty rectangles of the object's
// subtree rendered into the content canvas (each under its own clip and
// lock), the bitmap mask and the filters, and the composition into the
// parent's raster context by a 1:1 copy or one bitmap-filled quadrilateral;
// an object whose surface keeps no bitmap gets only its opaque background
// and scroll clip and is then drawn by the child step.
//
// Invariant: inDraw is set exactly while the surface renders or composes
// and is cleared on every way out, so a mask drawn through its maskee never
// draws the maskee's surface again; every temporary canvas is freed on
// every path.
#include <algorithm>
#include <cstring>
#include <memory>

#include "player/display/DisplayContext.h"
#include "player/display/DisplayRoles.h"
#include "player/display/DisplayList.h"
#include "player/display/EdgeBuilders.h"
#include "player/display/SObject.h"
#include "player/display/Scale9Layout.h"
#include "player/display/Surface.h"
#include "render/bitmap/BitmapCacheItem.h"
#include "render/bitmap/PixelCopy.h"
#include "render/raster/PixelFormats.h"
#include "player/util/PlayerChecks.h"
#include "render/raster/RasterContext.h"

namespace coreplayer {

using player::DisplayList;
using player::DrawState;
using player::SObject;
using player::SubDisp;
using render::Canvas;
using render::RasterContext;
using render::RColor;

namespace {

// Canvas creation flags of the software build.
constexpr uint32_t kContentCanvasFlags = 0x4100, kFilterCanvasFlags = 0x2100;
// Under a GPU parent: content kept on the GPU, and a filtered bitmap that
// lives in a texture of its own.
constexpr uint32_t kGpuContentCanvasFlags = 0x4000, kGpuFilterCanvasFlags = render::kCanvasGpuTexture;
// The flags of the work canvases a filter makes for itself.
constexpr uint32_t kFilterWorkCanvasFlags = 0x100;
// The GPU blend mode that multiplies by the source's alpha.
constexpr int32_t kMaskBlendMode = 11;
// The state bits that keep pixels: cacheAsBitmap, filters, 3D.
constexpr uint32_t kDrawnStateBits = 0x32;

class InDrawScope {
 public:
  explicit InDrawScope(Surface& surface) : m_surface(surface) { m_surface.m_inDraw = 1; }
  ~InDrawScope() { m_surface.m_inDraw = 0; }
  InDrawScope(const InDrawScope&) = delete;
  InDrawScope& operator=(const InDrawScope&) = delete;

 private:
  Surface& m_surface;
};

bool hasArea(const SRECT& r) { return !rectIsEmpty(r) && r.xmin < r.xmax && r.ymin < r.ymax; }

void markUsed(Canvas* canvas) {
  if (canvas && canvas->cacheItem) canvas->cacheItem->markUsed();
}

// The fill kept for a context: reused (its paint cache freed) when it was
// made for this one, else made anew.
RColor* fillFor(std::unique_ptr<RColor>& fill, RasterContext* context) {
  if (fill && fill->context() == context) {
    fill->freeCache();
    return fill.get();
  }
  fill = std::make_unique<RColor>(context);
  return fill.get();
}

void quadOf(const SRECT& r, const MATRIX* m, SPOINT corners[4]) {
  for (int32_t i = 0; i < 4; ++i) {
    SPOINT p;
    rectGetPoint(r, i, &p);
    if (m) {
      matrixTransformPoint(*m, p, &corners[i]);
    } else {
      corners[i] = p;
    }
  }
}

// Sets the pixels of a rectangle (pixels, clipped to the canvas) to zero.
void clearPixels(Canvas* canvas, const SRECT& r) { render::bitmapFillRect(canvas, r, 0); }

uint32_t* pixelRow(Canvas* canvas, int32_t x, int32_t y) {
  return reinterpret_cast<uint32_t*>(canvas->getBits() + int64_t(y) * canvas->getRowBytes()) + x;
}

Canvas* temporaryCanvas(DisplayList* list, int32_t width, int32_t height) {
  player::DisplayContext* view = list ? list->displayContext() : nullptr;
  return view ? view->createCanvas(width, height, render::kFormat32Premultiplied, kFilterCanvasFlags)
              : player::DisplayContext::createMemoryCanvas(width, height, render::kFormat32Premultiplied);
}

// What the filters of a surface ask of its player: the movie version, the
// bitmap-size rule and temporary canvases from the surface's view.
class SurfaceFilterHost final : public render::FilterHost {
 public:
  SurfaceFilterHost(player::DisplayRoles* host, DisplayList* list) : m_host(host), m_list(list) {}
  int32_t effectiveMovieVersion() const override {
    return m_host ? m_host->playerRole().effectiveMovieVersion() : 10;
  }
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const override {
    return width <= INT32_MAX && height <= INT32_MAX &&
           player::isBitmapSizeAllowed(effectiveMovieVersion(), int32_t(width), int32_t(height));
  }
  std::unique_ptr<Canvas> createCanvas(int32_t width, int32_t height, int32_t format) override {
    player::DisplayContext* view = m_list ? m_list->displayContext() : nullptr;
    return std::unique_ptr<Canvas>(view ? view->createCanvas(width, height, format, kFilterWorkCanvasFlags)
                                        : player::DisplayContext::createMemoryCanvas(width, height, format));
  }

 private:
  player::DisplayRoles* m_host;
  DisplayList* m_list;
};

// A filter without pixel work (or whose work failed) passes its source on
// unchanged, placed where the grown rectangle puts it. destinationRect is
// the growth of sourceRect in source coordinates (the filter places its
// output in the destination by its own growth); sourceBounds is the part
// of the source that holds image.
void applyOrPass(render::SurfaceFilter* f, Canvas* source, const SRECT& sourceRect, const SRECT& sourceBounds,
                 Canvas* destination, const SRECT& destinationRect, render::FilterScale scale, SPOINT passAt,
                 render::FilterHost& host) {
  if (f->apply(source, sourceRect, destination, destinationRect, sourceBounds, scale, host)) return;
  render::BitmapAccess access;
  render::bitmapAccessInit(&access, source);
  render::bitmapCopyPixels(&access, destination, sourceRect, passAt, true);
}

DisplayList* listOf(SObject* object, const Surface& surface) {
  return surface.m_displayList ? surface.m_displayList : object->getDisplayList();
}

}  // namespace

bool Surface::drawChild(SObject* object, RasterContext* parent, DrawState& state, RColor** clipColor,
                        Scale9Layout* layout) {
  Surface* surface = object->props().surface;
  if (!surface) return false;
  // A mask drawn through its maskee finds the maskee's surface in its draw.
  if (surface->m_inDraw) return true;
  render(object, parent, state, layout);
  player::SurfaceThreeD* threeD = surface->m_surface3D.get();
  const bool result = threeD && threeD->kind != 1 ? !threeD->directPass : true;
  if (!object->hasFlag(player::kVisible)) return true;
  if (object->hasFlag(player::kIsMask)) return result;
  const bool missesClip = !rectsOverlap(surface->m_compositeBounds, parent->m_deviceClip);
  const bool projected = threeD && threeD->projection.polygonCount != 0;
  if (threeD) {
    if (missesClip) return true;
    // Projected bounds are not built yet: they count as empty.
    if (threeD->kind != 1 && !projected) return true;
  }
  if (!surface->m_cacheValid) return drawUncached(object, state, parent, clipColor);
  if (missesClip || surface->m_contentWidth <= 0 || surface->m_contentHeight <= 0 ||
      object->drawHost().quitRequested())
    return result;

  InDrawScope inDraw(*surface);
  if (threeD) {
    threeD->pass = 0;
    if (projected && threeD->kind != 1) {
      threeD->projection.sourceCanvas = surface->m_canvas;
      threeD->projection.drawQuad(parent, {state.openLayers()}, *clipColor);
    }
    threeD->drawPending = 0;
    if (threeD->kind != 1) return result;
  }
  const bool alternative = object->cacheAsBitmapMatrixActive() != nullptr;
  if (surface->canCopyDirect(*parent, state, *clipColor)) {
    if ((surface->m_state.flags & player::SURFACE_OPAQUE_BACKGROUND) &&
        rectContainsRect(surface->m_compositeBounds, parent->m_deviceClip)) {
      // Everything pending lies under an opaque bitmap.
      parent->resetBatch();
      parent->m_canvasContent = 1;
    } else if (parent->m_canvas->gpuInterface()) {
      // What is pending lies under the copy: the GPU target takes it first.
      parent->flushToGpu();
    } else {
      parent->beginPaint();
    }
    DrawState copy;
    const bool useState = alternative || !colorTransformIsIdentity(surface->m_compositeColorTransform);
    if (useState) {
      const int32_t aa = surface->listAntialiasFactor();
      copy.matrix = surface->m_compositeMatrix;
      copy.matrix.tx /= aa;
      copy.matrix.ty /= aa;
      copy.colorTransform = surface->m_compositeColorTransform;
    }
    surface->copyDirect(parent, parent->m_pixelClip, useState, copy, alternative);
  } else {
    surface->drawTransformed(parent, alternative, state, *clipColor);
  }
  return result;
}

bool Surface::render(SObject* object, RasterContext* parent, const DrawState& state, Scale9Layout* layout) {
  Surface* s = object->props().surface;
  if (!s) {
    s = new Surface(object->host(), object->getDisplayList());
    object->setSurface(s);
  }
  player::SurfaceThreeD* threeD = s->m_surface3D.get();
  const bool missesClip = !rectsOverlap(s->m_compositeBounds, parent->m_deviceClip);
  if (threeD) {
    if (missesClip) {
      threeD->drawPending = 0;
      return true;
    }
    if (threeD->kind == 1) {
      threeD->pass = 0;
    } else if (threeD->projection.polygonCount == 0) {
      threeD->drawPending = 0;
      return true;
    } else {
      threeD->pass = 1;
    }
  }
  if (!s->m_cacheValid) {
    s->m_inDraw = 0;
    return false;
  }
  const bool alternative = object->cacheAsBitmapMatrixActive() != nullptr;
  if (!alternative && !object->hasFlag(player::kIsMask) && missesClip) return true;
  if (!(s->m_state.flags & kDrawnStateBits) || s->m_contentWidth <= 0 || s->m_contentHeight <= 0)
    return false;

  InDrawScope inDraw(*s);
  SObject* mask = object->hasFlag(player::kIsMask) ? nullptr : object->props().maskPartner;
  Surface* maskSurface = nullptr;
  if (mask) {
    Surface* m = mask->props().surface;
    const uint32_t opaque = player::SURFACE_OPAQUE_BACKGROUND;
    if (m && mask->hasActiveSurface() && !(m->m_state.flags & opaque) && !(s->m_state.flags & opaque) &&
        m->m_cacheValid && m->m_contentWidth > 0 && m->m_contentHeight > 0)
      maskSurface = m;
  }

  const bool hasFilters = s->m_filters.count() != 0;
  const bool filtersChanged = (s->m_surfaceFlags & player::SF_FILTERS_CHANGED) != 0;
  const bool scrolled = s->m_scrollShiftX != 0 || s->m_scrollShiftY != 0;
  const bool needContent = !(hasFilters && !scrolled && s->m_dirtyCount == 0 && s->m_canvas &&
                             !filtersChanged && !s->filterNeedsRealloc());
  if (!s->m_displayList) return false;
  // A GPU parent keeps the content canvas on the GPU when nothing filters
  // or scrolls it: filters and scrolls work on pixels in memory, which the
  // parent then takes through its upload texture. So does the projection
  // of a 3D surface where the parent draws no 3D quads itself: the
  // rasterizer's perspective fill reads the bitmap's pixels.
  const bool gpuParent = parent->m_canvas && parent->m_canvas->gpuInterface();
  const bool projectedInSoftware = gpuParent && threeD && !parent->m_canvas->gpuThreeD();
  const bool inMemory = hasFilters || (s->m_state.flags & player::SURFACE_SCROLL_RECT) || projectedInSoftware;
  const uint32_t contentFlags = gpuParent && !inMemory ? kGpuContentCanvasFlags : kContentCanvasFlags;
  const uint32_t filterFlags = gpuParent ? kGpuFilterCanvasFlags : kFilterCanvasFlags;
  SubDisp* target = object->targetSurface();
  if (!s->ensureCanvases(target, object->kind(), matrixIsNonRectilinear(state.matrix), needContent,
                         hasFilters, contentFlags, filterFlags))
    return false;
  if (!s->m_canvas || (hasFilters && !s->m_filterCanvas)) return false;
  render::CanvasGpu* contentGpu = s->m_canvas->gpuInterface();
  render::CanvasGpu* filterGpu = hasFilters ? s->m_filterCanvas->gpuInterface() : nullptr;
  if ((contentGpu && contentGpu->textureLost()) || (filterGpu && filterGpu->textureLost())) {
    s->emptyDirtyList();
    s->addDirtyRect(s->m_fullRect, false);
  }
  if (scrolled) s->scrollContent();

  const bool hadDirty = s->m_dirtyCount != 0;
  bool drew = false;
  if (hadDirty && (s->m_canvas->getBits() || contentGpu)) {
    markUsed(s->m_canvas);
    const int32_t aa = parent->m_antialiasFactor;
    DrawState content;
    s->contentDrawState(state, &content);
    if (alternative) content.matrix = s->m_contentMatrix;
    if (hasFilters) colorTransformSetIdentity(&content.colorTransform);
    const bool nonRectilinear = matrixIsNonRectilinear(content.matrix);
    const bool opaque = (s->m_state.flags & player::SURFACE_OPAQUE_BACKGROUND) != 0;
    const bool scrollClip = (s->m_state.flags & player::SURFACE_SCROLL_RECT) && nonRectilinear;
    // The background and the scroll clip are laid out in the object's own
    // space, before its scroll.
    DrawState fills;
    fills.copyFrom(content);
    MATRIX unscroll;
    if (nonRectilinear &&
        matrixInvert(s->m_scrollMatrix, &unscroll, object->host()->playerRole().rasterPlayer()))
      fills.matrix = matrixConcatenated(unscroll, content.matrix);
    DrawState maskState;
    if (mask) {
      mask->ancestorDrawState(mask, &maskState, false, false);
      // The mask's space into the maskee's bitmap.
      maskState.matrix.tx -= s->m_originX;
      maskState.matrix.ty -= s->m_originY;
    }
    if (maskSurface) {
      DrawState concatenated;
      concatObjectState(mask, maskState, &concatenated);
      RColor* none = nullptr;
      drawChild(mask, &s->m_rasterContext, concatenated, &none, nullptr);
    }
    for (int32_t i = 0; i < s->m_dirtyCount; ++i) {
      SRECT r = s->m_dirtyRects[i];
      if (r.xmax <= r.xmin || r.ymax <= r.ymin) continue;
      render::rectScaleDownForAntialias(&r, aa);
      if (r.xmax <= 0 || r.ymax <= 0 || r.xmin >= s->m_contentWidth || r.ymin >= s->m_contentHeight) continue;
      // A rectangle that cannot be locked stays undrawn until it is dirtied again.
      if (!contentGpu && !s->m_canvas->lockRect(r)) continue;
      RasterContext& context = s->m_rasterContext;
      context.attach(s->m_canvas, &r, aa);
      context.resetBatch();
      context.m_qualityFlags = parent->m_qualityFlags;
      context.m_smoothingLevel = parent->m_smoothingLevel;
      RColor* clip = nullptr;
      if (scrollClip) pushScrollClip(object, fills, &context, &clip);
      if (opaque && !nonRectilinear) {
        context.fillBackground(s->m_state.opaqueColor & 0xFFFFFF);
      } else {
        if (contentGpu) {
          contentGpu->fillCanvasRect(context.m_pixelClip, 0);
        } else {
          clearPixels(s->m_canvas, context.m_pixelClip);
        }
        if (opaque) s->paintOpaqueBackground(fills, &context, clip, true);
      }
      if (mask && !maskSurface) object->drawMask(&context, mask, &clip, maskState);
      if (maskSurface) maskSurface->m_inDraw = 1;
      Scale9Layout rebased;
      object->drawInto(&context, content, clip, nullptr,
                       s->rebaseScale9Layout(object, object->matrix(), &rebased, layout, 1.0f, 1.0f));
      if (contentGpu) {
        context.flushToGpu();
      } else {
        context.beginPaint();
        context.resetBatch();
        s->m_canvas->unlockBits();
      }
      drew = true;
      if (object->drawHost().quitRequested()) break;
    }
    // Whatever a lost texture held has been drawn again.
    if (contentGpu && drew) contentGpu->pixelsChanged();
    if (maskSurface) {
      const bool ancestor = [&] {
        for (SObject* p = object->parent(); p; p = p->parent()) {
          if (p == mask) return true;
        }
        return false;
      }();
      s->applyBitmapMask(maskSurface, object->host()->playerRole().effectiveMovieVersion() >= 10 && ancestor);
      maskSurface->m_inDraw = 0;
    }
  }

  const render::FilterScale scale = s->deviceScale();
  if (hasFilters && (filtersChanged || drew)) {
    markUsed(s->m_canvas);
    markUsed(s->m_filterCanvas);
    if (filtersChanged || scrolled || !hadDirty || s->m_filters.count() > 1) {
      s->runFilters(parent, state, scale);
    } else {
      s->runSingleFilterIncrementally(parent, state, scale);
    }
    if (filterGpu) filterGpu->pixelsChanged();
  }
  s->emptyDirtyList();
  s->m_surfaceFlags &= ~player::SF_FILTERS_CHANGED;
  s->m_rasterContext.resetBatch();
  s->m_rasterContext.clearDeviceScale();
  return true;
}

Scale9Layout* Surface::rebaseScale9Layout(SObject* object, const MATRIX& matrix, Scale9Layout* out,
                                          const Scale9Layout* layout, float xScale, float yScale) const {
  if (!layout || rectIsEmpty(object->props().scale9Grid)) return nullptr;
  *out = *layout;
  if (m_surface3D && m_surface3D->projection.polygonCount != 0) {
    const float scale = float(listAntialiasFactor()) / 20.0f;
    matrixSetFloatScale(scale, scale, &out->after);
  }
  MATRIX scale, after = out->after;
  matrixSetFloatScale(float(matrixGetA(matrix)) * xScale, float(matrixGetD(matrix)) * yScale, &scale);
  matrixConcat(&scale, &after, &out->after);
  return out;
}

bool Surface::canCopyDirect(const RasterContext& context, const DrawState& state,
                            const RColor* clipColor) const {
  if (clipColor) return false;
  if (m_canvas && context.m_canvas && context.m_canvas->gpuInterface()) return true;
  const int32_t format = context.m_pixelFormat;
  const bool opaque = (m_state.flags & player::SURFACE_OPAQUE_BACKGROUND) != 0;
  if (opaque ? format < 4 : format < 6) return false;
  if (state.layers.count != 0) return false;
  MATRIX a = state.matrix, b = m_contentMatrix;
  if (!matrixLinearNearlyEqual(&a, &b, 0, m_player ? m_player->playerRole().rasterPlayer() : nullptr))
    return false;
  if (!colorTransformIsIdentity(state.colorTransform)) return false;
  const int64_t aa = listAntialiasFactor();
  return m_filterWidth * aa == int64_t(m_compositeBounds.xmax) - m_compositeBounds.xmin &&
         m_filterHeight * aa == int64_t(m_compositeBounds.ymax) - m_compositeBounds.ymin;
}

void Surface::copyDirect(RasterContext* context, const SRECT& copyRegion, bool useState,
                         const DrawState& state, bool cacheAsBitmapMatrix) {
  Canvas* source = m_filters.count() ? m_filterCanvas : m_canvas;
  if (!source || !context->m_canvas) return;
  markUsed(source);
  render::CanvasGpu* gpu = context->m_canvas->gpuInterface();
  // The state only serves the GPU's composite; software copies 1:1.
  const int32_t aa = listAntialiasFactor();
  const int32_t x = m_filterOffsetX / aa, y = m_filterOffsetY / aa;
  SRECT destination{x, int32_t(int64_t(x) + m_filterWidth), y, int32_t(int64_t(y) + m_filterHeight)};
  if (useState && gpu) {
    // Without an alternative matrix the bitmap goes where a copy would go,
    // faded by the state, and is cut to its own size there (the canvas may
    // be larger than what it holds). The composite matrix's translation is
    // no place for it: it is the content's origin of the previous pass,
    // before the filters grew it and before the object moved.
    SRECT clip = copyRegion;
    MATRIX at = state.matrix;
    if (!cacheAsBitmapMatrix) {
      rectIntersect(destination, copyRegion, &clip);
      at.tx = x;
      at.ty = y;
    }
    if (hasArea(clip)) gpu->compositeCanvas(source, at, state.colorTransform, clip);
    return;
  }
  rectIntersect(destination, copyRegion, &destination);
  if (!hasArea(destination)) return;
  const SRECT from{destination.xmin - x, destination.xmax - x, destination.ymin - y, destination.ymax - y};
  if (gpu) {
    gpu->copyCanvas(source, from, destination);
    return;
  }
  render::BitmapAccess access;
  render::bitmapAccessInit(&access, source);
  // Only an opaque bitmap may replace what lies under it; a transparent
  // one is composited over it.
  const bool exact = source->formatCode() != render::kFormat32Premultiplied;
  render::bitmapCopyPixels(&access, context->m_canvas, from, {destination.xmin, destination.ymin}, exact);
}

void Surface::drawTransformed(RasterContext* context, bool cacheAsBitmapMatrix, const DrawState& state,
                              RColor* clipColor) {
  const bool filtered = m_filters.count() != 0;
  Canvas* source = filtered ? m_filterCanvas : m_canvas;
  if (!source || render::pixelFormatBytes(source->formatCode()) != 4) return;
  RColor* fill = fillFor(m_bitmapFill, context);
  if (!m_bitmapFillCore) m_bitmapFillCore = std::make_unique<render::SBitmapCore>();
  const uint32_t lockFlag = filtered ? player::SF_FILTER_LOCKED : player::SF_CONTENT_LOCKED;
  if (!(m_surfaceFlags & lockFlag)) {
    // Without its pixels the bitmap draws nothing; the next draw locks again.
    if (!source->lockRect({0, source->width(), 0, source->height()})) return;
    m_surfaceFlags |= lockFlag;
  }
  m_bitmapFillCore->initExternal(source, filtered ? m_filterWidth : m_contentWidth,
                                 filtered ? m_filterHeight : m_contentHeight);
  const int32_t aa = listAntialiasFactor();
  SPOINT corners[4];
  MATRIX fillMatrix;
  if (cacheAsBitmapMatrix) {
    SRECT outline = m_filterBounds;
    rectOffset(player::wrapNeg(m_contentBounds.xmin), player::wrapNeg(m_contentBounds.ymin), &outline);
    quadOf(outline, &m_compositeMatrix, corners);
    // Bitmap pixels to device pixels: the composite matrix at pixel scale.
    MATRIX toTwips, toSubpixels, composite = m_compositeMatrix;
    matrixSetFixedScale(aa << 16, aa << 16, &toTwips);
    matrixConcat(&toTwips, &composite, &toSubpixels);
    fillMatrix = player::deviceFillMatrix(toSubpixels, aa);
  } else {
    quadOf(m_compositeBounds, nullptr, corners);
    fillMatrix = {0x10000,
                  0,
                  0,
                  0x10000,
                  player::wrapMul(m_compositeBounds.xmin / aa, 0x10000),
                  player::wrapMul(m_compositeBounds.ymin / aa, 0x10000),
                  player::kFixedForm};
  }
  fill->setBitmapFill(m_compositeColorTransform, m_bitmapFillCore.get(),
                      source->formatCode() == render::kFormat32Premultiplied, fillMatrix, true, true);
  fill->buildCache();
  if (render::buildQuadEdges(corners, fill, m_bitmapFillEdges) == 0) return;
  DrawState& layers = const_cast<DrawState&>(state);
  context->addShape(m_bitmapFillEdges, fill, clipColor, layers.openLayers());
}

bool Surface::drawUncached(SObject* object, DrawState& state, RasterContext* context, RColor** clipColor) {
  Surface* s = object->props().surface;
  if (SObject* mask = object->props().maskPartner; mask && !object->hasFlag(player::kIsMask)) {
    DrawState own;
    mask->ancestorDrawState(mask, &own, false, false);
    object->drawMask(context, mask, clipColor, own);
  }
  s->deleteCanvas(&s->m_canvas, player::SF_CONTENT_LOCKED);
  if (s->m_state.flags & player::SURFACE_SCROLL_RECT) pushScrollClip(object, state, context, clipColor);
  if (s->m_state.flags & player::SURFACE_OPAQUE_BACKGROUND)
    s->paintOpaqueBackground(state, context, *clipColor, true);
  state.matrix = matrixConcatenated(s->m_scrollMatrix, state.matrix);
  return false;
}

void Surface::paintOpaqueBackground(const DrawState& state, RasterContext* context, RColor* clipColor,
                                    bool insideCache) {
  SPOINT corners[4];
  if (!insideCache) {
    quadOf(m_fullRect, nullptr, corners);
  } else if (matrixIsNonRectilinear(state.matrix)) {
    quadOf(m_localBounds, &state.matrix, corners);
  } else {
    quadOf(m_deviceBounds, nullptr, corners);
  }
  RColor* fill = fillFor(m_backgroundFill, context);
  fill->setType(render::kFillSolid);
  const uint32_t rgb = m_state.opaqueColor;
  fill->pixel = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 255};
  fill->blend = render::kBlendOpaque;
  fill->buildCache();
  if (render::buildQuadEdges(corners, fill, m_backgroundEdges) == 0) return;
  context->addShape(m_backgroundEdges, fill, clipColor, nullptr);
}

void Surface::pushScrollClip(SObject* object, const DrawState& state, RasterContext* context,
                             RColor** clipColor) {
  Surface* s = object->props().surface;
  RColor* clip = fillFor(s->m_scrollClipFill, context);
  clip->setType(render::kFillClip);
  clip->clipColor = nullptr;
  clip->buildCache();
  SPOINT corners[4];
  quadOf(s->m_localBounds, &state.matrix, corners);
  if (!s->m_scrollClipEdges) s->m_scrollClipEdges = std::make_unique<render::REdge[]>(4);
  s->m_scrollClipEdgeCount = render::buildQuadEdges(corners, clip, s->m_scrollClipEdges.get());
  if (s->m_scrollClipEdgeCount == 0) {
    s->m_scrollClipEdges.reset();
    return;
  }
  DrawState& layers = const_cast<DrawState&>(state);
  context->addShape(s->m_scrollClipEdges.get(), clip, *clipColor ? *clipColor : player::kTopClip,
                    layers.openLayers());
  *clipColor = clip;
}

void Surface::addScrollClipEdges(RasterContext* context) {
  if (m_scrollClipEdges && m_scrollClipEdgeCount) context->addEdges(m_scrollClipEdges.get());
}

void Surface::applyBitmapMask(Surface* mask, bool maskIsAncestor) {
  Canvas* content = m_canvas;
  if (!content || !content->getBits() || render::pixelFormatBytes(content->formatCode()) != 4) return;
  const int32_t aa = listAntialiasFactor();
  const SRECT whole{0, m_contentWidth, 0, m_contentHeight};
  render::CanvasGpu* gpu = content->gpuInterface();
  if (!gpu && !content->lockRect(whole)) return;
  Canvas* bits = mask->m_filters.count() ? mask->m_filterCanvas : mask->m_canvas;
  const int32_t ox = maskIsAncestor ? 0 : m_originX / aa, oy = maskIsAncestor ? 0 : m_originY / aa;
  const SRECT maskee{ox, ox + m_contentWidth, oy, oy + m_contentHeight};
  const int32_t mx = mask->m_filterOffsetX / aa, my = mask->m_filterOffsetY / aa;
  const SRECT maskRect{mx, mx + mask->m_filterWidth, my, my + mask->m_filterHeight};
  SRECT both;
  rectIntersect(maskee, maskRect, &both);
  auto clear = [&](const SRECT& r) {
    if (!hasArea(r)) return;
    if (gpu) {
      gpu->fillCanvasRect(r, 0);
    } else {
      clearPixels(content, r);
    }
  };
  const bool readable = bits && bits->getBits() && render::pixelFormatBytes(bits->formatCode()) == 4 &&
                        bits->width() >= mask->m_filterWidth && bits->height() >= mask->m_filterHeight;
  const SRECT inside{both.xmin - ox, both.xmax - ox, both.ymin - oy, both.ymax - oy};
  if (gpu && bits && hasArea(both)) {
    gpu->blendCanvas(bits, {both.xmin - mx, both.xmax - mx, both.ymin - my, both.ymax - my}, inside,
                     kMaskBlendMode);
  } else if (gpu || !readable || !hasArea(both) ||
             !bits->lockRect({0, mask->m_filterWidth, 0, mask->m_filterHeight})) {
    clear(whole);
    if (!gpu) content->unlockBits();
    return;
  } else {
    for (int32_t y = both.ymin; y < both.ymax; ++y) {
      render::multiplyByMaskAlpha(pixelRow(content, both.xmin - ox, y - oy),
                                  pixelRow(bits, both.xmin - mx, y - my), both.xmax - both.xmin);
    }
    bits->unlockBits();
  }
  // The bands of the bitmap outside the mask: above, below, left, right.
  clear({0, m_contentWidth, 0, inside.ymin});
  clear({0, m_contentWidth, inside.ymax, m_contentHeight});
  clear({0, inside.xmin, inside.ymin, inside.ymax});
  clear({inside.xmax, m_contentWidth, inside.ymin, inside.ymax});
  if (!gpu) content->unlockBits();
}

void Surface::runFilters(RasterContext* /*context*/, const DrawState& /*state*/, render::FilterScale scale) {
  Canvas* source = m_canvas;
  SRECT sourceRect{0, m_contentWidth, 0, m_contentHeight};
  // The source of the next filter when it is not the content canvas.
  std::unique_ptr<Canvas> temporary;
  SurfaceFilterHost host(m_player, m_displayList);
  for (render::SurfaceFilter* f = m_filters.head(); f; f = f->next()) {
    SRECT grown;
    f->growBounds(sourceRect, sourceRect, &grown, 1, scale);
    const int32_t width = grown.xmax - grown.xmin, height = grown.ymax - grown.ymin;
    std::unique_ptr<Canvas> made;
    Canvas* destination = m_filterCanvas;
    if (f->next()) {
      made.reset(temporaryCanvas(m_displayList, width, height));
      if (!made || !made->getBits()) return;
      destination = made.get();
    }
    if (!destination) return;
    clearPixels(destination, {0, width, 0, height});
    applyOrPass(f, source, sourceRect, sourceRect, destination, grown, scale,
                {sourceRect.xmin - grown.xmin, sourceRect.ymin - grown.ymin}, host);
    temporary = std::move(made);
    source = destination;
    sourceRect = {0, width, 0, height};
  }
  // The colour transform of a filtered surface is applied where it is
  // composed (compositeColorTransform), as for any other surface.
}

void Surface::runSingleFilterIncrementally(RasterContext* /*context*/, const DrawState& /*state*/,
                                           render::FilterScale scale) {
  render::SurfaceFilter* f = m_filters.head();
  if (!f || !m_filterCanvas || !m_canvas) return;
  const SRECT bitmap{0, m_contentWidth, 0, m_contentHeight};
  SRECT reference{0, m_contentWidth, 0, m_contentHeight};
  f->growBounds(bitmap, reference, &reference, 1, scale);
  const int32_t aa = listAntialiasFactor();
  SurfaceFilterHost host(m_player, m_displayList);
  for (int32_t i = 0; i < m_dirtyCount; ++i) {
    SRECT r = m_dirtyRects[i];
    if (!hasArea(r)) continue;
    render::rectScaleDownForAntialias(&r, aa);
    rectIntersect(r, bitmap, &r);
    if (!hasArea(r)) continue;
    SRECT grown;
    f->growBounds(bitmap, r, &grown, 1, scale);
    // The grown rectangle in the filter bitmap, whose origin is the grown
    // bitmap's top-left.
    SRECT destination = grown;
    rectOffset(-reference.xmin, -reference.ymin, &destination);
    clearPixels(m_filterCanvas, destination);
    applyOrPass(f, m_canvas, r, bitmap, m_filterCanvas, grown, scale,
                {r.xmin - reference.xmin, r.ymin - reference.ymin}, host);
  }
}

void Surface::scrollContent() {
  render::canvasScroll(m_canvas, m_scrollShiftX, m_scrollShiftY, m_contentHeight, m_contentWidth);
  m_scrollShiftX = m_scrollShiftY = 0;
}

void Surface::moveBy(int32_t dx, int32_t dy) {
  m_originX += dx;
  m_originY += dy;
  m_filterOffsetX += dx;
  m_filterOffsetY += dy;
  if (!rectIsEmpty(m_deviceBounds)) rectOffset(dx, dy, &m_deviceBounds);
  if (!rectIsEmpty(m_compositeBounds)) rectOffset(dx, dy, &m_compositeBounds);
  if (m_surface3D) m_surface3D->offsetProjection(dx, dy, listAntialiasFactor());
}

void Surface::moveDrawnObjects(SObject* object, Surface* surface, int32_t dx, int32_t dy) {
  if (object->targetSurfaceIfAny() != surface) return;
  object->freeEdges();
  if (Surface* own = object->props().surface; own && object->hasActiveSurfaceRenderState()) {
    own->moveBy(dx, dy);
    object->setFlags(player::kChanged);
    SObject::markAncestorsChanged(object);
  } else if (!rectIsEmpty(object->deviceBounds())) {
    SRECT bounds = object->deviceBounds();
    rectOffset(dx, dy, &bounds);
    object->setDeviceBounds(bounds);
  }
  for (SObject* child = object->firstChild(); child; child = child->nextSibling())
    moveDrawnObjects(child, surface, dx, dy);
}

bool Surface::isInView(SObject* object, int32_t antialiasFactor) const {
  return visibleOnView(object, listOf(object, *this), antialiasFactor);
}

MATRIX Surface::projectedContentMatrix() const {
  // The object's own space at device resolution, its content's top-left at
  // the bitmap's (the child matrix moves it there).
  const float scale = float(listAntialiasFactor()) / 20.0f;
  MATRIX device;
  matrixSetFloatScale(scale, scale, &device);
  return matrixConcatenated(m_childMatrix, device);
}

void Surface::contentDrawState(const DrawState& state, DrawState* out) const {
  out->copyFrom(state);
  out->freeLayerRecords();
  out->layers.count = 0;
  // Fades stay out of the pixels: the composition applies them.
  out->colorTransform = m_contentColorTransform;
  if (m_surface3D) {
    if (m_surface3D->projection.polygonCount != 0) out->matrix = projectedContentMatrix();
    return;
  }
  out->matrix = matrixConcatenated(m_childMatrix, state.matrix);
}

}  // namespace coreplayer
