// The compiled members of URLRequest and URLRequestDefaults. The request's
// state lives in its native record: the compiled part checks the method
// token before the native's permission rule, range-checks the idle time-out
// before the native's privilege check, and filters the header list (a
// User-Agent header becomes the request's user agent when the request may
// set one). The defaults are private statics of the class object that new
// requests copy natively; every public member checks the sandbox first.
// Invariant: header names and values are not checked here; the native
// header block refuses CR and LF before any byte of a request leaves.
#include "library/player/bodies/ApplicationSandbox.h"
#include "library/player/bodies/DynamicEntries.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;
using K = AotValueKind;

constexpr uint32_t kRangeErrorId = 2006;

// ---- the defaults' statics ----

void checkSandbox(MethodEnv* env, ScriptObject* defaults) {
  requireApplicationSandbox(
      env,
      atomToUint32(slotAtom(defaults, slot::URLRequestDefaults_static_kApplicationFeatureSecurityError)));
}

AotBool readFlag(MethodEnv* env, ScriptObject* defaults, uint32_t slotId) {
  checkSandbox(env, defaults);
  return slotAtom(defaults, slotId) == kTrueAtom;
}

void writeFlag(MethodEnv* env, ScriptObject* defaults, uint32_t slotId, AotBool value) {
  checkSandbox(env, defaults);
  storeSlot(defaults, slotId, flagAtom(value));
}

}  // namespace

// ---- URLRequest ----

Atom Methods::URLRequest_ctor(MethodEnv* env, ScriptObject* self, String* url) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  if (url) aotSetPropertyString(env, mn::URLRequest_set_url, self, url);
  aotSetPropertyObject(env, mn::URLRequest_set_requestHeaders, self,
                       env->toplevel()->arrayClass()->newArray(0));
  return kAtomUndefined;
}

// The token pattern is made again on every call, as the source does; a
// null value tests as the text "null", passes, and meets the native's
// TypeError 2007.
void Methods::URLRequest_set_method(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* pattern = constructByName(env, mn::RegExp, blockString(env, str::kMethodTokenPattern));
  if (!callByName<K::kBoolean>(env, mn::test, pattern, stringAtom(value)))
    throwErrorByName(env, mn::ArgumentError,
                     atomToUint32(builtin::definitionByName(env, mn::URLRequest)
                                      ->getSlotAtom(slot::URLRequest_static_kInvalidParamError - 1)));
  callBlockMethod<K::kVoid>(env, method::URLRequest_setMethod, self, value);
}

// The list stored is a filtered copy; the script's array is not changed.
void Methods::URLRequest_set_requestHeaders(MethodEnv* env, ScriptObject* self, ArrayObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* kept = value;
  if (value) {
    const Atom filter = aotGetPropertyAtom(env, mn::URLRequest_filterRequestHeaders, self);
    Traits* const arrayTraits = env->toplevel()->arrayClass()->instanceVTable()->traits;
    kept = static_cast<ArrayObject*>(
        aotCoerceToClass(env, &arrayTraits, callByName<K::kAtom>(env, mn::filter, value, filter)));
  }
  callBlockMethod<K::kVoid>(env, method::URLRequest_setRequestHeaders, self, kept);
}

// The name's test is outside the protected region: a header whose name is
// null fails the whole assignment with TypeError 1009. Inside it, a
// request without full HTTP access refuses the user agent (SecurityError
// 3205), and the header stays in the list.
AotBool Methods::URLRequest_filterRequestHeaders(MethodEnv* env, ScriptObject* self, Atom item, int32_t index,
                                                 ArrayObject* array) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  storeSlot(activation, slot::URLRequest_filterRequestHeaders_item, item);
  storeSlot(activation, slot::URLRequest_filterRequestHeaders_index, env->core()->intToAtom(index));
  storeSlot(activation, slot::URLRequest_filterRequestHeaders_array, objectAtom(array));
  if (!atomIsObject(item) || atomIsNull(item) ||
      !isInstance(env, static_cast<ScriptObject*>(atomPtr(item)), cls::URLRequestHeader))
    return 1;
  const Atom name = aotGetPropertyAtomOnAtom(env, mn::name, item);
  constexpr AotTypeSignature kLowerSig = kSignature<C::kAny>;
  const Atom lower =
      aotCallPropertyAtomOnAtom(env, mn::toLowerCase, name, kLowerSig, aotValues<kLowerSig>(name).data());
  const Atom userAgent = blockString(env, str::kUserAgentHeaderName)->asAtom();
  if (atomEquals(env->core(), lower, userAgent) != kTrueAtom) return 1;
  AotBool keep = 1;
  aotTryCatch(
      env, nullptr,
      [&] {
        const Atom value = aotGetPropertyAtomOnAtom(env, mn::value, item);
        aotSetPropertyAtom(env, mn::URLRequest_set_userAgent, self, value);
        keep = 0;
      },
      [](Atom) {});
  return keep;
}

