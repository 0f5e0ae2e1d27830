// The classic NetGroup native (id 2108): every operation of a peer group
// by number on the group of the classic object the call is made on, its
// arguments and results converted between classic values and the group's
// texts, numbers and AMF0 bytes. ClassicNativeHost::netGroupCall hands
// the calls here with the player's media connections.
//
// Invariant: nothing happens for an object that is not a net group
// (kind kNetGroupObjectKind) or has no group; a group's operations never
// throw but for the host's refusal of a restricted group (Error 2154
// through the script group).
#pragma once

#include <cstdint>

namespace net {
class PeerGroupPolicy;
}

namespace classic {

class ClassicMediaConnections;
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

}  // namespace classic
