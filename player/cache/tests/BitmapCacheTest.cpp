// The bitmap cache: use order and stamps, per-kind totals, and collection
// from the least recently used end over entries that purge real cores'
// pixels (and so unlink themselves in the middle of the walk).
#include "player/cache/BitmapCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/bitmap/SBitmapCore.h"

namespace player::test {
namespace {

using render::SBitmapCore;

// An entry over a 2x2 core of its own: purgeable while the core is unlocked;
// purging frees the pixels, which unlinks the entry from the cache.
struct CoreItem final : render::BitmapCacheItem {
  CoreItem(BitmapCache& owner, int32_t itemKind) {
    cache = &owner;
    kind = itemKind;
    core.allocateBits(render::kBitmap32Bit, 2, 2, nullptr, false, true);
    core.cacheItem = this;
  }
  ~CoreItem() override {
    core.cacheItem = nullptr;
    unlinkFromCache();
  }
  uint32_t byteSize() const override { return core.bits != nullptr ? 16 : 0; }
  bool canPurge() const override { return core.bits != nullptr && core.lockCount == 0; }
  void purge() override { core.freeBits(false); }
  SBitmapCore core;
};

struct BitmapCacheTest : ::testing::Test {
  // Entries inserted in order: the last one is the head.
  void insert(int count, int32_t kind = 1) {
    for (int i = 0; i < count; ++i) {
      items.push_back(std::make_unique<CoreItem>(cache, kind));
      items.back()->insertIntoCache();
    }
  }
  std::vector<render::BitmapCacheItem*> order() const {
    std::vector<render::BitmapCacheItem*> list;
    for (auto* item = cache.bmHead; item != nullptr; item = item->next) list.push_back(item);
    return list;
  }
  BitmapCache cache;
  std::vector<std::unique_ptr<CoreItem>> items;  // destroyed before the cache
};

TEST_F(BitmapCacheTest, UseMovesEntriesToTheHeadAndStamps) {
  insert(3);
  EXPECT_EQ(order(), (std::vector<render::BitmapCacheItem*>{items[2].get(), items[1].get(), items[0].get()}));
  EXPECT_EQ(cache.bmTail, items[0].get());
  cache.nextFrame();
  cache.nextFrame();
  items[2]->markUsed();  // the head: only its stamp changes
  EXPECT_EQ(items[2]->lastUsedFrame, 2u);
  EXPECT_EQ(order().front(), items[2].get());
  items[0]->markUsed();
  EXPECT_EQ(order(), (std::vector<render::BitmapCacheItem*>{items[0].get(), items[2].get(), items[1].get()}));
  EXPECT_EQ(cache.bmTail, items[1].get());
  EXPECT_EQ(items[0]->lastUsedFrame, 2u);
  EXPECT_EQ(items[1]->lastUsedFrame, 0u);
}

TEST_F(BitmapCacheTest, TotalsFollowInsertionAndUnlinking) {
  insert(2, 1);
  insert(1, render::BitmapCacheItem::kMipKind);
  EXPECT_EQ(cache.totalSize[0], 48u);
  EXPECT_EQ(cache.totalSize[1], 32u);
  EXPECT_EQ(cache.totalCount[1], 2u);
  EXPECT_EQ(cache.totalCount[2], 1u);
  items[0]->insertIntoCache();  // re-inserting counts the entry once
  EXPECT_EQ(cache.totalSize[0], 48u);
  EXPECT_EQ(cache.totalCount[1], 2u);
  EXPECT_EQ(order().front(), items[0].get());
  items[1]->unlinkFromCache();
  items[1]->unlinkFromCache();  // no longer linked: nothing happens
  EXPECT_EQ(cache.totalSize[0], 32u);
  EXPECT_EQ(cache.totalCount[1], 1u);
  EXPECT_EQ(order().size(), 2u);
  items.clear();  // the entries unlink as they go
  EXPECT_EQ(cache.bmHead, nullptr);
  EXPECT_EQ(cache.bmTail, nullptr);
  EXPECT_EQ(cache.totalSize[0], 0u);
}

TEST_F(BitmapCacheTest, TheOnlyEntryReinsertedStaysOneEntry) {
  insert(1);
  items[0]->insertIntoCache();
  EXPECT_EQ(order().size(), 1u);
  EXPECT_EQ(cache.bmTail, items[0].get());
  EXPECT_EQ(cache.totalCount[1], 1u);
  EXPECT_EQ(cache.totalSize[0], 16u);
}

TEST_F(BitmapCacheTest, CollectionPurgesFromTheOldestEndSkippingLockedCores) {
  struct Case {
    uint32_t wanted;
    std::vector<int> locked;
    uint32_t freed;
    std::vector<bool> purged;  // by insertion order, oldest first
  };
  const Case cases[] = {
      {0, {}, 0, {false, false, false, false}},   {16, {}, 16, {true, false, false, false}},
      {17, {}, 32, {true, true, false, false}},   {32, {0, 2}, 32, {false, true, false, true}},
      {1000, {1}, 48, {true, false, true, true}},
  };
  for (const Case& c : cases) {
    items.clear();
    insert(4);
    for (int i : c.locked) items[i]->core.lockBits();
    EXPECT_EQ(cache.collect(c.wanted), c.freed) << c.wanted;
    EXPECT_EQ(cache.nextCollectPtr, nullptr);
    size_t linked = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i]->core.bits == nullptr, c.purged[i]) << c.wanted << " entry " << i;
      linked += c.purged[i] ? 0 : 1;
    }
    // Every purged entry unlinked itself during the walk; the rest keep order.
    EXPECT_EQ(order().size(), linked);
    EXPECT_EQ(cache.totalSize[0], 16u * uint32_t(linked));
    for (int i : c.locked) items[i]->core.unlockBits();
  }
}

TEST_F(BitmapCacheTest, ALockRegeneratesThroughTheCacheAfterCollecting) {
  // An entry whose regeneration succeeds only once the cache was collected.
  struct Regrowing final : render::BitmapCacheItem {
    Regrowing(BitmapCache& owner, SBitmapCore& c) : core(c) { cache = &owner; }
    uint32_t byteSize() const override { return 16; }
    void regenerate() override {
      if (!static_cast<BitmapCache*>(cache)->bmHead)
        core.allocateBits(render::kBitmap32Bit, 2, 2, nullptr, false, true);
    }
    SBitmapCore& core;
  };
  insert(1);
  SBitmapCore core;
  core.cacheItem = new Regrowing(cache, core);
  core.lockBits();
  EXPECT_EQ(items[0]->core.bits, nullptr);  // collected to make room
  EXPECT_NE(core.bits, nullptr);
  EXPECT_EQ(core.publishedBits, core.bits);  // still locked after the fresh allocation
  EXPECT_EQ(core.lockCount, 1);
}

}  // namespace
}  // namespace player::test
