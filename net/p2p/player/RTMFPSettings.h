// What the player's global settings say of RTMFP connections: the TURN
// relay's host name, the player's version text that follows the relay
// client's software text, and the 16-byte key of handshake packets (peers
// talk only when they share it).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace net {

struct RTMFPSettings {
  std::string turnServer;  // empty: no relay
  std::string playerVersion;
  std::array<uint8_t, 16> handshakeKey{};
};

}  // namespace net
