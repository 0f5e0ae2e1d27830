// The multicast properties' conversions between script and group layer.
#include "net/p2p/player/RTMFPMulticastProperties.h"

#include <cmath>

namespace net {

namespace {

bool isDuration(int32_t selector) {
  return selector >= kMulticastWindowDuration && selector <= kMulticastFetchPeriod;
}

// Not a number or below 0: 0; beyond the range: its largest value; else
// the integer part.
uint32_t clampedUnsigned(double value) {
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return uint32_t(std::trunc(value));
}

}  // namespace

uint32_t rtmfpMulticastStoredValue(int32_t selector, double value) {
  if (selector == kMulticastPushNeighborLimit) return clampedUnsigned(value);
  if (isDuration(selector)) return clampedUnsigned(value * 1000.0);
  if (selector == kMulticastAvailabilitySendToAll) return value != 0 && !std::isnan(value) ? 1 : 0;
  return 0;
}

double rtmfpMulticastScriptValue(int32_t selector, uint32_t stored) {
  if (selector == kMulticastPushNeighborLimit) return double(stored);
  if (isDuration(selector)) return double(stored) / 1000.0;
  if (selector == kMulticastAvailabilitySendToAll) return stored ? 1.0 : 0.0;
  return 0;
}

}  // namespace net
