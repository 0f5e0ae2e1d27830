// The message queue's posting, draining, reaping and player removal.
#include "player/runtime/ASyncManager.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <vector>

#include "gc/heap/HeapEntry.h"
#include "platform/threads/PlatformThread.h"
#include "platform/threads/TimeServices.h"

namespace player {

using platform::CriticalSectionScope;

namespace {

// The link is read before the delete, as it lives in the message. An empty list is accepted.
void deleteMessages(NetworkASyncMessageImpl* message) {
  while (message) {
    NetworkASyncMessageImpl* next = message->m_next;
    delete message;
    message = next;
  }
}

}  // namespace

int32_t ASyncHost::timerMilliseconds() { return platform::getTimerMilliseconds(); }

// Non-blocking, so a read of an empty counter or a write to a full one returns at once instead of
// stalling its thread. If creation fails, the descriptor is -1 and the destructor closes nothing.
EventFdWakeUp::EventFdWakeUp() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
EventFdWakeUp::~EventFdWakeUp() {
  if (m_fd >= 0) close(m_fd);
}

void EventFdWakeUp::wakeMainThreadForMessages(NetworkASync*) {
  const uint64_t one = 1;
  // A full counter already means a pending wake-up; nothing is lost.
  [[maybe_unused]] ssize_t written = write(m_fd, &one, sizeof one);
}

// The read returns the whole count and resets it to 0, so three wake-ups before a call come back
// as one result of 3. A timeout, a failed poll and a failed read all return 0.
uint64_t EventFdWakeUp::takeWakeUps(int timeoutMilliseconds) {
  pollfd entry{m_fd, POLLIN, 0};
  if (poll(&entry, 1, timeoutMilliseconds) <= 0) return 0;
  uint64_t count = 0;
  return read(m_fd, &count, sizeof count) == sizeof count ? count : 0;
}

// However many wake-ups have gathered, they lead to one drain. True means that a wake-up was
// taken, not that a message was delivered: the drain does nothing while the manager is suspended.
bool ServiceASyncOnMainThread::doService(int timeoutMilliseconds) {
  if (m_wakeUp.takeWakeUps(timeoutMilliseconds) == 0) return false;
  m_manager.processMessagesUnlessSuspended(kBudgetMilliseconds);
  return true;
}

// Clears the queue's processing mark, which the owner set under the lock, on
// every way out of a drain or a flush, an abort's unwinding included.
class ASyncManager::ProcessingScope {
 public:
  explicit ProcessingScope(ASyncManager& manager) : m_manager(manager) {}
  // What the drain held back goes behind the queue, for the next drain.
  ~ProcessingScope() {
    NetworkASync* wakeTarget = nullptr;
    {
      CriticalSectionScope hold(m_manager.m_lock);
      MessageQueue& queue = m_manager.m_queue;
      // The flags are cleared in the same locked section that moves the held messages over. A
      // thread posting meanwhile therefore lands behind them, and the order of posting is kept.
      queue.processingQueue = false;
      queue.holdingBack = false;
      if (queue.heldFirst) {
        if (queue.first) {
          queue.last->m_next = queue.heldFirst;
        } else {
          queue.first = queue.heldFirst;
          // Held messages were posted without a wake-up, so one is due when they make an empty
          // queue non-empty. The head of the registry stands in as the target; with no targets
          // there is no wake-up.
          wakeTarget = m_manager.m_targets;
        }
        queue.last = queue.heldLast;
        queue.heldFirst = queue.heldLast = nullptr;
      }
    }
    if (wakeTarget) m_manager.m_host.wakeMainThreadForMessages(wakeTarget);
  }
  ProcessingScope(const ProcessingScope&) = delete;
  ProcessingScope& operator=(const ProcessingScope&) = delete;

