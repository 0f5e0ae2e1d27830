// What a TURN relay client (`SimpleTURNClient`) asks of its owner: a way to
// send to the relay server, and word of the allocation's success or failure
// and of datagrams that came in through the relay.
//
// Invariant: every call comes on the endpoint's thread, with the context the
// client was made with. Addresses cross as a host socket address and its
// length (16 or 28 bytes).
#pragma once

#include <sys/socket.h>

#include <cstdint>

namespace RTMFP {

class SimpleTURNClient;

class ITURNClientAdapter {
 public:
  virtual ~ITURNClientAdapter() = default;

  virtual void onTURNAllocated(SimpleTURNClient* client, void* context) {
    (void)client;
    (void)context;
  }
  virtual void onTURNAllocationFailed(SimpleTURNClient* client, void* context) {
    (void)client;
    (void)context;
  }
  // A datagram from a peer (unwrapped from a Data indication) or anything
  // else that came on the relay socket. By default it enters the client's
  // endpoint as if it had arrived from that address on that interface.
  virtual void onTURNReceive(SimpleTURNClient* client, void* context, const uint8_t* bytes, uint32_t length,
                             const struct sockaddr* source, uint32_t sourceLength, int32_t interfaceId);
  virtual void sendToTURNServer(SimpleTURNClient* client, void* context, const uint8_t* bytes,
                                uint32_t length, const struct sockaddr* server, uint32_t serverLength) = 0;
};

}  // namespace RTMFP
