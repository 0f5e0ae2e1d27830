// The three member-record orderers of a group.
#include "net/p2p/groups/core/GroupOrderers.h"

namespace RTMFP {

using RTMFPUtil::UINT256;

namespace {

const Group::Heard* heardOf(const void* key) { return static_cast<const Group::Heard*>(key); }

// Zero stands for a missing neighbour and would rank that record as the fastest.
uint32_t neighborRoundTrip(const Group::Heard* record) {
  return record->neighbor() ? record->neighbor()->roundTripTime() : 0;
}

}  // namespace

UINT256 clockwiseFrom(const UINT256& reference, const UINT256& a) {
  UINT256 distance;
  // The subtraction wraps, so the reference itself is at 0 and a position just behind it is at
  // 2^256 - 1, the far end of the order.
  UINT256::subtract(a, reference, distance);
  return distance;
}

bool Group::RingOrderer::lessThan(const void* a, const void* b) {
  return UINT256::isLessThan(clockwiseFrom(m_reference, heardOf(a)->address()),
                             clockwiseFrom(m_reference, heardOf(b)->address()));
}

bool Group::LatencyOrderer::lessThan(const void* a, const void* b) {
  const uint32_t first = neighborRoundTrip(heardOf(a));
  const uint32_t second = neighborRoundTrip(heardOf(b));
  if (first != second) return first < second;
  UINT256 distanceA, distanceB;
  UINT256::distance(m_reference, heardOf(a)->address(), distanceA);
  UINT256::distance(m_reference, heardOf(b)->address(), distanceB);
  // The operands are swapped on purpose: with equal round trips, the record farther from the
  // reference sorts first.
  return UINT256::isLessThan(distanceB, distanceA);
}

bool Group::LastHeardOrderer::lessThan(const void* a, const void* b) {
  // The sign of the difference keeps the order right when the second counter wraps between two
  // records.
  return int32_t(heardOf(a)->lastHeard() - heardOf(b)->lastHeard()) < 0;
}

}  // namespace RTMFP
