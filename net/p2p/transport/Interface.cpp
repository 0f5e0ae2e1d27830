// The per-priority send queues of an interface.
#include "net/p2p/transport/Interface.h"

#include "net/p2p/transport/ISession.h"
#include "net/p2p/transport/Instance.h"

namespace RTMFP {

// Queues sessions that want to send and offers them each writable report in priority order.
// scheduleSend adds a session and asks the platform for a report; onWritable then calls transmit
// on queued sessions until one answers 1 or 2. A session that answers 0 or 1 leaves that queue and
// has to be scheduled again for another turn.
Interface::Interface(Instance* instance, int32_t interfaceKind)
    : m_instance(instance), m_interfaceKind(interfaceKind) {}

bool Interface::scheduleSend(ISession* session, int32_t priority) {
  if (!session || priority < 0 || priority >= kPriorityCount) return false;
  SendQueue& queue = m_queues[priority];
  if (!queue.members.contains(session)) {
    const int32_t index = queue.sessions.append(session);
    if (index < 0) return false;
    // Undoes the append when the set can't take the session, so that list and set still agree.
    if (!queue.members.add(session)) {
      queue.sessions.removeAt(index);
      return false;
    }
  }
  m_instance->platformAdapter()->notifyWhenWritable(m_interfaceKind);
  return true;
}

void Interface::dequeue(SendQueue& queue, int32_t index, ISession* session) {
  queue.members.removeIdentical(session);
  queue.sessions.removeAt(index);
}

bool Interface::anyQueuedAtOrBelow(int32_t priority) const {
  for (int32_t level = priority; level >= 0; --level) {
    if (m_queues[level].sessions.count() != 0) return true;
  }
  return false;
}

int32_t Interface::onWritable(int32_t interfaceId) {
  int32_t answer = 0;
  for (int32_t priority = kPriorityCount - 1; priority >= 0; --priority) {
    SendQueue& queued = m_queues[priority];
    RTMFPUtil::List& queue = queued.sessions;
    while (queue.count() != 0) {
      const int32_t index = queue.next(0);
      auto* session = static_cast<ISession*>(queue.objectAt(index));
      // Keeps the session alive through transmit and dequeue, which may drop the queue's
      // references.
      session->retain();
      answer = session->transmit(interfaceId, m_interfaceKind, priority);
      if (answer == 2) {
        // Still queued: it goes to the back of its priority and waits a turn.
        if (queue.isInUse(index) && queue.objectAt(index) == session) queue.moveToBack(index);
        session->release();
        return 2;
      }
      if (queue.isInUse(index) && queue.objectAt(index) == session) dequeue(queued, index, session);
      session->release();
      // The loop has already drained the higher queues, so the search starts at this level.
      if (answer == 1) return anyQueuedAtOrBelow(priority) ? 2 : 1;
    }
  }
  return answer;
}

}  // namespace RTMFP
