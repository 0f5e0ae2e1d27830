// The weak tables after a collection: a collected key is no longer
// reported and its pair is purged at the next growth; a collected value
// reads as undefined and takes its key with it; live referents read back
// as their own atoms (boxed doubles included).
#include <gtest/gtest.h>

#include "gc/roots/GCRoot.h"
#include "vm/core/strings/String.h"
#include "vm/core/objects/WeakHashtables.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

Atom intAtom(int32_t value) { return makeIntAtom(value); }

class WeakHashtablesTest : public CoreTest {
 protected:
  WeakHashtablesTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    CoreTest::SetUp();
    root = new gc::GCRoot(gc, roots, sizeof roots);
  }
  void TearDown() override {
    for (void*& r : roots) r = nullptr;
    delete root;
    CoreTest::TearDown();
  }
  // Keeps an object alive through a root (and a count, against the reap).
  Atom keep(Atom atom) {
    roots[kept++] = atomPtr(atom);
    if (atomIsCounted(atom)) gc::rcIncrement(atomPtr(atom));
    return atom;
  }
  // Live pairs whose weak column (key or value) lost its referent.
  static int deadPairs(const AtomHashtable& table, bool keys) {
    int dead = 0;
    for (uint32_t i = atomHashtableNextIndex(table, 0); i; i = atomHashtableNextIndex(table, i)) {
      const Atom word = keys ? atomHashtableKeyAt(table, i) : atomHashtableValueAt(table, i);
      dead += weakAtomReferent(word) == kUndefinedAtom;
    }
    return dead;
  }

  void* roots[8] = {};
  int kept = 1;  // roots[0] holds the table
  gc::GCRoot* root = nullptr;
};

TEST_F(WeakHashtablesTest, ACollectedKeyIsGoneAndPurgedAtTheNextGrowth) {
  auto* table = new (gc) WeakKeyHashtable(gc, 3);  // 8 words
  roots[0] = table;
  EXPECT_TRUE(table->hasWeakKeys());
  EXPECT_FALSE(table->hasWeakValues());
  const Atom live = keep(own("live")->asAtom());
  ASSERT_TRUE(table->add(live, intAtom(1)));
  ASSERT_TRUE(table->add(own("dropped")->asAtom(), intAtom(2)));
  const uint32_t first = atomHashtableNextIndex(table->table(), 0);
  EXPECT_EQ(atomKind(atomHashtableKeyAt(table->table(), first)), kDoubleType) << "stored in weak form";
  EXPECT_EQ(deadPairs(table->table(), true), 0);

  gc->collect(false);  // no stack scan: only the roots keep anything
  EXPECT_EQ(deadPairs(table->table(), true), 1) << "the dropped key reads as undefined";
  EXPECT_EQ(table->get(live), intAtom(1));
  EXPECT_TRUE(table->contains(live));

  ASSERT_TRUE(table->add(intAtom(3), intAtom(3)));  // integers are kept as they are
  EXPECT_EQ(table->table().count(), 3u);
  ASSERT_TRUE(table->add(intAtom(4), intAtom(4)));  // growth due: purge first, same size
  EXPECT_EQ(table->table().capacityWords(), 8u);
  EXPECT_EQ(table->table().count(), 3u);
  EXPECT_EQ(deadPairs(table->table(), true), 0);
  EXPECT_EQ(table->remove(live), intAtom(1));
  EXPECT_FALSE(table->contains(live));
}

TEST_F(WeakHashtablesTest, ACollectedValueReadsUndefinedAndRemovesItsKey) {
  auto* table = new (gc) WeakValueHashtable(gc, 8);  // 32 words
  roots[0] = table;
  EXPECT_TRUE(table->hasWeakValues());
  const Atom liveString = keep(own("live")->asAtom());
  const Atom liveDouble = keep(core->allocDouble(2.5));
  ASSERT_TRUE(table->add(intAtom(1), liveString));
  ASSERT_TRUE(table->add(intAtom(2), liveDouble));
  ASSERT_TRUE(table->add(intAtom(3), own("dropped")->asAtom()));
  ASSERT_TRUE(table->add(intAtom(4), core->allocDouble(7.5)));
  ASSERT_TRUE(table->add(intAtom(5), kTrueAtom));

  gc->collect(false);
  EXPECT_EQ(deadPairs(table->table(), false), 2);
  EXPECT_EQ(table->get(intAtom(1)), liveString);
  EXPECT_EQ(table->get(intAtom(2)), liveDouble) << "a boxed double comes back with its own tag";
  EXPECT_EQ(table->get(intAtom(5)), kTrueAtom);
  EXPECT_EQ(table->get(intAtom(3)), kUndefinedAtom);
  EXPECT_FALSE(table->contains(intAtom(3))) << "the read removed the key";
  EXPECT_TRUE(table->contains(intAtom(4))) << "not read yet";
  EXPECT_EQ(table->remove(intAtom(4)), kUndefinedAtom);
  EXPECT_EQ(table->remove(intAtom(1)), liveString);
  EXPECT_EQ(deadPairs(table->table(), false), 0);
}

}  // namespace
}  // namespace velmora::test
