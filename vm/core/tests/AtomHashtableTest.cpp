// The atom table: sizes and growth thresholds, probing, removal and re-add,
// enumeration with the don't-enumerate mark, the counts its barriers keep,
// and the slot assignment helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/strings/String.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

Atom intAtom(int32_t value) { return makeIntAtom(value); }
class AtomHashtableTest : public CoreTest {
 protected:
  // A table inside a collected block, as objects embed it.
  AtomHashtable* embeddedTable() {
    return ::new (gc->alloc(sizeof(AtomHashtable), gc::kGCContainsPointers)) AtomHashtable;
  }
  AtomHashtable* initialised(uint32_t expected) {
    AtomHashtable* table = embeddedTable();
    atomHashtableInit(*table, gc, expected);
    return table;
  }
  // The numbers of the pairs that nextIndex visits, in order.
  static std::vector<uint32_t> enumerated(const AtomHashtable& table) {
    std::vector<uint32_t> numbers;
    for (uint32_t i = atomHashtableNextIndex(table, 0); i; i = atomHashtableNextIndex(table, i))
      numbers.push_back(i);
    return numbers;
  }
};

TEST_F(AtomHashtableTest, InitSizesForTheExpectedCount) {
  struct Case {
    uint32_t expected;
    uint32_t words;
  };
  const Case cases[] = {{0, 4}, {2, 4}, {3, 8}, {4, 16}, {5, 16}, {9, 32}, {1u << 26, 0}};
  for (const Case& c : cases) {
    AtomHashtable* table = initialised(c.expected);
    EXPECT_EQ(table->capacityWords(), c.words) << "expected count " << c.expected;
    EXPECT_EQ(table->pairs() != nullptr, c.words != 0);
    EXPECT_EQ(table->count(), 0u);
    table->destroy();
  }
}

TEST_F(AtomHashtableTest, GrowsBeforeStoringAtEightyPercent) {
  // From no array: the capacity after each of seven distinct keys.
  AtomHashtable* fresh = embeddedTable();
  const uint32_t fromNothing[] = {4, 8, 8, 16, 16, 16, 32};
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(atomHashtableAddGrow(*fresh, intAtom(i), intAtom(100 + i)));
    EXPECT_EQ(fresh->capacityWords(), fromNothing[i]) << "after key " << i;
  }
  for (int i = 0; i < 7; ++i) EXPECT_EQ(atomHashtableGet(*fresh, intAtom(i)), intAtom(100 + i));
  fresh->destroy();

  // Made for 3: 8 words hold three keys; the fourth grows it to 16 first.
  AtomHashtable* three = initialised(3);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(atomHashtableAddGrow(*three, intAtom(i), intAtom(i)));
  EXPECT_EQ(three->capacityWords(), 8u);
  ASSERT_TRUE(atomHashtableAddGrow(*three, intAtom(3), intAtom(3)));
  EXPECT_EQ(three->capacityWords(), 16u);
  EXPECT_EQ(three->count(), 4u);
  three->destroy();
}

TEST_F(AtomHashtableTest, AddWithoutGrowthKeepsOnePairEmpty) {
  AtomHashtable* table = initialised(2);  // 4 words, 2 pairs
  atomHashtableAdd(*table, intAtom(1), intAtom(1));
  EXPECT_EQ(table->capacityWords(), 4u);
  atomHashtableAdd(*table, intAtom(1), intAtom(7));  // overwrite: no new pair
  EXPECT_EQ(table->capacityWords(), 4u);
  atomHashtableAdd(*table, intAtom(2), intAtom(2));  // would fill the last pair
  EXPECT_EQ(table->capacityWords(), 8u);
  EXPECT_EQ(atomHashtableGet(*table, intAtom(1)), intAtom(7));
  EXPECT_EQ(atomHashtableGet(*table, intAtom(3)), kUndefinedAtom) << "a miss ends at an empty pair";
  table->destroy();
}

