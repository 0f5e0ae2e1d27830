// One network attachment of the endpoint (the player has one for its UDP
// socket and one for its relay): per priority 0 to 7, the sessions waiting to
// send on it, each queued at most once a priority. When the platform reports
// the socket writable, the highest priority goes first and sessions of one
// priority take turns, one packet a report.
//
// Invariant: a session is in a priority's queue exactly when it is in that
// priority's set; both hold one reference.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Orderer.h"
#include "net/p2p/transport/util/SortedCollection.h"

namespace RTMFP {

class Instance;
class ISession;

class Interface : public RTMFPUtil::Object {
 public:
  static constexpr int32_t kPriorityCount = 8;

  Interface(Instance* instance, int32_t interfaceKind);

  int32_t interfaceKind() const { return m_interfaceKind; }

  // Queues the session at the priority unless it is queued there already,
  // then asks the platform to report writability; false for a null session
  // or a priority outside 0 to 7 (nothing asked).
  bool scheduleSend(ISession* session, int32_t priority);
  // Lets one session send one packet: 0 nothing sent, 1 sent and nothing
  // else queued, 2 more to send.
  int32_t onWritable(int32_t interfaceId);

 private:
  // One priority's sessions in arrival order, and the same as a set.
  struct SendQueue {
    RTMFPUtil::List sessions{RTMFPUtil::retainObject, RTMFPUtil::releaseObject};
    RTMFPUtil::Set members{RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                           RTMFPUtil::releaseObject};
  };

  bool anyQueuedAtOrBelow(int32_t priority) const;
  void dequeue(SendQueue& queue, int32_t index, ISession* session);

  Instance* m_instance;  // not retained
  int32_t m_interfaceKind;
  SendQueue m_queues[kPriorityCount];
};

}  // namespace RTMFP
