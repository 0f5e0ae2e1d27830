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

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/messages/ConnectionLists.h"
#include "net/media/connection/CommandValues.h"
#include "net/media/remoting/FAPPacket.h"
#include "player/url/UrlResolution.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "net/media/transport/NetMessageChannel.h"

namespace player {
class SecurityContext;
}

namespace net {

class NetConnection;
class PeerGroupInterface;
class RtmfpPeerGroups;
class StatusTarget;
struct ConnectFields;

// A further value of a status event's information object: a Number, a
// text, a Boolean, or a message as the AMF0 bytes a peer sent, which the
// script side deserialises (a message that does not decode drops the
// event there).
struct StatusValue {
  enum Kind : uint8_t { kNumber, kText, kBoolean, kMessage };
  std::string_view name;
  Kind kind = kText;
  double number = 0;
  std::string_view text = {};
  bool boolean = false;
  std::span<const uint8_t> message = {};
};

// A status event the connection builds itself: code, level, a description
// when not empty, at most one extra field, whose value is the script
// object of a stream or group (fieldTarget) or a text, and the values of
// the peer-to-peer group events.
struct StatusEvent {
  std::string_view code;
  std::string_view level;
  std::string_view description = {};
  std::string_view field = {};
  StatusTarget* fieldTarget = nullptr;
  std::string_view fieldText = {};
  std::span<const StatusValue> values = {};
};

// The classic script object bound to a connection, as the connection's
// base operations use it. The classic layer above implements it; values of
// scripts stay on that side, behind CommandValues.
class ConnectionScriptObject {
 public:
  virtual ~ConnectionScriptObject() = default;
  // Its "isConnected" property; hasConnectedProperty says whether it exists.
  virtual void setConnected(bool connected) = 0;
  virtual bool isConnected() = 0;
  virtual bool hasConnectedProperty() { return true; }
  // The security context its calls are made in (a remoting post's
  // requester); null: none.
  virtual player::SecurityContext* securityContext() { return nullptr; }
  // Clears its native data and native callback (the connection forgets it).
  virtual void clearNativeBinding() = 0;
  // Calls its "onStatus" with a new information object of the event; an
  // error that finds no handler goes to the "System" object's "onStatus".
  // True when a handler ran.
  virtual bool deliverStatus(const StatusEvent& event) = 0;
  // The same with a decoded value as the information object.
  virtual bool deliverStatusInfo(const CommandValues& values, int32_t index) = 0;
  // Calls the responder's "onResult" (isResult) or "onStatus" with the
  // value; true when a handler ran.
  virtual bool deliverResponse(ResponderRecord& responder, bool isResult, const CommandValues& values,
                               int32_t index) = 0;
  // A command of the server: calls the script function of this name (a
  // path when it holds "/") with the values from first on; false when no
  // such function exists. When handled and answer is given, the handler's
  // return value is written to it in AMF0.
  virtual bool invokeCommandHandler(std::string_view name, const CommandValues& values, int32_t first,
                                    TCBuffer* answer) = 0;
  // Decodes at most maxValues AMF0 values; the values answer for what was
  // decoded before the data ended or an error.
  virtual std::unique_ptr<CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                                      int32_t maxValues) = 0;
  // The connect path's properties: "uri" (undefined for null) and
  // "ppadInfo" (an Object of the discovered proxy's "ip", "port" and its
  // user data as text properties).
  virtual void setUri(const std::string* /*uri*/) {}
  virtual void deletePpadInfo() {}
  virtual void setPpadInfo(const ProxyInfo& /*proxy*/) {}
  // Its native data: the connection, and the callback that tells it when
  // the object dies.
  virtual NetConnection* boundConnection() { return nullptr; }
  virtual void bindConnection(NetConnection* /*connection*/) {}
  // A remote call of the object, waiting on the responder, was refused
  // across domains: true when the object's script side reported it (a
  // script responder's call); false leaves the connection's status.
  virtual bool reportCallProhibited(ResponderRecord& /*responder*/, std::string_view /*requester*/,
                                    std::string_view /*target*/) {
    return false;
  }
  // The player has aborted its scripts: replies are not read.
  virtual bool scriptsAborted() { return false; }
  // A header or message value of a remoting reply, decoded and delivered
  // to its handler (FAPPacket's client). Without a script world that reads
  // replies, nothing is decoded and the reply stops there.
  virtual RemotingClient::Delivery deliverRemoting(NetConnection& /*connection*/, std::string_view /*target*/,
                                                   const uint8_t* /*data*/, int32_t /*length*/,
                                                   bool /*isMessage*/, bool /*mustUnderstand*/) {
    return {};
  }
  // The extra connect arguments, written after the command object.
  virtual void writeConnectArguments(TCBuffer& /*out*/) {}
  // The object encoding of the script connection the object works for (0
  // or 3); none for a classic movie's connection, which speaks AMF0 and
  // names no encoding in its connect command.
  virtual std::optional<uint32_t> scriptObjectEncoding() { return std::nullopt; }
  // A connection points at the object from now on, or no longer; the
  // object tells each one that still does when it dies.
  virtual void holderAdded(NetConnection* /*connection*/) {}
  virtual void holderRemoved(NetConnection* /*connection*/) {}
  // Its "maxPeerConnections": how many peers its streams serve at most.
  virtual uint32_t maxPeerConnections() { return kDefaultMaxPeerConnections; }
  // A peer opened a flow to a stream of this side: a new script stream of
  // the object's script world to serve it, attached to the connection
  // with an id of its own and listed among the object's unconnected peer
  // streams; none without a script world or when its construction threw.
  virtual TransportStream* makeIncomingPeerStream() { return nullptr; }