TEST_F(AtomHashtableTest, CollidingKeysFollowTheProbeSteps) {
  // 8 pairs; integer atoms v*8+6 have home pair v & 7. Steps of 8, 9, 10
  // pairs from home 0 visit 0, 0, 1, 3.
  AtomHashtable* table = initialised(4);
  ASSERT_EQ(table->pairCount(), 8u);
  for (int v : {0, 8, 16}) atomHashtableAdd(*table, intAtom(v), intAtom(v));
  EXPECT_EQ(enumerated(*table), (std::vector<uint32_t>{1, 2, 4}));
  EXPECT_EQ(atomHashtableKeyAt(*table, 2), intAtom(8));
  EXPECT_EQ(atomHashtableKeyAt(*table, 4), intAtom(16));
  EXPECT_EQ(atomHashtableValueAt(*table, 4), intAtom(16));
  table->destroy();
}

TEST_F(AtomHashtableTest, RemoveReleasesAndReAddTakesANewPair) {
  String* a = own("alpha");
  String* b = own("beta");
  AtomHashtable* table = initialised(8);  // 32 words
  atomHashtableAdd(*table, a->asAtom(), b->asAtom());
  atomHashtableAdd(*table, b->asAtom(), intAtom(2));
  atomHashtableAdd(*table, intAtom(3), intAtom(3));
  EXPECT_EQ(a->referenceCount(), 1u);
  EXPECT_EQ(b->referenceCount(), 2u) << "one as a value, one as a key";
  uint32_t pairOfA = 0;
  for (uint32_t i : enumerated(*table)) {
    if (atomHashtableKeyAt(*table, i) == a->asAtom()) pairOfA = i;
  }
  ASSERT_NE(pairOfA, 0u);

  EXPECT_EQ(atomHashtableRemove(*table, a->asAtom()), b->asAtom());
  EXPECT_EQ(atomHashtableRemove(*table, a->asAtom()), kUndefinedAtom);
  EXPECT_EQ(a->referenceCount(), 0u);
  EXPECT_EQ(b->referenceCount(), 1u);
  EXPECT_TRUE(table->hasDeleted());
  EXPECT_EQ(table->count(), 3u) << "a deleted pair still counts";
  EXPECT_FALSE(atomHashtableContains(*table, a->asAtom()));
  EXPECT_EQ(atomHashtableGet(*table, a->asAtom()), kUndefinedAtom);

  atomHashtableAdd(*table, a->asAtom(), intAtom(1));
  EXPECT_EQ(table->count(), 4u);
  EXPECT_EQ(enumerated(*table).size(), 3u);
  EXPECT_EQ(atomHashtableKeyAt(*table, pairOfA), kUndefinedAtom) << "the deleted pair is not reused";
  EXPECT_EQ(atomHashtableGet(*table, a->asAtom()), intAtom(1));

  // The next growth rehashes at the same size because pairs were deleted;
  // the one after that doubles.
  ASSERT_TRUE(atomHashtableGrow(*table));
  EXPECT_EQ(table->capacityWords(), 32u);
  EXPECT_EQ(table->count(), 3u);
  EXPECT_FALSE(table->hasDeleted());
  ASSERT_TRUE(atomHashtableGrow(*table));
  EXPECT_EQ(table->capacityWords(), 64u);
  EXPECT_EQ(atomHashtableGet(*table, a->asAtom()), intAtom(1));
  EXPECT_EQ(a->referenceCount(), 1u) << "rehashing moves counts, adds none";

  table->destroy();
  EXPECT_EQ(a->referenceCount(), 0u);
  EXPECT_EQ(b->referenceCount(), 0u);
  EXPECT_EQ(table->capacityWords(), 0u);
}

