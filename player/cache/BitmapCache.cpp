// The bitmap cache's list operations and its least-recently-used collection.
#include "player/cache/BitmapCache.h"

namespace player {

// Links entries so that a walk back from the tail meets the longest unused first. Inserting and
// marking both put an entry at the head. collect keeps its next stop in nextCollectPtr, and
// unlinkItem moves that on when a purge removes the very entry it points to. Totals are unsigned:
// a sign of -1 wraps modulo 2^32, so adding the product subtracts the size.
void BitmapCache::addTotals(const Item* item, int sign) {
  const uint32_t size = item->byteSize();
  const int32_t kind = item->kindIndex();
  totalSize[0] += uint32_t(sign) * size;
  if (kind < 0 || kind >= kKindCount) return;
  totalSize[kind] += uint32_t(sign) * size;
  totalCount[kind] += uint32_t(sign);
}

void BitmapCache::detach(Item* item) {
  if (item->prev != nullptr) item->prev->next = item->next;
  else bmHead = item->next;
  if (item->next != nullptr) item->next->prev = item->prev;
  else bmTail = item->prev;
  item->prev = item->next = nullptr;
}

void BitmapCache::linkAtHead(Item* item) {
  item->prev = nullptr;
  item->next = bmHead;
  if (bmHead != nullptr) bmHead->prev = item;
  else bmTail = item;
  bmHead = item;
}

void BitmapCache::insertItem(Item* item) {
  if (isLinked(item)) unlinkItem(item);
  item->cache = this;
  linkAtHead(item);
  item->lastUsedFrame = frameCount;
  addTotals(item, 1);
}

void BitmapCache::unlinkItem(Item* item) {
  // Must precede detach, which clears prev; the cursor would otherwise become null and end the
  // collection early.
  if (nextCollectPtr == item) nextCollectPtr = item->prev;
  if (!isLinked(item)) return;
  detach(item);
  if (item->byteSize() != 0) addTotals(item, -1);
}

void BitmapCache::markUsed(Item* item) {
  // The head has no prev and needs only the stamp; an unlinked entry is likewise not linked in.
  if (item->prev != nullptr) {
    detach(item);
    linkAtHead(item);
  }
  item->lastUsedFrame = frameCount;
}

uint32_t BitmapCache::collect(uint32_t bytes) {
  if (bmTail == nullptr || bytes == 0) return 0;
  uint32_t freed = 0;
  Item* item = bmTail;
  while (item != nullptr) {
    nextCollectPtr = item->prev;
    if (item->canPurge()) {
      // The size is taken before purge can change it. For a request of 90, tail entries of 40 and
      // 60 give 100 and the walk stops.
      freed += item->byteSize();
      item->purge();  // may unlink the entry, which moves the cursor past it
    }
    if (freed >= bytes) break;
    item = nextCollectPtr;
  }
  nextCollectPtr = nullptr;
  return freed;
}

}  // namespace player
