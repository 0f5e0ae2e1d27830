// Test helper for any test binary of vm/: a working Array class on a test
// top level, without the builtin block. makeTestArrayClass builds Array's
// instance traits (dynamic, sized for ArrayObject, over the core's builtin
// Object type when there is one), its class traits, their linked vtables of
// the top level, and the ArrayClass, which registers itself so that
// top->arrayClass() finds it. The instance traits also become the core's
// builtin Array type. Everything made is reachable from the top level, which
// the caller keeps alive (a root or a held pointer).
#pragma once

#include <initializer_list>

#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {

// A linked vtable of the top level with an empty scope.
inline VTable* linkArrayVTable(Toplevel* top, AbcEnv* abcEnv, Traits* traits, VTable* base) {
  gc::GC* gc = top->core()->gc();
  VTable* vt = VTable::create(gc, traits, base, top);
  vt->resolve(ScopeChain::create(gc, vt, abcEnv, ScopeTypeChain::createEmpty(gc, traits), nullptr, nullptr));
  return vt;
}

// Array's traits over pool (any pool of the top level's core); sealed makes
// an instance type that is not dynamic (a sealed subclass's behaviour).
inline Traits* makeArrayTraits(PoolObject* pool, AvmCore* core, bool sealed = false) {
  Traits* objectT = core->builtinTraits().traits[kBuiltinObject];
  Traits* t =
      Traits::create(pool, objectT, sizeof(ArrayObject), sizeof(ArrayObject), nullptr, kTraitsInstance);
  t->builtinType = kBuiltinArray;
  t->setNamespace(core->publicNamespace());
  t->setName(core->internLatin1(sealed ? "SealedArray" : "Array"));
  if (!sealed) t->setFlag(Traits::kDynamic);
  return t;
}

// The class object for instance traits itraits, registered as the top
// level's Array class.
inline ArrayClass* makeArrayClassFor(Toplevel* top, PoolObject* pool, Traits* itraits,
                                     AbcEnv* abcEnv = nullptr) {
  AvmCore* core = top->core();
  Traits* classT = core->builtinTraits().traits[kBuiltinClass];
  Traits* ctraits =
      Traits::create(pool, classT, sizeof(ArrayClass), sizeof(ArrayClass), nullptr, kTraitsClass);
  ctraits->setNamespace(core->publicNamespace());
  ctraits->setName(core->internLatin1("Array$"));
  ctraits->itraits = itraits;
  VTable* cvt = linkArrayVTable(top, abcEnv, ctraits, nullptr);
  ClassClosure* objectClass = top->objectClass();
  cvt->ivtable = linkArrayVTable(top, abcEnv, itraits, objectClass ? objectClass->instanceVTable() : nullptr);
  return ScriptObject::createSized<ArrayClass>(cvt, cvt);
}

// The working Array class; the core's builtin Array type is its instance
// traits.
inline ArrayClass* makeTestArrayClass(Toplevel* top, PoolObject* pool, AbcEnv* abcEnv = nullptr) {
  AvmCore* core = top->core();
  Traits* itraits = makeArrayTraits(pool, core);
  core->builtinTraits().traits[kBuiltinArray] = itraits;
  return makeArrayClassFor(top, pool, itraits, abcEnv);
}

// A new array of the class holding the atoms in order.
inline ArrayObject* makeArray(ArrayClass* arrayClass, std::initializer_list<Atom> elements) {
  ArrayObject* a = arrayClass->newArray(uint32_t(elements.size()));
  a->push(elements.begin(), uint32_t(elements.size()));
  return a;
}

}  // namespace velmora::test