TEST_F(AtomHashtableTest, DontEnumMarkHidesKeysOnlyWhenTheTableUsesIt) {
  String* names[] = {own("xx"), own("yy"), own("zz")};
  AtomHashtable* table = embeddedTable();
  table->setHasDontEnum();
  atomHashtableInit(*table, gc, 8);
  EXPECT_TRUE(table->hasDontEnum());
  for (String* s : names) atomHashtableAdd(*table, s->asAtom(), intAtom(1));
  atomHashtableAdd(*table, intAtom(5), intAtom(2));
  const std::vector<uint32_t> all = enumerated(*table);
  ASSERT_EQ(all.size(), 4u);

  const Atom y = names[1]->asAtom();
  atomHashtableSetDontEnum(*table, y, true);
  atomHashtableSetDontEnum(*table, intAtom(5), true);
  std::vector<uint32_t> visible = enumerated(*table);
  ASSERT_EQ(visible.size(), 2u);
  for (uint32_t i : visible) {
    const Atom key = atomHashtableKeyAt(*table, i);
    EXPECT_TRUE(key == names[0]->asAtom() || key == names[2]->asAtom());
  }
  EXPECT_FALSE(atomHashtableContains(*table, y));
  EXPECT_EQ(atomHashtableGet(*table, y), kUndefinedAtom) << "get wants the exact key";

  ASSERT_TRUE(atomHashtableGrow(*table));  // the mark survives a rehash
  EXPECT_EQ(enumerated(*table).size(), 2u);
  atomHashtableSetDontEnum(*table, y, false);
  EXPECT_EQ(atomHashtableGet(*table, y), intAtom(1));
  EXPECT_EQ(atomHashtableRemove(*table, intAtom(5)), intAtom(2)) << "remove ignores the mark";
  EXPECT_EQ(enumerated(*table).size(), 3u);
  table->destroy();
  for (String* s : names) EXPECT_EQ(s->referenceCount(), 0u) << "a marked key is released too";

  // Without the flag, bit 0 of a key is part of the key: true (13) enumerates.
  AtomHashtable* plain = initialised(4);
  atomHashtableAdd(*plain, kTrueAtom, intAtom(1));
  atomHashtableAdd(*plain, kFalseAtom, intAtom(0));
  EXPECT_EQ(enumerated(*plain).size(), 2u);
  EXPECT_TRUE(atomHashtableContains(*plain, kTrueAtom));
  EXPECT_EQ(atomHashtableGet(*plain, kFalseAtom), intAtom(0));
  EXPECT_EQ(atomHashtableNextIndex(*plain, plain->pairCount()), 0u);
  plain->destroy();
}

