// The zero-count table: entering and removing entries, growing by blocks,
// and the reap.
//
// A reap pops entries newest first, so objects whose count falls to zero in
// a destructor (entered at the top while the reap runs) are reaped in the
// same pass. Pinned objects move to the kept area, whose blocks then become
// the table; the old blocks become the kept area's spares.
#include "gc/barriers/ZeroCountTable.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCCallback.h"
#include "gc/collector/GCSampler.h"
#include "gc/heap/GCHeap.h"
#include "gc/collector/GCObject.h"
#include "gc/report/MemoryReport.h"

namespace gc {
namespace {

constexpr uint32_t kBlockPages = ZeroCountTable::kEntriesPerBlock * sizeof(void*) / kBlockSize;
constexpr uint32_t kTablePages = ZeroCountTable::kMaxBlocks * sizeof(void*) / kBlockSize;
constexpr int kPageFlags = kHeapExpand | kHeapZero | kHeapMayFail | kHeapNoNotify;

}  // namespace

ZeroCountTable::~ZeroCountTable() = default;

void ZeroCountTable::store(Area& area, RCObject* object, uint32_t keep) {
  uint32_t n = area.count++;
  slotOf(area.blocks, n) = object;
  setEntryWord(object, n, keep);
}

// A reap pops the main entries from the top and rebuilds the table from the
// kept ones, so an entry removed meanwhile is nulled, never reused.
void ZeroCountTable::removeWhileReaping(const RCObject* object, uint32_t n) {
  if (n < m_kept.count && slotOf(m_kept.blocks, n) == object) {
    slotOf(m_kept.blocks, n) = nullptr;
    return;
  }
  if (n < m_main.count && slotOf(m_main.blocks, n) == object) slotOf(m_main.blocks, n) = nullptr;
}

bool ZeroCountTable::grow(Area& area) {
  GCHeap* heap = m_gc->heap();
  if (!area.blocks) {
    area.blocks = static_cast<RCObject***>(heapAllocPages(heap, kTablePages, kPageFlags));
    if (!area.blocks) return false;
  }
  if (area.blockCount == kMaxBlocks) return false;
  // A spare block of the other area serves first.
  Area& other = &area == &m_main ? m_kept : m_main;
  RCObject** block = nullptr;
  uint32_t otherUsed = (other.count + kEntriesPerBlock - 1) / kEntriesPerBlock;
  if (other.blockCount > otherUsed && (&other != &m_main || !m_reaping)) {
    block = other.blocks[--other.blockCount];
    other.blocks[other.blockCount] = nullptr;
  }
  if (!block) block = static_cast<RCObject**>(heapAllocPages(heap, kBlockPages, kPageFlags));
  if (!block) return false;
  area.blocks[area.blockCount++] = block;
  if (&area == &m_main) updateLimit();
  return true;
}

void ZeroCountTable::addSlow(RCObject* object) {
  for (;;) {
    if (m_gc->sweeping()) {
      // The sweep decides the fate of what it did not reach.
      if (!GC::isMarked(object)) return;
    }
    if (m_main.count < m_main.blockCount * kEntriesPerBlock) {
      store(m_main, object, m_reaping ? kRCLeaveMask : kRCEnterMask);
      return;
    }
    bool mayGrow = m_reaping || m_gc->sweeping() ||
                   (m_growthAllowance > 0 && m_main.count + kEntriesPerBlock <= kCapacity);
    if (!mayGrow) {
      uint32_t before = m_main.count;
      m_gc->zctReap(true);
      m_growthAllowance = 1;
      if (m_main.count < before) continue;
    }
    if (m_main.count + kEntriesPerBlock > kCapacity) return;  // left to mark and sweep
    if (!grow(m_main)) return;
    if (m_growthAllowance > 0) --m_growthAllowance;
  }
}

void ZeroCountTable::openSweepArea() {
  m_sweepArea = true;
  updateLimit();
}

void ZeroCountTable::closeSweepArea() {
  m_sweepArea = false;
  updateLimit();
}

void ZeroCountTable::releaseArea(Area& area, uint32_t keepBlocks) {
  GCHeap* heap = m_gc->heap();
  while (area.blockCount > keepBlocks) {
    heapFreePages(heap, area.blocks[--area.blockCount], false);
    area.blocks[area.blockCount] = nullptr;
  }
  if (keepBlocks == 0 && area.blocks) {
    heapFreePages(heap, area.blocks, false);
    area.blocks = nullptr;
  }
}

void ZeroCountTable::releaseSpareBlocks() {
  if (m_reaping) return;
  releaseArea(m_kept, 0);
  releaseArea(m_main, (m_main.count + kEntriesPerBlock - 1) / kEntriesPerBlock);
  if (m_main.blockCount == 0) releaseArea(m_main, 0);
  updateLimit();
}

void ZeroCountTable::release() {
  m_reaping = false;
  m_cleared = 0;
  releaseArea(m_kept, 0);
  releaseArea(m_main, 0);
  m_main.count = m_kept.count = 0;
  updateLimit();
}

void ZeroCountTable::abort() {
  if (m_reaping) {
    // The entries the interrupted reap kept leave the table; mark and
    // sweep decides their fate.
    for (uint32_t n = 0; n < m_kept.count; ++n) {
      if (RCObject* object = slotOf(m_kept.blocks, n)) {
        *object->countWordSlot() &= kRCLeaveMask & ~kRCPinned;
      }
    }
    m_kept.count = 0;
  }
  m_sweepArea = false;
  m_reaping = false;
  updateLimit();
}

namespace {

struct PinContext {
  GC* gc;
};

void pinWord(void* context, uintptr_t word) {
  GC* gc = static_cast<PinContext*>(context)->gc;
  // The word may point into an item that an earlier reap freed: it holds no
  // object, and countedObjectAt answers none for it.
  if (RCObject* object = gc->countedObjectAt(reinterpret_cast<const void*>(word))) {
    uint32_t& count = *RCObject::countWordOf(object);
    if (count != 0) count |= kRCPinned;
  }
}

}  // namespace

void ZeroCountTable::pinReferencedObjects() {
  PinContext context{m_gc};
  m_gc->scanStacks(pinWord, &context);
}

void ZeroCountTable::reapObject(RCObject* object, ReapStats& stats) {
  uint32_t& word = *object->countWordSlot();
  word &= kRCLeaveMask;
  stats.bytes += GC::objectSize(object);
  ++stats.objects;
  for (GCCallback* c : m_gc->callbacks()) c->beforeReapObject(object);
  {
    // An object in the table was constructed in full.
    const GC::DestroyingConstructed constructed(m_gc, object);
    object->~RCObject();  // virtual: the object's own destructor
  }
  GC::freeObject(object);
}

// A reap may run between the steps of a lazy sweep, so that the table does
// not grow for as long as the sweep lasts. The garbage that sweep has yet to
// finalise (unreached by its marking) is not destroyed here: its references
// may name objects the sweep already destroyed. It leaves the table, and the
// sweep destroys it; what the program made or kept since is reaped as usual.
void ZeroCountTable::reap(bool scanStack) {
  if (m_gc->sweeping() || m_reaping || m_main.count == 0) return;
  const bool sweepPending = m_gc->sweepInProgress();
  m_reaping = true;
  m_cleared = 0;  // the cleared entries are popped with the others
  m_gc->policyEvent(kGCEventReapStart);
  GCSamplerPhase samplerPhase(m_gc->sampler(), GCPhase::kReap);
  uint64_t start = m_gc->clockNanos();
  uint32_t pagesBefore = m_gc->pages();
  if (scanStack) pinReferencedObjects();
  for (GCCallback* c : m_gc->callbacks()) c->beforeReap();

  ReapStats stats;
  while (m_main.count > 0) {
    uint32_t n = --m_main.count;
    RCObject*& slot = slotOf(m_main.blocks, n);
    RCObject* object = slot;
    slot = nullptr;
    if (!object || isClearedLink(object)) continue;
    uint32_t word = *object->countWordSlot();
    if (sweepPending && m_gc->awaitsFinalization(object)) [[unlikely]] {
      *object->countWordSlot() = word & kRCLeaveMask & ~kRCPinned;
      continue;
    }
    if (word & kRCPinned) {
      if (m_kept.count < m_kept.blockCount * kEntriesPerBlock || grow(m_kept)) {
        store(m_kept, object, kRCEnterMask);
      } else {
        *object->countWordSlot() = word & kRCLeaveMask;  // left to mark and sweep
      }
      continue;
    }
    reapObject(object, stats);
  }
  // The kept entries become the table; the old blocks are its spares.
  Area old = m_main;
  m_main = m_kept;
  m_kept = old;
  m_kept.count = 0;
  updateLimit();
  for (GCCallback* c : m_gc->callbacks()) c->afterReap();

  m_lastReap = stats;
  if (m_gc->heap()->config.logCollections) {
    uint32_t pagesAfter = m_gc->pages();
    uint32_t freed = pagesBefore > pagesAfter ? pagesBefore - pagesAfter : 0;
    gcLog(m_gc, "[mem] DRC reaped %u objects (%u kb) freeing %u pages (%u kb) in %.2f millis (%.4f s)\n",
          stats.objects, static_cast<unsigned>(stats.bytes / 1024), freed, freed * 4,
          double(m_gc->clockNanos() - start) / 1e6, m_gc->secondsSinceCreation());
  }
  m_reaping = false;
  m_gc->policyEvent(kGCEventReapEnd);
}

}  // namespace gc
