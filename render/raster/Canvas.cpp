// The canvas base: its cache entry goes with it. See Canvas.h.
#include "render/raster/Canvas.h"

#include "render/bitmap/BitmapCacheItem.h"

namespace render {

Canvas::~Canvas() { delete cacheItem; }

}  // namespace render