  static constexpr uint32_t kDefaultMaxPeerConnections = 8;
};

// A stream or group as the status record queue delivers to it.
class StatusTarget {
 public:
  virtual ~StatusTarget() = default;
  virtual bool hasScriptObject() = 0;
  virtual void deliverStatus(const StatusEvent& event) = 0;
  // A stream's own command messages, handled in the connection's pass
  // after the connection's (nothing for a group).
  virtual void processCommands() {}
  // A stream's video pass, the last step of the connection's pass; true
  // when it presented a frame (false for a group).
  virtual bool videoPass() { return false; }
  // A group stream's reset, after its status: the stream's playback buffer
  // starts over (nothing for a group).
  virtual void multicastStreamReset() {}
};

// A group riding on the connection; the connection deletes it on close.
class ConnectionGroup {
 public:
  virtual ~ConnectionGroup() = default;
  ConnectionGroup* nextGroup = nullptr;
};

// One queued status event (kinds below); the queue owns it. The group
// kinds 0 to 9 are the peer-to-peer interface's events, each with its
// information fields (level "status").
struct StatusRecord {
  enum Kind : int32_t {
    kGroupIndex = 0,        // index
    kGroupRequest = 1,      // index, requestID
    kGroupObject = 2,       // index, object (the bytes)
    kStreamReset = 3,       // the stream's "NetStream.MulticastStream.Reset"
    kGroupPosting = 4,      // message (the bytes), messageID (their SHA-256)
    kGroupRouted = 5,       // message (the bytes), from (peer), fromLocal
    kStreamError = 6,       // the target's status (code, "error")
    kGroupStreamName = 7,   // name
    kGroupPlain = 8,        // the target's status (code, "status")
    kGroupNeighbor = 9,     // neighbor, peerID (peer)
    kConnection = 10,       // the connection's status, with one extra field
    kPeerWork = 11,         // no event: the peer interface's pending work
    kStreamWithField = 12,  // the target's status (code, level, field)
    kGroupNamed = 13,       // the target's status (code, "status") with "name"
  };
  int32_t kind = kConnection;
  StatusTarget* target = nullptr;
  // A stream's record names the stream by id (it may be destroyed before
  // the record is delivered); delivery finds it in the stream list, and
  // drops the record when it is gone.
  std::optional<uint32_t> targetStreamId;
  std::string code;
  std::string level;
  std::string name;
  std::string field;  // the extra field's name; its value is the target
  // The group kinds' values.
  uint64_t index = 0;
  int32_t requestId = 0;
  bool fromLocal = false;
  std::string peer;
  std::string neighbor;
  std::vector<uint8_t> bytes;
  StatusRecord* next = nullptr;
};

// The shared objects of one connection (the classic layer above): each
// incoming shared-object message (type 16 or 19) is handed over in the
// service pass, and the receiver hears once when the connection closes.
class SharedObjectReceiver {
 public:
  virtual ~SharedObjectReceiver() = default;
  virtual void receiveSharedObjectMessage(uint8_t type, const uint8_t* bytes, size_t length) = 0;
  virtual void sharedObjectConnectionClosed() = 0;
};

class NetConnection : public TransportConnection, public RemotingClient {
 public:
  static constexpr uint32_t kCapabilitySurvivesTransportLoss = 0x20;

  // The closing list outlives the connection; the environment is the
  // transport's (tests stand in their own sockets and clock).
  explicit NetConnection(ClosingTransportList& closing, TransportEnvironment environment = {});
  ~NetConnection() override;
  NetConnection(const NetConnection&) = delete;
  NetConnection& operator=(const NetConnection&) = delete;

