// Address records from text for the socket tests.
#pragma once

#include <arpa/inet.h>

#include "platform/sockets/PlatformSocketAddress.h"

namespace net::test {

// An IPv4 or IPv6 record of the numeric text and port.
inline PlatformSocketAddress addressRecord(int family, const char* text, uint16_t port = 0) {
  sockaddr_storage storage{};
  socklen_t length;
  if (family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    inet_pton(AF_INET, text, &v4->sin_addr);
    length = sizeof *v4;
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    inet_pton(AF_INET6, text, &v6->sin6_addr);
    length = sizeof *v6;
  }
  PlatformSocketAddress result;
  result.setFromSockaddr(&storage, length);
  return result;
}

inline PlatformSocketAddress ipv4(const char* text, uint16_t port = 0) {
  return addressRecord(AF_INET, text, port);
}
inline PlatformSocketAddress ipv6(const char* text, uint16_t port = 0) {
  return addressRecord(AF_INET6, text, port);
}

}  // namespace net::test