TEST_F(AtomHashtableTest, AddAllLeavesTheLayoutOfAddsOneByOne) {
  // Seeded keys from a small range, so that they collide and repeat, with
  // strings among them; every table built by AddAll must equal, word for
  // word, the one built by one AddGrow per pair (the enumeration order).
  std::mt19937 random(198);
  String* names[] = {own("k0"), own("k1"), own("k2"), own("k3"), own("k4"), own("k5")};
  struct Start {
    bool dontEnum;
    bool withArray;  // an empty array of 4 atoms, as objects make it
  };
  const Start starts[] = {{false, false}, {true, false}, {true, true}, {false, true}};
  const uint32_t counts[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 13, 16, 17, 31, 64, 100, kAddAllMaxPairs};
  AtomHashtableRunMemo memo;  // kept across runs of other keys and starts
  for (const Start& start : starts) {
    for (uint32_t count : counts) {
      std::vector<Atom> pairs;
      const int range = int(count) + 3;
      for (uint32_t i = 0; i < count; ++i) {
        const int pick = int(random() % uint32_t(range + 6));
        pairs.push_back(pick < range ? intAtom(pick * int(1 + random() % 4)) : names[pick - range]->asAtom());
        pairs.push_back(intAtom(int(i)));
      }
      std::vector<uint32_t> present;
      for (String* n : names) {
        present.push_back(0);
        for (uint32_t i = 0; i < count; ++i) present.back() = present.back() || pairs[2 * i] == n->asAtom();
      }
      AtomHashtable* oneByOne = embeddedTable();
      AtomHashtable* atOnce = embeddedTable();
      for (AtomHashtable* t : {oneByOne, atOnce}) {
        if (start.dontEnum) t->setHasDontEnum();
        if (start.withArray) atomHashtableInit(*t, gc, 2);
      }
      for (uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE(atomHashtableAddGrow(*oneByOne, pairs[2 * i], pairs[2 * i + 1]));
      ASSERT_TRUE(atomHashtableAddAll(*atOnce, pairs.data(), count, &memo));
      // The same keys again (the memo's positions; other values), into a
      // table of the same start.
      std::vector<Atom> again = pairs;
      for (size_t v = 1; v < again.size(); v += 2) again[v] = intAtom(int(v) + 1000);
      AtomHashtable* remembered = embeddedTable();
      if (start.dontEnum) remembered->setHasDontEnum();
      if (start.withArray) atomHashtableInit(*remembered, gc, 2);
      ASSERT_TRUE(atomHashtableAddAll(*remembered, again.data(), count, &memo));
      const std::string where = "count " + std::to_string(count) + (start.dontEnum ? ", marks" : "") +
                                (start.withArray ? ", from an empty array" : "");
      ASSERT_EQ(atOnce->capacityWords(), oneByOne->capacityWords()) << where;
      EXPECT_EQ(atOnce->count(), oneByOne->count()) << where;
      EXPECT_EQ(atOnce->hasDontEnum(), start.dontEnum) << where;
      ASSERT_EQ(remembered->capacityWords(), oneByOne->capacityWords()) << where;
      EXPECT_EQ(remembered->count(), oneByOne->count()) << where;
      for (uint32_t w = 0; w < oneByOne->capacityWords(); ++w) {
        ASSERT_EQ(atOnce->pairs()[w], oneByOne->pairs()[w]) << where << ", word " << w;
        if (w % 2 == 0) {
          ASSERT_EQ(remembered->pairs()[w], oneByOne->pairs()[w]) << where << ", remembered";
        }
      }
      remembered->destroy();
      for (size_t n = 0; n < std::size(names); ++n)
        EXPECT_EQ(names[n]->referenceCount(), 2 * present[n]) << where << ": each table counts a key once";
      oneByOne->destroy();
      atOnce->destroy();
    }
  }
}

// A run placed pair by pair from a memo gives the table AddGrow gives one
// pair at a time, word for word, in an array of its own and in room behind
// the table in its owner's block; a table in room grows into an array of
// its own and leaves the room zero; a run given up leaves the table as it
// was and the keys' counts as they were; and a memo that does not describe
// the table's start, or names a key twice, serves no run.
TEST_F(AtomHashtableTest, ARunPlacedPairByPairLaysOutAsAddsOneByOne) {
  std::mt19937 random(511);
  String* names[] = {own("k0"), own("k1"), own("k2"), own("k3"), own("k4"), own("k5")};
  // A table at the start of a collected block with room for 128 atoms.
  constexpr size_t kRoomWords = 128;
  auto withRoom = [&](Atom** room) {
    void* block = gc->alloc(sizeof(AtomHashtable) + kRoomWords * sizeof(Atom), gc::kGCContainsPointers);
    *room = reinterpret_cast<Atom*>(static_cast<char*>(block) + sizeof(AtomHashtable));
    return ::new (block) AtomHashtable;
  };
  for (bool inRoom : {false, true}) {
    for (bool dontEnum : {false, true}) {
      for (uint32_t count = 1; count <= AtomHashtableRunMemo::kMaxKeys; ++count) {
        // Distinct keys, strings among them, in a seeded order.
        std::vector<Atom> keys;
        for (String* n : names) keys.push_back(n->asAtom());
        for (int k = 0; keys.size() < 40; ++k) keys.push_back(intAtom(k * 3));
        std::shuffle(keys.begin(), keys.end(), random);
        keys.resize(count);
        std::vector<Atom> pairs;
        for (uint32_t i = 0; i < count; ++i) {
          pairs.push_back(keys[i]);
          pairs.push_back(intAtom(int(i)));
        }
        const std::string where =
            "count " + std::to_string(count) + (dontEnum ? ", marks" : "") + (inRoom ? ", in room" : "");
        Atom* room = nullptr;
        auto fresh = [&] {
          AtomHashtable* t = inRoom ? withRoom(&room) : embeddedTable();
          if (dontEnum) t->setHasDontEnum();
          return t;
        };
        // The run's array: the room, or one the open makes.
        auto open = [&](AtomHashtable* t, const AtomHashtableRunMemo& memo) {
          if (!inRoom) return atomHashtableOpenRun(*t, memo);
          EXPECT_LE(atomHashtableRunWords(*t, memo), kRoomWords);
          return atomHashtableRunWords(*t, memo) ? room : nullptr;
        };
        AtomHashtable* oneByOne = embeddedTable();
        if (dontEnum) oneByOne->setHasDontEnum();
        for (uint32_t i = 0; i < count; ++i)
          ASSERT_TRUE(atomHashtableAddGrow(*oneByOne, pairs[2 * i], pairs[2 * i + 1]));
        AtomHashtableRunMemo memo;
        AtomHashtable* first = embeddedTable();
        if (dontEnum) first->setHasDontEnum();
        ASSERT_TRUE(atomHashtableAddAll(*first, pairs.data(), count, &memo));

        AtomHashtable* placed = fresh();
        Atom* array = open(placed, memo);
        ASSERT_NE(array, nullptr) << where;
        EXPECT_EQ(placed->pairs(), nullptr) << where << ": the array stays apart until the run closes";
        for (uint32_t i = 0; i < count; ++i) atomHashtablePlaceInRun(array, memo, i, pairs[2 * i + 1]);
        atomHashtableCloseRun(*placed, placed, array, memo, inRoom);
        ASSERT_EQ(placed->capacityWords(), oneByOne->capacityWords()) << where;
        EXPECT_EQ(placed->count(), oneByOne->count()) << where;
        EXPECT_EQ(placed->hasDontEnum(), dontEnum) << where;
        EXPECT_EQ(placed->hasRoomArray(), inRoom) << where;
        for (uint32_t w = 0; w < oneByOne->capacityWords(); ++w)
          ASSERT_EQ(placed->pairs()[w], oneByOne->pairs()[w]) << where << ", word " << w;
        // Growth leaves the room for an array of its own.
        const uint32_t words = placed->capacityWords();
        for (int k = 0; placed->capacityWords() == words; ++k)
          ASSERT_TRUE(atomHashtableAddGrow(*placed, intAtom(1000 + k), intAtom(k)));
        EXPECT_FALSE(placed->hasRoomArray()) << where;
        for (uint32_t i = 0; i < count; ++i)
          EXPECT_EQ(atomHashtableGet(*placed, pairs[2 * i]), pairs[2 * i + 1]) << where << ", key " << i;
        if (inRoom) {
          for (uint32_t w = 0; w < words; ++w) ASSERT_EQ(room[w], 0u) << where << ", room word " << w;
        }

        // Given up half way: nothing in the table, no count left behind.
        std::vector<uint32_t> counts;
        for (String* n : names) counts.push_back(n->referenceCount());
        AtomHashtable* givenUp = fresh();
        array = open(givenUp, memo);
        ASSERT_NE(array, nullptr) << where;
        for (uint32_t i = 0; i < (count + 1) / 2; ++i)
          atomHashtablePlaceInRun(array, memo, i, pairs[2 * i + 1]);
        atomHashtableAbandonRun(array, memo, inRoom);
        EXPECT_EQ(givenUp->pairs(), nullptr) << where;
        for (size_t n = 0; n < std::size(names); ++n)
          EXPECT_EQ(names[n]->referenceCount(), counts[n]) << where << ": " << n;
        if (inRoom) {
          for (size_t w = 0; w < kRoomWords; ++w) ASSERT_EQ(room[w], 0u) << where << ", room word " << w;
        }

        // Memos that do not serve.
        AtomHashtable* otherMark = embeddedTable();
        if (!dontEnum) otherMark->setHasDontEnum();
        EXPECT_EQ(atomHashtableRunWords(*otherMark, memo), 0u) << where << ": another mark";
        EXPECT_EQ(atomHashtableRunWords(*oneByOne, memo), 0u) << where << ": a table with an array";
        for (AtomHashtable* t : {oneByOne, first, placed, givenUp, otherMark}) t->destroy();
      }
    }
  }
  // A memo of a run with a key twice, and one of a start with an array.
  std::vector<Atom> twice = {intAtom(1), intAtom(10), intAtom(2), intAtom(20), intAtom(1), intAtom(30)};
  AtomHashtableRunMemo memo;
  AtomHashtable* first = embeddedTable();
  ASSERT_TRUE(atomHashtableAddAll(*first, twice.data(), 3, &memo));
  AtomHashtable* next = embeddedTable();
  EXPECT_EQ(atomHashtableRunWords(*next, memo), 0u) << "a key met twice";
  EXPECT_EQ(atomHashtableOpenRun(*next, memo), nullptr) << "a key met twice";
  AtomHashtable* withArray = initialised(2);
  ASSERT_TRUE(atomHashtableAddAll(*withArray, twice.data(), 2, &memo));
  EXPECT_EQ(atomHashtableRunWords(*next, memo), 0u) << "a run remembered from an array";
  for (AtomHashtable* t : {first, next, withArray}) t->destroy();
}

TEST_F(AtomHashtableTest, AddAllRefusesTablesWithPairsAndLongRuns) {
  std::vector<Atom> pairs;
  for (uint32_t i = 0; i <= kAddAllMaxPairs; ++i) {
    pairs.push_back(intAtom(int(i)));
    pairs.push_back(intAtom(1));
  }
  AtomHashtable* table = embeddedTable();
  EXPECT_FALSE(atomHashtableAddAll(*table, pairs.data(), kAddAllMaxPairs + 1));
  EXPECT_EQ(table->capacityWords(), 0u) << "nothing stored";
  ASSERT_TRUE(atomHashtableAddGrow(*table, intAtom(500), intAtom(2)));
  EXPECT_FALSE(atomHashtableAddAll(*table, pairs.data(), 2));
  EXPECT_EQ(table->count(), 1u);
  table->destroy();
  AtomHashtable* wide = initialised(1024);
  EXPECT_FALSE(atomHashtableAddAll(*wide, pairs.data(), 2)) << "an array wider than the layout's room";
  wide->destroy();
}

// A counted value that notes its death, and a traced object holding a table.
struct NotedValue : gc::RCObject {
  explicit NotedValue(std::vector<char>* dead) : dead(dead), id(dead->size()) {
    dead->push_back(0);
    startCounting();
  }
  ~NotedValue() override { (*dead)[id] = 1; }
  Atom atom() const { return reinterpret_cast<Atom>(this) | kObjectType; }
  std::vector<char>* dead;
  size_t id;
};

struct TableHolder : gc::GCFinalizedTracedObject {
  AtomHashtable table;
};

class AtomHashtableMarkingTest : public AtomHashtableTest {
 protected:
  // The test starts and finishes the marking itself: no stress.
  AtomHashtableMarkingTest() {
    mode = gc::kGCModeIncremental;
    config.gcStressInterval = 0;
  }
  std::vector<char> dead;  // outlives the collector, whose teardown kills every object
};

// AddAll fills a new array with the counts alone: installing it into a
// table that marking has already scanned is the barrier that keeps every
// value, which nothing else references (the marking ends without a stack
// scan).
TEST_F(AtomHashtableMarkingTest, AddAllIntoAScannedTableKeepsItsValues) {
  void* roots[1] = {};
  gc::GCRoot root(gc, roots, sizeof roots);
  auto holder = new (gc) TableHolder;
  roots[0] = holder;
  gc->startCollection();
  gc->drainWorkStack();
  ASSERT_TRUE(gc::GC::isMarked(holder));
  std::vector<Atom> pairs;
  for (int i = 0; i < 5; ++i) {
    pairs.push_back(intAtom(i));
    pairs.push_back((new (gc) NotedValue(&dead))->atom());
  }
  ASSERT_TRUE(atomHashtableAddAll(holder->table, pairs.data(), 5));
  ASSERT_NE(holder->table.pairs(), nullptr) << "a new array";
  pairs.assign(pairs.size(), 0);
  gc->finishIncrementalMark(false);
  ASSERT_EQ(dead.size(), 5u);
  for (size_t i = 0; i < dead.size(); ++i) EXPECT_FALSE(dead[i]) << "value " << i;
  for (int i = 0; i < 5; ++i) {
    const Atom value = atomHashtableGet(holder->table, intAtom(i));
    ASSERT_EQ(atomKind(value), kObjectType);
    EXPECT_EQ(static_cast<NotedValue*>(atomPtr(value))->countWord() & gc::kRCCountMask, 2u) << "one count";
  }
  roots[0] = nullptr;
}

// A run closed into the room of an owner that marking has already scanned:
// the close is the barrier that keeps the values, which nothing else
// references (the marking ends without a stack scan).
TEST_F(AtomHashtableMarkingTest, ARunClosedIntoAScannedOwnersRoomKeepsItsValues) {
  struct RoomHolder : gc::GCFinalizedTracedObject {
    AtomHashtable table;
    Atom room[16] = {};
  };
  void* roots[1] = {};
  gc::GCRoot root(gc, roots, sizeof roots);
  auto holder = new (gc) RoomHolder;
  roots[0] = holder;
  std::vector<Atom> pairs;
  for (int i = 0; i < 5; ++i) {
    pairs.push_back(intAtom(i));
    pairs.push_back(intAtom(i));
  }
  AtomHashtableRunMemo memo;
  AtomHashtable* first = embeddedTable();
  ASSERT_TRUE(atomHashtableAddAll(*first, pairs.data(), 5, &memo));
  first->destroy();  // only the memo is wanted; the marking below sees no stack
  ASSERT_EQ(atomHashtableRunWords(holder->table, memo), 16u);
  gc->startCollection();
  gc->drainWorkStack();
  ASSERT_TRUE(gc::GC::isMarked(holder));
  for (uint32_t i = 0; i < 5; ++i)
    atomHashtablePlaceInRun(holder->room, memo, i, (new (gc) NotedValue(&dead))->atom());
  atomHashtableCloseRun(holder->table, holder, holder->room, memo, true);
  gc->finishIncrementalMark(false);
  ASSERT_EQ(dead.size(), 5u);
  for (size_t i = 0; i < dead.size(); ++i) EXPECT_FALSE(dead[i]) << "value " << i;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(atomKind(atomHashtableGet(holder->table, intAtom(i))), kObjectType);
  holder->table.destroy();
  roots[0] = nullptr;
}

TEST_F(AtomHashtableTest, HeapHashtableReleasesItsAtomsWhenDeleted) {
  String* key = own("key");
  String* value = own("value");
  auto* table = new (gc) HeapHashtable(gc, 2);
  EXPECT_FALSE(table->hasWeakKeys());
  EXPECT_FALSE(table->hasWeakValues());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(table->add(intAtom(i), value->asAtom()));
  ASSERT_TRUE(table->add(key->asAtom(), intAtom(9)));
  EXPECT_EQ(value->referenceCount(), 20u);
  EXPECT_TRUE(table->contains(key->asAtom()));
  EXPECT_EQ(table->get(intAtom(19)), value->asAtom());
  EXPECT_EQ(table->remove(intAtom(19)), value->asAtom());
  EXPECT_EQ(value->referenceCount(), 19u);
  delete table;
  EXPECT_EQ(key->referenceCount(), 0u);
  EXPECT_EQ(value->referenceCount(), 0u);
}

TEST_F(AtomHashtableTest, SlotAssignmentKeepsCounts) {
  String* a = own("alpha");
  String* b = own("beta");
  auto* slots = static_cast<Atom*>(gc->alloc(4 * sizeof(Atom), gc::kGCContainsPointers));
  atomSlotAssign(&slots[1], a->asAtom());
  atomSlotAssign(&slots[1], a->asAtom());
  EXPECT_EQ(a->referenceCount(), 1u) << "an equal atom is not stored again";
  atomSlotAssign(&slots[1], b->asAtom());
  EXPECT_EQ(a->referenceCount(), 0u);
  EXPECT_EQ(b->referenceCount(), 1u);
  atomSlotAssign(&slots[1], intAtom(4));
  EXPECT_EQ(b->referenceCount(), 0u);
  EXPECT_EQ(slots[1], intAtom(4));

  String* counted = nullptr;
  EXPECT_EQ(rcSlotAssign(&counted, a), a);
  EXPECT_EQ(a->referenceCount(), 1u);
  rcSlotAssignPlain(&counted, b);
  EXPECT_EQ(a->referenceCount(), 0u);
  EXPECT_EQ(b->referenceCount(), 1u);
  rcSlotAssign(&counted, static_cast<String*>(nullptr));
  EXPECT_EQ(b->referenceCount(), 0u);
}

}  // namespace
}  // namespace velmora::test
