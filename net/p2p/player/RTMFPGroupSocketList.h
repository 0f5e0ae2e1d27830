// The extra UDP sockets an RTMFP connection opens for its groups' IP
// multicast: each bound to its group address's port on the any address of
// the family, joined to the group, watched by an entry of the connection's
// select set behind the six fixed entries, and named by an id handed out
// from 4 on (the groups controller keeps its own tag with it).
//
// Invariant: the list changes only under the socket lock, and a socket's
// entry is in the select set exactly while the socket is in the list; the
// select set itself is touched only on the network thread, which alone
// opens, closes and reads the sockets.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

#include "platform/sockets/PlatformSelect.h"
#include "platform/sockets/PrimitiveSockets.h"
#include "platform/threads/PlatformCriticalSection.h"

namespace RTMFPUtil {
class Sockaddr;
}

namespace net {

class RTMFPGroupSocketList {
 public:
  static constexpr int32_t kFirstSocketId = 4;

  explicit RTMFPGroupSocketList(CoreSelect& select) : m_select(select) {}
  ~RTMFPGroupSocketList() { closeAll(); }
  RTMFPGroupSocketList(const RTMFPGroupSocketList&) = delete;
  RTMFPGroupSocketList& operator=(const RTMFPGroupSocketList&) = delete;

  // A socket for the group address, or -1: without an address, with the
  // no-socket flag, or when it cannot be opened, bound or joined.
  int32_t open(const RTMFPUtil::Sockaddr* groupAddress, bool noSocket, int32_t tag);
  // Closes the socket of the id; false (nothing changed) for an unknown id.
  bool close(int32_t id);
  void closeAll();
  int32_t count();
  // Under the lock: the socket whose entry the wait reported as ready
  // (its id among the set's entries) receives through the function with
  // its tag; false when no group socket has that entry.
  bool receiveReady(int32_t readyIndex,
                    const std::function<void(PlatformPrimitiveSocketUDP& socket, int32_t tag)>& receive);

 private:
  struct GroupSocket {
    int32_t id = 0;
    int32_t tag = 0;
    PlatformPrimitiveSocketUDP socket;
    PlatformSelectSocket entry;
  };
  // Under the lock: closes the socket and takes its entry out of the set.
  void dismantle(GroupSocket& group);

  CoreSelect& m_select;
  platform::PlatformCriticalSection m_lock;
  std::list<std::unique_ptr<GroupSocket>> m_sockets;  // newest first, under m_lock
  int32_t m_nextId = kFirstSocketId;
};

}  // namespace net
