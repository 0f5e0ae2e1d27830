// Shared helpers of the collector tests: the heap and collector of a test
// (TestCollector, logs captured; the VM tests' runtime holds one too), a
// fixture that holds one per test, and an object that counts its destructor
// runs.
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/collector/GCObject.h"
#include "gc/heap/HeapEntry.h"
#include "gc/report/HeapLog.h"
#include "gc/tests/HeapFixture.h"

namespace gc::test {

// A finalized object that counts how often destructors ran, of the plain
// set or (TracedCounted) of the pointer set.
template <class Base>
struct CountedAs : Base {
  explicit CountedAs(int* runs) : runs(runs) {}
  ~CountedAs() override { ++*runs; }
  int* runs;
};
using Counted = CountedAs<GCFinalizedPlainObject>;
using TracedCounted = CountedAs<GCFinalizedTracedObject>;

// Writes over the dead frames below the caller, so no stale copy of a
// pointer survives there for the conservative scan.
__attribute__((noinline)) inline void clobberStack() {
  volatile char buffer[8192];
  for (char& c : const_cast<char(&)[8192]>(buffer)) c = 0;
}

// A fresh heap and one collector: start() makes them, stop() destroys them
// in reverse order (a collector a test deleted itself is null). The
// environment applies (PLUMO_GC_STRESS among it); a test that counts
// collections opts out of the stress by clearing config.gcStressInterval
// before start, a single test by gc->setStressInterval(0) before it
// allocates.
class TestCollector {
 public:
  TestCollector() {
    heapConfigDefaults(config);
    config.initialBlocks = 64;
  }
  void start() {
    heap = heapCreate(config);
    ASSERT_NE(heap, nullptr);
    pagesBefore = heap->numAlloc;
    fixedBytesBefore = heap->fixedAllocs.bytesInUse();
    gc = new GC(heap, mode);
  }
  void stop() {
    delete gc;
    gc = nullptr;
    if (beforeHeapDestroy) beforeHeapDestroy();
    heapDestroy();
  }
  // Runs once the collector has finalized what was left and before the heap
  // goes: what the finalizers needed and what lives on the heap ends here.
  std::function<void()> beforeHeapDestroy;

  HeapConfig config;
  // Allocation tests hold objects where marking cannot see them: collection
  // is off unless a test asks for it.
  int mode = kGCModeDisabled;
  GCHeap* heap = nullptr;
  GC* gc = nullptr;
  uint32_t pagesBefore = 0;
  uint64_t fixedBytesBefore = 0;
  LogCapture quiet;  // the expected abort messages
};

// A test over a TestCollector; a derived fixture sets config and mode in
// its constructor.
class GCTest : public ::testing::Test {
 protected:
  void SetUp() override { collector.start(); }
  void TearDown() override { collector.stop(); }

  TestCollector collector;
  // The collector's parts under the names the tests use.
  HeapConfig& config = collector.config;
  int& mode = collector.mode;
  GCHeap*& heap = collector.heap;
  GC*& gc = collector.gc;
  uint32_t& pagesBefore = collector.pagesBefore;
  uint64_t& fixedBytesBefore = collector.fixedBytesBefore;
  LogCapture& quiet = collector.quiet;
};

}  // namespace gc::test
