// The collector's reclamation: reference counts and the zero-count table,
// the write barriers during incremental marking, marking with mark stacks
// that cannot grow, the sweep, the policy's budgets, and a randomized
// mutator checked against a reachability model.
#include <memory>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "gc/tests/FreeItems.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GCCallback.h"
#include "gc/collector/GCSampler.h"
#include "gc/tests/GCFixture.h"

namespace gc::test {
namespace {

// A counted object that notes its death and drops its counted child.
struct Node : RCObject {
  explicit Node(int* deaths) : deaths(deaths) { startCounting(); }
  ~Node() override {
    ++*deaths;
    releaseRCPointer(&child);
  }
  int* deaths;
  Node* child = nullptr;
};

// A collected object with pointer slots that notes its death by id.
struct Cell : GCFinalizedTracedObject {
  Cell(std::vector<char>* dead, size_t id) : dead(dead), id(id) {}
  ~Cell() override { (*dead)[id] = 1; }
  std::vector<char>* dead;
  size_t id;
  Cell* slots[4] = {};
};

// The heap's clock in these tests: every reading is 1 ms later than the one
// before, from 0 when the heap is made.
class FakeClock : public GCClock {
 public:
  uint64_t nanos() override { return now += 1000000; }
  uint64_t now = 0;
};

__attribute__((noinline)) void makeGarbage(GC* gc, int* deaths) {
  for (int i = 0; i < 50; ++i) (void)new (gc) Node(deaths);
}

__attribute__((noinline)) void reapWhileHolding(GC* gc, int* deaths, int* deathsSeen) {
  Node* volatile held = new (gc) Node(deaths);
  makeGarbage(gc, deaths);
  clobberStack();
  gc->zctReap(true);
  *deathsSeen = *deaths;
  EXPECT_NE(held->countWord() & kRCInZCT, 0u) << "pinned and kept in the table";
  EXPECT_EQ(held->countWord() & kRCPinned, 0u) << "the pin is cleared when kept";
}

// Incremental collection on the fake clock.
class ZeroCountTableTest : public GCTest {
 protected:
  // The tests reap or switch the stress themselves and count each reap's work: no stress.
  ZeroCountTableTest() {
    mode = kGCModeIncremental;
    config.gcStressInterval = 0;
    config.clock = &clock;
  }
  FakeClock clock;
  int lateDeaths = 0;  // counted by objects the collector finalizes at the teardown
};

TEST_F(ZeroCountTableTest, AReapKeepsWhatAFrameBelowTheScopeHolds) {
  // The counts outlive the scope, whose end reaps what is left.
  int deaths = 0, seen = 0;
  GCScope scope(gc);
  reapWhileHolding(gc, &deaths, &seen);
  // A stale copy of the last garbage pointer in a register or a dead slot
  // may pin it: the scan is conservative.
  EXPECT_GE(seen, 48) << "the unreferenced objects died";
}

// Fixtures keep their scope in the (heap) fixture object: such a record
// bounds nothing, and the reap still sees the whole stack.
TEST_F(ZeroCountTableTest, AScopeKeptOffTheStackStillLetsTheReapSeeTheStack) {
  int deaths = 0, seen = 0;
  auto scope = std::make_unique<GCScope>(gc);
  reapWhileHolding(gc, &deaths, &seen);
  EXPECT_GE(seen, 48);
}

// The frame of an outermost scope's maker: its record and a local laid out
// above it (a member of one struct fixes the order the compiler may choose
// for separate locals), kept in memory.
template <class T>
struct ScopeAndLocal {
  explicit ScopeAndLocal(GC* gc) : scope(gc) {}
  bool localLiesAboveTheRecord() const {
    return reinterpret_cast<uintptr_t>(&held) >= reinterpret_cast<uintptr_t>(&scope) + sizeof scope;
  }
  GCScope scope;
  T* volatile held = nullptr;
};

// Out of line, so that no register or live slot of the caller keeps the
// new object: only the slot does.
__attribute__((noinline)) void storeNewNode(GC* gc, Node* volatile* slot, int* deaths) {
  *slot = new (gc) Node(deaths);
}

// A local of the scope's own frame lies beside the record, where the
// compiler puts it; the scan must reach it in any order.
TEST_F(ZeroCountTableTest, AReapKeepsWhatTheScopesOwnFrameHoldsAboveItsRecord) {
  int deaths = 0, heldDeaths = 0;
  {
    ScopeAndLocal<Node> frame(gc);
    ASSERT_TRUE(frame.localLiesAboveTheRecord());
    storeNewNode(gc, &frame.held, &heldDeaths);
    makeGarbage(gc, &deaths);
    clobberStack();
    gc->zctReap(true);
    EXPECT_GE(deaths, 48) << "the unreferenced objects died";
    ASSERT_EQ(heldDeaths, 0) << "the object the scope's frame holds lives";
    EXPECT_NE(frame.held->countWord() & kRCInZCT, 0u);
  }  // leaving reaps without a stack scan
  EXPECT_EQ(heldDeaths, 1);
}

TEST_F(ZeroCountTableTest, LeavingTheOutermostScopeReapsWithoutAStackScan) {
  int deaths = 0;
  {
    GCScope scope(gc);
    Node* volatile held = new (gc) Node(&deaths);
    (void)held;
  }
  EXPECT_EQ(deaths, 1);
}

TEST_F(ZeroCountTableTest, CountedStoresMoveObjectsOutOfAndBackIntoTheTable) {
  int deaths = 0;
  GCScope scope(gc);
  Node* holder = new (gc) Node(&deaths);
  Node* child = new (gc) Node(&deaths);
  // The barriers reach the count word by address.
  ASSERT_EQ(RCObject::countWordOf(child), child->countWordSlot());
  uint32_t index = (child->countWord() & kRCIndexMask) >> kRCIndexShift;
  ASSERT_EQ(gc->zct().entry(index), child);
  writeBarrierRCInit(&holder->child, child);
  EXPECT_EQ(gc->zct().entry(index), nullptr) << "the entry is nulled in place";
  EXPECT_EQ(child->countWord(), 2u) << "count 1, out of the table";
  uint32_t written = gc->zct().count();
  writeBarrierRC(&holder->child, nullptr);
  EXPECT_NE(child->countWord() & kRCInZCT, 0u);
  uint32_t again = (child->countWord() & kRCIndexMask) >> kRCIndexShift;
  EXPECT_EQ(again, index) << "the cleared entry is taken again";
  EXPECT_EQ(gc->zct().count(), written) << "no entry appended";
  EXPECT_EQ(gc->zct().entry(again), child);
  EXPECT_EQ(child->countWord() & kRCCountMask, 1u);
}

// A table of 1,048,576 entries takes no more: the reap that the full table
// runs finds every entry pinned (held by the auxiliary stack), and the next
// object stays out, with count zero, for mark and sweep.
TEST_F(ZeroCountTableTest, AFullTableTakesNoMoreObjects) {
  int deaths = 0;
  GC* full = new GC(heap, kGCModeDisabled);
  {
    GCScope scope(full);
    full->zct().setGrowthAllowance(INT32_MAX);  // no reap before the table is full
    StackMemoryMarker marker;
    constexpr uint32_t kCapacity = ZeroCountTable::kCapacity;
    auto held = static_cast<Node**>(full->allocStackMemory(kCapacity * sizeof(Node*), &marker));
    const uint32_t start = full->zct().count();
    for (uint32_t i = start; i < kCapacity; ++i) held[i] = new (full) Node(&deaths);
    ASSERT_EQ(full->zct().count(), kCapacity);
    Node* extra = new (full) Node(&deaths);
    EXPECT_EQ(extra->countWord() & kRCInZCT, 0u) << "left to mark and sweep";
    EXPECT_EQ(extra->countWord() & kRCCountMask, 1u);
    EXPECT_EQ(deaths, 0) << "the full table's reap kept every pinned entry";
    EXPECT_EQ(full->zct().count(), kCapacity);
    full->freeStackMemory(marker.top);
  }
  delete full;
  EXPECT_EQ(deaths, int(ZeroCountTable::kCapacity) + 1);
}

// A table held while marking: a count that falls to zero during marking
// leaves the object out (mark and sweep decides), before and after marking
// it enters as usual.
TEST_F(ZeroCountTableTest, AHeldTableTakesNothingWhileMarking) {
  int deaths = 0;
  GCScope scope(gc);
  gc->setZctHeldWhileMarking(true);
  void* rooted[2] = {};
  auto root = std::make_unique<GCRoot>(gc, rooted, sizeof rooted);
  Node* holder = new (gc) Node(&deaths);
  Node* child = new (gc) Node(&deaths);
  rooted[0] = holder;
  rooted[1] = child;  // the collections keep it whatever its count
  writeBarrierRCInit(&holder->child, child);
  gc->startCollection();
  ASSERT_TRUE(gc->marking());
  writeBarrierRC(&holder->child, nullptr);
  EXPECT_EQ(child->countWord() & kRCInZCT, 0u) << "out of the table while marking";
  EXPECT_EQ(child->countWord() & kRCCountMask, 1u);
  gc->finishIncrementalMark(false);
  ASSERT_FALSE(gc->marking());
  writeBarrierRCInit(&holder->child, child);
  writeBarrierRC(&holder->child, nullptr);
  EXPECT_NE(child->countWord() & kRCInZCT, 0u) << "idle: the table takes it";
  gc->setZctHeldWhileMarking(false);
  writeBarrierRCInit(&holder->child, child);
  gc->startCollection();
  writeBarrierRC(&holder->child, nullptr);
  EXPECT_NE(child->countWord() & kRCInZCT, 0u) << "not held: marking changes nothing";
  gc->finishIncrementalMark(false);
  EXPECT_EQ(deaths, 0);
}

// Counted stores that move objects out of the table and back, over and
// over, reuse the cleared entries: the table does not fill, no reap runs,
// and a reap still destroys exactly what is in the table.
TEST_F(ZeroCountTableTest, ObjectsThatLeaveAndReenterReuseClearedEntries) {
  int deaths = 0;
  uint64_t reapsBefore = 0;
  uint32_t written = 0;
  {
    GCScope scope(gc);
    Node* holder = new (gc) Node(&deaths);
    Node* kept = new (gc) Node(&deaths);
    writeBarrierRCInit(&holder->child, kept);  // holder stays in the table
    Node* values[3] = {new (gc) Node(&deaths), new (gc) Node(&deaths), new (gc) Node(&deaths)};
    written = gc->zct().count();
    reapsBefore = gc->statistics().events[kGCEventReapStart].count;
    for (uint32_t i = 0; i < 4 * ZeroCountTable::kEntriesPerBlock; ++i) {
      writeBarrierRC(&holder->child, values[i % 3]);
    }
    // The old value enters before the new one leaves: one entry more at most.
    EXPECT_LE(gc->zct().count(), written + 1);
    EXPECT_EQ(gc->statistics().events[kGCEventReapStart].count, reapsBefore) << "the table never filled";
    // The one referenced object is out of the table, every other one in it.
    for (Node* node : {holder, kept, values[0], values[1], values[2]}) {
      bool referenced = node == holder->child;
      EXPECT_EQ((node->countWord() & kRCInZCT) == 0, referenced);
      if (!referenced) {
        uint32_t n = (node->countWord() & kRCIndexMask) >> kRCIndexShift;
        EXPECT_EQ(gc->zct().entry(n), node);
      }
    }
  }  // leaving reaps without a stack scan: the holder, then what it held
  EXPECT_EQ(deaths, 5);
  EXPECT_EQ(gc->zct().count(), 0u);
}

// A counted object of a larger size class than Node.
struct Wide : RCObject {
  Wide() { startCounting(); }
  char bytes[200] = {};
};

// A frame may still hold a pointer to an object that a reap without a
// stack scan destroyed; the next scan must read that item's count word by
// address (it holds no object, so no vtable) and pin nothing.
TEST_F(ZeroCountTableTest, AStackWordToAReapedObjectPinsNothing) {
  int deaths = 0;
  GCScope scope(gc);
  Node* volatile stale = new (gc) Node(&deaths);
  gc->zctReap(false);
  ASSERT_EQ(deaths, 1);
  ASSERT_EQ(readFreeItem<uint32_t>(RCObject::countWordOf(stale)), 0u);
  Wide* volatile other = new (gc) Wide;  // another class: the reaped item stays free
  ASSERT_NE(static_cast<void*>(other), static_cast<void*>(stale));
  ASSERT_GT(gc->zct().count(), 0u) << "the reap has an entry to consider";
  gc->zctReap(true);
  EXPECT_EQ(readFreeItem<uint32_t>(RCObject::countWordOf(stale)), 0u) << "the free item is not pinned";
}

__attribute__((noinline)) uintptr_t makeGarbageNoting(GC* gc, int* deaths) {
  auto first = reinterpret_cast<uintptr_t>(new (gc) Node(deaths));
  makeGarbage(gc, deaths);
  return first;
}

// Counted garbage seldom fills the table when each entry holds a whole
// graph: an incremental collection starts with a reap, as a full one does,
// so that the garbage made since the last one is freed before marking.
TEST_F(ZeroCountTableTest, AnIncrementalCollectionStartsWithAReap) {
  int deaths = 0;  // outlives the scope, whose end reaps what is left
  GCScope scope(gc);
  makeGarbage(gc, &deaths);
  clobberStack();
  ASSERT_FALSE(gc->marking());
  ASSERT_GT(gc->zct().count(), 0u);
  gc->allocationBudgetExhausted();
  EXPECT_TRUE(gc->marking()) << "the policy step started a collection";
  EXPECT_EQ(deaths, 50) << "the garbage died before marking began";
  gc->finishIncrementalMark(false);
}

// A chain of counted nodes, each held by the one before it.
__attribute__((noinline)) Node* makeChain(GC* gc, int* deaths, uint32_t length) {
  Node* head = new (gc) Node(deaths);
  Node* last = head;
  for (uint32_t i = 1; i < length; ++i) {
    Node* next = new (gc) Node(deaths);
    writeBarrierRCInit(&last->child, next);
    last = next;
  }
  return head;
}

// Drops every link of the chain, so that each node enters the table in
// turn; nothing is allocated.
__attribute__((noinline)) void dropLinks(Node* head) {
  for (Node* node = head; node;) {
    Node* next = node->child;
    releaseRCPointer(&node->child);
    node = next;
  }
}

// Between the steps of a lazy sweep the table does not grow for as long as
// the sweep lasts: a full table reaps. What the program dropped meanwhile
// dies in those reaps; the garbage the sweep has yet to finalise leaves the
// table for the sweep, which destroys it once.
TEST_F(ZeroCountTableTest, AReapBetweenTheStepsOfALazySweepLeavesItsGarbageToTheSweep) {
  int sweptDeaths = 0, droppedDeaths = 0;  // outlive the scope, whose end reaps what is left
  const uint32_t length = 3 * ZeroCountTable::kEntriesPerBlock;
  {
    GCScope scope(gc);
    // Garbage of the classes finalised before Node's, so that the sweep's
    // first step does not reach the counted garbage.
    for (int i = 0; i < 20 * 506; ++i) (void)gc->alloc(8, 0);
    void* held[1] = {makeChain(gc, &droppedDeaths, length)};
    GCRoot root(gc, held, sizeof held);
    const uintptr_t first = makeGarbageNoting(gc, &sweptDeaths);
    clobberStack();
    gc->startCollection();
    gc->finishIncrementalMark(false, true);
    ASSERT_TRUE(gc->sweepInProgress());
    ASSERT_FALSE(gc->sweeping());
    ASSERT_TRUE(gc->awaitsFinalization(reinterpret_cast<void*>(first))) << "the sweep has yet to reach it";
    ASSERT_EQ(sweptDeaths, 0);
    ASSERT_EQ(droppedDeaths, 0);

    const uint64_t reapsBefore = gc->statistics().events[kGCEventReapStart].count;
    dropLinks(static_cast<Node*>(held[0]));
    ASSERT_TRUE(gc->sweepInProgress()) << "the reaps ran between the steps";
    EXPECT_GT(gc->statistics().events[kGCEventReapStart].count, reapsBefore);
    EXPECT_LT(gc->zct().count(), 2 * ZeroCountTable::kEntriesPerBlock) << "the table did not grow";
    EXPECT_GE(droppedDeaths, int(length - 2 * ZeroCountTable::kEntriesPerBlock));
    EXPECT_EQ(sweptDeaths, 0) << "no reap destroyed the sweep's garbage";
    EXPECT_EQ(*rcCountWordAt(reinterpret_cast<void*>(first)) & kRCInZCT, 0u) << "it left the table";

    gc->continueSweep(true);
    EXPECT_EQ(sweptDeaths, 51) << "the sweep destroyed its garbage, each object once";
    held[0] = nullptr;
  }  // leaving reaps without a stack scan
  EXPECT_EQ(droppedDeaths, int(length));
}

// A counted object that, when destroyed, notes the count word of its
// counted child by address before it drops it.
struct WordWatcher : RCObject {
  explicit WordWatcher(uint32_t* seen) : seen(seen) { startCounting(); }
  ~WordWatcher() override {
    *seen = *RCObject::countWordOf(child);
    releaseRCPointer(&child);
  }
  uint32_t* seen;
  WordWatcher* child = nullptr;
};

__attribute__((noinline)) void makeCountedCycle(GC* gc, uint32_t* firstSeen, uint32_t* secondSeen) {
  auto* first = new (gc) WordWatcher(firstSeen);
  auto* second = new (gc) WordWatcher(secondSeen);
  writeBarrierRCInit(&first->child, second);
  writeBarrierRCInit(&second->child, first);
}

// A cycle of counted objects is left to the sweep. The one destroyed second
// releases the one destroyed first: that object's count word must read 0
// (not counted), or the release would count a destroyed object again and
// could enter it into the zero-count table. The word is cleared by the
// destructor, whose store the compiler may not drop as dead.
TEST_F(ZeroCountTableTest, ACountedObjectTheSweepDestroyedReadsAsNotCounted) {
  uint32_t firstSeen = 0xFFFFFFFF, secondSeen = 0xFFFFFFFF;
  {
    GCScope scope(gc);
    makeCountedCycle(gc, &firstSeen, &secondSeen);
    clobberStack();
    gc->collect(true);
  }
  ASSERT_NE(firstSeen, 0xFFFFFFFFu) << "the sweep destroyed the cycle";
  ASSERT_NE(secondSeen, 0xFFFFFFFFu);
  // Whichever ran first saw a live child (count 1; a stack word may have
  // pinned it); the other saw a destroyed one.
  EXPECT_EQ(std::max(firstSeen & kRCCountMask, secondSeen & kRCCountMask), 2u);
  EXPECT_EQ(std::min(firstSeen, secondSeen), 0u) << "a destroyed counted object keeps no count bits";
}

TEST_F(ZeroCountTableTest, The254thReferenceMakesTheCountSticky) {
  // The sticky object lives until the fixture's collector finalizes it:
  // its counter must outlive this body.
  int& deaths = lateDeaths;
  GCScope scope(gc);
  Node* object = new (gc) Node(&deaths);
  for (int i = 0; i < 253; ++i) rcIncrement(object);
  EXPECT_EQ(object->countWord() & kRCSticky, 0u);
  EXPECT_EQ(object->countWord() & kRCCountMask, 254u);
  rcIncrement(object);
  EXPECT_NE(object->countWord() & kRCSticky, 0u);
  uint32_t sticky = object->countWord();
  for (int i = 0; i < 300; ++i) rcDecrement(object);
  EXPECT_EQ(object->countWord(), sticky) << "no longer counted";
  clobberStack();
  gc->zctReap(true);
  EXPECT_EQ(deaths, 0) << "never reaped";
}

TEST_F(ZeroCountTableTest, ADestructorThatDropsTheLastReferenceReapsBothInOnePass) {
  int deaths = 0;
  int reapsBefore = 0;
  {
    GCScope scope(gc);
    Node* parent = new (gc) Node(&deaths);
    Node* child = new (gc) Node(&deaths);
    writeBarrierRCInit(&parent->child, child);
    reapsBefore = static_cast<int>(gc->statistics().events[kGCEventReapStart].count);
  }  // leaving reaps without a stack scan
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(gc->statistics().events[kGCEventReapStart].count, uint64_t(reapsBefore) + 1) << "one reap";
  EXPECT_EQ(gc->zct().lastReap().objects, 2u);
}

TEST_F(ZeroCountTableTest, AFullTableReapsBeforeItGrows) {
  int deaths = 0;
  GCScope scope(gc);
  std::vector<Node*> nodes;  // native memory: invisible to the stack scan
  for (uint32_t i = 0; i < ZeroCountTable::kEntriesPerBlock; ++i) nodes.push_back(new (gc) Node(&deaths));
  EXPECT_EQ(deaths, 0) << "the first block is allowed without a reap";
  EXPECT_EQ(gc->zct().blocks(), 1u);
  nodes.push_back(new (gc) Node(&deaths));
  // A stale copy of the last pointers on the stack may pin a few.
  EXPECT_GE(deaths, 1000);
  EXPECT_LE(deaths, 1024);
  EXPECT_EQ(gc->zct().blocks(), 1u) << "the reap made room";
}

// Cells under a root of 16 slots, collected on the fake clock in the mode
// given, under the environment's stress or (Stress false) none.
template <int Mode, bool Stress>
class CellTest : public GCTest {
 protected:
  CellTest() {
    mode = Mode;
    if (!Stress) config.gcStressInterval = 0;
    config.clock = &clock;
  }
  void SetUp() override {
    GCTest::SetUp();
    root = new GCRoot(gc, roots, sizeof roots);
  }
  void TearDown() override {
    delete root;
    GCTest::TearDown();
  }
  Cell* cell() {
    dead.push_back(0);
    return new (gc) Cell(&dead, dead.size() - 1);
  }
  // A collection started over a chain of count + 1 cells under roots[0]
  // (one work item at a time), with its first step run.
  void startMarkingAChain(int count) {
    Cell* head = cell();
    roots[0] = head;
    for (int i = 0; i < count; ++i) head = head->slots[0] = cell();
    gc->startCollection();
    gc->incrementalMark();
  }
  // A complete 4-ary tree of count cells in array order under roots[0]:
  // wide, so that a marking step has more work than its limit.
  std::vector<Cell*> wideTree(size_t count) {
    std::vector<Cell*> cells{cell()};
    roots[0] = cells[0];
    for (size_t i = 1; i < count; ++i) {
      cells.push_back(cell());
      writeBarrier(&cells[(i - 1) / 4]->slots[(i - 1) % 4], cells[i]);
    }
    return cells;
  }
  // Allocates until the policy runs the next marking step or marking ends.
  void allocateToTheNextStep() {
    int64_t steps = gc->statistics().markIncrements;
    while (gc->marking() && gc->statistics().markIncrements == steps) (void)gc->alloc(8, 0);
  }
  std::vector<char> dead;
  void* roots[16] = {};
  GCRoot* root = nullptr;
  FakeClock clock;
};

// Incremental marking and the barriers. The tests drive the phases
// themselves and count what each did: no stress.
using MarkingTest = CellTest<kGCModeIncremental, false>;

TEST_F(MarkingTest, AStoreIntoAMarkedObjectKeepsTheStoredObject) {
  GCScope scope(gc);
  Cell* container = cell();
  Cell* other = cell();
  roots[0] = container;
  roots[1] = other;
  gc->startCollection();
  gc->drainWorkStack();
  ASSERT_TRUE(GC::isMarked(container));

  Cell* untouched = cell();  // white: not yet marked
  Cell* barriered = cell();
  Cell* plain = cell();
  writeBarrier(&untouched->slots[0], plain);
  EXPECT_EQ(gc->barrierStack().count(), 0u) << "a store into a white object touches no stack";
  writeBarrier(&container->slots[0], barriered);
  EXPECT_EQ(gc->barrierStack().count(), 1u) << "the marked container is queued again";
  EXPECT_FALSE(GC::isMarked(container));
  other->slots[1] = plain;  // no barrier: marking never learns of it

  gc->finishIncrementalMark(false);
  EXPECT_FALSE(gc->marking());
  EXPECT_FALSE(dead[barriered->id]) << "kept by the barrier";
  EXPECT_FALSE(dead[container->id]);
  EXPECT_TRUE(dead[2]) << "the unreachable white object died";
  EXPECT_TRUE(dead[4]) << "the unbarriered store lost its object";
  other->slots[1] = nullptr;
}

// A destructor that the sweep runs and that stores into a live (marked)
// object: the barrier marks that object again and queues nothing, so the
// sweep keeps it and, once unreachable, the next collection takes it.
struct StoringOnDeath : GCFinalizedTracedObject {
  StoringOnDeath(Cell** slot, Cell* value) : slot(slot), value(value) {}
  ~StoringOnDeath() override { writeBarrier(slot, value); }
  Cell** slot;
  Cell* value;
};

TEST_F(MarkingTest, AStoreFromASweptDestructorQueuesNothing) {
  GCScope scope(gc);
  Cell* live = cell();
  roots[0] = live;
  const size_t id = live->id;
  (void)new (gc) StoringOnDeath(&live->slots[1], live);
  gc->collect(false);
  EXPECT_FALSE(dead[id]);
  EXPECT_EQ(live->slots[1], live) << "the store was made";
  roots[0] = nullptr;
  gc->collect(false);
  EXPECT_TRUE(dead[id]) << "no stale entry of the sweep's store keeps it";
}

// An explicit free of an object on the work stack leaves it to the sweep:
// its memory stays as it is for marking to scan, it is not handed out
// again, and its destructor never runs (as for any explicit free). Freed
// while marking is idle, an object is handed out again at once.
TEST_F(MarkingTest, AnObjectFreedWhileQueuedIsLeftToTheSweep) {
  GCScope scope(gc);
  startMarkingAChain(4000);
  GCAlloc* a = gc->sizeClassAllocator(sizeof(Cell), Cell::kGCAllocFlags);
  auto bits = [&](const Cell* c) {
    GCBlock* block = GCAlloc::blockOf(c);
    return GCAlloc::bitsAt(block, a->itemIndex(block, c));
  };
  Cell* before = static_cast<Cell*>(roots[0]);
  while (before->slots[0] && !(bits(before->slots[0]) & kGCQueuedBit)) before = before->slots[0];
  Cell* queued = before->slots[0];
  ASSERT_NE(queued, nullptr) << "the first step left a queued cell";
  const size_t id = queued->id;
  writeBarrier(&before->slots[0], nullptr);
  GC::freeObject(queued);
  EXPECT_EQ(bits(queued) & (kGCQueuedBit | kGCFinalizeBit), kGCQueuedBit) << "still queued, not finalised";
  Cell* next = cell();
  EXPECT_NE(next, queued) << "not handed out while marking may scan it";
  gc->finishIncrementalMark(false);
  gc->collect(false);
  EXPECT_FALSE(dead[id]) << "an explicit free runs no destructor";

  Cell* idle = cell();
  GC::freeObject(idle);
  EXPECT_EQ(cell(), idle) << "idle: the quick list hands it out again";
}

// The same for a large object that marking has queued or scans in pieces:
// its pages stay until the sweep, and the pieces left are scanned.
TEST_F(MarkingTest, ALargeObjectFreedWhileMarkedInPiecesKeepsItsPages) {
  GCScope scope(gc);
  auto big = static_cast<Cell**>(gc->alloc(400000, kGCContainsPointers | kGCZero));
  GCLargeBlock* block = GCLargeAlloc::blockOf(big);
  const size_t words = block->size / sizeof(void*);
  for (size_t i = 0; i < words; i += 64) big[i] = cell();
  roots[0] = big;
  gc->startCollection();
  gc->incrementalMark();
  ASSERT_NE(block->flags & (kGCLargeQueued | kGCLargeBeingScanned), 0u) << "marking is not done with it";
  const uint32_t pages = gc->pages();
  roots[0] = nullptr;
  GC::freeObject(big);
  EXPECT_EQ(gc->pages(), pages) << "the pages stay for marking to scan";
  EXPECT_EQ(block->flags & kGCLargeFinalize, 0u);
  gc->finishIncrementalMark(false);
  gc->collect(false);
  EXPECT_LT(gc->pages(), pages) << "a later collection returns them";
}

// A root removed or moved while marking runs: marking never reads its old
// range again (its memory may be gone; here a page given back to the
// system, so that a read faults), and the old range holds nothing, not
// even what it held when marking began. The new range of a moved root is
// marked.
TEST_F(MarkingTest, ARootRemovedOrMovedWhileMarkingLeavesItsOldRangeAlone) {
  GCScope scope(gc);
  for (bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "removed");
    void* page = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    auto slots = static_cast<Cell**>(page);
    auto pageRoot = new GCRoot(gc, page, kBlockSize);
    slots[0] = cell();
    const size_t heldFromTheStart = slots[0]->id;
    gc->startCollection();
    slots[1] = cell();
    const size_t storedWhileMarking = slots[1]->id;
    Cell* elsewhere[1] = {cell()};
    const size_t inTheNewRange = elsewhere[0]->id;
    if (moved) pageRoot->setRange(elsewhere, sizeof elsewhere);
    else delete pageRoot;
    ASSERT_EQ(munmap(page, kBlockSize), 0);
    gc->finishIncrementalMark(false);
    EXPECT_TRUE(dead[heldFromTheStart]);
    EXPECT_TRUE(dead[storedWhileMarking]);
    EXPECT_EQ(dead[inTheNewRange], !moved);
    if (moved) delete pageRoot;
  }
}

// A fresh run's items have clear bits before they are handed out: marking
// that meets one (a stale word) must leave it free, not take it for a white
// object, and allocation then hands it out white.
TEST_F(MarkingTest, MarkingLeavesAnItemOfTheFreshRunAlone) {
  GCScope scope(gc);
  Cell* container = cell();
  roots[0] = container;
  gc->startCollection();  // gives the quick lists back
  GCAlloc* a = gc->sizeClassAllocator(sizeof(Cell), Cell::kGCAllocFlags);
  while (a->m_freshEnd - a->m_freshNext < 2 * ptrdiff_t(a->m_itemSize)) (void)cell();
  ASSERT_FALSE(GC::isMarked(container)) << "still on the work stack";
  auto fresh = reinterpret_cast<Cell*>(a->m_freshNext);
  container->slots[0] = fresh;  // grey: scanned after the store
  gc->drainWorkStack();
  ASSERT_TRUE(GC::isMarked(container));
  GCBlock* block = GCAlloc::blockOf(fresh);
  EXPECT_EQ(GCAlloc::bitsAt(block, a->itemIndex(block, fresh)), 0u) << "neither marked nor queued";
  container->slots[0] = nullptr;
  Cell* next = cell();
  EXPECT_EQ(next, fresh);
  EXPECT_FALSE(GC::isMarked(next)) << "a new object is white";
  EXPECT_EQ(GCAlloc::bitsAt(block, a->itemIndex(block, next)), kGCFinalizeBit);
  const size_t nextId = next->id;
  next = nullptr;
  gc->finishIncrementalMark(false);
  EXPECT_TRUE(dead[nextId]) << "unreached, so swept";
  EXPECT_FALSE(dead[container->id]);
}

// The slot form finds a large container from the slot's page header.
TEST_F(MarkingTest, AStoreIntoTheFirstPageOfAMarkedLargeObjectKeepsTheStoredObject) {
  GCScope scope(gc);
  auto big = static_cast<Cell**>(gc->alloc(10000, kGCContainsPointers | kGCZero));
  roots[0] = big;
  gc->startCollection();
  gc->drainWorkStack();
  ASSERT_TRUE(GC::isMarked(big));
  Cell* stored = cell();
  writeBarrier(&big[3], stored);
  EXPECT_EQ(gc->barrierStack().count(), 1u);
  EXPECT_FALSE(GC::isMarked(big));
  gc->finishIncrementalMark(false);
  EXPECT_FALSE(dead[stored->id]);
}

TEST_F(MarkingTest, AMarkStackKeepsItsEntriesAcrossPagesAndStopsAtItsEntryLimit) {
  GCScope scope(gc);
  GCMarkStack& stack = gc->workStack();
  constexpr uintptr_t kEntries = 3 * GCMarkStack::kEntriesPerPage + 7;  // four pages
  for (uintptr_t i = 0; i < kEntries; ++i) ASSERT_TRUE(stack.push(reinterpret_cast<void*>(i << 3), i << 2));
  EXPECT_EQ(stack.count(), kEntries);
  GCWorkItem item;
  for (uintptr_t i = kEntries; i-- > 0;) {
    ASSERT_TRUE(stack.pop(item));
    ASSERT_EQ(item.ptr, reinterpret_cast<void*>(i << 3));
    ASSERT_EQ(item.size, i << 2);
  }
  EXPECT_FALSE(stack.pop(item));
  EXPECT_EQ(stack.count(), 0u);
  // Under a limit (as when the heap has no page to give) a push fails once
  // that many entries are held, within the first page and beyond it.
  for (size_t limit : {size_t(8), size_t(GCMarkStack::kEntriesPerPage + 3)}) {
    stack.setEntryLimitForTesting(limit);
    for (size_t i = 0; i < limit; ++i) ASSERT_TRUE(stack.push(nullptr, 0)) << limit;
    EXPECT_FALSE(stack.push(nullptr, 0)) << limit;
    ASSERT_TRUE(stack.pop(item));
    EXPECT_TRUE(stack.push(nullptr, 0)) << "room again after a pop, " << limit;
    EXPECT_FALSE(stack.push(nullptr, 0)) << limit;
    while (stack.pop(item)) {
    }
  }
  stack.setEntryLimitForTesting(0);
}

TEST_F(MarkingTest, MarkStacksThatCannotGrowStillKeepEveryReachableObject) {
  GCScope scope(gc);
  constexpr int kCells = 2000;
  auto array = static_cast<Cell**>(gc->alloc(kCells * sizeof(Cell*), kGCContainsPointers | kGCZero));
  roots[0] = array;
  for (int i = 0; i < kCells; ++i) {
    Cell* c = cell();
    GC::writeBarrier(gc, array, &array[i], c);
    c->slots[0] = cell();  // a child of each
  }
  for (int i = 0; i < 100; ++i) (void)cell();  // garbage
  gc->workStack().setEntryLimitForTesting(8);
  gc->barrierStack().setEntryLimitForTesting(8);
  gc->collect(false);
  size_t died = 0;
  for (char d : dead) died += d;
  EXPECT_EQ(died, 100u) << "exactly the garbage";
  for (int i = 0; i < kCells; ++i) {
    ASSERT_FALSE(dead[array[i]->id]);
    ASSERT_FALSE(dead[array[i]->slots[0]->id]);
  }
  EXPECT_FALSE(gc->overflowed());
  EXPECT_EQ(GCLargeAlloc::blockOf(array)->flags & kGCLargeBeingScanned, 0u);
}

TEST_F(MarkingTest, ALargeObjectIsScannedInPieces) {
  GCScope scope(gc);
  auto big = static_cast<Cell**>(gc->alloc(10000, kGCContainsPointers | kGCZero));
  ASSERT_EQ(GCLargeAlloc::blockOf(big)->size, 3 * 4096u - kGCLargeHeaderSize);
  roots[0] = big;
  Cell* last = cell();
  big[(GCLargeAlloc::blockOf(big)->size / sizeof(void*)) - 1] = last;
  gc->collect(false);
  EXPECT_FALSE(dead[last->id]) << "the last word of the last piece was scanned";
  EXPECT_EQ(GCLargeAlloc::blockOf(big)->flags & kGCLargeBeingScanned, 0u);
}

__attribute__((noinline)) void storeNewCell(GC* gc, Cell* volatile* slot, std::vector<char>* dead) {
  dead->push_back(0);
  *slot = new (gc) Cell(dead, dead->size() - 1);
}

TEST_F(MarkingTest, AFullCollectionKeepsWhatTheScopesOwnFrameHoldsAboveItsRecord) {
  ScopeAndLocal<Cell> frame(gc);
  ASSERT_TRUE(frame.localLiesAboveTheRecord());
  storeNewCell(gc, &frame.held, &dead);
  storeNewCell(gc, &frame.held->slots[0], &dead);  // reached through the held one only
  clobberStack();
  gc->collect(true);
  EXPECT_FALSE(dead[0]) << "the object the scope's frame holds lives";
  EXPECT_FALSE(dead[1]) << "and what it refers to";
}

// The sweep and the policy.
using SweepTest = MarkingTest;

// With sweepEagerly a collection leaves no block waiting for its lazy
// sweep: the garbage of a block with a survivor is freed at once.
class EagerSweepTest : public MarkingTest {
 protected:
  EagerSweepTest() { config.sweepEagerly = true; }
};

TEST_F(EagerSweepTest, ACollectionLeavesNoBlockWaiting) {
  GCScope scope(gc);
  GCAlloc* a = gc->sizeClassAllocator(sizeof(Cell), Cell::kGCAllocFlags);
  const size_t first = dead.size();
  roots[0] = cell();
  for (uint32_t i = 1; i < a->m_itemsPerBlock; ++i) (void)cell();
  gc->collect(false);
  EXPECT_TRUE(a->m_needsSweep.empty());
  EXPECT_FALSE(dead[first]);
  EXPECT_TRUE(dead[first + 1]);
}

TEST_F(SweepTest, AnAllGarbageBlockReturnsToTheHeap) {
  GCScope scope(gc);
  GCAlloc* a = gc->sizeClassAllocator(1312, kGCContainsPointers);
  ASSERT_EQ(a->m_itemsPerBlock, 3u);
  std::vector<Cell*> items;
  for (int i = 0; i < 6; ++i) {
    void* p = gc->alloc(1312, kGCContainsPointers | kGCFinalize);
    dead.push_back(0);
    items.push_back(::new (p) Cell(&dead, dead.size() - 1));
  }
  ASSERT_EQ(a->m_numBlocks, 2);
  roots[0] = items[5];  // one survivor in the second block
  items.clear();
  items.shrink_to_fit();
  uint32_t pages = gc->pages();
  gc->collect(false);
  EXPECT_EQ(a->m_numBlocks, 1) << "the first block went back whole";
  EXPECT_EQ(gc->pages(), pages - 1);
  EXPECT_NE(a->m_needsSweep.first(), nullptr) << "the block with a survivor waits to be swept";
  size_t died = 0;
  for (char d : dead) died += d;
  EXPECT_EQ(died, 5u) << "destructors ran before the lazy sweep";
  EXPECT_NE(gc->alloc(1312, kGCContainsPointers), nullptr) << "allocation sweeps the waiting block";
  EXPECT_EQ(a->m_needsSweep.first(), nullptr);
  EXPECT_EQ(a->m_numBlocks, 1);
}

// An object that notes its size in the order of the destructors.
struct Ordered : GCFinalizedObject {
  Ordered(std::vector<uint32_t>* order, uint32_t size) : order(order), size(size) {}
  ~Ordered() override { order->push_back(size); }
  std::vector<uint32_t>* order;
  uint32_t size;
};

// The lazy sweep (every clock reading is 1 ms later, so a step finalises
// seven blocks): the program runs between its steps, the destructors still
// run class by class, allocation meanwhile takes no item of a block still to
// be finalised, and a weak reference to an object that waits for its
// destructor already reads null.
// A block that waits for its lazy sweep with one survivor: freeing the
// survivor sweeps it, and the block, left with nothing live, goes back to
// the heap; kept, the sweep frees the garbage into the block. Either way
// what allocation hands out next reads zero.
TEST_F(SweepTest, ALazilySweptBlockHandsOutZeroedItemsWhetherItStaysOrGoes) {
  struct Case {
    bool freeSurvivor;
    int32_t blocksAfter;
  } cases[] = {{true, 0}, {false, 1}};
  for (const Case& c : cases) {
    GCScope scope(gc);
    GCAlloc* a = gc->sizeClassAllocator(1312, kGCContainsPointers);
    ASSERT_EQ(a->m_numBlocks, 0);
    void* items[3];
    for (void*& item : items) {
      item = gc->alloc(1312, kGCContainsPointers);
      std::memset(item, 0xA5, 1312);  // no word of it is a heap address
    }
    ASSERT_EQ(a->m_numBlocks, 1);
    roots[0] = items[2];
    gc->collect(false);
    ASSERT_NE(a->m_needsSweep.first(), nullptr) << "the block waits with its survivor";
    uint32_t pages = gc->pages();
    if (c.freeSurvivor) {
      roots[0] = nullptr;
      GC::freeObject(items[2]);
      EXPECT_EQ(gc->pages(), pages - 1) << "the block went back to the heap";
    }
    EXPECT_EQ(a->m_numBlocks, c.blocksAfter) << "free survivor " << c.freeSurvivor;
    for (int i = 0; i < 2; ++i) {
      auto item = static_cast<const unsigned char*>(gc->alloc(1312, kGCContainsPointers));
      EXPECT_EQ(std::count(item, item + 1312, 0), 1312)
          << "free survivor " << c.freeSurvivor << ", item " << i;
    }
    if (!c.freeSurvivor) {
      auto survivor = static_cast<const unsigned char*>(items[2]);
      EXPECT_EQ(std::count(survivor, survivor + 1312, 0xA5), 1312) << "the survivor is intact";
    }
    roots[0] = nullptr;
    gc->collect(false);
    gc->collect(false);
  }
}

TEST_F(SweepTest, ALazySweepFinalisesInBoundedStepsInTheSweepsOrder) {
  GCScope scope(gc);
  std::vector<uint32_t> order;
  std::vector<void*> garbage;
  auto make = [&](uint32_t size) {
    void* p = gc->alloc(size, kGCContainsPointers | kGCFinalize);
    return ::new (p) Ordered(&order, size);
  };
  for (int i = 0; i < 60; ++i) garbage.push_back(make(1312));  // 20 blocks of class 38
  for (int i = 0; i < 1420; ++i) garbage.push_back(make(56));  // 20 blocks of class 6
  Ordered* live = make(56);
  roots[0] = live;
  roots[1] = GC::getWeakRef(garbage[0]);
  roots[2] = GC::getWeakRef(live);
  uint64_t sweepsEnded = gc->statistics().events[kGCEventSweepEnd].count;

  gc->startCollection();
  gc->finishIncrementalMark(false, true);
  EXPECT_TRUE(gc->sweepInProgress());
  EXPECT_FALSE(gc->sweeping());
  EXPECT_FALSE(gc->marking()) << "no barrier between the steps";
  EXPECT_GT(order.size(), 0u);
  EXPECT_LT(order.size(), garbage.size());
  EXPECT_EQ(static_cast<GCWeakRef*>(roots[1])->get(), nullptr) << "its destructor is still to run";
  EXPECT_EQ(static_cast<GCWeakRef*>(roots[2])->get(), live);

  Ordered* made = make(56);  // between the steps
  roots[3] = made;
  EXPECT_EQ(std::find(garbage.begin(), garbage.end(), made), garbage.end()) << "no garbage reused";
  int steps = 0;
  while (gc->sweepInProgress() && steps < 100) {
    ++steps;
    gc->allocationBudgetExhausted();
  }
  EXPECT_FALSE(gc->sweepInProgress());
  EXPECT_GT(steps, 3);
  EXPECT_EQ(gc->statistics().events[kGCEventSweepEnd].count, sweepsEnded + 1);
  ASSERT_EQ(order.size(), garbage.size()) << "exactly the garbage died";
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "class 6 before class 38";
  EXPECT_EQ(static_cast<GCWeakRef*>(roots[1])->get(), nullptr);
  EXPECT_EQ(static_cast<GCWeakRef*>(roots[2])->get(), live);
  gc->collect(false);
  EXPECT_EQ(order.size(), garbage.size()) << "what was made between the steps lives on";
  for (void*& r : roots) r = nullptr;
  gc->collect(false);  // the rest die while the order is still there to note it
  EXPECT_EQ(order.size(), garbage.size() + 2);
}

// A weak reference that the last marking found unreferenced waits for a
// lazy sweep to finalise it. Asked for again before that, the object's
// reference must live on: the caller keeps what it was handed.
TEST_F(SweepTest, AWeakReferenceAskedForAgainBeforeItsFinalisationLivesOn) {
  GCScope scope(gc);
  // Unreferenced weak references of garbage fill blocks of the reference's
  // own class, so the sweep's first step does not reach the last one.
  for (int i = 0; i < 4000; ++i) GC::getWeakRef(gc->alloc(8, 0));
  void* live = gc->alloc(8, 0);
  roots[0] = live;
  GCWeakRef* dropped = GC::getWeakRef(live);
  gc->startCollection();
  gc->finishIncrementalMark(false, true);
  ASSERT_TRUE(gc->sweepInProgress());
  ASSERT_TRUE(gc->awaitsFinalization(dropped)) << "the sweep has yet to reach the reference";

  GCWeakRef* kept = GC::getWeakRef(live);
  roots[1] = kept;
  gc->continueSweep(true);
  EXPECT_EQ(kept->get(), live);
  EXPECT_EQ(GC::getWeakRef(live), kept) << "still the object's one reference";
  for (void*& r : roots) r = nullptr;
}

// A callback that allocates in its before-sweep hook, as the virtual
// machine's does when it copies the strings of a dying pool, and marks what
// it allocates so the sweep keeps it.
struct AllocatingBeforeSweep : GCCallback {
  AllocatingBeforeSweep(GC* gc, std::function<void*()> make) : GCCallback(gc), make(std::move(make)) {}
  void beforeSweep() override {
    if (!armed) return;
    armed = false;
    made = make();
    gc->markAndDrain(made);
  }
  std::function<void*()> make;
  bool armed = true;
  void* made = nullptr;
};

__attribute__((noinline)) void makeCellGarbage(GC* gc, std::vector<char>* dead, int count) {
  for (int i = 0; i < count; ++i) {
    dead->push_back(0);
    (void)new (gc) Cell(dead, dead->size() - 1);
  }
}

// The hook's allocation takes over a block's free list while that block,
// with garbage in it, is still to be finalised: the block then waits for its
// lazy sweep, and an object allocated after the collection from what the
// hook left over must live through the next collection's start, which
// sweeps the waiting block.
TEST_F(SweepTest, WhatIsAllocatedAfterAnAllocatingBeforeSweepHookSurvivesTheLazySweep) {
  GCScope scope(gc);
  GCAlloc* a = gc->sizeClassAllocator(sizeof(Cell), kGCContainsPointers);
  roots[0] = cell();  // a survivor in the block
  makeCellGarbage(gc, &dead, 8);
  clobberStack();
  AllocatingBeforeSweep hook(gc, [&] { return cell(); });
  gc->collect(false);
  ASSERT_NE(hook.made, nullptr);
  roots[1] = hook.made;
  ASSERT_EQ(a->m_needsSweep.first(), a->m_blocks.first()) << "the block with garbage waits for its sweep";

  auto* made = static_cast<Cell*>(roots[2] = cell());
  const size_t id = made->id;
  gc->collect(false);
  EXPECT_EQ(made->id, id) << "the rooted object was not swept";
  EXPECT_EQ(made->dead, &dead);
  EXPECT_EQ(dead[id], 0);
  for (int i = 0; i < 200; ++i) ASSERT_NE(cell(), made) << "a rooted object is never handed out again";
  for (void*& r : roots) r = nullptr;
}

// What the collector tells a sampler of its phases, as text: "+mark" and
// "-mark" around a phase, "." for each moment to take a due sample inside
// one. Misnested or self-nested phases are noted.
class PhaseLog : public GCSampler {
 public:
  void takeDueSample() override {
    if (!open.empty()) text += '.';
  }
  void allocated(const void*, size_t) override {}
  void freed(const void*, size_t) override {}
  void enterPhase(GCPhase phase) override {
    if (std::find(open.begin(), open.end(), phase) != open.end()) misnested = true;
    open.push_back(phase);
    text += std::string("+") + kNames[int(phase)];
  }
  void leavePhase(GCPhase phase) override {
    if (open.empty() || open.back() != phase) misnested = true;
    if (!open.empty()) open.pop_back();
    text += std::string("-") + kNames[int(phase)];
  }
  // The phases alone, without the sample moments.
  std::string phases() const {
    std::string out = text;
    std::erase(out, '.');
    return out;
  }
  static constexpr const char* kNames[kGCPhaseCount] = {"mark", "sweep", "reap"};
  std::string text;
  std::vector<GCPhase> open;
  bool misnested = false;
};

// A full collection tells the sampler of its reap, its marking step and its
// sweep, one after the other, and gives it moments to sample between the
// step's scans; a lazy sweep is a sweep phase per step, none open between
// the steps.
// A collection that comes due while blocks wait for their lazy sweep first
// sweeps them a slice at a time (the fake clock's slice ends after a few
// blocks), the program allocating between the slices, and starts marking
// once none waits; the blocks' survivors live through it.
TEST_F(SweepTest, ACollectionDueWhileBlocksWaitSweepsThemInSlicesFirst) {
  GCScope scope(gc);
  GCAlloc* cells = gc->sizeClassAllocator(sizeof(Cell), kGCContainsPointers);
  auto array = static_cast<Cell**>(gc->alloc(2000 * sizeof(Cell*), kGCContainsPointers | kGCZero));
  roots[0] = array;
  for (int i = 0; i < 2000; ++i) {
    GC::writeBarrier(gc, array, &array[i], cell());
    (void)cell();  // garbage beside every survivor
  }
  gc->collect(false);
  ASSERT_FALSE(cells->m_needsSweep.empty());
  auto waiting = [&] {
    size_t n = 0;
    for (GCBlock* b = cells->m_needsSweep.first(); b; b = cells->m_needsSweep.next(b)) ++n;
    return n;
  };
  const GCStatistics& stats = gc->statistics();
  uint64_t starts = stats.events[kGCEventStart].count;
  std::vector<size_t> waitingAtSteps{waiting()};
  while (stats.events[kGCEventStart].count == starts) {
    (void)gc->alloc(kGCMaxSmallSize, 0);
    if (waiting() != waitingAtSteps.back()) waitingAtSteps.push_back(waiting());
  }
  EXPECT_GT(waitingAtSteps.size(), 3u) << "swept in several slices";
  EXPECT_EQ(waitingAtSteps.back(), 0u) << "marking starts once none waits";
  gc->collect(false);
  for (int i = 0; i < 2000; ++i) ASSERT_FALSE(dead[array[i]->id]) << "cell " << i;
  size_t died = 0;
  for (char d : dead) died += d;
  EXPECT_EQ(died, 2000u);
}

TEST_F(SweepTest, TheSamplerSeesEachPhaseAndSamplesWhileMarking) {
  GCScope scope(gc);
  int deaths = 0;
  Cell* last = cell();
  roots[0] = last;
  for (int i = 0; i < 2000; ++i) last = last->slots[0] = cell();  // a chain for marking to follow
  makeGarbage(gc, &deaths);                                       // counted garbage for the reap
  PhaseLog log;
  gc->setSampler(&log);
  gc->collect(false);
  EXPECT_EQ(log.phases(), "+reap-reap+mark-mark+sweep-sweep");
  EXPECT_NE(log.text.find("+mark."), std::string::npos) << log.text;
  EXPECT_GT(deaths, 0);

  roots[0] = nullptr;  // the chain becomes garbage for a lazy sweep
  log.text.clear();
  gc->startCollection();
  gc->finishIncrementalMark(false, true);
  int steps = 1;
  while (gc->sweepInProgress() && steps < 1000) {
    EXPECT_TRUE(log.open.empty()) << "no phase between the steps";
    gc->continueSweep(false);
    ++steps;
  }
  gc->setSampler(nullptr);
  EXPECT_FALSE(gc->sweepInProgress());
  EXPECT_GT(steps, 2);
  std::string expected;
  for (int i = 0; i < steps; ++i) expected += "+sweep-sweep";
  EXPECT_EQ(log.phases(), expected);
  EXPECT_FALSE(log.misnested);
}

TEST_F(SweepTest, BudgetsAfterACollectionFollowTheLiveData) {
  GCScope scope(gc);
  gc->policyForTesting().timeShare = 1.0;  // the fake clock makes every phase look costly
  gc->collect(false);
  double live = double(gc->bytesInUse());
  ASSERT_LT(live, 64.0) << "only the collector's own empty weak reference";
  int64_t budget = int64_t((1048576.0 - live) * 0.5);
  EXPECT_EQ(gc->budget().granted, budget) << "nothing live: half of the 1 MB minimum";
  EXPECT_NEAR(double(budget), 524288.0, 32.0);
  EXPECT_DOUBLE_EQ(gc->policy().allowance, 1048576.0 - live - double(budget));

  // 4 MB live: the next total is 4 MB, half before marking, half during.
  auto array = static_cast<void**>(gc->alloc(1100 * sizeof(void*), kGCContainsPointers | kGCZero));
  roots[0] = array;
  for (int i = 0; i < 1100 && gc->bytesInUse() < 4 * 1048576; ++i) {
    GC::writeBarrier(gc, array, &array[i], gc->alloc(4064, 0));  // marking may run meanwhile
  }
  gc->collect(false);
  live = double(gc->bytesInUse());
  ASSERT_GE(live, 4.0 * 1048576);
  EXPECT_DOUBLE_EQ(gc->policy().L, 2.0);
  EXPECT_EQ(gc->budget().granted, int64_t(live * 0.5));
  EXPECT_EQ(gc->budget().remaining, int64_t(live * 0.5));
  EXPECT_DOUBLE_EQ(gc->policy().allowance, live - double(int64_t(live * 0.5)));
}

TEST_F(SweepTest, TheFirstCollectionsStepsUseTheMinimumRate) {
  GCScope scope(gc);
  roots[0] = cell();
  gc->startCollection();
  gc->incrementalMark();
  EXPECT_DOUBLE_EQ(gc->policy().R, GCPolicy::kMinimumRate);
  EXPECT_EQ(gc->budget().granted, 13107);
  gc->finishIncrementalMark(false);
  EXPECT_FALSE(dead[0]);
}

// A step marks no more than a pause's share of what its slice buys at the
// marking rate (the fake clock's slice would allow far more of a wide tree);
// stopped there with work left, it grants that share of a step budget, so
// the rest of its slice is marked by the steps that follow sooner.
TEST_F(SweepTest, AStepStoppedAtItsWorkLimitGrantsItsShareOfABudget) {
  GCScope scope(gc);
  std::vector<Cell*> cells = wideTree(4000);
  gc->startCollection();
  allocateToTheNextStep();  // its slice runs out on the tree's narrow top
  const GCPolicy& policy = gc->policy();
  const GCStatistics& stats = gc->statistics();
  int limited = 0;
  // While the tree's frontier fills whole batches of items, every step
  // reaches its limit long before its slice runs out.
  while (gc->workStack().count() >= 100) {
    auto limit = static_cast<uint64_t>(policy.pause * policy.R);
    auto full = static_cast<int64_t>(policy.T * policy.R * (policy.L - 1.0) / (policy.L * policy.L0));
    uint64_t before = stats.bytesMarked;
    allocateToTheNextStep();
    uint64_t marked = stats.bytesMarked - before;
    if (gc->workStack().empty()) break;
    EXPECT_GE(marked, limit);
    EXPECT_LT(marked, 2 * limit) << "the limit is checked between batches of items";
    EXPECT_EQ(gc->budget().granted, static_cast<int64_t>(double(full) * policy.pause / policy.T));
    ++limited;
  }
  EXPECT_GT(limited, 3);
  gc->collect(false);
  for (Cell* c : cells) ASSERT_FALSE(dead[c->id]) << "cell " << c->id;
}

// A collection whose marking is split over many steps, with stores between
// the steps that hide a white cell behind a marked one (its old parent's
// slot cleared) and hang fresh cells from marked ones: the barriers keep
// every cell reachable when the sweep ends, and the next collections free
// exactly the rest.
TEST_F(MarkingTest, AMarkSplitOverManyStepsKeepsWhatTheBarriersSaw) {
  GCScope scope(gc);
  std::vector<Cell*> cells = wideTree(4000);
  std::mt19937 random(7);
  // Reachable cells from the roots, with one parent slot of each (null
  // for a root's cell).
  auto reach = [&] {
    std::vector<std::pair<Cell*, Cell**>> found;
    std::vector<char> seen(dead.size(), 0);
    for (void* r : roots) {
      if (r && !seen[static_cast<Cell*>(r)->id]++) found.push_back({static_cast<Cell*>(r), nullptr});
    }
    for (size_t i = 0; i < found.size(); ++i) {
      for (Cell*& s : found[i].first->slots) {
        if (s && !seen[s->id]++) found.push_back({s, &s});
      }
    }
    return found;
  };
  gc->startCollection();
  int steps = 0, hidden = 0;
  while (gc->marking()) {
    allocateToTheNextStep();
    ++steps;
    auto found = reach();
    std::vector<Cell*> black;
    std::vector<std::pair<Cell*, Cell**>> white;
    for (auto& f : found) {
      if (GC::isMarked(f.first)) black.push_back(f.first);
      else if (f.second) white.push_back(f);
    }
    if (black.empty() || white.empty()) continue;
    for (int i = 0; i < 4; ++i) {
      Cell* b = black[random() % black.size()];
      auto [w, parentSlot] = white[random() % white.size()];
      if (*parentSlot != w) continue;  // moved already this round
      writeBarrier(&b->slots[random() % 4], w);
      writeBarrier(parentSlot, nullptr);
      writeBarrier(&black[random() % black.size()]->slots[random() % 4], cell());
      ++hidden;
    }
  }
  EXPECT_GT(steps, 5) << "the marking was split";
  EXPECT_GT(hidden, 20);
  while (gc->sweepInProgress()) (void)gc->alloc(8, 0);
  std::vector<char> reachable(dead.size(), 0);
  for (auto& f : reach()) {
    reachable[f.first->id] = 1;
    ASSERT_FALSE(dead[f.first->id]) << "cell " << f.first->id;
  }
  gc->collect(false);
  gc->collect(false);
  for (size_t id = 0; id < dead.size(); ++id) ASSERT_EQ(dead[id] != 0, !reachable[id]) << "cell " << id;
}

// Every clock reading is 1 ms later, so a step marks as much as its slice
// allows. A step after a large allocation that overdrew the step budget ten
// times over marks no more than a step whose budget was used exactly.
TEST_F(SweepTest, ALargeAllocationDoesNotStretchTheStepItOverdraws) {
  GCScope scope(gc);
  startMarkingAChain(4000);
  // The objects marked by the step that the allocations run.
  auto stepMarks = [&](size_t size) {
    int64_t steps = gc->statistics().markIncrements;
    uint64_t before = gc->statistics().objectsMarked;
    while (gc->statistics().markIncrements == steps) gc->alloc(size, 0);
    EXPECT_EQ(gc->statistics().markIncrements, steps + 1);
    return gc->statistics().objectsMarked - before;
  };
  uint64_t exact = stepMarks(8);
  uint64_t overdrawn = stepMarks(size_t(gc->budget().granted) * 10);
  EXPECT_GT(exact, 0u);
  EXPECT_EQ(overdrawn, exact);
  gc->finishIncrementalMark(false);
}

// What a large allocation overdrew beyond one step budget is marked for by
// the steps of the allocations that follow, one each, every step no longer
// than one slice: an allocation of ten budgets is followed by nine steps at
// the next nine allocations and then by none until a whole budget has been
// allocated.
TEST_F(SweepTest, ALargeOverdraftIsMarkedForInBoundedStepsThatFollowIt) {
  GCScope scope(gc);
  startMarkingAChain(4000);
  const GCStatistics& stats = gc->statistics();
  int64_t granted = gc->budget().granted;
  // Allocate until the step that the large allocation's charge runs.
  int64_t steps = stats.markIncrements;
  while (stats.markIncrements == steps) gc->alloc(8, 0);
  gc->alloc(size_t(granted) * 10, 0);
  ASSERT_EQ(stats.markIncrements, steps + 2);
  uint64_t longest = stats.events[kGCEventMarkEnd].longestNanos;
  std::vector<int64_t> stepsAt;
  for (int i = 0; i < 12; ++i) {
    int64_t before = stats.markIncrements;
    gc->alloc(8, 0);
    stepsAt.push_back(stats.markIncrements - before);
  }
  std::vector<int64_t> expected(12, 0);
  std::fill(expected.begin(), expected.begin() + 9, 1);
  EXPECT_EQ(stepsAt, expected);
  EXPECT_EQ(stats.events[kGCEventMarkEnd].longestNanos, longest) << "no step is longer than a slice";
  EXPECT_GT(gc->budget().remaining, granted - 12 * 8);
  gc->collect(false);
  for (size_t i = 0; i < dead.size(); ++i) ASSERT_FALSE(dead[i]) << "cell " << i;
}

// Out of allowance with the work stack empty but as many barrier entries as
// a step moves, the policy step marks them in steps; the final marking comes
// once they are below that count, and keeps what the barriers queued.
TEST_F(SweepTest, MarkingOutOfAllowanceMarksAFullBarrierStackInStepsFirst) {
  GCScope scope(gc);
  std::vector<Cell*> cells;
  Cell* head = cell();
  roots[0] = head;
  cells.push_back(head);
  for (size_t i = 0; i < GC::kBarrierMoveThreshold; ++i) cells.push_back(head = head->slots[0] = cell());
  gc->startCollection();
  gc->drainWorkStack();
  Cell* late = cell();  // white: reachable only through a barriered store
  writeBarrier(&cells.back()->slots[1], late);
  for (Cell* c : cells) writeBarrier(&c->slots[2], c);
  ASSERT_EQ(gc->barrierStack().count(), cells.size());
  gc->policyForTesting().allowance = 0.0;
  const GCStatistics& stats = gc->statistics();
  uint64_t finishes = stats.events[kGCEventFinishStart].count;
  int64_t steps = stats.markIncrements;
  while (stats.markIncrements == steps && stats.events[kGCEventFinishStart].count == finishes) {
    (void)gc->alloc(64, 0);
  }
  EXPECT_EQ(stats.events[kGCEventFinishStart].count, finishes) << "a step came first";
  EXPECT_LT(gc->barrierStack().count(), GC::kBarrierMoveThreshold);
  while (stats.events[kGCEventFinishStart].count == finishes) (void)gc->alloc(64, 0);
  EXPECT_FALSE(gc->marking());
  gc->collect(false);
  EXPECT_FALSE(dead[late->id]);
  for (Cell* c : cells) ASSERT_FALSE(dead[c->id]) << "cell " << c->id;
}

// Out of allowance with marking work left, the policy step marks on instead
// of draining the rest at once, and finishes when the work is done; when
// allocation has overrun the allowance by the collection's whole total it
// finishes at once. Every clock reading is 1 ms later and the live data is a
// chain, so a step marks a few dozen cells.
TEST_F(SweepTest, MarkingOutOfAllowanceFinishesWhenItsWorkIsDone) {
  GCScope scope(gc);
  struct Row {
    double allowance;
    bool marksOn;
  } rows[] = {{0.0, true}, {-1e12, false}};
  const GCStatistics& stats = gc->statistics();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.allowance);
    size_t first = dead.size();
    startMarkingAChain(2000);
    gc->policyForTesting().allowance = row.allowance;
    uint64_t finishes = stats.events[kGCEventFinishStart].count;
    int64_t steps = stats.markIncrements;
    auto policyStep = [&] {
      int64_t before = stats.markIncrements;
      uint64_t finishesBefore = stats.events[kGCEventFinishStart].count;
      while (stats.markIncrements == before && stats.events[kGCEventFinishStart].count == finishesBefore) {
        (void)gc->alloc(64, 0);
      }
    };
    policyStep();
    EXPECT_EQ(stats.events[kGCEventFinishStart].count, finishes + (row.marksOn ? 0 : 1));
    EXPECT_EQ(stats.markIncrements, steps + (row.marksOn ? 1 : 0));
    while (stats.events[kGCEventFinishStart].count == finishes) policyStep();
    if (row.marksOn) {
      EXPECT_GT(stats.markIncrements, steps + 5) << "many steps before the finish";
    }
    gc->collect(false);
    for (size_t i = first; i < dead.size(); ++i) ASSERT_FALSE(dead[i]) << "cell " << i;
  }
}

