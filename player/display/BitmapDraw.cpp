// One bitmap-filled quad per draw. See BitmapDraw.h.
#include "player/display/BitmapDraw.h"

#include "player/display/EdgeBuilders.h"
#include "render/bitmap/BitmapCacheItem.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/Canvas.h"
#include "render/raster/RColor.h"
#include "render/raster/REdge.h"
#include "render/raster/RasterContext.h"

namespace player {

namespace {

// The fill composites when the bitmap has alpha or the colour transform can
// make it see-through.
bool fillIsTransparent(const render::SBitmapCore& source, const ColorTransform& transform) {
  const ColorPair alpha = transform.pairs[kAlphaChannel];
  return source.hasAlpha || (transform.flags != 0 && (alpha.multiplier <= 255 || alpha.addition < 0));
}

}  // namespace

void drawCoreIntoCanvas(render::RasterPlayer* player, render::Canvas* canvas, render::SBitmapCore* source,
                        const BitmapDrawParams& params, const SRECT& clipRect, bool smoothing,
                        int32_t antialiasFactor) {
  if (!canvas || !source) return;
  const SRECT bounds{0, wrapMul(source->width, 20), 0, wrapMul(source->height, 20)};
  render::RasterContext context(player);
  context.attach(canvas, &clipRect, antialiasFactor);
  context.resetBatch();
  context.m_qualityFlags = smoothing ? render::kQualitySmoothing : 0;
  SPOINT corners[4];
  for (int32_t i = 0; i < 4; ++i) {
    SPOINT corner;
    rectGetPoint(bounds, i, &corner);
    matrixTransformPoint(params.matrix, corner, &corners[i]);
  }
  // Bitmap pixels to twips, then the draw's matrix to device sub-pixels.
  MATRIX toTwips, toSubpixels, drawMatrix = params.matrix;
  matrixSetFixedScale(20 << 16, 20 << 16, &toTwips);
  matrixConcat(&toTwips, &drawMatrix, &toSubpixels);
  render::RColor fill(&context);
  fill.setBitmapFill(params.colourTransform, source, fillIsTransparent(*source, params.colourTransform),
                     deviceFillMatrix(toSubpixels, antialiasFactor), true, smoothing);
  fill.buildCache();
  render::REdge edges[4];
  if (render::buildQuadEdges(corners, &fill, edges) > 0) {
    context.addShape(edges, &fill, nullptr, params.blend);
    context.beginPaint();
    context.endPaint();
  }
  fill.freeCache();
}

int32_t drawBitmapIntoBitmap(render::BitmapDataCore* destination, render::BitmapDataCore* source,
                             const BitmapDrawParams& params, const SRECT& clipRect, bool smoothing,
                             int32_t antialiasFactor) {
  SRECT outline{0, wrapMul(source->width(), 20), 0, wrapMul(source->height(), 20)};
  SRECT changed;
  matrixTransformRect(params.matrix, outline, &changed);
  render::rectScaleDownForAntialias(&changed, antialiasFactor);
  rectIntersect(changed, clipRect, &changed);
  // A core still sharing a library bitmap draws the library pixels (marked
  // used this frame) without getting its own copy; a core's own part is
  // bound to its canvas.
  render::SBitmapCore* shown = render::shownBitmap(source);
  render::BitmapCacheList* cache = destination->player ? destination->player->bitmapCacheList() : nullptr;
  if (source->source && shown && shown->cacheItem && cache) cache->markItemUsed(shown->cacheItem);
  if (shown && (source->source || source->canvas))
    drawCoreIntoCanvas(destination->player, destination->canvas, shown, params, clipRect, smoothing,
                       antialiasFactor);
  destination->markRectChanged(changed);
  return 0;
}

}  // namespace player
