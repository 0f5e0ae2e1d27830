// The compiled members of Loader, LoaderInfo and AVM1Movie. The loads complete the
// caller's LoaderContext in place (a null application domain becomes a new
// child of the running code's domain, written into the caller's object)
// and hand its fields to the private natives, which make every check; the
// child-list methods of Loader and LoaderInfo.dispatchEvent refuse at once
// (IllegalOperationError 2069, 2118); the uncaught-error dispatchers are
// made on the first read; parameters is a new shallow copy each read.
// AVM1Movie's call bridge refuses while the classic side is unavailable
// (IllegalOperationError 2014), which on this player is always.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/display/Loaders.h"
#include "library/player/playerAbc/events/UncaughtErrorEvents.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;

constexpr uint32_t kLoaderRefusesError = 2069;
constexpr uint32_t kLoaderInfoRefusesError = 2118;
constexpr uint32_t kBridgeUnavailableError = 2014;
// Raised by _callAS3 as a plain Error that carries the function name, not as an
// IllegalOperationError like the three above.
constexpr uint32_t kCallbackNotRegisteredError = 2133;

// The context here is the completed one, a new object when the caller passed null, so the loads
// must read their fields from it and not from their own argument.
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
  // Stored before it is returned: otherwise the next read would make another dispatcher, without
  // the listeners added to this one. If the construction raises, nothing is stored and the next
  // read tries again.
  callByName<AotValueKind::kVoid>(env, setter, self, events);
  return events;
}

// Error.throwError(Error, id, text): the one-argument form.
[[noreturn]] void throwErrorWithText(MethodEnv* env, uint32_t id, String* text) {
  ScriptObject* error = builtin::definitionByName(env, mn::Error);
  constexpr AotTypeSignature kSig =
      builtin::kSignature<AotTypeCode::kClass, AotTypeCode::kClass, AotTypeCode::kUint, AotTypeCode::kString>;
  aotCallPropertyVoid(env, mn::throwError, error, kSig, aotValues<kSig>(error, error, id, text).data());
  // To C++ the call above can return, and a [[noreturn]] function must not reach its end; this
  // line raises in that case.
  aotThrowFailed("Error.throwError returned");
}

// The flag is read afresh on each call. call and addCallback start with this test, so while the
// bridge is unavailable they raise before they use their arguments; _callAS3 does not ask.
void requireBridge(MethodEnv* env, ScriptObject* self) {
  if (!aotGetPropertyBoolean(env, mn::AVM1Movie_get__interopAvailable, self))
    throwErrorByName(env, mn::IllegalOperationError, kBridgeUnavailableError);
}

ScriptObject* callbackTable(ScriptObject* self) {
  // Slot constants count from 1 and getSlotAtom from 0, so constant 1 is read at index 0;
  // builtin::storeSlot takes the constant as it is.
  const Atom table = self->getSlotAtom(slot::AVM1Movie_callbackTable - 1);
  return atomIsObject(table) && !atomIsNull(table) ? static_cast<ScriptObject*>(atomPtr(table)) : nullptr;
}

// The value coerced to a builtin class (null and undefined give null; any
// other value of another class is TypeError 1034).
ScriptObject* coercedToBuiltin(MethodEnv* env, BuiltinClassId id, Atom value) {
  Traits* const type = env->toplevel()->builtinClassAt(id)->instanceVTable()->traits;
  return static_cast<ScriptObject*>(aotCoerceToClass(env, &type, value));
}

// Storing and looking up a callback both go through here, so they agree on the key. A null name
// becomes the text "null": a callback added under null is found under "null" too.
Atom nameAtom(MethodEnv* env, String* name) {
  return env->core()->internString(name ? name : env->core()->newStringFromLatin1("null"))->asAtom();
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
    // The caller's object keeps the child domain. A second load with the same context finds it at
    // the test above and uses that same domain, not another new child.
    aotSetPropertyObject(env, mn::LoaderContext_applicationDomain, context, child);
  }
  return context;
}

void Methods::Loader_load(MethodEnv* env, ScriptObject* self, ScriptObject* request, ScriptObject* context) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The context is completed before the request is looked at. A null request goes on to the
  // native, and by then a domain may already have been written into the caller's context.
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
  // One field more than load passes: allowLoadBytesCodeExecution, at the end.
  callByName<AotValueKind::kVoid>(
      env, mn::Loader__loadBytes, self, bytes,
      aotGetPropertyBoolean(env, mn::LoaderContext_checkPolicyFile, c),
      aotGetPropertyObject(env, mn::LoaderContext_applicationDomain, c),
      aotGetPropertyObject(env, mn::LoaderContext_securityDomain, c), used.deblocking,
      aotGetPropertyBoolean(env, mn::LoaderContext_allowLoadBytesCodeExecution, c));
}

void Methods::Loader_unload(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Both unload methods share this native. The first flag is 1 for unloadAndStop; the second is
  // that method's gc argument and 0 here.
  callByName<AotValueKind::kVoid>(env, mn::Loader__unload, self, AotBool(0), AotBool(0));
}

void Methods::Loader_unloadAndStop(MethodEnv* env, ScriptObject* self, AotBool gc) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Loader__unload, self, AotBool(1), gc);
}

// The child is not looked at, so null gets error 2069 as well and not an argument error.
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