// A charge larger than the collection's whole total, while a chain is
// being marked, is owed as debt that the following steps pay: marking goes
// on in bounded steps, one at each allocation, instead of finishing at once
// by draining the rest of the chain.
TEST_F(SweepTest, AChargeBeyondTheTotalIsMarkedForInStepsNotDrained) {
  GCScope scope(gc);
  startMarkingAChain(2000);
  const GCStatistics& stats = gc->statistics();
  uint64_t finishes = stats.events[kGCEventFinishStart].count;
  (void)gc->alloc(8u << 20, 0);
  ASSERT_LT(gc->policy().allowance, -7.0 * 1048576) << "overrun by more than the 1 MB total";
  for (int i = 0; i < 5; ++i) {
    int64_t steps = stats.markIncrements;
    (void)gc->alloc(8, 0);
    EXPECT_EQ(stats.markIncrements, steps + 1) << "a step at allocation " << i;
  }
  EXPECT_EQ(stats.events[kGCEventFinishStart].count, finishes);
  gc->collect(false);
  for (size_t i = 0; i < dead.size(); ++i) ASSERT_FALSE(dead[i]) << "cell " << i;
}

TEST_F(SweepTest, ACostlyCollectionRaisesTheLoadFactorUpToTheCeiling) {
  GCScope scope(gc);
  // With the fake clock every phase takes the time between its readings:
  // far more than a quarter of the collection's elapsed time.
  gc->policyForTesting().ceiling = 1.25;
  gc->collect(false);
  EXPECT_DOUBLE_EQ(gc->policy().L, 2.5) << "2 + min(1, ...) = 3, capped at 1.25 x 2";
  gc->policyForTesting().ceiling = 0.0;
  gc->collect(false);
  EXPECT_DOUBLE_EQ(gc->policy().L, 3.5) << "no ceiling";
}

