// The compiled members of NetworkInfo: the one object of a core, for
// application content only (SecurityError 3205 elsewhere), which passes
// the application's "networkChange" events on as its own. The list of
// interfaces is the native findInterfaces (null on this platform), so the
// class counts as offered.
// Invariant: the sandbox check comes before the native object is asked
// for, so content outside the application sandbox never makes it.
#include "library/player/bodies/ApplicationSandbox.h"
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/net/NetworkInfo.h"
#include "vm/abc/MethodEnv.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

constexpr uint32_t kApplicationSandboxFeatureError = 3205;

}  // namespace

PLUMO_FIXED_ANSWER(NetworkInfo_static_get_isSupported, AotBool, 1)

ScriptObject* Methods::NetworkInfo_static_get_networkInfo(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireApplicationSandbox(env, kApplicationSandboxFeatureError);
  return callBlockMethod<K::kObject>(env, method::NetworkInfo_static_getInstance, self);
}

// The listener is strong (no capture, priority 0): the application keeps
// the object for as long as it runs.
Atom Methods::NetworkInfo_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  ScriptObject* applicationClass = builtin::definitionByName(env, mn::NativeApplication);
  const Atom application = aotGetPropertyAtom(env, mn::nativeApplication, applicationClass);
  constexpr AotTypeSignature kSig =
      builtin::kSignature<AotTypeCode::kAny, AotTypeCode::kString, AotTypeCode::kAny>;
  aotCallPropertyVoidOnAtom(env, mn::addEventListener, application, kSig,
                            aotValues<kSig>(application, builtin::blockString(env, str::kNetworkChangeType),
                                            aotGetPropertyAtom(env, mn::NetworkInfo_onNetworkChange, self))
                                .data());
  return kAtomUndefined;
}

void Methods::NetworkInfo_onNetworkChange(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<K::kBoolean>(env, mn::dispatchEvent, self, objectAtom(event));
}

}  // namespace velmora::abc::player
