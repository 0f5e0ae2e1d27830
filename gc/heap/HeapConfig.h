// The page heap's configuration record, filled by the platform before the
// heap is created (the heap keeps its own copy).
//
// Page counts are in 4096-byte heap blocks. The environment variables
// "OWGC_HEAP_LIMIT" and "OWGC_HEAP_SOFT_LIMIT" override the two limits, and
// "PLUMO_GC_STRESS" the collection stress interval and "PLUMO_GC_STRESS_SEED"
// its seed; a value that is not a number, or is negative, counts as unset.
#pragma once

#include <cstdint>

namespace gc {

class GCClock;
class SystemAllocator;

constexpr uint32_t kNoHardLimit = 0xFFFFFFFF;

struct HeapConfig {
  uint32_t initialBlocks = 512;             // pages committed at creation
  uint32_t hardLimitBlocks = kNoHardLimit;  // compared unsigned
  uint32_t softLimitBlocks = 0;             // 0: none
  int32_t oomExitStatus = 0;                // not 0: the abort exits with it
  // Reserve address space and commit it separately. When false every
  // expansion is a region of exactly the pages it needs, committed at once,
  // and only whole regions are ever given back.
  bool reserveAddressSpace = true;
  bool releaseWholeRegionsFirst = true;
  bool logHeap = false;
  bool decommitFreePages = true;
  bool logCollections = false;
  bool sweepEagerly = false;
  double loadFactor = 2.0;
  double loadCeilingFactor = 1.0;
  double collectorTimeShare = 0.25;
  // Not 0: every collector of the heap that may collect does so at every
  // gcStressInterval-th allocation (a full collection, or a reap with a
  // stack scan and a marking step), so that a missing root, allocation flag
  // or barrier shows at once. A debugging switch; see GC::setStressInterval.
  uint32_t gcStressInterval = 0;
  // 0: the stress collects at exactly every gcStressInterval-th allocation.
  // Otherwise the distance to each next stress collection is drawn from
  // 1 .. 2 * interval - 1 by a generator of this seed: the mean stays the
  // interval, but no allocation pattern of a test lines up with it, and the
  // same seed replays the same collections in a deterministic test.
  uint32_t gcStressSeed = 0;
  // The clock the heap's collectors read (null: CLOCK_MONOTONIC) and the C
  // allocator behind systemNew while this heap exists (null: malloc, and
  // calloc for zero-filled blocks). Both outlive the heap; tests give their
  // own.
  GCClock* clock = nullptr;
  SystemAllocator* systemAllocator = nullptr;
};

// Fills the defaults above, then applies the environment variables.
void heapConfigDefaults(HeapConfig& config);

}  // namespace gc
