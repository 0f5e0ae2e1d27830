// The manager's connect, close, queue and per-tick poll over the area's
// accessor operations; see LocalConnectionManager.h.
#include "net/media/local/LocalConnectionManager.h"

#include "net/media/local/CoreLcdAccessor.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace net {

namespace {

// Holds the area's lock for a scope.
class AreaLock {
 public:
  // A depth of 0 means the lock failed. The scope then goes on without it, so users test held()
  // before they touch the area.
  explicit AreaLock(ILcdAccessor& area) : m_area(area), m_held(area.lock() != 0) {}
  ~AreaLock() {
    if (m_held) m_area.unlock();
  }
  // A copy would unlock a second time for one lock.
  AreaLock(const AreaLock&) = delete;
  AreaLock& operator=(const AreaLock&) = delete;
  bool held() const { return m_held; }

 private:
  ILcdAccessor& m_area;
  bool m_held;
};

}  // namespace

// Unregisters nothing: lock and unlock belong to the derived class, which is already gone here.
// closeAll has to run earlier for the names to leave the registry.
LocalConnectionManager::~LocalConnectionManager() = default;

LocalConnection* LocalConnectionManager::findConnection(const void* scriptObject) const {
  if (!scriptObject) return nullptr;
  for (const auto& c : m_connections)
    if (c->scriptObject() == scriptObject) return c.get();
  return nullptr;
}

void LocalConnectionManager::destroy(std::unique_ptr<LocalConnection> connection) {
  // deliver() is still running on this object, so it is parked until poll resets the holder. Any
  // other connection is freed when the parameter goes out of scope.
  if (connection.get() == m_delivering) m_closedWhileDelivering = std::move(connection);
}

bool LocalConnectionManager::tryRegister(LocalConnection& connection) {
  // The connection's sandbox type decides whether the name counts as taken, while the registrant's
  // type is what gets written into the tag.
  return registerName(connection.name(), connection.sandboxType(), connection.registrantSandbox(),
                      connection.kind());
}

bool LocalConnectionManager::connect(std::unique_ptr<LocalConnection>& connection) {
  if (!connection) return false;
  void* saved = m_host.suspendSecurityContext();
  // Restores the context on every return path. It is declared before the lock, so the lock is
  // released first and the context comes back after it.
  struct Restore {
    LocalConnectionHost& host;
    void* context;
    ~Restore() { host.restoreSecurityContext(context); }
  } restore{m_host, saved};
  if (findConnection(connection->scriptObject())) return false;
  AreaLock lock(*this);
  if (!lock.held()) return true;
  bool registered = tryRegister(*connection);
  // A failure may mean a taken name or a full registry, and connections whose script object is
  // gone can cause both. Each retry therefore collects, drops the connections that lost their
  // object, and registers again.
  if (!registered) {
    m_host.reapZeroCountTable();
    dropDeadConnections();
    registered = tryRegister(*connection);
  }
  if (!registered) {
    m_host.collectFully();
    dropDeadConnections();
    registered = tryRegister(*connection);
  }
  // Ownership passes here alone; after a failed registration the caller still holds the
  // connection. The front position makes poll find the newest of several equal names first.
  if (registered) m_connections.push_front(std::move(connection));
  return registered;
}

bool LocalConnectionManager::close(const void* scriptObject) {
  // A null argument must match nothing, since connections whose object is gone also report null.
  auto it = std::find_if(m_connections.begin(), m_connections.end(),
                         [&](const auto& c) { return scriptObject && c->scriptObject() == scriptObject; });
  if (it == m_connections.end()) return false;
  std::unique_ptr<LocalConnection> connection = std::move(*it);
  m_connections.erase(it);
  bool unregistered = false;
  {
    // The inner scope ends the lock before destroy, so the connection's destructor runs without
    // this lock level. If the lock fails the connection still goes, and the result is false.
    AreaLock lock(*this);
    if (lock.held()) unregistered = unregisterName(connection->name(), connection->sandboxType());
  }
  destroy(std::move(connection));
  return unregistered;
}

