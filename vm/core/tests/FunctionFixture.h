// Fixture of the function-object and method-closure tests: a holder class
// whose methods are natives recording what they were called with, a scope
// chain whose entry 0 is the holder's global object, and function objects
// and closure classes made over them (FunctionParts, beside TraitsParts and
// ClassObjectParts). Errors become RaisedError.
#pragma once

#include <vector>

#include "vm/abc/AbcParser.h"
#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/tests/ClassObjectFixture.h"
#include "vm/core/traits/TraitsReader.h"
#include "vm/core/tests/ResolvedClass.h"

namespace velmora::test {

// What the last call of a recording native saw, and what it returns.
struct Recorded {
  Atom receiver = 0;
  int32_t argc = -1;
  std::vector<Atom> args;
  Atom result = kUndefinedAtom;
};
inline Recorded gRecorded;

// The body of Function's emptyCtor: the function the test prepared.
inline ScriptObject* gEmptyFunction = nullptr;
inline ArgumentSlot makeEmptyFunction(MethodEnv*, int32_t, ArgumentSlot*) { return gEmptyFunction->asAtom(); }

inline ArgumentSlot recordingNative(MethodEnv*, int32_t argc, ArgumentSlot* args) {
  gRecorded.receiver = Atom(args[0]);
  gRecorded.argc = argc;
  gRecorded.args.assign(args + 1, args + 1 + argc);
  return gRecorded.result;
}

// The function helpers a fixture mixes in beside TraitsParts and
// ClassObjectParts: the holder class, its scope chain and method env, and
// function objects and class objects made over them.
class FunctionParts {
 public:
  FunctionParts(TestRuntime& runtime, TraitsParts& traits, ClassObjectParts& classes)
      : m_runtime(runtime), m_traits(traits), m_classes(classes) {}

  // After startTraits and startClassObjects.
  void startFunctions() {
    TraitsBlock& block = m_traits.block;
    gRecorded = {};
    const uint32_t holderName = block.qname(m_traits.publicNs, "Holder");
    const uint32_t holderRecord = block.instance(holderName, 0, 0, {});
    block.u30(0);
    const uint32_t methodName = block.string("m");
    // m(a, b = null, ...rest)
    const uint32_t record = block.here();
    block.u30(2), block.u30(0), block.u30(0), block.u30(0), block.u30(methodName);
    block.u8(MethodInfo::HAS_OPTIONAL | MethodInfo::NEED_REST);
    block.u30(1), block.u30(kConstantNull), block.u8(kConstantNull);
    const uint32_t emptyCtorName = block.qname(m_traits.publicNs, "emptyCtor");
    const uint32_t emptyCtorRecord = m_classes.methodRecord();
    functionClassRecord = block.here();
    block.u30(0);  // class initializer
    block.u30(1);
    block.method(emptyCtorName, kTraitMethod, false, 1);
    m_traits.finish();
    holder = m_traits.hold(
        resolvedClass(m_traits.pool, m_traits.toplevel, holderName, holderRecord, nullptr, true));
    holder->declaringScope = m_traits.hold(
        ScopeTypeChain::createFromTypes(m_runtime.core, holder, nullptr, &holder, 1, 0, nullptr, nullptr));
    holderVTable = m_traits.hold(VTable::create(m_runtime.collector.gc, holder, nullptr, m_traits.toplevel));
    globalObject = instance();
    scope = m_traits.hold(ScopeChain::create(m_runtime.collector.gc, holderVTable, nullptr,
                                             holder->declaringScope, nullptr, nullptr));
    scope->setScope(0, globalObject->asAtom());
    method = m_classes.addMethod(record);
    m_traits.pool->setMethodNameRef(uint32_t(method->methodId()), int32_t(methodName));
    method->setFlags(MethodInfo::HAS_OPTIONAL | MethodInfo::NEED_REST);
    method->setNativeImpl(&recordingNative, nullptr, 0);
    method->bindToTraits(holder);
    env = m_traits.hold(MethodEnv::create(m_runtime.collector.gc, method, scope));
    m_classes.addMethod(emptyCtorRecord)->setNativeImpl(&makeEmptyFunction, nullptr, 0);
    objectClass = makeClass("Object", kBuiltinObject);
    objectClass->createVanillaPrototype(objectClass);
    m_traits.toplevel->setCoreClass(kObjectCoreClass, objectClass);
  }

