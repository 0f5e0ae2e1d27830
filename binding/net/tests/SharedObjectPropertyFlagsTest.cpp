// The shared object's property change flags on a player core, with the
// table owned by a double of the shared object: the words setDirty and the
// remote writer leave, removal by 0, the file byte of local and remote
// objects, the words' storage as number atoms (which survive collections),
// and setDirty's argument errors.
#include "binding/net/SharedObjectPropertyFlags.h"

#include <gtest/gtest.h>

#include "binding/events/tests/EventFixture.h"
#include "vm/core/objects/AtomHashtable.h"

namespace velmora {
namespace {

// The shared object's part that owns the table.
struct FlagOwner final : SharedObjectFlagOwner {
  HeapHashtable* propertyFlags() const override { return table; }
  AvmCore* core() const override { return avm; }
  HeapHashtable* table = nullptr;
  AvmCore* avm = nullptr;
};

// Each test calls made() first, inside run(), because flags() and dirty() work on the table it
// creates.
class SharedObjectPropertyFlagsTest : public test::EventTest {
 protected:
  void made() {
    owner.avm = core;
    owner.table = new (gc) HeapHashtable(gc, 4);
    // The fixture is not itself a collected object, so the root covers the owner's table field.
    // Without it a collection could free the table while the tests still use it.
    keep.emplace(gc, &owner.table, sizeof owner.table);
  }
  uint32_t flags(const char* name) { return getPropertyFlags(owner, str(name)); }
  void dirty(const char* name) { setPropertyDirty(top, owner, str(name), true); }

  FlagOwner owner;
  HeapHashtable*& table = owner.table;
  // Declared after owner, so it is destroyed first and the root goes before the field it covers.
  std::optional<gc::GCRoot> keep;
};

TEST_F(SharedObjectPropertyFlagsTest, TheWordsOfSetDirtyAndTheRemoteWriter) {
  run([&] {
    made();
    EXPECT_EQ(flags("score"), 0u) << "no entry";
    dirty("score");
    dirty("score");
    EXPECT_EQ(flags("score"), 1u) << "setDirty twice";
    setPropertyFlags(owner, str("level"), kPropertySent);
    // The dirty bit is merged into the stored word, not written over it: 2 | 1 = 3.
    dirty("level");
    EXPECT_EQ(flags("level"), 3u) << "setDirty after the remote writer stored 2";
    setPropertyFlags(owner, str("level"), 0);
    EXPECT_EQ(flags("level"), 0u);
    // flags() also reads 0 for a missing entry, so only a look into the table tells a removed
    // entry from a stored 0.
    EXPECT_FALSE(table->contains(str("level")->asAtom())) << "0 removes the entry";
    setPropertyFlags(owner, str("never"), 0);
    EXPECT_FALSE(table->contains(str("never")->asAtom()));
    EXPECT_EQ(flags("score"), 1u) << "removals leave other entries";
  });
}

TEST_F(SharedObjectPropertyFlagsTest, WordsAreNumberAtomsThatSurviveCollections) {
  run([&] {
    made();
    // The last two words have bit 31 set. A pass through a signed integer would turn 0xFFFFFFFF
    // into -1, and the read-back below would show it.
    const uint32_t words[] = {1, 3, 0x0FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t word : words) {
      const std::string name = "p" + std::to_string(word);
      setPropertyFlags(owner, str(name.c_str()), word);
      const Atom stored = table->get(str(name.c_str())->asAtom());
      // Above 0x0FFFFFFF either number kind is accepted; only the value read back has to match.
      EXPECT_TRUE(atomKind(stored) == kIntegerType || atomKind(stored) == kDoubleType) << word;
      if (word <= 0x0FFFFFFFu) {
        EXPECT_EQ(atomKind(stored), kIntegerType) << "an integer atom: " << word;
      }
    }
    gc->collect(true);
    gc->collect(true);
    for (uint32_t word : words) EXPECT_EQ(flags(("p" + std::to_string(word)).c_str()), word);
  });
}

TEST_F(SharedObjectPropertyFlagsTest, TheFileByte) {
  run([&] {
    made();
    setPropertyFlags(owner, str("a"), 3);
    // 0x1FE tells a mask from a clamp: 0x1FE & 0xFF is 0xFE, while clamping would give 0xFF.
    setPropertyFlags(owner, str("b"), 0x1FE);
    EXPECT_EQ(propertyFlagForFile(true, owner, str("a")), 0) << "a local object writes 0";
    EXPECT_EQ(propertyFlagForFile(false, owner, str("a")), 3);
    EXPECT_EQ(propertyFlagForFile(false, owner, str("b")), 0xFE) << "the low 8 bits";
    EXPECT_EQ(propertyFlagForFile(false, owner, str("none")), 0);
  });
}

TEST_F(SharedObjectPropertyFlagsTest, SetDirtyChecksItsArgumentAndInternsTheName) {
  run([&] {
    made();
    EXPECT_EQ(error([&] { setPropertyDirty(top, owner, nullptr, true); }).substr(0, 14), "TypeError 2007");
    EXPECT_EQ(error([&] { setPropertyDirty(top, owner, str("x"), false); }).substr(0, 10), "Error 2159");
    EXPECT_EQ(flags("x"), 0u) << "an invalid object records nothing";
    // This local hides the fixture's made() for the rest of the lambda. flags() looks up a
    // different string object with the same text, so the entry is found only if setPropertyDirty
    // used the interned name as its key.
    String* made = core->newStringFromUtf8Z("fresh");  // not interned
    setPropertyDirty(top, owner, made, true);
    EXPECT_EQ(flags("fresh"), 1u);
  });
}

}  // namespace
}  // namespace velmora
