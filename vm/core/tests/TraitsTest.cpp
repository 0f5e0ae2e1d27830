// Traits: the supertype display and secondary list with both caches, the
// representation groups, bindings rebuilt identically after a collection,
// the release of exactly the counted slots of an instance, and where the
// dynamic-property table goes.
#include <cstring>

#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/tests/TraitsFixture.h"

namespace velmora::test {
namespace {

using TraitsTest = TraitsTestBase;

// Fixture for the test that forces a collection; the other tests run on TraitsTestBase as it is.
class TraitsCollectionTest : public TraitsTestBase {
 protected:
  // The test framework runs the constructor before SetUp, so the mode is in place before the
  // runtime is brought up.
  TraitsCollectionTest() { mode = gc::kGCModeIncremental; }
};

TEST_F(TraitsTest, NineLevelHierarchyContinuesThroughTheSecondaryList) {
  const uint32_t iface = block.qname(publicNs, "I");
  const uint32_t ifaceRecord = block.instance(iface, 0, 0, {});
  // instance leaves out the trait count, so even an empty trait list needs its zero here.
  block.u30(0);
  const uint32_t impl = block.qname(publicNs, "Impl");
  const uint32_t implRecord = block.instance(impl, 0, 0, {iface});
  block.u30(0);
  finish();

  // Ten levels cover both sides of the limit: L0 to L7 are primary, while L8 and L9 are found
  // through the secondary list.
  Traits* chain[10];
  for (int i = 0; i < 10; ++i)
    chain[i] = type(("L" + std::to_string(i)).c_str(), kBuiltinOther, i ? chain[i - 1] : nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(chain[i]->isPrimary(), i < 8) << i;
  for (int i = 0; i < 10; ++i) {
    // All hundred pairs are asked, so each type is also checked against itself and against its own
    // subtypes.
    for (int j = 0; j < 10; ++j) EXPECT_EQ(chain[i]->isSubtypeOf(chain[j]), j <= i) << i << " " << j;
  }
  // Asked once more so that the cache check below rests on a known last hit; the loop ended by
  // comparing L9 with itself.
  EXPECT_TRUE(chain[9]->isSubtypeOf(chain[8]));
  EXPECT_EQ(chain[9]->secondaryCache(), chain[8]);

  Traits* i = declared(iface, ifaceRecord, nullptr, kTraitsInterface);
  Traits* c = declared(impl, implRecord, chain[0]);
  EXPECT_TRUE(c->flags() & Traits::kNewInterfaces);
  EXPECT_TRUE(c->isSubtypeOf(i));
  EXPECT_EQ(c->secondaryCache(), i);
  // The first pass fills the negative cache and the second asks with it already filled; both must
  // answer no.
  for (int repeat = 0; repeat < 2; ++repeat) {
    EXPECT_FALSE(chain[3]->isSubtypeOf(i));
    EXPECT_EQ(chain[3]->negativeCache(), i);
  }
  EXPECT_FALSE(i->isSubtypeOf(c));
}

TEST_F(TraitsTest, SameRepresentationFollowsTheMachineForm) {
  // The block has no records, but type creates its traits in the pool, so a pool must exist first.
  finish();
  Traits* object = type("Object", kBuiltinObject);
  Traits* voidT = type("void", kBuiltinVoid);
  Traits* intT = type("int", kBuiltinInt);
  Traits* number = type("Number", kBuiltinNumber);
  Traits* string = type("String", kBuiltinString);
  Traits* foo = type("Foo", kBuiltinOther);
  // The pairs describe groups: null (no type), Object and void share one form, String and Foo
  // share another, and int matches neither Number nor Foo.
  struct Case {
    Traits* a;
    Traits* b;
    bool same;
  } cases[] = {{nullptr, object, true}, {object, voidT, true},  {string, foo, true},
               {intT, intT, true},      {intT, number, false},  {intT, foo, false},
               {nullptr, foo, false},   {object, string, false}};
  for (const Case& c : cases) EXPECT_EQ(Traits::sameRepresentation(c.a, c.b), c.same);
}

TEST_F(TraitsCollectionTest, BindingsDroppedByACollectionAreRebuiltIdentically) {
  const uint32_t intName = block.qname(publicNs, "int");
  const uint32_t strName = block.qname(publicNs, "String");
  const uint32_t name = block.qname(publicNs, "C");
  const uint32_t a = block.qname(publicNs, "a"), b = block.qname(publicNs, "b");
  const uint32_t g = block.qname(publicNs, "g"), m = block.qname(publicNs, "m");
  const uint32_t record = block.instance(name, 0, 0, {});
  block.u30(4);
  block.slot(a, 0, strName);
  block.slot(b, 0, intName);
  block.method(g, kTraitGetter, false);
  block.method(m, kTraitMethod, false);
  finish();
  // The slot types are looked up by name, so both classes are registered before c is resolved.
  type("int", kBuiltinInt);
  type("String", kBuiltinString);
  Traits* c = declared(name, record, nullptr);
  c->resolveWithBases(toplevel);
  delete core->tbCache;  // only the weak reference holds the table now
  // Cleared so that nothing reaches the deleted cache through the core when the bindings are built
  // again.
  core->tbCache = nullptr;

  // Only numbers are copied out, so the snapshot stays comparable after the table itself is gone
  // and does not keep it alive.
  auto snapshot = [&] {
    std::vector<uint32_t> out;
    TraitsBindings* tb = c->getTraitsBindings();
    out.insert(out.end(), {tb->slotCount, tb->methodCount, tb->slotAreaSize, tb->bindings.capacity()});
    // The walk follows the table's internal order, so the comparison also covers where each entry
    // was placed, not just which entries exist. An index of 0 ends it.
    for (uint32_t i = tb->bindings.nextIndex(0); i; i = tb->bindings.nextIndex(i))
      out.push_back(tb->bindings.entryAt(i).value);
    // Offset and storage kind are packed into one number: offset 24 with kind 3 gives 195.
    for (uint32_t s = 0; s < tb->slotCount; ++s) out.push_back(tb->slotOffset(s) * 8 + tb->slotStorage(s));
    return out;
  };
  const std::vector<uint32_t> first = snapshot();
  gc->collect(false);  // no stack scan: only the roots keep anything
  // Without this check the second snapshot might read the same surviving table and prove nothing
  // about rebuilding.
  EXPECT_EQ(c->bindingsIfBuilt(), nullptr);
  EXPECT_EQ(snapshot(), first);
}

TEST_F(TraitsTest, ReleaseInstanceSlotsReleasesExactlyTheCountedSlots) {
  const char* types[] = {"int", "String", "Object", "Number", "Boolean", "Foo", "uint"};
  uint32_t typeNames[7];
  for (int i = 0; i < 7; ++i) typeNames[i] = block.qname(publicNs, types[i]);
  const uint32_t name = block.qname(publicNs, "C");
  uint32_t slotNames[8];
  for (int i = 0; i < 7; ++i) slotNames[i] = block.qname(publicNs, std::string("s") + types[i]);
  slotNames[7] = block.qname(publicNs, "any");
  const uint32_t record = block.instance(name, 0, 0, {});
  block.u30(8);
  // The eighth slot has type index 0, which makes it untyped (*).
  for (int i = 0; i < 8; ++i) block.slot(slotNames[i], 0, i < 7 ? typeNames[i] : 0);
  finish();
  // Same order as types above, since one index is used for both arrays.
  const uint8_t codes[] = {kBuiltinInt,     kBuiltinString, kBuiltinObject, kBuiltinNumber,
                           kBuiltinBoolean, kBuiltinOther,  kBuiltinUint};
  for (int i = 0; i < 7; ++i) type(types[i], codes[i]);
  Traits* c = declared(name, record, nullptr);
  c->resolveWithBases(toplevel);
  TraitsBindings* tb = c->getTraitsBindings();

  // Plain collector memory of the instance's size stands in for a script object, as
  // releaseInstanceSlots works from offsets alone.
  auto* object = static_cast<uint8_t*>(gc->alloc(c->totalSize(), gc::kGCContainsPointers | gc::kGCZero));
  hold(object);
  std::memset(object, 0xAB, c->totalSize());  // fixed part and scalars: must only be cleared
  std::vector<String*> held;
  for (uint32_t s = 0; s < tb->slotCount; ++s) {
    const uint32_t at = tb->slotOffset(s);
    // Slots that are not counted keep the 0xAB pattern, which is no valid pointer, so releasing
    // one of them by mistake would not go unnoticed.
    if (!slotStorageIsCounted(tb->slotStorage(s))) continue;
    String* str = hold(own("held"));
    // This is the slot's own reference, the one that the release must give back.
    gc::rcIncrement(str);
    held.push_back(str);
    // An atom slot holds the pointer with the string tag in its low bits, while the other counted
    // slots hold the bare pointer.
    const uintptr_t word = reinterpret_cast<uintptr_t>(str) |
                           (tb->slotStorage(s) == kSlotAtom ? uintptr_t(kStringType) : uintptr_t(0));
    std::memcpy(object + at, &word, sizeof word);
  }
  EXPECT_EQ(held.size(), 4u);  // String, Object, Foo and *
  c->releaseInstanceSlots(object, 8);
  // A slot that was passed over would leave its string one higher, and a slot released twice would
  // leave it lower.
  for (String* s : held) EXPECT_EQ(s->countWord() & 0xFF, 1u);
  // Clearing starts at the offset passed in, 8, and runs to the end of the object, scalars
  // included; the byte checked at 0 keeps its pattern.
  for (uint32_t b = 8; b < c->totalSize(); ++b) ASSERT_EQ(object[b], 0) << b;
  EXPECT_EQ(object[0], 0xAB);
}

// Where a dynamic-property table is placed: dynamic types and sealed
// subclasses of a dynamic class below the root keep one; a sealed direct
// subclass of the root and the XML types have none.
TEST_F(TraitsTest, DynamicTableIsPlacedByTheTypeAndItsBase) {
  const char* names[] = {"Root", "Open", "SealedBelowOpen", "SealedBelowRoot", "Xml", "XmlList"};
  uint32_t mn[6], record[6];
  for (int i = 0; i < 6; ++i) {
    mn[i] = block.qname(publicNs, names[i]);
    // The records name no super; the hierarchy comes only from the base passed to declared.
    record[i] = block.instance(mn[i], 0, 0, {});
    block.u30(0);
  }
  finish();
  Traits* root = declared(mn[0], record[0], nullptr);
  Traits* open = declared(mn[1], record[1], root);
  Traits* sealedBelowOpen = declared(mn[2], record[2], open);
  Traits* sealedBelowRoot = declared(mn[3], record[3], root);
  Traits* xml = declared(mn[4], record[4], root);
  Traits* xmlList = declared(mn[5], record[5], root);
  xml->builtinType = kBuiltinXML;
  xmlList->builtinType = kBuiltinXMLList;
  // Flags and builtin types are set before resolveWithBases, which uses them to decide where the
  // table goes.
  for (Traits* t : {root, open, xml, xmlList}) t->setFlag(Traits::kDynamic);
  const struct {
    Traits* type;
    bool table;
  } cases[] = {{root, true}, {open, true},    {sealedBelowOpen, true}, {sealedBelowRoot, false},
               {xml, false}, {xmlList, false}};
  // The cases list each base ahead of its subclasses, so a base is already resolved when a
  // subclass asks about its table.
  for (const auto& c : cases) {
    c.type->resolveWithBases(toplevel);
    EXPECT_EQ(c.type->hashTableOffset() != 0, c.table) << (&c - cases);
    // A table is the last part of the object, so the total size ends right after it. With no table
    // and no slots, the total is just the fixed part.
    const uint32_t end =
        c.table ? c.type->hashTableOffset() + uint32_t(sizeof(AtomHashtable)) : c.type->sizeofInstance();
    EXPECT_EQ(c.type->totalSize(), end);
  }
  EXPECT_FALSE(sealedBelowOpen->isDynamic()) << "table storage alone does not make it dynamic";
}

}  // namespace
}  // namespace velmora::test
