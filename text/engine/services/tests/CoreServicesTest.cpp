// The core services over a real heap: their memory services, one services
// object and one fallback font per slot, the core lock, and the
// out-of-memory callback that purges only while the lock is free.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "text/engine/devicefonts/DeviceFontSource.h"
#include "text/engine/devicefonts/tests/FakeDevicePlatform.h"
#include "text/engine/services/CoreServices.h"

namespace cts::test {
namespace {

// Turns a raised error into a C++ exception carrying its id, so a test can catch it and compare.
struct ThrowingRaiser final : LayoutErrorRaiser {
  struct Raised {
    int32_t id;
  };
  void raiseError(int32_t errorId) override { throw Raised{errorId}; }
};

// Each test gets a fresh heap. Slots are locals of the test bodies, so they are gone before
// TearDown destroys the heap under them.
struct ServicesFixture : ::testing::Test {
  gc::GCHeap* heap = nullptr;
  FakeDevicePlatform platform;
  ThrowingRaiser raiser;

  void SetUp() override {
    gc::HeapConfig config;
    config.initialBlocks = 64;
    heap = gc::heapCreate(config);
    ASSERT_NE(heap, nullptr);
    platform.install(u"Helvetica", outlineFont());
  }
  void TearDown() override { gc::heapDestroy(); }
};

TEST_F(ServicesFixture, ReallocationCopiesTheSmallerSizeAndMovesLargeBlocksToPages) {
  CoreMemoryServices memory;
  initCoreMemoryServices(memory, heap);
  auto* small = static_cast<uint8_t*>(memory.allocate(&memory, 16));
  ASSERT_NE(small, nullptr);
  // Values 1 to 16, none of them zero, so copied bytes can't be mistaken for cleared memory.
  for (int i = 0; i < 16; ++i) small[i] = uint8_t(i + 1);

  auto* eight = static_cast<uint8_t*>(memory.reallocate(&memory, small, 8));
  ASSERT_NE(eight, nullptr);
  // An item size of 8 shows that shrinking moved the data to a smaller size class instead of
  // keeping the 16-byte item.
  EXPECT_EQ(gc::FixedAlloc::blockOf(eight)->itemSize, 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(eight[i], i + 1);

  auto* large = static_cast<uint8_t*>(memory.reallocate(&memory, eight, 4000));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % gc::kBlockSize, 0u);  // whole heap pages
  for (int i = 0; i < 8; ++i) EXPECT_EQ(large[i], i + 1);
  // Growing from 8 bytes defined only the first 8, so the whole block is filled before the next
  // copy is checked.
  std::memset(large, 0x5A, 4000);
  EXPECT_EQ(heap->fixedAllocs.largePages.load(), 1u);

  // The copy is the smaller of the page block's size and 24, so all 24 bytes carry the pattern.
  // The large block is then released, which takes largePages from 1 back to 0.
  auto* back = static_cast<uint8_t*>(memory.reallocate(&memory, large, 24));
  ASSERT_NE(back, nullptr);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(back[i], 0x5A);
  EXPECT_EQ(heap->fixedAllocs.largePages.load(), 0u);
  memory.release(&memory, back);
  memory.release(&memory, nullptr);
  // With a null block reallocate is a plain allocation, and size 0 still has to answer a block.
  for (size_t size : {size_t(0), size_t(4), size_t(2032), size_t(2033)}) {
    void* block = memory.reallocate(&memory, nullptr, size);
    EXPECT_NE(block, nullptr) << size;
    memory.release(&memory, block);
  }
  // Zero also proves that each reallocation released the block it replaced.
  EXPECT_EQ(heap->fixedAllocs.bytesInUse(), 0u);
}

TEST_F(ServicesFixture, OneServicesObjectAndOneFallbackFontPerSlot) {
  CoreServicesSlot slot(heap, platform);
  EXPECT_EQ(slot.services(), nullptr);
  CoreServices* first = nullptr;
  // Both threads may find the slot empty at once. Whichever gets the creation mutex first builds
  // the services, and the other must come back with the same pointer. The result is read after the
  // join.
  std::thread racer([&] { first = CoreServices::get(slot, raiser); });
  CoreServices* services = CoreServices::get(slot, raiser);
  racer.join();
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(first, services);
  EXPECT_EQ(CoreServices::get(slot, raiser), services);
  EXPECT_EQ(services->resolver.resolverCache, services->fontCache);
  EXPECT_EQ(services->fallbackTable->resolver, &services->resolver);
  EXPECT_NE(services->fallbackTable->scripts[60], nullptr);  // the locale lists are installed

  ZVS_FCM_Font_* fallback = CoreServices::fallbackFont(services);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(CoreServices::fallbackFont(services), fallback);
  Status status = 0;
  EXPECT_EQ(FCM_GetGlyphForChar(status, fallback, 'A'), 0u);  // it has only the missing glyph

  // Another slot (another host) has services of its own.
  CoreServicesSlot other(heap, platform);
  // Both slots share the heap and the platform, so the difference comes from the slot alone.
  EXPECT_NE(CoreServices::get(other, raiser), services);
}

TEST_F(ServicesFixture, AFallbackNameWithoutADeviceFontIsNoFailure) {
  CoreServicesSlot slot(heap, platform);
  CoreServices* services = CoreServices::get(slot, raiser);
  // The lookup goes through the font cache, which is used under the core lock. Declared after the
  // slot, the scope releases the lock before the slot is destroyed.
  CoreLockScope lock(slot.lock());
  Status status = 0;
  const FallbackName missing{u"Thonburi", 8}, present{u"Helvetica", 9};
  EXPECT_EQ(services->resolver.fontLookup(&services->resolver, 0, status, missing), nullptr);
  EXPECT_NE(services->resolver.fontLookup(&services->resolver, 0, status, present), nullptr);
  // One status runs through both lookups, so it would still show an error left by the missing
  // name.
  EXPECT_EQ(status, 0u);
}

TEST_F(ServicesFixture, AFailedConstructionIsRaisedAndRetried) {
  // Every page of the heap taken and the soft limit reached: no page for
  // the cache.
  gc::heapSetLimits(heap, heap->committedPages(), 4 * heap->committedPages());
  std::vector<void*> pages;
  while (void* page = gc::heapAllocPages(heap, 1, gc::kHeapMayFail)) pages.push_back(page);
  // Made after the pages are taken; the slot itself allocates nothing until get is called.
  CoreServicesSlot slot(heap, platform);
  int32_t raised = 0;
  try {
    CoreServices::get(slot, raiser);
  } catch (const ThrowingRaiser::Raised& error) {
    raised = error.id;
  }
  EXPECT_EQ(raised, kOutOfMemoryErrorId);
  // The failed object was destroyed before being published, so the slot is as empty as at the
  // start.
  EXPECT_EQ(slot.services(), nullptr);
  for (void* page : pages) gc::heapFreePages(heap, page);
  gc::heapSetLimits(heap, 1024, 4096);  // room again (and a soft limit, so the status returns to normal)
  // With the slot still empty, get builds everything again from the beginning.
  EXPECT_NE(CoreServices::get(slot, raiser), nullptr);
}

// Fills the cache's copied tables and answers whether any are left.
bool copyTables(CoreServices* services) {
  Status status = 0;
  const std::u16string helvetica = u"Helvetica";
  ZVS_FCM_Font_* font =
      getDeviceFont(status, services->fontCache, FontName{helvetica.data(), 9, false, false});
  int32_t length = 0;
  // Fetching the table makes the source keep a copy of it, which is what a purge can later drop.
  // The bytes themselves are not used.
  font->source->fetchBytes(status, font->source, 0, fontTag('g', 'l', 'y', 'f'), &length);
  return static_cast<DeviceFontSource*>(font->source)->tables != nullptr;
}

// Looks at the first cache entry's font alone, so it relies on the font used by copyTables being
// there. The caller holds the core lock, as the list belongs to the cache.
bool hasGlyfCopy(CoreServices* services) {
  for (const DeviceTableNode* node =
           static_cast<DeviceFontSource*>(services->fontCache->entries->font->source)->tables;
       node != nullptr; node = node->next)
    if (node->tag == fontTag('g', 'l', 'y', 'f')) return true;
  return false;
}

TEST_F(ServicesFixture, TheMemoryNoticeSkipsItsPurgeWhileAnotherThreadHoldsTheLock) {
  CoreServicesSlot slot(heap, platform);
  CoreServices* services = CoreServices::get(slot, raiser);
  {
    // The braces end this hold before the other thread starts; otherwise that thread would never
    // get the lock and the wait for stage 1 would spin forever.
    CoreLockScope lock(slot.lock());
    ASSERT_TRUE(copyTables(services));
  }

  // Stage 1 means the other thread has the lock, stage 2 tells it to let go.
  std::atomic<int> stage{0};
  std::thread holder([&] {
    CoreLockScope lock(slot.lock());
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
  });
  while (stage.load() != 1) std::this_thread::yield();
  // The heap's release request reaches the callback, which must not wait.
  gc::heapReleaseMemory(heap, 1000);
  {
    // Confirms that the lock was still held when the release request returned, so the callback
    // gave up instead of waiting.
    CoreLockScope attempt(slot.lock(), true);
    EXPECT_FALSE(attempt.acquired());
  }
  stage = 2;
  holder.join();
  {
    CoreLockScope lock(slot.lock());
    EXPECT_TRUE(hasGlyfCopy(services));  // nothing was purged
  }

  // Sent before this thread takes the lock: the lock is not recursive, so the callback's try would
  // fail against its own thread too.
  gc::heapReleaseMemory(heap, 1000);
  CoreLockScope lock(slot.lock());
  EXPECT_FALSE(hasGlyfCopy(services));  // purged once the lock was free
}

TEST_F(ServicesFixture, AnOutOfMemoryAbortReleasesTheCoreLock) {
  CoreServicesSlot slot(heap, platform);
  // heapEnter catches the abort raised inside the lambda, and the scope's destructor runs as the
  // abort unwinds through it.
  const gc::HeapEntryResult result = gc::heapEnter([&] {
    CoreLockScope lock(slot.lock());
    ASSERT_TRUE(lock.acquired());
    gc::heapOutOfMemoryAbort(heap);
  });
  EXPECT_EQ(result, gc::HeapEntryResult::Aborted);
  EXPECT_FALSE(slot.lock().heldByCurrentThread());
  EXPECT_FALSE(slot.lock().monitor.heldByCurrentThread());
  // Taking the lock from another thread proves that the busy flag was cleared, which the holder
  // token alone does not show. Try-only keeps a failure from hanging the test.
  std::thread other([&] {
    CoreLockScope attempt(slot.lock(), true);
    EXPECT_TRUE(attempt.acquired());
  });
  other.join();
}

TEST_F(ServicesFixture, TheCoreLockLetsOneThreadAtATimeIn) {
  CoreServicesSlot slot(heap, platform);
  // Plain integers on purpose: the core lock is all that guards them.
  int inside = 0, most = 0, rounds = 0;
  auto work = [&] {
    for (int i = 0; i < 200; ++i) {
      CoreLockScope lock(slot.lock());
      EXPECT_TRUE(slot.lock().heldByCurrentThread());
      // With two threads inside together, the count could reach 2 and most would keep it.
      most = std::max(most, ++inside);
      ++rounds;
      --inside;
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(most, 1);
  // Three threads of 200 rounds each make 600; a lost increment would leave fewer.
  EXPECT_EQ(rounds, 600);
  EXPECT_FALSE(slot.lock().heldByCurrentThread());
}

}  // namespace
}  // namespace cts::test
