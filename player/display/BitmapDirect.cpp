// The direct draw of bitmap objects: a bitmap that lands on the device
// pixel for pixel is copied into the canvas row by row instead of being
// rasterized as a bitmap fill, and on a canvas the GPU composes it is drawn
// as its texture copy.
//
// Invariant: the copy gives the pixels the bitmap fill would (an opaque
// bitmap replaces what lies under it, a transparent one is composited over
// it), and whatever the context had pending is painted first, or dropped
// only when an opaque bitmap covers the whole clip.
#include <algorithm>

#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayListSupport.h"
#include "player/display/EdgeBuilders.h"
#include "player/display/SObject.h"
#include "render/bitmap/BitmapCacheItem.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/PixelCopy.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"
#include "render/raster/RasterContext.h"

namespace player {

namespace {

// The pixel-format code a library bitmap's pixels read as; the low-depth
// and palette formats (and video frames) are below 4 and drawn as fills.
int32_t libraryFormat(const render::SBitmapCore& bitmap) {
  if (bitmap.format == render::kBitmapRGB555) return render::kFormat555;
  if (bitmap.format == render::kBitmap32Bit)
    return bitmap.hasAlpha ? render::kFormat32Premultiplied : render::kFormat32Opaque;
  return render::kFormat8Bit;
}

}  // namespace

bool SObject::drawBitmapDirect(render::RasterContext* context, const DrawState& state,
                               render::RColor* clipColor) {
  if (m_kind != kBitmapObjectCharacter || !context || !context->m_canvas) return false;
  DrawHost& draw = drawHost();
  BitmapDrawSource source;
  if (!draw.bitmapObjectSource(this, &source)) return false;
  render::BitmapDataCore* core = source.data;
  // Own pixels, or the library bitmap the object (or its core) shares.
  render::Canvas* own = core ? core->canvas : nullptr;
  render::SBitmapCore* shared = !core ? source.bitmap : core->source ? core->source->bitmap : nullptr;
  if (!own && !shared) return true;  // nothing to draw
  const int32_t format = own ? own->formatCode() : libraryFormat(*shared);
  if (format < render::kFormat555) return false;
  const int32_t width = own ? own->width() : shared->width, height = own ? own->height() : shared->height;
  if (width < 1 || height < 1) return true;

  const int32_t aa = context->m_antialiasFactor;
  MATRIX m = state.matrix;
  const bool exact = matrixIsPixelExact(m, aa);
  snapBitmapTranslation(&m, aa, source.pixelSnapping);
  const bool plain = !clipColor && m_props->clipDepth == 0 && !hasFlag(kIsMask);

  IGPUCompositing* gpu = draw.gpuCompositing(context->m_canvas);
  if (gpu && plain && core) {
    render::Canvas* texture = core->textureCopy();
    if (texture && matrixIsPositiveScale(m)) {
      context->flushToGpu();
      SRECT pixels;
      matrixTransformRect(m, {0, wrapMul(width, 20), 0, wrapMul(height, 20)}, &pixels);
      render::rectScaleDownForAntialias(&pixels, aa);
      return gpu->drawTexture(texture, pixels, state);
    }
  }

  const int32_t mask = aa - 1;
  if (!exact || !plain || state.layers.count != 0 || !colorTransformIsIdentity(state.colorTransform) ||
      context->m_pixelFormat < render::kFormat555 || (m.tx & mask) != 0 || (m.ty & mask) != 0)
    return false;
  const SPOINT at{m.tx / aa, m.ty / aa};
  const SRECT destination = render::copyTargetRect(at, {0, width, 0, height});
  const SRECT& clip = context->m_pixelClip;
  if (!rectsOverlapStrict(destination, clip)) return true;  // nothing of it is visible
  const bool opaque = own ? format == render::kFormat32Opaque : !shared->hasAlpha;
  if (opaque && rectContainsRect(destination, clip)) {
    // Everything pending lies under an opaque bitmap.
    context->resetBatch();
    context->m_canvasContent = 1;
  } else if (context->m_canvas->gpuInterface()) {
    context->flushToGpu();
  } else {
    context->beginPaint();
  }
  SRECT cut;
  rectIntersect(destination, clip, &cut);
  const SRECT from{cut.xmin - at.x, cut.xmax - at.x, cut.ymin - at.y, cut.ymax - at.y};
  render::BitmapAccess access;
  if (own) {
    render::bitmapAccessInit(&access, own);
  } else {
    render::BitmapCacheList* cache = host()->playerRole().rasterPlayer()->bitmapCacheList();
    if (cache && shared->cacheItem) cache->markItemUsed(shared->cacheItem);
    render::bitmapAccessInitFromCore(&access, shared);
  }
  // Only an opaque bitmap replaces what lies under it, as its fill would.
  render::bitmapCopyPixels(&access, context->m_canvas, from, {cut.xmin, cut.ymin}, opaque);
  render::bitmapLockRelease(&access);
  return true;
}

}  // namespace player
