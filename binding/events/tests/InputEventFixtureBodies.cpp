// The bodies of the fixture block "inputeventfixtures": constructors that
// hand the type to their base with bubbles and cancelable true, and
// getters that answer fixed values.
#include "binding/events/tests/inputeventfixturesAbc.h"

#include "binding/events/tests/FixtureEventBodies.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::inputeventfixtures {
using test::constructEventWithType;

Atom Methods::OverridingKeyboardEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructEventWithType(env, self, type);
}

AotBool Methods::OverridingKeyboardEvent_get_controlKey(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 1;
}

Atom Methods::PlainSubMouseEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructEventWithType(env, self, type);
}

Atom Methods::OverridingActivityEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructEventWithType(env, self, type);
}

AotBool Methods::OverridingActivityEvent_get_activating(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 1;
}

Atom Methods::OverridingProgressEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructEventWithType(env, self, type);
}

double Methods::OverridingProgressEvent_get_bytesLoaded(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 99;
}

}  // namespace velmora::abc::inputeventfixtures
