// The Object class object: call and construct hand back non-null values
// and make plain instances otherwise; the prototype natives on objects and
// primitives (own properties and fixed traits, enumerability, the prototype
// walk, the text form) with their errors.
#include "vm/builtins/ObjectClass.h"

#include "vm/abc/AbcParser.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/tests/ClassObjectFixture.h"
#include "vm/core/tests/ResolvedClass.h"

namespace velmora::test {
namespace {

// Checks the natives of a hand-built Object class by calling them directly on objects and tagged
// values. The fixture first writes two class records and closes the block, then resolves traits,
// links them to vtables and builds objects from those; each stage uses the results of the one
// before. The tests then share one Sub instance, whose delegate is the Object prototype, and this
// file-level String prototype, which SetUp replaces for each test. Primitives get their type names
// and prototype through the builtin traits table and the top level, so both are filled before a
// test body runs.
ScriptObject* gStringPrototype = nullptr;

class ObjectClassTest : public ClassObjectTest {
 protected:
  void SetUp() override {
    ClassObjectTest::SetUp();
    const uint32_t baseName = block.qname(publicNs, "Base");
    const uint32_t declaredName = block.qname(publicNs, "declared");
    const uint32_t subName = block.qname(publicNs, "Sub");
    // The trait count follows the instance record, and the slot follows the count, so these calls
    // must keep their order. Base declares one slot and Sub none, which makes "declared" a fixed
    // trait that a Sub instance has through its base traits.
    const uint32_t baseRecord = block.instance(baseName, 0, 0, {});
    block.u30(1);
    block.slot(declaredName, 0, 0);
    const uint32_t subRecord = block.instance(subName, 0, 0, {});
    block.u30(0);
    finish();
    // The names given here are the ones the text form test expects back, such as "[object Number]"
    // for 3. The String entry is also read further down, when the String class is put together.
    for (auto [name, code] : {std::pair{"Number", kBuiltinNumber},
                              {"String", kBuiltinString},
                              {"Boolean", kBuiltinBoolean},
                              {"Namespace", kBuiltinNamespace}}) {
      core->builtinTraits().traits[code] = type(name, code);
    }
    Traits* base = classTraits(baseName, baseRecord, nullptr);
    // Inheritance comes from the base argument here, so Base has to be resolved before Sub.
    Traits* sub = classTraits(subName, subRecord, base);
    Traits* itraits = type("Object", kBuiltinObject, nullptr, kScriptObjectInstanceSize);
    itraits->setFlag(Traits::kDynamic);
    Traits* ctraits =
        hold(Traits::create(pool, nullptr, sizeof(ObjectClass), sizeof(ObjectClass), nullptr, kTraitsClass));
    ctraits->setName(core->internLatin1("Object$"));
    ctraits->itraits = itraits;
    VTable* cvt = linked(ctraits, nullptr);
    // The instance vtable is attached before the ObjectClass is built from cvt. The prototype and
    // the instance vtable are read from the finished class in the lines below and in the tests.
    cvt->ivtable = linked(itraits, nullptr);
    objectClass = counted(new (gc) ObjectClass(cvt));
    // The delegate is the Object prototype itself, so a prototype walk from this instance reaches
    // it in one step.
    subInstance = counted(ScriptObject::createPlain(linked(sub, nullptr), objectClass->prototypePtr()));
    gStringPrototype = counted(createPlainInstance(objectClass));
    // Strings take gStringPrototype through the top level's String class.
    Traits* stringCtraits = hold(
        Traits::create(pool, nullptr, sizeof(ClassClosure), sizeof(ClassClosure), nullptr, kTraitsClass));
    stringCtraits->itraits = core->builtinTraits().traits[kBuiltinString];
    VTable* stringCvt = linked(stringCtraits, nullptr);
    stringCvt->ivtable = linked(stringCtraits->itraits, nullptr);
    ClassClosure* stringClass = counted(new (gc) ClassClosure(stringCvt));
    // The prototype is set before the class is registered, so a string's lookup through the top
    // level finds gStringPrototype.
    stringClass->setPrototype(gStringPrototype->asAtom());
    toplevel->setCoreClass(kStringCoreClass, stringClass);
  }
  Traits* classTraits(uint32_t mn, uint32_t record, Traits* base) {
    return hold(resolvedClass(pool, toplevel, mn, record, base, true));
  }
  // Adds a reference count on top of the fixture's hold and returns the same pointer, so a
  // creation can be wrapped in place. Nothing in this class takes the count back.
  template <class T>
  T* counted(T* o) {
    gc::rcIncrement(o);
    return hold(o);
  }
  Atom str(const char* s) { return core->internLatin1(s)->asAtom(); }
  String* name(const char* s) { return core->internLatin1(s); }
  std::string textOf(String* s) { return Utf8StringCopy(s).c_str(); }