// The index is not range-checked first: -1 gives 2069 too.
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
  // Made before the source is tested, so a source that is not an object gives an empty Object and
  // not null.
  ScriptObject* copy = constructByName(env, mn::Object);
  if (!atomIsObject(source)) return copy->asAtom();
  auto* from = static_cast<ScriptObject*>(atomPtr(source));
  // object and index are the cursor that aotHasNext2 moves; object can go on from the source to
  // its prototypes.
  Atom object = source;
  int32_t index = 0;
  while (aotHasNext2(env, object, index, &index, &object)) {
    auto* at = static_cast<ScriptObject*>(atomPtr(object));
    // The name is asked of the object where the cursor stands, but the value is read from the
    // source, so a property there wins over one on a prototype. The name is made a string: an
    // integer key 7 is copied as "7".
    const Atom name = atomToString(env->core(), at->nextName(index))->asAtom();
    copy->setAtomProperty(name, from->getAtomProperty(name));
  }
  return copy->asAtom();
}

// The event is not examined: null gives 2118 too.
AotBool Methods::LoaderInfo_dispatchEvent(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IllegalOperationError, kLoaderInfoRefusesError);
}

ScriptObject* Methods::LoaderInfo_get_uncaughtErrorEvents(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return uncaughtErrorEvents(env, self, mn::LoaderInfo__getUncaughtErrorEvents,
                             mn::LoaderInfo__setUncaughtErrorEvents);
}

// ---- AVM1Movie ----

Atom Methods::AVM1Movie_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The table is stored before the base constructor runs, because _callAS3 fails on a null table
  // and a call arriving during that constructor would need it.
  builtin::storeSlot(self, slot::AVM1Movie_callbackTable, constructByName(env, mn::Object)->asAtom());
  Atom argv[1] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  // The classic side calls back through the bound method.
  ScriptObject* bound = aotGetPropertyObject(env, mn::AVM1Movie__callAS3, self);
  callByName<AotValueKind::kVoid>(env, mn::AVM1Movie__setCallAS3, self, bound);
  return kAtomUndefined;
}

Atom Methods::AVM1Movie_call(MethodEnv* env, ScriptObject* self, String* functionName, ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireBridge(env, self);
  ScriptObject* data = constructByName(env, mn::ByteArray);
  // Encoding 0 is AMF0. It must be set before writeObject, which writes in the encoding in force
  // at the time.
  aotSetPropertyAtom(env, mn::objectEncoding, data, env->core()->intToAtom(0));
  callByName<AotValueKind::kVoid>(env, mn::writeObject, data, rest ? rest->asAtom() : kNullObjectAtom);
  // data goes in with the arguments, written as one array, and comes back with the result. Length
  // 0 means there is none: null is returned without a readObject, which would raise at the end of
  // the data.
  callByName<AotValueKind::kVoid>(env, mn::AVM1Movie__callAS2, self, functionName, data);
  if (aotGetPropertyNumber(env, mn::length, data) == 0) return kNullObjectAtom;
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*>();
  return aotCallPropertyAtom(env, mn::readObject, data, kSig, aotValues<kSig>(data).data());
}

void Methods::AVM1Movie__callAS3(MethodEnv* env, ScriptObject* self, String* functionName,
                                 ScriptObject* data) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* table = callbackTable(self);
  checkNotNull(env, table);
  // An absent name gives undefined, which the coercion turns into null; an entry set to null ends
  // the same way, in error 2133. data is checked after that, so an unknown name with null data
  // also reports 2133.
  const Atom found = table->getAtomProperty(nameAtom(env, functionName));
  ScriptObject* callback = coercedToBuiltin(env, kFunctionClassId, found);
  if (!callback) throwErrorWithText(env, kCallbackNotRegisteredError, functionName);
  checkNotNull(env, data);
  constexpr AotTypeSignature kReadSig = aotSignatureOf<ScriptObject*>();
  const Atom read =
      aotCallPropertyAtom(env, mn::readObject, data, kReadSig, aotValues<kReadSig>(data).data());
  ScriptObject* args = coercedToBuiltin(env, kArrayClassId, read);
  constexpr AotTypeSignature kApplySig = kSignature<C::kAny, C::kAny, C::kAny>;
  // apply receives null as the this value and then the argument array; a bound method keeps its
  // own receiver regardless.
  const Atom result = aotCallPropertyAtomOnAtom(
      env, mn::as3Apply, callback->asAtom(), kApplySig,
      aotValues<kApplySig>(callback->asAtom(), kNullObjectAtom, args ? args->asAtom() : kNullObjectAtom)
          .data());
  // Position and length go back to 0 so that the result replaces the arguments. Without this,
  // writeObject would add it after them, and a reader starting at 0 would get the arguments first.
  // If the callback raises, this reset is not reached.
  aotSetPropertyAtom(env, mn::position, data, env->core()->intToAtom(0));
  aotSetPropertyAtom(env, mn::length, data, env->core()->intToAtom(0));
  callByName<AotValueKind::kVoid>(env, mn::writeObject, data, result);
}

void Methods::AVM1Movie_addCallback(MethodEnv* env, ScriptObject* self, String* functionName,
                                    ScriptObject* closure) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireBridge(env, self);
  ScriptObject* table = callbackTable(self);
  checkNotNull(env, table);
  // A second closure under the same name replaces the first. A null closure leaves the entry in
  // place with null, which _callAS3 treats as not registered.
  table->setAtomProperty(nameAtom(env, functionName), closure ? closure->asAtom() : kNullObjectAtom);
}

}  // namespace velmora::abc::player
