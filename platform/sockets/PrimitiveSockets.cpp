// The TCP and UDP wrappers on Linux sockets: MSG_NOSIGNAL on every send,
// fcntl for non-blocking mode and poll(2) for readiness, so descriptors past
// 1024 work too.
#include "platform/sockets/PrimitiveSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace net {

bool SystemHostResolver::lookUpIPv4(const char* hostText, in_addr& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(hostText, nullptr, &hints, &list) != 0 || !list) return false;
  bool found = false;
  for (addrinfo* entry = list; entry && !found; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || !entry->ai_addr || entry->ai_addrlen < sizeof(sockaddr_in)) continue;
    address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
    found = true;
  }
  freeaddrinfo(list);
  return found;
}

namespace {

SystemHostResolver& systemResolver() {
  static SystemHostResolver resolver;  // stateless
  return resolver;
}

void storeName(int fd, PlatformSocketAddress& record, int (*query)(int, sockaddr*, socklen_t*)) {
  sockaddr_storage name{};
  socklen_t length = sizeof name;
  if (query(fd, reinterpret_cast<sockaddr*>(&name), &length) == 0) record.setFromSockaddr(&name, length);
}

int closeDescriptor(int fd) {
  shutdown(fd, SHUT_RDWR);
  return ::close(fd);
}

}  // namespace

PlatformPrimitiveSocketTCP::PlatformPrimitiveSocketTCP(HostResolver* resolver)
    : m_resolver(resolver ? resolver : &systemResolver()) {}

PlatformPrimitiveSocketTCP::~PlatformPrimitiveSocketTCP() { close(); }

bool PlatformPrimitiveSocketTCP::beginConnect() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_closing) return false;
  if (m_fd == -1) {
    const int fd = createSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd == -1) return false;
    m_fd = fd;
  }
  m_inConnect = true;
  return true;
}

bool PlatformPrimitiveSocketTCP::endConnect() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_inConnect = false;
  if (!m_closeDeferred) return true;
  ::close(m_fd);
  m_fd = -1;
  m_closeDeferred = false;
  return false;
}

bool PlatformPrimitiveSocketTCP::connect(const char* hostText, int port, bool keepDelay) {
  if (!beginConnect()) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  const char* host = hostText ? hostText : "";
  if (host[0] == '\0' || std::strcmp(host, "localhost") == 0) {
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  } else if (inet_aton(host, &address.sin_addr) == 0 && !m_resolver->lookUpIPv4(host, address.sin_addr)) {
    endConnect();  // the descriptor stays for the next connect
    return false;
  }
  if (m_closing) {
    endConnect();
    return false;
  }
  m_remoteAddress.setFromSockaddr(&address, sizeof address);
  return connectTo(address, true, keepDelay);
}

bool PlatformPrimitiveSocketTCP::connectAddress(const PlatformSocketAddress& address) {
  // Only IPv4 records are connected; reading 16 bytes of anything else
  // would connect to a garbled address.
  if (address.family() != kFamilyIPv4 || address.length() < sizeof(sockaddr_in)) return false;
  if (!beginConnect()) return false;
  sockaddr_in target;
  std::memcpy(&target, address.sockaddrPointer(), sizeof target);
  return connectTo(target, false, true);
}

bool PlatformPrimitiveSocketTCP::connectTo(const sockaddr_in& address, bool byName, bool keepDelay) {
  const int fd = m_fd;
  int result;
  do {
    result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR && !m_closing);
  if (!endConnect()) return false;
  if (result != 0) {
    close();
    return false;
  }
  if (byName && !keepDelay) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  storeName(fd, m_localAddress, getsockname);
  m_blocking = true;
  return true;
}

void PlatformPrimitiveSocketTCP::adoptDescriptor(int fd) {
  m_fd = fd;
  storeName(fd, m_localAddress, getsockname);
  storeName(fd, m_remoteAddress, getpeername);
}

bool PlatformPrimitiveSocketTCP::close() {
  std::lock_guard<std::mutex> hold(m_lock);
  return closeLocked();
}

bool PlatformPrimitiveSocketTCP::closeLocked() {
  if (m_fd == -1) return true;
  if (m_inConnect) {
    // Wakes the connecting thread; its connect closes the descriptor.
    if (!m_closeDeferred) shutdown(m_fd, SHUT_RDWR);
    m_closeDeferred = true;
    return true;
  }
  const bool closed = closeDescriptor(m_fd) == 0;
  m_fd = -1;
  return closed;
}

int PlatformPrimitiveSocketTCP::receive(void* buffer, size_t size) {
  const ssize_t count = recv(m_fd, buffer, size, 0);
  if (count == 0) return m_blocking ? -1 : 0;
  return static_cast<int>(count);
}

int PlatformPrimitiveSocketTCP::send(const void* bytes, size_t length) {
  return static_cast<int>(::send(m_fd, bytes, length, MSG_NOSIGNAL));
}

bool PlatformPrimitiveSocketTCP::setNonBlocking() {
  // Under the lock, so a close on another thread cannot free the number
  // between the read of fd and the request.
  std::lock_guard<std::mutex> hold(m_lock);
  m_blocking = false;
  if (m_fd == -1) return false;
  const int flags = fcntl(m_fd, F_GETFL);
  return flags != -1 && fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) != -1;
}

