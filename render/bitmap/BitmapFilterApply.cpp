// Bitmap filters over script bitmaps (see the header). The filters' apply
// operations take the destination moved once more by the growth and move
// it back themselves, so the target rectangle is moved twice here.
#include "render/bitmap/BitmapFilterApply.h"

#include <algorithm>

#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/PixelCopy.h"
#include "render/raster/Canvas.h"
#include "render/raster/REdge.h"

namespace render {

namespace {

int32_t saturatedCoordinate(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

player::SRECT movedRect(const player::SRECT& r, int64_t dx, int64_t dy) {
  return {saturatedCoordinate(r.xmin + dx), saturatedCoordinate(r.xmax + dx),
          saturatedCoordinate(r.ymin + dy), saturatedCoordinate(r.ymax + dy)};
}

}  // namespace

int32_t RasterFilterHost::effectiveMovieVersion() const {
  return m_raster ? m_raster->effectiveMovieVersion() : 10;
}

bool RasterFilterHost::isBitmapSizeAllowed(int64_t width, int64_t height) const {
  return m_raster && m_raster->isBitmapSizeAllowed(width, height);
}

std::unique_ptr<Canvas> RasterFilterHost::createCanvas(int32_t width, int32_t height, int32_t format) {
  if (!m_raster || !m_raster->isBitmapSizeAllowed(width, height)) return nullptr;
  std::unique_ptr<Canvas> made(m_raster->createBitmapCanvas(width, height, format, kBitmapCanvasFlags));
  if (made && !made->getBits()) made.reset();
  return made;
}

std::unique_ptr<Canvas> canvasSnapshot(RasterPlayer* raster, Canvas* canvas) {
  RasterFilterHost host(raster);
  std::unique_ptr<Canvas> copy = host.createCanvas(canvas->width(), canvas->height(), canvas->formatCode());
  if (!copy) return nullptr;
  BitmapAccess access;
  bitmapAccessInit(&access, canvas);
  bitmapCopyPixels(&access, copy.get(), {0, canvas->width(), 0, canvas->height()}, {0, 0}, true);
  return copy;
}

player::SRECT bitmapFilterRect(const BitmapDataCore& core, const player::SRECT& rect, SurfaceFilter& filter) {
  const player::SRECT whole = bitmapWholeRect(core);
  player::SRECT inside;
  player::rectIntersect(rect, whole, &inside);
  player::SRECT grown;
  filter.growBounds(whole, inside, &grown, 1, {});
  return grown;
}

bool bitmapApplyFilter(BitmapDataCore& destination, BitmapDataCore& source, const player::SRECT& rect,
                       player::SPOINT at, SurfaceFilter& filter, player::SRECT* changedOut) {
  const player::SRECT bounds = bitmapWholeRect(source);
  player::SRECT grown;
  filter.growBounds(bounds, rect, &grown, 1, {});
  const int64_t dx = int64_t(grown.xmin) - rect.xmin, dy = int64_t(grown.ymin) - rect.ymin;
  *changedOut = copyTargetRect({saturatedCoordinate(at.x + dx), saturatedCoordinate(at.y + dy)}, grown);
  const player::SRECT target = movedRect(*changedOut, dx, dy);
  RasterFilterHost host(destination.player);
  if (&source != &destination)
    return filter.apply(source.canvas, rect, destination.canvas, target, bounds, {}, host);
  std::unique_ptr<Canvas> snapshot = canvasSnapshot(destination.player, source.canvas);
  // A bitmap's canvas is locked whole for its life, so the filter's own lock
  // of the source area nests whatever that area is; the copy is locked the
  // same way, or an empty or off-bitmap area would be refused as an
  // outermost lock where another bitmap as the source is not.
  if (!snapshot || !snapshot->lockRect(bounds)) return false;
  const bool applied = filter.apply(snapshot.get(), rect, destination.canvas, target, bounds, {}, host);
  snapshot->unlockBits();
  return applied;
}

}  // namespace render
