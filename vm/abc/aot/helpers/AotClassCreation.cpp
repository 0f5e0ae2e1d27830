// newclass, newfunction and applytype for compiled code: the one-time
// preparation of a class or function expression in its pool, then the
// creation through the calling environment; and the top level's element-type
// cache of vector type application.
//
// Invariant: a class is prepared exactly when its class side has a
// declaring scope (set here, once, after both sides resolved); a function
// expression exactly when its method is declared in a function scope. Both
// facts belong to the pool, so they are the pool's traits cells.
#include "vm/abc/aot/helpers/AotClassCreation.h"

#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/AbcParser.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

PoolObject* callerPool(MethodEnv* env) { return env->method()->pool(); }

// Class side classIndex of the caller's pool; VerifyError #1107 outside it.
Traits* classSideAt(MethodEnv* env, uint32_t classIndex) {
  PoolObject* pool = callerPool(env);
  if (classIndex >= pool->classes.length() || !pool->classes[classIndex]->itraits) {
    env->toplevel()->throwVerifyError(kCorruptByteCode);
  }
  return pool->classes[classIndex];
}

MethodInfo* methodAt(MethodEnv* env, uint32_t methodIndex) {
  PoolObject* pool = callerPool(env);
  if (methodIndex >= pool->methods.length()) env->toplevel()->throwVerifyError(kCorruptByteCode);
  return pool->methods[methodIndex];
}

// Gives the initializer and every method of the type's trait list that has
// compiled code its resolved signature, so its first call only enters it.
void bindCompiledBodies(Traits* traits, Toplevel* top) {
  auto bind = [top](MethodInfo* method) {
    if (method && method->hasFlag(MethodInfo::COMPILED)) method->resolveSignature(top);
  };
  bind(traits->init);
  const TraitsBindings* tb = traits->getTraitsBindings();
  for (uint32_t i = 0; i < tb->methodCount; ++i) bind(tb->methodAt(i));
}

// The activation of method m, once its declaring scope is known: the
// compiled activation initializer (if the block has one) becomes the
// activation's own initializer method (no method id), and the activation's
// traits are resolved under the method's scope.
void prepareActivation(MethodEnv* env, MethodInfo* m, uint32_t methodIndex) {
  Traits* activation = m->activationTraits();
  if (!activation) return;
  PoolObject* pool = callerPool(env);
  const AotMethodEntry* initEntry =
      pool->descriptor ? pool->descriptor->activationInitTable.find(methodIndex) : nullptr;
  if (initEntry && !activation->init) {
    MethodInfo* init = MethodInfo::create(pool, -1, nullptr, 0);
    init->setCompiledImpl(&aotActivationInitThunk, initEntry->function);
    init->bindToTraits(activation);
    gc::writeBarrier(&activation->init, init);
  }
  m->resolveActivationTraits(env->toplevel());
}

// The activations of the methods the type declares (those of its bases were
// prepared with their own class).
void prepareMethodActivations(MethodEnv* env, Traits* traits) {
  auto prepare = [&](MethodInfo* m) {
    if (m && m->declaringTraits() == traits && m->activationTraits() && m->methodId() >= 0)
      prepareActivation(env, m, uint32_t(m->methodId()));
  };
  prepare(traits->init);
  const TraitsBindings* tb = traits->getTraitsBindings();
  for (uint32_t i = 0; i < tb->methodCount; ++i) prepare(tb->methodAt(i));
}

// The first creation of class side c in its pool.
void prepareClass(MethodEnv* env, Traits* c, Traits* const* scopeTypes, uint32_t count, uint32_t withCount) {
  AvmCore* core = env->core();
  Toplevel* top = env->toplevel();
  Traits* i = c->itraits;
  const ScopeTypeChain* outer = env->method()->declaringScope();
  ScopeTypeChain* classChain =
      ScopeTypeChain::createFromTypes(core, c, outer, scopeTypes, count, withCount, nullptr, c);
  ScopeTypeChain* instanceChain = ScopeTypeChain::create(core->gc(), i, classChain, nullptr, 0, c, i);
  c->resolveWithBases(top);
  i->resolveWithBases(top);
  gc::writeBarrier(&i->declaringScope, instanceChain);
  bindCompiledBodies(i, top);
  // Last: the class side's scope is what marks the class as prepared.
  bindCompiledBodies(c, top);
  gc::writeBarrier(&c->declaringScope, classChain);
  prepareMethodActivations(env, i);
  prepareMethodActivations(env, c);
  // The scripts that define the interfaces run before the class is used.
  for (Traits* const* s = i->secondarySupertypes(); s && *s; ++s) {
    if ((*s)->isInterface()) findGlobalDefinition(env, Multiname((*s)->ns(), (*s)->name()));
  }
}

// The first creation of the function expression of method m.
void prepareFunction(MethodEnv* env, MethodInfo* m, uint32_t methodIndex, Traits* const* scopeTypes,
                     uint32_t count, uint32_t withCount) {
  AvmCore* core = env->core();
  Toplevel* top = env->toplevel();
  ScopeTypeChain* chain = ScopeTypeChain::createFromTypes(
      core, core->builtinTraits().traits[kBuiltinFunction], env->method()->declaringScope(), scopeTypes,
      count, withCount, nullptr, nullptr);
  m->makeFunctionMethod(top, chain);
  prepareActivation(env, m, methodIndex);
}

}  // namespace

