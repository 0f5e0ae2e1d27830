// The raster player of the bitmap tests: the player's size rule by movie
// version, and memory canvases for the pixels.
#pragma once

#include <cstdint>

#include "player/util/PlayerChecks.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/raster/Canvas.h"
#include "render/raster/REdge.h"

namespace velmora::test {

class MemoryRasterPlayer final : public render::RasterPlayer {
 public:
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return version; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return nullptr; }
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const override {
    return player::isBitmapSizeAllowed(version, int32_t(width), int32_t(height));
  }
  render::Canvas* createBitmapCanvas(int32_t width, int32_t height, int32_t format, uint32_t) override {
    return new render::MemoryCanvas(width, height, format, 4);
  }
  int32_t version = 10;
};

}  // namespace velmora::test
