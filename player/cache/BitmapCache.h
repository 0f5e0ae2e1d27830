// BitmapCache: the player's list of bitmaps whose pixels can be dropped and
// rebuilt, ordered by last use and stamped with the frame number, with byte
// and entry totals per kind. When a bitmap cannot get its pixels back,
// `collect` purges the entries used longest ago until enough bytes are freed.
//
// Invariant: bmHead..bmTail is a doubly linked list through the entries' prev
// and next; totalSize[0] is the sum of the linked entries' counted sizes and
// totalSize[k], totalCount[k] those of kind k; nextCollectPtr is null outside
// a collection.
#pragma once

#include <cstdint>

#include "render/bitmap/BitmapCacheItem.h"

namespace player {

class BitmapCache final : public render::BitmapCacheList {
 public:
  using Item = render::BitmapCacheItem;
  static constexpr int32_t kKindCount = Item::kKindCount;

  BitmapCache() = default;
  BitmapCache(const BitmapCache&) = delete;
  BitmapCache& operator=(const BitmapCache&) = delete;

  void nextFrame() { ++frameCount; }
  // Moves a linked entry to the head; every entry gets the current stamp.
  void markUsed(Item* item);
  uint32_t collect(uint32_t bytes) override;
  // Frees nothing: reports 0 bytes (the player calls it with -1, for all).
  uint32_t purgeAll(int32_t /*bytes*/) { return 0; }

  // The list side the entries forward to.
  void insertItem(Item* item) override;
  void unlinkItem(Item* item) override;
  void markItemUsed(Item* item) override { markUsed(item); }

  uint32_t frameCount = 0;
  uint32_t gleanCount = 300;
  uint32_t totalSize[kKindCount] = {};
  uint32_t totalCount[kKindCount] = {};
  Item* bmHead = nullptr;  // most recently used
  Item* bmTail = nullptr;  // least recently used
  Item* nextCollectPtr = nullptr;

 private:
  bool isLinked(const Item* item) const {
    return item->prev != nullptr || item->next != nullptr || item == bmHead;
  }
  void addTotals(const Item* item, int sign);
  void detach(Item* item);
  void linkAtHead(Item* item);
};

}  // namespace player
