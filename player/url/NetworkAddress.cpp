// The URL rules' address questions on the player's own address parse, so a
// host is classified by the same rules that print it.
#include "player/url/NetworkAddress.h"

namespace net {

bool isPrivateIPv4(const IpAddress& address) {
  if (address.kind != IpAddress::kIPv4) return false;
  const uint8_t* b = address.bytes;
  return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168);
}

bool isPrivateIPv4(const char* text) {
  IpAddress address;
  return address.fromText(text, IpAddress::kUnbracketed) && isPrivateIPv4(address);
}

}  // namespace net
