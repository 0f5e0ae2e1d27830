// Collected allocation: the size classes and block layout, the item index,
// lookups by interior address, the page map, explicit free, the quick-list
// allowance and reserve, and requests that are too large.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "gc/alloc/GCLargeAlloc.h"
#include "gc/alloc/GCPageMap.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/tests/FreeItems.h"
#include "gc/tests/GCFixture.h"

namespace gc::test {
namespace {

using GCAllocTest = GCTest;

uint32_t offsetInPage(const void* p) { return reinterpret_cast<uintptr_t>(p) & (kBlockSize - 1); }

TEST(GCSizeClassTest, EverySizeTakesTheSmallestClassThatHoldsIt) {
  for (uint32_t s = 0; s <= kGCMaxSmallSize; ++s) {
    int c = gcSizeClass(s);
    ASSERT_GE(kGCItemSizes[c], s) << "size " << s;
    if (c > 0) {
      ASSERT_LT(kGCItemSizes[c - 1], s) << "size " << s;
    }
  }
  for (uint32_t s = 1; s <= 8; ++s) EXPECT_EQ(kGCItemSizes[gcSizeClass(s)], 8u);
  EXPECT_EQ(gcSizeClass(0), 0);
  for (uint32_t s = 161; s <= 168; ++s) EXPECT_EQ(kGCItemSizes[gcSizeClass(s)], 168u);
  EXPECT_EQ(gcSizeClass(1968), kGCClassCount - 1);
}

TEST(GCSizeClassTest, BlocksAreLaidOutFromTheRealHeader) {
  for (int c = 0; c < kGCClassCount; ++c) {
    uint32_t size = kGCItemSizes[c];
    uint32_t items = gcItemsPerBlock(size);
    EXPECT_EQ(items, (4096u - 80u) / size) << "class " << c;
    uint32_t first = 4096 - items * size;
    EXPECT_GE(first, 80u);
    EXPECT_EQ(first % 8, 0u);
    if (size % 16 == 0) {
      EXPECT_EQ(first % 16, 0u) << "class " << c;
    }
  }
  EXPECT_EQ(gcItemsPerBlock(8), 502u);
  EXPECT_EQ(gcItemsPerBlock(1968), 2u);
  EXPECT_EQ(4096 - gcItemsPerBlock(24) * 24, 88u);  // 167 items of 24 bytes
}

// The index by multiply and shift against division, for every class and
// every byte offset of every item (interior addresses included).
TEST_F(GCAllocTest, ItemIndexByMultiplyAndShiftEqualsDivision) {
  for (int c = 0; c < kGCClassCount; ++c) {
    GCAlloc* a = gc->allocator(kGCSetPlain, c);
    GCBlock fake{};
    fake.items = reinterpret_cast<char*>(uintptr_t(1) << 20);
    for (uint32_t offset = 0; offset < a->m_itemsPerBlock * a->m_itemSize; ++offset) {
      ASSERT_EQ(a->itemIndex(&fake, fake.items + offset), offset / a->m_itemSize)
          << "class " << c << " offset " << offset;
    }
  }
  GCAlloc* a24 = gc->allocator(kGCSetPlain, gcSizeClass(24));
  GCBlock fake{};
  fake.items = reinterpret_cast<char*>(uintptr_t(1) << 20);
  EXPECT_EQ(a24->itemIndex(&fake, fake.items + 24 * 166), 166u);
}

TEST_F(GCAllocTest, ItemsComeFromTheirClassAndSet) {
  GCScope scope(gc);
  struct Case {
    int flags;
    GCAllocSet set;
  } cases[] = {{0, kGCSetPlain},
               {kGCContainsPointers, kGCSetPointers},
               {kGCReferenceCounted, kGCSetRC},
               {kGCReferenceCounted | kGCContainsPointers | kGCZero, kGCSetRC}};
  for (const Case& k : cases) {
    for (uint32_t size : {0u, 1u, 8u, 9u, 168u, 1000u, 1968u}) {
      void* p = gc->alloc(size, k.flags);
      GCBlock* block = GCAlloc::blockOf(p);
      EXPECT_EQ(block->header.gc, gc);
      EXPECT_EQ(block->header.alloc, gc->allocator(k.set, gcSizeClass(size))) << size;
      EXPECT_EQ(GC::gcOf(p), gc);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    }
  }
}

TEST_F(GCAllocTest, LargeObjectsTakeWholePagesAfterTheirHeader) {
  GCScope scope(gc);
  struct Case {
    size_t size;
    uint32_t pages;
  } cases[] = {{1969, 1}, {4064, 1}, {4065, 2}, {8160, 2}, {8161, 3}, {10000, 3}};
  for (const Case& k : cases) {
    uint32_t before = heap->numAlloc;
    void* p = gc->alloc(k.size, 0);
    EXPECT_EQ(offsetInPage(p), kGCLargeHeaderSize);
    GCLargeBlock* block = GCLargeAlloc::blockOf(p);
    EXPECT_EQ(block->header.gc, gc);
    EXPECT_EQ(GCLargeAlloc::pagesOf(block), k.pages) << k.size;
    EXPECT_EQ(block->size, k.pages * 4096 - kGCLargeHeaderSize);
    EXPECT_EQ(heap->numAlloc - before, k.pages);
    GC::freeObject(p);
    EXPECT_EQ(heap->numAlloc, before) << "explicit free returns the pages";
  }
}

TEST_F(GCAllocTest, FindBeginningOfInteriorAddresses) {
  GCScope scope(gc);
  for (int set = 0; set < kGCSetCount; ++set) {
    for (int c = 0; c < kGCClassCount; ++c) {
      GCAlloc* a = gc->allocator(static_cast<GCAllocSet>(set), c);
      char* items[3];
      for (char*& p : items) p = static_cast<char*>(a->alloc(0));
      for (char* p : items) {
        for (uint32_t offset = 0; offset < a->m_itemSize; ++offset) {
          ASSERT_EQ(gc->findBeginning(p + offset), p) << "class " << c << " offset " << offset;
          ASSERT_EQ(gc->isReferenceCounted(p + offset), set == kGCSetRC);
        }
      }
      EXPECT_EQ(gc->findBeginning(GCAlloc::blockOf(items[0])), nullptr) << "block header";
    }
  }
  int local = 0;
  EXPECT_EQ(gc->findBeginning(&local), nullptr);
  EXPECT_EQ(gc->findBeginning(nullptr), nullptr);

  for (int flags : {0, int(kGCReferenceCounted)}) {
    auto big = static_cast<char*>(gc->alloc(5 * 4096, flags));
    char* first = big - kGCLargeHeaderSize;
    for (uint32_t page = 0; page < 6; ++page) {
      for (uint32_t offset : {0u, 8u, 2048u, 4095u}) {
        char* address = first + page * 4096 + offset;
        ASSERT_EQ(gc->findBeginning(address), big) << "page " << page;
        EXPECT_EQ(gc->isReferenceCounted(address), flags != 0 && offset != 0);
      }
    }
  }
}

TEST_F(GCAllocTest, PageMapCoversEveryBlockAndObject) {
  GCScope scope(gc);
  std::vector<void*> objects;
  for (int i = 0; i < 400; ++i) objects.push_back(gc->alloc(i % 3 ? 24 * i % 1968 : 3000 + i, 0));
  for (void* p : objects) {
    auto a = reinterpret_cast<uintptr_t>(p);
    EXPECT_LE(gc->lowestManaged(), a);
    EXPECT_GT(gc->highestManaged(), a);
    EXPECT_EQ(gc->lowestManaged() % 16384, 0u);
    EXPECT_NE(gc->pageKind(p), kPageUnmanaged);
  }
}

// The map's range grows downward and upward; entries survive every move.
TEST(GCPageMapTest, RangeGrowsBothWays) {
  LogCapture quiet;
  HeapConfig config;
  config.initialBlocks = 64;
  GCHeap* heap = heapCreate(config);
  ASSERT_NE(heap, nullptr);
  {
    GCPageCount count;
    GCPageMap map;
    map.init(heap, &count);
    char* base = heap->arena.base();
    constexpr size_t kMB = size_t(1) << 20;
    struct Entry {
      size_t offset;
      uint32_t pages;
      GCPageKind kind;
    } entries[] = {{200 * kMB, 3, kPageBlock},
                   {10 * kMB + 4096, 1, kPageLargeFirst},  // downward, past one map page
                   {10 * kMB + 8192, 5, kPageLargeRest},
                   {330 * kMB - 4096, 2, kPageBlock},  // upward
                   {4096, 1, kPageLargeFirst}};        // downward again
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (size_t e = 0; e < std::size(entries); ++e) {
      const Entry& x = entries[e];
      ASSERT_TRUE(map.cover(base + x.offset, x.pages, false));
      map.set(base + x.offset, x.pages, x.kind);
      auto a = reinterpret_cast<uintptr_t>(base + x.offset);
      low = std::min(low, a & ~uintptr_t(16383));
      high = std::max(high, (a + x.pages * 4096 + 16383) & ~uintptr_t(16383));
      EXPECT_EQ(map.lowest(), low);
      EXPECT_EQ(map.highest(), high);
      EXPECT_EQ(map.mapPages(), ((high - low) / 16384 + 4095) / 4096);
      for (size_t k = 0; k <= e; ++k) {
        for (uint32_t p = 0; p < entries[k].pages; ++p) {
          ASSERT_EQ(map.kindAt(base + entries[k].offset + p * 4096), entries[k].kind)
              << "entry " << k << " after " << e;
        }
      }
    }
    EXPECT_EQ(map.kindAt(base + 200 * kMB + 3 * 4096), kPageUnmanaged);
    EXPECT_EQ(map.kindAt(base + 10 * kMB), kPageUnmanaged);
    EXPECT_EQ(map.kindAt(base + 400 * kMB), kPageUnmanaged) << "above the range";
    map.set(base + 200 * kMB, 3, kPageUnmanaged);
    EXPECT_EQ(map.kindAt(base + 200 * kMB + 4096), kPageUnmanaged);
    EXPECT_EQ(count.pages, map.mapPages());
    map.release();
    EXPECT_EQ(count.pages, 0u);
  }
  heapDestroy();
}

TEST_F(GCAllocTest, ExplicitlyFreedItemsReadAsZeroWhenReused) {
  GCScope scope(gc);
  for (int flags : {0, int(kGCContainsPointers), int(kGCReferenceCounted)}) {
    for (uint32_t size : {8u, 40u, 500u, 1968u}) {
      auto p = static_cast<unsigned char*>(gc->alloc(size, flags));
      std::fill(p, p + size, 0xAB);
      int64_t before = gc->budget().remaining;
      GC::freeObject(p);
      EXPECT_EQ(gc->budget().remaining, before + kGCItemSizes[gcSizeClass(size)]) << "budget credited";
      auto q = static_cast<unsigned char*>(gc->alloc(size, flags));
      ASSERT_EQ(q, p) << "the quick list hands the item out again";
      for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(q[i], 0) << "flags " << flags << " byte " << i;
    }
  }
}

TEST_F(GCAllocTest, FreeingAFinalizableItemDoesNotRunItsDestructor) {
  GCScope scope(gc);
  int runs = 0;
  auto object = new (gc) Counted(&runs);
  GCBlock* block = GCAlloc::blockOf(object);
  auto a = static_cast<GCAlloc*>(block->header.alloc);
  EXPECT_EQ(GCAlloc::bitsAt(block, a->itemIndex(block, object)), kGCFinalizeBit);
  delete object;  // the deleting destructor: destructor, then the explicit free
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(GCAlloc::bitsAt(block, a->itemIndex(block, object)), kGCFreeBits);
}

TEST_F(GCAllocTest, MarkFinalizableSetsTheFinalizeBit) {
  struct Big : Counted {
    using Counted::Counted;
    char payload[5000];
  };
  int runs = 0;
  {
    GCScope scope(gc);
    void* small = gc->alloc(sizeof(Counted), kGCContainsPointers);
    void* large = gc->alloc(sizeof(Big), kGCContainsPointers);
    ::new (small) Counted(&runs);
    ::new (large) Big(&runs);
    GCBlock* block = GCAlloc::blockOf(small);
    uint32_t index = static_cast<GCAlloc*>(block->header.alloc)->itemIndex(block, small);
    EXPECT_EQ(GCAlloc::bitsAt(block, index), 0u);
    EXPECT_FALSE(GCLargeAlloc::blockOf(large)->flags & kGCLargeFinalize);
    GC::markFinalizable(small);
    GC::markFinalizable(large);
    EXPECT_EQ(GCAlloc::bitsAt(block, index), kGCFinalizeBit);
    EXPECT_TRUE(GCLargeAlloc::blockOf(large)->flags & kGCLargeFinalize);
  }
  delete gc;
  gc = nullptr;
  EXPECT_EQ(runs, 2) << "both destructors ran when the collector went";
}

TEST_F(GCAllocTest, FreeInABlockWithAWeakReferenceClearsItWithoutCredit) {
  GCScope scope(gc);
  void* p = gc->alloc(64, 0);
  GCWeakRef* ref = GC::getWeakRef(p);
  ASSERT_EQ(ref->get(), p);
  EXPECT_TRUE(GCAlloc::blockOf(p)->flags & kGCBlockHasWeakRef);
  int64_t before = gc->budget().remaining;
  GC::freeObject(p);
  EXPECT_EQ(ref->get(), nullptr);
  EXPECT_EQ(gc->budget().remaining, before) << "no budget credit in a flagged block";
  EXPECT_EQ(gc->weakRefTable().find(reinterpret_cast<uintptr_t>(p)), nullptr);
}

// A free into a block that waits to be swept sweeps the block at once:
// unmarked items are freed into it, marked ones live on with clear marks.
TEST_F(GCAllocTest, FreeIntoABlockWaitingToBeSweptSweepsIt) {
  GCScope scope(gc);
  GCAlloc* a = gc->allocator(kGCSetPlain, gcSizeClass(1312));
  ASSERT_EQ(a->m_itemsPerBlock, 3u);
  char* items[3];
  for (char*& p : items) p = static_cast<char*>(a->alloc(0));
  GCBlock* block = GCAlloc::blockOf(items[0]);
  for (char* p : items) ASSERT_EQ(GCAlloc::blockOf(p), block);
  std::fill(items[1], items[1] + 1312, 0x5A);
  GCAlloc::orBits(block, a->itemIndex(block, items[0]), kGCMarkBit);  // a survivor
  a->addToNeedsSweep(block);                                          // items[1] is garbage
  ASSERT_EQ(a->m_needsSweep.first(), block);

  GC::freeObject(items[2]);
  EXPECT_EQ(a->m_needsSweep.first(), nullptr);
  EXPECT_FALSE(block->flags & kGCBlockNeedsSweep);
  EXPECT_EQ(GCAlloc::bitsAt(block, a->itemIndex(block, items[0])), 0u) << "survivor, marks reset";
  EXPECT_EQ(GCAlloc::bitsAt(block, a->itemIndex(block, items[1])), kGCFreeBits);
  EXPECT_EQ(GCAlloc::bitsAt(block, a->itemIndex(block, items[2])), kGCFreeBits);
  EXPECT_EQ(block->freeCount, 2u);
  EXPECT_EQ(a->m_freeBlocks.first(), block);
  EXPECT_EQ(readFreeItem<char>(items[1] + 100), 0) << "freed items are zeroed";
}

// Under the address sanitizer a free item is poisoned from its first word
// to its last, and wholly readable once handed out again; a read through a
// pointer kept past the free fails at once instead of reading zeros.
TEST_F(GCAllocTest, AFreeItemIsPoisonedUntilItIsHandedOutAgain) {
  if (!kFreeItemsPoisoned) GTEST_SKIP() << "only the address sanitizer's build poisons";
  GCScope scope(gc);
  const struct {
    int set;
    uint32_t size;
  } cases[] = {{kGCSetPlain, 8}, {kGCSetPointers, 48}, {kGCSetRC, 168}, {kGCSetPlain, 1968}};
  for (const auto& c : cases) {
    GCAlloc* a = gc->allocator(GCAllocSet(c.set), gcSizeClass(c.size));
    auto* item = static_cast<char*>(a->alloc(0));
    auto* neighbour = static_cast<char*>(a->alloc(0));
    EXPECT_EQ(firstPoisoned(item, c.size), nullptr) << c.size;
    GC::freeObject(item);
    // Every word, a counted item's count word (the second) too.
    for (uint32_t at = 0; at < c.size; at += 4) ASSERT_TRUE(isPoisoned(item + at)) << c.size << " at " << at;
    EXPECT_EQ(firstPoisoned(neighbour, c.size), nullptr) << "the live neighbour " << c.size;
    // The quick list hands the last freed item out first.
    ASSERT_EQ(a->alloc(0), item) << c.size;
    EXPECT_EQ(firstPoisoned(item, c.size), nullptr) << c.size;
    GC::freeObject(item);
    GC::freeObject(neighbour);
  }
}

// Items that a new block threads onto its free list, and a block that goes
// back to the heap: poisoned from the start, and the released page poisoned
// whole, its header and the item that was in use too.
TEST_F(GCAllocTest, ANewBlockIsPoisonedAndAReleasedOneIsWhole) {
  if (!kFreeItemsPoisoned) GTEST_SKIP() << "only the address sanitizer's build poisons";
  GCScope scope(gc);
  GCAlloc* a = gc->allocator(kGCSetPlain, gcSizeClass(1312));
  std::vector<void*> items;
  for (uint32_t i = 0; i < a->m_itemsPerBlock; ++i) items.push_back(a->alloc(0));
  auto* last = static_cast<char*>(a->alloc(0));  // the first of a new block
  GCBlock* block = GCAlloc::blockOf(last);
  ASSERT_NE(block, GCAlloc::blockOf(items[0]));
  for (uint32_t i = 0; i < a->m_itemsPerBlock; ++i) {
    char* other = block->items + size_t(i) * a->m_itemSize;
    if (other != last) {
      EXPECT_TRUE(isPoisoned(other + 8)) << i;
    }
  }
  GC::freeObject(last);
  a->giveBackQuickList();
  ASSERT_EQ(a->m_numBlocks, 1) << "the new block went back to the heap";
  EXPECT_EQ(firstPoisoned(block, kBlockSize), static_cast<const void*>(block));
  EXPECT_TRUE(isPoisoned(last));
  EXPECT_TRUE(isPoisoned(reinterpret_cast<char*>(block) + kBlockSize - 1));
  for (void* p : items) GC::freeObject(p);
}

struct Held : GCFinalizedPlainObject {
  explicit Held(int* runs) : runs(runs) {}
  ~Held() override { ++*runs; }
  int* runs;
  uint64_t value = 0x5A5A5A5A;
};

// A field of a collected object, held where marking cannot see it (in
// C-library memory), and a neighbour of the same block that a root holds,
// so that the block stays with the collector.
struct OutOfSight {
  uint64_t* value;
  Held* neighbour;
};

__attribute__((noinline)) void holdOutOfSight(GC* gc, OutOfSight* slot, Held** rooted, int* runs) {
  slot->value = &(new (gc) Held(runs))->value;
  slot->neighbour = *rooted = new (gc) Held(runs);
}

class CollectingAllocTest : public GCTest {
 protected:
  CollectingAllocTest() { mode = kGCModeFull; }
};

// The pointer outlives its object: the collection frees the object, and the
// read through the pointer fails under the address sanitizer. Without the
// poison the read would see the zeros of the freed item and go on.
TEST_F(CollectingAllocTest, AReadThroughAPointerToACollectedObjectFailsAtOnce) {
  if (!kFreeItemsPoisoned) GTEST_SKIP() << "only the address sanitizer's build poisons";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int runs = 0;
  auto* slot = static_cast<OutOfSight*>(std::malloc(sizeof(OutOfSight)));
  GCScope scope(gc);
  Held* rooted = nullptr;
  GCRoot root(gc, &rooted, sizeof rooted);
  holdOutOfSight(gc, slot, &rooted, &runs);
  ASSERT_EQ(GCAlloc::blockOf(slot->value), GCAlloc::blockOf(slot->neighbour));
  gc->collect(false);
  ASSERT_EQ(runs, 1) << "nothing that marking sees holds the object";
  // The block of a survivor waits for the lazy sweep, which frees the item.
  GCBlock* block = GCAlloc::blockOf(slot->value);
  ASSERT_TRUE(block->flags & kGCBlockNeedsSweep);
  static_cast<GCAlloc*>(block->header.alloc)->sweepBlock(block);
  EXPECT_EQ(readFreeItem<uint64_t>(slot->value), 0u) << "the freed item is zeroed";
  EXPECT_DEATH((void)*static_cast<volatile uint64_t*>(slot->value), "use-after-poison");
  rooted = nullptr;
  std::free(slot);
}

// The counted-object lookup finds only handed-out items: not a freed one on
// the quick list, nor one of the fresh run (whose bits read clear) until it
// is handed out; given back, the fresh run's items read free.
TEST_F(GCAllocTest, CountedObjectLookupSkipsFreeItemsOfTheQuickListAndTheFreshRun) {
  GCScope scope(gc);
  GCAlloc* a = gc->allocator(kGCSetRC, gcSizeClass(64));
  auto handed = static_cast<char*>(a->alloc(kGCReferenceCounted | kGCContainsPointers));
  auto freed = static_cast<char*>(a->alloc(kGCReferenceCounted | kGCContainsPointers));
  GC::freeObject(freed);
  ASSERT_EQ(a->m_quickList, freed);
  char* fresh = a->m_freshNext;
  ASSERT_NE(fresh, a->m_freshEnd);
  GCBlock* block = GCAlloc::blockOf(fresh);
  struct Case {
    const char* what;
    char* item;
    bool found;
  };
  for (const Case& c :
       {Case{"handed out", handed, true}, Case{"freed", freed, false}, Case{"fresh", fresh, false}})
    for (uint32_t offset : {0u, 8u, a->m_itemSize - 1})
      EXPECT_EQ(gc->countedObjectAt(c.item + offset) != nullptr, c.found) << c.what << " +" << offset;
  a->giveBackQuickList();
  EXPECT_EQ(GCAlloc::bitsAt(block, a->itemIndex(block, fresh)), kGCFreeBits);
  EXPECT_EQ(gc->countedObjectAt(fresh), nullptr);
}

TEST_F(GCAllocTest, GivingBackTheQuickListReturnsEmptyBlocks) {
  GCScope scope(gc);
  GCAlloc* a = gc->allocator(kGCSetPointers, gcSizeClass(256));
  std::vector<void*> items;
  for (uint32_t i = 0; i < 4 * a->m_itemsPerBlock; ++i) items.push_back(a->alloc(0));
  EXPECT_EQ(a->m_numBlocks, 4);
  uint32_t pagesWithBlocks = heap->numAlloc;
  for (void* p : items) GC::freeObject(p);
  EXPECT_EQ(a->m_numBlocks, 4) << "freed items wait on the quick list";
  a->giveBackQuickList();
  EXPECT_EQ(a->m_numBlocks, 0);
  EXPECT_EQ(a->m_quickList, nullptr);
  EXPECT_EQ(a->m_freshNext, a->m_freshEnd);
  EXPECT_EQ(heap->numAlloc, pagesWithBlocks - 4);
  for (void* p : items) EXPECT_EQ(gc->pageKind(p), kPageUnmanaged);
}

// The allowance bookkeeping, checked step by step against a model of A, F
// and the quick lists of all 120 allocators, the reserve and the cursor.
// Only the free count of the block that the slow path takes over is read
// from the allocator itself.
TEST_F(GCAllocTest, QuickListAllowanceAndReserveFollowTheModel) {
  GCScope scope(gc);
  constexpr int kAllocators = kGCSetCount * kGCClassCount;
  auto allocatorAt = [&](int cursor) {
    static constexpr GCAllocSet order[3] = {kGCSetPointers, kGCSetRC, kGCSetPlain};
    return gc->allocator(order[cursor % 3], cursor / 3);
  };
  struct Model {
    int64_t allowance, room, quick;
  };
  std::vector<Model> model(kAllocators);
  int64_t reserve = GC::kQuickReserveBytes;
  for (int i = 0; i < kAllocators; ++i) {
    GCAlloc* a = allocatorAt(i);
    model[i] = {a->m_itemsPerBlock, a->m_itemsPerBlock, 0};
    reserve -= a->m_itemsPerBlock * a->m_itemSize;
  }
  int cursor = 0;
  int givenBack = 0;  // give-backs that returned allowance to the reserve
  ASSERT_EQ(gc->quickReserve(), reserve);

  auto ipb = [&](int i) { return int64_t(allocatorAt(i)->m_itemsPerBlock); };
  auto take = [&](int64_t bytes) {
    for (int turns = 0; reserve <= bytes && turns < kAllocators; ++turns) {
      GCAlloc* a = allocatorAt(cursor);
      givenBack += model[cursor].allowance > ipb(cursor);
      reserve += (model[cursor].allowance - ipb(cursor)) * a->m_itemSize;
      model[cursor] = {ipb(cursor), ipb(cursor), 0};
      cursor = (cursor + 1) % kAllocators;
    }
    reserve -= bytes;
  };
  auto draw = [&](int i) {
    take(ipb(i) * allocatorAt(i)->m_itemSize);
    model[i].allowance += ipb(i);
    model[i].room += ipb(i);
  };
  auto quickLength = [](GCAlloc* a) {
    int64_t n = (a->m_freshEnd - a->m_freshNext) / a->m_itemSize;  // the fresh run of a new block
    for (void* p = a->m_quickList; p; p = GCAlloc::freeLink(p)) ++n;
    return n;
  };
  auto check = [&](int i, const char* what, int step) {
    GCAlloc* a = allocatorAt(i);
    ASSERT_EQ(a->m_quickAllowance, model[i].allowance) << what << " step " << step;
    ASSERT_EQ(a->m_quickRoom, model[i].room) << what << " step " << step;
    ASSERT_EQ(quickLength(a), model[i].quick) << what << " step " << step;
    ASSERT_EQ(model[i].room, model[i].allowance - model[i].quick);
  };

  // Three allocators, one of two-item blocks, so the reserve runs out.
  const int used[] = {3 * 39 + 2, 3 * 20 + 0, 3 * 5 + 1};
  std::vector<std::pair<int, void*>> live;
  std::mt19937 random(11);
  auto allocate = [&](int i) {
    GCAlloc* a = allocatorAt(i);
    if (model[i].quick == 0) {
      int64_t count = a->m_freeBlocks.first() ? a->m_freeBlocks.first()->freeCount : ipb(i);
      while (model[i].room < count) draw(i);
      model[i].quick = count;
      model[i].room -= count;
    }
    --model[i].quick;
    ++model[i].room;
    live.emplace_back(i, a->alloc(0));
  };
  auto release = [&](size_t k) {
    auto [i, p] = live[k];
    live[k] = live.back();
    live.pop_back();
    ++model[i].quick;
    if (--model[i].room <= 0) draw(i);
    GC::freeObject(p);
  };
  int step = 0;
  for (int n = 0; n < 2400; ++n, ++step) allocate(used[0]);
  for (; step < 6000; ++step) {
    if (live.empty() || random() % 5 < 3) allocate(used[random() % 3]);
    else release(random() % live.size());
    for (int i : used) check(i, "mixed", step);
    ASSERT_EQ(gc->quickReserve(), reserve) << "step " << step;
    ASSERT_EQ(gc->quickCursor(), cursor) << "step " << step;
  }
  while (!live.empty()) {
    release(random() % live.size());
    ++step;
    for (int i : used) check(i, "drain", step);
    ASSERT_EQ(gc->quickReserve(), reserve);
    ASSERT_EQ(gc->quickCursor(), cursor);
  }
  EXPECT_GT(givenBack, 0) << "the reserve ran low and a quick list above its base was given back";
  int64_t drawn = 0;
  for (int i = 0; i < kAllocators; ++i) {
    check(i, "end", step);
    drawn += model[i].allowance * allocatorAt(i)->m_itemSize;
  }
  EXPECT_EQ(drawn + gc->quickReserve(), GC::kQuickReserveBytes) << "the reserve is conserved";
}

struct TooLarge {
  const char* name;
  void (*request)(GC* gc);
};

class GCTooLargeTest : public GCTest, public ::testing::WithParamInterface<TooLarge> {};

TEST_P(GCTooLargeTest, IsTheTooLargeAbort) {
  HeapEntryResult result = heapEnter([&] {
    GCScope scope(gc);
    GetParam().request(gc);
  });
  EXPECT_EQ(result, HeapEntryResult::Aborted);
  EXPECT_NE(
      LogCapture::text().find("Implementation limit exceeded: attempting to allocate too-large object\n"),
      std::string::npos);
  EXPECT_FALSE(gc->isLockedByCurrentThread()) << "the abort released the collector";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, GCTooLargeTest,
    ::testing::Values(TooLarge{"AllocAtTheLimit", [](GC* gc) { gc->alloc(0xFFFFFFF9, 0); }},
                      TooLarge{"AllocHuge", [](GC* gc) { gc->alloc(SIZE_MAX, kGCMayFail); }},
                      TooLarge{"LargeHeaderWouldOverflow", [](GC* gc) { gc->alloc(kGCLargeMaxSize + 1, 0); }},
                      TooLarge{"ExtraOverflows", [](GC* gc) { gc->allocExtra(SIZE_MAX - 8, 16, 0); }},
                      TooLarge{"ExtraSumTooLarge",
                               [](GC* gc) { gc->allocExtra(0x80000000u, 0x80000000u, 0); }},
                      TooLarge{"StackMemory",
                               [](GC* gc) {
                                 StackMemoryMarker marker;
                                 gc->allocStackMemory(0xFFFFFFF9, &marker);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

class GCSoftLimitTest : public GCTest {
 protected:
  GCSoftLimitTest() { config.softLimitBlocks = 128; }
};

// While the soft limit is exceeded, requests that may fail do fail.
TEST_F(GCSoftLimitTest, RequestsThatMayFailReturnNull) {
  GCScope scope(gc);
  std::vector<void*> items;
  while (void* p = gc->alloc(1968, kGCMayFail | kGCContainsPointers)) items.push_back(p);
  EXPECT_GT(items.size(), 100u);
  EXPECT_EQ(heap->status.load(), MemoryStatus::SoftLimitExceeded);
  EXPECT_EQ(gc->alloc(5000, kGCMayFail), nullptr);
  EXPECT_NE(gc->alloc(5000, 0), nullptr) << "without the flag the request succeeds";
  for (void* p : items) GC::freeObject(p);
}

}  // namespace
}  // namespace gc::test
