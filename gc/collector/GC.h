// The collector: one per runtime or player. It owns three sets of 40 size-
// class allocators (reference-counted, pointer-holding, plain), the large-
// object allocator, the page map, the roots, the weak-reference table, the
// callbacks and the auxiliary stack, and it is entered by one thread at a
// time through gcEnterScope / gcLeaveScope.
//
// Invariants: every managed page starts with a GCPageHeader naming this
// collector; collected memory is used only by the thread that holds the
// collector's lock (taken by the outermost scope, released by its leave or
// by abort()); the root list is guarded by its own lock, so roots may be
// made and destroyed on any thread.
//
// Collection: allocation charges the budget and runs the policy step when
// it is overdrawn (start marking, one time-sliced marking step, or finish
// marking and sweep); scopes reap the zero-count table. Marking is
// incremental while the barriers (gc/barriers/WriteBarrier.h) re-queue marked
// objects that are stored into; the sweep finalises everything unmarked
// and frees partly used blocks lazily.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "base/RandomState.h"
#include "gc/alloc/GCAlloc.h"
#include "gc/alloc/GCBitVectorPool.h"
#include "gc/collector/GCCallback.h"
#include "gc/collector/GCClock.h"
#include "gc/alloc/GCLargeAlloc.h"
#include "gc/collector/GCMarkStack.h"
#include "gc/alloc/GCPageMap.h"
#include "gc/roots/GCRoot.h"
#include "gc/heap/HeapCollector.h"
#include "gc/heap/OOMCallback.h"
#include "gc/containers/PointerTable.h"
#include "gc/heap/SpinLock.h"
#include "gc/barriers/StackScan.h"
#include "gc/barriers/ZeroCountTable.h"

namespace gc {

struct GCHeap;
class GCCallback;
class GCSampler;
class GCRoot;
class GCWeakRef;
class RCObject;

// Collector modes (the constructor's mode argument).
enum GCMode : int {
  kGCModeDisabled = 1,     // allocation never collects
  kGCModeGreedy = 2,       // collect at every allocation
  kGCModeIncremental = 3,  // incremental marking
  kGCModeFull = 4,         // any other value: full collections
};

// The allocator sets, by what their items hold.
enum GCAllocSet : int { kGCSetRC = 0, kGCSetPointers = 1, kGCSetPlain = 2, kGCSetCount = 3 };

// Events of the collection policy.
enum GCPolicyEvent : int {
  kGCEventStart = 1,      // a collection starts
  kGCEventStartDone = 2,  // roots marked
  kGCEventMarkStart = 3,  // a marking step
  kGCEventMarkEnd = 4,
  kGCEventFinishStart = 5,  // the final marking
  kGCEventFinishEnd = 6,
  kGCEventSweepStart = 7,
  kGCEventSweepEnd = 8,  // the collection ends
  kGCEventReapStart = 9,
  kGCEventReapEnd = 10,
  kGCEventCount = 11,
};

// What the collector measured about itself.
struct GCStatistics {
  struct Event {
    uint64_t count = 0;
    uint64_t totalNanos = 0;
    uint64_t longestNanos = 0;
  };
  Event events[kGCEventCount];
  uint64_t objectsMarked = 0;
  uint64_t bytesMarked = 0;       // this collection
  uint64_t bytesMarkedTotal = 0;  // earlier collections
  uint64_t bytesKept = 0;         // what the last collection kept: the live figure of its budget
  uint64_t markNanos = 0;         // marking time of all collections
  uint64_t collectionNanos = 0;   // time of all collection phases
  int64_t markIncrements = 0;
  int64_t sweeps = 0;
  uint64_t bytesMarkedAll() const { return bytesMarkedTotal + bytesMarked; }
};

// The policy's figures (see GC::policyEvent).
struct GCPolicy {
  uint32_t minimumPages = 256;
  double T = 0.005;        // marking time slice, seconds
  double pause = 0.001;    // a step marks at most pause x R bytes
  double R = 104857600.0;  // marking rate, bytes a second
  double L0 = 2.0;         // load factor
  double L = 2.0;          // current load factor
  double keepShare = 0.5;  // 1 - 1 / L0
  double timeShare = 0.25;
  double ceiling = 1.0;
  double allowance = 0.0;  // bytes that may be allocated before marking must finish
  static constexpr double kMinimumRate = 10485760.0;
};

// The page heap's block counters, read together under the heap lock.
struct HeapBlockCounts {
  uint32_t totalBlocks;        // pages of all regions
  uint32_t decommittedBlocks;  // free pages not backed by memory
  uint32_t blocksInUse;        // pages handed out
};

// Where an allocStackMemory began: freeStackMemory(marker.top) undoes it
// and everything allocated after it.
struct StackMemoryMarker {
  GC* gc;
  void* top;
};

// The scope record of one gcEnterScope, on the entering thread's stack (or
// in a heap object). It marks the outermost scope; it does not bound the
// stack scan, which reads the thread's whole stack.
struct GCScopeRecord {
  GC* gc = nullptr;
  HeapCollector* previousGC = nullptr;
};

// Enters the collector (null: the scope does nothing): the thread's heap
// entry record names it as the current collector, and the outermost scope
// of a thread takes the collector's lock, waiting while another thread is
// inside, and reaps (or collects when a collection is pending).
void gcEnterScope(GCScopeRecord* scope, GC* gc);
// Leaves: the outermost scope reaps (or collects) unless runPendingWork is
// false, then releases the lock; every scope restores the thread's previous
// current collector.
void gcLeaveScope(GCScopeRecord* scope, bool runPendingWork = true);

class GC final : public OOMCallback, public HeapCollector {
 public:
  class RCRootSegment;