int PlatformPrimitiveSocketTCP::pollReadable() {
  if (m_fd == -1) return -1;
  pollfd entry{m_fd, POLLIN, 0};
  const int result = poll(&entry, 1, 0);
  if (result < 0 || (entry.revents & POLLNVAL)) return -1;
  return (entry.revents & (POLLIN | POLLHUP | POLLERR)) ? 1 : 0;
}

int PlatformPrimitiveSocketTCP::pendingError() {
  int error = 0;
  socklen_t length = sizeof error;
  if (m_fd == -1 || getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return -1;
  return error;
}

void PlatformPrimitiveSocketTCP::localAddressText(std::string& text, int& port) {
  localNameText(m_fd, text, port);
}
void PlatformPrimitiveSocketTCP::remoteAddressText(std::string& text, int& port) {
  peerNameText(m_fd, text, port);
}

int PlatformPrimitiveSocketTCP::localPort() {
  std::string text;
  int port = 0;
  localAddressText(text, port);
  return port;
}

int PlatformPrimitiveSocketTCP::remotePort() {
  std::string text;
  int port = 0;
  remoteAddressText(text, port);
  return port;
}

bool PlatformPrimitiveSocketUDP::open(int family) {
  m_family = family;
  if (m_fd == -1) {
    m_fd = createSocket(family, SOCK_DGRAM, IPPROTO_UDP);
    if (m_fd == -1) return false;
  }
  m_blocking = false;
  const int flags = fcntl(m_fd, F_GETFL);
  if (flags != -1) fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
  const int size = kReceiveBufferBytes;
  setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return true;
}

bool PlatformPrimitiveSocketUDP::close() {
  if (m_fd == -1) return true;
  const bool closed = closeDescriptor(m_fd) == 0;
  m_fd = -1;
  return closed;
}

int PlatformPrimitiveSocketUDP::receiveFrom(void* buffer, size_t size, PlatformSocketAddress& address) {
  // Room for either family's source, so an IPv6 sender is never cut short.
  sockaddr_storage source{};
  socklen_t length = sizeof source;
  const ssize_t count = recvfrom(m_fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&source), &length);
  if (count >= 0) address.setFromSockaddr(&source, length);
  if (count == 0) return m_blocking ? -1 : 0;
  return static_cast<int>(count);
}

int PlatformPrimitiveSocketUDP::sendTo(const void* bytes, size_t length,
                                       const PlatformSocketAddress& address) {
  const int off = 0;
  if (setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &off, sizeof off) != 0) return 0;
  return static_cast<int>(sendto(m_fd, bytes, length, MSG_NOSIGNAL, address.sockaddrPointer(),
                                 static_cast<socklen_t>(address.length())));
}

int PlatformPrimitiveSocketUDP::broadcast(const void* bytes, size_t length, int port) {
  if (m_fd != -1) return 0;
  close();
  m_fd = createSocket(AF_INET, SOCK_DGRAM, 0);
  if (m_fd == -1) return 0;
  const int on = 1;
  if (setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return 0;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port));
  target.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  const ssize_t sent =
      sendto(m_fd, bytes, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&target), sizeof target);
  return sent < 0 ? 0 : static_cast<int>(sent);
}

bool PlatformPrimitiveSocketUDP::bind(const PlatformSocketAddress& address) {
  return ::bind(m_fd, address.sockaddrPointer(), static_cast<socklen_t>(address.length())) == 0;
}

bool PlatformPrimitiveSocketUDP::setReuseAddress(bool on) {
  if (m_fd == -1) return false;
  const int value = on ? 1 : 0;
  const bool address = setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) == 0;
  const bool port = setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &value, sizeof value) == 0;
  return address && port;
}

bool PlatformPrimitiveSocketUDP::setMulticastMembership(bool join, const PlatformSocketAddress& group) {
  if (m_fd == -1) return false;
  if (m_family != kFamilyIPv6) {
    if (group.family() != kFamilyIPv4 || group.length() < sizeof(sockaddr_in)) return false;
    ip_mreq request{};
    request.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(group.sockaddrPointer())->sin_addr;
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return setsockopt(m_fd, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &request,
                      sizeof request) == 0;
  }
  if (group.family() != kFamilyIPv6 || group.length() < sizeof(sockaddr_in6)) return false;
  ipv6_mreq request{};
  request.ipv6mr_multiaddr = reinterpret_cast<const sockaddr_in6*>(group.sockaddrPointer())->sin6_addr;
  request.ipv6mr_interface = 0;
  return setsockopt(m_fd, IPPROTO_IPV6, join ? IPV6_ADD_MEMBERSHIP : IPV6_DROP_MEMBERSHIP, &request,
                    sizeof request) == 0;
}

int PlatformPrimitiveSocketUDP::localPort() {
  sockaddr_storage name{};
  socklen_t length = sizeof name;
  if (m_fd == -1 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&name), &length) != 0) return 0;
  if (name.ss_family != AF_INET) return 0;
  return ntohs(reinterpret_cast<const sockaddr_in*>(&name)->sin_port);
}

}  // namespace net
