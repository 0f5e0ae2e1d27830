// Fixture of the top-level tests (ToplevelParts beside the traits and
// class-object helpers): a top level made by the core (no builtin
// block), the builtin instance types it asks for (Object and Class dynamic
// enough for prototypes), class objects with Object's prototype chain, and
// an error hook that records the class, id and first two arguments. Native
// methods all run one invoker, which records its calls and returns the
// method id as an int atom.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/tests/ClassObjectFixture.h"

namespace velmora::test {

struct Raised {
  ErrorClass errorClass;
  int32_t id;
  std::string arg1, arg2;
};

struct InvokeRecord {
  int32_t methodId = -1;
  int32_t argc = -1;
  Atom lastArg = 0;
};
inline InvokeRecord gLastInvoke;

// The top-level helpers a fixture mixes in beside TraitsParts: the builtin
// types, the top level and the class objects prepare makes.
class ToplevelParts {
 public:
  ToplevelParts(TestRuntime& runtime, TraitsParts& traits) : m_runtime(runtime), m_traits(traits) {}

  // Errors raised become Raised; native methods run the recording invoker.
  void startToplevel() {
    m_runtime.core->errorCatcher = [](AvmCore*, Toplevel*, ErrorClass c, int32_t id, String* a1, String* a2,
                                      String*) {
      throw Raised{c, id, a1 ? Utf8StringCopy(a1).c_str() : "", a2 ? Utf8StringCopy(a2).c_str() : ""};
    };
    m_runtime.core->nativeInvoker = [](MethodEnv* env, int32_t argc, Atom* argv) {
      gLastInvoke = {env->method()->methodId(), argc, argv[argc]};
      return makeIntAtom(env->method()->methodId());
    };
    gLastInvoke = {};
  }

  // Finishes the block and makes the builtin types, the top level and the
  // Object, String, Number and Boolean class objects.
  void prepare(uint32_t methodCount = 0) {
    TestCore* core = m_runtime.core;
    TraitsParts& t = m_traits;
    t.finish();
    abcEnv = t.hold(AbcEnv::create(m_runtime.collector.gc, t.pool, nullptr, nullptr, methodCount));
    top = t.hold(core->createToplevel(nullptr));
    BuiltinTraits& bt = core->builtinTraits();
    objectT = bt.traits[kBuiltinObject] = t.type("Object", kBuiltinObject, nullptr, sizeof(ScriptObject));
    objectT->setFlag(Traits::kDynamic);
    bt.traits[kBuiltinClass] = t.type("Class", kBuiltinClass, objectT, sizeof(ClassClosure));
    const struct {
      const char* name;
      uint8_t code;
    } primitives[] = {{"String", kBuiltinString},   {"Number", kBuiltinNumber},
                      {"int", kBuiltinInt},         {"uint", kBuiltinUint},
                      {"Boolean", kBuiltinBoolean}, {"Namespace", kBuiltinNamespace},
                      {"void", kBuiltinVoid},       {"Array", kBuiltinArray}};
    for (const auto& p : primitives)
      bt.traits[p.code] = t.type(p.name, p.code, objectT, sizeof(ScriptObject));
    objectClass = makeClass(objectT);
    objectClass->createVanillaPrototype(objectClass);
    top->setCoreClass(kObjectCoreClass, objectClass);
    const struct {
      CoreClassKind kind;
      uint8_t code;
    } cores[] = {{kStringCoreClass, kBuiltinString},
                 {kNumberCoreClass, kBuiltinNumber},
                 {kBooleanCoreClass, kBuiltinBoolean}};
    for (const auto& c : cores) top->setCoreClass(c.kind, makeClass(bt.traits[c.code]));
  }
  // A linked VTable of the top level (reachable from what the test holds).
  VTable* link(Traits* t, VTable* base) {
    gc::GC* gc = m_runtime.collector.gc;
    VTable* vt = VTable::create(gc, t, base, top);
    vt->resolve(ScopeChain::create(gc, vt, abcEnv, ScopeTypeChain::createEmpty(gc, t), nullptr, nullptr));
    return vt;
  }
  // A class object for the instance type, with a prototype whose delegate
  // is Object's prototype (once Object's class exists).
  template <class Class = ClassClosure>
  Class* makeClass(Traits* itraits) {
    Traits* classT = m_runtime.core->builtinTraits().traits[kBuiltinClass];
    Traits* ctraits = Traits::create(m_traits.pool, classT, sizeof(ClassClosure), sizeof(ClassClosure),
                                     nullptr, kTraitsClass);
    ctraits->itraits = itraits;
    VTable* cvt = link(ctraits, nullptr);
    cvt->ivtable = link(itraits, objectClass ? objectClass->instanceVTable() : nullptr);
    auto* made = m_traits.hold(new (m_runtime.collector.gc) Class(cvt));
    if (objectClass) made->createVanillaPrototype(objectClass);
    return made;
  }
  ScriptObject* instanceOf(ClassClosure* c) {
    return m_traits.hold(ScriptObject::createPlain(c->instanceVTable(), c->prototypePtr()));
  }
  Multiname publicName(const char* name) {
    return Multiname(m_runtime.core->publicNamespace(), m_runtime.core->internLatin1(name));
  }
  Atom str(const char* text) { return m_runtime.core->internLatin1(text)->asAtom(); }
  template <class F>
  static Raised raisedBy(F f) {
    try {
      f();
    } catch (const Raised& e) {
      return e;
    }
    return {ErrorClass::kError, 0, "", ""};
  }

  AbcEnv* abcEnv = nullptr;
  Toplevel* top = nullptr;
  Traits* objectT = nullptr;
  ClassClosure* objectClass = nullptr;

 private:
  TestRuntime& m_runtime;
  TraitsParts& m_traits;
};

class ToplevelTest : public CoreTest, public TraitsParts, public ClassObjectParts, public ToplevelParts {
 protected:
  ToplevelTest() : TraitsParts(runtime), ClassObjectParts(runtime, *this), ToplevelParts(runtime, *this) {}
  void SetUp() override {
    CoreTest::SetUp();
    startTraits();
    startToplevel();
  }
  void TearDown() override {
    stopTraits();
    CoreTest::TearDown();
  }
};

}  // namespace velmora::test
