// Member records: touching, back-off and address sets.
#include "net/p2p/groups/core/GroupHeard.h"

#include <algorithm>

namespace RTMFP {

// Setting the last-heard time does not set the heard flag, so the first touch() returns true even
// for this same second.
Group::Heard::Heard(RTMFPUtil::Data* peerId, const RTMFPUtil::UINT256& address, uint32_t seconds)
    : m_peerId(peerId),
      m_address(address),
      m_addresses(RTMFPUtil::sockaddrHashLess, RTMFPUtil::sockaddrEqual, RTMFPUtil::retainObject,
                  RTMFPUtil::releaseObject),
      m_lastHeard(seconds) {
  m_peerId->retain();
}

Group::Heard::~Heard() {
  RTMFPUtil::releaseObject(m_neighbor);
  m_peerId->release();
}

void Group::Heard::setNeighbor(Neighbor* neighbor) {
  if (neighbor == m_neighbor) return;
  // Retain before release, so that dropping the old neighbour cannot free anything the new one
  // still depends on.
  RTMFPUtil::retainObject(neighbor);
  RTMFPUtil::releaseObject(m_neighbor);
  m_neighbor = neighbor;
}

bool Group::Heard::touch(uint32_t seconds) {
  // The signed difference survives counter wrap: after a touch at 100, a touch at 100 gives 0 and
  // is refused, while 101 gives -1 and is stored.
  if (hasFlag(kHeard) && int32_t(m_lastHeard - seconds) >= 0) return false;
  m_lastHeard = seconds;
  setFlag(kHeard, true);
  setFlag(kHint, false);
  return true;
}

bool Group::Heard::mayConnect(uint32_t seconds) const {
  return m_neighbor || m_lastFailure == 0 || int32_t(seconds - (m_lastFailure + m_backoff)) >= 0;
}

void Group::Heard::setAddresses(RTMFPUtil::Set* set, bool replace) {
  if (replace) m_addresses.removeAll();
  if (set) m_addresses.addAllFromCollection(set);
}

void Group::Heard::recordConnected(uint32_t seconds) {
  m_backoff = kInitialBackoff;
  m_connectedAt = seconds;
}

void Group::Heard::recordFailure(uint32_t seconds) {
  // Successive failures give 128, 256, 512, then 900. A first failure at second 1000 therefore
  // blocks mayConnect() until 1128.
  m_backoff = std::min(m_backoff * 2, kMaximumBackoff);
  m_lastFailure = seconds;
}

}  // namespace RTMFP
