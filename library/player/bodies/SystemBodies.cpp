// The compiled members of the system classes: System's input-method object
// (made once, on first use) and its 32-bit memory figure, the host-command
// function, the sandbox bridge's proxy functions of Security, the domain's
// and the loader contexts' constructors and IME's stubs.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/SystemFigures.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/system/FSCommand.h"
#include "library/player/playerAbc/system/Security.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;

// A variable of the bridge function's activation, found on its scope chain.
Atom bridgeVariable(MethodEnv* env, uint32_t name) {
  return builtin::getProperty(env, name, builtin::findStrict(env, name));
}

}  // namespace

// ---- System ----

// IME admits a construction only while its permission is set: it is set
// for this one construction and cleared again.
ScriptObject* Methods::System_static_get_ime(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom current = self->getSlotAtom(slot::System_static_theIME - 1);
  if (atomToBoolean(current)) return static_cast<ScriptObject*>(atomPtr(current));
  const Atom owner = builtin::findDefinition(env, mn::IME);
  ScriptObject* imeClass = builtin::definitionByName(env, mn::IME);
  aotSetPropertyBoolean(env, mn::IME_static_set_constructOK, imeClass, 1);
  constexpr AotTypeSignature kSig = kSignature<C::kObject>;
  ScriptObject* made = aotConstructProperty(env, mn::IME, kSig, aotValues<kSig>(owner).data());
  storeSlot(self, slot::System_static_theIME, objectAtom(made));
  aotSetPropertyBoolean(env, mn::IME_static_set_constructOK, imeClass, 0);
  return made;
}

uint32_t Methods::System_static_get_totalMemory(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return memoryFigureAsUint(aotGetPropertyNumber(env, mn::System_static_get_totalMemoryNumber, self));
}

// ---- fscommand ----

// FSCommand is internal to this script: a slot of its global, the receiver.
void Methods::fscommand(MethodEnv* env, ScriptObject* self, String* command, String* args) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* commands = aotGetPropertyObject(env, mn::FSCommand, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString, C::kString>;
  aotCallPropertyVoid(env, mn::FSCommand_static__fscommand, commands, kSig,
                      aotValues<kSig>(commands, command, args).data());
}

// ---- Security's sandbox bridge ----

// The four values live in the activation the returned function closes
// over, beside the Security class scope.
ScriptObject* Methods::Security_static_createSandboxBridgeProxyFunction(MethodEnv* env, ScriptObject* self,
                                                                        ScriptObject* targetFunc,
                                                                        Atom targetObj, Atom srcToplevel,
                                                                        Atom destToplevel) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  storeSlot(activation, slot::Security_static_createSandboxBridgeProxyFunction_targetFunc,
            objectAtom(targetFunc));
  storeSlot(activation, slot::Security_static_createSandboxBridgeProxyFunction_targetObj, targetObj);
  storeSlot(activation, slot::Security_static_createSandboxBridgeProxyFunction_srcToplevel, srcToplevel);
  storeSlot(activation, slot::Security_static_createSandboxBridgeProxyFunction_destToplevel, destToplevel);
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  return builtin::closureOver(env, scopes, method::Security_closure_0);
}