  ObjectClass* objectClass = nullptr;
  ScriptObject* subInstance = nullptr;
};

// argv[0] is the class as receiver and argc counts just the values after it.
TEST_F(ObjectClassTest, CallAndConstructReturnValuesAndMakePlainObjects) {
  const Atom five = makeIntAtom(5);
  const Atom object = subInstance->asAtom();
  for (bool construct : {false, true}) {
    for (Atom given : {five, object, str("s")}) {
      Atom argv[2] = {objectClass->asAtom(), given};
      // The very same atom has to come back: 5 stays the integer atom 5 and is not wrapped in an
      // object.
      EXPECT_EQ(construct ? objectClass->construct(1, argv) : objectClass->call(1, argv), given);
    }
    // With argc 0 the null or undefined still sits in argv[1] but is not counted, so a missing
    // argument and an explicit null or undefined must have the same outcome.
    for (int32_t argc : {0, 1}) {
      for (Atom given : {kNullObjectAtom, kUndefinedAtom}) {
        Atom argv[2] = {objectClass->asAtom(), given};
        const Atom made = construct ? objectClass->construct(argc, argv) : objectClass->call(argc, argv);
        ASSERT_TRUE(atomIsObject(made));
        auto* plain = static_cast<ScriptObject*>(atomPtr(made));
        // Delegate and vtable together show a plain Object instance: it inherits from the class's
        // prototype and has its instance type.
        EXPECT_EQ(plain->delegate, objectClass->prototypePtr());
        EXPECT_EQ(plain->vtable, objectClass->instanceVTable());
      }
    }
  }
  // The Object prototype ends the chain, so a walk along delegates stops at null here.
  EXPECT_EQ(objectClass->prototypePtr()->delegate, nullptr);
}

TEST_F(ObjectClassTest, TextFormByTheValuesType) {
  // An id of 0 means that no error is expected. In the two rows that raise, the text stays empty
  // because the assignment is never reached. The integer 3 and the double 3.5 share the name
  // Number.
  struct Case {
    Atom value;
    const char* text;
    int32_t id;
  } cases[] = {{makeIntAtom(3), "[object Number]", 0},
               {core->allocDouble(3.5), "[object Number]", 0},
               {str(""), "[object String]", 0},
               {kTrueAtom, "[object Boolean]", 0},
               {subInstance->asAtom(), "[object Sub]", 0},
               {kNullObjectAtom, "", 1009},
               {kUndefinedAtom, "", 1010}};
  for (const Case& k : cases) {
    std::string text;
    const RaisedError e = raised([&] { text = textOf(ObjectClass::toString(core, toplevel, k.value)); });
    EXPECT_EQ(e.id, k.id);
    EXPECT_EQ(text, k.text);
  }
}

TEST_F(ObjectClassTest, PrototypeWalk) {
  const Atom objectPrototype = objectClass->getPrototype();
  EXPECT_TRUE(ObjectClass::isPrototypeOf(core, toplevel, objectPrototype, subInstance->asAtom()));
  // The walk starts at the value's delegate, not at the value, so an object is not its own
  // prototype.
  EXPECT_FALSE(ObjectClass::isPrototypeOf(core, toplevel, subInstance->asAtom(), subInstance->asAtom()));
  // A string primitive has no delegate of its own to follow; the walk enters at the String class's
  // prototype set in SetUp.
  EXPECT_TRUE(ObjectClass::isPrototypeOf(core, toplevel, gStringPrototype->asAtom(), str("s")));
  // Null and undefined have no chain to walk and answer false without an error, unlike the text
  // form, which raises for both.
  EXPECT_FALSE(ObjectClass::isPrototypeOf(core, toplevel, objectPrototype, kNullObjectAtom));
  EXPECT_FALSE(ObjectClass::isPrototypeOf(core, toplevel, objectPrototype, kUndefinedAtom));
}

TEST_F(ObjectClassTest, OwnPropertiesAndEnumerability) {
  // One name goes on the instance and one on its prototype, so the checks below can tell an own
  // property from an inherited one.
  subInstance->setAtomProperty(str("own"), makeIntAtom(1));
  objectClass->prototypePtr()->setAtomProperty(str("inherited"), makeIntAtom(2));
  const Atom o = subInstance->asAtom();
  EXPECT_TRUE(ObjectClass::hasOwnProperty(core, toplevel, o, name("own")));
  // A slot declared by the base class counts as the instance's own, while a property found on the
  // prototype does not.
  EXPECT_TRUE(ObjectClass::hasOwnProperty(core, toplevel, o, name("declared")));
  EXPECT_FALSE(ObjectClass::hasOwnProperty(core, toplevel, o, name("inherited")));
  EXPECT_FALSE(ObjectClass::hasOwnProperty(core, toplevel, kUndefinedAtom, name("own")));
  // A null name is accepted and matches nothing.
  EXPECT_FALSE(ObjectClass::hasOwnProperty(core, toplevel, makeIntAtom(1), nullptr));
  EXPECT_TRUE(ObjectClass::propertyIsEnumerable(core, o, name("own")));
  // Clearing the flag changes what enumeration reports for a property that was enumerable when it
  // was added.
  ObjectClass::setPropertyIsEnumerable(core, toplevel, o, name("own"), false);
  EXPECT_FALSE(ObjectClass::propertyIsEnumerable(core, o, name("own")));
  const Atom ns = core->publicNamespace()->asAtom();
  // On a Namespace value, uri and prefix count as enumerable, and another name such as length does
  // not.
  EXPECT_TRUE(ObjectClass::propertyIsEnumerable(core, ns, name("uri")));
  EXPECT_TRUE(ObjectClass::propertyIsEnumerable(core, ns, name("prefix")));
  EXPECT_FALSE(ObjectClass::propertyIsEnumerable(core, ns, name("length")));
  // A string primitive cannot have the flag set on it: the call raises error 1056 instead of
  // ignoring the request.
  EXPECT_EQ(
      raised([&] { ObjectClass::setPropertyIsEnumerable(core, toplevel, str("s"), name("x"), true); }).id,
      1056);
}

}  // namespace
}  // namespace velmora::test
