// The orderers by which a group ranks its member records: clockwise from a
// reference position, by the round-trip time of their neighbours (ties by
// ring distance, the farther first), and by age. Each is made for one
// selection or pass and handed to a sorted collection without ownership.
//
// Invariant: each is a strict weak order over the records a pass gives it;
// identity is the orderers' equality. The latency orderer is only given
// records that have a neighbour.
#pragma once

#include "net/p2p/groups/core/GroupHeard.h"
#include "net/p2p/transport/util/Orderer.h"

namespace RTMFP {

class Group::RingOrderer : public RTMFPUtil::IOrderer {
 public:
  explicit RingOrderer(const RTMFPUtil::UINT256& reference) : m_reference(reference) {}
  // a before b: (a - R) mod 2^256 < (b - R) mod 2^256.
  bool lessThan(const void* a, const void* b) override;

 private:
  RTMFPUtil::UINT256 m_reference;
};

class Group::LatencyOrderer : public RTMFPUtil::IOrderer {
 public:
  explicit LatencyOrderer(const RTMFPUtil::UINT256& reference) : m_reference(reference) {}
  bool lessThan(const void* a, const void* b) override;

 private:
  RTMFPUtil::UINT256 m_reference;
};

class Group::LastHeardOrderer : public RTMFPUtil::IOrderer {
 public:
  // Oldest first (signed seconds).
  bool lessThan(const void* a, const void* b) override;
};

// (a - reference) mod 2^256: the clockwise distance from the reference.
RTMFPUtil::UINT256 clockwiseFrom(const RTMFPUtil::UINT256& reference, const RTMFPUtil::UINT256& a);

}  // namespace RTMFP