int32_t LocalConnectionManager::lookupReceiverKind(std::string_view name, int32_t sandbox) {
  AreaLock lock(*this);
  return lock.held() ? receiverKind(name, sandbox) : 0;
}

void LocalConnectionManager::enqueue(std::unique_ptr<MsgQueueItem> item) {
  if (item) m_queue.push_back(std::move(item));
}

void LocalConnectionManager::dropDeadConnections() {
  for (auto it = m_connections.begin(); it != m_connections.end();) {
    if ((*it)->scriptObject()) {
      ++it;
      continue;
    }
    // Taken out before the erase, because the name is still needed to unregister it.
    std::unique_ptr<LocalConnection> dead = std::move(*it);
    it = m_connections.erase(it);
    unregisterName(dead->name(), dead->sandboxType());
    destroy(std::move(dead));
  }
}

std::unique_ptr<MsgQueueItem> LocalConnectionManager::postNextMessage(bool& hadItem, bool& posted) {
  hadItem = !m_queue.empty();
  if (!hadItem) return nullptr;
  MsgQueueItem& item = *m_queue.front();
  const int32_t result =
      postMessage(item.data(), item.senderVersion(), item.expectedKind(), item.senderSandbox());
  // Busy slot: the item stays at the front and the next poll tries it again, which keeps the
  // sending order. A refusal (2) does remove it, with posted false.
  if (result == 0) return nullptr;
  posted = result == 1;
  std::unique_ptr<MsgQueueItem> done = std::move(m_queue.front());
  m_queue.pop_front();
  return done;
}

void LocalConnectionManager::poll() {
  if (m_connections.empty() && m_queue.empty()) return;
  std::vector<uint8_t> message;
  LocalConnection* receiver = nullptr;
  {
    AreaLock lock(*this);
    if (!lock.held()) return;
    dropDeadConnections();
    {
      // Nesting works because the lock is recursive within a thread; the lock time stays that of
      // the outer level. Expiry comes before the target is read, so a stale message is not
      // delivered.
      AreaLock nested(*this);
      if (nested.held()) expireStaleMessage();
    }
    char target[kLocalTargetBufferSize];
    if (pendingTarget(target)) {
      for (const auto& c : m_connections) {
        if (!CoreLcdAccessor::sameName(c->name(), target)) continue;
        std::span<const uint8_t> bytes;
        takeMessage(bytes);
        // The copy is needed because delivery happens after the unlock, when another manager may
        // already have refilled the slot that clearMessage frees.
        message.assign(bytes.begin(), bytes.begin() + std::min(bytes.size(), kLocalMessageCapacity));
        clearMessage();
        receiver = c.get();
        break;
      }
    }
  }
  LocalConnectionViolation violation;
  if (receiver) {
    // Lets destroy recognise the running receiver if the delivery closes it. The mark is cleared
    // before the parked connection is freed.
    m_delivering = receiver;
    receiver->deliver(message, violation);
    m_delivering = nullptr;
    m_closedWhileDelivering.reset();
  }
  bool hadItem = false;
  bool posted = false;
  std::unique_ptr<MsgQueueItem> done;
  {
    AreaLock lock(*this);
    if (!lock.held()) return;
    // Runs after the delivery, so a message that the delivery enqueued can be posted in this same
    // poll if it is first in the queue.
    done = postNextMessage(hadItem, posted);
  }
  // The sender hears of its post once the area is let go.
  if (done) done->reportStatus(posted);
  if (violation.reported) m_host.reportSandboxViolation(violation);
  if (receiver || hadItem) m_host.noteActivity();
}

void LocalConnectionManager::closeAll() {
  AreaLock lock(*this);
  while (!m_connections.empty()) {
    std::unique_ptr<LocalConnection> connection = std::move(m_connections.front());
    // Off the list before it is destroyed, so a destructor that calls back into the manager does
    // not find it. Without the lock the connections still go, but their names stay registered.
    m_connections.pop_front();
    if (lock.held()) unregisterName(connection->name(), connection->sandboxType());
    destroy(std::move(connection));
  }
}

}  // namespace net
