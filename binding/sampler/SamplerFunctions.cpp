// The package functions of plumo.sampler over the core's Sampler. Two
// guards stand before them: the sampler guard (the core has a sampler;
// otherwise the stated default) and the trust guard (the running code is
// local trusted; otherwise nothing happens or the default comes back), so
// content that is not trusted neither starts sampling nor reads samples.
// getSamples and getMemberNames answer the iterators of SampleClasses.h.
#include "library/player/playerAbc/system/Sampling.h"
#include "binding/sampler/SampleClasses.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/VelmoraScriptableObject.h"
#include "vm/e4x/QNameClass.h"

namespace velmora::abc::player {
namespace {

// The sampler when the running code may drive it, else null.
Sampler* trustedSampler(MethodEnv* env) {
  // A core without a sampler returns before the toplevel is looked at. The toplevel is then cast
  // without a check, so these functions must run under a PlayerToplevel. Both failures give the
  // same null, and callers cannot tell which guard stopped them.
  Sampler* sampler = env->core()->sampler();
  if (!sampler) return nullptr;
  return static_cast<PlayerToplevel*>(env->toplevel())->isLocalTrusted() ? sampler : nullptr;
}

// The count of the method that the binding names on the vtable: the method
// (type 0), the getter (1) or the setter (2); -1 for any other binding.
double bindingCount(VTable* vtable, Binding binding, uint32_t type) {
  // Each type accepts only its own binding kinds, and a binding with both accessors passes for
  // type 1 and for type 2. For a binding with a getter alone, type 1 goes on to the method while
  // types 0 and 2 answer -1.
  const BindingKind kind = bindingKind(binding);
  uint32_t id = bindingId(binding);
  if (type == 0 && kind != kBindMethod) return -1;
  if (type == 1 && kind != kBindGet && kind != kBindGetSet) return -1;
  if (type == 2 && kind != kBindSet && kind != kBindGetSet) return -1;
  // Types above 2 pass the three tests before this one, so without this line they would be counted
  // as if they were type 0 or 1.
  if (type > 2) return -1;
  // With a binding id of 7, type 1 reads method 7 and type 2 reads method 8. A binding with a
  // setter alone is numbered the same way, so the step applies to it too.
  if (type == 2) ++id;  // the setter follows its getter's id
  MethodEnv* method = vtable->methodAt(id);
  // A null entry answers -1, which leaves 0 to mean a method that exists and has a count of zero.
  return method ? double(method->invocationCount()) : -1;
}

}  // namespace

void Methods::startSampling(MethodEnv* env, ScriptObject*) {
  // A failed guard raises nothing, so script learns that nothing started only by reading other
  // state.
  if (Sampler* sampler = trustedSampler(env)) sampler->startSampling();
}

void Methods::stopSampling(MethodEnv* env, ScriptObject*) {
  // Stopping moves the sampler's generation, so a SampleIterator that script still holds yields
  // nothing more.
  if (Sampler* sampler = trustedSampler(env)) sampler->stopSampling();
}

void Methods::pauseSampling(MethodEnv* env, ScriptObject*) {
  if (Sampler* sampler = trustedSampler(env)) sampler->pauseSampling();
}

void Methods::clearSamples(MethodEnv* env, ScriptObject*) {
  // This also ends live iterators: an index handed out before the clear reads as undefined after
  // it.
  if (Sampler* sampler = trustedSampler(env)) sampler->clearSamples();
}

void Methods::sampleInternalAllocs(MethodEnv* env, ScriptObject*, AotBool all) {
  if (Sampler* sampler = trustedSampler(env)) sampler->setSampleAllAllocations(all != 0);
}

void Methods::_setSamplerCallback(MethodEnv* env, ScriptObject*, ScriptObject* callback) {
  // Null is passed on unchanged, and that is how a callback is removed.
  if (Sampler* sampler = trustedSampler(env)) sampler->setCallback(callback);
}

double Methods::getSampleCount(MethodEnv* env, ScriptObject*) {
  Sampler* sampler = env->core()->sampler();
  // Only the sampler guard applies here. The answer -1 means no sampler, while 0 means a sampler
  // that holds no samples.
  if (!sampler) return -1;
  // The result of getSamples is ignored, so the count must start at 0 in case the call leaves it
  // unset.
  uint64_t count = 0;
  sampler->getSamples(&count);
  return double(count);
}

double Methods::getSize(MethodEnv* env, ScriptObject*, Atom value) {
  // The answer 0 is kept for a core without a sampler; the size rule itself gives 4 even for null
  // and undefined.
  if (!env->core()->sampler()) return 0;
  return sampledSizeOf(value);
}

Atom Methods::getSamples(MethodEnv* env, ScriptObject*) {
  Sampler* sampler = trustedSampler(env);
  uint64_t count = 0;
  // The tests run in this order because the later ones dereference the sampler and the last one
  // needs the count that getSamples writes. An empty buffer answers undefined, not an iterator
  // with nothing in it.
  if (!sampler || !sampler->enabled() || !sampler->getSamples(&count) || count == 0) return kUndefinedAtom;
  auto* top = static_cast<PlayerToplevel*>(env->toplevel());
  // Sample's class object keeps the iterator types, so it is fetched even though no Sample is made
  // yet; the records become objects one by one in nextValue.
  auto* samples = static_cast<SampleClass*>(top->getClassById(cls::Sample));
  VTable* vtable = samples->iteratorVTable(SampleClass::kSampleIterator, env);
  ScriptObject* prototype = top->objectClass()->prototypePtr();
  // The first vtable is for createSized itself; the second, the prototype and the sampler are the
  // constructor's arguments. The iterator takes the sampler's generation when it is made.
  return ScriptObject::createSized<SampleIterator>(vtable, vtable, prototype, sampler)->asAtom();
}

Atom Methods::getMemberNames(MethodEnv* env, ScriptObject*, Atom object, AotBool instanceNames) {
  // Undefined covers a failed guard, a primitive value and null alike, so the cast on the next
  // line has a real object.
  if (!trustedSampler(env) || !atomIsObject(object) || atomIsNull(object)) return kUndefinedAtom;
  auto* target = static_cast<ScriptObject*>(atomPtr(object));
  Traits* traits = target->traits();
  // For an object that is not a class object the flag has no effect. isClassObject must come
  // first, since the cast to ClassClosure relies on it. A class object without an instance vtable
  // keeps its own traits.
  if (instanceNames && isClassObject(target)) {
    if (VTable* ivtable = static_cast<ClassClosure*>(target)->instanceVTable()) traits = ivtable->traits;
  }
  auto* top = static_cast<PlayerToplevel*>(env->toplevel());
  auto* samples = static_cast<SampleClass*>(top->getClassById(cls::Sample));
  VTable* vtable = samples->iteratorVTable(SampleClass::kSlotIterator, env);
  ScriptObject* prototype = top->objectClass()->prototypePtr();
  // The iterator is given the type's bindings and not the object, so it lists declared names and
  // no dynamic properties.
  return ScriptObject::createSized<SlotIterator>(vtable, vtable, prototype, traits->getTraitsBindings())
      ->asAtom();
}

AotBool Methods::isGetterSetter(MethodEnv* env, ScriptObject*, Atom object, ScriptObject* qname) {
  // This comes before the argument checks, so on a core without a sampler bad arguments raise
  // nothing.
  if (!env->core()->sampler()) return 0;
  Toplevel* top = env->toplevel();
  if (!atomIsObject(object))
    top->throwArgumentErrorString(kInvalidArgumentValue, env->core()->internLatin1("object"));
  // The throw does not return, which the dereference of qname on the next line depends on.
  if (!qname) top->throwArgumentErrorString(kInvalidArgumentValue, env->core()->internLatin1("qname"));
  const Multiname& name = static_cast<QNameObject*>(qname)->multiname();
  Traits* traits = static_cast<ScriptObject*>(atomPtr(object))->traits();
  const Binding b = traits->getTraitsBindings()->findBinding(name);
  // The ambiguous value is a marker and not a real binding, so it is sorted out before its kind is
  // asked for.
  if (b == MultinameHashtable::kAmbiguousBinding) return 0;
  return isAccessorBinding(b) ? 1 : 0;
}

double Methods::_getInvocationCount(MethodEnv* env, ScriptObject*, Atom object, ScriptObject* qname,
                                    uint32_t type) {
  // There are three ways on from here. Without a qname the object's own function is counted, with
  // both the name is looked up on the object's type, and with a qname alone it is looked up among
  // global definitions.
  if (!trustedSampler(env)) return -1;
  auto* top = static_cast<PlayerToplevel*>(env->toplevel());
  if (!qname) {
    if (!atomIsObject(object)) return -1;
    // An object that is not a function has no environment and answers -1. The type argument plays
    // no part on this path.
    MethodEnv* function = static_cast<ScriptObject*>(atomPtr(object))->functionEnvironment();
    return function ? double(function->invocationCount()) : -1;
  }
  const Multiname& name = static_cast<QNameObject*>(qname)->multiname();
  if (atomIsObject(object)) {
    auto* target = static_cast<ScriptObject*>(atomPtr(object));
    const Binding b = target->traits()->getTraitsBindings()->findBinding(name);
    return b == MultinameHashtable::kAmbiguousBinding ? -1 : bindingCount(target->vtable, b, type);
  }
  // A global definition of the running code's domain, on its script's
  // global object; a name nothing defines answers -1, an ambiguous one
  // raises #1008.
  ScriptMethodEnv* script = nullptr;
  // The lookup may throw, so it runs protected and leaves its result in a variable declared
  // outside. When the handler returns normally, script is still null and the answer below is -1.
  runProtected(
      env->core(), [&] { script = top->findDefinitionScript(name, top->currentDomainEnv()); },
      [&](Exception* exception) {
        const Atom value = exception->value();
        StackTrace* trace = nullptr;
        auto* object = atomIsObject(value) ? static_cast<ScriptObject*>(atomPtr(value)) : nullptr;
        // Any value can be thrown, so errorObjectTrace serves as the test that this is an error
        // object before the cast reads its errorID. The trace it fills in is not used.
        if (object && errorObjectTrace(object, &trace) &&
            static_cast<errors::ErrorObject*>(object)->errorID() == kAmbiguousName) {
          rethrowException(env->core(), exception);
        }
      });
  ScriptObject* global = script ? script->global() : nullptr;
  if (!global) return -1;
  const Binding b = global->traits()->getTraitsBindings()->findBinding(name);
  return b == MultinameHashtable::kAmbiguousBinding ? -1 : bindingCount(global->vtable, b, type);
}

Atom Methods::getSavedThis(MethodEnv*, ScriptObject*, ScriptObject* function) {
  // Only a method closure carries a receiver; a plain function object answers undefined, as null
  // does.
  if (!function || !function->isMethodClosure()) return kUndefinedAtom;
  return static_cast<MethodClosure*>(function)->savedReceiver();
}

ArrayObject* Methods::getLexicalScopes(MethodEnv* env, ScriptObject*, ScriptObject* function) {
  MethodEnv* captured = function ? function->functionEnvironment() : nullptr;
  ScopeChain* scope = captured ? captured->scope() : nullptr;
  if (!scope) return nullptr;
  // The size passed here leaves the array's length at 0, so the pushes below fill it from index 0
  // and a chain of 3 scopes gives a length of 3.
  ArrayObject* scopes = env->toplevel()->arrayClass()->newArray(scope->size());
  for (uint32_t i = 0; i < scope->size(); ++i) {
    const Atom object = scope->scopeAt(i);
    scopes->push(&object, 1);
  }
  return scopes;
}

}  // namespace velmora::abc::player
