// The calls that the document class's compiled bodies make on the main
// timeline and on the instances its frames place, each late-bound by name:
// a member read, a method called with atoms, gotoAndStop with an int frame,
// a CLICK registration, and a Number stored in a property.
//
// Invariant: every name is a multiname of the application block (mn::),
// resolved at run time on the object the call reaches; a null object
// throws TypeError 1009 from the call, so a body's earlier steps stay done.
#pragma once

#include <cstdint>

#include "app/appAbc.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora::abc::app::timeline {

// this.name, read by name.
inline Atom member(MethodEnv* env, ScriptObject* self, uint32_t name) {
  return aotGetPropertyAtom(env, name, self);
}

// The receiver's method called with the atoms; what it returns is dropped.
template <class... A>
void callAtoms(MethodEnv* env, uint32_t name, Atom receiver, A... values) {
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, A...>();
  aotCallPropertyVoidOnAtom(env, name, receiver, kSig, aotValues<kSig>(receiver, values...).data());
}

// object.gotoAndStop(frame), the frame an int and no scene.
inline void gotoAndStop(MethodEnv* env, ScriptObject* object, int32_t frame) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, int32_t>();
  aotCallPropertyVoid(env, mn::gotoAndStop, object, kSig, aotValues<kSig>(object, frame).data());
}

// this.method() with no arguments.
inline void callOwn(MethodEnv* env, ScriptObject* self, uint32_t method) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*>();
  aotCallPropertyVoid(env, method, self, kSig, aotValues<kSig>(self).data());
}

// this.instance.x = x, the value a Number.
inline void placeX(MethodEnv* env, ScriptObject* self, uint32_t instance, double x) {
  aotSetPropertyNumber(env, mn::x, aotGetPropertyObject(env, instance, self), x);
}

// button.addEventListener(MouseEvent.CLICK, this.handler): the type read
// from the class constant, the handler a method closure of this instance.
inline void onClick(MethodEnv* env, ScriptObject* self, uint32_t button, uint32_t handler) {
  const Atom target = member(env, self, button);
  const Atom mouseEvent =
      builtin::getProperty(env, mn::plumoMouseEvent, builtin::findDefinition(env, mn::plumoMouseEvent));
  const Atom type = builtin::getProperty(env, mn::CLICK, mouseEvent);
  callAtoms(env, mn::addEventListener, target, type, member(env, self, handler));
}

}  // namespace velmora::abc::app::timeline