using DisabledTest = CellTest<kGCModeDisabled, false>;

TEST_F(DisabledTest, AllocationNeverCollectsAndCollectReturnsAtOnce) {
  GCScope scope(gc);
  for (int i = 0; i < 20000; ++i) (void)cell();
  gc->collect(false);
  size_t died = 0;
  for (char d : dead) died += d;
  EXPECT_EQ(died, 0u);
  EXPECT_EQ(gc->statistics().events[kGCEventStart].count, 0u);
}

// Mode 2 keeps the budget overdrawn after every computation, so each
// allocation runs the policy step and collects.
TEST_F(DisabledTest, GreedyModeCollectsAtEveryAllocation) {
  GC* greedy = new GC(heap, kGCModeGreedy);
  {
    GCScope scope(greedy);
    for (int i = 0; i < 40; ++i) (void)greedy->alloc(16, 0);
    EXPECT_EQ(greedy->statistics().events[kGCEventSweepEnd].count, 40u);
    EXPECT_LT(greedy->budget().remaining, 0);
    // Stress switched on and off again leaves the mode as it was.
    greedy->setStressInterval(3);
    greedy->setStressInterval(0);
    for (int i = 0; i < 10; ++i) (void)greedy->alloc(16, 0);
    EXPECT_EQ(greedy->statistics().events[kGCEventSweepEnd].count, 50u);
  }
  delete greedy;
}

