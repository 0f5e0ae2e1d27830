// Constant pools: lazy interned strings, multiname kinds, legal defaults and
// type resolution, on blocks written by the test.
#include "vm/abc/tests/AbcFixture.h"

#include <algorithm>
#include <cmath>

#include "gc/roots/GCRoot.h"

#include "vm/core/names/Multiname.h"

namespace velmora::test {
namespace {

using PoolObjectTest = AbcTest;

// A string table word starts as a position in the block and is replaced by the String on the first
// getString. The order of the checks matters, because the position can be seen only before that
// first call.
TEST_F(PoolObjectTest, StringsDecodeOnceInternAndStayAlive) {
  TestBlock block;
  const uint32_t a = block.string("alpha");
  // The same text is entered a second time, so that two pool indexes have to lead to one String
  // object.
  const uint32_t twin = block.string("alpha");
  const uint32_t known = block.string("length");
  // 200 does not fit in 7 bits: it is 1 * 128 + 72, so the u30 prefix is 0xC8 0x01. A reader that
  // took a single length byte would get both the length and the start of the characters wrong.
  const uint32_t wide = block.string(std::string(200, 'w'));  // a two-byte length prefix
  // Interned before the pool exists, so getString has to find this object instead of adding its
  // own.
  String* interned = core->internLatin1("length");
  PoolObject* pool = block.build(core);

  EXPECT_TRUE(PoolObject::StringRef::isPosition(pool->stringTableWord(a)));
  String* first = pool->getString(a);
  EXPECT_EQ(text(first), "alpha");
  EXPECT_TRUE(first->isInterned());
  EXPECT_TRUE(first->countWord() & gc::kRCSticky);
  // The same word that held a position above now holds the decoded String, which is how later
  // calls can skip the decoding.
  EXPECT_EQ(PoolObject::StringRef::string(pool->stringTableWord(a)), first);
  EXPECT_EQ(pool->getString(a), first);
  EXPECT_EQ(pool->getString(twin), first);
  EXPECT_EQ(pool->getString(known), interned);
  EXPECT_EQ(pool->getString(wide)->length(), 200);
}

// A pool whose collector collects.
class DyingPoolTest : public AbcTest {
 protected:
  // This body runs after AbcTest's own constructor and before GoogleTest calls SetUp, so only code
  // from SetUp on sees this mode.
  DyingPoolTest() { mode = gc::kGCModeFull; }
};

// A decoded string that outlives its pool gets its own characters as the
// pool dies (its block's bytes may go with it), and keeps them through later
// collections.
TEST_F(DyingPoolTest, StringsOutlivingTheirPoolGetTheirOwnCharacters) {
  TestBlock block;
  const uint32_t index = block.string("survivor");
  String* kept = nullptr;
  // The root covers the local variable itself, sizeof kept bytes at its address, so it can be
  // registered while kept is still null and holds whatever is stored there later.
  gc::GCRoot root(gc, &kept, sizeof kept);
  // The pool pointer is used only within this expression and not stored by the test; just the
  // string is rooted.
  kept = block.build(core)->getString(index);
  // This is the precondition of the test: a string that already owned its characters would pass
  // the checks below without the pool's death having done anything.
  ASSERT_TRUE(kept->isStatic()) << "its characters lie in the block";
  (void)PoolObject::create(core, nullptr, 0, 1);  // a pool without strings or bytes dies too

  gc->collect(false);
  EXPECT_FALSE(kept->isStatic());
  // Overwrites the bytes the string used to point into. Had it kept that pointer, the text would
  // now read "xxxxxxxx".
  std::fill(block.bytes.begin(), block.bytes.end(), uint8_t('x'));
  EXPECT_EQ(text(kept), "survivor");
  // Three rounds of 2000 allocations, each followed by a collection, give freed memory many
  // chances to be reused. If the string's new characters were not kept alive with it, they would
  // likely be overwritten here.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 2000; ++i) (void)newConstantString(core, "garbage that takes the freed room");
    gc->collect(false);
  }
  EXPECT_EQ(text(kept), "survivor");
}

// The last argument of create is a bit mask, and the core gathers the masks of its pools with a
// bitwise or.
TEST_F(PoolObjectTest, EachPoolAddsItsApiToTheVersionsInUse) {
  const uint32_t before = core->apiVersionsInUse();
  // Both bits must be clear at the start, or the checks below would hold even if create recorded
  // nothing.
  EXPECT_EQ(before & (1u << 3 | 1u << 5), 0u);
  (void)PoolObject::create(core, nullptr, 0, 1u << 3);
  EXPECT_EQ(core->apiVersionsInUse(), before | 1u << 3);
  (void)PoolObject::create(core, nullptr, 0, 1u << 5);
  (void)PoolObject::create(core, nullptr, 0, 1u << 3);
  // Bit 3 was given twice and must leave the mask as it was: 0x08 | 0x20 | 0x08 is 0x28, where a
  // sum would give 0x30.
  EXPECT_EQ(core->apiVersionsInUse(), before | 1u << 3 | 1u << 5);
}

TEST_F(PoolObjectTest, MultinameKinds) {
  TestBlock block;
  const uint32_t uri = block.string("pkg");
  const uint32_t ns = block.ns(kConstantPackageNamespace, uri);
  const uint32_t other = block.ns(kConstantPackageInternalNs, uri);
  const uint32_t set = block.nsSet({ns, other});
  const uint32_t local = block.string("x");
  // Serves the TypeName row below both as the generic name and as its type parameter.
  const uint32_t vector = block.name(kMultinameQName, {ns, block.string("Vector")});
  struct Case {
    uint32_t index;
    uint32_t flags;
    bool hasName;
    int nsForm;  // 0 none, 1 the namespace, 2 the set
  };
  // The flags follow a pattern: an A kind has its plain kind's flags plus 0x01, and an L kind adds
  // 0x08, as in RTQName 0x06, RTQNameA 0x07 and RTQNameL 0x0E. Rows 0, 7 and 11 are picked by
  // position after the loop, so a new row belongs at the end.
  const Case cases[] = {
      {block.name(kMultinameQName, {ns, local}), 0x02, true, 1},
      {block.name(kMultinameQName, {0, 0}), 0x02, false, 0},
      {block.name(kMultinameQNameA, {ns, local}), 0x03, true, 1},
      {block.name(kMultinameRTQName, {local}), 0x06, true, 0},
      {block.name(kMultinameRTQNameA, {local}), 0x07, true, 0},
      {block.name(kMultinameRTQNameL, {}), 0x0E, false, 0},
      {block.name(kMultinameRTQNameLA, {}), 0x0F, false, 0},
      {block.name(kMultinameMultiname, {local, set}), 0x10, true, 2},
      {block.name(kMultinameMultinameA, {local, set}), 0x11, true, 2},
      {block.name(kMultinameMultinameL, {set}), 0x18, false, 2},
      {block.name(kMultinameMultinameLA, {set}), 0x19, false, 2},
      {block.name(kMultinameTypeName, {vector, 1, vector}), 0x22, true, 1},
  };
  // The build has to follow the table, since its initializers are what add the names to the block.
  PoolObject* pool = block.build(core);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Multiname m;
    pool->parseMultiname(c.index, m);
    EXPECT_EQ(m.flags(), c.flags);
    EXPECT_EQ(m.name() != nullptr, c.hasName);
    // Both getters are checked for each row, so a name with one namespace must report no set and
    // the reverse. Comparing pointers shows that the pool's own objects are handed out, not
    // copies.
    EXPECT_EQ(m.namespaceOrNull(), c.nsForm == 1 ? pool->cpoolNs[ns] : nullptr);
    EXPECT_EQ(m.namespaceSet(), c.nsForm == 2 ? pool->cpoolNsSet[set] : nullptr);
  }
  // A TypeName takes its name from the QName it refers to, while its type parameter stays a
  // multiname index that is not yet resolved to a type.
  Multiname typeName;
  pool->parseMultiname(cases[11].index, typeName);
  EXPECT_EQ(text(typeName.name()), "Vector");
  EXPECT_EQ(typeName.typeParameter(), vector);

