// The compiled members of pz.events.ComponentEvent: the constructor hands
// its three arguments to the base event unchanged, clone makes a new
// ComponentEvent (the class its global name holds, not the receiver's) of
// the receiver's type, bubbles and cancelable read by name, and toString is
// the base's formatToString over the class name and those three names.
#include "app/appAbc.h"

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora::abc::app {

namespace {

using C = AotTypeCode;

String* stringOrNull(Atom value) {
  return atomKind(value) == kStringType && !atomIsNull(value) ? static_cast<String*>(atomPtr(value))
                                                              : nullptr;
}

}  // namespace

Atom Methods::ComponentEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                  AotBool cancelable) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom(), type ? type->asAtom() : kNullStringAtom, bubbles ? kTrueAtom : kFalseAtom,
                 cancelable ? kTrueAtom : kFalseAtom};
  aotConstructSuper(env, argv, 4);
  return kAtomUndefined;
}

ScriptObject* Methods::ComponentEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* type = stringOrNull(aotGetPropertyAtom(env, mn::type, self));
  const AotBool bubbles = aotGetPropertyBoolean(env, mn::bubbles, self);
  const AotBool cancelable = aotGetPropertyBoolean(env, mn::cancelable, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*, AotBool, AotBool>();
  const Atom owner = builtin::findDefinition(env, mn::ComponentEvent);
  return aotConstructProperty(env, mn::ComponentEvent, kSig,
                              aotValues<kSig>(owner, type, bubbles, cancelable).data());
}

String* Methods::ComponentEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, String*, String*, String*, String*>();
  const auto values = aotValues<kSig>(
      self, builtin::blockString(env, str::ComponentEvent), builtin::blockString(env, str::type),
      builtin::blockString(env, str::bubbles), builtin::blockString(env, str::cancelable));
  return aotCallPropertyString(env, mn::formatToString, self, kSig, values.data());
}

}  // namespace velmora::abc::app
