// The classic NetGroup native (id 2108): every operation of a peer group
// by number on the group of the classic object the call is made on, its
// arguments and results converted between classic values and the group's
// texts, numbers and AMF0 bytes. ClassicNativeHost::netGroupCall hands
// the calls here with the player's media connections.
//
// A classic object bound to a group is its GroupScriptObject: a plain
// group's statuses go to the object's "onStatus" with a new information
// object, and the group leaves its connection when the object goes.
//
// Invariant: nothing happens for an object that is not a net group
// (kind kNetGroupObjectKind) or has no group, and a construction whose
// first argument is not a script group's carrier (kGroupScriptPeerKind)
// makes nothing; a group's operations never throw but for the host's
// refusal of a restricted group (Error 2154 through the script group).
#pragma once

#include <cstdint>

namespace net {
class NetGroup;
class PeerGroupPolicy;
}  // namespace net

namespace classic {

class ClassicMediaConnections;
class ClassicNatives;
class ScriptObject;
struct ClassicNativeCall;

// The operation numbers (the script class's constants); 203 makes and
// joins the group.
enum NetGroupOperation : int32_t {
  kNetGroupClose = 0,
  kNetGroupConstruct = 203,
  kNetGroupPost = 344,
  kNetGroupSendToNearest = 345,
  kNetGroupSendToNeighbor = 346,
  kNetGroupGetReceiveMode = 347,
  kNetGroupSetReceiveMode = 348,
  kNetGroupGetEstimatedMemberCount = 349,
  kNetGroupGetNeighborCount = 350,
  kNetGroupGetLocalCoverageFrom = 353,
  kNetGroupGetLocalCoverageTo = 354,
  kNetGroupGetReplicationStrategy = 355,
  kNetGroupSetReplicationStrategy = 356,
  kNetGroupUpdateHaveBlocks = 357,
  kNetGroupUpdateWantBlocks = 358,
  kNetGroupWriteRequestedBlock = 359,
  kNetGroupDenyRequestedBlock = 360,
  kNetGroupAddNeighbor = 361,
  kNetGroupAddMemberHint = 362,
};

// The operation of call.methodIndex. For 203 the first argument's native
// data is the script group, the second the classic group object, then the
// connection and the specifier; otherwise the group object is `this`.
// A null policy is the default one.
void runNetGroupNative(ClassicNativeCall& call, ClassicMediaConnections& media, net::PeerGroupPolicy* policy);

// Binds the group to the classic object: the object takes the net-group
// kind with the group as its native data (its destruction removes the
// group from its connection), and the group's classic deliveries go to
// the object's "onStatus".
void bindClassicGroup(ClassicNatives& natives, ScriptObject* object, net::NetGroup* group);
// The script group's peer goes: a bound group is removed from its
// connection and deleted; any other object is left as it is.
void releaseClassicGroup(ScriptObject* object);

}  // namespace classic