void aotPrepareScriptActivations(MethodEnv* scriptEnv, Traits* scriptTraits) {
  if (!scriptEnv->toplevel()) return;  // the main script of a top level still being made
  prepareMethodActivations(scriptEnv, scriptTraits);
}

// ---- cells ----

Traits* aotClassTraitsCell(MethodEnv* env, uint32_t classIndex) {
  Traits* c = classSideAt(env, classIndex);
  return c->declaringScope ? c : nullptr;
}

Traits* aotInstanceTraitsCell(MethodEnv* env, uint32_t classIndex) {
  Traits* c = classSideAt(env, classIndex);
  return c->declaringScope ? c->itraits : nullptr;
}

Traits* aotDeclaredInstanceTraits(MethodEnv* env, uint32_t classIndex) {
  return classSideAt(env, classIndex)->itraits;
}

Traits* aotFunctionTraitsCell(MethodEnv* env, uint32_t methodIndex) {
  MethodInfo* m = methodAt(env, methodIndex);
  return m->isFunctionBound() ? m->declaringTraits() : nullptr;
}

// ---- creation ----

ClassClosure* aotNewClass(MethodEnv* env, Traits* const* scopeTypes, uint32_t count, uint32_t withCount,
                          const Atom* scopeValues, ScriptObject* base, uint32_t classIndex) {
  Traits* c = classSideAt(env, classIndex);
  if (!c->declaringScope) prepareClass(env, c, scopeTypes, count, withCount);
  Toplevel* top = env->toplevel();
  ClassClosure* baseClass = nullptr;
  if (base) {
    Traits* classTraits = env->core()->builtinTraits().traits[kBuiltinClass];
    if (!classTraits) top->throwVerifyError(kCorruptByteCode);
    baseClass = static_cast<ClassClosure*>(atomPtr(top->coerceAtom(base->asAtom(), classTraits)));
  }
  return env->newClass(c, baseClass, env->scope(), scopeValues);
}

FunctionObject* aotNewFunction(MethodEnv* env, Traits* const* scopeTypes, uint32_t count, uint32_t withCount,
                               const Atom* scopeValues, uint32_t methodIndex) {
  MethodInfo* m = methodAt(env, methodIndex);
  if (!m->isFunctionBound()) prepareFunction(env, m, methodIndex, scopeTypes, count, withCount);
  return env->newFunction(m, env->scope(), scopeValues);
}

ScriptObject* aotApplyType(MethodEnv* env, Atom factory, AotTypeSignature sig, const AotWord* typeArgs) {
  AvmCore* core = env->core();
  Toplevel* top = env->toplevel();
  const size_t n = aotSignatureCount(sig);
  AOT_SCRATCH_WORDS(scratch, core->gc(), n);
  Atom* args = scratch.atoms();
  aotArgsToAtoms(args, sig, env, typeArgs);
  if (!atomIsObject(factory)) top->throwTypeErrorId(kNotAParameterizedType);
  auto* factoryObject = static_cast<ScriptObject*>(atomPtr(factory));
  const Atom result = factoryObject->applyTypeArguments(int32_t(n), args);

  const BuiltinTraits& bt = core->builtinTraits();
  Traits* classTraits = bt.traits[kBuiltinClass];
  if (n == 1 && atomIsObject(args[0]) && atomIsObject(result) && classTraits && bt.vectorClass &&
      factoryObject->traits()->isSubtypeOf(bt.vectorClass)) {
    auto* resultObject = static_cast<ScriptObject*>(atomPtr(result));
    auto* element = static_cast<ScriptObject*>(atomPtr(args[0]));
    if (resultObject->traits()->isSubtypeOf(classTraits) && element->traits()->isSubtypeOf(classTraits)) {
      const VTable* elementVTable = static_cast<ClassClosure*>(element)->instanceVTable();
      const VTable* resultVTable = static_cast<ClassClosure*>(resultObject)->instanceVTable();
      if (elementVTable && resultVTable) top->cacheVectorTraits(elementVTable->traits, resultVTable->traits);
    }
  }
  return static_cast<ScriptObject*>(atomPtr(result));
}

Traits* aotCachedVectorTraits(MethodEnv* env, const Traits* elementTraits) {
  return env->toplevel()->cachedVectorTraits(elementTraits);
}

// ---- the top level's element-type cache ----

Traits* Toplevel::cachedVectorTraits(const Traits* element) const {
  for (const ElementTypeEntry& entry : m_elementTypeCache) {
    if (entry.element && entry.element == element) return entry.result;
  }
  return nullptr;
}

void Toplevel::cacheVectorTraits(Traits* element, Traits* result) {
  for (ElementTypeEntry& entry : m_elementTypeCache) {
    if (entry.element == element) return;  // set once, never replaced
    if (entry.element) continue;
    gc::GC::writeBarrier(m_core->gc(), this, &entry.element, element);
    gc::GC::writeBarrier(m_core->gc(), this, &entry.result, result);
    return;
  }
}

}  // namespace velmora
