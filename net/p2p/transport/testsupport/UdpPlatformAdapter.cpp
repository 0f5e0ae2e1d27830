// The loopback UDP adapter: its socket, clock, work queue and poll loop.
#include "net/p2p/transport/testsupport/UdpPlatformAdapter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace RTMFP::test {

namespace {

// Runs endpoints over real loopback sockets from a single poll loop. Sends go straight from
// sendDatagram to the socket once this check has passed the destination, while incoming datagrams,
// writability, timers and posted work reach the endpoint from `pollOnce`. An adapter needs an open
// socket and an attached endpoint before it carries traffic.
bool isLoopback(const struct sockaddr* address) {
  if (!address) return false;
  if (address->sa_family == AF_INET) {
    const auto* in4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(in4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
  }
  return false;
}

}  // namespace

// On any failure m_socket ends as -1, which is what `isOpen` tests.
UdpPlatformAdapter::UdpPlatformAdapter(bool ipv6) {
  const int family = ipv6 ? AF_INET6 : AF_INET;
  m_socket = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_socket < 0) return;
  if (ipv6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&m_address);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
    m_addressLength = sizeof(sockaddr_in6);
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&m_address);
    in4->sin_family = AF_INET;
    in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_addressLength = sizeof(sockaddr_in);
  }
  socklen_t length = m_addressLength;
  // The port in m_address is still zero, so bind lets the system choose one; getsockname then
  // writes the chosen port back, and `address` can be given to a peer.
  if (bind(m_socket, reinterpret_cast<sockaddr*>(&m_address), m_addressLength) != 0 ||
      getsockname(m_socket, reinterpret_cast<sockaddr*>(&m_address), &length) != 0) {
    ::close(m_socket);
    m_socket = -1;
  }
}

UdpPlatformAdapter::~UdpPlatformAdapter() {
  if (m_socket >= 0) ::close(m_socket);
}

void UdpPlatformAdapter::attach(Instance* instance) {
  m_instance = instance;
  m_interfaceId = instance->addInterface(kInterfaceKind);
}

// The socket stays open and keeps its port, so another endpoint can be attached afterwards.
void UdpPlatformAdapter::detach() {
  m_work.clear();
  m_instance = nullptr;
  m_writable = false;
}

uint32_t UdpPlatformAdapter::getCurrentTime() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 5 s and 250000000 ns give 5250. The value wraps after about 49.7 days, so times must be
  // compared by unsigned subtraction, as `run` does.
  return uint32_t(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

void UdpPlatformAdapter::postWork(int32_t kind, RTMFPUtil::Object* item, void*) { m_work.post(kind, item); }

void UdpPlatformAdapter::notifyWhenWritable(int32_t) { m_writable = true; }

bool UdpPlatformAdapter::sendDatagram(const uint8_t* bytes, uint32_t length, const struct sockaddr* address,
                                      uint32_t addressLength, int32_t) {
  if (m_socket < 0 || !isLoopback(address)) return false;
  // The socket does not block, so a full send buffer is reported as a failure here. Only datagrams
  // sent whole are counted.
  if (sendto(m_socket, bytes, length, 0, address, addressLength) != ssize_t(length)) return false;
  ++datagramsSent;
  return true;
}

void UdpPlatformAdapter::onShutdownComplete(int32_t, RTMFPUtil::Object*) { ++shutdownReports; }

// Reads until recvfrom fails, normally because the socket is empty, so one readiness report drains
// everything that is waiting.
void UdpPlatformAdapter::receive() {
  uint8_t buffer[kMaxReceivedDatagram];
  for (;;) {
    struct sockaddr_storage from {};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes recvfrom return the datagram's real length even when it exceeds the buffer;
    // without it the size check below could not notice the cut.
    const ssize_t got =
        recvfrom(m_socket, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) return;
    // A datagram larger than the buffer is dropped, never read cut short.
    if (size_t(got) > sizeof buffer || !m_instance) continue;
    ++datagramsReceived;
    m_instance->onReceivePacket(buffer, uint32_t(got), reinterpret_cast<sockaddr*>(&from), fromLength,
                                m_interfaceId);
  }
}

bool UdpPlatformAdapter::pollOnce(std::span<UdpPlatformAdapter* const> adapters, uint32_t maximumWait) {
  int32_t wait = int32_t(maximumWait);
  std::vector<pollfd> fds;
  for (UdpPlatformAdapter* adapter : adapters) {
    // Posted work raises no socket event, so the poll must not sleep while some is queued.
    if (!adapter->m_work.empty()) wait = 0;
    if (adapter->m_instance) {
      const int32_t timeout = adapter->m_instance->nextTimeout(false);
      if (timeout < wait) wait = timeout;
    }
    // POLLOUT is asked for only on request, because a UDP socket is nearly always writable and
    // poll would otherwise return at once every time.
    const short events = short(POLLIN | (adapter->m_writable ? POLLOUT : 0));
    // Each adapter gets an entry, even without an endpoint, so that `fds[i]` belongs to
    // `adapters[i]` below. Poll ignores an entry whose socket is -1.
    fds.push_back({adapter->m_socket, events, 0});
  }
  if (poll(fds.data(), fds.size(), wait) < 0) return false;
  for (size_t i = 0; i < adapters.size(); ++i) {
    UdpPlatformAdapter* adapter = adapters[i];
    if (!adapter->m_instance) continue;
    if (fds[i].revents & POLLIN) adapter->receive();
    if ((fds[i].revents & POLLOUT) && adapter->m_writable) {
      // Cleared first, so that a request made during the call survives it.
      adapter->m_writable = false;
      if (adapter->m_instance->onInterfaceWritable(adapter->m_interfaceId)) adapter->m_writable = true;
    }
    if (adapter->m_instance->nextTimeout(false) == 0) adapter->m_instance->serviceTimers();
    // Running last, this picks up work posted by the steps above in the same pass. Work it posts
    // in turn waits for the next pass, which then polls without sleeping.
    adapter->m_work.runRound(adapter->m_instance);
  }
  return true;
}

}  // namespace RTMFP::test
