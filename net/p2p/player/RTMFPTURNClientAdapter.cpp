// The relay's server addresses, its socket and the failover to the next
// address.
#include "net/p2p/player/RTMFPTURNClientAdapter.h"

#include "net/p2p/transport/SimpleTURNClient.h"

namespace net {

bool RTMFPTURNClientAdapter::resolveServer(const char* name, uint16_t port) {
  // The old list goes before the lookup, so a failed one leaves no stale address for
  // currentAddress() to return.
  m_addresses.clear();
  m_current = 0;
  addrinfo* found = nullptr;
  if (!name || resolveAddresses(name, port, 0, &found, false) != 0) return false;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    PlatformSocketAddress address;
    address.setFromSockaddr(entry->ai_addr, uint32_t(entry->ai_addrlen));
    // Unusable entries are skipped, so a name that resolves can still end in false when none
    // remains.
    if (address.isValid()) m_addresses.push_back(address);
  }
  freeaddrinfo(found);
  return !m_addresses.empty();
}

void RTMFPTURNClientAdapter::setServerAddresses(std::vector<PlatformSocketAddress> addresses) {
  m_addresses = std::move(addresses);
  m_current = 0;
}

// The pointer refers into m_addresses: resolveServer() or setServerAddresses() invalidates it. It
// is null while the list is empty.
const PlatformSocketAddress* RTMFPTURNClientAdapter::currentAddress() const {
  return m_current < m_addresses.size() ? &m_addresses[m_current] : nullptr;
}

bool RTMFPTURNClientAdapter::openRelaySocket() {
  // Closing comes first because the next address may be of another family, which needs a new
  // socket.
  m_socket.close();
  const PlatformSocketAddress* server = currentAddress();
  if (!server || !m_socket.open(server->family())) return false;
  PlatformSocketAddress any;
  any.setAnyAddress(server->family());
  if (m_socket.bind(any)) return true;
  // A socket left open but unbound would pass the isOpen() tests in startAllocation() and
  // sendToTURNServer().
  m_socket.close();
  return false;
}

bool RTMFPTURNClientAdapter::startAllocation(RTMFP::SimpleTURNClient* client) {
  const PlatformSocketAddress* server = currentAddress();
  return client && server && m_socket.isOpen() && client->start(server->sockaddrPointer(), AF_INET);
}

void RTMFPTURNClientAdapter::onTURNAllocated(RTMFP::SimpleTURNClient*, void*) {
  // From here on relayUp() lets onTURNAllocationFailed() go on to another address even after the
  // connection has completed.
  m_owner->setRelayUp();
  m_owner->armAddressTimer();
}

// Before the connection completes, or once the relay has been up, the next
// address is tried; a relay that never came up for a completed connection
// stays down.
void RTMFPTURNClientAdapter::onTURNAllocationFailed(RTMFP::SimpleTURNClient* client, void*) {
  if (m_owner->eventsOn() && !m_owner->relayUp()) return;
  // An empty list would make the modulo below divide by zero.
  if (m_addresses.empty()) return;
  // With three addresses the index runs 0, 1, 2, 0; with one, the same address is tried again. If
  // its socket cannot be opened, no allocation is started here.
  m_current = (m_current + 1) % m_addresses.size();
  if (openRelaySocket()) startAllocation(client);
}

void RTMFPTURNClientAdapter::sendToTURNServer(RTMFP::SimpleTURNClient*, void*, const uint8_t* bytes,
                                              uint32_t length, const struct sockaddr* server,
                                              uint32_t serverLength) {
  if (!m_socket.isOpen()) return;
  PlatformSocketAddress address;
  address.setFromSockaddr(server, serverLength);
  m_socket.sendTo(bytes, length, address);
}

}  // namespace net
