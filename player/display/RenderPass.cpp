// The dirty region of the root target and the render pass: invalidation,
// the view rectangles the view must redraw, the pass over each dirty
// rectangle (background, the tree's edges, paint), the render-state
// refresh and the pre-render registry of cached surfaces.
//
// Invariant: every pass that locked the canvas unlocks it before it
// returns; a rectangle whose pass could not lock the canvas stays dirty.
#include <cstdio>
#include <cstring>

#include "player/display/DisplayList.h"
#include "player/display/SubDisp.h"
#include "render/raster/Composite.h"
#include "render/raster/PixelFormats.h"
#include "render/raster/RColor.h"

namespace player {
namespace {

// Device sub-pixels to pixels.
SRECT toPixels(const SRECT& r, int32_t factor) {
  SRECT out = r;
  render::rectScaleDownForAntialias(&out, factor);
  return out;
}

// Zeroes the canvas pixels inside the rectangle.
void clearCanvasPixels(render::Canvas* canvas, const SRECT& pixelRect) {
  uint8_t* bits = canvas->getBits();
  SRECT r;
  rectIntersect(pixelRect, {0, canvas->width(), 0, canvas->height()}, &r);
  if (!bits || rectIsEmpty(r) || r.xmin >= r.xmax) return;
  const int32_t bytes = render::pixelFormatBytes(canvas->formatCode());
  for (int32_t y = r.ymin; y < r.ymax; ++y) {
    const int32_t row = canvas->isBottomUp() ? canvas->height() - 1 - y : y;
    std::memset(bits + ptrdiff_t(row) * canvas->getRowBytes() + ptrdiff_t(r.xmin + canvas->xOrigin()) * bytes,
                0, size_t(r.xmax - r.xmin) * size_t(bytes));
  }
}

// Solid rectangles drawn over a pass (the focus rectangle, the redraw
// outline, the indicator square): the edges live here, not in the player's
// edge allocator, and go with the overlay after the paint.
class Overlay {
 public:
  Overlay(render::RasterContext* context, uint32_t argb) : m_colour(context) {
    m_colour.setType(render::kFillSolid);
    m_colour.pixel = {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
    m_colour.blend = m_colour.pixel.alpha == 255 ? render::kBlendOpaque : render::kBlendTransparent;
    m_colour.spanProcedure = render::solidSpanProcedure;
    m_colour.runProcedure = render::solidRunProcedure;
  }
  // Two vertical sides of r (device sub-pixels), toggling the colour.
  void addRect(const SRECT& r) {
    if (m_count == kMaxRects || r.xmin >= r.xmax || r.ymin >= r.ymax) return;
    render::REdge* e = m_edges[m_count++];
    for (int i = 0; i < 2; ++i) {
      const auto x = int16_t(i ? r.xmax : r.xmin);
      e[i] = {nullptr,         nullptr, &m_colour, nullptr, x, int16_t(r.ymin), x, int16_t(r.ymin), x,
              int16_t(r.ymax), 1,       1,         1,       0};
    }
    e[0].next = &e[1];
  }
  // Four strips of the thickness inside r.
  void addFrame(const SRECT& r, int32_t t) {
    addRect({r.xmin, r.xmin + t, r.ymin, r.ymax});
    addRect({r.xmax - t, r.xmax, r.ymin, r.ymax});
    addRect({r.xmin + t, r.xmax - t, r.ymin, r.ymin + t});
    addRect({r.xmin + t, r.xmax - t, r.ymax - t, r.ymax});
  }
  void addTo(render::RasterContext* context) {
    for (int32_t i = 0; i < m_count; ++i) {
      m_colour.next = nullptr;
      context->addShape(m_edges[i], &m_colour, nullptr, nullptr);
    }
  }
  bool empty() const { return m_count == 0; }

 private:
  static constexpr int32_t kMaxRects = 4;
  render::RColor m_colour;
  render::REdge m_edges[kMaxRects][2]{};
  int32_t m_count = 0;
};

constexpr uint32_t kFocusColor = 0xFFFFFF00, kIndicatorColor = 0xFFFF0000;

}  // namespace

void DisplayList::setDisplayContext(DisplayContext* context) {
  m_displayContext = context;
  if (m_rootTarget) m_rootTarget->setCanvas(context ? context->canvas() : nullptr);
}

void DisplayList::invalidateStage() {
  if (!m_rootTarget) return;
  m_rootTarget->emptyDirtyList();
  m_rootTarget->addDirtyRect(m_rootTarget->m_fullRect, true);
}

void DisplayList::invalidateAll() {
  m_allDirty = 1;
  if (!m_rootTarget) return;
  m_rootTarget->resetVisibleRect();
  invalidateStage();
  if (SObject* r = root()) r->invalidate(kChanged);
  updateFocusRect();
}

void DisplayList::addViewRect(const SRECT& pixelRect) {
  if (m_viewRectCount == 4) mergeDirtyRects(true, &m_viewRectCount, m_viewRects, m_viewRectAreas);
  if (m_viewRectCount > 3) return;
  SRECT r = pixelRect;
  const SRECT clip = m_displayContext ? m_displayContext->clipRect() : SRECT{kEmptyCoord, 0, 0, 0};
  if (!rectIsEmpty(clip)) {
    rectIntersect(r, clip, &r);
    if (rectIsEmpty(r)) return;
  }
  m_viewRects[m_viewRectCount] = r;
  m_viewRectAreas[m_viewRectCount] = dirtyRectArea(r);
  ++m_viewRectCount;
}

int32_t DisplayList::collectDirtyRects(SRECT out[4]) {
  refreshRenderState();
  if (m_rootTarget) {
    const int32_t factor = m_raster.m_antialiasFactor;
    for (int32_t i = 0; i < m_rootTarget->m_dirtyCount; ++i)
      addViewRect(toPixels(m_rootTarget->m_dirtyRects[i], factor));
  }
  resolveDirtyOverlaps(&m_viewRectCount, m_viewRects, m_viewRectAreas);
  std::copy(m_viewRects, m_viewRects + m_viewRectCount, out);
  return m_viewRectCount;
}

void DisplayList::renderDirtyRegions(bool present) {
  refreshRenderState();
  const int32_t factor = m_raster.m_antialiasFactor;
  if (m_displayContext && !m_displayContext->beginRender(factor)) {
    invalidateStage();
    return;
  }
  SubDisp* target = m_rootTarget;
  if (!target) return;
  // A pass that could not lock the canvas drew nothing: its rectangle is
  // put back so that a passing failure leaves no stale pixels.
  SRECT undrawn[kMaxDirtyRects];
  int32_t undrawnCount = 0;
  if (target->m_dirtyCount && target->m_canvas) {
    resolveDirtyOverlaps(&target->m_dirtyCount, target->m_dirtyRects, target->m_dirtyAreas);
    for (int32_t i = 0; i < target->m_dirtyCount; ++i) {
      const SRECT pixels = toPixels(target->m_dirtyRects[i], factor);
      addViewRect(pixels);
      if (pixels.xmin < pixels.xmax && pixels.ymin < pixels.ymax && !render(pixels))
        undrawn[undrawnCount++] = target->m_dirtyRects[i];
      if (m_player->renderRole().quitting()) break;
    }
  }
  target->emptyDirtyList();
  for (int32_t i = 0; i < undrawnCount; ++i) target->addDirtyRect(undrawn[i], false);
  if (!m_displayContext) return;
  m_displayContext->endRender();
  if (present) m_displayContext->present();
}

// GPU blending goes off for a pass that must blend in software and on
// again before the pass ends; the log names the compositor.
void DisplayList::switchGpuBlending(IGPUCompositing* gpu, bool on) {
  char line[96];
  std::snprintf(line, sizeof line,
                on ? "[GPU-BLEND]Global re-enable 3D rendering on %p\n"
                   : "[GPU-BLEND]Global disable GPU Blending on %p\n",
                static_cast<void*>(gpu));
  if (m_player) m_player->renderRole().logLine(line);
  gpu->gpuBlendDisableCount += on ? -1 : 1;
  gpu->setPixelFormat(on ? 8 : 7);
}

bool DisplayList::render(const SRECT& pixelRect) {
  render::Canvas* canvas = m_rootTarget ? m_rootTarget->m_canvas : nullptr;
  if (!canvas) return false;
  IGPUCompositing* gpu = m_displayContext ? m_displayContext->gpuCompositing() : nullptr;
  const bool gpuBlending = gpu && gpu->canComposite(root());
  if (!gpuBlending) {
    if (gpu) switchGpuBlending(gpu, false);
    if (!canvas->lockRect(pixelRect)) {
      // The count raised for this pass is lowered in it, also when it stops here.
      if (gpu) switchGpuBlending(gpu, true);
      return false;
    }
  }
  // The bits are unlocked, and GPU blending is back on, when the pass ends.
  auto endSoftware = [&] {
    if (gpuBlending) return;
    if (gpu) switchGpuBlending(gpu, true);
    canvas->unlockBits();
  };
  m_raster.attach(canvas, &pixelRect, 0);
  m_raster.resetBatch();
  m_raster.beginPaint();
  if (m_clearCanvasFlag && gpuBlending) {
    gpu->clear(pixelRect, 0);
  } else if (m_clearCanvasFlag) {
    clearCanvasPixels(canvas, pixelRect);
  } else if (gpuBlending) {
    gpu->clear(pixelRect, m_backgroundColor);
  } else if (m_backgroundColor != 0) {
    m_raster.fillBackground(m_backgroundColor & 0xFFFFFF);
  }

  m_player->addRenderNesting(1);
  DrawState identity;
  drawStateSetIdentity(&identity, m_raster.player());
  runPreRenderUpdates(&m_raster, identity);
  if (root()) {
    // With device text the pass opens the platform's scope over its
    // rectangle, and the fields drawn in it get the scope's record.
    const bool deviceText = m_deviceTextFlags[0] || m_deviceTextFlags[1];
    if (deviceText && m_displayContext) m_displayContext->beginDeviceText(pixelRect);
    DeviceTextTarget text{nullptr, canvas, pixelRect};
    const bool sampled = deviceText && m_player->renderRole().enterSamplerFrame("[pre-render]");
    DrawState stage;
    drawStateSetIdentity(&stage, m_raster.player());
    stage.matrix = m_stageMatrix;
    root()->drawInto(&m_raster, stage, nullptr, deviceText ? &text : nullptr, nullptr);
    if (sampled) m_player->renderRole().leaveSamplerFrame();
    if (deviceText && m_displayContext) m_displayContext->endDeviceText();
  }
  m_player->addRenderNesting(-1);

  // A quitting player has built its edges but paints nothing.
  if (m_player->renderRole().quitting()) {
    m_raster.resetBatch();
    if (gpuBlending) gpu->finish();
    endSoftware();
    return true;
  }
  const int32_t factor = m_raster.m_antialiasFactor;
  Overlay focus(&m_raster, kFocusColor);
  SObject* focused = m_refs->primaryTracker.tracked();
  if (focused && focused->targetSurfaceIfAny() == m_rootTarget && !rectIsEmpty(m_focusRect)) {
    if (gpu) {
      SRECT r = m_focusRect;
      render::rectScaleDownForAntialias(&r, factor);
      gpu->fillOrOutline(r, kFocusColor, 0, 3, false);
    } else {
      focus.addFrame(m_focusRect, 3 * factor);
    }
  }
  focus.addTo(&m_raster);
  const bool indicatorShown = m_displayContext && m_displayContext->showsGpuIndicator();
  Overlay indicator(&m_raster, kIndicatorColor);
  if (indicatorShown && !gpu) indicator.addRect({3 * factor, 11 * factor, 3 * factor, 11 * factor});
  indicator.addTo(&m_raster);
  if (gpu) {
    const SRECT clip = m_raster.m_pixelClip;
    if (gpuBlending) {
      // The last batch of the tree goes to the GPU target before the pass ends.
      m_raster.flushToGpu();
      gpu->composite(nullptr);
    } else {
      m_raster.beginPaint();
      endSoftware();
      m_displayContext->setRenderTarget(gpu, factor, &clip);
      m_displayContext->applyRenderTarget(false);
      gpu->composite(&pixelRect);
    }
    if (m_player->renderRole().showsRedrawRegions())
      gpu->fillOrOutline({clip.xmin, clip.xmax - 1, clip.ymin, clip.ymax - 1}, m_redrawRegionColor, 0, 1,
                         false);
    if (indicatorShown)
      gpu->fillOrOutline({3, 11, 3, 11}, 0xFF000000, gpuBlending ? 0xFF00FF00 : 0xFF0000FF, 1, true);
    m_raster.resetBatch();
    return true;
  }
  m_raster.beginPaint();
  if (m_player->renderRole().showsRedrawRegions()) {
    Overlay outline(&m_raster, m_redrawRegionColor);
    outline.addFrame(
        {pixelRect.xmin * factor, pixelRect.xmax * factor, pixelRect.ymin * factor, pixelRect.ymax * factor},
        factor);
    outline.addTo(&m_raster);
    m_raster.beginPaint();
  }
  m_raster.resetBatch();
  endSoftware();
  return true;
}

void DisplayList::refreshRenderState() {
  if (!m_renderStateDirty) return;
  if (SObject* r = root()) {
    DrawState stage;
    drawStateSetIdentity(&stage, m_raster.player());
    stage.matrix = m_stageMatrix;
    if (m_player->renderRole().surfacesInUse()) {
      SRECT bounds;
      rectSetEmpty(&bounds);
      r->computeBounds(m_stageMatrix, &bounds, nullptr, nullptr, {0, 0});
    }
    r->updateChanged(stage, 0);
  }
  m_renderStateDirty = 0;
}

void DisplayList::getDeviceMatrix(MATRIX* out) const { m_raster.toDeviceMatrix(m_stageMatrix, out); }

void DisplayList::getPixelScale(double* x, double* y) const {
  MATRIX device;
  getDeviceMatrix(&device);
  *x = matrixGetA(device) * 20;
  *y = matrixGetD(device) * 20;
  auto near1 = [](double v) { return v >= 0.9999 && v <= 1.0001; };
  if (m_rootTarget && m_rootTarget->m_offscreenDraw && (!near1(*x) || !near1(*y))) *x = *y = 1.0;
}

void DisplayList::addPreRenderUpdate(SObject* object) {
  gc::PointerList<gc::GCWeakRef*>& registry = m_refs->preRenderUpdates;
  gc::GCWeakRef* ref = gc::GC::getWeakRef(object);
  for (uint32_t i = 0; i < registry.length(); ++i) {
    if (registry[i] == ref) return;
  }
  registry.add(ref);
}

void DisplayList::removePreRenderUpdate(SObject* object) {
  if (!m_refs) return;
  gc::PointerList<gc::GCWeakRef*>& registry = m_refs->preRenderUpdates;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < registry.length(); ++i) {
    if (registry[i]->get() != object) registry.set(kept++, registry[i]);
  }
  registry.truncate(kept);
}

void DisplayList::runPreRenderUpdates(render::RasterContext* context, const DrawState& /*state*/) {
  if (!m_refs) return;
  gc::PointerList<gc::GCWeakRef*>& registry = m_refs->preRenderUpdates;
  for (uint32_t i = 0; i < registry.length(); ++i) {
    auto* object = static_cast<SObject*>(registry[i]->get());
    if (!object) continue;
    DrawState parent;
    object->ancestorDrawState(object, &parent, false, false);
    object->runPreRenderUpdate(parent.matrix, context, parent);
  }
  registry.truncate(0);
}

}  // namespace player
