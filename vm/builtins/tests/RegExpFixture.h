// A test top level with working Array and RegExp classes: a method
// environment to call natives on, the Array class of the array tests and a
// RegExp class whose instances compile and match their patterns.
#pragma once

#include "vm/abc/MethodEnv.h"
#include "vm/builtins/RegExpClass.h"
#include "vm/builtins/RegExpObject.h"
#include "vm/builtins/tests/ArrayFixture.h"
#include "vm/core/tests/ToplevelFixture.h"

namespace velmora::test {

// Extends the plain test top level with what the String and RegExp natives need: an environment to
// run in and classes that can create arrays and patterns. The method record is written before the
// pool is prepared, and the environment is built on the prepared pool. The Array class comes next,
// then the RegExp class, which is registered under its class id so that natives can find it
// through the top level.
class RegExpToplevelTest : public ToplevelTest {
 protected:
  void SetUp() override {
    ToplevelTest::SetUp();
    const uint32_t record = methodRecord();
    prepare(1);
    Traits* owner = type("Strings", kBuiltinOther, objectT, sizeof(ScriptObject));
    MethodInfo* method = addMethod(record);
    // The method is bound to its owner before the environment is created around it, with a scope
    // chain that starts empty.
    method->bindToTraits(owner);
    VTable* vtable = hold(VTable::create(gc, owner, nullptr, top));
    env = hold(
        MethodEnv::create(gc, method,
                          hold(ScopeChain::create(gc, vtable, nullptr, ScopeTypeChain::createEmpty(gc, owner),
                                                  nullptr, nullptr))));
    hold(makeTestArrayClass(top, pool, abcEnv));
    regexps = makeRegExpClass();
    top->setBuiltinClass(kRegExpClassId, regexps);
  }

  RegExpClass* makeRegExpClass() {
    Traits* itraits =
        Traits::create(pool, objectT, sizeof(RegExpObject), sizeof(RegExpObject), nullptr, kTraitsInstance);
    // The builtin type tags instances as RegExp, separately from the name set below.
    itraits->builtinType = kBuiltinRegExp;
    itraits->setNamespace(core->publicNamespace());
    itraits->setName(core->internLatin1("RegExp"));
    itraits->setFlag(Traits::kDynamic);
    Traits* ctraits = Traits::create(pool, core->builtinTraits().traits[kBuiltinClass], sizeof(RegExpClass),
                                     sizeof(RegExpClass), nullptr, kTraitsClass);
    ctraits->itraits = itraits;
    VTable* cvt = hold(linkArrayVTable(top, abcEnv, ctraits, nullptr));
    // Instances derive from Object, so their vtable is linked over Object's instance vtable,
    // matching objectT as the base of the traits.
    cvt->ivtable = hold(linkArrayVTable(top, abcEnv, itraits, objectClass->instanceVTable()));
    return hold(ScriptObject::createSized<RegExpClass>(cvt, cvt));
  }

  RegExpClass* regexps = nullptr;
  MethodEnv* env = nullptr;
};

}  // namespace velmora::test