 private:
  ASyncManager& m_manager;
};

ASyncManager::~ASyncManager() {
  deleteMessages(m_queue.first);
  deleteMessages(m_queue.heldFirst);
}

// Messages name their target by this id, not by pointer, so one that outlives its target finds
// nothing in findTarget and is dropped.
int32_t ASyncManager::nextTargetId() {
  CriticalSectionScope hold(m_lock);
  return ++m_lastTargetId;
}

void ASyncManager::addTarget(NetworkASync* target) {
  CriticalSectionScope hold(m_lock);
  target->m_nextTarget = m_targets;
  m_targets = target;
}

// Null means either unknown or closed. The pointer is used after the lock is released, which
// relies on the registry changing only on the main thread.
NetworkASync* ASyncManager::findTarget(int32_t id) {
  CriticalSectionScope hold(m_lock);
  for (NetworkASync* target = m_targets; target; target = target->m_nextTarget) {
    if (target->m_targetId == id) return target->m_closed ? nullptr : target;
  }
  return nullptr;
}

NetworkASync* ASyncManager::findClosedTarget(int32_t id) {
  CriticalSectionScope hold(m_lock);
  for (NetworkASync* target = m_targets; target; target = target->m_nextTarget) {
    if (target->m_targetId == id) return target->m_closed ? target : nullptr;
  }
  return nullptr;
}

// Messages held back by a drain under way are not counted.
bool ASyncManager::isQueueEmpty() {
  CriticalSectionScope hold(m_lock);
  return m_queue.first == nullptr;
}

void ASyncManager::awaitHandOvers() {
  // The registry changes only on the main thread, and a wait posts at most
  // messages, so the walk holds no lock and calls no target under one.
  for (NetworkASync* target = m_targets; target; target = target->m_nextTarget) {
    if (!target->closed()) target->awaitHandOver();
  }
}

// Takes ownership of the message: it is deleted here if the target is closed, and otherwise
// belongs to the queue. A message that slips in while its target closes is discarded at delivery.
void ASyncManager::post(NetworkASync* target, NetworkASyncMessageImpl* message) {
  if (target->m_closed) {
    delete message;
    return;
  }
  message->m_next = nullptr;
  message->m_targetId = target->m_targetId;
  bool wasEmpty;
  {
    CriticalSectionScope hold(m_lock);
    // Only posts from other threads are held back. What a handler posts on the draining thread
    // joins the running queue and can still be delivered in the same drain.
    if (m_queue.holdingBack && std::this_thread::get_id() != m_queue.drainer) {
      if (m_queue.heldFirst) {
        m_queue.heldLast->m_next = message;
      } else {
        m_queue.heldFirst = message;
      }
      m_queue.heldLast = message;
      return;  // the drain under way wakes for it when it ends
    }
    wasEmpty = m_queue.first == nullptr;
    if (wasEmpty) {
      m_queue.first = message;
    } else {
      m_queue.last->m_next = message;
    }
    m_queue.last = message;
  }
  // Only the step from empty to non-empty wakes the main thread, so five posts to an idle queue
  // cost one wake-up. Whoever leaves messages in the queue must therefore arrange for the next
  // drain.
  if (wasEmpty) m_host.wakeMainThreadForMessages(target);
}

// The message is already unlinked, so it is deleted here whether or not it was delivered. False
// ends the drain: either the player had run out of memory and was destroyed, or the delivery did
// not complete. A closed or unknown target is no reason to stop.
bool ASyncManager::deliverOne(NetworkASyncMessageImpl* message) {
  bool goOn = true;
  if (NetworkASync* target = findTarget(message->m_targetId)) {
    ListedPlayer* player = target->m_player;
    if (player && m_host.isMemoryAborted(player)) {
      m_host.destroyAfterMemoryAbort(player);
      goOn = false;
    } else {
      goOn = gc::heapEnter([&] { message->deliver(target); }) == gc::HeapEntryResult::Completed;
    }
  }
  delete message;
  return goOn;
}

// The time is checked between messages, so a long delivery is never cut short. With a budget of
// 10, a message that ends at 10 ms is followed by another, while one that ends at 11 ms is the
// last.
void ASyncManager::processMessages(int32_t budgetMilliseconds, PostsDuringDrain posts) {
  const int32_t start = m_host.timerMilliseconds();
  {
    CriticalSectionScope hold(m_lock);
    // A drain further up the stack, or a flush, has the queue.
    if (m_queue.processingQueue) return;
    // Tested and set under one lock, so that only one drain runs at a time. A handler that calls
    // back into this method returns at the test above.
    m_queue.processingQueue = true;
    m_queue.holdingBack = posts == PostsDuringDrain::HeldBack;
    m_queue.drainer = std::this_thread::get_id();
  }
  // Created only after the mark is set. Were it created before the early return, a nested call
  // would clear the mark of the drain that is still running.
  ProcessingScope processing(*this);
  int32_t elapsed = 0;
  for (;;) {
    NetworkASyncMessageImpl* message;
    NetworkASync* wakeTarget = nullptr;
    {
      CriticalSectionScope hold(m_lock);
      message = m_queue.first;
      // Checked before the budget, so a drain that empties the queue late asks for no further
      // wake-up.
      if (!message) return;
      if (elapsed > budgetMilliseconds) {
        wakeTarget = m_targets;
        message = nullptr;
      } else {
        // Taking the only message leaves m_queue.last pointing at it. The last pointer is valid
        // only while first is set, which is why emptiness is judged by first alone.
        m_queue.first = message->m_next;
      }
    }
    if (!message) {
      // Out of budget: a later drain takes the rest. The wake-up runs outside the lock.
      if (wakeTarget) m_host.wakeMainThreadForMessages(wakeTarget);
      return;
    }
    if (!deliverOne(message)) return;
    elapsed = m_host.timerMilliseconds() - start;
  }
}

void ASyncManager::processMessagesUnlessSuspended(int32_t budgetMilliseconds) {
  if (m_suspendCount > 0) return;
  processMessages(budgetMilliseconds);
}

// Takes the reapable targets of the given player and those with no player; a null player stands
// for all players.
void ASyncManager::reapClosedTargets(ListedPlayer* player) {
  CriticalSectionScope hold(m_lock);
  NetworkASync** link = &m_targets;
  while (NetworkASync* target = *link) {
    if (target->isReapable() && (!target->m_player || target->m_player == player || !player)) {
      *link = target->m_nextTarget;
      // The link already points at the next target, so it must not advance here.
      delete target;
    } else {
      link = &target->m_nextTarget;
    }
  }
}

void ASyncManager::closeTargetsOfMovie(ScriptPlayer* movie, bool includeSockets) {
  struct Match {
    URLStream* stream;
    NetSocket* socket;
  };
  // Matches are gathered under the lock and closed after it is released. The socket is noted as
  // well, because a match need not be a stream.
  std::vector<Match> matches;
  {
    CriticalSectionScope hold(m_lock);
    for (NetworkASync* target = m_targets; target; target = target->m_nextTarget) {
      URLStream* stream = target->asURLStream();
      if ((stream && stream->streamMovie() == movie) || (includeSockets && target->movie() == movie))
        matches.push_back({stream, target->asNetSocket()});
    }
  }
  // The last match first; closing marks the targets, a later reap deletes them.
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    if (match->stream) {
      match->stream->close();
    } else if (includeSockets && match->socket) {
      match->socket->setConnectionState(0, 0);
    }
  }
}