  // --- Virtual operations (the classic behaviour) ---
  // The bound object's script encoding (0 without one, or for a classic
  // object); outgoingAmfVersion is 3 for an encoding of 3 or more, else 0,
  // and its commands then go AMF3-typed (17, a 0 byte before the AMF0
  // values).
  virtual int32_t outgoingAmfVersion() { return objectEncoding() >= 3 ? 3 : 0; }
  int32_t objectEncoding() override;
  // Delivers a status event to the bound object; false without one.
  virtual bool sendStatus(const StatusEvent& event);
  // The same with a decoded value as the information object.
  virtual bool sendStatusInfo(const CommandValues& values, int32_t index);
  virtual bool deliverResponse(ResponderRecord& responder, bool isResult, const CommandValues& values,
                               int32_t index);
  virtual bool invokeCommandHandler(std::string_view name, const CommandValues& values, int32_t first,
                                    TCBuffer* answer);
  // With survivesTransportLoss, the object's native binding is cleared;
  // the connection forgets the object in any case.
  virtual void detachScriptObject();

  void bindScriptObject(ConnectionScriptObject* object) { setScriptObject(object); }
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
  uint32_t serverCapabilities() const { return m_serverCapabilities; }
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
  // A stream that goes leaves the list (under the stream-list lock, so no
  // delivery to it runs once this returns); nothing when not in it.
  void detachStream(TransportStream* stream);
  void attachGroup(ConnectionGroup* group);
  // A group that goes leaves the list, under the group-list lock; nothing
  // when not in it.
  void detachGroup(ConnectionGroup* group);
  // The peer-to-peer interface its groups use (PeerGroupInterface.h): the
  // one set, else, for a transport whose peer runs an RTMFP interface, the
  // groups over that interface (made on first use); null: none, and every
  // group operation answers empty. Player thread.
  PeerGroupInterface* peerGroupInterface() const;
  void setPeerGroupInterface(PeerGroupInterface* peer) { m_peerGroupInterface = peer; }
  ResponderRecord** responders() { return &m_responders; }
  uint32_t takeTransactionId() { return m_nextTransactionId++; }
  uint32_t nextTransactionId() const { return m_nextTransactionId; }
  // A stream that publishes directly to peers has this id, whatever other
  // streams the connection has; no other stream is given it.
  static constexpr uint32_t kDirectPublishStreamId = 1;
  // The id a stream to or from peers takes (no server gives one): a new
  // one from the connection's counter, past the direct publishers' id and
  // every id a stream of the list holds, since the peer path routes each
  // stream's messages by its id. On a connection to a server (one that
  // sent a connect command) the counter starts at kServerPeerStreamIds:
  // the server numbers its streams from 1 as it creates them, so an id it
  // gives later is never one a peer stream already holds.
  uint32_t takeFreePeerStreamId();
  static constexpr uint32_t kServerPeerStreamIds = 0x800000;
  bool hasStreams();
  // The attached streams in list order, under the stream-list lock.
  void forEachStream(const std::function<void(TransportStream&)>& visit);
  // Deletes the attached streams and groups (shutdown), keeping the
  // connection.
  void deleteStreamsAndGroups();
  // Deletes the attached streams, first to last, each unlinked under the
  // stream-list lock and deleted outside it.
  void deleteAllStreams();
  // The URL as the script gave it and its resolution.
  void setUrl(std::string_view url, const UrlResolution& resolution) {
    m_url = url;
    m_urlResolution = resolution;
  }
  const std::string& url() const { return m_url; }
  // The URL as it resolved (empty before a connect).
  std::string_view resolvedUrl() const { return m_urlResolution.m_url.textOrEmpty(); }
  bool isServerless() const { return m_serverless; }
  bool inStatusCallback() const { return m_inStatusCallback; }
  // The word of the movie that made the connection (0: none), which the
  // player closes it for when that movie goes.
  void setOwner(uintptr_t owner) { m_owner = owner; }
  uintptr_t owner() const { return m_owner; }
  // The script's close: nothing inside the connection's own connect
  // result; otherwise "uri" cleared, "Connect.Closed" told, a connection
  // that would survive its transport given up, the transport closed and
  // the remoting packets sent and closed through the poster.
  void closeFromScript(RemotingPoster* poster);

  // --- Connecting ---
  // The connect command with the current transaction id: "connect", the
  // id, the command object of the fields, then the script object's extra
  // arguments. Built, not sent; null when it cannot be stored.
  TCMessage* makeConnectCommand(const ConnectFields& fields, bool ppad);
  // Both prepared commands (through a discovered proxy, and direct) go to
  // the transport; the id advances.
  void prepareConnectCommands(const ConnectFields& fields);

