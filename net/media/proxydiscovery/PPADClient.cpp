// The discovery's send, its two receive loops and the choice. The loops
// poll their sockets, so closing one is a flag the loop sees within
// kPollMilliseconds; it then closes its descriptor and ends.
#include "net/media/proxydiscovery/PPADClient.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>

#include "net/media/proxydiscovery/DhcpMessage.h"
#include "platform/threads/TimeServices.h"
#include "player/util/NumericHelpers.h"

namespace net {
namespace {

// Sends one request on each of two sockets, collects the proxies that come back on a thread per
// socket, and picks one. Data flows from discover through send to receiveLoop, which appends to
// m_proxies; chooseProxy reads that list. A receiver's closing flag is set under m_lock, and a
// loop tests it again under the same lock before it appends, so the list stops growing once
// closeSockets has returned. discover fits one call per client, as the closing flags are not
// cleared.
int32_t timerMilliseconds() { return int32_t(int64_t(platform::getCurrentTimeMilliseconds())); }

}  // namespace

PPADClient::PPADClient(std::optional<PlatformSocketAddress> destination) : m_destination(destination) {}

// The join comes after closeSockets has let go of m_lock, since a loop needs that lock to close
// its socket before it ends.
PPADClient::~PPADClient() {
  closeSockets();
  for (Receiver& receiver : m_receivers)
    if (receiver.thread.joinable()) receiver.thread.join();
}

bool PPADClient::send(Receiver& receiver, const std::vector<uint8_t>& request, int32_t port) {
  int sent = 0;
  if (!m_destination) {
    sent = receiver.socket.broadcast(request.data(), request.size(), port);
  } else if (receiver.socket.open(AF_INET)) {
    sent = receiver.socket.sendTo(request.data(), request.size(),
                                  PlatformSocketAddress::withPort(*m_destination, uint16_t(port)));
  }
  return sent == int(request.size());
}

void PPADClient::discover(int32_t port, const std::string& uri, int32_t zone, int32_t waitMilliseconds,
                          uint32_t timestamp, const std::function<bool()>& wanted) {
  const uint32_t xid = uint32_t(player::integerNoise(timerMilliseconds()));
  // The cut to 16 bits turns zone 70000 into 4464 and -1 into 65535.
  const std::vector<uint8_t> request = buildDiscoveryRequest(xid, timestamp, int32_t(uint16_t(zone)), uri);
  bool listening = false;
  for (Receiver& receiver : m_receivers) {
    if (!send(receiver, request, port)) continue;
    listening = true;
    // The captured receiver refers to the array element, not to the loop variable, so it stays
    // valid after this round.
    receiver.thread = std::thread([this, &receiver] { receiveLoop(receiver); });
  }
  if (listening && waitMilliseconds > 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    while (std::chrono::steady_clock::now() < end && (!wanted || wanted()))
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
  }
  closeSockets();
}

void PPADClient::receiveLoop(Receiver& receiver) {
  uint8_t datagram[kDatagramLimit];
  while (!receiver.closing) {
    pollfd entry{receiver.socket.fd(), POLLIN, 0};
    const int ready = poll(&entry, 1, kPollMilliseconds);
    if (ready < 0) break;
    if (ready == 0 || receiver.closing) continue;
    PlatformSocketAddress sender;
    // A longer datagram is cut: recv keeps the first bytes.
    const int count = receiver.socket.receiveFrom(datagram, sizeof datagram, sender);
    if (count <= 0) break;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // closing may have been set while this thread waited for the lock; a proxy added now could
    // move the element that chooseProxy has handed out.
    if (receiver.closing) break;
    const uint8_t zero = 0;
    receiver.socket.sendTo(&zero, 1, sender);
    if (std::optional<ProxyInfo> proxy = readDiscoveryReply(std::span(datagram, size_t(count))))
      m_proxies.push_back(std::move(*proxy));
  }
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  receiver.socket.close();
}

void PPADClient::closeSockets() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (Receiver& receiver : m_receivers) {
    receiver.closing = true;
    // A socket without a loop is closed here; a loop closes its own.
    if (!receiver.thread.joinable()) receiver.socket.close();
  }
}

const ProxyInfo* PPADClient::chooseProxy() {
  closeSockets();
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  const ProxyInfo* choice = nullptr;
  for (const ProxyInfo& proxy : m_proxies) {
    // With affinities 5, 3, 3 the second replaces the first outright, and the third replaces the
    // second only if the noise is odd.
    if (!choice || proxy.affinity < choice->affinity ||
        (proxy.affinity == choice->affinity && (player::integerNoise(timerMilliseconds()) & 1)))
      choice = &proxy;
  }
  return choice;
}

std::vector<ProxyInfo> PPADClient::proxies() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_proxies;
}

}  // namespace net
