// Dictionary instances made with `new` on a player core, their table built
// by the native init step the compiled constructor calls. Shows that
// object keys are kept by identity (apart from each other and from string
// keys of the same text), that deleting an absent key answers true, and
// that a weak key no longer referenced vanishes from enumeration after a
// forced collection while a strong dictionary keeps its key.
#include "binding/utils/DictionaryClasses.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/WeakHashtables.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {
namespace {

namespace p = abc::player;

class DictionaryTest : public test::PlayerCoreTest {
 protected:
  void TearDown() override {
    inCore([&] {
      for (void*& r : m_roots) {
        if (r) gc::rcDecrement(r);
        r = nullptr;
      }
      m_root.reset();
    });
    test::PlayerCoreTest::TearDown();
  }

  // `new Dictionary(weakKeys)`: the compiled constructor builds the table.
  DictionaryObject* dictionary(bool weakKeys) {
    ClassClosure* type = top->getClassById(p::cls::Dictionary);
    Atom argv[2] = {type->asAtom(), weakKeys ? kTrueAtom : kFalseAtom};
    return static_cast<DictionaryObject*>(
        keep(static_cast<ScriptObject*>(atomPtr(type->construct(1, argv)))));
  }
  ScriptObject* plainObject() { return top->constructWithSignature(top->objectClass()); }
  // Held through a root and a count, so only what the test drops is freed.
  ScriptObject* keep(ScriptObject* object) {
    if (!m_root) m_root = std::make_unique<gc::GCRoot>(core->gc(), m_roots, sizeof m_roots);
    m_roots[m_kept++] = object;
    gc::rcIncrement(object);
    return object;
  }
  // The keys a for-in loop visits, in order.
  static std::vector<Atom> keys(ScriptObject* d) {
    std::vector<Atom> out;
    for (int32_t i = d->nextNameIndex(0); i; i = d->nextNameIndex(i)) out.push_back(d->nextName(i));
    return out;
  }

  // Stored pairs whose weak key lost its object.
  static int deadKeys(DictionaryObject* d) {
    const AtomHashtable& table = d->table()->table();
    int dead = 0;
    for (uint32_t i = atomHashtableNextIndex(table, 0); i; i = atomHashtableNextIndex(table, i)) {
      dead += weakAtomReferent(atomHashtableKeyAt(table, i)) == kUndefinedAtom;
    }
    return dead;
  }

 private:
  void* m_roots[8] = {};
  int m_kept = 0;
  std::unique_ptr<gc::GCRoot> m_root;
};

TEST_F(DictionaryTest, ObjectKeysAreKeptByIdentityBesideStringKeys) {
  for (const bool weak : {false, true}) {
    SCOPED_TRACE(weak ? "weak keys" : "strong keys");
    run([&] {
      DictionaryObject* d = dictionary(weak);
      ASSERT_NE(d->table(), nullptr);
      EXPECT_EQ(d->table()->hasWeakKeys(), weak);
      const Atom a = keep(plainObject())->asAtom();
      const Atom b = keep(plainObject())->asAtom();
      const Atom text = str("[object Object]")->asAtom();  // the string form of both
      d->setAtomProperty(a, makeIntAtom(1));
      d->setAtomProperty(b, makeIntAtom(2));
      d->setAtomProperty(text, makeIntAtom(3));
      EXPECT_EQ(d->getAtomProperty(a), makeIntAtom(1));
      EXPECT_EQ(d->getAtomProperty(b), makeIntAtom(2));
      EXPECT_EQ(d->getAtomProperty(text), makeIntAtom(3));
      EXPECT_TRUE(d->hasAtomProperty(a));
      const std::vector<Atom> found = keys(d);
      EXPECT_EQ(std::set<Atom>(found.begin(), found.end()), (std::set<Atom>{a, b, text}));
      EXPECT_EQ(found.size(), 3u);

      EXPECT_TRUE(d->deleteAtomProperty(a));
      EXPECT_FALSE(d->hasAtomProperty(a));
      EXPECT_EQ(d->getAtomProperty(a), kUndefinedAtom);
      EXPECT_TRUE(d->deleteAtomProperty(a)) << "deleting an absent key";
      EXPECT_EQ(d->getAtomProperty(b), makeIntAtom(2));
      EXPECT_EQ(d->getAtomProperty(text), makeIntAtom(3));
      EXPECT_EQ(keys(d).size(), 2u);
    });
  }
}

TEST_F(DictionaryTest, AWeakKeyNoLongerReferencedLeavesEnumerationAfterACollection) {
  // The unreferenced keys live until the collection the case makes: no stress.
  gc->setStressInterval(0);
  DictionaryObject *weak = nullptr, *strong = nullptr;
  Atom kept = 0;
  run([&] {
    weak = dictionary(true);
    strong = dictionary(false);
    kept = keep(plainObject())->asAtom();
    weak->setAtomProperty(kept, makeIntAtom(1));
    for (int i = 0; i < 3; ++i) weak->setAtomProperty(plainObject()->asAtom(), makeIntAtom(10 + i));
    strong->setAtomProperty(plainObject()->asAtom(), makeIntAtom(2));
    weak->setAtomProperty(str("name")->asAtom(), makeIntAtom(3));
    EXPECT_EQ(keys(weak).size(), 5u);
  });
  inCore([&] { core->gc()->collect(false); });  // no stack scan: only the roots keep anything
  run([&] {
    EXPECT_EQ(deadKeys(weak), 3) << "dead entries wait for enumeration";
    const std::vector<Atom> found = keys(weak);
    EXPECT_EQ(std::set<Atom>(found.begin(), found.end()), (std::set<Atom>{kept, str("name")->asAtom()}))
        << "never undefined for a collected key";
    EXPECT_EQ(deadKeys(weak), 0) << "the walk cleared the dead entries";
    EXPECT_EQ(weak->getAtomProperty(kept), makeIntAtom(1));
    ASSERT_EQ(keys(strong).size(), 1u);
    EXPECT_EQ(strong->nextValue(strong->nextNameIndex(0)), makeIntAtom(2));
    EXPECT_TRUE(atomIsObject(keys(strong)[0]));
  });
}

}  // namespace
}  // namespace velmora
