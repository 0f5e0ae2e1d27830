// The atom list: its capacity figures, the splice cases against a model with
// the reference counts of every atom, and growth while the incremental
// marker runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "gc/tests/GCFixture.h"
#include "vm/core/objects/AtomList.h"

namespace velmora::test {
namespace {

// A counted object whose atoms the list holds.
struct Counted : gc::RCObject {
  explicit Counted(std::vector<char>* dead) : dead(dead), id(dead->size()) {
    dead->push_back(0);
    startCounting();
  }
  ~Counted() override { (*dead)[id] = 1; }
  Atom atom() const { return reinterpret_cast<Atom>(this) | kObjectType; }
  uint32_t count() const { return (countWord() & gc::kRCCountMask) - 1; }
  std::vector<char>* dead;
  size_t id;
};

Counted* counted(Atom atom) { return static_cast<Counted*>(atomPtr(atom)); }

// Collection stays off: the cases count every reference and destructor run
// of objects that only the model (C-library memory) and the list under test
// hold, which a reap or a collection would take (the marking cases below
// switch it on).
class AtomListTest : public gc::test::GCTest {
 protected:
  Atom atom() { return (new (gc) Counted(&dead))->atom(); }
  std::vector<char> dead;  // outlives the collector, whose teardown kills every object
};

TEST_F(AtomListTest, CapacityIsTheBlocksUsableSizeAfterTheGrowthRule) {
  gc::GCScope scope(gc);
  EXPECT_EQ(AtomList(gc, 0).buffer(), nullptr);
  EXPECT_GE(AtomList(gc, 1).capacity(), 16 / sizeof(Atom)) << "16 bytes at least";
  AtomList list(gc, 0);
  list.atomListEnsureCapacity(100);
  EXPECT_GE(list.capacity(), 125u);
  EXPECT_EQ(list.capacity(), gc::GC::objectSize(list.buffer()) / sizeof(Atom));
  const Atom* buffer = list.buffer();
  list.atomListEnsureCapacity(list.capacity());
  EXPECT_EQ(list.buffer(), buffer);
}

TEST_F(AtomListTest, SpliceMatchesTheModelAndReleasesExactlyTheDeletedAtoms) {
  struct Case {
    uint32_t insertAt, insertCount, deleteCount, sourceStart;
  };
  const Case cases[] = {
      {1, 1, 3, 0},    // fewer inserted than deleted
      {2, 3, 1, 1},    // more inserted than deleted
      {0, 2, 2, 2},    // as many
      {10, 2, 0, 0},   // an insertion point past the end appends
      {4, 0, 10, 0},   // the delete count is clamped to the tail
      {3, 200, 0, 0},  // grows the buffer
  };
  gc::GCScope scope(gc);
  std::vector<Atom> source;
  for (int i = 0; i < 202; ++i) source.push_back(atom());
  AtomList keeper(gc, 0);  // holds a count of every source atom throughout
  keeper.atomListSplice(0, uint32_t(source.size()), 0, source.data(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "splice(" << c.insertAt << ", " << c.insertCount << ", " << c.deleteCount << ")");
    AtomList list(gc, 0);
    std::vector<Atom> model;
    for (int i = 0; i < 6; ++i) model.push_back(atom());
    list.atomListSplice(0, 6, 0, model.data(), 0);
    std::vector<Atom> all = model;
    all.insert(all.end(), source.begin(), source.end());
    auto countsBefore = [&] {
      std::vector<uint32_t> counts;
      for (Atom a : all) counts.push_back(counted(a)->count());
      return counts;
    }();

    list.atomListSplice(c.insertAt, c.insertCount, c.deleteCount, source.data(), c.sourceStart);
    const uint32_t at = std::min<uint32_t>(c.insertAt, uint32_t(model.size()));
    const uint32_t deleted = std::min<uint32_t>(c.deleteCount, uint32_t(model.size()) - at);
    model.erase(model.begin() + at, model.begin() + at + deleted);
    model.insert(model.begin() + at, source.begin() + c.sourceStart,
                 source.begin() + c.sourceStart + c.insertCount);

    ASSERT_EQ(list.length(), model.size());
    for (uint32_t i = 0; i < list.length(); ++i) ASSERT_EQ(list[i], model[i]) << "slot " << i;
    for (uint32_t i = list.length(); i < list.capacity(); ++i) ASSERT_EQ(list[i], 0u) << "slot " << i;
    for (size_t i = 0; i < all.size(); ++i) {
      const auto held = uint32_t(std::count(model.begin(), model.end(), all[i]));
      const uint32_t wasHeld = i < 6 ? 1 : 0;
      ASSERT_EQ(counted(all[i])->count(), countsBefore[i] - wasHeld + held) << "atom " << i;
    }
    // The next case starts from fresh atoms; these stay counted by the list.
    list.atomListSplice(0, 0, list.length(), nullptr, 0);
  }
}

// Appending one atom at a time across several growths, then clearing: the
// same slots and counts as the splices they stand for.
TEST_F(AtomListTest, AppendAndClearAreTheirSplices) {
  gc::GCScope scope(gc);
  std::vector<Atom> model;
  for (int i = 0; i < 300; ++i) model.push_back(atom());
  AtomList keeper(gc, 0);
  keeper.atomListSplice(0, uint32_t(model.size()), 0, model.data(), 0);
  AtomList list(gc, 0);
  for (size_t i = 0; i < model.size(); ++i) {
    list.atomListAppend(model[i]);
    ASSERT_EQ(list.capacity(), gc::GC::objectSize(list.buffer()) / sizeof(Atom)) << "after " << i;
  }
  ASSERT_EQ(list.length(), model.size());
  for (uint32_t i = 0; i < list.length(); ++i) ASSERT_EQ(list[i], model[i]) << "slot " << i;
  for (uint32_t i = list.length(); i < list.capacity(); ++i) ASSERT_EQ(list[i], 0u) << "slot " << i;
  for (Atom a : model) ASSERT_EQ(counted(a)->count(), 2u);
  list.atomListClear();
  EXPECT_EQ(list.length(), 0u);
  for (uint32_t i = 0; i < list.capacity(); ++i) ASSERT_EQ(list[i], 0u) << "slot " << i;
  for (Atom a : model) ASSERT_EQ(counted(a)->count(), 1u) << "released by the clear";
  list.atomListClear();
  keeper.atomListClear();
}

struct Holder : gc::GCFinalizedTracedObject {
  explicit Holder(gc::GC* gc) : atoms(gc, 0) {}
  AtomList atoms;
};

class AtomListMarkingTest : public AtomListTest {
 protected:
  // The test starts and finishes the marking itself: no stress.
  AtomListMarkingTest() {
    mode = gc::kGCModeIncremental;
    config.gcStressInterval = 0;
  }
};

TEST_F(AtomListMarkingTest, AtomsStoredWhileTheMarkerRunsSurviveGrowthAndMoves) {
  gc::GCScope scope(gc);
  void* roots[1] = {};
  gc::GCRoot root(gc, roots, sizeof roots);
  auto holder = new (gc) Holder(gc);
  roots[0] = holder;
  Atom first = atom();
  holder->atoms.atomListSplice(0, 1, 0, &first, 0);
  gc->startCollection();
  gc->drainWorkStack();
  ASSERT_TRUE(gc::GC::isMarked(holder));
  for (int i = 0; i < 300; ++i) {
    Atom a = atom();
    holder->atoms.atomListSplice(0, 1, 0, &a, 0);
  }
  for (int i = 0; i < 300; ++i) holder->atoms.atomListAppend(atom());
  gc->finishIncrementalMark(false);
  for (size_t i = 0; i < dead.size(); ++i) ASSERT_FALSE(dead[i]) << "object " << i;
  roots[0] = nullptr;
}

}  // namespace
}  // namespace velmora::test
