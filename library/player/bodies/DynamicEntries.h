// The dynamic properties of a script object as compiled code reaches them:
// object[name] read and written with a run-time name in the public
// namespace, and the names a for-in walk gives. The bodies of the classes
// that keep tables in dynamic objects share them (style sheets, URL
// variables, the request defaults' credentials).
// Invariant: the name is qualified by the public namespace itself, since a
// namespace set read from the block does not carry the mark that lets a
// dynamic object take it; a null (undefined) object raises TypeError 1009
// (1010) before anything is read or written.
#pragma once

#include <cstdint>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/values/Atom.h"

namespace velmora::abc::player {

inline Atom entryOf(MethodEnv* env, Atom object, String* name) {
  VTable* vtable = aotReceiverVTable(env, object);
  const Multiname qualified(env->core()->publicNamespace(), name);
  return env->toplevel()->getPropertyByBinding(object, &qualified, vtable);
}

inline void setEntry(MethodEnv* env, Atom object, String* name, Atom value) {
  VTable* vtable = aotReceiverVTable(env, object);
  const Multiname qualified(env->core()->publicNamespace(), name);
  env->toplevel()->setProperty(object, &qualified, value, vtable);
}

// f(owner, name atom) for each enumerable name of object along its
// prototype chain, in the order a for-in walk gives them (none for null or
// undefined).
template <class F>
void forEachName(MethodEnv* env, Atom object, F&& f) {
  if (atomIsNullOrUndefined(object)) return;
  int32_t index = 0;
  while (aotHasNext2(env, object, index, &index, &object)) {
    auto* at = static_cast<ScriptObject*>(atomPtr(object));
    f(at, at->nextName(index));
  }
}

}  // namespace velmora::abc::player
