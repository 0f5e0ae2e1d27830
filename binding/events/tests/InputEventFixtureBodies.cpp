// The bodies of the fixture block "inputeventfixtures": constructors that
// hand the type to their base with bubbles and cancelable true (a datagram
// event's also an address and a port), getters that answer fixed values
// (null, numbers and a String) and a setter that ignores its value.
#include "binding/events/tests/inputeventfixturesAbc.h"

#include "binding/events/tests/FixtureEventBodies.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::inputeventfixtures {
using test::constructEventWithType;

Atom Methods::OverridingKeyboardEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructEventWithType(env, self, type);
}

// The getter returns a raw 1, so a read of controlKey gives true whatever the base event stores.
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

// The constructor passes nothing for activating, so a clone that shows true must have come through
// this getter.
AotBool Methods::OverridingActivityEvent_get_activating(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 1;
}

Atom Methods::OverridingProgressEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructEventWithType(env, self, type);
}

// 99 differs from the 0 that the constructor leaves in the slot. A clone with bytesLoaded 0 has
// therefore read the slot and gone past this override.
double Methods::OverridingProgressEvent_get_bytesLoaded(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 99;
}

Atom Methods::OverridingImeEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructEventWithType(env, self, type);
}

// Null hides any client assigned to the event: the clone test sets a real one and still expects
// null in the copy.
ScriptObject* Methods::OverridingImeEvent_get_imeClient(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nullptr;
}

Atom Methods::OverridingSampleDataEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructEventWithType(env, self, type);
}

// The constructor passes no position, so 7 in a clone can be traced to this override.
double Methods::OverridingSampleDataEvent_get_position(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 7;
}

Atom Methods::OverridingDnsResolverEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  return constructEventWithType(env, self, type);
}

String* Methods::OverridingDnsResolverEvent_get_host(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return env->core()->internLatin1("overridden");
}

// Builds its argument list by hand because the base takes an address and a port after the two
// flags.
Atom Methods::PortIgnoringDatagramEvent_ctor(MethodEnv* env, ScriptObject* self, String* type) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // A null type has no object to ask for an atom, so the null string atom takes its place. The
  // receiver is argv[0].
  Atom argv[] = {self->asAtom(), type ? type->asAtom() : kNullStringAtom, kTrueAtom,
                 kTrueAtom,      core->internLatin1("sender")->asAtom(),  core->intToAtom(7)};
  // The count of 6 includes the receiver: self, type, two flags, address and port.
  aotConstructSuper(env, argv, 6);
  return kAtomUndefined;
}

// The port 7 that the constructor passes up arrives here and is dropped, so srcPort keeps reading
// 0.
void Methods::PortIgnoringDatagramEvent_set_srcPort(MethodEnv* env, ScriptObject* self, int32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

}  // namespace velmora::abc::inputeventfixtures
