// A bitmap filter run over script bitmaps, shared by both script layers'
// applyFilter and generateFilterRect: the filter host of a core's raster
// player, the grown rectangle of a filter inside a bitmap, and the filter
// applied from a source bitmap into a destination one.
//
// Invariant: a filter over its own bitmap reads from a copy of the pixels,
// never from pixels it has already written.
#pragma once

#include <cstdint>
#include <memory>

#include "render/filters/SurfaceFilter.h"
#include "render/geometry/Geometry.h"

namespace render {

class BitmapDataCore;
class Canvas;
class RasterPlayer;

// The movie version, the size rule and work canvases of a raster player
// (none without one).
class RasterFilterHost final : public FilterHost {
 public:
  explicit RasterFilterHost(RasterPlayer* raster) : m_raster(raster) {}
  int32_t effectiveMovieVersion() const override;
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const override;
  std::unique_ptr<Canvas> createCanvas(int32_t width, int32_t height, int32_t format) override;

 private:
  RasterPlayer* m_raster;
};

// A copy of the whole canvas made through the raster player; null when
// none can be made.
std::unique_ptr<Canvas> canvasSnapshot(RasterPlayer* raster, Canvas* canvas);

// The rectangle the filter's output covers when rect (cut to the core's
// whole rectangle first) is filtered inside the core.
player::SRECT bitmapFilterRect(const BitmapDataCore& core, const player::SRECT& rect, SurfaceFilter& filter);

// Filters rect of source into destination with the result's top-left at
// at moved by the filter's growth; changedOut gets the destination
// rectangle written. False when the filter could not run (no copy of a
// bitmap filtered onto itself, no work canvas, a lock that failed).
bool bitmapApplyFilter(BitmapDataCore& destination, BitmapDataCore& source, const player::SRECT& rect,
                       player::SPOINT at, SurfaceFilter& filter, player::SRECT* changedOut);

}  // namespace render
