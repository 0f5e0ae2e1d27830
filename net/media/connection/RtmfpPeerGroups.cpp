// The RTMFP connection's groups: the join with its event target and the
// range of a send to the nearest member.
#include "net/media/connection/RtmfpPeerGroups.h"

#include <utility>

#include "net/media/connection/NetConnection.h"

namespace net {

PeerGroupHandle* RtmfpPeerGroups::joinGroupFor(std::string_view groupspec, StatusTarget* target) {
  // The group layer hands the target back with each event as a plain
  // pointer; the connection reads it as this very StatusTarget.
  RTMFP::PlumoGroup* group = m_calls.join(groupspec, static_cast<void*>(target));
  if (group) m_joined.insert(group);
  return reinterpret_cast<PeerGroupHandle*>(group);
}

void RtmfpPeerGroups::leaveGroup(PeerGroupHandle* handle) {
  RTMFP::PlumoGroup* group = groupOf(handle);
  if (m_joined.erase(group) == 0) return;
  m_calls.close(group);
}

void RtmfpPeerGroups::leaveAll() {
  for (RTMFP::PlumoGroup* group : std::exchange(m_joined, {})) m_calls.close(group);
}

std::string RtmfpPeerGroups::sendToNearest(PeerGroupHandle* group, std::span<const uint8_t> message,
                                           std::string_view groupAddress, std::string_view second,
                                           std::string_view third) {
  return m_calls.sendToNearest(groupOf(group), message, groupAddress, second, third).value_or(std::string());
}

bool RtmfpPeerGroups::streamMulticastInfo(uint32_t streamId, std::array<double, 19>& values) {
  RTMFP::MulticastInfoRecord r{};
  if (!m_streams.multicastStatistics(streamId, r)) return false;
  values = {r.sendDataBytesPerSecond,
            r.sendControlBytesPerSecond,
            r.receiveDataBytesPerSecond,
            r.receiveControlBytesPerSecond,
            double(r.bytesPushedToPeers),
            double(r.fragmentsPushedToPeers),
            double(r.bytesRequestedByPeers),
            double(r.fragmentsRequestedByPeers),
            double(r.bytesPushedFromPeers),
            double(r.fragmentsPushedFromPeers),
            double(r.bytesRequestedFromPeers),
            double(r.fragmentsRequestedFromPeers),
            r.sendControlBytesPerSecondToServer,
            r.receiveDataBytesPerSecondFromServer,
            double(r.bytesReceivedFromServer),
            double(r.fragmentsReceivedFromServer),
            r.receiveDataBytesPerSecondFromIPMulticast,
            double(r.bytesReceivedFromIPMulticast),
            double(r.fragmentsReceivedFromIPMulticast)};
  return true;
}

}  // namespace net
