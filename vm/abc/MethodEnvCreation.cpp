// Creating closures, classes and object literals from a running method: the
// scope chain of new code, newFunction, newClass with the bootstrapping of
// Object, Class and Vector.<*>, newObject, and the default XML namespace in
// force. Also the top level's record of that bootstrapping state.
//
// Invariant: a scope chain made here holds exactly its list's size of
// entries: the outer chain's, then the caller's local scope values, so code
// of the new function or class sees the scopes that were live when it was
// created, together with the default XML namespace then in force.
#include <algorithm>

#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// The class object the top level records for kind, else the one its domain
// defines under the builtin class number (null while neither exists).
ClassClosure* builtinClass(Toplevel* top, CoreClassKind kind, BuiltinClassId id) {
  if (ClassClosure* recorded = top->coreClass(kind)) return recorded;
  return top->builtinClassAt(id);
}

ScriptObject* objectPrototype(Toplevel* top) {
  ClassClosure* objectClass = top->objectClass();
  return objectClass ? objectClass->prototypePtr() : nullptr;
}

// A plain Object: the top level's Object instance vtable and prototype.
// Without Object's vtable (no builtin block) nothing can be made.
ScriptObject* newPlainObject(Toplevel* top) {
  VTable* vtable = top->objectInstanceVTable();
  if (!vtable) top->throwVerifyError(kCorruptByteCode);
  return ScriptObject::createPlain(vtable, objectPrototype(top));
}

// The object's "constructor" is owner, not enumerable.
void setConstructor(AvmCore* core, ScriptObject* prototype, ScriptObject* owner) {
  const Atom name = core->constant(kConstructorString)->asAtom();
  prototype->setAtomProperty(name, owner->asAtom());
  prototype->setAtomPropertyIsEnumerable(name, false);
}

// The declaring list of a class side's or instance side's initializer;
// VerifyError #1107 for a type whose scopes were never prepared.
const ScopeTypeChain* initializerScope(Toplevel* top, const Traits* traits) {
  const ScopeTypeChain* list = traits->init ? traits->init->declaringScope() : nullptr;
  if (!list) list = traits->declaringScope;
  if (!list) top->throwVerifyError(kCorruptByteCode);
  return list;
}

// The scope chain for new code: the outer chain's entries, then the local
// scope values up to the list's size.
ScopeChain* newCodeScope(AvmCore* core, VTable* vtable, const ScopeTypeChain* list, const ScopeChain* outer,
                         const Atom* scopes) {
  ScopeChain* chain = ScopeChain::create(core->gc(), vtable, outer ? outer->abcEnv : nullptr, list, outer,
                                         MethodEnv::currentDefaultXmlNamespace(core));
  const uint32_t inherited = outer ? std::min(outer->size(), list->size) : 0;
  for (uint32_t i = inherited; i < list->size; ++i) chain->setScope(i, scopes[i - inherited]);
  return chain;
}

// Links vtable against scope. The top level builds Object's and Class's
// instance vtables over empty scopes before their classes exist; such a
// vtable is linked again here so its methods run under the class's scope.
void linkAgainst(VTable* vtable, ScopeChain* scope) {
  if (vtable->linked) {
    vtable->linked = false;
    gc::writeBarrier(&vtable->init, nullptr);
  }
  vtable->resolve(scope);
}

// The instance vtable of a new class: the top level's own for Object and
// Class when it has one of those traits, else a new one over the base's.
VTable* instanceVTableFor(Toplevel* top, Traits* itraits, ClassClosure* base) {
  VTable* existing = itraits->builtinType == kBuiltinObject  ? top->objectInstanceVTable()
                     : itraits->builtinType == kBuiltinClass ? top->classInstanceVTable()
                                                             : nullptr;
  if (existing && existing->traits == itraits) return existing;
  return top->core()->newVTable(itraits, base ? base->instanceVTable() : nullptr, top);
}

