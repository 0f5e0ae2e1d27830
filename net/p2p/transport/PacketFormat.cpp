// The session ID scrambling and the echo round trip.
#include "net/p2p/transport/PacketFormat.h"

#include <cstring>

namespace RTMFP {

bool echoRoundTrip(uint32_t now, uint16_t echo, uint32_t* units) {
  // Both terms are 16-bit, so the difference survives the clock's wrap: a time stamp of 4 against
  // an echo of 65530 gives 10 units, or 40 ms.
  const uint32_t sample = uint16_t(timestampOf(now) - echo);
  if (sample > kMaxRoundTripUnits) return false;
  if (units) *units = sample;
  return true;
}

uint32_t unscrambleSessionId(const uint8_t* datagram, uint32_t length) {
  uint8_t words[kScrambleLength] = {};
  std::memcpy(words, datagram, length < kScrambleLength ? length : kScrambleLength);
  uint32_t id = 0;
  // Byte i lands at bit 8 * i, whatever the host's byte order.
  for (uint32_t i = 0; i < 4; ++i) {
    id |= uint32_t(words[i] ^ words[4 + i] ^ words[8 + i]) << (8 * i);
  }
  return id;
}

}  // namespace RTMFP
