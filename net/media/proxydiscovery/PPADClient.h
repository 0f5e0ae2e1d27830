// PPADClient: one proxy discovery of a connect attempt. One DHCPINFORM
// (DhcpMessage.h) goes out on each of two UDP sockets, broadcast to
// 255.255.255.255 at the discovery port (or to the destination a test
// gives); a receive thread per socket answers every datagram with one zero
// byte and keeps the proxies the ACKs describe, until the wait is over; the
// transport then takes the proxy of the smallest affinity.
//
// Invariants: the proxy list and the sockets' closing are under `m_lock`;
// a receive loop stops once its socket is marked closed (it looks every
// kPollMilliseconds) and closes the descriptor itself, so no descriptor is
// closed under a thread that still reads it; the destructor waits for both
// loops. Datagrams are cut at kDatagramLimit bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/media/proxydiscovery/ProxyInfo.h"
#include "platform/sockets/PlatformSocketAddress.h"
#include "platform/sockets/PrimitiveSockets.h"

namespace net {

class PPADClient {
 public:
  static constexpr size_t kDatagramLimit = 1024;
  static constexpr int kPollMilliseconds = 10;

  // Without a destination the requests are broadcast.
  explicit PPADClient(std::optional<PlatformSocketAddress> destination = std::nullopt);
  ~PPADClient();
  PPADClient(const PPADClient&) = delete;
  PPADClient& operator=(const PPADClient&) = delete;

  // Sends the request with the transport's clock reading as its timestamp
  // (the zone cut to 16 bits) and collects answers for waitMilliseconds,
  // or until wanted answers false (it is asked every kPollMilliseconds).
  void discover(int32_t port, const std::string& uri, int32_t zone, int32_t waitMilliseconds,
                uint32_t timestamp, const std::function<bool()>& wanted = {});
  // Closes the sockets; the proxy of the smallest affinity (of equal ones,
  // a later one by a coin toss), owned by the client; null when none came.
  const ProxyInfo* chooseProxy();
  // What came so far, in the order of arrival.
  std::vector<ProxyInfo> proxies();

 private:
  struct Receiver {
    PlatformPrimitiveSocketUDP socket;
    std::atomic<bool> closing{false};
    std::thread thread;
  };
  bool send(Receiver& receiver, const std::vector<uint8_t>& request, int32_t port);
  void receiveLoop(Receiver& receiver);
  void closeSockets();

  std::optional<PlatformSocketAddress> m_destination;
  std::recursive_mutex m_lock;
  Receiver m_receivers[2];
  std::vector<ProxyInfo> m_proxies;  // under m_lock
};

}  // namespace net
