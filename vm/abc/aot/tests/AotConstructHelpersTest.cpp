// The construction helpers of compiled code: construct on class values,
// constructprop by name with its receiver and method checks, constructsuper,
// and array and object literals.
#include <gtest/gtest.h>

#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/tests/CreationFixture.h"
#include "vm/core/names/Multiname.h"

namespace velmora::test {
namespace {

using B = CreationBlock;

// Each test starts with one script class stored in the global under its own name, so that helpers
// called with `main` can reach it by name, and with an empty call log. The log must start empty
// because the tests compare it whole or by its size.
class ConstructTest : public CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    bootstrap();
    base = define(B::kBase, objectClass);
    // The main script's initializer has stored its class in the global.
    Multiname name;
    pool->parseMultiname(B::className[B::kBase], name);
    // `thrown` answers the error text, or an empty string when nothing was raised. The assert
    // therefore stops a test whose class never reached the global, instead of letting later name
    // lookups fail for an unrelated reason.
    ASSERT_EQ(thrown([&] {
                aotInitPropertyByBinding(main, global->asAtom(), &name, base->asAtom(), global->vtable);
              }),
              "");
    gCreationCalls.clear();
  }
  // Makes an instance through the typed entry. This runs the class's initializer and so adds a
  // record to `gCreationCalls`; a test that checks the log afterwards has to clear it first.
  ScriptObject* newBase() {
    constexpr AotTypeSignature sig = aotSignatureOf<ScriptObject*>();
    // Slot 0 of the argument words is the receiver. Construction passes null there, since the
    // object to initialize does not exist yet.
    const auto values = aotValues<sig>(static_cast<ScriptObject*>(nullptr));
    return static_cast<ScriptObject*>(atomPtr(aotConstruct(main, base, sig, values.data())));
  }
  ClassClosure* base = nullptr;
};

TEST_F(ConstructTest, ConstructMakesAnInstanceAndRunsItsInitializer) {
  constexpr AotTypeSignature sig = aotSignatureOf<ScriptObject*, int32_t>();
  const auto values = aotValues<sig>(static_cast<ScriptObject*>(nullptr), 7);
  const Atom made = aotConstructAlt(main, base->asAtom(), sig, values.data());
  ASSERT_TRUE(atomIsObject(made));
  EXPECT_EQ(static_cast<ScriptObject*>(atomPtr(made))->vtable, base->instanceVTable());
  // One record is expected, pairing the initializer's method id with its receiver. The receiver
  // must be the very atom that was returned, not the null passed in slot 0.
  const std::vector<RecordedCall> expected = {{int32_t(B::iinit(B::kBase)), made}};
  EXPECT_EQ(gCreationCalls, expected);
}

TEST_F(ConstructTest, ConstructRefusesWhatIsNoObject) {
  constexpr AotTypeSignature sig = aotSignatureOf<ScriptObject*>();
  const auto values = aotValues<sig>(static_cast<ScriptObject*>(nullptr));
  // An integer, a string, null and undefined all fail alike: null gets no error number of its own
  // here, unlike a null receiver of the by-name entries.
  for (Atom cls : {makeIntAtom(1), core->internLatin1("C")->asAtom(), kNullObjectAtom, kUndefinedAtom}) {
    EXPECT_EQ(thrown([&] { aotConstructAlt(main, cls, sig, values.data()); }), "TypeError: Error #1007")
        << cls;
  }
  // The typed entry takes a class pointer instead of an atom, so null is the one bad value it can
  // be given here.
  EXPECT_EQ(thrown([&] { aotConstruct(main, nullptr, sig, values.data()); }), "TypeError: Error #1007");
  EXPECT_TRUE(gCreationCalls.empty());
}

TEST_F(ConstructTest, ConstructPropertyEntriesConstructWhatTheNameHolds) {
  constexpr AotTypeSignature sig = aotSignatureOf<ScriptObject*>();
  // The by-name entries look the class up on the receiver in slot 0, so this is the global, where
  // SetUp stored it, and not a null placeholder.
  const auto values = aotValues<sig>(global);
  const uint8_t longSig[] = {0x10, 0x00};
  const uint32_t name = B::className[B::kBase];
  // This entry answers a tagged atom while the others answer a plain object pointer, so its result
  // is untagged before it joins the array.
  const Atom atom = aotConstructPropertyAtom(main, name, sig, values.data());
  ScriptObject* made[] = {
      static_cast<ScriptObject*>(atomPtr(atom)),
      aotConstructProperty(main, name, sig, values.data()),
      aotConstructPropertyAlt(main, name, sig, values.data()),
      aotConstructPropertyAlt2(main, name, sig, values.data()),
      aotConstructPropertyLongSig(main, name, longSig, values.data()),
  };
  for (ScriptObject* o : made) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->vtable, base->instanceVTable());
  }
  // Each of the five entries ran the initializer once. The count is taken before the typed call
  // below.
  EXPECT_EQ(gCreationCalls.size(), std::size(made));
  // The typed entry answers null for the same name from which the entries above construct, and it
  // raises nothing.
  EXPECT_EQ(aotConstructPropertyTyped(main, name, sig, values.data()), nullptr) << "not a QName";
}

