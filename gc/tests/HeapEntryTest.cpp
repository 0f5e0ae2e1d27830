// Entering the heap and where the out-of-memory abort lands: nested entries,
// destructors on the way, the abort-unwind list and the collectors' abort,
// and the abort state seen from inside and outside.
#include "gc/heap/HeapEntry.h"

#include <thread>

#include "gc/tests/HeapFixture.h"

namespace gc::test {
namespace {

class HeapEntryTest : public HeapTest {
 protected:
  void SetUp() override {
    HeapConfig config = smallConfig(32);
    config.hardLimitBlocks = 200;
    ASSERT_TRUE(create(config));
  }
  // Allocates until the hard limit ends in the abort.
  [[noreturn]] void exhaust() {
    for (;;) (void)heapAllocPages(heapInstance(), 16, kHeapExpand);
  }
};

TEST_F(HeapEntryTest, CompletedEntriesLeaveNoTrace) {
  HeapEntryResult result = heapEnter([&] {
    EXPECT_NE(heapCurrentEntryRecord(), nullptr);
    EXPECT_EQ(heapCurrentEntryRecord()->heap, heap);
    EXPECT_EQ(heap->enteredThreads.load(), 1);
  });
  EXPECT_EQ(result, HeapEntryResult::Completed);
  EXPECT_EQ(heapCurrentEntryRecord(), nullptr);
  EXPECT_EQ(heap->enteredThreads.load(), 0);
}

TEST_F(HeapEntryTest, NestedEntriesLandInTheOuterRecord) {
  HeapEntryRecord* outer = nullptr;
  bool innerReturned = false;
  HeapEntryResult result = heapEnter([&] {
    outer = heapCurrentEntryRecord();
    heapEnter([&] {
      HeapEntry inner;
      EXPECT_TRUE(inner.entered());
      EXPECT_FALSE(inner.isOutermost());
      EXPECT_EQ(inner.record().heap, nullptr);
      EXPECT_EQ(heapCurrentEntryRecord(), outer);
      EXPECT_EQ(heap->enteredThreads.load(), 1);
      exhaust();
    });
    innerReturned = true;
  });
  EXPECT_EQ(result, HeapEntryResult::Aborted);
  EXPECT_FALSE(innerReturned);
  EXPECT_NE(outer, nullptr);
}

TEST_F(HeapEntryTest, DestructorsBetweenTheFailureAndTheLandingRun) {
  struct Marker {
    bool& ran;
    ~Marker() { ran = true; }
  };
  bool outer = false, inner = false;
  auto deep = [&] {
    Marker m{inner};
    std::vector<int> owned(1000, 1);
    exhaust();
  };
  HeapEntryResult result = heapEnter([&] {
    Marker m{outer};
    deep();
  });
  EXPECT_EQ(result, HeapEntryResult::Aborted);
  EXPECT_TRUE(inner);
  EXPECT_TRUE(outer);
}

// The collector being collected for a request first, then the current one,
// then the abort-unwind list from its head, whether or not a record
// unlinks itself.
TEST_F(HeapEntryTest, AbortStopsTheCollectorsAndUnwindsTheRecordsInOrder) {
  std::vector<int> order;
  struct Collector : HeapCollector {
    Collector(std::vector<int>& o, int i) : order(o), id(i) {}
    void abort() noexcept override {
      order.push_back(id);
      HeapEntryRecord* record = heapCurrentEntryRecord();
      if (id == 200) cleared = record->collectingGC == nullptr;
    }
    std::vector<int>& order;
    int id;
    bool cleared = false;
  } collecting(order, 100), current(order, 200);
  struct Unwinder : AbortUnwindObject {
    Unwinder(std::vector<int>& o, int i, bool u) : order(o), id(i), unlinksItself(u) {}
    void unwind() noexcept override {
      order.push_back(id);
      if (unlinksItself) popAbortUnwind(heapCurrentEntryRecord(), this);
    }
    std::vector<int>& order;
    int id;
    bool unlinksItself;
  } u1(order, 1, true), u2(order, 2, false), u3(order, 3, true);

  HeapEntryResult result = heapEnter([&] {
    HeapEntryRecord* record = heapCurrentEntryRecord();
    record->collectingGC = &collecting;
    record->currentGC = &current;
    pushAbortUnwind(record, &u1);
    pushAbortUnwind(record, &u2);
    pushAbortUnwind(record, &u3);
    exhaust();
  });

  EXPECT_EQ(result, HeapEntryResult::Aborted);
  EXPECT_EQ(order, (std::vector<int>{100, 200, 3, 2, 1}));
  EXPECT_TRUE(current.cleared);
  EXPECT_EQ(u2.link.next, nullptr);
  EXPECT_EQ(u2.link.prev, nullptr);
}

// The abort notice runs while the thread leaves its outermost entry, from a
// destructor: a callback that runs out of memory there must not escape it.
TEST_F(HeapEntryTest, ACallbackThatAbortsDuringTheAbortNoticeIsContained) {
  StatusRecorder recorder;
  recorder.onCall = [&](MemoryStatus, MemoryStatus now) {
    if (now == MemoryStatus::Abort) exhaust();
  };
  heapAddOOMCallback(heap, &recorder);
  EXPECT_EQ(heapEnter([&] { exhaust(); }), HeapEntryResult::Aborted);
  EXPECT_EQ(heapInstance(), nullptr);
}

TEST_F(HeapEntryTest, PoppingAnyRecordKeepsTheListLinked) {
  struct Nop : AbortUnwindObject {
    void unwind() noexcept override {}
  } a, b, c;
  HeapEntryRecord record;
  pushAbortUnwind(&record, &a);
  pushAbortUnwind(&record, &b);
  pushAbortUnwind(&record, &c);  // c, b, a
  popAbortUnwind(&record, &b);
  EXPECT_EQ(record.abortUnwind.first(), &c);
  EXPECT_EQ(c.link.next, &a);
  EXPECT_EQ(a.link.prev, &c);
  popAbortUnwind(&record, &c);
  EXPECT_EQ(record.abortUnwind.first(), &a);
  EXPECT_EQ(a.link.prev, nullptr);
}

TEST_F(HeapEntryTest, AbortStateIsSeenOnlyFromOutside) {
  {
    HeapEntry entry;
    ASSERT_TRUE(entry.entered());
    try {
      exhaust();
    } catch (const HeapAbort&) {
    }
    EXPECT_EQ(heap->status.load(), MemoryStatus::Abort);
    EXPECT_FALSE(heapInAbortState());
    bool outside = false;
    HeapEntryResult other = HeapEntryResult::Completed;
    std::thread([&] {
      outside = heapInAbortState();
      other = heapEnter([] {});
    }).join();
    EXPECT_TRUE(outside);
    EXPECT_EQ(other, HeapEntryResult::Refused);
    EXPECT_EQ(heapInstance(), heap);
  }
  EXPECT_EQ(heapInstance(), nullptr);  // torn down by the last thread to leave
  EXPECT_TRUE(heapInAbortState());
  EXPECT_EQ(heapEnter([] {}), HeapEntryResult::Refused);
}

}  // namespace
}  // namespace gc::test
