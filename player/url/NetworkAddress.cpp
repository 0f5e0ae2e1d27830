// Numeric address texts through inet_pton.
#include "player/url/NetworkAddress.h"

#include <arpa/inet.h>

namespace net {

bool parseIPAddress(const char* text, IPAddress* address) {
  if (!text) return false;
  IPAddress parsed;
  if (inet_pton(AF_INET, text, parsed.bytes) == 1) parsed.family = 4;
  else if (inet_pton(AF_INET6, text, parsed.bytes) == 1) parsed.family = 6;
  else return false;
  if (address) *address = parsed;
  return true;
}

bool isPrivateIPv4(const char* text) {
  IPAddress address;
  if (!parseIPAddress(text, &address) || address.family != 4) return false;
  const uint8_t* b = address.bytes;
  return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168);
}

}  // namespace net
