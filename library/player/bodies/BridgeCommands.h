// What the compiled members of the bridged classes (the connection, the
// stream, the shared object, the peer group) share: the command code read
// from the class's private static constant, so the declaration's table is
// the only place a code is written, one AS3 unshift that puts values in
// front of a rest array before it goes to invokeWithArgsArray, and the
// status event their private onStatus dispatches.
// Invariant: the code is read from the class of the global name, never from
// the receiver, so a subclass cannot change what its base sends.
#pragma once

#include <cstdint>

#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {

// The command code in slot slotId of the class of the global name.
inline uint32_t bridgeCommand(MethodEnv* env, uint32_t className, uint32_t slotId) {
  return atomToUint32(slotAtom(builtin::definitionByName(env, className), slotId));
}

// rest.AS3::unshift(values...): the values in front, in their order.
template <class... A>
void unshiftInFront(MethodEnv* env, ArrayObject* rest, A... values) {
  callByName<AotValueKind::kAtom>(env, mn::AS3__unshift, rest, values...);
}

// this.dispatchEvent(new NetStatusEvent(type, false, false, info)): the
// type is the class's own block string ("status").
inline void dispatchBridgeStatus(MethodEnv* env, ScriptObject* self, uint32_t type, Atom info) {
  ScriptObject* event =
      constructByName(env, mn::NetStatusEvent, builtin::blockString(env, type), kFalseAtom, kFalseAtom, info);
  callByName<AotValueKind::kBoolean>(env, mn::dispatchEvent, self, event);
}

}  // namespace velmora::abc::player