  GC(GCHeap* heap, int mode);
  ~GC() override;
  GC(const GC&) = delete;
  GC& operator=(const GC&) = delete;
  static void* operator new(size_t size);  // C library, one retry
  static void operator delete(void* p);

  // Allocation. Never null unless flags has kGCMayFail. A size of
  // 0xFFFFFFF9 or more is the too-large abort; allocExtra treats an
  // overflowing sum as too large.
  void* alloc(size_t size, int flags = 0);
  void* allocExtra(size_t size, size_t extra, int flags = 0);
  // The allocator that serves size bytes (at most 1968) with those flags.
  GCAlloc* sizeClassAllocator(size_t size, int flags) const {
    return m_allocs[setOfFlags(flags)][gcSizeClass(size)];
  }
  GCAlloc* allocator(GCAllocSet set, int classIndex) const { return m_allocs[set][classIndex]; }
  GCLargeAlloc* largeAllocator() const { return m_largeAlloc; }

  // Explicit free of a collected object through the allocator named in its
  // page header (deleting destructors, the zero-count table). Null: nothing.
  static void freeObject(void* object);
  // The collector of a collected object (or of any address in a small
  // block or in the first page of a large object).
  static GC* gcOf(const void* object) {
    return *reinterpret_cast<GC* const*>(reinterpret_cast<uintptr_t>(object) & ~uintptr_t(kBlockSize - 1));
  }
  // Start of the managed object that holds the address, or null.
  void* findBeginning(const void* address) const;
  // True for an address inside a reference-counted object.
  bool isReferenceCounted(const void* address) const;
  // Makes the destructor of an allocated object run when it is collected.
  static void markFinalizable(const void* object);
  // The reverse: memory whose object was destroyed in place and that is
  // kept for another object is freed without a destructor if collected.
  static void unmarkFinalizable(const void* object);

  // The page map and the managed range.
  [[nodiscard]] bool setPageMap(const void* address, uint32_t pages, GCPageKind kind, bool mayFail = false);
  void clearPageMap(const void* address, uint32_t pages);
  GCPageKind pageKind(const void* address) const { return m_pageMap.kindAt(address); }
  uintptr_t lowestManaged() const { return m_pageMap.lowest(); }
  uintptr_t highestManaged() const { return m_pageMap.highest(); }

