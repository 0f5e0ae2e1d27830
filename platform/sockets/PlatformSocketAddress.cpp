// Socket address records, name resolution and descriptor creation.
#include "platform/sockets/PlatformSocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstring>

namespace net {

static_assert(sizeof(sockaddr_in6) <= PlatformSocketAddress::kStorageSize);

void PlatformSocketAddress::clear() {
  std::memset(m_storage, 0, sizeof m_storage);
  m_length = 0;
}

void PlatformSocketAddress::setFromSockaddr(const void* bytes, uint32_t length) {
  clear();
  if (length > kStorageSize) return;
  if (length > 0) std::memcpy(m_storage, bytes, length);
  m_length = length;
  m_valid = true;
}

void PlatformSocketAddress::setAnyAddress(int family) {
  clear();
  m_valid = false;
  if (family == kFamilyIPv4) {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    setFromSockaddr(&any, sizeof any);
  } else if (family == kFamilyIPv6) {
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    setFromSockaddr(&any, sizeof any);
  }
}

int PlatformSocketAddress::family() const {
  if (!m_valid || m_length < sizeof(sa_family_t)) return 0;
  return reinterpret_cast<const sockaddr*>(m_storage)->sa_family;
}

// The port field sits at the same offset in both families.
static_assert(offsetof(sockaddr_in, sin_port) == offsetof(sockaddr_in6, sin6_port));

void PlatformSocketAddress::setPort(uint16_t port) {
  const int f = family();
  if (f != kFamilyIPv4 && f != kFamilyIPv6) return;
  if (m_length < offsetof(sockaddr_in, sin_port) + sizeof(in_port_t)) return;
  const in_port_t networkPort = htons(port);
  std::memcpy(m_storage + offsetof(sockaddr_in, sin_port), &networkPort, sizeof networkPort);
}

uint16_t PlatformSocketAddress::port() const {
  const int f = family();
  if (f != kFamilyIPv4 && f != kFamilyIPv6) return 0;
  if (m_length < offsetof(sockaddr_in, sin_port) + sizeof(in_port_t)) return 0;
  in_port_t networkPort;
  std::memcpy(&networkPort, m_storage + offsetof(sockaddr_in, sin_port), sizeof networkPort);
  return ntohs(networkPort);
}

PlatformSocketAddress PlatformSocketAddress::withPort(const PlatformSocketAddress& source, uint16_t port) {
  PlatformSocketAddress result;
  if (!source.m_valid) return result;
  result.setFromSockaddr(source.m_storage, source.m_length);
  result.setPort(port);
  return result;
}

bool PlatformSocketAddress::equals(const PlatformSocketAddress& a, const PlatformSocketAddress& b) {
  if (!a.m_valid || !b.m_valid) return a.m_valid == b.m_valid;
  // The whole record takes part (bytes past the length are zero): two IPv6
  // addresses that share their first bytes are different hosts.
  return a.m_length == b.m_length && std::memcmp(a.m_storage, b.m_storage, kStorageSize) == 0;
}

bool PlatformSocketAddress::sameHost(const PlatformSocketAddress& a, const PlatformSocketAddress& b) {
  if (!a.m_valid || !b.m_valid) return a.m_valid == b.m_valid;
  return equals(withPort(a, 0), withPort(b, 0));
}

int resolveAddresses(const char* hostText, int port, int flags, addrinfo** out, bool stream) {
  if (!out) return kResolveFailure;
  *out = nullptr;
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_flags = flags;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = stream ? SOCK_STREAM : SOCK_DGRAM;
  hints.ai_protocol = stream ? IPPROTO_TCP : IPPROTO_UDP;
  std::string host = hostText ? hostText : "";
  if (!host.empty() && host.front() == '[') {
    if (host.size() < 2 || host.back() != ']') return kResolveFailure;
    host = host.substr(1, host.size() - 2);
  }
  return getaddrinfo(host.c_str(), service.c_str(), &hints, out);
}

int createSocket(int family, int type, int protocol) {
  const int fd = socket(family == 0 ? AF_INET : family, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) return -1;
  // Linux has no per-socket broken-pipe option; every send of the wrappers
  // passes MSG_NOSIGNAL instead, so the process's signal setting stays as
  // the host made it.
  return fd;
}

bool addressToText(const sockaddr* address, socklen_t length, std::string& text, int& port, int& family) {
  text.clear();
  port = 0;
  family = address && length >= sizeof(sa_family_t) ? address->sa_family : 0;
  char buffer[INET6_ADDRSTRLEN] = {};
  if (family == AF_INET && length >= sizeof(sockaddr_in)) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    if (inet_ntop(AF_INET, &v4->sin_addr, buffer, sizeof buffer)) text = buffer;
    port = ntohs(v4->sin_port);
  } else if (family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (inet_ntop(AF_INET6, &v6->sin6_addr, buffer, sizeof buffer)) text = buffer;
    port = ntohs(v6->sin6_port);
  }
  return true;
}

namespace {

template <class Query>
void nameText(int fd, Query query, std::string& text, int& port) {
  text.clear();
  port = 0;
  if (fd == -1) return;
  sockaddr_storage name{};
  socklen_t length = sizeof name;
  if (query(fd, reinterpret_cast<sockaddr*>(&name), &length) != 0) return;
  int family = 0;
  addressToText(reinterpret_cast<sockaddr*>(&name), length, text, port, family);
}

}  // namespace

void localNameText(int fd, std::string& text, int& port) { nameText(fd, getsockname, text, port); }
void peerNameText(int fd, std::string& text, int& port) { nameText(fd, getpeername, text, port); }

}  // namespace net