void ASyncManager::closePlayerStreams(ListedPlayer* player) {
  CriticalSectionScope hold(m_lock);
  for (NetworkASync* target = m_targets; target; target = target->m_nextTarget) {
    URLStream* stream = target->m_player == player ? target->asURLStream() : nullptr;
    if (stream && !stream->keepOpen()) stream->close();
  }
}

void ASyncManager::closeTarget(NetworkASync* target) {
  if (target->m_closed) return;
  // Marked before the callback, so a close from within onClosed returns at the check above and the
  // callback is not repeated.
  target->m_closed = true;
  target->onClosed();
}

// Closing the stream may already close the target; the second call then does nothing.
void ASyncManager::closeTargetAndStream(NetworkASync* target) {
  if (URLStream* stream = target->asURLStream()) stream->close();
  closeTarget(target);
}

void ASyncManager::closeAllTargets() {
  CriticalSectionScope hold(m_lock);
  for (NetworkASync* target = m_targets; target; target = target->m_nextTarget) {
    target->m_closed = true;
    target->onClosed();
  }
}

void ASyncManager::flushQueue() {
  // The list is detached under the lock and deleted outside it, so message destructors do not run
  // with the queue locked.
  NetworkASyncMessageImpl* message;
  {
    CriticalSectionScope hold(m_lock);
    message = m_queue.first;
    m_queue.first = m_queue.last = nullptr;
    m_queue.processingQueue = true;
  }
  ProcessingScope processing(*this);
  deleteMessages(message);
}

