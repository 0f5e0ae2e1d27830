// The address questions of the URL rules: whether a host text is a numeric
// IPv4 or IPv6 address, and whether an IPv4 text is a private one. Both read
// the text with the system's inet_pton, so only the canonical numeric forms
// count (dotted quads; no octal, hexadecimal or bare numbers).
#pragma once

#include <cstdint>

namespace net {

struct IPAddress {
  int family = 0;  // 4 or 6
  uint8_t bytes[16] = {};
};

// False for anything but an IPv4 or IPv6 address text (and for null).
bool parseIPAddress(const char* text, IPAddress* address = nullptr);
// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16; false for any other text.
bool isPrivateIPv4(const char* text);

}  // namespace net
