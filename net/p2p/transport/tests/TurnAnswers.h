// Test helper: the answers a TURN server sends, built from the request they
// answer (its transaction ID) and the attributes a test chooses, for the
// tests that play the server to the relay client.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace RTMFP::test {

using Bytes = std::vector<uint8_t>;

// A server answer to a request: its type, the request's transaction ID and
// the attributes given as (type, value) pairs, padded to 4.
inline Bytes turnAnswer(uint16_t type, const Bytes& request,
                        const std::vector<std::pair<uint16_t, Bytes>>& attributes) {
  Bytes message(request.begin(), request.begin() + 20);
  message[0] = uint8_t(type >> 8);
  message[1] = uint8_t(type);
  for (const auto& [attribute, value] : attributes) {
    message.push_back(uint8_t(attribute >> 8));
    message.push_back(uint8_t(attribute));
    message.push_back(uint8_t(value.size() >> 8));
    message.push_back(uint8_t(value.size()));
    message.insert(message.end(), value.begin(), value.end());
    while (message.size() % 4) message.push_back(0);
  }
  message[2] = uint8_t((message.size() - 20) >> 8);
  message[3] = uint8_t(message.size() - 20);
  return message;
}

inline Bytes lifetimeValue(uint32_t seconds) {
  return {uint8_t(seconds >> 24), uint8_t(seconds >> 16), uint8_t(seconds >> 8), uint8_t(seconds)};
}

// XOR-RELAYED-ADDRESS of 192.0.2.7:40000 in a message with the magic cookie.
inline Bytes relayedValue() {
  return {0,
          1,
          uint8_t((40000 ^ 0x2112) >> 8),
          uint8_t((40000 ^ 0x2112) & 0xff),
          192 ^ 0x21,
          0 ^ 0x12,
          2 ^ 0xA4,
          7 ^ 0x42};
}

}  // namespace RTMFP::test
