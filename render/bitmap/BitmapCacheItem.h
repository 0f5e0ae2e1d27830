// BitmapCacheItem: an entry of the player's bitmap cache, the thing that can
// drop a bitmap's pixels when memory is short and build them again on the
// next lock. The cache itself (its use-ordered list, frame stamps and totals)
// belongs to the player; render/ sees it only through `BitmapCacheList`.
//
// Invariant: an entry is linked into at most one cache; `prev` and `next` are
// null unless it is linked, and only the head of a one-entry list has both
// null while linked.
#pragma once

#include <cstdint>

namespace render {

class BitmapCacheItem;

// The list side of the cache, filled by the player's BitmapCache.
class BitmapCacheList {
 public:
  virtual ~BitmapCacheList() = default;
  virtual void insertItem(BitmapCacheItem* item) = 0;
  virtual void unlinkItem(BitmapCacheItem* item) = 0;
  virtual void markItemUsed(BitmapCacheItem* item) = 0;
  // Purges least recently used purgeable entries until `bytes` are freed;
  // returns the bytes freed.
  virtual uint32_t collect(uint32_t bytes) = 0;
};

class BitmapCacheItem {
 public:
  BitmapCacheItem() = default;
  // Unlinks the entry, so that no cache keeps a pointer to a dead entry.
  virtual ~BitmapCacheItem();
  BitmapCacheItem(const BitmapCacheItem&) = delete;
  BitmapCacheItem& operator=(const BitmapCacheItem&) = delete;

  virtual int32_t kindIndex() const { return kind; }
  virtual uint32_t byteSize() const { return 0; }
  virtual bool canPurge() const { return false; }
  virtual void purge() {}
  virtual void regenerate() {}
  virtual void insertIntoCache();
  virtual void unlinkFromCache();
  void markUsed();

  // Kinds index the cache's totals (below 15); mip levels use kMipKind.
  static constexpr int32_t kKindCount = 15;
  static constexpr int32_t kMipKind = 2;

  uint32_t lastUsedFrame = 0;
  BitmapCacheItem* prev = nullptr;  // toward the most recently used entry
  BitmapCacheItem* next = nullptr;  // toward the least recently used entry
  BitmapCacheList* cache = nullptr;
  int32_t kind = 0;
};

}  // namespace render
