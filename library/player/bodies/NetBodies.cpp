// The compiled members of the URL loading classes that only move values:
// the request defaults' class initializer, which stores the declared
// defaults and then fills the credentials table and the built-in user
// agent from its two natives, and the responder's constructor, which hands
// both functions to its native part.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using builtin::storeSlot;
using C = AotTypeCode;

}  // namespace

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

Atom Methods::Responder_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* result, ScriptObject* status) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kObject, C::kObject>;
  aotCallPropertyVoid(env, mn::Responder_ctorNative, self, kSig,
                      aotValues<kSig>(self, result, status).data());
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
