// Counting entries of canvases owned elsewhere. See BitmapCacheCounterItem.h.
#include "player/cache/BitmapCacheCounterItem.h"

#include "player/cache/BitmapCache.h"
#include "render/raster/Canvas.h"

namespace player {

BitmapCacheCounterItem* registerCanvasMemory(BitmapCache* cache, render::Canvas* canvas, int32_t kind) {
  auto* item = new BitmapCacheCounterItem(int32_t(canvas->byteSize()));
  item->cache = cache;
  item->kind = kind;
  delete canvas->cacheItem;
  canvas->cacheItem = item;
  item->insertIntoCache();
  return item;
}

}  // namespace player