  Multiname q1, q2, q3, q4;
  EXPECT_TRUE(pool->resolveQNameAt(cases[0].index, q1, toplevel));
  // Row 7 has a namespace set and so is no QName. Without a toplevel the refusal is just a false
  // result; with one, the same index throws.
  EXPECT_FALSE(pool->resolveQNameAt(cases[7].index, q2, nullptr));
  EXPECT_EQ(thrown([&] { (void)pool->resolveQNameAt(cases[7].index, q3, toplevel); }),
            "VerifyError: Error #1033");
  // 99 lies far past the last name of this block, which gives a different error from a name of the
  // wrong kind.
  EXPECT_EQ(thrown([&] { (void)pool->resolveQNameAt(99, q4, toplevel); }), "VerifyError: Error #1032");
}

TEST_F(PoolObjectTest, LegalDefaults) {
  TestBlock block;
  const uint32_t big = block.integer(2147483647);
  const uint32_t small = block.integer(-5);
  const uint32_t bigU = block.uinteger(0x10000000);
  // 0.5 and 3.0 form a pair: as a default for int the first is refused and the second accepted,
  // because it has a whole value.
  const uint32_t half = block.number(0.5);
  const uint32_t three = block.number(3.0);
  const uint32_t str = block.string("s");
  const uint32_t ns = block.ns(kConstantNamespace, str);
  PoolObject* pool = block.build(core);
  // Indexed by the enum below, so the two lists must keep the same order. The null entry is the
  // untyped case.
  Traits* types[] = {nullptr,
                     makeTraits(pool, "Boolean", kBuiltinBoolean),
                     makeTraits(pool, "int", kBuiltinInt),
                     makeTraits(pool, "uint", kBuiltinUint),
                     makeTraits(pool, "Number", kBuiltinNumber),
                     makeTraits(pool, "String", kBuiltinString),
                     makeTraits(pool, "Namespace", kBuiltinNamespace),
                     makeTraits(pool, "Object", kBuiltinObject),
                     makeTraits(pool, "Foo", kBuiltinOther)};
  enum { kAny, kBool, kInt, kUint, kNum, kStr, kNs, kObj, kFoo };
  // Neither marker is ever compared with a result; the loop tests for them first. They must differ
  // from 0, which already means refused.
  constexpr Atom kNaN = ~Atom(0);    // stands for the core's NaN atom
  constexpr Atom kBoxed = ~Atom(1);  // a boxed double of the value
  struct Case {
    uint32_t index;
    uint8_t kind;
    int type;
    Atom expected;  // 0: refused
    const char* error;
  };
  // The first seven rows have index 0 and kind 0, meaning no value is given, so the type alone
  // decides: uint gives 0 and Number gives NaN. Among the refused rows, kind 2 is not accepted as
  // a constant kind, and index 9 is past the two integers added above.
  const Case cases[] = {
      {0, 0, kAny, kUndefinedAtom, ""},
      {0, 0, kBool, kFalseAtom, ""},
      {0, 0, kUint, makeIntAtom(0), ""},
      {0, 0, kNum, kNaN, ""},
      {0, 0, kStr, kNullStringAtom, ""},
      {0, 0, kNs, kNullNamespaceAtom, ""},
      {0, 0, kFoo, kNullObjectAtom, ""},
      {small, kConstantInt, kInt, makeIntAtom(-5), ""},
      {big, kConstantInt, kNum, kBoxed, ""},
      {bigU, kConstantUInt, kUint, kBoxed, ""},
      {three, kConstantDouble, kInt, kBoxed, ""},
      {1, kConstantTrue, kBool, kTrueAtom, ""},
      {1, kConstantNull, kObj, kNullObjectAtom, ""},
      {1, kConstantFalse, kObj, kFalseAtom, ""},
      {str, kConstantUtf8, kInt, 0, "VerifyError: Error #1102"},
      {half, kConstantDouble, kInt, 0, "VerifyError: Error #1102"},
      {small, kConstantInt, kUint, 0, "VerifyError: Error #1102"},
      {ns, kConstantNamespace, kStr, 0, "VerifyError: Error #1102"},
      {str, kConstantUtf8, kFoo, 0, "VerifyError: Error #1102"},
      {1, 2, kAny, 0, "VerifyError: Error #1107"},
      {9, kConstantInt, kInt, 0, "VerifyError: Error #1032"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Traits* type = types[c.type];
    // A refused default is asked for twice: without a toplevel the call returns undefined, and
    // with one it throws the listed error.
    if (!c.expected) {
      EXPECT_EQ(pool->getLegalDefaultValue(nullptr, c.index, c.kind, type), kUndefinedAtom);
      EXPECT_EQ(thrown([&] { pool->getLegalDefaultValue(toplevel, c.index, c.kind, type); }), c.error);
      continue;
    }
    const Atom value = pool->getLegalDefaultValue(toplevel, c.index, c.kind, type);
    // NaN is unequal to itself as a number, so the check is for the core's one NaN atom.
    if (c.expected == kNaN) {
      EXPECT_EQ(value, core->nanAtom());
    } else if (c.expected == kBoxed) {
      ASSERT_TRUE(atomIsDouble(value));
      // Equal atoms mean the same boxed double, so the second call must not allocate another.
      EXPECT_EQ(pool->getLegalDefaultValue(toplevel, c.index, c.kind, type), value);  // made once
    } else {
      EXPECT_EQ(value, c.expected);
    }
  }
  // A null type accepts the constant as it is, and 2147483647 is exactly representable as a
  // double, so the comparison needs no tolerance.
  EXPECT_EQ(atomDoubleValue(pool->getLegalDefaultValue(nullptr, big, kConstantInt, nullptr)), 2147483647.0);
}

TEST_F(PoolObjectTest, TypeResolution) {
  TestBlock block;
  const uint32_t pub = block.ns(kConstantPackageNamespace, 0);
  const uint32_t vecUri = block.string("__AS3__.vec");
  const uint32_t vecNs = block.ns(kConstantPackageNamespace, vecUri);
  const uint32_t a = block.ns(kConstantPackageNamespace, block.string("a"));
  const uint32_t b = block.ns(kConstantPackageNamespace, block.string("b"));
  // Holds both namespaces in which a class named Twice is registered below, which makes that name
  // ambiguous.
  const uint32_t both = block.nsSet({a, b});
  const uint32_t foo = block.qname(pub, "Foo");
  const uint32_t missing = block.qname(pub, "Missing");
  const uint32_t voidName = block.qname(pub, "void");
  const uint32_t intName = block.qname(pub, "int");
  const uint32_t vector = block.name(kMultinameQName, {vecNs, block.string("Vector")});
  const uint32_t vecInt = block.name(kMultinameTypeName, {vector, 1, intName});
  const uint32_t vecFoo = block.name(kMultinameTypeName, {vector, 1, foo});
  const uint32_t twice = block.name(kMultinameMultiname, {block.string("Twice"), both});
  PoolObject* pool = block.build(core);
  Traits** builtin = core->builtinTraits().traits;
  Traits* fooT = makeTraits(pool, "Foo", kBuiltinOther);
  Traits* intT = makeTraits(pool, "int", kBuiltinInt);
  // The test fills the core's table of builtin types itself, because resolving void and the Vector
  // types is checked against these entries.
  builtin[kBuiltinVoid] = makeTraits(pool, "void", kBuiltinVoid);
  builtin[kBuiltinVector] = makeTraits(pool, "Vector", kBuiltinVector, kTraitsInstance, pool->cpoolNs[vecNs]);
  builtin[kBuiltinVectorObject] = makeTraits(pool, "Vector.<*>", kBuiltinVectorObject);
  builtin[kBuiltinVectorInt] = makeTraits(pool, "Vector.<int>", kBuiltinVectorInt);
  Traits* inA = makeTraits(pool, "Twice", kBuiltinOther, kTraitsInstance, pool->cpoolNs[a]);
  Traits* inB = makeTraits(pool, "Twice", kBuiltinOther, kTraitsInstance, pool->cpoolNs[b]);
  // Named lookup finds only what is added here. The two Vector specializations are deliberately
  // left out of it, so Vector.<int> has to come from the builtin table.
  pool->addNamedClass(fooT->name(), fooT->ns(), fooT);
  pool->addNamedClass(intT->name(), intT->ns(), intT);
  pool->addNamedClass(builtin[kBuiltinVoid]->name(), builtin[kBuiltinVoid]->ns(), builtin[kBuiltinVoid]);
  pool->addNamedClass(builtin[kBuiltinVector]->name(), builtin[kBuiltinVector]->ns(),
                      builtin[kBuiltinVector]);
  pool->addNamedClass(inA->name(), inA->ns(), inA);
  pool->addNamedClass(inB->name(), inB->ns(), inB);

  // Index 0 stands for the untyped case: a null result here is an answer, not a failure.
  EXPECT_EQ(pool->resolveTypeName(0, toplevel, false), nullptr);
  EXPECT_EQ(pool->resolveTypeName(foo, toplevel, false), fooT);
  // The last argument says whether void is allowed; the same name without it throws.
  EXPECT_EQ(pool->resolveTypeName(voidName, toplevel, true), builtin[kBuiltinVoid]);
  EXPECT_EQ(thrown([&] { pool->resolveTypeName(voidName, toplevel, false); }), "VerifyError: Error #1022");
  EXPECT_EQ(pool->resolveTypeName(vecInt, toplevel, false), builtin[kBuiltinVectorInt]);
  // No ready type exists for Foo as the parameter, so one is made, named after its parameter and
  // placed in Vector's namespace. Asking again must return the same object, since types are
  // compared by pointer here.
  Traits* made = pool->resolveTypeName(vecFoo, toplevel, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(text(made->name()), "Vector.<Foo>");
  EXPECT_EQ(made->ns(), pool->cpoolNs[vecNs]);
  EXPECT_EQ(pool->resolveTypeName(vecFoo, toplevel, false), made);
  Multiname twiceName;
  pool->parseMultiname(twice, twiceName);
  // Without a toplevel an ambiguous name yields the match in a, which comes first both in the set
  // and in the order of registration; with one it throws.
  EXPECT_EQ(pool->getTraits(twiceName, nullptr), inA);
  EXPECT_EQ(thrown([&] { pool->getTraits(twiceName, toplevel); }), "ReferenceError: Error #1008");

  EXPECT_EQ(thrown([&] { pool->resolveTypeName(missing, toplevel, false); }), "VerifyError: Error #1014");
  EXPECT_EQ(thrown([&] { pool->resolveTypeName(99, toplevel, false); }), "VerifyError: Error #1032");
  EXPECT_EQ(pool->resolveTypeName(missing, nullptr, false), nullptr);
  // The whole console output is compared, so the two lookups of Missing may leave only one message
  // between them.
  EXPECT_EQ(console.out, "class not found: Missing index=" + std::to_string(missing) + "\n");
}

}  // namespace
}  // namespace velmora::test
