// The six multicast properties of a stream's group stream as the script
// sets and reads them, by selector: 0 push neighbour limit (a count), 1 to
// 4 the window, relay margin, availability update and fetch periods
// (seconds in script, unsigned milliseconds in the group layer), 5 whether
// availability goes to all neighbours.
//
// Invariant: what is stored always reads back as the script's value,
// clamped: below 0 (or not a number) 0, beyond the unsigned 32-bit range
// its largest value.
#pragma once

#include <cstdint>

namespace net {

enum RTMFPMulticastProperty : int32_t {
  kMulticastPushNeighborLimit = 0,
  kMulticastWindowDuration = 1,
  kMulticastRelayMarginDuration = 2,
  kMulticastAvailabilityUpdatePeriod = 3,
  kMulticastFetchPeriod = 4,
  kMulticastAvailabilitySendToAll = 5,
  kMulticastPropertyCount = 6,
};

// The group layer's word for the script's value of the selector (0 for a
// selector out of range).
uint32_t rtmfpMulticastStoredValue(int32_t selector, double value);
// The script's value of the group layer's word; 0 for a selector out of
// range.
double rtmfpMulticastScriptValue(int32_t selector, uint32_t stored);

}  // namespace net
