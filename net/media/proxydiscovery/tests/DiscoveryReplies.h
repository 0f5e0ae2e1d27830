// Test helper: a discovery reply as a server would send it, built with the
// message's own fields (the parse is checked against the table of
// DhcpMessageTest and tshark reads the request it answers).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/media/proxydiscovery/DhcpMessage.h"

namespace net::discoverytest {

inline std::vector<uint8_t> reply(const std::string& vendorClass, uint8_t type, const std::string& text,
                                  uint8_t op = 2) {
  DhcpMsg message;
  message.op = op;
  const uint8_t kind[1] = {type};
  message.addOption(43, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  message.addOption(53, kind);
  message.addOption(60, std::span(reinterpret_cast<const uint8_t*>(vendorClass.data()), vendorClass.size()));
  message.addOption(255);
  return message.serialize();
}

inline std::string hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

}  // namespace net::discoverytest
