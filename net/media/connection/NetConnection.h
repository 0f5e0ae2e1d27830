// NetConnection: the native object behind one script-level media
// connection. It owns the transport and its own message channel, the lists
// of streams, groups and waiting responders, the status codes the send
// thread posts, and the connect handoff through which the prepared connect
// command reaches the chunk writer. Script-facing work is a virtual
// operation whose base serves the classic object (ConnectionScriptObject,
// implemented by the classic layer above); the script-VM connection
// overrides them.
//
// Threads: the player thread owns everything except the posted codes
// (m_codeLock), the stream list (m_streamLock, held by the receive thread
// while it routes) and the handoff word (m_handoffLock). `close` holds the
// transport's receive lock while it dismantles the connection, so the
// receive thread never sees it half gone.
//
// Invariants: `close` runs once; after it the transport belongs to the
// closing list and the connection holds no pointer into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "media/messages/ConnectionLists.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "net/media/transport/NetMessageChannel.h"

namespace net {

// The classic script object bound to a connection, as the connection's
// base operations use it.
class ConnectionScriptObject {
 public:
  virtual ~ConnectionScriptObject() = default;
  // Its "isConnected" property.
  virtual void setConnected(bool connected) = 0;
  virtual bool isConnected() = 0;
  // Clears its native data and native callback (the connection forgets it).
  virtual void clearNativeBinding() = 0;
  // Calls its "onStatus" with an information object of the code and level.
  virtual bool deliverStatus(std::string_view code, std::string_view level) = 0;
};

// A group riding on the connection; the connection deletes it on close.
class ConnectionGroup {
 public:
  virtual ~ConnectionGroup() = default;
  ConnectionGroup* nextGroup = nullptr;
};

class NetConnection : public TransportConnection {
 public:
  static constexpr uint32_t kCapabilitySurvivesTransportLoss = 0x20;

  // The closing list outlives the connection; the environment is the
  // transport's (tests stand in their own sockets and clock).
  explicit NetConnection(ClosingTransportList& closing, TransportEnvironment environment = {});
  ~NetConnection() override;
  NetConnection(const NetConnection&) = delete;
  NetConnection& operator=(const NetConnection&) = delete;

  // --- Virtual operations (the classic behaviour) ---
  // 0: AMF0; the script-VM connection answers 3 for object encoding 3+.
  virtual int32_t outgoingAmfVersion() { return 0; }
  virtual int32_t objectEncoding() { return 0; }
  // Delivers a status event to the bound object; false without one.
  virtual bool sendStatus(std::string_view code, std::string_view level);
  // With survivesTransportLoss, the object's native binding is cleared;
  // the connection forgets the object in any case.
  virtual void detachScriptObject();

  void bindScriptObject(ConnectionScriptObject* object) { m_scriptObject = object; }
  ConnectionScriptObject* scriptObject() const { return m_scriptObject; }
  // The bound object died: the transport closes and the object is
  // forgotten.
  void onScriptObjectDestroyed();

  // True at once for HTTP remoting and serverless connections; otherwise
  // the transport's open.
  bool openTransport(const std::string& host, int32_t port, int32_t kind, const TransportOptions& options);
  void close();
  bool isClosed() const { return m_closed; }
  NetConnectionTransport* transport() const { return m_transport.get(); }

  bool isConnected();
  void notifyConnectResult(bool success);
  void notifyClosed();
  bool survivesTransportLoss() const override;
  void setServerCapabilities(uint32_t capabilities) { m_serverCapabilities = capabilities; }
  void setServerless(bool serverless) { m_serverless = serverless; }
  void setHttpRemoting(bool remoting) { m_pendingCalls.httpRemoting = remoting; }
  bool httpRemoting() const { return m_pendingCalls.httpRemoting; }
  void setFailureReported(bool reported) { m_failureReported = reported; }
  bool failureReported() const { return m_failureReported; }
  void setAbandoned(bool abandoned) { m_abandoned = abandoned; }
  bool isAbandoned() const { return m_abandoned; }

  // Streams and groups join at the front of their lists; the connection
  // deletes them on close.
  void attachStream(TransportStream* stream);
  void attachGroup(ConnectionGroup* group);
  ResponderRecord** responders() { return &m_responders; }
  uint32_t takeTransactionId() { return m_nextTransactionId++; }

  // --- TransportConnection ---
  TCMessage* takeConnectHandoff() override;
  void setConnectHandoff(TCMessage* message) override;
  NetMessageChannel& connectionChannel() override { return m_channel; }
  RankedSection& streamListLock() override { return m_streamLock; }
  // Under the stream-list lock.
  TransportStream* findStream(uint32_t streamId) override;
  void postStatusCode(std::string_view code) override;
  // The posted codes in order, emptying the list. Player thread.
  std::vector<std::string> takePostedCodes();

 private:
  ClosingTransportList& m_closing;
  ConnectionScriptObject* m_scriptObject = nullptr;
  ResponderRecord* m_responders = nullptr;
  std::unique_ptr<NetConnectionTransport> m_transport;
  NetMessageChannel m_channel;
  RankedSection m_streamLock{kRankStreamList};
  TransportStream* m_streams = nullptr;  // under m_streamLock
  RankedSection m_groupLock{kRankGroupList};
  ConnectionGroup* m_groups = nullptr;  // under m_groupLock
  uint32_t m_serverCapabilities = 0;
  uint32_t m_nextTransactionId = 1;
  bool m_serverless = false;
  PendingCalls m_pendingCalls;
  RankedSection m_codeLock{kRankPostedCodes};
  std::vector<std::string> m_postedCodes;  // under m_codeLock
  bool m_inStatusCallback = false;
  bool m_failureReported = false;
  bool m_abandoned = false;
  RankedSection m_handoffLock{kRankHandoff};
  TCMessage* m_connectHandoff = nullptr;  // under m_handoffLock
  bool m_closed = false;
};

}  // namespace net
