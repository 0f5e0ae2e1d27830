// Creating functions, classes and objects from a method environment: the
// bootstrapping order of Object and Class, static initializers, base-class
// checks, prototypes and their "constructor", closures with the default XML
// namespace in force, and object literals.
#include <gtest/gtest.h>

#include "vm/abc/tests/CreationFixture.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Namespace.h"

namespace velmora::test {
namespace {

using B = CreationBlock;

// Defining Object alone leaves its static initializer pending. It runs once Class is defined,
// ahead of Class's own, and gCreationCalls records each initializer with its receiver so that the
// order can be checked.
TEST_F(CreationTest, ObjectsStaticInitializerWaitsForClass) {
  ClassClosure* object = nullptr;
  ASSERT_EQ(thrown([&] { object = define(B::kObject); }), "") << console.out;
  EXPECT_TRUE(gCreationCalls.empty()) << "Object's class initializer ran before Class existed";
  // Object's class vtable takes Class's instance vtable as its base, which does not exist yet, so
  // it has to stay unlinked until the second define() below.
  EXPECT_FALSE(object->vtable->linked);
  EXPECT_EQ(top->objectInstanceVTable(), object->instanceVTable());
  EXPECT_EQ(top->objectClass(), object);
  // The global object shares Object's instance vtable as its base.
  EXPECT_EQ(global->vtable->base, object->instanceVTable());
  ScriptObject* prototype = object->prototypePtr();
  ASSERT_NE(prototype, nullptr);
  // Object.prototype ends the prototype chain, so it has nothing to delegate to.
  EXPECT_EQ(prototype->delegate, nullptr);

  ClassClosure* cls = nullptr;
  ASSERT_EQ(thrown([&] { cls = define(B::kClass, object); }), "") << console.out;
  // Comparing the whole list fixes three things at once: Object's initializer comes before
  // Class's, each receives its own class object, and neither runs a second time.
  const std::vector<RecordedCall> expected = {{int32_t(B::cinit(B::kObject)), object->asAtom()},
                                              {int32_t(B::cinit(B::kClass)), cls->asAtom()}};
  EXPECT_EQ(gCreationCalls, expected);
  EXPECT_TRUE(object->vtable->linked);
  EXPECT_EQ(object->vtable->base, cls->instanceVTable());
  EXPECT_EQ(top->classInstanceVTable(), cls->instanceVTable());
  EXPECT_EQ(cls->delegate, cls->prototypePtr());
}

TEST_F(CreationTest, TopLevelKeepsTheScopesOfTheObjectVector) {
  bootstrap();
  EXPECT_EQ(top->vectorClassScope(), nullptr);
  ClassClosure* vector = define(B::kVectorObject, objectClass);
  ASSERT_NE(top->vectorClassScope(), nullptr);
  // Pointer equality is meant here: the toplevel keeps the very chains that the class and instance
  // initializers run under, not equal copies.
  EXPECT_EQ(top->vectorClassScope(), vector->vtable->init->scope());
  EXPECT_EQ(top->vectorInstanceScope(), vector->instanceVTable()->init->scope());
  // Index 0 is the outermost entry, so index 1 is the class object that was pushed after the
  // global one.
  EXPECT_EQ(top->vectorInstanceScope()->scopeAt(1), vector->asAtom());
}

TEST_F(CreationTest, ClassGetsPrototypeScopeAndOneStaticInitializerRun) {
  bootstrap();
  ClassClosure* base = nullptr;
  ASSERT_EQ(thrown([&] { base = define(B::kBase, objectClass); }), "") << console.out;
  // Only Base's initializer is expected, which relies on bootstrap() leaving no calls of Object
  // and Class in the record.
  EXPECT_EQ(calledIds(), std::vector<int32_t>{int32_t(B::cinit(B::kBase))});
  EXPECT_EQ(gCreationCalls[0].receiver, base->asAtom());

  ScriptObject* prototype = base->prototypePtr();
  ASSERT_NE(prototype, nullptr);
  EXPECT_EQ(prototype->delegate, objectClass->prototypePtr());
  EXPECT_EQ(property(prototype, "constructor"), base->asAtom());
  // The back reference must stay hidden from enumeration, or a for-in over an instance would list
  // "constructor".
  EXPECT_FALSE(enumerable(prototype, "constructor"));
  // Two chains are kept apart: the class object delegates to Class.prototype, while the prototype
  // object it hands to its instances delegates to Object.prototype.
  EXPECT_EQ(base->delegate, classClass->prototypePtr());

  // Instance methods run under [global, Base]; class methods under [global].
  const ScopeChain* instanceScope = base->instanceVTable()->init->scope();
  ASSERT_EQ(instanceScope->size(), 2u);
  EXPECT_EQ(instanceScope->scopeAt(0), global->asAtom());
  EXPECT_EQ(instanceScope->scopeAt(1), base->asAtom());
  EXPECT_EQ(base->vtable->init->scope()->size(), 1u);
  const VTable* ivtable = base->instanceVTable();
  const MethodEnv* method = nullptr;
  // The method is found by its MethodInfo because its slot number is not fixed by the test. Slots
  // can be null, so each is tested before it is read.
  for (uint32_t i = 0; i < ivtable->methodCapacity(); ++i) {
    if (ivtable->methodAt(i) && ivtable->methodAt(i)->method() == pool->methods[B::kBaseMethod])
      method = ivtable->methodAt(i);
  }
  ASSERT_NE(method, nullptr);
  // The method shares the initializer's chain object, so one chain serves the instance side of the
  // class.
  EXPECT_EQ(method->scope(), instanceScope);
}

// A class can be created only over a base that matches its traits. Both a mismatched and a null
// base must be refused before any initializer runs, and a refusal must not stop a later, correct
// creation.
TEST_F(CreationTest, WrongOrMissingBaseClassFailsBeforeAnythingIsMade) {
  bootstrap();
  ClassClosure* other = define(B::kOther, objectClass);
  ClassClosure* base = define(B::kBase, objectClass);
  // Defining Other and Base recorded their static initializers. They are dropped so that the
  // checks below see only what the attempts on Derived cause.
  gCreationCalls.clear();
  Traits* derived = pool->classes[B::kDerived];
  const Atom values[] = {global->asAtom()};
  // Calling newClass() directly goes past the preparation that define() sets off, so these two
  // refusals leave the record empty. Other is a real class but not Derived's base, which gives
  // #1108, while null gives #1009.
  EXPECT_EQ(thrown([&] { main->newClass(derived, other, main->scope(), values); }),
            "VerifyError: Error #1108");
  EXPECT_EQ(thrown([&] { main->newClass(derived, nullptr, main->scope(), values); }),
            "TypeError: Error #1009");
  EXPECT_TRUE(gCreationCalls.empty());
  // The first creation's preparation runs the script defining IFace, then
  // the class itself is refused.
  EXPECT_EQ(thrown([&] { define(B::kDerived, other); }), "VerifyError: Error #1108");
  EXPECT_EQ(calledIds(), std::vector<int32_t>{int32_t(B::kIFaceScriptInit)});
  gCreationCalls.clear();
  // With the right base the same class is created after all. IFace's script does not show up again
  // in the record, since the refused attempt already ran it.
  EXPECT_EQ(thrown([&] { define(B::kDerived, base); }), "");
  EXPECT_EQ(calledIds(), std::vector<int32_t>{int32_t(B::cinit(B::kDerived))});
}

// Functions are made by two routes, aotNewFunction() with a method id and newFunction() with the
// MethodInfo, and the loop holds both to the same shape.
TEST_F(CreationTest, EachFunctionHasItsOwnPrototypePointingBack) {
  bootstrap();
  MethodInfo* method = pool->methods[B::kFunctionExpr];
  Traits* types[] = {mainTraits()};
  const Atom values[] = {global->asAtom()};
  FunctionObject* first = aotNewFunction(main, types, 1, 0, values, B::kFunctionExpr);
  FunctionObject* second = main->newFunction(method, main->scope(), values);
  ASSERT_NE(first, second);
  EXPECT_NE(first->prototypePtr(), second->prototypePtr());
  for (FunctionObject* f : {first, second}) {
    EXPECT_EQ(f->delegate, functionClass->prototypePtr());
    EXPECT_EQ(f->vtable, functionClass->instanceVTable());
    ScriptObject* prototype = f->prototypePtr();
    EXPECT_EQ(property(prototype, "constructor"), f->asAtom());
    EXPECT_FALSE(enumerable(prototype, "constructor"));
    EXPECT_EQ(prototype->delegate, objectClass->prototypePtr());
    // The environment and the function refer to each other: the function holds the environment,
    // and closure() leads back to the function.
    auto* env = static_cast<FunctionMethodEnv*>(f->functionEnvironment());
    EXPECT_EQ(env->closure(), f);
    // The new chain is main's own scope plus the values passed in. Main's is empty and one value
    // is given, so the size is 0 + 1 = 1.
    ASSERT_EQ(env->scope()->size(), 1u);
    EXPECT_EQ(env->scope()->scopeAt(0), global->asAtom());
  }
  // `new f()` makes plain Objects.
  EXPECT_EQ(functionClass->instanceVTable()->ivtable, top->objectInstanceVTable());
}

// The namespace is fixed when the function is created: the same call gives a different result
// depending on which frame is current at that moment.
TEST_F(CreationTest, FunctionsCaptureTheDefaultXmlNamespaceInForce) {
  bootstrap();
  Traits* types[] = {mainTraits()};
  const Atom values[] = {global->asAtom()};
  Namespace* set = core->internNamespace(core->newNamespace(core->internLatin1("urn:set")));
  // A running compiled method whose record carries its own setting.
  struct {
    // The setting lies directly behind the record. The current frame is published as a pointer to
    // the record alone, so the setting has to be reached from that address.
    MethodFrameRecord record;
    Namespace* dxns;
  } frame = {
      {core->currentMethodFrame, reinterpret_cast<uintptr_t>(main) | MethodFrameRecord::kDefaultXmlNamespace},
      set};
  // The record's next already holds the former head, so this assignment pushes the frame and the
  // one after the creation pops it again. The frame is a local and must be off the list before the
  // test returns.
  core->currentMethodFrame = &frame.record;
  FunctionObject* inside = aotNewFunction(main, types, 1, 0, values, B::kFunctionExpr);
  core->currentMethodFrame = frame.record.next;
  FunctionObject* outside = aotNewFunction(main, types, 1, 0, values, B::kFunctionExpr);
  EXPECT_EQ(inside->functionEnvironment()->scope()->defaultXmlNamespace, set);
  EXPECT_EQ(outside->functionEnvironment()->scope()->defaultXmlNamespace, core->publicNamespace());
}

TEST_F(CreationTest, DefaultXmlNamespaceWalksTheMethodFrames) {
  Namespace* own = core->internNamespace(core->newNamespace(core->internLatin1("urn:own")));
  // Frame words hold the environment's address with flags in its low bits, which works only
  // because the object's alignment leaves those bits zero.
  const uintptr_t env = reinterpret_cast<uintptr_t>(main);
  struct Frame {
    MethodFrameRecord record;
    Namespace* dxns;
  };
  // From the innermost record outwards; null for "no record".
  const struct {
    const char* what;
    // Entry 0 becomes the inner record and entry 1 the outer one. In the first two cases the inner
    // record already answers, so the outer word is not consulted.
    uintptr_t words[2];
    Namespace* expected;
  } cases[] = {
      {"an explicit setting", {env | MethodFrameRecord::kDefaultXmlNamespace, 0}, own},
      {"an environment's scope", {env, 0}, main->scope()->defaultXmlNamespace},
      {"records without environment are passed over",
       {MethodFrameRecord::kCodeContext, env},
       main->scope()->defaultXmlNamespace},
      {"only records without environment",
       {MethodFrameRecord::kCodeContext, MethodFrameRecord::kCodeContext},
       nullptr},
  };
  EXPECT_EQ(MethodEnv::currentDefaultXmlNamespace(core), core->publicNamespace()) << "no running method";
  for (const auto& c : cases) {
    // Both frames carry "urn:own" in every case, so only the flag in the word decides whether it
    // counts. The second case would wrongly yield it if the flag were ignored.
    Frame outer = {{nullptr, c.words[1]}, own};
    Frame inner = {{&outer.record, c.words[0]}, own};
    core->currentMethodFrame = &inner.record;
    EXPECT_EQ(MethodEnv::currentDefaultXmlNamespace(core), c.expected) << c.what;
    // The frames die with this iteration, so the core must not go on pointing at them.
    core->currentMethodFrame = nullptr;
  }
}

TEST_F(CreationTest, ScopeEntriesComeInnermostFirstAndAnEmptyChainGivesNull) {
  bootstrap();
  // The entries are returned as an ArrayObject, so Array is defined before they are asked for.
  define(B::kArray, objectClass);
  ClassClosure* base = define(B::kBase, objectClass);
  MethodEnv* init = base->instanceVTable()->init;
  const RuntimeScopeChain* chain = init->scope();
  ASSERT_EQ(chain->size(), 2u);
  ArrayObject* entries = init->scopeEntriesArray();
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(entries->getLength(), 2u);
  // The order is turned round against scopeAt(): for the chain [global, Base] the array is [Base,
  // global], so entry 0 equals scopeAt(1).
  EXPECT_EQ(entries->getUintProperty(0), chain->scopeAt(1));
  EXPECT_EQ(entries->getUintProperty(0), base->asAtom());
  EXPECT_EQ(entries->getUintProperty(1), global->asAtom());

  ASSERT_EQ(main->scope()->size(), 0u);
  // An empty chain is told apart from a short one by null, so callers have to test the result
  // before using it.
  EXPECT_EQ(main->scopeEntriesArray(), nullptr);
}

TEST_F(CreationTest, ObjectLiteralsSetPairsInSourceOrder) {
  bootstrap();
  // One name is interned beforehand and the other is a fresh string, so "b" can be found below
  // only if newObject() interns the names it is given.
  const Atom a = core->internLatin1("a")->asAtom(), b = core->newStringFromUtf8Z("b")->asAtom();
  const Atom pairs[] = {a, makeIntAtom(1), b, makeIntAtom(2), a, makeIntAtom(3)};
  // The count is in pairs, not atoms: six atoms make 3. Setting a=1, b=2, a=3 in that order leaves
  // a at 3.
  ScriptObject* o = main->newObject(pairs, 3);
  EXPECT_EQ(o->vtable, top->objectInstanceVTable());
  EXPECT_EQ(o->delegate, objectClass->prototypePtr());
  EXPECT_EQ(property(o, "a"), makeIntAtom(3)) << "the later of two equal names wins";
  EXPECT_EQ(property(o, "b"), makeIntAtom(2)) << "names are interned";
  EXPECT_TRUE(enumerable(o, "a"));

  // With a count of zero the pointer is not read, so null is accepted. An index of 0 from
  // nextNameIndex(0) means there is nothing to enumerate.
  ScriptObject* empty = main->newObject(nullptr, 0);
  EXPECT_EQ(empty->nextNameIndex(0), 0);
}

}  // namespace
}  // namespace velmora::test