// The stress switch: a collection at every n-th allocation, whatever the
// budget, in the collecting modes only, until it is switched off. Unseeded
// whatever seed the environment gives the heap, so the distances are exact.
TEST_F(DisabledTest, StressCollectsEveryNthAllocationInTheCollectingModes) {
  struct Row {
    int mode;
    uint32_t interval;
    uint64_t sweeps;  // after 60 allocations
  } rows[] = {{kGCModeFull, 1, 60}, {kGCModeFull, 4, 15}, {kGCModeFull, 7, 8}, {kGCModeDisabled, 3, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " every " << row.interval);
    GC* stressed = new GC(heap, row.mode);
    {
      GCScope scope(stressed);
      stressed->setStressSeed(0);
      stressed->setStressInterval(row.interval);
      EXPECT_EQ(stressed->stressInterval(), row.mode == kGCModeDisabled ? 0u : row.interval);
      for (int i = 0; i < 60; ++i) (void)stressed->alloc(16, 0);
      EXPECT_EQ(stressed->statistics().events[kGCEventSweepEnd].count, row.sweeps);
      stressed->setStressInterval(0);
      for (int i = 0; i < 60; ++i) (void)stressed->alloc(16, 0);
      EXPECT_EQ(stressed->statistics().events[kGCEventSweepEnd].count, row.sweeps) << "switched off";
    }
    delete stressed;
  }
}

