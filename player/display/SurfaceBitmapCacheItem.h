// SurfaceBitmapCacheItem: the bitmap-cache entry of one canvas of a cached
// surface (its content canvas, kind 12, or its filter canvas, kind 5). The
// canvas owns the entry and deletes it with itself; evicting the entry
// deletes the canvas and clears the surface's pointer to it, and the
// surface makes a new one and redraws at its next draw.
//
// Invariant: the entry counts the canvas's bytes from its making to its
// end, so the cache's totals stay the sums of its linked entries; it is
// never evicted while its surface is being drawn, while the surface holds
// the canvas's pixels locked, or for text (whose pixels cannot be rebuilt
// from the display list alone).
#pragma once

#include <cstdint>

#include "render/bitmap/BitmapCacheItem.h"

namespace render {
class Canvas;
}

namespace coreplayer {
class Surface;
}

namespace player {

class SurfaceBitmapCacheItem final : public render::BitmapCacheItem {
 public:
  SurfaceBitmapCacheItem(coreplayer::Surface* surface, render::Canvas* canvas, int32_t characterKind);
  // Leaves the cache while its byte size still counts.
  ~SurfaceBitmapCacheItem() override;

  uint32_t byteSize() const override { return m_bytes; }
  bool canPurge() const override;
  // Deletes the canvas, and with it this entry.
  void purge() override;

  coreplayer::Surface* surface;  // not counted
  render::Canvas* canvas;
  int32_t characterKind;

 private:
  uint32_t m_bytes;
};

}  // namespace player