  // State.
  GCHeap* heap() const { return m_heap; }
  bool marking() const { return m_marking; }
  bool sweeping() const { return m_sweeping; }
  // From the start of a sweep until its last destructor has run, also
  // between the bounded steps of a lazy sweep (while the program runs and
  // sweeping() is false).
  bool sweepInProgress() const { return m_sweeping || m_finalizePending; }
  // True for an object that the running sweep will finalise: unreached by
  // the last marking and not finalised yet.
  bool awaitsFinalization(const void* object) const;
  bool destroying() const { return m_destroying; }
  // The heap was destroyed under the collector (after an out-of-memory
  // abort): every collected object and fixed block is gone.
  bool heapGone() const { return m_heapGone; }
  bool greedy() const { return m_greedy; }
  bool incremental() const { return m_incremental; }
  bool collectionDisabled() const { return m_disabled; }
  bool polarity() const { return m_polarity; }
  // When set, scope changes collect instead of reaping; a collection clears it.
  bool collectionPending() const { return m_collectionPending; }
  void setCollectionPending(bool pending) { m_collectionPending = pending; }
  // The object that owns the collector (the player), or null.
  void* owner() const { return m_owner; }
  void setOwner(void* owner) { m_owner = owner; }
  // The virtual machine's core that runs on the collector, or null: a slot
  // of its own, so the core never takes the owner's place.
  void* machineCore() const { return m_machineCore; }
  void setMachineCore(void* core) { m_machineCore = core; }
  // Pages held in blocks, large objects, the page map and bit vectors.
  uint32_t pages() const { return m_pages.pages; }
  uint32_t maxPages() const { return m_pages.maxPages; }
  HeapBlockCounts heapBlockCounts() const;
  const GCBudget& budget() const { return m_budget; }

  // The object whose destructor runs now on the word of the reap or of its
  // owner that its construction ended, or null: a destructor that must
  // know whether an exception unwinds its own constructor asks this first
  // (the C++ run time's answer is a call through thread-local state).
  const void* destroyingConstructed() const { return m_destroyingConstructed; }
  // Names the object for the lifetime of the record (the destructor's
  // call), restoring the one named before.
  class DestroyingConstructed {
   public:
    DestroyingConstructed(GC* gc, const void* object) : m_gc(gc), m_outer(gc->m_destroyingConstructed) {
      gc->m_destroyingConstructed = object;
    }
    ~DestroyingConstructed() { m_gc->m_destroyingConstructed = m_outer; }
    DestroyingConstructed(const DestroyingConstructed&) = delete;
    DestroyingConstructed& operator=(const DestroyingConstructed&) = delete;

   private:
    GC* m_gc;
    const void* m_outer;
  };

  // The policy step, run by allocation when the budget is overdrawn.
  void allocationBudgetExhausted();
  // Stress: with n not 0, every n-th allocation collects (full mode: a full
  // collection; incremental: a reap with a stack scan, then the policy's
  // marking step), whatever the budget; 0 ends it. Ignored in mode 1. The
  // allocation fast path is untouched: the budget is kept overdrawn, so
  // every allocation reaches the policy step, which counts.
  // With a seed not 0 the distances between stress collections vary about n
  // (HeapConfig::gcStressSeed); a collector takes its heap's seed.
  void setStressInterval(uint32_t n);
  void setStressSeed(uint32_t seed);
  uint32_t stressInterval() const { return m_stressInterval; }
  // A full collection now (nothing in mode 1, during a step, a sweep or a
  // reap): reap, mark (starting when idle), finish marking and sweep.
  void collect(bool scanStack);
  // Reaps the zero-count table (with a conservative scan of the stacks).
  void zctReap(bool scanStack) { m_zct.reap(scanStack); }
  ZeroCountTable& zct() { return m_zct; }
  // An object whose count of counted references fell to zero enters the
  // table, unless the table is held while marking runs: then mark and sweep
  // decides its fate (the player holds it for movies of version 8).
  void countFellToZero(RCObject* object) {
    if (m_zctHeldWhileMarking && m_marking) [[unlikely]]
      return;
    m_zct.add(object);
  }
  bool zctHeldWhileMarking() const { return m_zctHeldWhileMarking; }
  void setZctHeldWhileMarking(bool held) { m_zctHeldWhileMarking = held; }
  // Gives back every quick list and clears the mark and queued bits of
  // every object.
  void clearMarks();