// A seeded stress varies the distance between its collections about the
// interval, so no allocation pattern lines up with it, and replays with the
// same seed.
TEST_F(DisabledTest, SeededStressVariesItsDistancesAndReplays) {
  auto distances = [&](uint32_t seed) {
    GC* stressed = new GC(heap, kGCModeFull);
    std::vector<uint32_t> out;
    {
      GCScope scope(stressed);
      stressed->setStressSeed(seed);
      stressed->setStressInterval(4);
      uint64_t sweeps = 0;
      uint32_t since = 0;
      for (int i = 0; i < 2000; ++i) {
        (void)stressed->alloc(16, 0);
        ++since;
        const uint64_t now = stressed->statistics().events[kGCEventSweepEnd].count;
        if (now == sweeps) continue;
        EXPECT_EQ(now, sweeps + 1) << "one collection per allocation at most";
        sweeps = now;
        out.push_back(since);
        since = 0;
      }
      stressed->setStressInterval(0);
    }
    delete stressed;
    return out;
  };
  const std::vector<uint32_t> first = distances(12345);
  ASSERT_GT(first.size(), 400u);
  ASSERT_LT(first.size(), 600u) << "the mean distance stays about the interval";
  EXPECT_EQ(*std::min_element(first.begin(), first.end()), 1u);
  EXPECT_EQ(*std::max_element(first.begin(), first.end()), 7u);
  EXPECT_EQ(distances(12345), first) << "the same seed replays";
  EXPECT_NE(distances(777), first);
  const std::vector<uint32_t> unseeded = distances(0);
  EXPECT_EQ(unseeded, std::vector<uint32_t>(500, 4u)) << "unseeded: every fourth allocation";
}

