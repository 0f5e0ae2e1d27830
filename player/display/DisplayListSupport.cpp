// The display list's rectangle measures, the reset of its hit-test cache and
// the release of a shape's chain of fill colours.
#include "player/display/DisplayListSupport.h"

#include "player/display/DisplayList.h"
#include "render/raster/RColor.h"

namespace player {

int32_t rectArea(const SRECT& r) {
  // Wrapping 32-bit arithmetic: the product of two normalised clipped sides stays below 2^31.
  const uint32_t width = uint32_t(r.xmax) - uint32_t(r.xmin), height = uint32_t(r.ymax) - uint32_t(r.ymin);
  return int32_t(width * height);
}

bool rectsOverlapStrict(const SRECT& a, const SRECT& b) {
  // A rectangle without interior (zero width or height) overlaps nothing,
  // also when it lies across another one.
  if (a.xmin >= a.xmax || a.ymin >= a.ymax || b.xmin >= b.xmax || b.ymin >= b.ymax) return false;
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

void DisplayList::resetHitCache() {
  m_hitCacheValid = 0;
  m_hitCacheFlag = 0;
  m_hitCacheX = 0;
  m_hitCacheY = 0;
  if (m_refs) m_refs->hitCacheResult = nullptr;
}

void DisplayList::freeObjectChain(render::RColor** slot) {
  // The slot is emptied first so that no destructor can reach the chain through it.
  render::RColor* colour = *slot;
  *slot = nullptr;
  while (colour) {
    render::RColor* next = colour->next;
    colour->next = nullptr;
    delete colour;
    colour = next;
  }
}

}  // namespace player
