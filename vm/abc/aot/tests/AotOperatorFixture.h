// Fixture of the operator and coercion helper tests: the top-level fixture
// (builtin instance types, Object, String, Number and Boolean class objects,
// errors recorded as Raised) plus a method environment whose top level is
// the test's, and an object whose valueOf answers a chosen atom.
#pragma once

#include "vm/abc/MethodEnv.h"
#include "vm/abc/RuntimeHooks.h"
#include "vm/core/tests/ToplevelFixture.h"

namespace velmora::testing {

// A plain object whose primitive (valueOf first) is `primitive`.
class ValuedObject : public ScriptObject {
public:
    ValuedObject(VTable* vtable, ScriptObject* delegate, Atom primitive)
            : ScriptObject(vtable, delegate), primitive(primitive) {}
    Atom defaultValueViaValueOf() override { return primitive; }
    Atom primitive;
};

inline Toplevel* gOperatorTop = nullptr;

class AotOperatorTest : public ToplevelTest {
protected:
    void SetUp() override {
        ToplevelTest::SetUp();
        const uint32_t record = methodRecord();
        prepare(1);
        gOperatorTop = top;
        runtimeHooks().scopeToplevel = [](const RuntimeScopeChain*) { return gOperatorTop; };
        env = hold(MethodEnv::create(gc, addMethod(record), nullptr));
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

}  // namespace velmora::testing