  // Marking.
  void startCollection();
  void incrementalMark();
  // With lazySweep the sweep runs for one bounded step and goes on as
  // allocation exhausts its step budgets; otherwise it runs to its end.
  void finishIncrementalMark(bool scanStack, bool lazySweep = false);
  void markRoots(bool drainEach);
  void scanStack();
  void moveBarrierStack();
  void recoverFromOverflow();
  void markItem(GCWorkItem item);
  void drainWorkStack();
  // Scans up to limit work items; the number scanned.
  size_t markFromWorkStack(size_t limit);
  bool overflowed() const { return m_overflow; }
  // Marks the object (when unmarked) and everything reached from it, at
  // once: how a before-sweep hook keeps an object it still needs.
  void markAndDrain(const void* object) {
    const void* word = object;
    markItem({&word, sizeof word});
    drainWorkStack();
  }
  GCMarkStack& workStack() { return m_workStack; }
  GCMarkStack& barrierStack() { return m_barrierStack; }
  // The slow path of every barrier: re-queues a marked container.
  void writeBarrierTrap(const void* container);
  // The barrier on a container given explicitly (null: none).
  void writeBarrierOn(const void* container) {
    if (m_marking && container) writeBarrierCheck(container);
  }
  // The barrier on the object that holds the address, when it is managed.
  // Inline: outside marking (most of the time) it is the one test.
  void writeBarrierTrapAddress(const void* address) {
    if (m_marking) writeBarrierTrapAddressMarking(address);
  }
  // Its part while marking: the page map finds the object.
  void writeBarrierTrapAddressMarking(const void* address);
  // Re-queues a marked container: inline for a small item, out of line
  // for a large object.
  void writeBarrierCheck(const void* container);
  // The barrier while marking on the container of a slot in a small block
  // or in a large object's first page (told apart by the page header's
  // allocator, so no page-map lookup).
  void writeBarrierSlotMarking(const void* slot);
  // The container of a slot in a small block or in a large object's first
  // page.
  void* containerOfSlot(const void* slot) const;
  static void writeBarrier(GC* gc, const void* container, void* slot, const void* value);
  static void writeBarrierRC(GC* gc, const void* container, void* slot, const void* value);

  // Sweeping and the policy. sweep() runs a whole sweep; a lazy one starts
  // with startSweep and goes on with continueSweep (bounded steps, or to
  // its end).
  void sweep();
  void startSweep();
  void continueSweep(bool toTheEnd);
  // What the greedy mode leaves of every budget: each allocation then runs
  // the policy step.
  static constexpr int64_t kGreedyRemaining = -1073741823;
  // A lazy sweep's step: its slice in milliseconds.
  static constexpr int64_t kSweepSliceMillis = 1;
  // Barrier entries that make a marking step move the barrier stack (below
  // it the stack waits for the final marking, which therefore drains fewer).
  static constexpr size_t kBarrierMoveThreshold = 4599;
  void sweepWaitingBlocks();
  // Every allocator's quick list back into its blocks.
  void giveBackQuickLists();
  void policyEvent(GCPolicyEvent event);
  uint64_t bytesInUse() const;
  // bytesInUse less the garbage a finished collection found that waits for
  // its lazy sweep: what the last collection kept, plus what was allocated
  // since.
  uint64_t liveBytes() const;
  void setMinimumPages(uint32_t pages) { m_policy.minimumPages = pages; }
  const GCPolicy& policy() const { return m_policy; }
  GCPolicy& policyForTesting() { return m_policy; }
  const GCStatistics& statistics() const { return m_stats; }
  int64_t budgetRemaining() const { return m_budget.remaining; }
  double secondsSinceCreation() const { return double(clockNanos() - m_createdNanos) / 1e9; }
  // The heap's clock (HeapConfig::clock), else the monotonic clock.
  uint64_t clockNanos() const { return m_clock ? m_clock->nanos() : monotonicClockNanos(); }

