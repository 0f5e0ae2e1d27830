// The player's IP multicast socket service for one groups controller: the
// controller asks it to open and close the native sockets of its groups'
// IP multicast interfaces and to send datagrams on them. Every call runs on
// the connection's worker thread with the controller and the context given
// at the controller's construction first.
//
// Invariant: closeSocket is called only with a handle openSocket answered
// (0 or more), once. The order of the operations is the interface's slot
// order (two destructors, then slots 2 to 4).
#pragma once

#include <cstdint>

namespace RTMFPUtil {
class Sockaddr;
}

namespace RTMFP {

class PlumoGroupsController;

class IPlumoGroupsControllerAdapter {
 public:
  virtual ~IPlumoGroupsControllerAdapter() = default;

  // 2: a socket joined to the group address (only from the source when one
  // is given); the handle, negative for none.
  virtual int32_t openSocket(PlumoGroupsController* controller, void* context,
                             const RTMFPUtil::Sockaddr* group, const RTMFPUtil::Sockaddr* source,
                             int32_t interfaceId) = 0;
  // 3.
  virtual void closeSocket(PlumoGroupsController* controller, void* context, int32_t socket) = 0;
  // 4: a datagram to the group address.
  virtual void sendPacket(PlumoGroupsController* controller, void* context, const uint8_t* bytes,
                          uint32_t length, const RTMFPUtil::Sockaddr* destination) {
    (void)controller, (void)context, (void)bytes, (void)length, (void)destination;
  }
};

}  // namespace RTMFP
