// Fixture of the operator and coercion helper tests: the top-level fixture
// (builtin instance types, Object, String, Number and Boolean class objects,
// errors recorded as Raised) plus a method environment whose top level is
// the test's, and an object whose valueOf answers a chosen atom.
#pragma once

#include "vm/abc/MethodEnv.h"
#include "vm/core/tests/ToplevelFixture.h"

namespace velmora::test {

// A plain object whose primitive (valueOf first) is `primitive`.
class ValuedObject : public ScriptObject {
 public:
  ValuedObject(VTable* vtable, ScriptObject* delegate, Atom primitive)
      : ScriptObject(vtable, delegate), primitive(primitive) {}
  Atom defaultValueViaValueOf() override { return primitive; }
  Atom primitive;
};

class AotOperatorTest : public CoreTest, public TraitsParts, public ClassObjectParts, public ToplevelParts {
 protected:
  AotOperatorTest() : TraitsParts(runtime), ClassObjectParts(runtime, *this), ToplevelParts(runtime, *this) {}
  void SetUp() override {
    CoreTest::SetUp();
    startTraits();
    startToplevel();
    const uint32_t record = methodRecord();
    prepare(1);
    // The method runs in a chain of its own traits, whose vtable is the
    // test's top level's.
    Traits* owner = type("Operators", kBuiltinOther, objectT, sizeof(ScriptObject));
    MethodInfo* method = addMethod(record);
    method->bindToTraits(owner);
    VTable* vtable = hold(VTable::create(gc, owner, nullptr, top));
    ScopeChain* scope = hold(
        ScopeChain::create(gc, vtable, nullptr, ScopeTypeChain::createEmpty(gc, owner), nullptr, nullptr));
    env = hold(MethodEnv::create(gc, method, scope));
  }
  void TearDown() override {
    stopTraits();
    CoreTest::TearDown();
  }

  // An instance of a class of its own whose traits leave room for the
  // primitive field before the dynamic table.
  ValuedObject* valued(Atom primitive) {
    if (!valuedClass) valuedClass = makeClass(type("Valued", kBuiltinOther, objectT, sizeof(ValuedObject)));
    VTable* ivtable = valuedClass->instanceVTable();
    const uint32_t total = ivtable->traits->totalSize();
    const size_t extra = total > sizeof(ValuedObject) ? total - sizeof(ValuedObject) : 0;
    return hold(new (gc, extra) ValuedObject(ivtable, valuedClass->prototypePtr(), primitive));
  }
  std::string textOf(String* s) { return s ? Utf8StringCopy(s).c_str() : "(null)"; }

  MethodEnv* env = nullptr;
  ClassClosure* valuedClass = nullptr;
};

}  // namespace velmora::test
