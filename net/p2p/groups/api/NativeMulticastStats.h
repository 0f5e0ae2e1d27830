// The IP multicast statistics of one multicast stream of a group: the
// fragments and bytes that arrived over native IP multicast and their byte
// rate over a 5000 ms window. The group's native side keeps one per stream
// known to the manager; the fill-in statistics report and the stream's
// multicast information read it.
#pragma once

#include <cstdint>

#include "net/p2p/transport/Flow.h"

namespace RTMFP {

class NativeMulticastStats : public Flow::RateCalculator {
 public:
  static constexpr uint32_t kRateWindow = 5000;

  explicit NativeMulticastStats(uint32_t now) : RateCalculator(now) { setPeriod(kRateWindow); }

  void addFragment(uint32_t length, uint32_t now) {
    ++m_datagrams;
    m_bytes += length;
    addBytes(length, now);
  }
  uint64_t datagrams() const { return m_datagrams; }
  uint64_t bytes() const { return m_bytes; }

 private:
  uint64_t m_datagrams = 0;
  uint64_t m_bytes = 0;
};

}  // namespace RTMFP