  // --- Calls and commands ---
  // A call as an RTMP command on the connection's channel. With
  // makeResponder the call takes the next transaction id and the record it
  // makes (given that id) joins the responders; without, the id is 0. A
  // serverless connection sends nothing. The id sent, or -1 for none.
  // On an HTTP-remoting connection the call becomes a message of the head
  // packet instead, its arguments one Array (writeArgumentArray), its
  // response target "/" or "/" and the id.
  int64_t call(std::string_view method, const std::function<ResponderRecord*(int32_t)>& makeResponder,
               const std::function<void(TCBuffer&)>& writeArguments,
               const std::function<void(TCBuffer&)>& writeArgumentArray = {});

  // --- Remoting ---
  // The first packet of a connection to a gateway.
  void startRemoting(const std::string& url);
  // The packet that collects calls; null without one.
  FAPPacket* headPacket() const { return m_packets.empty() ? nullptr : m_packets.front().get(); }
  size_t packetCount() const { return m_packets.size(); }
  // Posts the head packet's calls; once the player took them a new head
  // packet with the same headers collects the next ones.
  void sendHeadPacket(RemotingPoster* poster);
  // Sends and closes every packet, newest first (the script closed the
  // connection).
  void closeRemoting(RemotingPoster* poster);
  // A reply's bytes and its end, for the packet whose request has the
  // token; false when no packet of this connection has it.
  bool appendCallData(uintptr_t token, const uint8_t* bytes, int32_t count);
  bool finishCall(uintptr_t token);
  // The request of the token ended without a reply (the player reports
  // why): its packet lets it go.
  void dropCall(uintptr_t token);
  // Whether a packet of this connection waits on the request of the token.
  bool hasCallToken(uintptr_t token) const { return packetOfToken(token) != nullptr; }
  // The request of the token was refused across domains: the bound
  // object hears it for the first of the request's calls that waits on a
  // responder it reports for; false when none did.
  bool reportCallProhibited(uintptr_t token, std::string_view requester, std::string_view target);

  // --- RemotingClient ---
  uint16_t packetVersion() override { return uint16_t(outgoingAmfVersion()); }
  bool scriptsAborted() override { return m_scriptObject && m_scriptObject->scriptsAborted(); }
  Delivery deliver(std::string_view target, const uint8_t* data, int32_t length, bool isMessage,
                   bool mustUnderstand) override;
  void reportStatus(std::string_view level, std::string_view code, std::string_view description,
                    std::string_view details) override;
  void removeResponder(int32_t callId) override { responderListRemove(&m_responders, callId); }
  // The queued status records, then at most 16 command messages of the
  // connection's channel, oldest first (a malformed message ends them),
  // then each stream's command messages.
  void processIncoming();
  // Each stream's own playback pass (TransportStream::servicePlayback).
  void serviceStreamPlayback();
  // Visits every stream of the list, each found again just before.
  void forEachListedStream(const std::function<void(TransportStream&)>& visit);
  // Runs every stream's video pass (each found again by id: a pass may
  // run script); true when any presented a frame.
  bool anyStreamBusy();
  // Delivers the codes the send thread posted, as "status" events.
  void deliverPostedCodes();
  // The milliseconds that stamp outgoing commands.
  uint32_t streamTime() const override;

  // --- Shared objects ---
  void setSharedObjectReceiver(SharedObjectReceiver* receiver) { m_sharedObjectReceiver = receiver; }
  // One shared-object message on the connection's channel, stamped with
  // the stream time; nothing once closed.
  void sendSharedObjectMessage(uint8_t type, const uint8_t* bytes, size_t length);

  // --- Status record queue ---
  // Any thread. With a target, the record's extra field is "stream" for a
  // "NetStream" code, else "group".
  void queueStatusEvent(std::string_view code, std::string_view level, StatusTarget* target);
  // Any thread. A record of the kind for the stream of the id; a
  // connection record names it in its "stream" field.
  void queueStreamStatus(StatusRecord::Kind kind, std::string_view code, std::string_view level,
                         uint32_t streamId);
  // Any thread; the queue takes the record.
  void queueStatusRecord(StatusRecord* record);
  // The target goes: its own records are dropped, and the connection's
  // records that name it in their field lose the name.
  void forgetStatusTarget(StatusTarget* target);
  // Player thread: every record queued, including those queued by the
  // handlers meanwhile, then a flagged connect failure, then the peers
  // that opened flows to this side (serveIncomingPeers).
  void drainStatusQueue();
  // Player thread: the stream's queued resets, delivered ahead of the rest
  // of the queue. A stream calls it before it hands the script a data
  // message, so the data of a group stream's new publisher, which the
  // network thread passes on after it queues the reset, never reaches the
  // script before the reset does.
  void deliverQueuedStreamResets(uint32_t streamId);
  // A peer-to-peer connect attempt failed (peer adapter's thread).
  void setConnectFailedPending() { m_connectFailedPending = true; }
  // The peer-to-peer interface has work for this thread: a record of kind
  // kPeerWork. Any thread.
  void queuePeerWork() override;
  void queueConnectionStatus(std::string_view code, std::string_view level) override {
    queueStatusEvent(code, level, nullptr);
  }
  // A peer-to-peer group event as the record of its kind: the target is
  // the group's StatusTarget (what the group was joined with), a stream's
  // by its id. Any thread.
  void queueGroupEvent(std::unique_ptr<RTMFPGroupEvent> event) override;