  // Lookups used by the scanners.
  static bool isMarked(const void* object);
  static uint32_t objectSize(const void* object);
  // The counted object that holds the address (interior pointers count),
  // or null.
  RCObject* countedObjectAt(const void* address) const;
  // Spills the registers and visits every word that lies in the managed
  // range, of the native stack from the current frame up to the thread's
  // stack base (past the outermost scope's record, so the frame that made
  // the scope is read whole) and of every auxiliary stack segment.
  void scanStacks(WordVisitor visit, void* context);

  // The heap's release request (newStatus 0) collects when the calling
  // thread holds the collector's lock or can take it without waiting.
  void memoryStatus(MemoryStatus oldStatus, MemoryStatus newStatus) override {
    onMemoryStatus(oldStatus, newStatus);
  }
  void onMemoryStatus(MemoryStatus oldStatus, MemoryStatus newStatus);
  // The out-of-memory abort's part: leaves the collector idle with its
  // lock released (when the calling thread holds it).
  void abort() noexcept override;
  // The heap goes while the collector is registered with it: every root and
  // callback is let go now, while the pages that may hold them are mapped,
  // and the destructor then frees only the collector's own records.
  void heapDestroyed() noexcept override;
  // True when the calling thread is inside the collector.
  bool isLockedByCurrentThread() const {
    return m_lockOwner.load(std::memory_order_relaxed) == currentThreadToken();
  }

  // Weak references: one per object, made on first request.
  static GCWeakRef* getWeakRef(const void* object);
  void clearWeakRef(const void* object);
  // Whether the object has a weak reference (its weak-reference bit).
  static bool hasWeakRef(const void* object);
  GCWeakRef* emptyWeakRef() const { return m_emptyWeakRef; }
  const PointerTable& weakRefTable() const { return m_weakRefs; }

  // Auxiliary stack memory: a bump allocator over segments that are roots.
  // A request that does not fit the current segment opens a new one of at
  // least 1000 bytes; freeing to a marker returns the segments opened since.
  // A size of 0xFFFFFFF9 or more is the too-large abort.
  void* allocStackMemory(size_t size, StackMemoryMarker* marker);
  void freeStackMemory(void* top);
  void freeAllStackMemory();
  // The segments, newest first (defined in gc/roots/StackMemory.h).
  const RCRootSegment* stackSegments() const { return m_stackSegments; }
  void* stackMemoryTop() const { return m_stackMemoryTop; }
  static constexpr size_t kMinimumStackSegment = 1000;

  // Roots (any thread) and callbacks (the thread inside only).
  void addRoot(GCRoot* root);
  void removeRoot(GCRoot* root);
  void setRootRange(GCRoot* root, const void* start, size_t bytes);
  // Calls visit(root) for every root, under the root lock.
  template <class Visit>
  void forEachRoot(Visit&& visit) {
    m_rootLock.lock();
    for (GCRoot* r : m_roots) visit(r);
    m_rootLock.unlock();
  }
  void addCallback(GCCallback* callback);
  void removeCallback(GCCallback* callback);
  const base::IntrusiveList<GCCallback, &GCCallback::link>& callbacks() const { return m_callbacks; }
  // The profiler told of every allocation and free (null: none).
  GCSampler* sampler() const { return m_sampler; }
  void setSampler(GCSampler* sampler) { m_sampler = sampler; }

  // The quick-list reserve shared by the allocators (bytes), and the round-
  // robin cursor whose allocator gives its quick list back when the reserve
  // runs low.
  int64_t quickReserve() const { return m_quickReserve; }
  int quickCursor() const { return m_quickCursor; }
  static constexpr int64_t kQuickReserveBytes = 1966080;

