// The bodies of the fixture block "eventoverrides": constructors that hand
// the type to their base with both flags true, and a text getter that
// answers a fixed String.
#include "player/classes/events/tests/eventoverridesAbc.h"

#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::eventoverrides {
namespace {

Atom constructWithType(MethodEnv* env, ScriptObject* self, String* type) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom(), type ? type->asAtom() : kNullStringAtom, kTrueAtom, kTrueAtom};
  aotConstructSuper(env, argv, 4);
  return kAtomUndefined;
}

}  // namespace

Atom Methods::PlainSubEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructWithType(env, self, type);
}

Atom Methods::OverridingIOErrorEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructWithType(env, self, type);
}

String* Methods::OverridingIOErrorEvent_get_text(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return env->core()->internLatin1("overridden");
}

}  // namespace velmora::abc::eventoverrides
