// Method environments: construction check, the delegation stub, the lazily
// built activation vtable and closure table, and the per-method counters.
#include "vm/abc/MethodEnv.h"

#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/debug/Profiler.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/objects/SlotDefaults.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/objects/WeakHashtables.h"

namespace velmora {

namespace {

// Null traits print as '*', so the console line below keeps its three fields even when one side
// has no traits.
void writeTraitsName(AvmCore* core, Traits* traits) {
  if (traits) core->console().writeString(traits->formatName(core));
  else core->console().writeChar('*');
}

}  // namespace

// The script flag is the whole initial word: a script environment starts at 4, which still reads
// as a null pointer with tag 0, so nothing counts as built yet.
MethodEnv::MethodEnv(MethodInfo* method, RuntimeScopeChain* scope, uintptr_t scriptFlag)
    : entry(&delegateToMethod), m_method(method), m_scope(scope), m_activationOrClosures(scriptFlag) {}

// The check runs on the finished object because it reads the method and scope members; on a
// mismatch it throws, so the caller never receives the environment.
MethodEnv* MethodEnv::create(gc::GC* gc, MethodInfo* method, RuntimeScopeChain* scope) {
  auto* env = new (gc) MethodEnv(method, scope, 0);
  env->checkDeclaringTraits();
  return env;
}

ScriptMethodEnv* ScriptMethodEnv::create(gc::GC* gc, MethodInfo* method, RuntimeScopeChain* scope) {
  auto* env = new (gc) ScriptMethodEnv(method, scope);
  env->checkDeclaringTraits();
  return env;
}

FunctionMethodEnv* FunctionMethodEnv::create(gc::GC* gc, MethodInfo* method, RuntimeScopeChain* scope) {
  auto* env = new (gc) FunctionMethodEnv(method, scope);
  env->checkDeclaringTraits();
  return env;
}

// The store goes through the write barrier so that the collector learns of the new reference held
// by this environment.
void MethodEnv::setCallSites(AotCallSites* sites) {
  gc::GC::writeBarrier(gc::GC::gcOf(this), this, &m_callSites, sites);
}

void MethodEnv::checkDeclaringTraits() {
  Traits* declaring = m_method->declaringTraits();
  // A missing chain and a chain without a vtable both count as null traits, so a method without
  // declaring traits passes here, while one that has them fails.
  Traits* scopeTraits = m_scope && m_scope->vtable ? m_scope->vtable->traits : nullptr;
  if (declaring == scopeTraits) return;
  AvmCore* avm = core();
  avm->console().writeCString("ERROR ").writeString(m_method->getMethodName()).writeChar(' ');
  writeTraitsName(avm, declaring);
  avm->console().writeChar(' ');
  writeTraitsName(avm, scopeTraits);
  avm->console().writeChar('\n');
  throwVmError(avm, toplevel(), ErrorClass::kVerifyError, kCorruptByteCode);
}

// The entry is replaced before the call, so recursive calls already bypass this stub. The method's
// entry is copied once: if it changes later, this environment keeps the old one until something
// stores to its entry again.
ArgumentSlot MethodEnv::delegateToMethod(MethodEnv* env, int32_t argc, ArgumentSlot* args) {
  env->entry = env->m_method->entry();
  return env->entry(env, argc, args);
}

// Reached through the method's pool, not the scope, so it also works for an environment without a
// chain, where toplevel() is null.
AvmCore* MethodEnv::core() const { return m_method->pool()->core; }

// ---- activation and closures ----

void MethodEnv::setActivationOrClosures(const void* pointer, uintptr_t tag) {
  // The tag and flag share the word with the pointer, whose low three bits must therefore be zero.
  // For example, a closure table at 0x1000 in a script environment gives 0x1000 | 1 | 4 = 0x1005.
  const uintptr_t word = reinterpret_cast<uintptr_t>(pointer) | tag | (m_activationOrClosures & kScriptFlag);
  gc::GC::writeBarrier(core()->gc(), this, &m_activationOrClosures, reinterpret_cast<void*>(word));
}

void MethodEnv::storePair(VTable* vtable, WeakKeyHashtable* closures) {
  gc::GC* gc = core()->gc();
  auto* pair = new (gc) ActivationClosurePair;
  gc::GC::writeBarrier(gc, pair, &pair->activation, vtable);
  gc::GC::writeBarrier(gc, pair, &pair->closures, closures);
  // The word is switched last, once both halves are filled, so a reader that sees the pair tag
  // finds both pointers in place.
  setActivationOrClosures(pair, kPairTag);
}

VTable* MethodEnv::activationVTable() {
  if (!m_method->hasFlag(MethodInfo::NEED_ACTIVATION)) return nullptr;
  void* pointer = reinterpret_cast<void*>(m_activationOrClosures & kPointerMask);
  const uintptr_t tag = m_activationOrClosures & kTagMask;
  // The pointer must be tested along with the tag, because the empty word also has tag 0, the
  // activation tag.
  if (pointer && tag == kPairTag) return static_cast<ActivationClosurePair*>(pointer)->activation;
  if (pointer && tag == kActivationTag) return static_cast<VTable*>(pointer);
  ScopeTypeList* list = m_method->activationScope();
  if (!list) throwVmError(core(), toplevel(), ErrorClass::kVerifyError, kCorruptByteCode);
  VTable* vtable = buildActivationVTable(list);
  if (!pointer) {
    setActivationOrClosures(vtable, kActivationTag);
  } else {
    // A pointer that passed both tests above can only be the closure table, so it moves into a
    // pair with the new vtable.
    storePair(vtable, static_cast<WeakKeyHashtable*>(pointer));
  }
  return vtable;
}

WeakKeyHashtable* MethodEnv::closureTable() {
  void* pointer = reinterpret_cast<void*>(m_activationOrClosures & kPointerMask);
  const uintptr_t tag = m_activationOrClosures & kTagMask;
  if (pointer && tag == kClosuresTag) return static_cast<WeakKeyHashtable*>(pointer);
  if (pointer && tag == kPairTag) return static_cast<ActivationClosurePair*>(pointer)->closures;
  gc::GC* gc = core()->gc();
  auto* table = new (gc) WeakKeyHashtable(gc, 2);
  if (!pointer) {
    setActivationOrClosures(table, kClosuresTag);
  } else {
    // Here the word holds an activation vtable, so activationVTable() returns the stored one and
    // builds nothing.
    storePair(activationVTable(), table);
  }
  return table;
}

// The activation traits' vtable over a chain derived from this
// environment's with the list, resolved.
VTable* MethodEnv::buildActivationVTable(ScopeTypeList* list) {
  VTable* vtable = core()->newVTable(list->traits, nullptr, toplevel());
  // The new chain inherits the default XML namespace of this environment's chain, or null without
  // one.
  const Namespace* dxns = m_scope ? m_scope->defaultXmlNamespace : nullptr;
  vtable->resolve(
      ScopeChain::create(core()->gc(), vtable, abcEnv(), list, m_scope, const_cast<Namespace*>(dxns)));
  return vtable;
}

ScriptObject* MethodEnv::newActivationObject() {
  AvmCore* avm = core();
  // The pseudo frame lasts until this function returns, so it also covers building the vtable and
  // running the initialiser.
  PseudoFrame frame(avm, "[activation-object]");
  VTable* vtable = activationVTable();
  if (!vtable) return nullptr;  // the method keeps no activation
  ScriptObject* activation = ScriptObject::createPlain(vtable, nullptr);
  // The declared values (an untyped slot's undefined, a constant's value)
  // are there before the initialiser and the method's own stores run.
  applySlotDefaults(vtable->traits, activation);
  if (MethodEnv* init = vtable->init) {
    // The initialiser stores the activation's first slot values.
    Atom args[1] = {activation->asAtom()};
    // The count is 0 because the receiver is not counted; the invoker still finds it in args[0].
    init->method()->invoker()(init, 0, args);
  }
  return activation;
}

ScriptObject* MethodEnv::newCatchScopeObject(Traits* traits) {
  Toplevel* top = toplevel();
  ClassClosure* objectClass = Toplevel::objectClassOf(top);
  // When the catch traits are those of plain Object, the class's existing vtable and prototype are
  // reused. Other traits get a new vtable on every call, and their object has no prototype.
  if (objectClass && objectClass->instanceVTable() && objectClass->instanceVTable()->traits == traits)
    return ScriptObject::createPlain(objectClass->instanceVTable(), objectClass->prototypePtr());
  VTable* vtable = core()->newVTable(traits, nullptr, top);
  gc::GC* gc = core()->gc();
  // The scope of the catch block: this environment's chain serving the
  // catch traits.
  vtable->resolve(m_scope ? m_scope->retarget(vtable, abcEnv())
                          : ScopeChain::create(gc, vtable, abcEnv(), ScopeTypeChain::createEmpty(gc, traits),
                                               nullptr, nullptr));
  return ScriptObject::createPlain(vtable, nullptr);
}

ScriptObject* ScriptMethodEnv::initGlobal() {
  ScriptObject* global = newScriptGlobalObject(this);
  // The global is stored before the activations are prepared, so global() already returns it
  // during that step. This field uses the reference-counting barrier, unlike the closure field of
  // FunctionMethodEnv.
  gc::writeBarrierRC(&m_global, global);
  aotPrepareScriptActivations(this, global->traits());
  return global;
}

void FunctionMethodEnv::setClosure(ScriptObject* closure) {
  gc::GC::writeBarrier(core()->gc(), this, &m_closure, closure);
}

// ---- counters ----

uint64_t* MethodEnv::invocationCounter() const {
  // Does not check the method id itself; both callers turn away negative ids first.
  AbcEnv* block = abcEnv();
  return block ? block->invocationCounter(m_method->methodId()) : nullptr;
}

uint64_t MethodEnv::invocationCount() const {
  if (m_method->methodId() < 0) return 0;
  const uint64_t* counter = invocationCounter();
  return counter ? *counter : 0;
}

// The debugger, profiler and sampler are served before the id test, so methods without an id still
// reach them and only skip the counter.
void MethodEnv::noteEntry() {
  AvmCore* avm = core();
  if (Debugger* debugger = avm->debugger(); debugger && debugger->enabled()) [[unlikely]] {
    const Sampler* sampler = avm->sampler();
    // The debugger is told of the entry only while no sampler is sampling.
    if (!sampler || !sampler->sampling()) debugger->enterMethod(m_method);
  }
  if (Profiler* profiler = avm->profiler()) profiler->methodEntry(m_method);
  avm->samplePoint();
  if (m_method->methodId() < 0) return;
  if (uint64_t* counter = invocationCounter()) ++*counter;
}

}  // namespace velmora