 private:
  friend class GCAlloc;
  friend class GCLargeAlloc;
  friend void gcEnterScope(GCScopeRecord*, GC*);
  friend void gcLeaveScope(GCScopeRecord*, bool);

  static int setOfFlags(int flags) {
    static constexpr uint8_t kSets[16] = {kGCSetPlain, kGCSetPlain, kGCSetPointers, kGCSetPointers,
                                          kGCSetPlain, kGCSetPlain, kGCSetPointers, kGCSetPointers,
                                          kGCSetRC,    kGCSetRC,    kGCSetRC,       kGCSetRC,
                                          kGCSetRC,    kGCSetRC,    kGCSetRC,       kGCSetRC};
    return kSets[flags & 15];
  }
  void* allocLarge(size_t size, int flags);
  void* allocSampled(size_t size, int flags);
  // Takes bytes for a quick-list allowance from the reserve, first giving
  // back quick lists round-robin while the reserve holds no more than that.
  void takeFromQuickReserve(uint32_t bytes);
  void returnToQuickReserve(uint32_t bytes) { m_quickReserve += bytes; }
  GCAlloc* allocatorAtCursor(int cursor) const;
  // Finalises allocators in the sweep's order (class by class: counted,
  // pointer, plain set; then the large objects) until deadline; true when
  // all are done.
  bool finalizeAllocators(uint64_t deadline);
  bool runSweep(uint64_t deadline);
  void endSweep();
  void pauseSweep();
  void resetSweep();
  int64_t stepBudget() const;
  void freeEmptyBlocks();
  // Unlinks every root and callback, leaving each without a collector.
  void detachRootsAndCallbacks();
  void computeBudgetAfterStep();
  void computeBudgetAfterCollection();
  void markValue(uintptr_t value, bool conservative, const void* scanned);
  void markInRange(uintptr_t value, bool conservative, uintptr_t scannedPage);
  void markObjectBlack(const void* object);
  void markSmallObjectBlack(const void* object);
  template <bool kConservative>
  void scanWords(uintptr_t p, uintptr_t end, uintptr_t scannedPage);
  void scanSmallObject(GCWorkItem item);
  void scanItem(GCWorkItem item);
  void markRootRange(GCWorkItem item);
  bool isRooted(GCWorkItem item);
  // The work stack holds no root range any more.
  void forgetQueuedRootRanges();
  void rescanMarkedObjects();
  void writeBarrierCheckLarge(const void* container);
  // The barrier's test of item index of a small block: a marked item turns
  // grey (mark cleared, queued set) and goes to the barrier stack.
  void writeBarrierOnItem(GCBlock* block, const GCAlloc* alloc, uint32_t index) {
    uint32_t shift = (index & 7) * 4;
    uint32_t& word = block->bits[index >> 3];
    if (((word >> shift) & kGCFreeBits) != kGCMarkBit) [[likely]]
      return;
    word ^= (kGCMarkBit | kGCQueuedBit) << shift;
    writeBarrierTrap(block->items + size_t(index) * alloc->m_itemSize);
  }
  struct StackSegment;  // one segment's descriptor
  void* allocStackSegment(size_t size);
  void pushStackSegment(size_t size);
  void popStackSegment();
  // Frees the segments' C-library memory only (their records went with the heap).
  void abandonStackMemory();
  // Sets or clears a state bit of an object (small: item bits; large: flags).
  static void setObjectBits(const void* object, uint32_t smallBits, uint32_t largeFlags, bool on);
  // Allocations from one stress collection to the next.
  uint32_t nextStressDistance();

