// The player's side of a TURN relay: the relay socket, the relay server's
// addresses (all that its name resolves to, at its port, 3478 unless the
// settings say otherwise) and the one in use,
// and the round-robin failover when an allocation fails.
//
// Invariant: everything runs on the network thread; the adapter sends to
// the server only while its relay socket is open, and a failover closes the
// socket and opens it afresh for the next address's family.
#pragma once

#include <netdb.h>

#include <cstdint>
#include <vector>

#include "net/p2p/transport/ITURNClientAdapter.h"
#include "platform/sockets/PlatformSocketAddress.h"
#include "platform/sockets/PrimitiveSockets.h"

namespace net {

// What the adapter needs of the connection that owns the relay (the
// `RTMFPInterface`, or a test's fake).
class RTMFPRelayOwner {
 public:
  // The first allocation succeeded (the flag is never cleared).
  virtual void setRelayUp() = 0;
  virtual bool relayUp() const = 0;
  // The connection completed (its events are on).
  virtual bool eventsOn() const = 0;
  // From any thread: the five-second address-change timer.
  virtual void armAddressTimer() = 0;

 protected:
  ~RTMFPRelayOwner() = default;
};

class RTMFPTURNClientAdapter : public RTMFP::ITURNClientAdapter {
 public:
  explicit RTMFPTURNClientAdapter(RTMFPRelayOwner* owner) : m_owner(owner) {}
  ~RTMFPTURNClientAdapter() override = default;

  // The server's addresses, resolved for datagrams; false when the name
  // does not resolve (the list stays empty).
  bool resolveServer(const char* name, uint16_t port);
  void setServerAddresses(std::vector<PlatformSocketAddress> addresses);
  const PlatformSocketAddress* currentAddress() const;
  size_t currentIndex() const { return m_current; }
  // Opens the relay socket for the current address's family, bound to the
  // family's any address; false when it cannot be opened or bound.
  bool openRelaySocket();
  // Starts the client's allocation at the current address, when the relay
  // socket is open.
  bool startAllocation(RTMFP::SimpleTURNClient* client);
  PlatformPrimitiveSocketUDP& relaySocket() { return m_socket; }

  void onTURNAllocated(RTMFP::SimpleTURNClient* client, void* context) override;
  void onTURNAllocationFailed(RTMFP::SimpleTURNClient* client, void* context) override;
  void sendToTURNServer(RTMFP::SimpleTURNClient* client, void* context, const uint8_t* bytes, uint32_t length,
                        const struct sockaddr* server, uint32_t serverLength) override;

 private:
  RTMFPRelayOwner* m_owner;
  std::vector<PlatformSocketAddress> m_addresses;
  size_t m_current = 0;
  PlatformPrimitiveSocketUDP m_socket;
};

}  // namespace net
