// The peer-to-peer side a media connection's groups talk to, as seams: the
// connection's peer-to-peer interface (joining and leaving groups,
// posting, routing, object replication, the group's figures) and the
// player's group policy (the join suppression, the specifier test and the
// host's approval of restricted groups). An "rtmfp:" connection's
// interface is RtmfpPeerGroups (over the RTMFP interface of its
// transport); the tests stand in fakes, and a connection without an
// interface answers every group operation with its empty result.
//
// Threads: every call comes from the player thread; an interface that
// works on a thread of its own queues its group events on the connection
// (NetConnection::queueStatusEvent, queueGroupEvent).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace net {

// A joined group as the interface knows it.
struct PeerGroupHandle;
class StatusTarget;

// The eight rates of a group in bytes a second: posting send data and
// control, posting receive data and control, routing send and receive,
// object replication send and receive.
struct PeerGroupRates {
  double values[8] = {};
};

class PeerGroupInterface {
 public:
  virtual ~PeerGroupInterface() = default;

  // Running and connected: the only state in which it acts.
  virtual bool isRunning() = 0;
  // Joins the group of the specifier; null when it cannot.
  virtual PeerGroupHandle* joinGroup(std::string_view groupspec) = 0;
  // The same for a group whose events go to the target (the NetGroup) on
  // the connection's status queue; an interface that raises no events
  // joins as above.
  virtual PeerGroupHandle* joinGroupFor(std::string_view groupspec, StatusTarget* target) {
    (void)target;
    return joinGroup(groupspec);
  }
  virtual void leaveGroup(PeerGroupHandle* group) = 0;

  // Messages, as the bytes of their AMF0 form. Post: whether it went.
  // The send results are "sent", "no route" or "error".
  virtual bool post(PeerGroupHandle* group, std::span<const uint8_t> message) = 0;
  virtual std::string sendToNearest(PeerGroupHandle* group, std::span<const uint8_t> message,
                                    std::string_view groupAddress, std::string_view second,
                                    std::string_view third) = 0;
  // The mode is one of the kPeerSendModes.
  virtual std::string sendToNeighbor(PeerGroupHandle* group, std::span<const uint8_t> message,
                                     std::string_view sendMode) = 0;

  // "exact" or "nearest".
  virtual std::string receiveMode(PeerGroupHandle* group) = 0;
  virtual void setReceiveMode(PeerGroupHandle* group, std::string_view mode) = 0;
  virtual double estimatedMemberCount(PeerGroupHandle* group) = 0;
  virtual double neighborCount(PeerGroupHandle* group) = 0;
  virtual std::string localCoverageFrom(PeerGroupHandle* group) = 0;
  virtual std::string localCoverageTo(PeerGroupHandle* group) = 0;
  virtual PeerGroupRates rates(PeerGroupHandle* group) = 0;
  virtual std::string groupAddressOfPeer(std::string_view peerId) = 0;

  // Object replication. The strategy is "lowestFirst" or "rarestFirst"
  // ("error" without a joined group); setting passes only those two.
  virtual std::string replicationStrategy(PeerGroupHandle* group) = 0;
  virtual void setReplicationStrategy(PeerGroupHandle* group, std::string_view strategy) = 0;
  virtual void updateHaveBlocks(PeerGroupHandle* group, bool add, uint64_t first, uint64_t last) = 0;
  virtual void updateWantBlocks(PeerGroupHandle* group, bool add, uint64_t first, uint64_t last) = 0;
  virtual void writeRequestedBlock(PeerGroupHandle* group, int32_t requestId,
                                   std::span<const uint8_t> object) = 0;
  virtual void denyRequestedBlock(PeerGroupHandle* group, int32_t requestId) = 0;

  // Whether it took the peer.
  virtual bool addNeighbor(PeerGroupHandle* group, std::string_view peerId) = 0;
  virtual bool addMemberHint(PeerGroupHandle* group, std::string_view peerId) = 0;

  // The multicast parameters of a stream's peer-to-peer stream (the
  // stream's id on the connection), by selector: 0 push neighbour limit,
  // 1 window duration, 2 relay margin duration, 3 availability update
  // period, 4 fetch period, 5 availability send-to-all (1 or 0). An
  // interface that knows no such stream answers 0 and keeps nothing.
  virtual double streamMulticastParameter(uint32_t /*streamId*/, int32_t /*selector*/) { return 0; }
  virtual void setStreamMulticastParameter(uint32_t /*streamId*/, int32_t /*selector*/, double /*value*/) {}
  // The stream plays, or publishes into, the group's stream of the name
  // (a stream whose target is a group specifier); false: refused, which
  // an interface without such streams always answers.
  virtual bool playStream(uint32_t /*streamId*/, std::string_view /*name*/) { return false; }
  virtual void stopStreamPlaying(uint32_t /*streamId*/) {}
  virtual bool publishStream(uint32_t /*streamId*/, std::string_view /*name*/) { return false; }
  virtual void stopStreamPublishing(uint32_t /*streamId*/) {}
  // The stream's multicast information, the nineteen values of a script's
  // NetStreamMulticastInfo in its constructor's order; false (untouched)
  // while the stream neither publishes nor plays a multicast stream.
  virtual bool streamMulticastInfo(uint32_t /*streamId*/, std::array<double, 19>& /*values*/) {
    return false;
  }
};

// The send modes an interface knows; any other answers "error" unsent.
inline constexpr std::string_view kPeerSendModes[] = {"nextIncreasing", "nextDecreasing", "allNeighbors"};
// The replication strategies.
inline constexpr std::string_view kPeerReplicationStrategies[] = {"lowestFirst", "rarestFirst"};

// The player's say in joining groups.
class PeerGroupPolicy {
 public:
  virtual ~PeerGroupPolicy() = default;
  // The player suppresses every join.
  virtual bool joinsSuppressed() { return false; }
  // The specifier test: 1 for a restricted group, which the host must
  // approve; every other code joins. By default the group layer's own
  // check (0 malformed, 1 valid, 2 valid with peer-to-peer disabled).
  virtual int32_t checkGroupSpecifier(std::string_view groupspec);
  // The host's answer for a restricted group: whether it allows the group
  // (refused: the join is rejected, an operation fails), and whether it
  // vetoes the join outright.
  struct Approval {
    bool allowed = true;
    bool vetoed = false;
  };
  virtual Approval approveRestrictedGroup(std::string_view /*groupspec*/) { return {}; }
};

}  // namespace net