TEST_F(ConstructTest, ConstructPropertyChecksItsReceiverAndTheName) {
  constexpr AotTypeSignature sig = aotSignatureOf<Atom, int32_t>();
  const uint32_t name = B::className[B::kBase];
  // Undefined and null receivers have different error numbers, and a null string counts as null.
  // The last case has a good receiver, but the name leads to a method, which cannot be
  // constructed.
  const struct {
    Atom receiver;
    uint32_t name;
    const char* error;
  } cases[] = {
      {kUndefinedAtom, name, "TypeError: Error #1010"},
      {kNullObjectAtom, name, "TypeError: Error #1009"},
      {kNullStringAtom, name, "TypeError: Error #1009"},
      {newBase()->asAtom(), B::methodName, "TypeError: Error #1064"},
  };
  // Building the table called `newBase`, which left a record; without this the final check for an
  // empty log would fail.
  gCreationCalls.clear();
  for (const auto& c : cases) {
    const auto values = aotValues<sig>(c.receiver, 1);
    EXPECT_EQ(thrown([&] { aotConstructPropertyAtom(main, c.name, sig, values.data()); }), c.error)
        << c.receiver;
  }
  EXPECT_TRUE(gCreationCalls.empty());
}

TEST_F(ConstructTest, ConstructSuperRunsTheBaseInitializerWithTheCallersAtoms) {
  ClassClosure* derived = define(B::kDerived, base);
  ScriptObject* instance = newBase();
  gCreationCalls.clear();
  // The arguments are already atoms here, with no signature word. The receiver comes first and is
  // included in the count, so 2 means the instance and one argument.
  Atom argv[] = {instance->asAtom(), makeIntAtom(5)};
  // The helper is given the derived class's initializer and runs the one above it: the log shows
  // the id of the base initializer, on the caller's instance.
  aotConstructSuper(derived->instanceVTable()->init, argv, 2);
  const std::vector<RecordedCall> expected = {{int32_t(B::iinit(B::kBase)), instance->asAtom()}};
  EXPECT_EQ(gCreationCalls, expected);
  // Object's constructor has no base constructor to call.
  gCreationCalls.clear();
  aotConstructSuper(objectClass->instanceVTable()->init, argv, 1);
  EXPECT_TRUE(gCreationCalls.empty());
}

TEST_F(ConstructTest, ArrayLiteralsHoldTheirElementsInOrder) {
  // SetUp defines only the base class, so the array class is added here before the first literal
  // is built.
  define(B::kArray, objectClass);
  constexpr AotTypeSignature sig = aotSignatureOf<Atom, int32_t, double, String*>();
  String* s = core->internLatin1("s");
  const auto values = aotValues<sig>(kTrueAtom, -3, 0.5, s);
  ArrayObject* array = aotNewArray(main, sig, values.data());
  ASSERT_EQ(array->getLength(), 4u);
  EXPECT_EQ(array->getUintProperty(0), kTrueAtom);
  EXPECT_EQ(array->getUintProperty(1), makeIntAtom(-3));
  // 0.5 does not fit an integer atom and is boxed, so it is compared by value; the other elements
  // can be compared as atoms.
  EXPECT_EQ(atomDoubleValue(array->getUintProperty(2)), 0.5);
  EXPECT_EQ(array->getUintProperty(3), s->asAtom());
  // A signature word of 0 means no elements, and the value pointer may then be null.
  EXPECT_EQ(aotNewArray(main, 0, nullptr)->getLength(), 0u);

  // Nine int elements: more than a signature word holds.
  const uint8_t longSig[] = {0x77, 0x77, 0x77, 0x77, 0x70};
  AotWord nine[9];
  // Slot i holds i * 10, so the element at index 8 must read 80. Checking the last one shows that
  // the walk got through the whole signature.
  for (int32_t i = 0; i < 9; ++i) nine[i] = argumentSlotFromInt(i * 10);
  ArrayObject* long9 = aotNewArrayLongSig(main, longSig, nine);
  ASSERT_EQ(long9->getLength(), 9u);
  EXPECT_EQ(long9->getUintProperty(8), makeIntAtom(80));
}

TEST_F(ConstructTest, ObjectLiteralsKeepTheLaterValueOfANameGivenTwice) {
  constexpr AotTypeSignature sig = aotSignatureOf<String*, int32_t, String*, int32_t, String*, int32_t>();
  String* a = core->internLatin1("a");
  String* b = core->newStringFromUtf8Z("b");
  // Names and values alternate. The pairs are a=1, b=2, a=3, stored from left to right, so `a`
  // ends as 3 and `b` stays 2.
  const auto values = aotValues<sig>(a, 1, b, 2, a, 3);
  const Atom made = aotNewObject(main, sig, values.data());
  ASSERT_TRUE(atomIsObject(made));
  auto* o = static_cast<ScriptObject*>(atomPtr(made));
  EXPECT_EQ(property(o, "a"), makeIntAtom(3));
  EXPECT_EQ(property(o, "b"), makeIntAtom(2));
  const uint8_t longSig[] = {0x57, 0x00};
  const auto pair = aotValues<aotSignatureOf<String*, int32_t>()>(b, 9);
  EXPECT_EQ(
      property(static_cast<ScriptObject*>(atomPtr(aotNewObjectLongSig(main, longSig, pair.data()))), "b"),
      makeIntAtom(9));

  auto* empty = static_cast<ScriptObject*>(atomPtr(aotNewObject(main, 0, nullptr)));
  EXPECT_EQ(empty->vtable, top->objectInstanceVTable());
  // An answer of 0 from index 0 means there is nothing to enumerate, so the empty literal has no
  // properties of its own.
  EXPECT_EQ(empty->nextNameIndex(0), 0);
}

}  // namespace
}  // namespace velmora::test
