// The sweep, the collection policy (events, mark rate, step budget and the
// budget after a collection) and GC::collect.
//
// Invariant: the budget figures are 64-bit, so a heap with gigabytes of
// live data cannot overflow them; for the sizes the policy is tuned for the
// results equal the 32-bit ones.
#include <algorithm>
#include <cmath>

#include "base/Check.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCCallback.h"
#include "gc/collector/GCSampler.h"
#include "gc/heap/GCHeap.h"
#include "gc/report/MemoryReport.h"
#include "gc/heap/PageRun.h"

namespace gc {
namespace {

// Sweeps the blocks that wait for their lazy sweep until the clock reaches
// deadline; true when none waits.
bool sweepWaitingBlocksUntil(GC* gc, uint64_t deadline) {
  uint32_t swept = 0;
  for (int set = 0; set < kGCSetCount; ++set) {
    for (int c = 0; c < kGCClassCount; ++c) {
      GCAlloc* a = gc->allocator(static_cast<GCAllocSet>(set), c);
      while (GCBlock* b = a->m_needsSweep.first()) {
        if (++swept % 8 == 0 && gc->clockNanos() >= deadline) return false;
        a->sweepBlock(b);
      }
    }
  }
  return true;
}
}  // namespace

void GC::setStressInterval(uint32_t n) {
  const bool wasOn = m_stressInterval;
  m_stressInterval = m_disabled ? 0 : n;
  m_stressCountdown = nextStressDistance();
  if (m_stressInterval) m_budget.remaining = 0;
  else if (wasOn) m_budget.remaining = m_greedy ? kGreedyRemaining : m_budget.granted;
}

void GC::setStressSeed(uint32_t seed) {
  m_stressRandom.clear();
  if (seed) m_stressRandom.seed(seed);
  m_stressCountdown = nextStressDistance();
}

// The interval itself unseeded; seeded, a draw from 1 .. 2n - 1, whose mean
// is n.
uint32_t GC::nextStressDistance() {
  if (m_stressInterval <= 1 || m_stressRandom.shiftRegister == 0) return m_stressInterval;
  const int32_t span = static_cast<int32_t>(std::min<uint32_t>(m_stressInterval, 0x3fffffff)) * 2 - 1;
  return 1 + static_cast<uint32_t>(base::randomBelow(span, m_stressRandom));
}

void GC::allocationBudgetExhausted() {
  if (m_disabled) {
    m_budget.remaining = m_budget.granted;
    return;
  }
  if (m_stressInterval) {
    m_budget.remaining = 0;  // the next allocation comes here again
    if (--m_stressCountdown) return;
    m_stressCountdown = nextStressDistance();
  }
  if (!m_incremental) {
    collect(true);
    return;
  }
  if (m_sweeping || m_inMarkStep || m_zct.reaping()) return;
  if (m_finalizePending) {
    continueSweep(false);
    return;
  }
  if (m_stressInterval) zctReap(true);
  if (m_marking) {
    // Out of allowance, marking finishes; while work is left (queued items,
    // or as many barrier entries as a step moves) it first runs further
    // steps, so that the final marking drains little more than the roots
    // and the barriers add, unless allocation overran the allowance by the
    // whole total. A charge that marking still pays for step by step (the
    // debt) is no overrun: a large buffer allocated while a small heap is
    // marked is marked for in bounded steps, not by draining the rest.
    bool queued = !m_workStack.empty() || m_barrierStack.count() >= kBarrierMoveThreshold;
    bool workLeft = queued && m_policy.allowance + double(m_markDebt) > -m_markOverrun;
    if (m_policy.allowance <= 0 && !workLeft) finishIncrementalMark(true, true);
    else incrementalMark();
    return;
  }
  // Marking starts once no block waits for its lazy sweep (a waiting block's
  // bits are the last collection's): they are swept a slice at a time first,
  // the program running on a step budget between the slices.
  if (!sweepWaitingBlocksUntil(this, clockNanos() + uint64_t(kSweepSliceMillis) * 1000000)) {
    m_budget.granted = m_budget.remaining = stepBudget();
    if (m_stressInterval) m_budget.remaining = 0;
    return;
  }
  // As a full collection does, an incremental one starts with a reap: the
  // counted garbage made since the last one (whole graphs behind a handful
  // of entries, which seldom fill the table) is freed before marking and
  // its memory serves the allocation that follows.
  zctReap(true);
  startCollection();
  incrementalMark();
}

void GC::startCollection() {
  if (m_finalizePending) continueSweep(true);
  policyEvent(kGCEventStart);
  m_incrementsAtStart = m_stats.markIncrements;
  m_markDebt = 0;
  m_marking = true;
  sweepWaitingBlocks();
  markRoots(false);
  policyEvent(kGCEventStartDone);
}

void GC::collect(bool scanStack) {
  if (m_disabled || m_inMarkStep || m_sweeping || m_zct.reaping()) return;
  if (m_finalizePending) continueSweep(true);
  zctReap(scanStack);
  if (!m_marking) {
    startCollection();
    incrementalMark();
  }
  finishIncrementalMark(scanStack);
  m_collectionPending = false;
}

void GC::giveBackQuickLists() {
  // Most of the 120 allocators hold nothing: the test saves their calls,
  // three sweeps' worth at every collection.
  for (auto& set : m_allocs) {
    for (GCAlloc* a : set) {
      if (a->holdsQuickItems()) a->giveBackQuickList();
      else PLUMO_DCHECK(a->m_quickRoom == a->m_quickAllowance);
    }
  }
}

void GC::sweepWaitingBlocks() {
  giveBackQuickLists();
  sweepWaitingBlocksUntil(this, UINT64_MAX);
}

bool GC::finalizeAllocators(uint64_t deadline) {
  static constexpr GCAllocSet kOrder[kGCSetCount] = {kGCSetRC, kGCSetPointers, kGCSetPlain};
  for (; m_sweepCursor < kGCSetCount * kGCClassCount; ++m_sweepCursor) {
    GCAlloc* a = m_allocs[kOrder[m_sweepCursor % kGCSetCount]][m_sweepCursor / kGCSetCount];
    if (!a->finalize(&m_emptyBlocks, deadline)) return false;
  }
  m_largeAlloc->finalize(&m_emptyLarge);
  return true;
}

void GC::freeEmptyBlocks() {
  // Blocks made one after another from a run of free pages lie back to
  // back, and the sweep detaches them in turn: each such stretch of the
  // chain (in either direction) goes back to the heap as one run, with one
  // merge in its free lists rather than one a page.
  while (GCBlock* b = m_emptyBlocks) {
    char* low = reinterpret_cast<char*>(b);
    char* high = low + kBlockSize;
    for (;;) {
      m_emptyBlocks = b->link.next;
      static_cast<GCAlloc*>(b->header.alloc)->releaseDetachedBlock(b);
      auto next = reinterpret_cast<char*>(b = m_emptyBlocks);
      if (next && next == low - kBlockSize) low = next;
      else if (next && next == high) high += kBlockSize;
      else break;
    }
    heapFreeAdjoiningRuns(m_heap, low, static_cast<uint32_t>((high - low) / kBlockSize), true);
  }
  while (GCLargeBlock* b = m_emptyLarge) {
    m_emptyLarge = b->next;
    m_largeAlloc->freeDetached(b);
  }
}

void GC::sweep() {
  GCSamplerPhase samplerPhase(m_sampler, GCPhase::kSweep);
  startSweep();
  runSweep(UINT64_MAX);
}

// Everything before the first destructor: the quick lists go back, the
// callbacks' marks are drained, and every block waits for finalisation
// (its polarity is an earlier sweep's number).
void GC::startSweep() {
  giveBackQuickLists();
  m_sweeping = true;
  m_zct.openSweepArea();
  ++m_stats.sweeps;
  m_sweepPagesBefore = m_pages.pages;
  for (GCCallback* c : m_callbacks) c->beforeSweep();
  // Objects the callbacks marked.
  drainWorkStack();
  while (m_overflow) {
    m_overflow = false;
    recoverFromOverflow();
    drainWorkStack();
  }
  // Again after the callbacks, which may allocate (and mark what they
  // allocate): an item their allocations left on a quick list would be
  // handed out unmarked after its block was finalised, and when that block
  // waits for its lazy sweep, the sweep would free the item as garbage.
  giveBackQuickLists();
  ++m_sweepEpoch;
  m_finalizePending = true;
  m_sweepCursor = 0;
  m_sweepPausedNanos = 0;
  m_sweepAllocated = 0;
  m_sweptInStep = 0;
  for (auto& set : m_allocs) {
    for (GCAlloc* a : set) a->beginFinalize();
  }
}

// Finalises until deadline; true when the sweep has ended. Called with
// sweeping and marking set.
bool GC::runSweep(uint64_t deadline) {
  if (!finalizeAllocators(deadline)) return false;
  endSweep();
  return true;
}

// The sweep's end, once every destructor has run: the blocks and large
// objects with no survivor go back to the heap.
void GC::endSweep() {
  m_finalizePending = false;
  m_polarity = !m_polarity;
  for (auto& set : m_allocs) {
    for (GCAlloc* a : set) a->m_sweepDone = false;
  }
  freeEmptyBlocks();
  if (m_heap->config.sweepEagerly) sweepWaitingBlocks();
  if (m_heap->config.decommitFreePages) heapDecommitAfterSweep(m_heap);
  m_sweeping = false;
  m_marking = false;
  m_zct.closeSweepArea();
  for (GCCallback* c : m_callbacks) c->afterSweep();
  if (m_heap->config.logCollections) {
    uint32_t freed = m_sweepPagesBefore > m_pages.pages ? m_sweepPagesBefore - m_pages.pages : 0;
    // The collector's own time: the final marking and the sweep's steps.
    uint64_t nanos = clockNanos() - m_finishStart - m_sweepPausedNanos;
    gcLog(this, "[mem] sweep(%d) reclaimed %d whole pages (%d kb) in %.2f millis (%.4f s)\n",
          static_cast<int>(m_stats.sweeps), static_cast<int>(freed), static_cast<int>(freed * 4),
          double(nanos) / 1e6, secondsSinceCreation());
  }
}

// Between two steps of a lazy sweep the program runs as after a sweep:
// no barrier, no sweep rules for the zero-count table; allocation passes
// over the blocks still to be finalised, and the next step comes when the
// step budget runs out.
void GC::pauseSweep() {
  m_sweeping = false;
  m_marking = false;
  m_zct.closeSweepArea();
  m_sweepPausedAt = clockNanos();
  m_inUseAtSweepPause = bytesInUse();
  // Until the next step the program may allocate a share of what this step
  // swept, and no more than a marking step's budget: the sweep outruns the
  // allocation however slowly its destructors run, where a budget from the
  // marking rate alone let a sweep of many blocks last long enough for the
  // program to allocate about as much again.
  const auto swept = static_cast<int64_t>(double(m_sweptInStep) * m_policy.keepShare);
  m_sweptInStep = 0;
  m_budget.granted = m_budget.remaining = std::min(stepBudget(), std::max<int64_t>(swept, kBlockSize));
  if (m_greedy) m_budget.remaining = kGreedyRemaining;
}

void GC::continueSweep(bool toTheEnd) {
  if (!m_finalizePending || m_sweeping) return;
  GCSamplerPhase samplerPhase(m_sampler, GCPhase::kSweep);
  uint64_t now = clockNanos();
  m_sweepPausedNanos += now - m_sweepPausedAt;
  const uint64_t inUse = bytesInUse();
  if (inUse > m_inUseAtSweepPause) m_sweepAllocated += inUse - m_inUseAtSweepPause;
  m_sweeping = true;
  m_marking = true;
  m_zct.openSweepArea();
  m_sweptInStep = 0;
  if (!runSweep(toTheEnd ? UINT64_MAX : now + uint64_t(kSweepSliceMillis) * 1000000)) {
    pauseSweep();
    return;
  }
  // The sweep's event counts the collector's time only.
  m_lastEventTime += m_sweepPausedNanos;
  policyEvent(kGCEventSweepEnd);
}

// A sweep given up (the out-of-memory abort, the collector's destruction
// after clearMarks): blocks already finalised carry this sweep's number,
// the others an earlier one, and the next sweep's number differs from both.
void GC::resetSweep() {
  m_finalizePending = false;
  m_sweepCursor = 0;
  for (auto& set : m_allocs) {
    for (GCAlloc* a : set) {
      a->m_sweepDone = false;
      a->m_finalizeNext = nullptr;
    }
  }
}

uint64_t GC::bytesInUse() const {
  uint64_t bytes = 0;
  for (const auto& set : m_allocs) {
    for (const GCAlloc* a : set) bytes += uint64_t(a->itemsInUse()) * a->m_itemSize;
  }
  for (const GCLargeBlock* b = m_largeAlloc->m_head; b; b = b->next) bytes += b->size;
  return bytes;
}

uint64_t GC::liveBytes() const {
  uint64_t garbage = 0;
  for (const auto& set : m_allocs) {
    for (const GCAlloc* a : set) garbage += a->garbageAwaitingSweep();
  }
  const uint64_t inUse = bytesInUse();
  return inUse > garbage ? inUse - garbage : 0;
}

int64_t GC::stepBudget() const {
  const GCPolicy& p = m_policy;
  return static_cast<int64_t>(p.T * p.R * (p.L - 1.0) / (p.L * p.L0));
}

void GC::computeBudgetAfterStep() {
  // A step stopped at its work limit marked for a share of a budget only.
  auto g = static_cast<int64_t>(double(stepBudget()) * m_stepShare);
  m_stepShare = 1.0;
  if (m_budget.remaining < 0) {
    m_policy.allowance -= double(-m_budget.remaining);
    m_markDebt += -m_budget.remaining;
  }
  // This step paid for its budget of the debt; while more is owed the next
  // allocation runs the next step (the budget it overdraws is not granted
  // again, so the allowance is not charged for it).
  m_markDebt = m_markDebt > g ? m_markDebt - g : 0;
  m_budget.granted = m_budget.remaining = g;
  if (m_markDebt > 0) m_budget.remaining = 0;
  else m_policy.allowance -= double(g);
  if (m_greedy) m_budget.remaining = kGreedyRemaining;
  else if (m_stressInterval) m_budget.remaining = 0;
}

void GC::computeBudgetAfterCollection() {
  GCPolicy& p = m_policy;
  double elapsed = double(clockNanos() - m_collectionStart);
  double gcTime = double(m_collectionTime);
  if (p.timeShare * elapsed >= gcTime) {
    p.L = (p.L + p.L0) / 2.0;
  } else {
    double ratio = elapsed > 0 ? std::floor(gcTime / elapsed) : 0.0;
    p.L = p.L + std::min(1.0, (p.L - 1.0) * (ratio + 1.0));
    if (p.ceiling != 0.0 && p.L > p.ceiling * p.L0) p.L = p.ceiling * p.L0;
  }
  // What the collection kept: neither the garbage that waits for its lazy
  // sweep nor what the program allocated between the sweep's steps counts
  // (a budget grown from them would grow the heap at every collection,
  // however little survives, and the faster the clock lets the steps
  // allocate the more so).
  const uint64_t inUse = liveBytes();
  const uint64_t sweepAllocated = std::min(m_sweepAllocated, inUse);
  double live = double(inUse - sweepAllocated);
  m_stats.bytesKept = inUse - sweepAllocated;
  double total = std::max((p.L - 1.0) * live, double(p.minimumPages) * kBlockSize - live);
  auto budget = static_cast<int64_t>(total * p.keepShare);
  p.allowance = total - double(budget);
  // What the sweep's steps let the program allocate was allocated on this
  // budget: the next collection comes when it would have, had the sweep
  // run at once.
  const auto owed = static_cast<int64_t>(sweepAllocated);
  if (owed > budget) p.allowance -= double(owed - budget);
  budget = owed > budget ? 0 : budget - owed;
  m_budget.granted = m_budget.remaining = budget;
  m_markOverrun = total;
  if (m_greedy) m_budget.remaining = kGreedyRemaining;
  else if (m_stressInterval) m_budget.remaining = 0;
}

void GC::policyEvent(GCPolicyEvent event) {
  uint64_t now = clockNanos();
  uint64_t sinceLast = now - m_lastEventTime;
  auto& stats = m_stats.events[event];
  ++stats.count;
  switch (event) {
    case kGCEventStart:
      m_collectionStart = now;
      m_stats.bytesMarkedTotal += m_stats.bytesMarked;
      m_stats.bytesMarked = 0;
      m_collectionTime = 0;
      break;
    case kGCEventStartDone:
    case kGCEventMarkEnd:
    case kGCEventFinishEnd:
    case kGCEventSweepEnd:
      stats.totalNanos += sinceLast;
      stats.longestNanos = std::max(stats.longestNanos, sinceLast);
      m_collectionTime += sinceLast;
      m_stats.collectionNanos += sinceLast;
      break;
    case kGCEventReapEnd:
      stats.totalNanos += sinceLast;
      stats.longestNanos = std::max(stats.longestNanos, sinceLast);
      return;  // not recorded as the last event
    default:
      break;
  }
  m_lastEventTime = now;
  m_lastEvent = event;
  if (event == kGCEventStartDone || event == kGCEventMarkEnd || event == kGCEventFinishEnd) {
    // Every start event is directly followed by its end event's phase.
    m_stats.markNanos += sinceLast;
    double seconds = double(m_stats.markNanos) / 1e9;
    double rate = seconds > 0 ? double(m_stats.bytesMarkedTotal) / seconds : 0.0;
    m_policy.R = std::max(rate, GCPolicy::kMinimumRate);
  }
  if (event == kGCEventMarkEnd) computeBudgetAfterStep();
  if (event == kGCEventSweepEnd) computeBudgetAfterCollection();
}

}  // namespace gc