// The base of a class side's vtable: Class's instance vtable (for Class
// itself, its own). Object comes first, so Class's instance vtable is made
// then, unlinked, over Object's, and linked when Class is created.
VTable* classVTableBase(Toplevel* top, Traits* itraits, VTable* ivtable) {
  if (itraits->builtinType == kBuiltinClass) return ivtable;
  if (VTable* classVTable = top->classInstanceVTable()) return classVTable;
  Traits* classTraits = top->core()->builtinTraits().traits[kBuiltinClass];
  if (itraits->builtinType != kBuiltinObject || !classTraits) return nullptr;
  VTable* made = top->core()->newVTable(classTraits, ivtable, top);
  top->setClassInstanceVTable(made);
  return made;
}

void runClassInitializer(VTable* classVTable, ClassClosure* classObject) {
  MethodEnv* init = classVTable->init;
  if (!init) return;
  Atom argv[1] = {classObject->asAtom()};
  init->method()->invoker()(init, 0, argv);
}

// The builtin types whose creation completes the top level.
void bootstrap(Toplevel* top, Traits* itraits, VTable* ivtable, ScopeChain* classScope,
               ScopeChain* instanceScope) {
  switch (itraits->builtinType) {
    case kBuiltinClass: {
      top->setClassInstanceVTable(ivtable);
      ScopeChain* objectScope = top->objectClassScope();
      ClassClosure* objectClass = top->objectClass();
      if (!objectScope || !objectClass) return;
      objectScope->vtable->resolve(objectScope);
      runClassInitializer(objectScope->vtable, objectClass);
      return;
    }
    case kBuiltinVectorObject:
      top->setVectorScopes(classScope, instanceScope);
      return;
    case kBuiltinObject: {
      top->setObjectInstanceVTable(ivtable);
      top->setObjectClassScope(classScope);
      // The global object's vtable was built on this vtable before its
      // methods had their scope: link it again so it shares them.
      ScriptObject* global = top->global();
      if (global && global->vtable->base == ivtable && top->globalScope()) {
        global->vtable->linked = false;
        global->vtable->resolve(top->globalScope());
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

Namespace* MethodEnv::currentDefaultXmlNamespace(AvmCore* core) {
  const MethodFrameRecord* record = core->currentMethodFrame;
  if (!record) return core->publicNamespace();
  for (; record; record = record->next) {
    if (record->env & MethodFrameRecord::kDefaultXmlNamespace) {
      return reinterpret_cast<Namespace* const*>(record + 1)[0];
    }
    if ((record->env & MethodFrameRecord::kCodeContext) || record->env < 4) continue;
    const ScopeChain* scope = reinterpret_cast<MethodEnv*>(record->env)->scope();
    return scope ? scope->defaultXmlNamespace : nullptr;
  }
  return nullptr;
}

FunctionObject* MethodEnv::newFunction(MethodInfo* method, const RuntimeScopeChain* outer,
                                       const Atom* scopes) {
  AvmCore* avm = core();
  gc::GC* gc = avm->gc();
  Toplevel* top = toplevel();
  ClassClosure* functionClass = builtinClass(top, kFunctionCoreClass, kFunctionClassId);
  VTable* functionVTable = functionClass ? functionClass->instanceVTable() : nullptr;
  const ScopeTypeChain* list = method->declaringScope();
  if (!functionVTable || !list) top->throwVerifyError(kCorruptByteCode);
  // Objects made by `new f()` are plain Objects.
  gc::writeBarrier(&functionVTable->ivtable, top->objectInstanceVTable());

  ScopeChain* scope = newCodeScope(avm, functionVTable, list, outer, scopes);
  FunctionMethodEnv* callEnv = FunctionMethodEnv::create(gc, method, scope);
  auto* function = ScriptObject::createSized<FunctionObject>(functionVTable, functionVTable, callEnv);
  function->setDelegate(functionClass->prototypePtr());
  ScriptObject* prototype = newPlainObject(top);
  setConstructor(avm, prototype, function);
  function->setPrototype(prototype->asAtom());
  callEnv->setClosure(function);
  return function;
}

ClassClosure* MethodEnv::newClass(Traits* classTraits, ClassClosure* base, const RuntimeScopeChain* outer,
                                  const Atom* scopes) {
  AvmCore* avm = core();
  gc::GC* gc = avm->gc();
  Toplevel* top = toplevel();
  PseudoFrame frame(avm, "[newclass]");

  Traits* itraits = classTraits->itraits;
  if (!itraits) top->throwVerifyError(kCorruptByteCode);
  if (base) {
    const VTable* baseVTable = base->instanceVTable();
    if (!baseVTable || baseVTable->traits != itraits->base) top->throwVerifyError(kWrongBaseForNewClass);
  } else if (itraits->base) {
    top->throwTypeErrorId(kNullObjectReference);
  }

  VTable* ivtable = instanceVTableFor(top, itraits, base);
  VTable* cvtable = avm->newVTable(classTraits, classVTableBase(top, itraits, ivtable), top);
  ScopeChain* classScope = newCodeScope(avm, cvtable, initializerScope(top, classTraits), outer, scopes);
  ScopeChain* instanceScope =
      ScopeChain::create(gc, ivtable, classScope->abcEnv, initializerScope(top, itraits), classScope,
                         classScope->defaultXmlNamespace);
  linkAgainst(ivtable, instanceScope);
  // Object's class vtable waits for Class's instance vtable to be linked.
  if (itraits->builtinType != kBuiltinObject) cvtable->resolve(classScope);
  gc::writeBarrier(&cvtable->ivtable, ivtable);
  bootstrap(top, itraits, ivtable, classScope, instanceScope);

  ClassClosure* classObject = nullptr;
  if (classTraits->nativeClassCreator) {
    classObject = classTraits->nativeClassCreator(cvtable);
  } else {
    classObject = ScriptObject::createSized<ClassClosure>(cvtable, cvtable);
    classObject->setPrototype(newPlainObject(top)->asAtom());
  }
  // Object and Class are the top level's own from now on, unless their
  // native creators already recorded them.
  if (itraits->builtinType == kBuiltinObject && !top->objectClass())
    top->setCoreClass(kObjectCoreClass, classObject);
  if (itraits->builtinType == kBuiltinClass && !top->coreClass(kClassCoreClass)) {
    top->setCoreClass(kClassCoreClass, classObject);
  }

  if (ScriptObject* prototype = classObject->prototypePtr()) {
    if (base) prototype->setDelegate(base->prototypePtr());
    setConstructor(avm, prototype, classObject);
  }
  // Instance methods find their class as the innermost scope.
  const uint32_t classEntry = classScope->size();
  if (itraits->builtinType != kBuiltinClass && classEntry < instanceScope->size()) {
    instanceScope->setScope(classEntry, classObject->asAtom());
  }
  if (ClassClosure* classClass = builtinClass(top, kClassCoreClass, kClassClassId)) {
    classObject->setDelegate(classClass->prototypePtr());
  }
  if (itraits->builtinType != kBuiltinObject) runClassInitializer(cvtable, classObject);
  return classObject;
}

ScriptObject* MethodEnv::newObject(const Atom* pairs, uint32_t count) {
  AvmCore* avm = core();
  ScriptObject* object = newPlainObject(toplevel());
  AtomHashtable* table = object->dynamicTable();
  if (table && table->capacityWords() == 0) {
    table->setHasDontEnum();
    atomHashtableInit(*table, avm->gc(), 2 * count + 1);
  }
  for (uint32_t i = 0; i < count; ++i) {
    object->setAtomProperty(avm->internAtomString(pairs[2 * i])->asAtom(), pairs[2 * i + 1]);
  }
  return object;
}

// ---- the top level's record of class creation ----

void Toplevel::setObjectInstanceVTable(VTable* vtable) {
  gc::GC::writeBarrier(m_core->gc(), this, &m_objectInstanceVTable, vtable);
}
void Toplevel::setClassInstanceVTable(VTable* vtable) {
  gc::GC::writeBarrier(m_core->gc(), this, &m_classInstanceVTable, vtable);
}
void Toplevel::setObjectClassScope(ScopeChain* scope) {
  gc::GC::writeBarrier(m_core->gc(), this, &m_objectClassScope, scope);
}
void Toplevel::setVectorScopes(ScopeChain* classScope, ScopeChain* instanceScope) {
  gc::GC::writeBarrier(m_core->gc(), this, &m_vectorClassScope, classScope);
  gc::GC::writeBarrier(m_core->gc(), this, &m_vectorInstanceScope, instanceScope);
}

}  // namespace velmora
