// The listening socket of the server socket natives (see
// PlatformServerSocket.h).
#include "platform/sockets/PlatformServerSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/sockets/PlatformSocketAddress.h"

namespace net {

PlatformServerSocket::~PlatformServerSocket() { close(); }

bool PlatformServerSocket::bind(const addrinfo* first) {
  if (m_descriptor.load() != -1 || !first) return false;
  const int fd = createSocket(first->ai_family, first->ai_socktype, first->ai_protocol);
  if (fd == -1) return false;
  const int on = 1;
  if ((first->ai_family == AF_INET6 && setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) ||
      ::bind(fd, first->ai_addr, first->ai_addrlen) != 0) {
    ::close(fd);
    return false;
  }
  m_descriptor.store(fd);
  return true;
}

bool PlatformServerSocket::listen(int backlog) {
  const int fd = m_descriptor.load();
  if (fd == -1) return false;
  return ::listen(fd, backlog < 1 ? kDefaultBacklog : backlog) == 0;
}

int PlatformServerSocket::accept() {
  const int fd = m_descriptor.load();
  if (fd == -1) return -1;
  return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
}

void PlatformServerSocket::shutdownListening() {
  const int fd = m_descriptor.load();
  if (fd != -1) shutdown(fd, SHUT_RDWR);
}

bool PlatformServerSocket::close() {
  const int fd = m_descriptor.exchange(-1);
  if (fd == -1) return false;
  return ::close(fd) == 0;
}

bool PlatformServerSocket::getLocalAddress(std::string& text) const {
  int port = 0;
  localNameText(m_descriptor.load(), text, port);
  return !text.empty();
}

int PlatformServerSocket::getLocalPort() const {
  std::string text;
  int port = 0;
  localNameText(m_descriptor.load(), text, port);
  return port;
}

}  // namespace net
