// The NetGroup operations of an RTMFP connection, from the player thread:
// each one a synchronous call that runs the group layer's operation on the
// network thread (nothing runs unless the connection is open) and maps
// its answer to the script's text or number. A group is joined with a
// user object, the target its events name on the connection's status
// queue; "NetGroup.Connect.Success" or "NetGroup.Connect.Failed" follows
// every join.
//
// Invariant: a group handle is used only between its join and its close;
// once closed the group layer calls no adapter with its user object, so no
// event names it afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace RTMFP {
class PlumoGroup;
}

namespace net {

class RTMFPInterface;

class RTMFPNetGroupCalls {
 public:
  explicit RTMFPNetGroupCalls(RTMFPInterface& rtmfp) : m_rtmfp(rtmfp) {}

  // Open and connected: the only state in which a call acts.
  bool isRunning() const;
  // The group of the specifier for the user object; null when the group
  // layer refused it (or the connection is not open).
  RTMFP::PlumoGroup* join(std::string_view groupspec, void* userObject);
  void close(RTMFP::PlumoGroup* group);

  bool post(RTMFP::PlumoGroup* group, std::span<const uint8_t> message);
  // The send result texts; none when nothing ran.
  std::optional<std::string> sendToNearest(RTMFP::PlumoGroup* group, std::span<const uint8_t> message,
                                           std::string_view address, std::string_view from,
                                           std::string_view to);
  // "error", nothing sent, for a mode that is not a routing mode.
  std::optional<std::string> sendToNeighbor(RTMFP::PlumoGroup* group, std::span<const uint8_t> message,
                                            std::string_view mode);
  std::optional<std::string> receiveMode(RTMFP::PlumoGroup* group);
  // "exact" and "nearest"; any other text changes nothing.
  void setReceiveMode(RTMFP::PlumoGroup* group, std::string_view mode);
  double estimatedMemberCount(RTMFP::PlumoGroup* group);
  double neighborCount(RTMFP::PlumoGroup* group);
  std::string localCoverageFrom(RTMFP::PlumoGroup* group);
  std::string localCoverageTo(RTMFP::PlumoGroup* group);
  // "lowestFirst", "rarestFirst", or "error".
  std::string replicationStrategy(RTMFP::PlumoGroup* group);
  // Only the two strategies; any other text changes nothing.
  void setReplicationStrategy(RTMFP::PlumoGroup* group, std::string_view strategy);
  void changeHaveObjects(RTMFP::PlumoGroup* group, uint64_t first, uint64_t last, bool add);
  void changeWantObjects(RTMFP::PlumoGroup* group, uint64_t first, uint64_t last, bool add);
  void writeRequestedObject(RTMFP::PlumoGroup* group, int32_t requestId, std::span<const uint8_t> object);
  void denyRequestedObject(RTMFP::PlumoGroup* group, int32_t requestId);
  bool addNeighbor(RTMFP::PlumoGroup* group, std::string_view peerId);
  bool addMemberHint(RTMFP::PlumoGroup* group, std::string_view peerId);
  // The group's eight byte rates (the info object's order); zeros when
  // nothing ran.
  void rates(RTMFP::PlumoGroup* group, double (&values)[8]);
  // 64 lower-case hexadecimal digits; empty when the conversion fails.
  std::string groupAddressOfPeer(std::string_view peerId);

 private:
  RTMFPInterface& m_rtmfp;
};

}  // namespace net
