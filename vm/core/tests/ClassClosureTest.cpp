// Class objects: the call's coercion fast path and its count errors, the
// prototype rules, construction with Object's prototype and the instance
// initializer, and the class `Class`, which cannot be constructed.
#include "vm/core/tests/ClassObjectFixture.h"

#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

// The invoker in the construction test captures nothing, so it leaves the receiver and the count
// here.
Atom gInitReceiver = 0;
// Starts at -1 so that a call with no arguments, which stores 0, differs from no call.
int32_t gInitArgc = -1;

class ClassClosureTest : public ClassObjectTest {
 protected:
  void SetUp() override {
    ClassObjectTest::SetUp();
    // The record has to be in the block before finish() is called; addMethod uses its position
    // later.
    initRecord = methodRecord();
    finish();
  }
  // A class object over a new instance type named name.
  template <class Class = ClassClosure>
  Class* makeClass(const char* name, uint8_t builtinType = kBuiltinOther) {
    Traits* itraits = type(name, builtinType, nullptr, sizeof(ScriptObject));
    // Sized by the template argument, so a subclass such as ClassClass gets room for its own
    // object.
    Traits* ctraits =
        hold(Traits::create(pool, nullptr, sizeof(Class), sizeof(Class), nullptr, kTraitsClass));
    // The class type is named after the instance type with a "$" added: "C" gives "C$". Error
    // arguments can show this form, while toString gives the plain name.
    ctraits->setName(core->internLatin1((std::string(name) + "$").c_str()));
    ctraits->itraits = itraits;
    VTable* cvt = linked(ctraits, nullptr);
    // The class object reaches its instance type through this table, so it is linked before the
    // object is made.
    cvt->ivtable = linked(itraits, nullptr);
    return hold(new (gc) Class(cvt));
  }
  Atom callWith(ClassClosure* c, Atom x) {
    // Element 0 is the class itself as receiver; argc counts x alone.
    Atom argv[2] = {c->asAtom(), x};
    return c->call(1, argv);
  }
  uint32_t initRecord = 0;
};

TEST_F(ClassClosureTest, CallReturnsTheArgumentWhenItsTagProvesTheType) {
  ClassClosure* c = makeClass("C");
  const Atom str = core->internLatin1("s")->asAtom(), obj = c->asAtom(),
             ns = core->publicNamespace()->asAtom();
  // The flag marks rows where the atom's tag alone settles the type. An int atom is already a
  // Number, but undefined and null need the full coercion to Object, and an object tag does not
  // tell which class of kBuiltinOther it belongs to.
  struct Case {
    uint8_t type;
    Atom x;
    bool unchanged;
  } cases[] = {
      {kBuiltinObject, makeIntAtom(1), true},
      {kBuiltinObject, str, true},
      {kBuiltinObject, obj, true},
      {kBuiltinObject, ns, true},
      {kBuiltinObject, kUndefinedAtom, false},
      {kBuiltinObject, kNullObjectAtom, false},
      {kBuiltinString, str, true},
      {kBuiltinString, makeIntAtom(1), false},
      {kBuiltinNumber, makeIntAtom(1), true},
      {kBuiltinNumber, str, false},
      {kBuiltinBoolean, kTrueAtom, true},
      {kBuiltinVoid, kUndefinedAtom, true},
      {kBuiltinNull, kNullObjectAtom, true},
      {kBuiltinNamespace, ns, true},
      {kBuiltinOther, obj, false},
      {kBuiltinOther, kNullObjectAtom, false},
  };
  // The id raised, else the result's tag and text.
  auto outcome = [&](auto f) {
    Atom result = 0;
    // The id is 0 when nothing was raised.
    const int32_t id = raised([&] { result = f(); }).id;
    if (id) return "raised " + std::to_string(id);
    if (atomIsObject(result)) return "object " + std::to_string(result);
    return std::to_string(result & 7) + ":" + Utf8StringCopy(atomToString(core, result)).c_str();
  };
  for (const Case& k : cases) {
    Traits* itraits = c->instanceVTable()->traits;
    // One class plays each type in turn by having its type code rewritten. This must precede both
    // the call and the expected coercion, which read the same traits.
    itraits->builtinType = k.type;
    const std::string got = outcome([&] { return callWith(c, k.x); });
    const std::string want = k.unchanged ? outcome([&] { return k.x; })
                                         : outcome([&] { return toplevel->coerceAtom(k.x, itraits); });
    EXPECT_EQ(got, want) << "type " << int(k.type) << " atom " << k.x;
    if (k.unchanged) {
      // The text comparison would accept an equal copy, so this also asks for the identical atom.
      EXPECT_EQ(callWith(c, k.x), k.x);
    }
  }
}

