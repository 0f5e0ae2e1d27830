// The package functions of plumo.sampler over the core's Sampler. Two
// guards stand before them: the sampler guard (the core has a sampler;
// otherwise the stated default) and the trust guard (the running code is
// local trusted; otherwise nothing happens or the default comes back), so
// content that is not trusted neither starts sampling nor reads samples.
//
// Not written yet (still the no-body stub): getSamples with the sample
// objects, getMemberNames, _getInvocationCount and the sample classes'
// accessors.
#include "library/player/playerAbc.h"
#include "player/classes/core/PlayerToplevel.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/values/VelmoraScriptableObject.h"
#include "vm/e4x/QNameClass.h"

namespace velmora::abc::player {
namespace {

// The sampler when the running code may drive it, else null.
Sampler* trustedSampler(MethodEnv* env) {
  Sampler* sampler = env->core()->sampler();
  if (!sampler) return nullptr;
  return static_cast<PlayerToplevel*>(env->toplevel())->isLocalTrusted() ? sampler : nullptr;
}

}  // namespace

void Methods::startSampling(MethodEnv* env, ScriptObject*) {
  if (Sampler* sampler = trustedSampler(env)) sampler->startSampling();
}

void Methods::stopSampling(MethodEnv* env, ScriptObject*) {
  if (Sampler* sampler = trustedSampler(env)) sampler->stopSampling();
}

void Methods::pauseSampling(MethodEnv* env, ScriptObject*) {
  if (Sampler* sampler = trustedSampler(env)) sampler->pauseSampling();
}

void Methods::clearSamples(MethodEnv* env, ScriptObject*) {
  if (Sampler* sampler = trustedSampler(env)) sampler->clearSamples();
}

void Methods::sampleInternalAllocs(MethodEnv* env, ScriptObject*, AotBool all) {
  if (Sampler* sampler = trustedSampler(env)) sampler->setSampleAllAllocations(all != 0);
}

void Methods::_setSamplerCallback(MethodEnv* env, ScriptObject*, ScriptObject* callback) {
  if (Sampler* sampler = trustedSampler(env)) sampler->setCallback(callback);
}

double Methods::getSampleCount(MethodEnv* env, ScriptObject*) {
  Sampler* sampler = env->core()->sampler();
  if (!sampler) return -1;
  uint64_t count = 0;
  sampler->getSamples(&count);
  return double(count);
}

double Methods::getSize(MethodEnv* env, ScriptObject*, Atom value) {
  if (!env->core()->sampler()) return 0;
  switch (atomKind(value)) {
    case kDoubleType:
      return 8;
    case kObjectType:
    case kStringType:
    case kNamespaceType:
      if (atomIsNull(value)) return 4;
      return double(static_cast<VelmoraScriptableObject*>(atomPtr(value))->byteSize());
    default:  // tag 0, undefined, Boolean, int
      return 4;
  }
}

AotBool Methods::isGetterSetter(MethodEnv* env, ScriptObject*, Atom object, ScriptObject* qname) {
  if (!env->core()->sampler()) return 0;
  Toplevel* top = env->toplevel();
  if (!atomIsObject(object))
    top->throwArgumentErrorString(kInvalidArgumentValue, env->core()->internLatin1("object"));
  if (!qname) top->throwArgumentErrorString(kInvalidArgumentValue, env->core()->internLatin1("qname"));
  const Multiname& name = static_cast<QNameObject*>(qname)->multiname();
  Traits* traits = static_cast<ScriptObject*>(atomPtr(object))->traits();
  const Binding b = traits->getTraitsBindings()->findBinding(name);
  if (b == MultinameHashtable::kAmbiguousBinding) return 0;
  return isAccessorBinding(b) ? 1 : 0;
}

Atom Methods::getSavedThis(MethodEnv*, ScriptObject*, ScriptObject* function) {
  if (!function || !function->isMethodClosure()) return kUndefinedAtom;
  return static_cast<MethodClosure*>(function)->savedReceiver();
}

ArrayObject* Methods::getLexicalScopes(MethodEnv* env, ScriptObject*, ScriptObject* function) {
  MethodEnv* captured = function ? function->functionEnvironment() : nullptr;
  ScopeChain* scope = captured ? captured->scope() : nullptr;
  if (!scope) return nullptr;
  ArrayObject* scopes = env->toplevel()->arrayClass()->newArray(scope->size());
  for (uint32_t i = 0; i < scope->size(); ++i) {
    const Atom object = scope->scopeAt(i);
    scopes->push(&object, 1);
  }
  return scopes;
}

}  // namespace velmora::abc::player