  // A class object over a new instance type; Class is the C++ class.
  template <class Class = ClassClosure>
  Class* makeClass(const char* name, uint8_t builtinType = kBuiltinOther) {
    Traits* itraits = m_traits.type(name, builtinType, nullptr, kScriptObjectInstanceSize);
    itraits->setFlag(Traits::kDynamic);
    Traits* ctraits = m_traits.hold(
        Traits::create(m_traits.pool, nullptr, sizeof(Class), sizeof(Class), nullptr, kTraitsClass));
    ctraits->setName(m_runtime.core->internLatin1((std::string(name) + "$").c_str()));
    ctraits->itraits = itraits;
    VTable* cvt = m_classes.linked(ctraits, nullptr);
    cvt->ivtable = m_classes.linked(itraits, nullptr);
    auto* made = new (m_runtime.collector.gc) Class(cvt);
    gc::rcIncrement(made);
    return m_traits.hold(made);
  }
  // A counted plain instance of the holder class.
  ScriptObject* instance() {
    ScriptObject* o = ScriptObject::createPlain(holderVTable, nullptr);
    gc::rcIncrement(o);
    return m_traits.hold(o);
  }
  // A function object over env whose instances are plain Objects.
  FunctionObject* function() {
    Traits* ftraits = m_traits.hold(Traits::create(m_traits.pool, nullptr, sizeof(FunctionObject),
                                                   sizeof(FunctionObject), nullptr, kTraitsClass));
    VTable* fvt = m_traits.hold(VTable::create(m_runtime.collector.gc, ftraits, nullptr, m_traits.toplevel));
    fvt->ivtable = objectClass->instanceVTable();
    auto* f = new (m_runtime.collector.gc) FunctionObject(fvt, env);
    gc::rcIncrement(f);
    return m_traits.hold(f);
  }

  // The Function class object, whose emptyCtor gives back empty.
  FunctionClass* functionClass(FunctionObject* empty) {
    gEmptyFunction = empty;
    Traits* ctraits =
        m_traits.hold(Traits::create(m_traits.pool, nullptr, sizeof(FunctionClass), sizeof(FunctionClass),
                                     m_traits.pool->at(functionClassRecord), kTraitsClass));
    ctraits->setName(m_runtime.core->internLatin1("Function$"));
    ctraits->setNamespace(m_traits.nsAt(m_traits.publicNs));
    m_traits.pool->methods[1]->bindToTraits(ctraits);
    auto* made = new (m_runtime.collector.gc) FunctionClass(m_classes.linked(ctraits, nullptr));
    gc::rcIncrement(made);
    return m_traits.hold(made);
  }

  uint32_t functionClassRecord = 0;
  Traits* holder = nullptr;
  VTable* holderVTable = nullptr;
  ScopeChain* scope = nullptr;
  ScriptObject* globalObject = nullptr;
  MethodInfo* method = nullptr;
  MethodEnv* env = nullptr;
  ClassClosure* objectClass = nullptr;

 private:
  TestRuntime& m_runtime;
  TraitsParts& m_traits;
  ClassObjectParts& m_classes;
};

class FunctionTest : public CoreTest, public TraitsParts, public ClassObjectParts, public FunctionParts {
 protected:
  FunctionTest()
      : TraitsParts(runtime), ClassObjectParts(runtime, *this), FunctionParts(runtime, *this, *this) {}
  void SetUp() override {
    CoreTest::SetUp();
    startTraits();
    startClassObjects();
    startFunctions();
  }
  void TearDown() override {
    stopTraits();
    CoreTest::TearDown();
  }
  using FunctionParts::scope;
};

}  // namespace velmora::test