  bool m_greedy;
  bool m_disabled;
  bool m_incremental;
  bool m_collectionPending = false;
  bool m_destroying = false;
  bool m_heapGone = false;  // the heap was destroyed under the collector
  bool m_marking = false;
  bool m_zctHeldWhileMarking = false;
  bool m_sweeping = false;
  bool m_polarity = true;
  bool m_finalizePending = false;    // a sweep has destructors left to run
  uint8_t m_sweepEpoch = 0;          // the running (or last) sweep's number, mod 256
  int m_sweepCursor = 0;             // the allocator the sweep finalises, in sweep order
  uint64_t m_sweepPausedAt = 0;      // when the lazy sweep's last step ended
  uint64_t m_sweepPausedNanos = 0;   // program time between its steps
  uint64_t m_inUseAtSweepPause = 0;  // bytesInUse when the program last took over from the sweep
  uint64_t m_sweepAllocated = 0;     // what the program added to it between the sweep's steps
  uint64_t m_sweptInStep = 0;        // block bytes the running step of the sweep finalised
  uint32_t m_sweepPagesBefore = 0;
  bool m_overflow = false;
  bool m_inMarkStep = false;
  int m_recursion = 20;  // nested scans of same-page neighbours left
  uint32_t m_stressInterval = 0;
  uint32_t m_stressCountdown = 0;    // allocations until the next stress collection
  base::RandomState m_stressRandom;  // cleared: fixed distances
  GCBudget m_budget;
  GCPolicy m_policy;
  GCStatistics m_stats;
  uint64_t m_createdNanos = 0;
  uint64_t m_collectionStart = 0;
  uint64_t m_lastEventTime = 0;
  int m_lastEvent = 0;
  uint64_t m_collectionTime = 0;  // collector time of the current collection
  uint64_t m_finishStart = 0;
  int64_t m_incrementsAtStart = 0;
  // How far past its allowance marking may run steps while work is left:
  // the total of the last budget computation (allocation beyond it makes
  // marking finish whatever is left).
  double m_markOverrun = 1048576.0;
  // Allocation that marking has not paid for yet: what a charge overdrew
  // beyond one step's budget (a step marks one slice however far its budget
  // was overdrawn). While it lasts every allocation runs a step, each paying
  // one step budget, so a large charge is marked for in bounded steps
  // rather than in one long step or a final marking that drains the rest.
  int64_t m_markDebt = 0;
  // The share of a step budget that the last step marked for: 1, or
  // pause / T when the step stopped at its work limit with work left.
  double m_stepShare = 1.0;
  ZeroCountTable m_zct{this};
  GCMarkStack m_workStack;
  GCMarkStack m_barrierStack;
  GCBlock* m_emptyBlocks = nullptr;      // finalised blocks with no survivor
  GCLargeBlock* m_emptyLarge = nullptr;  // finalised large objects
  GCPageCount m_pages;
  GCHeap* m_heap;
  GCClock* m_clock;  // the heap's, or null
  void* m_owner = nullptr;
  void* m_machineCore = nullptr;
  GCWeakRef* m_emptyWeakRef = nullptr;
  GCRoot* m_emptyWeakRefRoot = nullptr;
  PointerTable m_weakRefs{32};
  GCBitVectorPool m_bitVectors;
  GCPageMap m_pageMap;
  SpinLock m_lock;
  std::atomic<uintptr_t> m_lockOwner{0};
  GCScopeRecord* m_stackTop = nullptr;  // the outermost scope of the thread inside
  GCAlloc* m_allocs[kGCSetCount][kGCClassCount] = {};
  GCLargeAlloc* m_largeAlloc = nullptr;
  int64_t m_quickReserve = kQuickReserveBytes;
  int m_quickCursor = 0;
  SpinLock m_rootLock;
  base::IntrusiveList<GCRoot, &GCRoot::link> m_roots;
  // Under the root lock: root ranges wait on the work stack, and since they
  // were queued a root was removed or moved, so each must be checked against
  // the roots before it is read.
  bool m_rootRangesQueued = false;
  bool m_rootsWithdrawn = false;
  // The marking thread holds the root lock (marking the roots).
  bool m_holdingRootLock = false;
  base::IntrusiveList<GCCallback, &GCCallback::link> m_callbacks;
  GCSampler* m_sampler = nullptr;
  const void* m_destroyingConstructed = nullptr;
  RCRootSegment* m_stackSegments = nullptr;
  StackSegment* m_stackSegment = nullptr;  // the current segment
  char* m_stackMemoryTop = nullptr;
};

// Always inline, as the barriers are: the compiler may otherwise keep one
// copy of a library's own and call it through the procedure table, which
// costs more than the fast path does.
[[gnu::always_inline]] inline void* GC::alloc(size_t size, int flags) {
  if (m_sampler) [[unlikely]]
    return allocSampled(size, flags);
  if (size > kGCMaxSmallSize) return allocLarge(size, flags);
  // The budget is charged here, where the collector is at hand and the item
  // size folds to a constant for a constant request, rather than through
  // the allocator's pointer to it and its size field.
  const uint32_t itemSize = kGCItemSizes[gcSizeClass(size)];
  GCAlloc* allocator = sizeClassAllocator(size, flags);
  if ((m_budget.remaining -= itemSize) < 0) allocationBudgetExhausted();
  return allocator->allocCharged(flags, itemSize);
}

inline void GC::writeBarrierCheck(const void* container) {
  auto address = reinterpret_cast<uintptr_t>(container);
  if (!container) return;
  auto offset = static_cast<uint32_t>(address & (kBlockSize - 1));
  if (offset == kGCLargeHeaderSize) {
    writeBarrierCheckLarge(container);
    return;
  }
  GCBlock* block = GCAlloc::blockOf(container);
  auto alloc = static_cast<const GCAlloc*>(block->header.alloc);
  writeBarrierOnItem(block, alloc, alloc->itemIndexAt(offset));
}

inline void GC::writeBarrierSlotMarking(const void* slot) {
  auto address = reinterpret_cast<uintptr_t>(slot);
  GCBlock* block = GCAlloc::blockOf(slot);
  if (block->header.alloc == m_largeAlloc) {
    writeBarrierCheckLarge(reinterpret_cast<char*>(block) + kGCLargeHeaderSize);
    return;
  }
  auto alloc = static_cast<const GCAlloc*>(block->header.alloc);
  auto offset = static_cast<uint32_t>(address & (kBlockSize - 1));
  if (offset < alloc->m_firstItemOffset) return;  // the block header: no container
  writeBarrierOnItem(block, alloc, alloc->itemIndexAt(offset));
}

inline void GC::setObjectBits(const void* object, uint32_t smallBits, uint32_t largeFlags, bool on) {
  if ((reinterpret_cast<uintptr_t>(object) & (kBlockSize - 1)) == kGCLargeHeaderSize) {
    GCLargeBlock* block = GCLargeAlloc::blockOf(object);
    block->flags = on ? block->flags | largeFlags : block->flags & ~largeFlags;
    return;
  }
  GCBlock* block = GCAlloc::blockOf(object);
  uint32_t index = static_cast<GCAlloc*>(block->header.alloc)->itemIndex(block, object);
  if (on) GCAlloc::orBits(block, index, smallBits);
  else GCAlloc::clearBits(block, index, smallBits);
}

inline void GC::markFinalizable(const void* object) {
  setObjectBits(object, kGCFinalizeBit, kGCLargeFinalize, true);
}

inline void GC::unmarkFinalizable(const void* object) {
  setObjectBits(object, kGCFinalizeBit, kGCLargeFinalize, false);
}

// Enters a collector for the lifetime of the object. While an exception
// unwinds through it, leaving skips the reap (which could itself fail).
class GCScope {
 public:
  explicit GCScope(GC* gc) { gcEnterScope(&m_record, gc); }
  ~GCScope() noexcept(false) { gcLeaveScope(&m_record, std::uncaught_exceptions() == m_exceptions); }
  GCScope(const GCScope&) = delete;
  GCScope& operator=(const GCScope&) = delete;

 private:
  GCScopeRecord m_record;
  int m_exceptions = std::uncaught_exceptions();
};

}  // namespace gc
