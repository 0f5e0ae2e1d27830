// The collector's lifecycle: destruction finalises every object once and
// leaves the heap as it was; scopes and the current collector; roots,
// callbacks, weak references and auxiliary stack memory.
#include <new>
#include <vector>

#include "gc/alloc/SystemMemory.h"
#include "gc/collector/GCCallback.h"
#include "gc/roots/GCRoot.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/roots/StackMemory.h"
#include "gc/tests/GCFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define PLUMO_TEST_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PLUMO_TEST_LEAK_CHECKER 1
#endif
#endif
#ifdef PLUMO_TEST_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace gc::test {
namespace {

// Scopes and memory requests collect: the incremental mode.
class GCLifecycleTest : public GCTest {
 protected:
  GCLifecycleTest() { mode = kGCModeIncremental; }
};

template <size_t N, class Base = Counted>
struct Sized : Base {
  using Base::Base;
  char payload[N];
};

// Deletes its partner when it is destroyed.
struct Owner : Counted {
  Owner(int* runs, Counted* partner) : Counted(runs), partner(partner) {}
  ~Owner() override { delete partner; }
  Counted* partner;
};

struct CountedRC : RCObject {
  explicit CountedRC(int* runs) : runs(runs) {}
  ~CountedRC() override { ++*runs; }
  int* runs;
};

int rootCount(GC* gc) {
  int n = 0;
  gc->forEachRoot([&](GCRoot*) { ++n; });
  return n;
}

TEST_F(GCLifecycleTest, DestroyingRunsEveryFinalizerOnceAndLeavesTheHeapAsBefore) {
  gc->setStressInterval(0);  // the garbage must wait for the collector's end, and every run is counted
  int runs = 0;
  int expected = 0;
  {
    GCScope scope(gc);
    for (int i = 0; i < 300; ++i) {
      new (gc) Sized<8>(&runs);
      new (gc) Sized<200, TracedCounted>(&runs);
      new (gc) CountedRC(&runs);
      expected += 3;
    }
    for (int i = 0; i < 5; ++i) new (gc) Sized<9000>(&runs);  // large
    expected += 5;
    // Destroyed explicitly before the collector: not again.
    delete new (gc) Sized<64>(&runs);
    expected += 1;
    // Partners deleted by their owners' destructors (the owners, in a
    // smaller class, are met first) run once too.
    for (int i = 0; i < 20; ++i) {
      new (gc) Owner(&runs, new (gc) Sized<100>(&runs));
      new (gc) Owner(&runs, new (gc) Sized<6000>(&runs));
      expected += 4;
    }
    // Allocated without the finalize flag, made finalizable afterwards.
    void* late = gc->alloc(sizeof(Counted), kGCContainsPointers);
    ::new (late) Counted(&runs);
    GC::markFinalizable(late);
    ++expected;
    // Objects with weak references, and plain data.
    for (int i = 0; i < 50; ++i) GC::getWeakRef(gc->alloc(32, 0));
    GC::getWeakRef(gc->alloc(7000, 0));
    StackMemoryMarker marker;
    gc->allocStackMemory(5000, &marker);
  }
  EXPECT_EQ(runs, 1) << "only the explicit delete so far";
  delete gc;
  gc = nullptr;
  EXPECT_EQ(runs, expected);
  EXPECT_EQ(heap->numAlloc, pagesBefore) << "every page back";
  EXPECT_EQ(heap->fixedAllocs.bytesInUse(), fixedBytesBefore) << "every root record back";
}

TEST_F(GCLifecycleTest, DestroyingDetachesRootsAndCallbacksLeftBehind) {
  struct Listener : GCCallback {
    using GCCallback::GCCallback;
  };
  char buffer[64] = {};
  auto root = new GCRoot(gc, buffer, sizeof buffer);
  Listener listener(gc);
  EXPECT_EQ(gc->callbacks().first(), &listener);
  delete gc;
  gc = nullptr;
  EXPECT_EQ(root->gc, nullptr);
  EXPECT_EQ(root->size, 0u);
  EXPECT_EQ(listener.gc, nullptr);
  delete root;  // safe after the collector is gone
}

// An out-of-memory abort whose last leaving thread destroys the heap under
// a live collector: the roots and callbacks it holds, in C memory and in
// the heap's own fixed blocks, are let go while the pages are there, so
// the collector's deletion and a root destroyed after it touch nothing
// gone, and a new heap at the same address is no reason to sweep.
TEST_F(GCLifecycleTest, AHeapDestroyedByTheAbortLeavesTheCollectorNothingToDetach) {
  struct Listener : GCCallback {
    using GCCallback::GCCallback;
  };
  char buffer[64] = {};
  GCRoot outside(gc, buffer, sizeof buffer);
  Listener listener(gc);
  auto* inHeap = new GCRoot(gc, buffer, sizeof buffer);  // a fixed block of the heap
  heapSetLimits(heap, 0, heap->committedPages() + 8);
  const HeapEntryResult result = heapEnter([&] {
    for (;;) (void)heapAllocPages(heapInstance(), 4, kHeapExpand);
  });
  ASSERT_EQ(result, HeapEntryResult::Aborted);
  ASSERT_EQ(heapInstance(), nullptr) << "the last thread out destroyed the heap";
  EXPECT_EQ(outside.gc, nullptr);
  EXPECT_EQ(outside.size, 0u);
  EXPECT_EQ(listener.gc, nullptr);
  (void)inHeap;  // its block went with the heap
  ASSERT_NE(heapCreate(config), nullptr) << "a new heap in the same storage";
  delete gc;
  gc = nullptr;
  heapDestroy();
  heap = heapCreate(config);  // for the fixture's teardown
  ASSERT_NE(heap, nullptr);
}

TEST_F(GCLifecycleTest, ScopesNestAndRestoreTheCurrentCollector) {
  HeapEntryResult result = heapEnter([&] {
    HeapEntryRecord* record = heapCurrentEntryRecord();
    ASSERT_NE(record, nullptr);
    GC* other = new GC(heap, kGCModeFull);
    EXPECT_FALSE(gc->isLockedByCurrentThread());
    {
      GCScope outer(gc);
      EXPECT_EQ(record->currentGC, gc);
      EXPECT_TRUE(gc->isLockedByCurrentThread());
      {
        GCScope inner(gc);
        EXPECT_EQ(record->currentGC, gc);
        {
          GCScope third(other);
          EXPECT_EQ(record->currentGC, other);
          EXPECT_TRUE(other->isLockedByCurrentThread());
          GCScope none(nullptr);
          EXPECT_EQ(record->currentGC, other) << "a null scope changes nothing";
        }
        EXPECT_FALSE(other->isLockedByCurrentThread());
        EXPECT_EQ(record->currentGC, gc);
      }
      EXPECT_TRUE(gc->isLockedByCurrentThread()) << "only the outermost leave releases";
    }
    EXPECT_FALSE(gc->isLockedByCurrentThread());
    EXPECT_EQ(record->currentGC, nullptr);
    delete other;
  });
  EXPECT_EQ(result, HeapEntryResult::Completed);
}

TEST_F(GCLifecycleTest, APendingCollectionRunsWhenTheOutermostScopeLeaves) {
  gc->setCollectionPending(true);
  {
    GCScope outer(gc);
    EXPECT_FALSE(gc->collectionPending()) << "entering collects";
    gc->setCollectionPending(true);
    { GCScope inner(gc); }
    EXPECT_TRUE(gc->collectionPending()) << "a nested leave does nothing";
  }
  EXPECT_FALSE(gc->collectionPending());
}

TEST_F(GCLifecycleTest, DestroyingInsideItsOwnScopeReleasesTheScope) {
  HeapEntryResult result = heapEnter([&] {
    HeapEntryRecord* record = heapCurrentEntryRecord();
    GCScopeRecord scope;
    gcEnterScope(&scope, gc);
    delete gc;
    gc = nullptr;
    EXPECT_EQ(scope.gc, nullptr);
    gcLeaveScope(&scope);
    EXPECT_EQ(record->currentGC, nullptr);
  });
  EXPECT_EQ(result, HeapEntryResult::Completed);
}

#ifdef PLUMO_TEST_LEAK_CHECKER
// A collected object that owns a block of the C library.
struct BufferOwner : Counted {
  explicit BufferOwner(int* runs) : Counted(runs), buffer(systemNew(256)) {}
  ~BufferOwner() override { systemDelete(buffer); }
  void* buffer;
};

// A leak check while collected objects own C-library blocks finds them held
// (the fuzzers run one after every input that allocated more than it freed):
// the collector's pages are among the checker's roots.
TEST_F(GCLifecycleTest, TheLeakCheckerCountsWhatCollectedObjectsOwnAsHeld) {
  int runs = 0;
  GCScope scope(gc);
  BufferOwner* volatile owner = new (gc) BufferOwner(&runs);
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "no leak reported";
  EXPECT_EQ(runs, 0);
  delete owner;  // runs is this frame's
  EXPECT_EQ(runs, 1);
}
#endif

TEST_F(GCLifecycleTest, OwnerAndHeapCounters) {
  int owner;
  gc->setOwner(&owner);
  EXPECT_EQ(gc->owner(), &owner);
  HeapBlockCounts counts = gc->heapBlockCounts();
  EXPECT_EQ(counts.totalBlocks, heap->numBlocks);
  EXPECT_EQ(counts.decommittedBlocks, heap->numDecommitted);
  EXPECT_EQ(counts.blocksInUse, heap->numAlloc);
  EXPECT_GE(gc->pages(), 2u) << "the page map and the first bit-vector page";
}

TEST_F(GCLifecycleTest, RootsCoverTheirRanges) {
  struct Record : GCRoot {
    explicit Record(GC* gc) : GCRoot(gc) {}
    void* slots[12];
  };
  struct Big : GCRoot {
    explicit Big(GC* gc) : GCRoot(gc) {}
    char bytes[5000];
  };
  int base = rootCount(gc);  // the collector's own roots
  auto record = new Record(gc);
  EXPECT_EQ(record->object, record);
  EXPECT_EQ(record->size, size_t(kFixedItemSizes[fixedSizeClass(sizeof(Record))]));
  EXPECT_GE(record->size, sizeof(Record));
  auto big = new Big(gc);
  EXPECT_EQ(big->size, 2u * 4096) << "a whole-page block";
  char buffer[40];
  GCRoot range(gc, buffer, sizeof buffer);
  EXPECT_EQ(rootCount(gc), base + 3);
  range.setRange(buffer + 8, 16);
  EXPECT_EQ(range.object, buffer + 8);
  EXPECT_EQ(range.size, 16u);
  range.unlink();
  range.unlink();
  EXPECT_EQ(rootCount(gc), base + 2);
  delete record;
  delete big;
  EXPECT_EQ(rootCount(gc), base);
}

TEST_F(GCLifecycleTest, CallbacksLinkAtTheHeadAndUnlink) {
  struct Listener : GCCallback {
    using GCCallback::GCCallback;
  };
  Listener first(gc);
  {
    Listener second(gc);
    EXPECT_EQ(gc->callbacks().first(), &second);
    EXPECT_EQ(second.link.next, &first);
    EXPECT_EQ(first.link.prev, &second);
  }
  EXPECT_EQ(gc->callbacks().first(), &first);
  EXPECT_EQ(first.link.prev, nullptr);
}

TEST_F(GCLifecycleTest, OneWeakReferencePerObjectClearedByAnExplicitFree) {
  GCScope scope(gc);
  EXPECT_NE(gc->emptyWeakRef(), nullptr);
  EXPECT_EQ(gc->emptyWeakRef()->get(), nullptr);
  int runs = 0;
  for (size_t size : {sizeof(Counted), size_t(6000)}) {
    Counted* object = size > 4000 ? new (gc) Sized<6000>(&runs) : new (gc) Counted(&runs);
    GCWeakRef* ref = GC::getWeakRef(object);
    EXPECT_EQ(GC::getWeakRef(object), ref) << "the same reference every time";
    EXPECT_EQ(ref->get(), object);
    EXPECT_NE(GC::getWeakRef(gc->emptyWeakRef()), ref);
    uint32_t live = gc->weakRefTable().live();
    delete object;
    EXPECT_EQ(ref->get(), nullptr);
    EXPECT_EQ(gc->weakRefTable().live(), live - 1);
  }
  // Destroying the reference removes the object's entry; a new one follows.
  void* object = gc->alloc(24, 0);
  GCWeakRef* ref = GC::getWeakRef(object);
  delete ref;
  EXPECT_EQ(gc->weakRefTable().find(reinterpret_cast<uintptr_t>(object)), nullptr);
  GCWeakRef* again = GC::getWeakRef(object);
  EXPECT_EQ(again->get(), object);
}

TEST_F(GCLifecycleTest, TheWeakReferenceTableGrowsAndShrinks) {
  gc->setStressInterval(0);  // the objects are held where marking cannot see them, and the table is sized
  GCScope scope(gc);
  std::vector<void*> objects;
  for (int i = 0; i < 200; ++i) {
    objects.push_back(gc->alloc(16, 0));
    GC::getWeakRef(objects.back());
  }
  uint32_t grown = gc->weakRefTable().capacity();
  EXPECT_GE(grown, 512u);
  for (void* p : objects) GC::freeObject(p);
  EXPECT_LT(gc->weakRefTable().capacity(), grown);
  EXPECT_EQ(gc->weakRefTable().live(), 0u);
}

TEST_F(GCLifecycleTest, StackMemorySegmentsOpenAndReturn) {
  GCScope scope(gc);
  auto segments = [&] {
    int n = 0;
    for (auto s = gc->stackSegments(); s; s = s->nextSegment) ++n;
    return n;
  };
  int roots = rootCount(gc);
  ASSERT_EQ(segments(), 1);
  EXPECT_EQ(gc->stackSegments()->size, GC::kMinimumStackSegment);

  StackMemoryMarker small;
  auto a = static_cast<char*>(gc->allocStackMemory(100, &small));
  EXPECT_EQ(small.gc, gc);
  EXPECT_EQ(segments(), 1) << "fits the first segment";
  StackMemoryMarker second;
  auto b = static_cast<char*>(gc->allocStackMemory(13, &second));
  EXPECT_EQ(b, a + 104) << "a bump allocator rounding to 8 bytes";

  StackMemoryMarker big;
  auto c = static_cast<char*>(gc->allocStackMemory(2000, &big));
  EXPECT_EQ(segments(), 2);
  EXPECT_EQ(rootCount(gc), roots + 1);
  const GC::RCRootSegment* segment = gc->stackSegments();
  EXPECT_EQ(segment->size, 2000u);
  EXPECT_EQ(segment->object, c) << "the new segment is a root over its memory";
  std::fill(c, c + 2000, 1);
  StackMemoryMarker more;
  gc->allocStackMemory(3000, &more);
  EXPECT_EQ(segments(), 3);

  gc->freeStackMemory(big.top);
  EXPECT_EQ(segments(), 1);
  EXPECT_EQ(rootCount(gc), roots);
  EXPECT_EQ(gc->stackMemoryTop(), b + 16);
  gc->freeStackMemory(small.top);
  EXPECT_EQ(gc->stackMemoryTop(), a) << "the first segment stays";
  StackMemoryMarker reuse;
  EXPECT_EQ(gc->allocStackMemory(8, &reuse), a);
}

}  // namespace
}  // namespace gc::test
