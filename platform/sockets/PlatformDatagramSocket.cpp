// The UDP socket of the datagram natives (see PlatformDatagramSocket.h).
#include "platform/sockets/PlatformDatagramSocket.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "platform/sockets/PlatformSocketAddress.h"

namespace net {

namespace {

// The local (getsockname) or peer (getpeername) name of a descriptor as
// text, port and family; false without a descriptor or when the call fails.
using SocketNameCall = int (*)(int, sockaddr*, socklen_t*);

// Every output is reset before the first exit, so a failed call leaves an empty text and zeros.
// The port getters below ignore the result and rely on this: 0 is their answer for a closed or,
// for the peer, an unconnected socket.
bool datagramSocketName(int fd, SocketNameCall call, std::string& text, int& port, int* family) {
  text.clear();
  port = 0;
  if (family) *family = 0;
  if (fd == -1) return false;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (call(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  int addressFamily = 0;
  addressToText(reinterpret_cast<const sockaddr*>(&address), length, text, port, addressFamily);
  if (family) *family = addressFamily;
  return true;
}

bool openBoundDatagramSocket(const addrinfo& entry, int& fd) {
  fd = createSocket(entry.ai_family, entry.ai_socktype, entry.ai_protocol);
  if (fd == -1) return false;
  const int on = 1;
  // The steps run in order and stop at the first failure. IPV6_V6ONLY has to come before bind, as
  // Linux refuses it on a bound socket; with it set, the same port stays free for an IPv4 socket.
  // The flags from F_GETFL are merged in so that the other status flags survive.
  const bool ready =
      (entry.ai_family != AF_INET6 || setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0) &&
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0 &&
      ::bind(fd, entry.ai_addr, entry.ai_addrlen) == 0;
  if (ready) return true;
  ::close(fd);
  fd = -1;
  return false;
}

}  // namespace

PlatformDatagramSocket::PlatformDatagramSocket() : m_wakeEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PlatformDatagramSocket::~PlatformDatagramSocket() {
  close();
  if (m_wakeEvent != -1) ::close(m_wakeEvent);
}

bool PlatformDatagramSocket::bind(const addrinfo* list) {
  if (m_descriptor != -1 || !list) return false;
  for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
    int fd = -1;
    if (!openBoundDatagramSocket(*entry, fd)) continue;
    m_descriptor = fd;
    return true;
  }
  return false;
}

bool PlatformDatagramSocket::connect(const addrinfo* list) {
  if (m_descriptor == -1 || !list) return false;
  for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
    // For UDP this only records the peer and sends nothing, so success does not mean that the peer
    // is there.
    if (::connect(m_descriptor, entry->ai_addr, entry->ai_addrlen) == 0) return true;
  }
  return false;
}

PlatformDatagramSocket::SendResult PlatformDatagramSocket::send(const void* bytes, size_t length,
                                                                const addrinfo* list) {
  if (m_descriptor == -1) return kSendFailed;
  if (!list) {
    // A datagram of length 0 returns 0 and counts as sent, hence >= 0.
    if (::send(m_descriptor, bytes, length, MSG_NOSIGNAL) >= 0) return kSent;
    return errno == EMSGSIZE ? kMessageTooLong : kSendFailed;
  }
  int lastError = 0;
  for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
    if (::sendto(m_descriptor, bytes, length, MSG_NOSIGNAL, entry->ai_addr, entry->ai_addrlen) >= 0)
      return kSent;
    // Kept because the next sendto may overwrite errno; the result rests on the last failure.
    lastError = errno;
    if (lastError == EMSGSIZE) break;
  }
  return lastError == EMSGSIZE ? kMessageTooLong : kSendFailed;
}

bool PlatformDatagramSocket::receive(void* buffer, size_t& size, std::string& sourceText, int& sourcePort,
                                     std::string& localText, int& localPort, int timeoutMs) {
  const size_t capacity = size;
  size = 0;
  sourceText.clear();
  localText.clear();
  sourcePort = 0;
  localPort = 0;
  if (m_descriptor == -1) return false;
  pollfd waits[2] = {{m_descriptor, POLLIN, 0}, {m_wakeEvent, POLLIN, 0}};
  // Without an eventfd only the descriptor is watched, and a waiting receive ends by a datagram,
  // an error or the time-out.
  const nfds_t count = m_wakeEvent == -1 ? 1 : 2;
  if (poll(waits, count, timeoutMs) <= 0) return false;
  // The wake is looked at first, so it wins over a datagram that is ready too; that datagram stays
  // queued for a later call. The read sets the counter back to 0, so three wakes before one
  // receive end one receive, not three.
  if (count == 2 && (waits[1].revents & POLLIN)) {
    uint64_t signals = 0;
    [[maybe_unused]] const ssize_t drained = ::read(m_wakeEvent, &signals, sizeof signals);
    return false;
  }
  if (!(waits[0].revents & POLLIN)) return false;
  sockaddr_storage source{};
  socklen_t sourceLength = sizeof source;
  // A datagram longer than capacity is cut and its rest lost: 1500 bytes into a buffer of 512 give
  // size 512. An empty datagram gives size 0 and still returns true.
  const ssize_t got =
      recvfrom(m_descriptor, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&source), &sourceLength);
  // poll can report a datagram that the kernel then drops for a bad checksum; the non-blocking
  // socket makes this an error and not a hang.
  if (got < 0) return false;
  size = size_t(got);
  datagramSocketName(m_descriptor, getsockname, localText, localPort, nullptr);
  int family = 0;
  addressToText(reinterpret_cast<const sockaddr*>(&source), sourceLength, sourceText, sourcePort, family);
  return true;
}

void PlatformDatagramSocket::wakeReceiver() {
  if (m_wakeEvent == -1) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(m_wakeEvent, &one, sizeof one);
}

bool PlatformDatagramSocket::close() {
  if (m_descriptor == -1) return false;
  const bool closed = ::close(m_descriptor) == 0;
  // Reset even when close reports an error, since Linux has released the number by then and a
  // second close could hit another file. After this, bind can be used again.
  m_descriptor = -1;
  return closed;
}

bool PlatformDatagramSocket::getLocalAddress(std::string& text, int* family) const {
  int port = 0;
  return datagramSocketName(m_descriptor, getsockname, text, port, family);
}

bool PlatformDatagramSocket::getRemoteAddress(std::string& text, int* family) const {
  int port = 0;
  return datagramSocketName(m_descriptor, getpeername, text, port, family);
}

int PlatformDatagramSocket::getLocalPort() const {
  std::string text;
  int port = 0;
  datagramSocketName(m_descriptor, getsockname, text, port, nullptr);
  return port;
}

int PlatformDatagramSocket::getRemotePort() const {
  std::string text;
  int port = 0;
  datagramSocketName(m_descriptor, getpeername, text, port, nullptr);
  return port;
}

}  // namespace net
