// The coercion and type-test helpers: coercion through a type cell (null
// and undefined first, the tag shortcut, Toplevel::coerceAtom for the
// rest, 1034 for an empty cell), the QName form, `is` with its 1009 and 1041
// class checks, and the pointer and atom forms of `as` with their typed
// nulls; type application with an atom result.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/convention/AotTypeSignature.h"
#include "vm/abc/aot/tests/AotOperatorFixture.h"

namespace velmora::test {
namespace {

// Gives pointer results the same type as atom results, so both kinds fit one expected field in the
// case tables.
uintptr_t word(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// One row of a table. The call is stored and not yet made, so runCases decides whether to compare
// its result or to catch its error.
struct Case {
  std::string name;
  std::function<uintptr_t()> run;
  uintptr_t expected;  // the result word; unused when error is set
  // Zero means the call must succeed. Any other value is the error id it must raise.
  int32_t error = 0;
};

// Builds a small hierarchy for the tests, Object with Foo below it and Bar below Foo, plus a QName
// type and a plain Object instance that belongs to none of them.
class AotCoercionTest : public AotOperatorTest {
 protected:
  void SetUp() override {
    // The base class goes first, because the lines after it already use the core and the Object
    // type.
    AotOperatorTest::SetUp();
    BuiltinTraits& bt = core->builtinTraits();
    stringT = bt.traits[kBuiltinString];
    intT = bt.traits[kBuiltinInt];
    fooT = type("Foo", kBuiltinOther, objectT, sizeof(ScriptObject));
    // Bar derives from Foo, which lets the tests try both directions: a Bar passes as a Foo, but a
    // Foo does not pass as a Bar.
    barT = type("Bar", kBuiltinOther, fooT, sizeof(ScriptObject));
    // Marked with the builtin QName kind, unlike Foo and Bar, which are marked as other. The name
    // alone would not set it apart from them.
    qnameT = type("QName", kBuiltinQName, objectT, sizeof(ScriptObject));
    fooClass = makeClass(fooT);
    qnameClass = makeClass(qnameT);
    foo = instanceOf(fooClass);
    // Bar's class object is needed just to make the instance, so it gets no field. The tests reach
    // Bar through its traits or its instance.
    bar = instanceOf(makeClass(barT));
    qname = instanceOf(qnameClass);
    plain = instanceOf(objectClass);
  }

  // Runs the rows in order and reports a failure by the row's name, going on to the next row
  // afterwards.
  void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      if (c.error) {
        EXPECT_EQ(raisedBy(c.run).id, c.error) << c.name;
      } else {
        EXPECT_EQ(c.run(), c.expected) << c.name;
      }
    }
  }

