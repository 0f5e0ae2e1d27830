// Scope and definition lookup: with-scopes first, then the local and outer
// scopes by binding, then the global definitions (initialising their
// scripts) and the global object.
//
// Invariant: the first hit ends the search; entry 0 of the outer chain is
// never tested by binding (its class's names are script definitions).
#include "vm/abc/ScopeLookup.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora {

namespace {

bool hasBinding(Traits* traits, const Multiname& name) {
  return traits && traits->getTraitsBindings()->findBinding(name) != kBindNone;
}

[[noreturn]] void throwUndefinedVar(MethodEnv* env, const Multiname& name) {
  throwVmError(env->core(), env->toplevel(), ErrorClass::kReferenceError, kUndefinedVariable,
               name.format(env->core()));
}

// Whether an object along the delegate chain from first has the name as a
// binding (withBindings) or as an own property.
bool chainHas(ScriptObject* first, const Multiname& name, bool withBindings) {
  for (ScriptObject* o = first; o; o = o->delegate) {
    if (withBindings && hasBinding(o->traits(), name)) return true;
    if (o->hasMultinameProperty(&name)) return true;
  }
  return false;
}

// The defining script: the domain's definitions, then the block's own.
ScriptMethodEnv* findDefinition(MethodEnv* env, const Multiname& name) {
  AbcEnv* abcEnv = env->abcEnv();
  if (!abcEnv) return nullptr;
  ScriptMethodEnv* script = abcEnv->domainEnv ? abcEnv->domainEnv->findDefinition(name) : nullptr;
  if (!script) script = abcEnv->privateScripts.get(name);
  if (script == DomainEnv::kAmbiguous) {
    throwVmError(env->core(), env->toplevel(), ErrorClass::kReferenceError, kAmbiguousName,
                 name.format(env->core()));
  }
  return script;
}

// The prototype of the class of a primitive value (String, Boolean, Number
// for integers and doubles, Namespace); null without a top level.
ScriptObject* toplevelPrototype(Toplevel* toplevel, Atom value) {
  return toplevel ? toplevel->primitivePrototype(value) : nullptr;
}

}  // namespace

Traits* traitsOfAtom(AvmCore* core, Toplevel* toplevel, Atom value) {
  if (atomIsNull(value)) throwVmError(core, toplevel, ErrorClass::kTypeError, kNullObjectReference);
  Traits* const* builtin = core->builtinTraits().traits;
  switch (atomKind(value)) {
    case kObjectType:
      return atomObject(value)->traits();
    case kStringType:
      return builtin[kBuiltinString];
    case kNamespaceType:
      return builtin[kBuiltinNamespace];
    case kBooleanType:
      return builtin[kBuiltinBoolean];
    case kIntegerType:
    case kDoubleType:
      return builtin[kBuiltinNumber];
    default:
      throwVmError(core, toplevel, ErrorClass::kTypeError, kUndefinedHasNoProperties);
  }
}

ScriptObject* searchStartOf(AvmCore* core, Toplevel* toplevel, Atom value) {
  if (atomIsNull(value)) throwVmError(core, toplevel, ErrorClass::kTypeError, kNullObjectReference);
  if (atomIsUndefined(value)) throwVmError(core, toplevel, ErrorClass::kTypeError, kUndefinedHasNoProperties);
  return atomIsObject(value) ? atomObject(value) : toplevelPrototype(toplevel, value);
}

Atom ensureScriptInitialized(ScriptMethodEnv* script) {
  if (ScriptObject* global = script->global()) return global->asAtom();
  // Stored before the initialiser runs: its own lookups, and every lookup
  // after it threw, find this object and do not run it again.
  Atom argv[1] = {script->initGlobal()->asAtom()};
  script->method()->invoker()(script, 0, argv);
  return script->global()->asAtom();
}

Atom findWithProperty(MethodEnv* env, Atom value, const Multiname& name) {
  if (atomIsObject(value)) return chainHas(atomObject(value), name, true) ? value : kNullObjectAtom;
  if (hasBinding(traitsOfAtom(env->core(), env->toplevel(), value), name)) return value;
  return chainHas(searchStartOf(env->core(), env->toplevel(), value), name, true) ? value : kNullObjectAtom;
}

Atom findGlobalProperty(MethodEnv* env, Atom global, const Multiname& name) {
  if (name.isAnyName()) return kNullObjectAtom;
  if (ScriptMethodEnv* script = findDefinition(env, name)) return ensureScriptInitialized(script);
  return chainHas(searchStartOf(env->core(), env->toplevel(), global), name, false) ? global
                                                                                    : kNullObjectAtom;
}

Atom findGlobalDefinition(MethodEnv* env, const Multiname& name) {
  ScriptMethodEnv* script = findDefinition(env, name);
  if (!script) throwUndefinedVar(env, name);
  return ensureScriptInitialized(script);
}

Atom findPropertyOnScopeChain(MethodEnv* env, const RuntimeScopeChain* outer, const Atom* scopeBase,
                              int32_t scopeCount, const Multiname& name, bool strict, const Atom* withBase) {
  AvmCore* core = env->core();
  Toplevel* toplevel = env->toplevel();
  int32_t top = scopeCount - 1;
  if (withBase) {
    const int32_t lowest = int32_t(withBase - scopeBase);
    for (; top >= lowest && top >= 0; --top) {
      const Atom found = findWithProperty(env, scopeBase[top], name);
      if (!atomIsNull(found)) return found;
    }
  }
  for (int32_t i = top; i >= 1; --i) {
    if (hasBinding(traitsOfAtom(core, toplevel, scopeBase[i]), name)) return scopeBase[i];
  }
  const uint32_t outerSize = outer ? outer->size() : 0;
  if (top >= 0 && outerSize > 0) {
    const ScopeTypeChain* types = outer->scopeTypeChain;
    Traits* bottom = types->fullSize > types->size ? types->typeAt(types->size)
                                                   : traitsOfAtom(core, toplevel, scopeBase[0]);
    if (hasBinding(bottom, name)) return scopeBase[0];
  }
  for (uint32_t i = outerSize; i-- > 1;) {
    const Atom scope = outer->scopeAt(i);
    if (outer->scopeTypeChain->isWithAt(i)) {
      const Atom found = findWithProperty(env, scope, name);
      if (!atomIsNull(found)) return found;
    } else if (hasBinding(outer->scopeTypeChain->typeAt(i), name)) {
      return scope;
    }
  }
  if (name.isAttribute()) {
    if (strict) throwUndefinedVar(env, name);
    return kUndefinedAtom;
  }
  const bool hasGlobal = outerSize > 0 || scopeCount > 0;
  if (hasGlobal) {
    const Atom global = outerSize > 0 ? outer->scopeAt(0) : scopeBase[0];
    const Atom found = findGlobalProperty(env, global, name);
    if (!atomIsNullOrUndefined(found)) return found;
    if (!strict) return global;
  }
  if (strict) throwUndefinedVar(env, name);
  return kUndefinedAtom;
}

}  // namespace velmora