__attribute__((noinline)) void allocateOnce(GC* gc) { (void)gc->alloc(16, 0); }

// Incremental stress reaps with a stack scan at the next allocation: the
// counted garbage dies there (but for what stale stack words still pin),
// the object on the stack lives.
// The held object lives in a frame below the scope's, which the reap scans
// whatever order the compiler lays the scope's own frame out in.
__attribute__((noinline)) void stressWhileHolding(GC* gc, int* deaths) {
  Node* volatile held = new (gc) Node(deaths);
  makeGarbage(gc, deaths);
  (void)gc->alloc(16, 0);
  EXPECT_EQ(*deaths, 0) << "no reap at an allocation without stress";
  gc->setStressInterval(1);
  clobberStack();
  allocateOnce(gc);
  EXPECT_GE(*deaths, 45);
  EXPECT_EQ(held->deaths, deaths);
  gc->setStressInterval(0);
}

TEST_F(ZeroCountTableTest, IncrementalStressReapsAtTheNextAllocation) {
  int deaths = 0;
  GCScope scope(gc);
  stressWhileHolding(gc, &deaths);
}

// The environment switches it on for every collector of a heap.
TEST_F(DisabledTest, TheStressIntervalComesFromTheHeapConfiguration) {
  heap->config.gcStressInterval = 5;
  GC* stressed = new GC(heap, kGCModeIncremental);
  EXPECT_EQ(stressed->stressInterval(), 5u);
  delete stressed;
  heap->config.gcStressInterval = 0;
}