// The arguments are copied into the target's sandbox, the target called
// through the builtin apply, its result copied back out; an error of the
// target passes through unchanged.
Atom Methods::Security_closure_0(MethodEnv* env, Atom, ArrayObject* rest) {
  AOT_METHOD_FRAME(env);
  const Atom targetFunc =
      bridgeVariable(env, mn::Security_static_createSandboxBridgeProxyFunction_targetFunc);
  const Atom targetObj = bridgeVariable(env, mn::Security_static_createSandboxBridgeProxyFunction_targetObj);
  const Atom source = bridgeVariable(env, mn::Security_static_createSandboxBridgeProxyFunction_srcToplevel);
  const Atom destination =
      bridgeVariable(env, mn::Security_static_createSandboxBridgeProxyFunction_destToplevel);
  const Atom security = builtin::findStrict(env, mn::Security_static_duplicateSandboxBridgeInputArguments);
  constexpr AotTypeSignature kInSig = kSignature<C::kAny, C::kAny, C::kArray>;
  const Atom args =
      aotCallPropertyAtomOnAtom(env, mn::Security_static_duplicateSandboxBridgeInputArguments, security,
                                kInSig, aotValues<kInSig>(security, source, rest).data());
  constexpr AotTypeSignature kApplySig = kSignature<C::kAny, C::kAny, C::kAny>;
  const Atom result = aotCallPropertyAtomOnAtom(env, mn::as3Apply, targetFunc, kApplySig,
                                                aotValues<kApplySig>(targetFunc, targetObj, args).data());
  constexpr AotTypeSignature kOutSig = kSignature<C::kAny, C::kAny, C::kAny>;
  return aotCallPropertyAtomOnAtom(env, mn::Security_static_duplicateSandboxBridgeOutputArgument, security,
                                   kOutSig, aotValues<kOutSig>(security, destination, result).data());
}

// ---- ApplicationDomain ----

// The private native binds the object to a new domain under the parent's
// (the system domain for null).
Atom Methods::ApplicationDomain_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* parentDomain) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kObject>;
  aotCallPropertyVoid(env, mn::ApplicationDomain_nativeCtor, self, kSig,
                      aotValues<kSig>(self, parentDomain).data());
  return kAtomUndefined;
}

// ---- the loader contexts ----

// Outside the application sandbox, loaded bytes may run code.
Atom Methods::LoaderContext_ctor(MethodEnv* env, ScriptObject* self, AotBool checkPolicyFile,
                                 ScriptObject* applicationDomain, ScriptObject* securityDomain) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::LoaderContext_checkPolicyFile, checkPolicyFile ? kTrueAtom : kFalseAtom);
  storeSlot(self, slot::LoaderContext_applicationDomain, objectAtom(applicationDomain));
  storeSlot(self, slot::LoaderContext_securityDomain, objectAtom(securityDomain));
  ScriptObject* security = builtin::definitionByName(env, mn::Security);
  const Atom sandbox = aotGetPropertyAtom(env, mn::Security_static_get_sandboxType, security);
  const Atom application = aotGetPropertyAtom(env, mn::Security_static_APPLICATION, security);
  if (atomEquals(env->core(), sandbox, application) != kTrueAtom)
    storeSlot(self, slot::LoaderContext_allowLoadBytesCodeExecution, kTrueAtom);
  return kAtomUndefined;
}

Atom Methods::JPEGLoaderContext_ctor(MethodEnv* env, ScriptObject* self, double deblockingFilter,
                                     AotBool checkPolicyFile, ScriptObject* applicationDomain,
                                     ScriptObject* securityDomain) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[4] = {self->asAtom(), checkPolicyFile ? kTrueAtom : kFalseAtom, objectAtom(applicationDomain),
                  objectAtom(securityDomain)};
  aotConstructSuper(env, argv, 4);
  storeSlot(self, slot::JPEGLoaderContext_deblockingFilter, env->core()->doubleToAtom(deblockingFilter));
  return kAtomUndefined;
}

// ---- IME: no input method on this platform ----

AotBool Methods::IME_static_get_enabled(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 0;
}

void Methods::IME_static_set_enabled(MethodEnv* env, ScriptObject* self, AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

String* Methods::IME_static_get_conversionMode(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nullptr;
}

void Methods::IME_static_set_conversionMode(MethodEnv* env, ScriptObject* self, String*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::IME_static_setCompositionString(MethodEnv* env, ScriptObject* self, String*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::IME_static_doConversion(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::IME_static_compositionSelectionChanged(MethodEnv* env, ScriptObject* self, int32_t, int32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::IME_static_compositionAbandoned(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

AotBool Methods::IME_static_get_isSupported(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 0;
}

}  // namespace velmora::abc::player