AotBool Methods::URLRequest_shouldFilterHTTPHeader(MethodEnv* env, ScriptObject* self, String*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 0;
}

// The range check comes before the native's privilege check; NaN is not
// below 0 and reaches the native.
void Methods::URLRequest_set_idleTimeout(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (value < 0) throwErrorByName(env, mn::RangeError, kRangeErrorId);
  callBlockMethod<K::kVoid>(env, method::URLRequest__SetIdleTimeout, self, value);
}

// ---- URLRequestDefaults ----

Atom Methods::URLRequestDefaults_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  for (uint32_t flag :
       {slot::URLRequestDefaults_static__followRedirects, slot::URLRequestDefaults_static__manageCookies,
        slot::URLRequestDefaults_static__authenticate, slot::URLRequestDefaults_static__useCache,
        slot::URLRequestDefaults_static__cacheResponse})
    storeSlot(self, flag, kTrueAtom);
  storeSlot(self, slot::URLRequestDefaults_static__idleTimeout, core->intToAtom(0));
  storeSlot(self, slot::URLRequestDefaults_static__userAgent, kNullStringAtom);
  storeSlot(self, slot::URLRequestDefaults_static_kApplicationFeatureSecurityError, core->uintToAtom(3205));
  constexpr AotTypeSignature kSig = kSignature<C::kObject>;
  storeSlot(self, slot::URLRequestDefaults_static__loginCredentials,
            aotCallPropertyAtom(env, mn::URLRequestDefaults_static_initLoginCredentials, self, kSig,
                                aotValues<kSig>(self).data()));
  const Atom agent = aotCallPropertyAtom(env, mn::URLRequestDefaults_static_initUA, self, kSig,
                                         aotValues<kSig>(self).data());
  storeSlot(self, slot::URLRequestDefaults_static__defaultUserAgent, agent);
  return kAtomUndefined;
}

#define PLUMO_DEFAULTS_FLAG(member)                                                                         \
  AotBool Methods::URLRequestDefaults_static_get_##member(MethodEnv* env, ScriptObject* self) {             \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                    \
    return readFlag(env, self, slot::URLRequestDefaults_static__##member);                                  \
  }                                                                                                         \
  void Methods::URLRequestDefaults_static_set_##member(MethodEnv* env, ScriptObject* self, AotBool value) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                    \
    writeFlag(env, self, slot::URLRequestDefaults_static__##member, value);                                 \
  }
PLUMO_DEFAULTS_FLAG(followRedirects)
PLUMO_DEFAULTS_FLAG(manageCookies)
PLUMO_DEFAULTS_FLAG(authenticate)
PLUMO_DEFAULTS_FLAG(useCache)
PLUMO_DEFAULTS_FLAG(cacheResponse)
#undef PLUMO_DEFAULTS_FLAG

double Methods::URLRequestDefaults_static_get_idleTimeout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkSandbox(env, self);
  return atomToNumber(slotAtom(self, slot::URLRequestDefaults_static__idleTimeout));
}

// The sandbox check comes before the range check.
void Methods::URLRequestDefaults_static_set_idleTimeout(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkSandbox(env, self);
  if (value < 0) throwErrorByName(env, mn::RangeError, kRangeErrorId);
  storeSlot(self, slot::URLRequestDefaults_static__idleTimeout, env->core()->doubleToAtom(value));
}

// An empty or null agent reads as the built-in one; new requests test the
// variable for null only, so the empty string reaches them as it is.
String* Methods::URLRequestDefaults_static_get_userAgent(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkSandbox(env, self);
  const Atom agent = slotAtom(self, slot::URLRequestDefaults_static__userAgent);
  const Atom chosen =
      atomToBoolean(agent) ? agent : slotAtom(self, slot::URLRequestDefaults_static__defaultUserAgent);
  return builtin::stringOrNull(env, chosen);
}

void Methods::URLRequestDefaults_static_set_userAgent(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkSandbox(env, self);
  storeSlot(self, slot::URLRequestDefaults_static__userAgent, stringAtom(value));
}

// One entry per host name, replaced by a later call; the HTTP layer reads
// the table natively when a load starts.
Atom Methods::URLRequestDefaults_static_setLoginCredentialsForHost(MethodEnv* env, ScriptObject* self,
                                                                   String* hostname, String* user,
                                                                   String* password) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkSandbox(env, self);
  ScriptObject* entry = constructByName(env, mn::Object);
  auto nameOf = [&](uint32_t name) {
    return static_cast<String*>(atomPtr(builtin::blockNameText(env, name)));
  };
  setEntry(env, entry->asAtom(), nameOf(mn::user), stringAtom(user));
  setEntry(env, entry->asAtom(), nameOf(mn::pw), stringAtom(password));
  String* key = atomToString(env->core(), stringAtom(hostname));
  setEntry(env, slotAtom(self, slot::URLRequestDefaults_static__loginCredentials), key, entry->asAtom());
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
