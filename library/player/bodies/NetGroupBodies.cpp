// NetGroup's compiled members: each forwards its command code (the class's
// private constant) and arguments to the core group through the private
// invoke native and converts the answer: texts by the String conversion
// (null and undefined give null), numbers by ToNumber, the neighbour and
// hint answers by the truth test. The four have/want methods refuse, in
// script, an index below 0 or above 2^53 with RangeError 2006 (NaN
// passes); onStatus dispatches a NetStatusEvent of type "status".
// Invariant: a group without a core peer answers undefined to every
// command, so the getters read null, NaN or false and nothing is sent.
#include "library/player/playerAbc/net/NetGroup.h"

#include "library/builtin/bodies/BuiltinBodies.h"
#include "library/player/bodies/BridgeCommands.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// The largest object index: every integer up to 2^53 is exact as a Number.
constexpr double kLargestObjectIndex = 9007199254740992.0;
constexpr uint32_t kIndexOutOfBounds = 2006;

template <class... A>
Atom groupInvoke(MethodEnv* env, ScriptObject* self, uint32_t slotId, A... values) {
  return callBlockMethod<K::kAtom>(env, method::NetGroup_invoke, self,
                                   bridgeCommand(env, mn::NetGroup, slotId), values...);
}

String* groupText(MethodEnv* env, ScriptObject* self, uint32_t slotId) {
  return builtin::stringOrNull(env, groupInvoke(env, self, slotId));
}

Atom numberAtom(MethodEnv* env, double value) { return env->core()->doubleToAtom(value); }

// The range of a have/want update, then the update with the add flag.
void updateObjects(MethodEnv* env, ScriptObject* self, uint32_t slotId, bool add, double start, double end) {
  if (start < 0 || kLargestObjectIndex < start || end < 0 || kLargestObjectIndex < end)
    throwErrorByName(env, mn::RangeError, kIndexOutOfBounds);
  groupInvoke(env, self, slotId, add ? kTrueAtom : kFalseAtom, numberAtom(env, start), numberAtom(env, end));
}

}  // namespace

void Methods::NetGroup_onStatus(MethodEnv* env, ScriptObject* self, Atom info) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  dispatchBridgeStatus(env, self, str::kGroupStatusType, info);
}

void Methods::NetGroup_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  groupInvoke(env, self, slot::NetGroup_static_kClose);
}

String* Methods::NetGroup_get_replicationStrategy(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return groupText(env, self, slot::NetGroup_static_kGetReplicationStrategy);
}

void Methods::NetGroup_set_replicationStrategy(MethodEnv* env, ScriptObject* self, String* s) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  groupInvoke(env, self, slot::NetGroup_static_kSetReplicationStrategy, stringAtom(s));
}

#define PLUMO_GROUP_UPDATE(name, command, add)                                                            \
  void Methods::NetGroup_##name(MethodEnv* env, ScriptObject* self, double startIndex, double endIndex) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                  \
    updateObjects(env, self, slot::NetGroup_static_##command, add, startIndex, endIndex);                 \
  }
PLUMO_GROUP_UPDATE(addHaveObjects, kUpdateHaveBlocks, true)
PLUMO_GROUP_UPDATE(removeHaveObjects, kUpdateHaveBlocks, false)
PLUMO_GROUP_UPDATE(addWantObjects, kUpdateWantBlocks, true)
PLUMO_GROUP_UPDATE(removeWantObjects, kUpdateWantBlocks, false)
#undef PLUMO_GROUP_UPDATE

void Methods::NetGroup_writeRequestedObject(MethodEnv* env, ScriptObject* self, int32_t requestID,
                                            Atom object) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  groupInvoke(env, self, slot::NetGroup_static_kWriteRequestedBlock, env->core()->intToAtom(requestID),
              object);
}

void Methods::NetGroup_denyRequestedObject(MethodEnv* env, ScriptObject* self, int32_t requestID) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  groupInvoke(env, self, slot::NetGroup_static_kDenyRequestedBlock, env->core()->intToAtom(requestID));
}

double Methods::NetGroup_get_estimatedMemberCount(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToNumber(groupInvoke(env, self, slot::NetGroup_static_kGetEstimatedMemberCount));
}

double Methods::NetGroup_get_neighborCount(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToNumber(groupInvoke(env, self, slot::NetGroup_static_kGetNeighborCount));
}

String* Methods::NetGroup_get_receiveMode(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return groupText(env, self, slot::NetGroup_static_kGetReceiveMode);
}

void Methods::NetGroup_set_receiveMode(MethodEnv* env, ScriptObject* self, String* mode) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  groupInvoke(env, self, slot::NetGroup_static_kSetReceiveMode, stringAtom(mode));
}

String* Methods::NetGroup_post(MethodEnv* env, ScriptObject* self, Atom message) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return builtin::stringOrNull(env, groupInvoke(env, self, slot::NetGroup_static_kPost, message));
}

String* Methods::NetGroup_sendToNearest(MethodEnv* env, ScriptObject* self, Atom message,
                                        String* groupAddress) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return builtin::stringOrNull(env, groupInvoke(env, self, slot::NetGroup_static_kSendToNearest, message,
                                                stringAtom(groupAddress), kNullObjectAtom, kNullObjectAtom));
}

String* Methods::NetGroup_sendToNeighbor(MethodEnv* env, ScriptObject* self, Atom message, String* sendMode) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return builtin::stringOrNull(
      env, groupInvoke(env, self, slot::NetGroup_static_kSendToNeighbor, message, stringAtom(sendMode)));
}

String* Methods::NetGroup_sendToAllNeighbors(MethodEnv* env, ScriptObject* self, Atom message) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return builtin::stringOrNull(env, groupInvoke(env, self, slot::NetGroup_static_kSendToNeighbor, message,
                                                textAtom(env, str::kGroupAllNeighbors)));
}

AotBool Methods::NetGroup_addNeighbor(MethodEnv* env, ScriptObject* self, String* peerID) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToBoolean(groupInvoke(env, self, slot::NetGroup_static_kAddNeighbor, stringAtom(peerID)));
}

AotBool Methods::NetGroup_addMemberHint(MethodEnv* env, ScriptObject* self, String* peerID) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToBoolean(groupInvoke(env, self, slot::NetGroup_static_kAddMemberHint, stringAtom(peerID)));
}

}  // namespace velmora::abc::player
