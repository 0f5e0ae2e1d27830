// The compiled members of pz.events.ScrollEvent: the constructor hands
// "scroll", no bubbling and no cancelling to the base event and stores its
// three arguments unchecked; clone makes a new ScrollEvent (the class its
// global name holds) of the same direction, delta and position, and
// toString is the base's formatToString over the class name, the three
// event flags and the three properties.
#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app {

namespace {

using namespace components;

}  // namespace

Atom Methods::ScrollEvent_ctor(MethodEnv* env, ScriptObject* self, String* direction, double delta,
                               double position) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom(), blockString(env, str::scrollType)->asAtom(), kFalseAtom, kFalseAtom};
  aotConstructSuper(env, argv, 4);
  AvmCore* core = env->core();
  storeSlot(self, slot::ScrollEvent__direction, direction ? direction->asAtom() : kNullStringAtom);
  storeSlot(self, slot::ScrollEvent__delta, core->doubleToAtom(delta));
  storeSlot(self, slot::ScrollEvent__position, core->doubleToAtom(position));
  return kAtomUndefined;
}

ScriptObject* Methods::ScrollEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return newScrollEvent(env, builtin::stringOrNull(env, slotOf(self, slot::ScrollEvent__direction)),
                        atomToNumber(slotOf(self, slot::ScrollEvent__delta)),
                        atomToNumber(slotOf(self, slot::ScrollEvent__position)));
}

String* Methods::ScrollEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig =
      aotSignatureOf<ScriptObject*, String*, String*, String*, String*, String*, String*, String*>();
  const auto values = aotValues<kSig>(self, blockString(env, str::ScrollEvent), blockString(env, str::type),
                                      blockString(env, str::bubbles), blockString(env, str::cancelable),
                                      blockString(env, str::direction), blockString(env, str::delta),
                                      blockString(env, str::position));
  return aotCallPropertyString(env, mn::formatToString, self, kSig, values.data());
}

}  // namespace velmora::abc::app