  Traits* stringT = nullptr;
  Traits* intT = nullptr;
  Traits* fooT = nullptr;
  Traits* barT = nullptr;
  Traits* qnameT = nullptr;
  ClassClosure* fooClass = nullptr;
  ClassClosure* qnameClass = nullptr;
  ScriptObject* foo = nullptr;
  ScriptObject* bar = nullptr;
  ScriptObject* qname = nullptr;
  ScriptObject* plain = nullptr;
};

// Covers the outcomes of coercion through a cell: null for null and undefined, the value itself
// when its type fits, a converted number, or error 1034.
TEST_F(AotCoercionTest, CoercionTable) {
  // The cells are named locals because the helper takes the address of a cell, not the traits
  // pointer itself.
  Traits* const noCell = nullptr;
  Traits* const objectCell = objectT;
  Traits* const fooCell = fooT;
  Traits* const barCell = barT;
  Traits* const stringCell = stringT;
  Traits* const intCell = intT;
  const Atom abc = str("abc");
  // The cell is captured by reference and read when the row runs. It must therefore outlive
  // runCases, so a temporary must not be passed here; the value is copied.
  auto coerce = [&](Traits* const& cell, Atom value) {
    return [&cell, value, this] { return word(aotCoerceToClass(env, &cell, value)); };
  };
  // Results are untagged words. An int result is the int atom with its tag bits cleared, so 7.5
  // coerced to int is compared with the atom of 7 without its tag. Undefined passes even with an
  // empty cell, while a String raises 1034 there.
  runCases({
      {"undefined, empty cell", coerce(noCell, kUndefinedAtom), 0},
      {"null object to Foo", coerce(fooCell, kNullObjectAtom), 0},
      {"null String to String", coerce(stringCell, kNullStringAtom), 0},
      {"String to String", coerce(stringCell, abc), word(atomPtr(abc))},
      {"String to Object", coerce(objectCell, abc), word(atomPtr(abc))},
      {"String to Foo", coerce(fooCell, abc), 0, 1034},
      {"String, empty cell", coerce(noCell, abc), 0, 1034},
      {"int to int", coerce(intCell, makeIntAtom(5)), makeIntAtom(5) & ~kAtomTagMask},
      {"Number to int converts", coerce(intCell, core->doubleToAtom(7.5)), makeIntAtom(7) & ~kAtomTagMask},
      {"subclass to base", coerce(fooCell, bar->asAtom()), word(bar)},
      {"base to subclass", coerce(barCell, foo->asAtom()), 0, 1034},
      {"plain object to Foo", coerce(fooCell, plain->asAtom()), 0, 1034},
      {"object to Object", coerce(objectCell, foo->asAtom()), word(foo)},
  });
  // An empty cell names the value as the only argument.
  const Raised e = raisedBy([&] { aotCoerceToClass(env, &noCell, abc); });
  EXPECT_EQ(e.errorClass, ErrorClass::kTypeError);
  // The value is shown as a string literal, with its quotes, and the second argument stays empty
  // because an empty cell has no type to name.
  EXPECT_EQ(e.arg1, "\"abc\"");
  EXPECT_EQ(e.arg2, "");
  // A number coerced to String goes through the conversion.
  EXPECT_EQ(textOf(static_cast<String*>(aotCoerceToClass(env, &stringCell, makeIntAtom(-12)))), "-12");
  // The cell is read on every call.
  Traits* cell = nullptr;
  EXPECT_EQ(raisedBy([&] { aotCoerceToClass(env, &cell, foo->asAtom()); }).id, 1034);
  cell = fooT;
  EXPECT_EQ(aotCoerceToClass(env, &cell, foo->asAtom()), foo);
}

// The value is coerced to the cell's type first, and the result is kept only if it is a QName. A
// String passes as Object but comes back as 0, whereas a String coerced to QName fails already in
// the first step with 1034.
TEST_F(AotCoercionTest, QNameCoercionKeepsOnlyQNames) {
  Traits* const objectCell = objectT;
  Traits* const qnameCell = qnameT;
  auto coerce = [&](Traits* const& cell, Atom value) {
    return [&cell, value, this] { return word(aotCoerceToQName(env, &cell, value)); };
  };
  runCases({
      {"QName to QName", coerce(qnameCell, qname->asAtom()), word(qname)},
      {"QName to Object", coerce(objectCell, qname->asAtom()), word(qname)},
      {"String to Object", coerce(objectCell, str("q")), 0},
      {"object to Object", coerce(objectCell, foo->asAtom()), 0},
      {"undefined", coerce(qnameCell, kUndefinedAtom), 0},
      {"String to QName", coerce(qnameCell, str("q")), 0, 1034},
  });
}

TEST_F(AotCoercionTest, IsChecksItsClassOperand) {
  // Nulls, undefined and values that are not objects raise 1009. An object that is not a class
  // gets past that check and raises 1041 instead.
  for (Atom notAnObject :
       {Atom(0), kNullObjectAtom, kUndefinedAtom, kNullStringAtom, str("Foo"), makeIntAtom(1)}) {
    const Raised e = raisedBy([&] { aotIsTypeObject(env, foo, notAnObject); });
    EXPECT_EQ(e.errorClass, ErrorClass::kTypeError) << notAnObject;
    EXPECT_EQ(e.id, 1009) << notAnObject;
  }
  EXPECT_EQ(raisedBy([&] { aotIsTypeObject(env, foo, plain->asAtom()); }).id, 1041);
  const Atom fooAtom = fooClass->asAtom();
  EXPECT_EQ(aotIsTypeObject(env, foo, fooAtom), 1);
  EXPECT_EQ(aotIsTypeObject(env, bar, fooAtom), 1);
  EXPECT_EQ(aotIsTypeObject(env, plain, fooAtom), 0);
  // A null object is an instance of no class, so the answer is 0 and not an error. The null checks
  // above concern the class operand.
  EXPECT_EQ(aotIsTypeObject(env, nullptr, fooAtom), 0);
  EXPECT_EQ(aotIsTypeObject(env, foo, objectClass->asAtom()), 1);
}

// A failed "as" answers the null that belongs to the class asked for, so the atom forms have
// several nulls where the pointer forms have one.
TEST_F(AotCoercionTest, AsFormsAndTheirTypedNulls) {
  const Atom stringClass = top->coreClass(kStringCoreClass)->asAtom();
  const Atom numberClass = top->coreClass(kNumberCoreClass)->asAtom();
  // The void and int classes are made from their builtin traits, while String and Number come from
  // the top level.
  const Atom voidClass = makeClass(core->builtinTraits().traits[kBuiltinVoid])->asAtom();
  const Atom intClass = makeClass(intT)->asAtom();
  const Atom fooAtom = fooClass->asAtom();
  const Atom abc = str("abc");
  const Atom five = makeIntAtom(5);
  // An int that fails gives the null String atom for String, the null object atom for Foo and
  // undefined for void. The number form boxes whole doubles as int atoms, so 5.0 equals the atom
  // of 5, and 1.5 as int fails with the null object atom although int is no object type.
  runCases({
      {"String as String", [&] { return aotAsTypeAtom(env, abc, stringClass); }, abc},
      {"int as String", [&] { return aotAsTypeAtom(env, five, stringClass); }, kNullStringAtom},
      {"int as Foo", [&] { return aotAsTypeAtom(env, five, fooAtom); }, kNullObjectAtom},
      {"int as void", [&] { return aotAsTypeAtom(env, five, voidClass); }, kUndefinedAtom},
      {"undefined as void", [&] { return aotAsTypeAtom(env, kUndefinedAtom, voidClass); }, kUndefinedAtom},
      {"int as Number", [&] { return aotAsTypeAtom(env, five, numberClass); }, five},
      {"int as String, pointer", [&] { return word(aotAsTypeAtomPointer(env, five, stringClass)); }, 0},
      {"String as String, pointer", [&] { return word(aotAsTypeAtomPointer(env, abc, stringClass)); },
       word(atomPtr(abc))},
      {"subclass as base, pointer",
       [&] { return word(aotAsTypeAtomPointerAlt(env, bar->asAtom(), fooAtom)); }, word(bar)},
      {"object as Foo", [&] { return word(aotAsTypeObject(env, foo, fooAtom)); }, word(foo)},
      {"plain as Foo", [&] { return word(aotAsTypeObject(env, plain, fooAtom)); }, 0},
      {"plain as Foo, atom", [&] { return aotAsTypeObjectAtom(env, plain, fooAtom); }, kNullObjectAtom},
      {"object as Foo, atom", [&] { return aotAsTypeObjectAtom(env, foo, fooAtom); }, foo->asAtom()},
      {"null object as String, atom", [&] { return aotAsTypeObjectAtom(env, nullptr, stringClass); },
       kNullStringAtom},
      {"5.0 as Number", [&] { return aotAsTypeNumber(env, 5.0, numberClass); }, five},
      {"-3.0 as int", [&] { return aotAsTypeNumber(env, -3.0, intClass); }, makeIntAtom(-3)},
      {"1.5 as int", [&] { return aotAsTypeNumber(env, 1.5, intClass); }, kNullObjectAtom},
      {"null class", [&] { return aotAsTypeNumber(env, 1.0, kNullObjectAtom); }, 0, 1009},
      {"plain object as class", [&] { return aotAsTypeAtom(env, five, plain->asAtom()); }, 0, 1041},
  });
  // NaN is unequal to itself and its atom refers to a boxed double, so it cannot be a table row
  // compared by word.
  const Atom nan = aotAsTypeNumber(env, std::numeric_limits<double>::quiet_NaN(), numberClass);
  // Stops the test if the atom is no double, since the next line reads it as one.
  ASSERT_TRUE(atomIsDouble(nan));
  EXPECT_TRUE(std::isnan(atomDoubleValue(nan)));
}

// A parameterized type whose application answers its first type argument.
int32_t gAppliedCount = -1;
// Answers its argument unchanged, so the test can tell that the type argument arrived as the right
// class atom.
class IdentityFactory : public ScriptObject {
 public:
  using ScriptObject::ScriptObject;
  Atom applyTypeArguments(int32_t argc, Atom* argv) override {
    // Recorded so that the test can check the count decoded from the signature, which the returned
    // atom does not show.
    gAppliedCount = argc;
    return argv[0];
  }
};

TEST_F(AotCoercionTest, TypeApplicationAnswersAnAtom) {
  VTable* ivtable = objectClass->instanceVTable();
  const uint32_t total = ivtable->traits->totalSize();
  // The object takes its vtable from Object, so it needs at least the size those traits ask for.
  // The part beyond ScriptObject is extra space, or 0 when there is none.
  auto* factory = hold(new (gc, total > sizeof(ScriptObject) ? total - sizeof(ScriptObject) : 0)
                           IdentityFactory(ivtable, objectClass->prototypePtr()));
  // The code for a class sits in the top four bits and the zero after it ends the list, so this
  // signature describes one value.
  constexpr AotTypeSignature kOneClass = uint32_t(AotTypeCode::kClass) << 28;
  const AotWord args[] = {AotWord(word(fooClass))};
  // Reset to -1, so that the 1 checked below must have been written by this call.
  gAppliedCount = -1;
  EXPECT_EQ(aotApplyTypeAtom(env, factory->asAtom(), kOneClass, args), fooClass->asAtom());
  EXPECT_EQ(gAppliedCount, 1);
  // Values without a type to apply are refused with 1127 before the arguments matter; the same
  // valid argument is passed each time.
  for (Atom notAType : {makeIntAtom(3), kNullObjectAtom, str("Vector")}) {
    EXPECT_EQ(raisedBy([&] { aotApplyTypeAtom(env, notAType, kOneClass, args); }).id, 1127) << notAType;
  }
}

}  // namespace
}  // namespace velmora::test