// The order matters: workers are told to stop, the queue is flushed, the targets are closed,
// running workers are awaited for a limited time, messages posted meanwhile are dropped, and only
// then are the targets reaped.
void ASyncManager::removePlayer(ListedPlayer* player) {
  // A post under way on another thread completes first.
  { CriticalSectionScope hold(m_lock); }
  bool anyWorker = false;
  for (NetworkASync* target = m_targets; target; target = target->m_nextTarget) {
    if (target->m_player == player && !target->m_workerFinished) {
      // All workers are told to stop before any is waited for, so they wind down side by side.
      target->shutdownWorker();
      anyWorker = true;
    }
  }
  flushQueue();
  if (anyWorker) {
    // One deadline covers all the workers together; each round waits only for what is left of it.
    const int32_t deadline = m_host.timerMilliseconds() + kWorkerWaitMilliseconds;
    for (;;) {
      const int32_t remaining = deadline - m_host.timerMilliseconds();
      if (remaining <= 0 || !m_targets) break;
      bool running = false;
      for (NetworkASync* target = m_targets; target; target = target->m_nextTarget) {
        // A target closed by an earlier round is the player's former one:
        // its worker is waited for until it ends or the time is up.
        if (target->m_player != player && target->m_formerPlayer != player) continue;
        if (!target->m_closed) {
          closeTargetAndStream(target);
          // It no longer belongs to the player: later passes skip it.
          target->m_formerPlayer = player;
          target->m_player = nullptr;
        }
        if (!target->m_workerFinished) {
          target->waitForWorker(remaining, kWorkerWaitMilliseconds);
          running = true;
        }
      }
      // Another round follows only if a worker was still running and the monitor found one to wait
      // for.
      if (!running || !waitForWorkerEnd(player, remaining)) break;
    }
    // A worker may have posted between the flush and its target's closing.
    dropMessagesToClosedTargets();
  } else {
    for (NetworkASync* target = m_targets; target; target = target->m_nextTarget) {
      if (target->m_player == player && !target->m_closed) closeTargetAndStream(target);
    }
  }
  // Targets closed in the waiting loop have no player any more; the reaping accepts them for that
  // reason.
  reapClosedTargets(player);
}

void ASyncManager::dropMessagesToClosedTargets() {
  NetworkASyncMessageImpl* dropped = nullptr;
  {
    CriticalSectionScope hold(m_lock);
    NetworkASyncMessageImpl** link = &m_queue.first;
    NetworkASyncMessageImpl* last = nullptr;
    while (NetworkASyncMessageImpl* message = *link) {
      // Messages whose target is gone are dropped too, as the lookup returns null for them as
      // well.
      if (findTarget(message->m_targetId)) {  // open: the section is recursive
        last = message;
        link = &message->m_next;
      } else {
        *link = message->m_next;
        message->m_next = dropped;
        dropped = message;
      }
    }
    // The tail may have been among those dropped, so it is set again to the last message kept, or
    // to null if none was.
    m_queue.last = last;
  }
  // Delivery would drop them too: a closed target receives nothing.
  deleteMessages(dropped);
}

NetworkASync::NetworkASync(ASyncManager& manager, ListedPlayer* player)
    : m_manager(manager), m_targetId(manager.nextTargetId()), m_player(player) {
  manager.addTarget(this);
}

void NetworkASync::post(NetworkASyncMessageImpl* message) { m_manager.post(this, message); }

// Waits at most once and returns true after a notification and a timeout alike; the caller works
// out the remaining time again. False means that no worker of the player is still running. The
// caller passes a value above 0, so the cast to unsigned keeps it.
bool ASyncManager::waitForWorkerEnd(ListedPlayer* player, int32_t remaining) {
  CriticalSectionScope hold(m_workers);
  // Checked inside the monitor, where workers report their end: none is missed.
  for (NetworkASync* target = m_targets; target; target = target->m_nextTarget) {
    if ((target->m_player == player || target->m_formerPlayer == player) && !target->m_workerFinished) {
      m_workers.waitMilliseconds(static_cast<uint32_t>(remaining));
      return true;
    }
  }
  return false;
}

void ASyncManager::workerFinished(NetworkASync* target) {
  CriticalSectionScope hold(m_workers);
  // Set and announced inside the monitor, so it cannot fall between the waiter's check and its
  // wait.
  target->m_workerFinished = true;
  m_workers.notifyAll();
}

void NetworkASync::markWorkerFinished() { m_manager.workerFinished(this); }

void NetworkASync::close() { ASyncManager::closeTarget(this); }

// Clears the pointer only if it still names this manager, so a late detach cannot cut off a
// different one.
void BackgroundWorkTarget::detachManager(platform::BackgroundWorkManager& manager) {
  if (m_workManager == &manager) m_workManager = nullptr;
}

void BackgroundWorkTarget::handleMessage(Message& message) {
  // After a detach the message is ignored, since there is no manager to deliver it to.
  if (m_workManager) message.m_message->deliver(*m_workManager);
}

void BackgroundWorkTarget::shutdownWorker() {
  if (m_workManager) m_workManager->shutdown();
}

}  // namespace player
