// The base entry: list operations forward to the cache the entry names.
#include "render/bitmap/BitmapCacheItem.h"

namespace render {

BitmapCacheItem::~BitmapCacheItem() {
  if (cache != nullptr) cache->unlinkItem(this);
}

void BitmapCacheItem::insertIntoCache() {
  if (cache != nullptr) cache->insertItem(this);
}

void BitmapCacheItem::unlinkFromCache() {
  if (cache != nullptr) cache->unlinkItem(this);
}

void BitmapCacheItem::markUsed() {
  if (cache != nullptr) cache->markItemUsed(this);
}

}  // namespace render
