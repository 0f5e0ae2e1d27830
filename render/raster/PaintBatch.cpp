// Batches of shapes: shapes are numbered in drawing order as their edges are
// bucketed, the background lies under them all, and the batch is painted in
// one sweep, inside nested paint phases around a locked canvas, or into a
// GPU-composited canvas whose painted rectangle is then blitted.
//
// Invariant: shape numbers in a batch stay below 65,536, so the order word
// of a later shape is always greater than that of an earlier one.
#include <algorithm>
#include <cstring>

#include "render/bitmap/BitmapCacheItem.h"
#include "render/raster/RasterContext.h"

namespace render {

namespace {

// A bitmap drawn in this batch is recent: the player's cache keeps it
// longer than bitmaps that were not drawn.
void markBitmapUsed(const RColor& colour) {
  const BitmapFillCache* info = colour.bitmapCache();
  RasterPlayer* player = colour.context() ? colour.context()->player() : nullptr;
  if (!info || !info->bitmap || !info->bitmap->cacheItem || !player) return;
  if (BitmapCacheList* cache = player->bitmapCacheList()) cache->markItemUsed(info->bitmap->cacheItem);
}

}  // namespace

void RasterContext::addShape(REdge* edges, RColor* colors, RColor* clipLink, LayerRecord* blendStack) {
  bool visible = !colors;
  for (RColor* c = colors; c && !visible; c = c->next)
    visible = c->fillType != kFillSolid || c->pixel.alpha != 0;
  if (!visible) return;
  if ((uint32_t(m_layerCounter) >> 16) == 0xFFFF) {
    // Shape numbers are 16 bits: paint what there is and start a new batch.
    if (m_canvas && m_canvas->gpuInterface()) {
      flushToGpu();
    } else {
      if (!m_empty) paintShapes();
      resetBatch();
      m_destinationValid = 1;
    }
  }
  addEdges(edges);
  if (blendStack && blendStack->count > 0)
    blendStack->ids[blendStack->count - 1] = int16_t(m_layerCounter >> 16);
  for (RColor* c = colors; c; c = c->next) {
    c->paintOrder = int32_t((uint32_t(c->paintOrder) & 0xFFFF) | uint32_t(m_layerCounter));
    c->insertHint = nullptr;
    c->clipColor = clipLink;
    markBitmapUsed(*c);
    c->takeLayerRecord(nullptr);
    if (!blendStack) continue;
    m_hasLayers = 1;
    if (blendStack->count > 0 && blendStack->count < kMaxLayers &&
        blendStack->modes[blendStack->count - 1] != kBlendNormal) {
      // A normal layer inside the blending one, so the next shape in it starts a group of its own.
      const int32_t n = blendStack->count++;
      blendStack->modes[n] = kBlendNormal;
      blendStack->ids[n] = 0;
      blendStack->transforms[n] = nullptr;
    }
    // The drawing state frees its layer transforms when its step ends,
    // before the paint: the colour keeps copies of its own.
    // Only the open layers are copied: the entries above them may be unset.
    auto* copy = new LayerRecord;
    copy->count = blendStack->count;
    copy->current = blendStack->current;
    const int32_t open = std::min<int32_t>(blendStack->count, kMaxLayers);
    for (int32_t i = 0; i < open; ++i) {
      copy->ids[i] = blendStack->ids[i];
      copy->modes[i] = blendStack->modes[i];
      copy->shaders[i] = blendStack->shaders[i];
      const LayerTransform* t = blendStack->transforms[i];
      copy->transforms[i] = t ? new LayerTransform{t->transform, nullptr} : nullptr;
    }
    c->takeLayerRecord(copy);
    c->blend = kBlendTransparent;
  }
  m_layerCounter = int32_t(uint32_t(m_layerCounter) + 0x10000);
}

void RasterContext::fillBackground(uint32_t color) {
  m_destinationValid = 0;
  m_ownColor.setType(kFillSolid);
  m_ownColor.paintOrder = 0;
  m_ownColor.blend = kBlendOpaque;
  m_ownColor.pixel = unpackRunPixel(color | 0xFF000000u);
  m_ownColor.spanProcedure = solidSpanProcedure;
  m_ownColor.runProcedure = solidRunProcedure;
  m_ownColor.next = nullptr;
  const SRECT& clip = m_deviceClip;
  for (int i = 0; i < 2; ++i) {
    REdge& e = m_frameEdges[i];
    e.x1 = e.x2 = e.cx = int16_t(i == 0 ? clip.xmin : clip.xmax);
    e.y1 = e.cy = int16_t(clip.ymin);
    e.y2 = int16_t(clip.ymax);
  }
  addShape(&m_frameEdges[0], &m_ownColor, nullptr, nullptr);
}

void RasterContext::paintShapes() {
  RRunAllocator* lentRuns = m_player ? m_player->lentRunAllocator() : nullptr;
  RActiveEdgeAllocator* lentEdges = m_player ? m_player->lentActiveEdgeAllocator() : nullptr;
  m_runAllocator = lentRuns ? lentRuns : &m_ownRunAllocator;
  m_edgeAllocator = lentEdges ? lentEdges : &m_activeEdgeAllocator;
  m_runAllocator->reset();
  m_stackStore.reset();
  m_edgeAllocator->reset();
  const ReadSpan canvasReader = m_spans.read;
  if (!m_destinationValid) {
    const bool gpu = m_canvas && m_canvas->gpuInterface();
    m_spans.read = gpu ? readTransparentBlack : readOpaqueWhite;
    if (gpu) m_gpuLayerFlag = 0;
  }
  const SpanProcedures own32 = spanProceduresFor(kFormat32Premultiplied);
  m_ownWrites32 = m_pixelFormat == kFormat32Premultiplied && m_spans.write == own32.write &&
                  m_spans.solid == own32.solid && !m_plainRunPath;
  m_ownPixels32 = m_ownWrites32 && m_spans.read == own32.read;
  const int32_t mask = m_antialiasFactor - 1;
  const int32_t top = std::max(m_deviceClip.ymin, m_paintedYmin & ~mask);
  const int32_t bottom =
      std::min<int64_t>(m_deviceClip.ymax, (int64_t(m_paintedYmax) + mask) & ~int64_t(mask));
  if (top < bottom) paint(top, top, bottom);
  m_ownPixels32 = m_ownWrites32 = 0;
  m_spans.read = canvasReader;
  m_runAllocator->trim();
  m_edgeAllocator->reset();
  m_runAllocator = &m_ownRunAllocator;
  m_edgeAllocator = &m_activeEdgeAllocator;
  if (lentRuns || lentEdges) m_player->returnLentAllocators();
}

void RasterContext::flushToGpu() {
  if (!m_hasEdges || !m_canvas || !m_canvas->gpuInterface()) return;
  if (!m_empty) {
    m_destinationValid = 0;
    m_gpuLayerFlag = 1;
    SRECT rect{m_paintedXmin, m_paintedXmax, m_paintedYmin, m_paintedYmax};
    rectAlignOutward(&rect, m_antialiasFactor);
    player::rectIntersect(rect, m_deviceClip, &rect);
    rectScaleDownForAntialias(&rect, m_antialiasFactor);
    if (!player::rectIsEmpty(rect) && rect.xmin < rect.xmax && rect.ymin < rect.ymax) {
      if (m_canvas->lockRect(rect)) {
        m_bits = m_canvas->getBits();
        m_rowBytes = m_canvas->getRowBytes();
        paintShapes();
        m_canvas->unlockBits();
      }
      m_canvas->gpuInterface()->blit(rect, m_gpuTexture);
    }
  }
  resetBatch();
  m_destinationValid = 1;
}

void RasterContext::beginPaint() {
  if (m_gpu && m_flushCount == 0 && m_bits) {
    // The first phase after the target was attached starts from transparent black.
    const int32_t bytes = pixelFormatBytes(m_pixelFormat);
    for (int32_t row = m_pixelClip.ymin; row < m_pixelClip.ymax; ++row) {
      beginRow(row);
      std::memset(m_rowPointer + ptrdiff_t(m_pixelClip.xmin + m_xOrigin) * bytes, 0,
                  size_t(m_pixelClip.xmax - m_pixelClip.xmin) * size_t(bytes));
    }
  }
  ++m_flushCount;
  if (!m_hasEdges) return;
  if (!m_empty) paintShapes();
  resetBatch();
  m_destinationValid = 1;
}

void RasterContext::endPaint() {
  if (!m_gpu) return;
  CanvasGpu* target = m_gpu;
  if (m_flushCount != 0) {
    beginPaint();
    m_canvas->unlockBits();
    target->release();
    target->blit(m_pixelClip, m_gpuTexture);
  } else {
    m_canvas->unlockBits();
    target->release();
    flushToGpu();
  }
  m_gpu = nullptr;
}

}  // namespace render
