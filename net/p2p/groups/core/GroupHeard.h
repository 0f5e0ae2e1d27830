// The record of one group member the local peer has heard of: its peer ID
// and group address, the neighbour while one exists, the socket addresses
// where it may be reached, when it was heard of, connected and last failed,
// the back-off before the next attempt, and its flags.
//
// Invariant: the peer ID and address never change; the back-off stays
// between 64 and 900 seconds; times are seconds of the endpoint's second
// counter and compare by the sign of their difference.
#pragma once

#include <cstdint>

#include "net/p2p/groups/core/Group.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/SortedCollection.h"

namespace RTMFP {

class Group::Heard : public RTMFPUtil::Object {
 public:
  enum Flags : uint8_t {
    kConnected = 0x01,
    kHeard = 0x02,
    kPinned = 0x04,
    kHint = 0x08,
  };
  static constexpr uint32_t kInitialBackoff = 64;
  static constexpr uint32_t kMaximumBackoff = 900;

  // Retains the peer ID; last heard is the given second.
  Heard(RTMFPUtil::Data* peerId, const RTMFPUtil::UINT256& address, uint32_t seconds);
  ~Heard() override;

  RTMFPUtil::Data* peerId() const { return m_peerId; }
  const RTMFPUtil::UINT256& address() const { return m_address; }
  Neighbor* neighbor() const { return m_neighbor; }
  // Retains the new neighbour, releases the old one.
  void setNeighbor(Neighbor* neighbor);
  RTMFPUtil::Set& addresses() { return m_addresses; }
  const RTMFPUtil::Set& addresses() const { return m_addresses; }
  uint32_t lastHeard() const { return m_lastHeard; }
  uint32_t connectedAt() const { return m_connectedAt; }
  uint32_t lastFailure() const { return m_lastFailure; }
  uint32_t backoff() const { return m_backoff; }
  uint8_t flags() const { return m_flags; }
  bool hasFlag(uint8_t flag) const { return m_flags & flag; }
  void setFlag(uint8_t flag, bool on) { m_flags = on ? uint8_t(m_flags | flag) : uint8_t(m_flags & ~flag); }

  // Heard of at the second: false when already heard at or after it;
  // otherwise stores it, sets heard and clears the hint.
  bool touch(uint32_t seconds);
  // A neighbour exists, no failure is recorded, or the back-off has passed.
  bool mayConnect(uint32_t seconds) const;
  // Replaces (or extends) the address set with the set's addresses.
  void setAddresses(RTMFPUtil::Set* set, bool replace);
  void recordConnected(uint32_t seconds);
  // A neighbour ended before it opened: the back-off doubles (at most 900).
  void recordFailure(uint32_t seconds);

 private:
  RTMFPUtil::Data* m_peerId;
  RTMFPUtil::UINT256 m_address;
  Neighbor* m_neighbor = nullptr;
  RTMFPUtil::Set m_addresses;
  uint32_t m_lastHeard;
  uint32_t m_connectedAt = 0;
  uint32_t m_lastFailure = 0;
  uint32_t m_backoff = kInitialBackoff;
  uint8_t m_flags = 0;
};

}  // namespace RTMFP
