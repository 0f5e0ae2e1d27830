// Fixture of the function-object and method-closure tests: a holder class
// whose methods are natives recording what they were called with, a scope
// chain whose entry 0 is the holder's global object, and function objects
// and closure classes made over them. Errors become RaisedError.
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

class FunctionTest : public ClassObjectTest {
 protected:
  void SetUp() override {
    ClassObjectTest::SetUp();
    gRecorded = {};
    const uint32_t holderName = block.qname(publicNs, "Holder");
    const uint32_t holderRecord = block.instance(holderName, 0, 0, {});
    block.u30(0);
    const uint32_t methodName = block.string("m");
    // m(a, b = null, ...rest)
    const uint32_t record = block.here();
    block.u30(2), block.u30(0), block.u30(0), block.u30(0), block.u30(methodName);
    block.u8(MethodInfo::HAS_OPTIONAL | MethodInfo::NEED_REST);
    block.u30(1), block.u30(kConstantNull), block.u8(kConstantNull);
    const uint32_t emptyCtorName = block.qname(publicNs, "emptyCtor");
    const uint32_t emptyCtorRecord = methodRecord();
    functionClassRecord = block.here();
    block.u30(0);  // class initializer
    block.u30(1);
    block.method(emptyCtorName, kTraitMethod, false, 1);
    finish();
    holder = hold(resolvedClass(pool, toplevel, holderName, holderRecord, nullptr, true));
    holder->declaringScope =
        hold(ScopeTypeChain::createFromTypes(core, holder, nullptr, &holder, 1, 0, nullptr, nullptr));
    holderVTable = hold(VTable::create(gc, holder, nullptr, toplevel));
    globalObject = instance();
    scope = hold(ScopeChain::create(gc, holderVTable, nullptr, holder->declaringScope, nullptr, nullptr));
    scope->setScope(0, globalObject->asAtom());
    method = addMethod(record);
    pool->setMethodNameRef(uint32_t(method->methodId()), int32_t(methodName));
    method->setFlags(MethodInfo::HAS_OPTIONAL | MethodInfo::NEED_REST);
    method->setNativeImpl(&recordingNative, nullptr, 0);
    method->bindToTraits(holder);
    env = hold(MethodEnv::create(gc, method, scope));
    addMethod(emptyCtorRecord)->setNativeImpl(&makeEmptyFunction, nullptr, 0);
    objectClass = makeClass("Object", kBuiltinObject);
    objectClass->createVanillaPrototype(objectClass);
    toplevel->setCoreClass(kObjectCoreClass, objectClass);
  }

  // A class object over a new instance type; Class is the C++ class.
  template <class Class = ClassClosure>
  Class* makeClass(const char* name, uint8_t builtinType = kBuiltinOther) {
    Traits* itraits = type(name, builtinType, nullptr, kScriptObjectInstanceSize);
    itraits->setFlag(Traits::kDynamic);
    Traits* ctraits =
        hold(Traits::create(pool, nullptr, sizeof(Class), sizeof(Class), nullptr, kTraitsClass));
    ctraits->setName(core->internLatin1((std::string(name) + "$").c_str()));
    ctraits->itraits = itraits;
    VTable* cvt = linked(ctraits, nullptr);
    cvt->ivtable = linked(itraits, nullptr);
    auto* made = new (gc) Class(cvt);
    gc::rcIncrement(made);
    return hold(made);
  }
  // A counted plain instance of the holder class.
  ScriptObject* instance() {
    ScriptObject* o = ScriptObject::createPlain(holderVTable, nullptr);
    gc::rcIncrement(o);
    return hold(o);
  }
  // A function object over env whose instances are plain Objects.
  FunctionObject* function() {
    Traits* ftraits = hold(
        Traits::create(pool, nullptr, sizeof(FunctionObject), sizeof(FunctionObject), nullptr, kTraitsClass));
    VTable* fvt = hold(VTable::create(gc, ftraits, nullptr, toplevel));
    fvt->ivtable = objectClass->instanceVTable();
    auto* f = new (gc) FunctionObject(fvt, env);
    gc::rcIncrement(f);
    return hold(f);
  }

  // The Function class object, whose emptyCtor gives back empty.
  FunctionClass* functionClass(FunctionObject* empty) {
    gEmptyFunction = empty;
    Traits* ctraits = hold(Traits::create(pool, nullptr, sizeof(FunctionClass), sizeof(FunctionClass),
                                          pool->at(functionClassRecord), kTraitsClass));
    ctraits->setName(core->internLatin1("Function$"));
    ctraits->setNamespace(nsAt(publicNs));
    pool->methods[1]->bindToTraits(ctraits);
    auto* made = new (gc) FunctionClass(linked(ctraits, nullptr));
    gc::rcIncrement(made);
    return hold(made);
  }

  uint32_t functionClassRecord = 0;
  Traits* holder = nullptr;
  VTable* holderVTable = nullptr;
  ScopeChain* scope = nullptr;
  ScriptObject* globalObject = nullptr;
  MethodInfo* method = nullptr;
  MethodEnv* env = nullptr;
  ClassClosure* objectClass = nullptr;
};

}  // namespace velmora::test