  // Whether the transport's threads have ended (shutdown waits for it).
  virtual bool transportStopped();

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
  std::string m_url;
  UrlResolution m_urlResolution;
  uintptr_t m_owner = 0;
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
  uint32_t m_nextPeerStreamId = kDirectPublishStreamId + 1;
  bool m_speaksToServer = false;  // a connect command was prepared
  bool m_serverless = false;
  PendingCalls m_pendingCalls;
  std::vector<std::unique_ptr<FAPPacket>> m_packets;  // newest first
  FAPPacket* m_readingPacket = nullptr;               // its reply is being parsed
  RankedSection m_codeLock{kRankPostedCodes};
  std::vector<std::string> m_postedCodes;  // under m_codeLock
  bool m_inStatusCallback = false;
  bool m_failureReported = false;
  bool m_abandoned = false;
  RankedSection m_handoffLock{kRankHandoff};
  TCMessage* m_connectHandoff = nullptr;  // under m_handoffLock
  bool m_closed = false;
  std::atomic<bool> m_connectFailedPending{false};
  TCChunkClockFunction m_clock = nullptr;
  void* m_clockContext = nullptr;
  RankedSection m_statusLock{kRankStatusQueue};
  StatusRecord* m_statusHead = nullptr;  // under m_statusLock
  StatusRecord* m_statusTail = nullptr;  // under m_statusLock
  SharedObjectReceiver* m_sharedObjectReceiver = nullptr;
  PeerGroupInterface* m_peerGroupInterface = nullptr;
  mutable std::unique_ptr<RtmfpPeerGroups> m_rtmfpGroups;

  // Every change of m_scriptObject, so the object knows who points at it.
  void setScriptObject(ConnectionScriptObject* object);
  // At most one pass's worth of shared-object messages to the receiver.
  void processSharedObjectMessages();
  // At most a pass's worth of the connection's command messages, then
  // each stream's.
  void processConnectionCommands();
  void processStreamCommands();
  void forEachStatusStream(const std::function<void(StatusTarget&)>& visit);
  // One command message; false ends the pass.
  bool handleCommand(TCMessage& message);
  void handleConnectAnswer(bool failed, const CommandValues& values);
  void answerServerCall(double id, bool handled, TCBuffer* result);
  // One command on the connection's channel: type 17 with a leading 0
  // byte when outgoingAmfVersion is 3, else type 20; false when the
  // values could not be stored.
  bool sendCommand(const std::function<void(TCBuffer&)>& writeValues);
  void deliverStatusRecord(StatusRecord& record);
  // Each peer that opened a flow to this side, oldest first: refused (and
  // the rest left waiting) once the streams serve "maxPeerConnections"
  // peers; refused without a script stream to serve it; else served by a
  // new script stream, which hears "NetStream.Connect.Success".
  void serveIncomingPeers();
  // Whether the stream is in the list, under the stream-list lock.
  bool isListed(const TransportStream* stream);
  // The status target of the stream of the id in the list, or null.
  StatusTarget* statusTargetOfStream(uint32_t streamId);
  void freeStatusQueue();
  void sendPacket(FAPPacket& packet, RemotingPoster* poster, bool makeSuccessor);
  void endRequest(FAPPacket& packet);
  void removePacket(FAPPacket* packet);
  FAPPacket* packetOfToken(uintptr_t token) const;
};

// What the connect command object carries beside the connection's own
// state.
struct ConnectFields {
  std::string app;                     // without a leading "/"
  std::string playerVersion;           // the player's "$version"
  std::optional<std::string> swfUrl;   // none for a file movie
  std::string tcUrl;                   // as the script gave it
  std::optional<std::string> pageUrl;  // none without one or for a file page
};

}  // namespace net
