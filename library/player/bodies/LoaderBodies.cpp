// The compiled members of Loader and LoaderInfo. The loads complete the
// caller's LoaderContext in place (a null application domain becomes a new
// child of the running code's domain, written into the caller's object)
// and hand its fields to the private natives, which make every check; the
// child-list methods of Loader and LoaderInfo.dispatchEvent refuse at once
// (IllegalOperationError 2069, 2118); the uncaught-error dispatchers are
// made on the first read; parameters is a new shallow copy each read.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using C = AotTypeCode;

constexpr uint32_t kLoaderRefusesError = 2069;
constexpr uint32_t kLoaderInfoRefusesError = 2118;

Atom objectAtom(ScriptObject* o) { return o ? o->asAtom() : kNullObjectAtom; }

struct LoadArguments {
  ScriptObject* context;
  double deblocking;
};

// The context a load uses and its deblocking value.
LoadArguments loadArguments(MethodEnv* env, ScriptObject* self, ScriptObject* context) {
  ScriptObject* used = callByName<AotValueKind::kObject>(env, mn::Loader__buildLoaderContext, self, context);
  const double deblocking = callByName<AotValueKind::kNumber>(
      env, mn::Loader__getJPEGLoaderContextdeblockingfilter, self, objectAtom(used));
  return {used, deblocking};
}

// The getter both classes share: the dispatcher made on the first read.
ScriptObject* uncaughtErrorEvents(MethodEnv* env, ScriptObject* self, uint32_t getter, uint32_t setter) {
  ScriptObject* events = callByName<AotValueKind::kObject>(env, getter, self);
  if (events) return events;
  events = constructByName(env, mn::UncaughtErrorEvents);
  callByName<AotValueKind::kVoid>(env, setter, self, events);
  return events;
}

}  // namespace

// ---- Loader ----

ScriptObject* Methods::Loader__buildLoaderContext(MethodEnv* env, ScriptObject* self, ScriptObject* context) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!context) context = constructByName(env, mn::LoaderContext);
  if (!aotGetPropertyObject(env, mn::LoaderContext_applicationDomain, context)) {
    ScriptObject* domainClass = builtin::definitionByName(env, mn::ApplicationDomain);
    ScriptObject* current =
        aotGetPropertyObject(env, mn::ApplicationDomain_static_get_currentDomain, domainClass);
    ScriptObject* child = constructByName(env, mn::ApplicationDomain, objectAtom(current));
    aotSetPropertyObject(env, mn::LoaderContext_applicationDomain, context, child);
  }
  return context;
}

void Methods::Loader_load(MethodEnv* env, ScriptObject* self, ScriptObject* request, ScriptObject* context) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const LoadArguments used = loadArguments(env, self, context);
  ScriptObject* c = used.context;
  callByName<AotValueKind::kVoid>(
      env, mn::Loader__load, self, request, aotGetPropertyBoolean(env, mn::LoaderContext_checkPolicyFile, c),
      aotGetPropertyObject(env, mn::LoaderContext_applicationDomain, c),
      aotGetPropertyObject(env, mn::LoaderContext_securityDomain, c), used.deblocking);
}

void Methods::Loader_loadBytes(MethodEnv* env, ScriptObject* self, ScriptObject* bytes,
                               ScriptObject* context) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const LoadArguments used = loadArguments(env, self, context);
  ScriptObject* c = used.context;
  callByName<AotValueKind::kVoid>(
      env, mn::Loader__loadBytes, self, bytes,
      aotGetPropertyBoolean(env, mn::LoaderContext_checkPolicyFile, c),
      aotGetPropertyObject(env, mn::LoaderContext_applicationDomain, c),
      aotGetPropertyObject(env, mn::LoaderContext_securityDomain, c), used.deblocking,
      aotGetPropertyBoolean(env, mn::LoaderContext_allowLoadBytesCodeExecution, c));
}

void Methods::Loader_unload(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Loader__unload, self, AotBool(0), AotBool(0));
}

void Methods::Loader_unloadAndStop(MethodEnv* env, ScriptObject* self, AotBool gc) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Loader__unload, self, AotBool(1), gc);
}

ScriptObject* Methods::Loader_addChild(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IllegalOperationError, kLoaderRefusesError);
}

ScriptObject* Methods::Loader_addChildAt(MethodEnv* env, ScriptObject* self, ScriptObject*, int32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IllegalOperationError, kLoaderRefusesError);
}

ScriptObject* Methods::Loader_removeChild(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IllegalOperationError, kLoaderRefusesError);
}

ScriptObject* Methods::Loader_removeChildAt(MethodEnv* env, ScriptObject* self, int32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IllegalOperationError, kLoaderRefusesError);
}

void Methods::Loader_setChildIndex(MethodEnv* env, ScriptObject* self, ScriptObject*, int32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IllegalOperationError, kLoaderRefusesError);
}

ScriptObject* Methods::Loader_get_uncaughtErrorEvents(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return uncaughtErrorEvents(env, self, mn::Loader__getUncaughtErrorEvents,
                             mn::Loader__setUncaughtErrorEvents);
}

// ---- LoaderInfo ----

Atom Methods::LoaderInfo_get_parameters(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*>();
  const Atom source =
      aotCallPropertyAtom(env, mn::LoaderInfo__getArgs, self, kSig, aotValues<kSig>(self).data());
  ScriptObject* copy = constructByName(env, mn::Object);
  if (!atomIsObject(source)) return copy->asAtom();
  auto* from = static_cast<ScriptObject*>(atomPtr(source));
  Atom object = source;
  int32_t index = 0;
  while (aotHasNext2(env, object, index, &index, &object)) {
    auto* at = static_cast<ScriptObject*>(atomPtr(object));
    const Atom name = atomToString(env->core(), at->nextName(index))->asAtom();
    copy->setAtomProperty(name, from->getAtomProperty(name));
  }
  return copy->asAtom();
}

AotBool Methods::LoaderInfo_dispatchEvent(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IllegalOperationError, kLoaderInfoRefusesError);
}

ScriptObject* Methods::LoaderInfo_get_uncaughtErrorEvents(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return uncaughtErrorEvents(env, self, mn::LoaderInfo__getUncaughtErrorEvents,
                             mn::LoaderInfo__setUncaughtErrorEvents);
}

}  // namespace velmora::abc::player
