// PlayerRender: the seam over the renderer's caches that the tick looks
// after.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

#include <cstdint>

namespace player {

// The renderer's caches that the tick looks after.
class PlayerRender {
 public:
  virtual ~PlayerRender() = default;
  virtual void countBitmapCacheFrame() {}
  virtual void purgeBitmapCache() {}
  // The glyph renderer's clock and the purge of entries unused since cutoff.
  virtual void purgeGlyphCaches(int32_t /*now*/, int32_t /*cutoff*/) {}
};

}  // namespace player
