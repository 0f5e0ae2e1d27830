// The raster player of the bitmap tests: it allows sizes up to limit pixels
// a side, makes top-down memory canvases (none when makeCanvases is off)
// and records the flags and cache kinds of what it made.
#pragma once

#include <cstdint>
#include <vector>

#include "render/raster/Canvas.h"
#include "render/raster/REdge.h"

namespace render {

class CorePlayer final : public RasterPlayer {
 public:
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return 10; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return nullptr; }
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const override {
    return width >= 0 && height >= 0 && width <= limit && height <= limit;
  }
  Canvas* createBitmapCanvas(int32_t width, int32_t height, int32_t format, uint32_t flags) override {
    lastFlags = flags;
    return makeCanvases ? new MemoryCanvas(width, height, format, 4) : nullptr;
  }
  void registerCanvasMemory(Canvas*, int32_t kind) override { kinds.push_back(kind); }

  int64_t limit = 64;
  bool makeCanvases = true;
  uint32_t lastFlags = 0;
  std::vector<int32_t> kinds;
};

}  // namespace render