// A random mutator against a model of the object graph. It only touches
// objects that the model says are reachable; at each checkpoint (two exact
// collections, the first finishing any marking in progress) every object
// reachable from the roots is alive and every other one has died. Checked
// only there, it runs under the stress the environment asks for.
using MutatorTest = CellTest<kGCModeIncremental, true>;

TEST_F(MutatorTest, ARandomMutatorLosesNothingReachableAndKeepsNothingElse) {
  GCScope scope(gc);
  std::mt19937 random(12345);
  std::vector<char> reachable;
  std::vector<Cell*> reach;
  auto computeReach = [&] {
    reachable.assign(dead.size(), 0);
    reach.clear();
    std::vector<Cell*> work;
    for (void* r : roots) {
      if (r) work.push_back(static_cast<Cell*>(r));
    }
    while (!work.empty()) {
      Cell* c = work.back();
      work.pop_back();
      if (reachable[c->id]) continue;
      reachable[c->id] = 1;
      reach.push_back(c);
      for (Cell* s : c->slots) {
        if (s) work.push_back(s);
      }
    }
  };
  std::vector<size_t> known;  // ids the model has not seen die
  for (int round = 0; round < 12; ++round) {
    for (int op = 0; op < 400; ++op) {
      computeReach();
      auto pick = [&]() -> Cell* { return reach.empty() ? nullptr : reach[random() % reach.size()]; };
      switch (random() % 6) {
        case 0:
        case 1: {
          Cell* c = cell();
          known.push_back(c->id);
          if (Cell* parent = pick(); parent && random() % 2) writeBarrier(&parent->slots[random() % 4], c);
          else roots[random() % 16] = c;
          break;
        }
        case 2:
          if (Cell* from = pick()) writeBarrier(&from->slots[random() % 4], pick());
          break;
        case 3:
          if (Cell* from = pick()) writeBarrier(&from->slots[random() % 4], nullptr);
          break;
        case 4:
          roots[random() % 16] = random() % 3 ? nullptr : pick();
          break;
        default:
          for (int i = 0; i < 50; ++i) (void)gc->alloc(64, kGCContainsPointers);  // garbage
          gc->allocationBudgetExhausted();  // a policy step, as allocation runs it
          break;
      }
    }
    computeReach();
    gc->collect(false);
    gc->collect(false);
    std::vector<size_t> stillKnown;
    for (size_t id : known) {
      ASSERT_EQ(dead[id] != 0, reachable[id] == 0) << "object " << id << " in round " << round;
      if (reachable[id]) stillKnown.push_back(id);
    }
    known = stillKnown;
  }
  EXPECT_GT(gc->statistics().sweeps, 24);
}

}  // namespace
}  // namespace gc::test
