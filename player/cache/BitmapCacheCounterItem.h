// BitmapCacheCounterItem: a bitmap-cache entry that only counts the bytes of
// a canvas someone else owns (a BitmapData's pixels, a materialised library
// bitmap, a resampled or cloned copy, a texture copy), so that the cache's
// totals see all pixel memory. It is never evicted.
//
// Invariant: byteCount is fixed when the entry is made; the entry leaves the
// cache in its own destructor, while that count still holds.
#pragma once

#include <cstdint>

#include "render/bitmap/BitmapCacheItem.h"

namespace render {
class Canvas;
}

namespace player {

class BitmapCache;

class BitmapCacheCounterItem final : public render::BitmapCacheItem {
 public:
  explicit BitmapCacheCounterItem(int32_t bytes) : byteCount(bytes) {}
  ~BitmapCacheCounterItem() override { unlinkFromCache(); }

  uint32_t byteSize() const override { return uint32_t(byteCount); }

  int32_t byteCount;
};

// Counts the canvas's bytes under the kind in the cache: the entry is the
// canvas's (deleted with it) and is inserted at the head.
BitmapCacheCounterItem* registerCanvasMemory(BitmapCache* cache, render::Canvas* canvas, int32_t kind);

}  // namespace player