TEST_F(ClassClosureTest, CallWithOtherThanOneArgumentNamesTheCount) {
  ClassClosure* c = makeClass("C");
  // Room for the receiver and two arguments, so that a count of 2 stays within the array.
  Atom argv[3] = {c->asAtom(), kUndefinedAtom, kUndefinedAtom};
  for (int32_t argc : {0, 2}) {
    const RaisedError e = raised([&] { c->call(argc, argv); });
    EXPECT_EQ(e.id, 1112);
    EXPECT_EQ(e.arg, std::to_string(argc));
  }
}

TEST_F(ClassClosureTest, PrototypeAcceptsObjectsAndNullOnly) {
  ClassClosure* c = makeClass("C");
  // A class without a prototype reports undefined, and does so again after null is stored below.
  EXPECT_EQ(c->getPrototype(), kUndefinedAtom);
  EXPECT_EQ(raised([&] { c->setPrototype(makeIntAtom(3)); }).id, 1049);
  ScriptObject* proto = hold(ScriptObject::createPlain(c->instanceVTable(), nullptr));
  c->setPrototype(proto->asAtom());
  EXPECT_EQ(c->getPrototype(), proto->asAtom());
  EXPECT_EQ(raised([&] { c->setPrototype(core->internLatin1("p")->asAtom()); }).id, 1049);
  // The refused write must leave the earlier prototype in place.
  EXPECT_EQ(c->getPrototype(), proto->asAtom());
  c->setPrototype(kNullObjectAtom);
  EXPECT_EQ(c->getPrototype(), kUndefinedAtom);
  // The std::string on the right makes this compare the characters and not two pointers.
  EXPECT_EQ(Utf8StringCopy(c->toString()).c_str(), std::string("[class C]"));
}

TEST_F(ClassClosureTest, ConstructGivesObjectsPrototypeAndRunsTheInitializer) {
  ClassClosure* objectClass = makeClass("Object", kBuiltinObject);
  objectClass->createVanillaPrototype(objectClass);
  // Object's class needs its prototype and its place among the core classes before another class
  // constructs, because construction looks there for a default.
  toplevel->setCoreClass(kObjectCoreClass, objectClass);
  ScriptObject* objectPrototype = objectClass->prototypePtr();
  ASSERT_NE(objectPrototype, nullptr);
  // No prototype is set on C, so construction has to fall back on Object's.
  ClassClosure* c = makeClass("C");
  MethodInfo* init = addMethod(initRecord);
  init->setNativeImpl(&MethodInfo::noCodeEntry, nullptr, 0);
  // Replaces the call of native methods, so the initializer records what it was given instead of
  // running code.
  core->nativeInvoker = [](MethodEnv*, int32_t argc, Atom* argv) {
    gInitArgc = argc, gInitReceiver = argv[0];
    return kUndefinedAtom;
  };
  c->instanceVTable()->init = MethodEnv::create(gc, init, nullptr);
  // On entry element 0 is the class; the initializer must instead see the new instance there,
  // which the check of gInitReceiver shows.
  Atom argv[1] = {c->asAtom()};
  const Atom made = c->construct(0, argv);
  ASSERT_TRUE(atomIsObject(made));
  auto* instance = static_cast<ScriptObject*>(atomPtr(made));
  EXPECT_EQ(instance->vtable, c->instanceVTable());
  EXPECT_EQ(instance->delegate, objectPrototype);
  // Afterwards the class itself holds the borrowed prototype, not just the instance.
  EXPECT_EQ(c->prototypePtr(), objectPrototype);
  EXPECT_EQ(gInitReceiver, made);
  EXPECT_EQ(gInitArgc, 0);
}

TEST_F(ClassClosureTest, ClassCannotBeConstructed) {
  ClassClass* cls = makeClass<ClassClass>("Class", kBuiltinClass);
  Atom argv[1] = {cls->asAtom()};
  const RaisedError e = raised([&] { cls->construct(0, argv); });
  EXPECT_EQ(e.id, 1115);
  // The error names the class type, hence the "$" that makeClass adds.
  EXPECT_EQ(e.arg, "Class$");
}

}  // namespace
}  // namespace velmora::test
