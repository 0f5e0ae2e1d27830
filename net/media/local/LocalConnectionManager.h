// LocalConnectionManager: one player's side of an area: its listening
// connections, its queue of outgoing messages and the tick's poll, which
// takes the slot's message when it is addressed to one of the player's
// connections and then tries to post the first queued message. One message
// at most travels through the slot per manager and poll.
//
// LocalConnection and MsgQueueItem are what the script side gives the
// manager: a listening connection and an outgoing message. What the manager
// needs of its player goes through LocalConnectionHost.
//
// Invariants: main thread only. The area is read and written only between
// lock and unlock; deliveries and status reports run after the unlock, so
// no script runs under the area's lock. A connection that a delivery
// closes is destroyed only once the delivery has returned.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/media/local/ILcdAccessor.h"
#include "net/media/local/LocalConnectionArea.h"

namespace net {

class LocalConnection {
 public:
  virtual ~LocalConnection() = default;
  // The script object, as an identity; null once the object is gone.
  virtual const void* scriptObject() const = 0;
  // The full connection name.
  virtual const std::string& name() const = 0;
  // The receiver kind character it registers.
  virtual char kind() const = 0;
  // The sandbox type of its object's context when it was made, and that of
  // its security context now (what the registry records).
  virtual int32_t sandboxType() const = 0;
  virtual int32_t registrantSandbox() const = 0;
  // Runs one received message; a refusal between a local file and a
  // remote movie fills the violation.
  virtual void deliver(std::span<const uint8_t> message, LocalConnectionViolation& violation) = 0;
};

class MsgQueueItem {
 public:
  virtual ~MsgQueueItem() = default;
  virtual std::span<const uint8_t> data() const = 0;
  // The receiver kind the sender found when it built the message.
  virtual int32_t expectedKind() const = 0;
  // The movie version and sandbox type of the context it was sent from.
  virtual int32_t senderVersion() const = 0;
  virtual int32_t senderSandbox() const = 0;
  // Tells the sender whether the post went through.
  virtual void reportStatus(bool ok) = 0;
};

class LocalConnectionHost {
 public:
  virtual ~LocalConnectionHost() = default;
  // The player's current security context is cleared while a connect runs.
  virtual void* suspendSecurityContext() { return nullptr; }
  virtual void restoreSecurityContext(void*) {}
  // A registration found no room: the collector reaps its zero-count table
  // (the connections of objects it frees are then dropped), then collects
  // fully and asks for another collection at its next scope exit.
  virtual void reapZeroCountTable() {}
  virtual void collectFully() {}
  // A delivery's refusal between a local file and a remote movie.
  virtual void reportSandboxViolation(const LocalConnectionViolation&) {}
  // A poll delivered or had a queued message: the player's last
  // local-connection activity is now.
  virtual void noteActivity() {}
};

class LocalConnectionManager : public virtual ILcdAccessor {
 public:
  explicit LocalConnectionManager(LocalConnectionHost& host) : m_host(host) {}
  ~LocalConnectionManager() override;
  LocalConnectionManager(const LocalConnectionManager&) = delete;
  LocalConnectionManager& operator=(const LocalConnectionManager&) = delete;

  // Registers and links the connection. False when the object already has
  // a connection or the name is taken for its sandbox family (or there is
  // no room); true without registering when the area cannot be locked.
  // The manager owns the connection only when it returns true.
  bool connect(std::unique_ptr<LocalConnection>& connection);
  // Unlinks and destroys the object's connection; whether its name was
  // unregistered.
  bool close(const void* scriptObject);
  // lock, receiverKind, unlock; 0 when the lock fails.
  int32_t lookupReceiverKind(std::string_view name, int32_t sandbox);
  // Appends an outgoing message (posted by the next polls).
  void enqueue(std::unique_ptr<MsgQueueItem> item);
  // The tick's work.
  void poll();
  // Unlinks and destroys every connection, unregistering each.
  void closeAll();
  // Connections whose object is gone are unregistered and destroyed
  // (the lock held).
  void dropDeadConnections();

  bool hasConnections() const { return !m_connections.empty(); }
  size_t queuedCount() const { return m_queue.size(); }
  LocalConnection* findConnection(const void* scriptObject) const;

 private:
  // Posts the first queued item when it can; the item that left the queue
  // (to report once the lock is let go) or null. Sets hadItem.
  std::unique_ptr<MsgQueueItem> postNextMessage(bool& hadItem, bool& posted);
  bool tryRegister(LocalConnection& connection);
  void destroy(std::unique_ptr<LocalConnection> connection);

  LocalConnectionHost& m_host;
  std::deque<std::unique_ptr<LocalConnection>> m_connections;  // newest first
  std::deque<std::unique_ptr<MsgQueueItem>> m_queue;           // oldest first
  LocalConnection* m_delivering = nullptr;
  std::unique_ptr<LocalConnection> m_closedWhileDelivering;
};

}  // namespace net
