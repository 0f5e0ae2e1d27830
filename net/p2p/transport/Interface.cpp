// The per-priority send queues of an interface.
#include "net/p2p/transport/Interface.h"

#include "net/p2p/transport/ISession.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/util/Orderer.h"

namespace RTMFP {

namespace {

RTMFPUtil::Set memberSet() {
  return RTMFPUtil::Set(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                        RTMFPUtil::releaseObject);
}

}  // namespace

Interface::Interface(Instance* instance, int32_t interfaceKind)
    : m_instance(instance),
      m_interfaceKind(interfaceKind),
      m_queues{
          RTMFPUtil::List(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
          RTMFPUtil::List(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
          RTMFPUtil::List(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
          RTMFPUtil::List(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
          RTMFPUtil::List(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
          RTMFPUtil::List(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
          RTMFPUtil::List(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
          RTMFPUtil::List(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      },
      m_members{memberSet(), memberSet(), memberSet(), memberSet(),
                memberSet(), memberSet(), memberSet(), memberSet()} {}

bool Interface::isQueued(ISession* session, int32_t priority) const {
  if (priority < 0 || priority >= kPriorityCount) return false;
  return const_cast<RTMFPUtil::Set&>(m_members[priority]).contains(session);
}

bool Interface::scheduleSend(ISession* session, int32_t priority) {
  if (!session || priority < 0 || priority >= kPriorityCount) return false;
  if (!m_members[priority].contains(session)) {
    const int32_t index = m_queues[priority].append(session);
    if (index < 0) return false;
    if (!m_members[priority].add(session)) {
      m_queues[priority].removeAt(index);
      return false;
    }
  }
  m_instance->platformAdapter()->notifyWhenWritable(m_interfaceKind);
  return true;
}

void Interface::dequeue(int32_t priority, int32_t index, ISession* session) {
  m_members[priority].removeIdentical(session);
  m_queues[priority].removeAt(index);
}

bool Interface::anyQueuedAtOrBelow(int32_t priority) const {
  for (int32_t level = priority; level >= 0; --level) {
    if (m_queues[level].count() != 0) return true;
  }
  return false;
}

int32_t Interface::onWritable(int32_t interfaceId) {
  int32_t answer = 0;
  for (int32_t priority = kPriorityCount - 1; priority >= 0; --priority) {
    RTMFPUtil::List& queue = m_queues[priority];
    while (queue.count() != 0) {
      const int32_t index = queue.next(0);
      auto* session = static_cast<ISession*>(queue.objectAt(index));
      session->retain();
      answer = session->transmit(interfaceId, m_interfaceKind, priority);
      if (answer == 2) {
        // Still queued: it goes to the back of its priority and waits a turn.
        if (queue.isInUse(index) && queue.objectAt(index) == session) queue.moveToBack(index);
        session->release();
        return 2;
      }
      if (queue.isInUse(index) && queue.objectAt(index) == session) dequeue(priority, index, session);
      session->release();
      if (answer == 1) return anyQueuedAtOrBelow(priority) ? 2 : 1;
    }
  }
  return answer;
}

}  // namespace RTMFP
