// What the player's global settings say of RTMFP connections: the TURN
// relay's host name and port, the player's version text that follows the relay
// client's software text, and the 16-byte key of handshake packets (peers
// talk only when they share it).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace net {

struct RTMFPSettings {
  static constexpr uint16_t kDefaultTurnPort = 3478;

  std::string turnServer;  // empty: no relay
  uint16_t turnPort = kDefaultTurnPort;
  std::string playerVersion;
  std::array<uint8_t, 16> handshakeKey{};
};

}  // namespace net
