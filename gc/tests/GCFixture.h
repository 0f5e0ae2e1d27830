// Shared helpers of the collector tests: a fixture that makes a fresh heap
// and one collector per test (logs captured), and an object that counts its
// destructor runs.
#pragma once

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

class GCTest : public ::testing::Test {
 protected:
  // The environment applies (PLUMO_GC_STRESS among it); a fixture whose
  // tests count collections opts out of the stress by clearing
  // config.gcStressInterval in its constructor, a single test by
  // gc->setStressInterval(0) before it allocates.
  GCTest() {
    heapConfigDefaults(config);
    config.initialBlocks = 64;
  }
  void SetUp() override {
    heap = heapCreate(config);
    ASSERT_NE(heap, nullptr);
    pagesBefore = heap->numAlloc;
    fixedBytesBefore = heap->fixedAllocs.bytesInUse();
    gc = new GC(heap, mode);
  }
  void TearDown() override {
    delete gc;
    heapDestroy();
  }

  HeapConfig config;  // a derived fixture may change it in its constructor
  // Allocation tests hold objects where marking cannot see them: collection
  // is off unless a fixture asks for it.
  int mode = kGCModeDisabled;
  GCHeap* heap = nullptr;
  GC* gc = nullptr;
  uint32_t pagesBefore = 0;
  uint64_t fixedBytesBefore = 0;
  LogCapture quiet;  // the expected abort messages
};

}  // namespace gc::test
