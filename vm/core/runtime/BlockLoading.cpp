// Block loading: parse, export of definitions (first definition wins),
// script environments, pool preparation (with the verify-all queues, when
// the core's switch is on) and the protected run of the main script's
// initializer.
#include "vm/core/runtime/BlockLoading.h"

#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/AbcParser.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// The catch kind of the frame that guards a main script's initializer.
constexpr int32_t kCatchKindHandlePool = 3;
// The pool's verbose bit that prints each exported global name.
constexpr uint32_t kVerboseExports = 2;

void printExport(AvmCore* core, const MultinameHashtable::Entry& entry) {
  PrintWriter& out = core->console();
  out.writeCString("exporting ");
  if (String* uri = entry.ns ? entry.ns->uri() : nullptr) {
    out.writeString(uri);
  } else {
    out.writeCString("null");
  }
  out.writeCString("::").writeString(entry.name).writeChar('\n');
}

// The main script's initializer after the parse: its declaring traits
// resolved with the toplevel. (The parser has already recorded any
// activation traits and compiled activation initializer.)
void finishScriptInit(Traits* scriptTraits, Toplevel* toplevel) {
  MethodInfo* init = scriptTraits->init;
  if (!init) return;
  if (Traits* declaring = init->declaringTraits()) declaring->resolveWithBases(toplevel);
}

}  // namespace

PoolObject* parseActionBlock(AvmCore* core, ScriptBufferImpl* code, Toplevel* toplevel, Domain* domain,
                             const AotBinding* binding, uint32_t api) {
  PoolObject* pool = AbcParser::decodeAbc(core, code, toplevel, domain, binding, api);
  if (Debugger* debugger = core->debugger()) debugger->newPool(pool, code);
  return pool;
}

void exportDefinitions(AvmCore* core, Traits* scriptTraits, ScriptMethodEnv* env) {
  AbcEnv* abcEnv = env->abcEnv();
  DomainEnv* domainEnv = abcEnv->domainEnv;
  const bool verbose = abcEnv->pool && (abcEnv->pool->verbose & kVerboseExports);
  const MultinameHashtable& names = scriptTraits->getTraitsBindings()->bindings;
  for (uint32_t i = names.nextIndex(0); i; i = names.nextIndex(i)) {
    const MultinameHashtable::Entry& entry = names.entryAt(i);
    const bool isPrivate = !entry.ns || atomIsNull(entry.ns->prefix());
    NamedDefinitionTable<ScriptMethodEnv*>& table =
        isPrivate || !domainEnv ? abcEnv->privateScripts : domainEnv->scripts;
    if (table.get(entry.name, entry.ns)) continue;  // the first definition wins
    if (!isPrivate && domainEnv && verbose) printExport(core, entry);
    table.add(entry.name, entry.ns, env);
  }
}

ScriptMethodEnv* setUpScript(AvmCore* core, Toplevel* toplevel, AbcEnv* abcEnv, Traits* scriptTraits,
                             Namespace* dxns) {
  gc::GC* gc = core->gc();
  scriptTraits->getTraitsBindings();
  VTable* vtable = core->newVTable(scriptTraits, toplevel->objectInstanceVTable(), toplevel);
  if (!scriptTraits->declaringScope) {
    gc::GC::writeBarrier(gc, scriptTraits, &scriptTraits->declaringScope,
                         ScopeTypeChain::createEmpty(gc, scriptTraits));
  }
  ScopeChain* scope = ScopeChain::create(gc, vtable, abcEnv, scriptTraits->declaringScope, nullptr, dxns);
  ScriptMethodEnv* env = ScriptMethodEnv::create(gc, scriptTraits->init, scope);
  gc::GC::writeBarrier(gc, vtable, &vtable->init, env);
  exportDefinitions(core, scriptTraits, env);
  return env;
}

ScriptMethodEnv* initScript(AvmCore* core, Toplevel* toplevel, AbcEnv* abcEnv, Traits* scriptTraits) {
  ScriptMethodEnv* env = setUpScript(core, toplevel, abcEnv, scriptTraits, core->callerPublicNamespace());
  finishScriptInit(scriptTraits, toplevel);
  return env;
}

ScriptMethodEnv* preparePool(AvmCore* core, PoolObject* pool, DomainEnv* domainEnv, Toplevel*& toplevel,
                             CodeContext* codeContext) {
  const uint32_t scriptCount = pool->scripts.length();
  if (scriptCount == 0) {
    throwVmError(core, toplevel, ErrorClass::kVerifyError, kNoEntryPoint);
  }
  gc::GC* gc = core->gc();
  if (!domainEnv) domainEnv = new (gc) DomainEnv(core, core->builtinDomain(), nullptr);
  AbcEnv* abcEnv = AbcEnv::create(gc, pool, domainEnv, codeContext, pool->methods.length());
  Traits* mainTraits = pool->scripts[scriptCount - 1];
  ScriptMethodEnv* main = nullptr;
  if (toplevel) {
    main = initScript(core, toplevel, abcEnv, mainTraits);
  } else {
    // The new toplevel sets the main script up (setUpScript) and makes its
    // global object as it is constructed.
    toplevel = core->createToplevel(abcEnv);
    domainEnv->setToplevel(toplevel);
    main = static_cast<ScriptMethodEnv*>(toplevel->globalScope()->vtable->init);
    finishScriptInit(mainTraits, toplevel);
  }
  for (uint32_t i = 0; i + 1 < scriptCount; ++i) initScript(core, toplevel, abcEnv, pool->scripts[i]);
  if (core->verifyAll()) {
    for (uint32_t i = 0; i < pool->classes.length(); ++i) {
      if (Traits* classSide = pool->classes[i]) {
        core->enqueueTraits(classSide);
        core->enqueueTraits(classSide->itraits);
      }
    }
    core->processVerifyQueues(toplevel, abcEnv);
  }
  return main;
}

ScriptObject* newScriptGlobalObject(ScriptMethodEnv* env) {
  ScopeChain* scope = env->scope();
  scope->vtable->resolve(scope);
  Toplevel* toplevel = env->toplevel();
  ClassClosure* objectClass = toplevel ? toplevel->objectClass() : nullptr;
  return ScriptObject::createPlain(scope->vtable, objectClass ? objectClass->prototypePtr() : nullptr);
}

Atom handlePool(AvmCore* core, PoolObject* pool, DomainEnv* domainEnv, Toplevel*& toplevel,
                CodeContext* codeContext) {
  const bool toplevelGiven = toplevel != nullptr;
  ScriptMethodEnv* main = preparePool(core, pool, domainEnv, toplevel, codeContext);
  // A new toplevel has made the main script's global object already.
  if (toplevelGiven) main->initGlobal();
  ScriptObject* global = main->global();
  // The global object goes in as an atom through the atom invoker, which
  // gives the initializer its receiver in the native form it declares (an
  // untagged pointer for the script's own type), the way every other
  // script initializer is run (ensureScriptInitialized).
  Atom args[1] = {global ? global->asAtom() : kNullObjectAtom};

  ExceptionFrame frame;
  exceptionFramePush(&frame, core);
  frame.catchKind = kCatchKindHandlePool;
  Atom result = kUndefinedAtom;
  try {
    result = main->method()->invoker()(main, 0, args);
  } catch (const ScriptException& thrown) {
    exceptionFrameEnterCatch(&frame);
    throwException(core, thrown.exception);
  }
  exceptionFrameLeave(&frame);
  return result;
}

}  // namespace velmora
