// The bodies of the fixture block "eventoverrides": constructors that hand
// the type to their base with both flags true, text and errorID getters that
// answer fixed values, a dispatchEvent that throws and a listener that prevents
// the default.
#include "binding/events/tests/eventoverridesAbc.h"

#include "binding/events/tests/FixtureEventBodies.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::eventoverrides {
using test::constructEventWithType;

Atom Methods::PlainSubEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructEventWithType(env, self, type);
}

Atom Methods::OverridingIOErrorEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructEventWithType(env, self, type);
}

String* Methods::OverridingIOErrorEvent_get_text(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return env->core()->internLatin1("overridden");
}

int32_t Methods::OverridingIOErrorEvent_get_errorID(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 77;
}

AotBool Methods::ThrowingDispatcher_dispatchEvent(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  aotThrow(env, env->core()->internLatin1("refused")->asAtom());
}

void Methods::Canceller_cancel(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*>();
  aotCallPropertyVoid(env, mn::preventDefault, event, kSig, aotValues<kSig>(event).data());
}

}  // namespace velmora::abc::eventoverrides
