// The displacement map's view of a script bitmap. See BitmapDataMap.h.
#include "render/filters/BitmapDataMap.h"

#include "render/bitmap/BitmapDataCore.h"
#include "render/raster/Canvas.h"

namespace render {

BitmapDataMap* BitmapDataMap::create(BitmapDataCore* core) {
  // This hold names no user, and release() gives it back with the same null, so the two calls must
  // change together.
  core->addUser(nullptr);
  return new BitmapDataMap(core);
}

void BitmapDataMap::release() {
  // After create and one addUser, the first release stops here at 1; the second reaches 0 and
  // frees.
  if (--m_users > 0) return;
  BitmapDataCore::release(m_core, nullptr);
  delete this;
}

// Read from the core on each call; the map keeps no canvas pointer of its own.
Canvas* BitmapDataMap::mapCanvas() { return m_core->canvas; }

void BitmapDataMap::reloadFromSource() { m_core->reloadFromSource(); }

Canvas* BitmapDataMap::resampledCopy(int32_t width, int32_t height) {
  return m_core->resampledCopy(width, height, false, 1.0);
}

}  // namespace render
