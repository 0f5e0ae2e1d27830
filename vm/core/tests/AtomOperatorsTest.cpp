// The untyped operators on a table of atom pairs (null and undefined, NaN,
// string-number conversion, string versus numeric ordering, integer
// overflow into doubles, concatenation), conversion of objects through
// their primitive, and the type test with its caches for interfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vm/abc/AbcParser.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/ResolvedClass.h"
#include "vm/core/tests/TraitsFixture.h"

namespace velmora::test {
namespace {

// The kind and value of an atom as text: "int:2", "double:1.5", "str:ab".
std::string describe(Atom a) {
  // The three constants are matched as whole atoms before the kind tests run, and an atom that no
  // test accepts comes out as "other", so a row whose operator yields an unexpected kind fails
  // with readable text.
  if (a == kTrueAtom) return "true";
  if (a == kFalseAtom) return "false";
  if (a == kUndefinedAtom) return "undefined";
  if (atomIsInteger(a)) return "int:" + std::to_string(atomIntValue(a));
  if (atomIsDouble(a)) {
    char text[32];
    // Seventeen significant digits tell two different doubles apart, and a whole value prints
    // without a fraction: 268435456.0 gives "double:268435456". The buffer fits the longest result
    // exactly: 7 characters of prefix, up to 24 for the number (sign, digit, point, 16 digits,
    // "e-308") and the terminator make 32.
    std::snprintf(text, sizeof text, "double:%.17g", atomDoubleValue(a));
    return text;
  }
  if (atomIsString(a)) {
    std::string out = "str:";
    // Each UTF-16 unit is narrowed to one char, which keeps the ASCII text of the tables intact
    // but would drop the high byte of a wider unit.
    for (char16_t u : unitsOf(static_cast<String*>(atomPtr(a)))) out.push_back(char(u));
    return out;
  }
  return "other";
}

// An object whose conversions to a primitive give its first slot.
class Primitive : public ScriptObject {
 public:
  using ScriptObject::ScriptObject;
  // Both conversions read the same slot, so for this class a result does not depend on whether the
  // operator asked for the number or for the text.
  Atom defaultValueViaValueOf() override { return getSlotAtom(0); }
  Atom defaultValueViaToString() override { return getSlotAtom(0); }
};

// A Date-like object: its number is 2, its text its first slot.
class DatedPrimitive : public Primitive {
 public:
  using Primitive::Primitive;
  // The number differs from the slot's text so that a result shows which conversion ran: with "D"
  // in the slot, date + 1 gives "D1" by the text, while date < 3 compares 2 by the number.
  Atom defaultValueViaValueOf() override { return makeIntAtom(2); }
};

// A test with classes works in a fixed order: set valueName, append the records to the block, call
// finish(), resolve the traits, and then build objects from them.
class AtomOperatorsTest : public TraitsTestBase {
 protected:
  Atom str(const char* text) { return core->internLatin1(text)->asAtom(); }
  // Uses allocDouble because doubleToAtom turns 3.0 into an integer atom, and the 3 == 3.0 rows
  // would then compare two integers.
  Atom dbl(double d) { return core->allocDouble(d); }
  // An instance record with the one untyped slot that Primitive reads.
  uint32_t record(uint32_t name, const std::vector<uint32_t>& interfaces = {}) {
    // The trait count and the slot are appended straight after the instance, so nothing else may
    // be written to the block in between. The instance's own position is what the caller later
    // passes on to resolve the class.
    const uint32_t at = block.instance(name, 0, 0, interfaces);
    block.u30(1);
    block.slot(valueName, 0, 0);
    return at;
  }
  template <class Kind = Primitive>
  Atom object(Traits* t, Atom value) {
    VTable* vt = hold(VTable::create(gc, t, nullptr, toplevel));
    // The slots live behind the C++ object, so the allocation is enlarged by what the traits'
    // total size exceeds it by. Subtracting sizeof(Primitive) is right for DatedPrimitive too, as
    // that adds no fields; a Kind with fields of its own would need its own size here.
    auto* o = new (gc, t->totalSize() - sizeof(Primitive)) Kind(vt, nullptr);
    // The case tables keep the object as a bare Atom, which counts nothing, so the object gets a
    // count of its own here.
    gc::rcIncrement(o);
    hold(o)->coerceAndSetSlotAtom(0, value);
    return o->asAtom();
  }
  // Must be set before record(), which names the slot with it. OperatorTable builds no record and
  // leaves it at zero.
  uint32_t valueName = 0;
};

using Operator = Atom (*)(AvmCore*, Atom, Atom);

TEST_F(AtomOperatorsTest, OperatorTable) {
  finish();
  const Atom nan = dbl(std::nan(""));
  // Prefix, URI and kind are equal in both namespaces, so they differ in identity alone: == finds
  // them equal by URI and === does not.
  auto* ns1 = new (gc) Namespace(str("p"), core->internLatin1("urn:a"), kPublicNamespace);
  auto* ns2 = new (gc) Namespace(str("p"), core->internLatin1("urn:a"), kPublicNamespace);
  hold(ns1);
  hold(ns2);
  struct Case {
    const char* name;
    Operator op;
    Atom left, right;
    const char* expected;
  };
  // The operators share one signature, so a row can hold whichever it needs. Less-than returns an
  // atom and not a bool because it has a third answer: 1 < NaN is undefined.
  const Operator eq = atomEquals, seq = atomStrictEquals, lt = atomCompareLess, add = atomAdd;
  // Ordering is by text only when both sides are strings: '10' < '9' holds because '1' sorts
  // before '9', while 10 < '9' compares 10 with 9 and fails. Sums are normalised both ways:
  // 268435455 + 1 leaves the integer atom range and becomes a double, and 1.5 + 1.5 comes back as
  // the integer 3.
  const std::vector<Case> cases = {
      {"null == undefined", eq, kNullObjectAtom, kUndefinedAtom, "true"},
      {"null === undefined", seq, kNullObjectAtom, kUndefinedAtom, "false"},
      {"null string === null object", seq, kNullStringAtom, kNullObjectAtom, "true"},
      {"NaN == NaN", eq, nan, nan, "false"},
      {"NaN === NaN", seq, nan, nan, "false"},
      {"0 === -0", seq, makeIntAtom(0), dbl(-0.0), "true"},
      {"'1' == 1", eq, str("1"), makeIntAtom(1), "true"},
      {"'1' === 1", seq, str("1"), makeIntAtom(1), "false"},
      {"true == 1", eq, kTrueAtom, makeIntAtom(1), "true"},
      {"true == '1'", eq, kTrueAtom, str("1"), "true"},
      {"'abc' == NaN", eq, str("abc"), nan, "false"},
      {"3 == 3.0", eq, makeIntAtom(3), dbl(3), "true"},
      {"3 === 3.0", seq, makeIntAtom(3), dbl(3), "true"},
      {"namespaces == by uri", eq, ns1->asAtom(), ns2->asAtom(), "true"},
      {"namespaces === by identity", seq, ns1->asAtom(), ns2->asAtom(), "false"},
      {"'a' < 'b'", lt, str("a"), str("b"), "true"},
      {"'a' < 'ab'", lt, str("a"), str("ab"), "true"},
      {"'ab' < 'a'", lt, str("ab"), str("a"), "false"},
      {"'10' < '9'", lt, str("10"), str("9"), "true"},
      {"10 < '9'", lt, makeIntAtom(10), str("9"), "false"},
      {"-5 < 3", lt, makeIntAtom(-5), makeIntAtom(3), "true"},
      {"1 < NaN", lt, makeIntAtom(1), nan, "undefined"},
      {"268435455 + 1", add, makeIntAtom(kIntAtomMax), makeIntAtom(1), "double:268435456"},
      {"-268435456 + -1", add, makeIntAtom(kIntAtomMin), makeIntAtom(-1), "double:-268435457"},
      {"268435455 + -1", add, makeIntAtom(kIntAtomMax), makeIntAtom(-1), "int:268435454"},
      {"1.5 + 1.5", add, dbl(1.5), dbl(1.5), "int:3"},
      {"'a' + null", add, str("a"), kNullObjectAtom, "str:anull"},
      {"1 + '2'", add, makeIntAtom(1), str("2"), "str:12"},
      {"'' + 2", add, str(""), makeIntAtom(2), "str:2"},
      {"1 + true", add, makeIntAtom(1), kTrueAtom, "int:2"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.op(core, c.left, c.right)), c.expected) << c.name;
}

TEST_F(AtomOperatorsTest, ObjectsConvertThroughTheirPrimitive) {
  // Comes before both record() calls, since each of them gives its slot this name.
  valueName = block.qname(publicNs, "v");
  const uint32_t name = block.qname(publicNs, "Box");
  const uint32_t at = record(name);
  const uint32_t stampName = block.qname(publicNs, "Stamp");
  const uint32_t stampAt = record(stampName);
  finish();
  Traits* box = hold(resolvedClass(pool, toplevel, name, at, nullptr, false));
  Traits* stamp = hold(resolvedClass(pool, toplevel, stampName, stampAt, nullptr, false));
  // This mark makes addition treat the object as a date. ECMAScript addition asks a date for its
  // text and other objects for their number first, so without it date + 1 would add 2 and 1
  // instead of giving "D1".
  stamp->builtinType = kBuiltinDate;
  const Atom two = object(box, makeIntAtom(2));
  const Atom text = object(box, str("x"));
  const Atom date = object<DatedPrimitive>(stamp, str("D"));
  // Loose equality converts an object only against a primitive: box(2) == 2 holds through the
  // slot, while two boxes that both contain 2 stay unequal because objects compare by identity.
  // Strict equality converts neither side, so box(2) === 2 is false.
  struct Case {
    const char* name;
    Operator op;
    Atom left, right;
    const char* expected;
  } cases[] = {
      {"box(2) == 2", atomEquals, two, makeIntAtom(2), "true"},
      {"'2' == box(2)", atomEquals, str("2"), two, "true"},
      {"box(2) === 2", atomStrictEquals, two, makeIntAtom(2), "false"},
      {"box(2) == box(2) only by identity", atomEquals, two, object(box, makeIntAtom(2)), "false"},
      {"box(2) == null", atomEquals, two, kNullObjectAtom, "false"},
      {"1 < box(2)", atomCompareLess, makeIntAtom(1), two, "true"},
      {"box(2) + 1", atomAdd, two, makeIntAtom(1), "int:3"},
      {"box('x') + 1", atomAdd, text, makeIntAtom(1), "str:x1"},
      {"date + 1 concatenates its text", atomAdd, date, makeIntAtom(1), "str:D1"},
      {"1 + date", atomAdd, makeIntAtom(1), date, "str:1D"},
      {"date < 3 by its number", atomCompareLess, date, makeIntAtom(3), "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.op(core, c.left, c.right)), c.expected) << c.name;
}

TEST_F(AtomOperatorsTest, TypeTestTableAndInterfaceCaches) {
  const uint32_t iName = block.qname(publicNs, "I");
  const uint32_t iRecord = block.instance(iName, 0, 0, {});
  // A trait count of zero ends the record; the interface has no members. The same goes for J
  // below.
  block.u30(0);
  const uint32_t jName = block.qname(publicNs, "J");
  const uint32_t jRecord = block.instance(jName, 0, 0, {});
  block.u30(0);
  valueName = block.qname(publicNs, "v");
  const uint32_t implName = block.qname(publicNs, "Impl");
  const uint32_t implRecord = record(implName, {iName});
  finish();
  Traits* intT = type("int", kBuiltinInt);
  Traits* uintT = type("uint", kBuiltinUint);
  Traits* numberT = type("Number", kBuiltinNumber);
  Traits* stringT = type("String", kBuiltinString);
  Traits* booleanT = type("Boolean", kBuiltinBoolean);
  Traits* objectT = type("Object", kBuiltinObject);
  Traits* voidT = type("void", kBuiltinVoid);
  Traits* i = declared(iName, iRecord, nullptr, kTraitsInterface);
  Traits* j = declared(jName, jRecord, nullptr, kTraitsInterface);
  Traits* impl = hold(resolvedClass(pool, toplevel, implName, implRecord, nullptr, false));
  // The slot's content plays no part in a type test, so undefined will do.
  const Atom o = object(impl, kUndefinedAtom);
  // A number is tested by its value and not by its atom kind: 4294967295.0 is a double atom yet a
  // uint, being 2^32 - 1, and the next whole number is not. A null type pointer stands for the
  // type *, which accepts null, while Object does not.
  struct Case {
    const char* name;
    Atom atom;
    Traits* type;
    bool expected;
  } cases[] = {
      {"-1 is uint", makeIntAtom(-1), uintT, false},
      {"5 is uint", makeIntAtom(5), uintT, true},
      {"5 is int", makeIntAtom(5), intT, true},
      {"5 is Number", makeIntAtom(5), numberT, true},
      {"4294967295.0 is uint", dbl(4294967295.0), uintT, true},
      {"4294967296.0 is uint", dbl(4294967296.0), uintT, false},
      {"-1.0 is int", dbl(-1), intT, true},
      {"2.5 is int", dbl(2.5), intT, false},
      {"NaN is int", dbl(std::nan("")), intT, false},
      {"null is *", kNullObjectAtom, nullptr, true},
      {"null is Object", kNullObjectAtom, objectT, false},
      {"undefined is void", kUndefinedAtom, voidT, true},
      {"string is Object", str("s"), objectT, true},
      {"string is Number", str("1"), numberT, false},
      {"true is Boolean", kTrueAtom, booleanT, true},
      {"object is Object", o, objectT, true},
      {"object is its class", o, impl, true},
      {"object is String", o, stringT, false},
  };
  for (const Case& c : cases) EXPECT_EQ(atomIsType(c.atom, c.type), c.expected) << c.name;

  // Interfaces: the answer is cached in the object's traits, and a repeat
  // is answered from that cache.
  for (int repeat = 0; repeat < 2; ++repeat) {
    // The object's vtable was made from impl, so impl is where the answers are stored. Hits and
    // misses have separate fields: the miss for J goes to negativeCache. The second round asks the
    // same questions with both fields already filled.
    EXPECT_TRUE(atomIsType(o, i));
    EXPECT_EQ(impl->secondaryCache(), i);
    EXPECT_FALSE(atomIsType(o, j));
    EXPECT_EQ(impl->negativeCache(), j);
  }
}

}  // namespace
}  // namespace velmora::test
