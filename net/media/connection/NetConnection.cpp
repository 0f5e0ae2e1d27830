// The connection's construction with its transport and channel, the close
// sequence, the connect and closed notifications, and the handoff and
// posted-code exchanges with the transport's threads.
#include "net/media/connection/NetConnection.h"

#include "net/media/connection/RtmfpPeerGroups.h"

#include <optional>
#include <utility>

namespace net {

NetConnection::NetConnection(ClosingTransportList& closing, TransportEnvironment environment)
    : m_closing(closing),
      m_channel(this, nullptr),
      m_clock(environment.clock),
      m_clockContext(environment.clockContext) {
  m_transport = std::make_unique<NetConnectionTransport>(this, std::move(environment));
  m_channel.setTransport(m_transport.get());
  // The connection's own commands weigh 10 against the control stream's
  // 1,000.
  m_transport->writer().addStream(m_channel.chunkStream(), 10, 2);
  m_channel.chunkStreamAdded();
}

NetConnection::~NetConnection() {
  close();
  setScriptObject(nullptr);
}

void NetConnection::setScriptObject(ConnectionScriptObject* object) {
  if (object == m_scriptObject) return;
  if (m_scriptObject) m_scriptObject->holderRemoved(this);
  m_scriptObject = object;
  if (object) object->holderAdded(this);
}

bool NetConnection::sendStatus(const StatusEvent& event) {
  return m_scriptObject && m_scriptObject->deliverStatus(event);
}

bool NetConnection::sendStatusInfo(const CommandValues& values, int32_t index) {
  return m_scriptObject && m_scriptObject->deliverStatusInfo(values, index);
}

bool NetConnection::deliverResponse(ResponderRecord& responder, bool isResult, const CommandValues& values,
                                    int32_t index) {
  return m_scriptObject && m_scriptObject->deliverResponse(responder, isResult, values, index);
}

bool NetConnection::invokeCommandHandler(std::string_view name, const CommandValues& values, int32_t first,
                                         TCBuffer* answer) {
  if (!m_scriptObject || name.empty()) return false;
  return m_scriptObject->invokeCommandHandler(name, values, first, answer);
}

void NetConnection::detachScriptObject() {
  if (m_scriptObject && survivesTransportLoss()) m_scriptObject->clearNativeBinding();
  setScriptObject(nullptr);
}

void NetConnection::onScriptObjectDestroyed() {
  if (m_serverless) {
    RankedScope streams(m_streamLock);
    for (TransportStream* stream = m_streams; stream; stream = stream->nextStream) stream->reset();
  }
  if (m_transport) m_transport->close(1);
  ConnectionScriptObject* object = m_scriptObject;
  detachScriptObject();
  if (object) object->clearNativeBinding();
}

bool NetConnection::openTransport(const std::string& host, int32_t port, int32_t kind,
                                  const TransportOptions& options) {
  if (m_pendingCalls.httpRemoting || m_serverless) return true;
  return m_transport && m_transport->open(host, port, kind, options);
}

PeerGroupInterface* NetConnection::peerGroupInterface() const {
  if (m_peerGroupInterface || m_closed) return m_peerGroupInterface;
  if (!m_rtmfpGroups && m_transport) {
    if (RTMFPInterface* rtmfp = m_transport->peer().rtmfpInterface())
      m_rtmfpGroups = std::make_unique<RtmfpPeerGroups>(*rtmfp);
  }
  return m_rtmfpGroups.get();
}

void NetConnection::close() {
  if (m_closed) return;
  m_closed = true;
  // The groups leave the RTMFP interface first: each leave waits for the
  // network thread, which may itself wait for the receive lock below.
  if (std::unique_ptr<RtmfpPeerGroups> groups = std::move(m_rtmfpGroups)) groups->leaveAll();
  // The receive thread dispatches under this lock: holding it, the
  // connection is never seen half dismantled.
  NetConnectionTransport* transport = m_transport.get();
  std::optional<RankedScope> dispatch;
  if (transport) {
    dispatch.emplace(transport->receiveLock());
    transport->writer().closeStream(m_channel.chunkStream());
  }
  if (m_scriptObject) {
    m_scriptObject->clearNativeBinding();
    if (survivesTransportLoss()) setScriptObject(nullptr);
  }
  m_pendingCalls.head = nullptr;
  m_pendingCalls.httpRemoting = false;
  m_packets.clear();
  {
    RankedScope codes(m_codeLock);
    m_postedCodes.clear();
  }
  deleteStreamsAndGroups();
  freeStatusQueue();
  responderListDeleteAll(&m_responders);
  if (SharedObjectReceiver* receiver = std::exchange(m_sharedObjectReceiver, nullptr))
    receiver->sharedObjectConnectionClosed();
  if (transport) transport->detachConnection();
  {
    RankedScope handoff(m_handoffLock);
    if (m_connectHandoff != kConnectHandoffTaken) delete m_connectHandoff;
    m_connectHandoff = nullptr;
  }
  // Detached, the transport dispatches nothing more here. The close only
  // asks the transport's threads to end and waits for neither (a tunnel's
  // send thread waits for its receive thread and closes the session); the
  // lock goes first, so a receive thread waiting for it goes on at once.
  dispatch.reset();
  if (transport) m_closing.closeAndKeepTransport(std::move(m_transport));
}

bool NetConnection::isConnected() { return m_scriptObject && m_scriptObject->isConnected(); }

void NetConnection::notifyConnectResult(bool success) {
  if (!m_scriptObject) return;
  m_scriptObject->setConnected(success);
  if (m_inStatusCallback) return;
  m_inStatusCallback = true;
  if (success) {
    sendStatus({"NetConnection.Connect.Success", "status"});
  } else {
    sendStatus({"NetConnection.Connect.Failed", "error"});
  }
  m_inStatusCallback = false;
}

void NetConnection::notifyClosed() {
  if (!m_scriptObject) return;
  m_scriptObject->setConnected(false);
  if (!m_inStatusCallback) {
    m_inStatusCallback = true;
    sendStatus({"NetConnection.Connect.Closed", "status"});
    m_inStatusCallback = false;
  }
  // The handler may have let the object go.
  if (!m_scriptObject || survivesTransportLoss()) return;
  m_scriptObject->clearNativeBinding();
  detachScriptObject();
}

bool NetConnection::survivesTransportLoss() const {
  return !m_serverless && (m_serverCapabilities & kCapabilitySurvivesTransportLoss) != 0;
}

void NetConnection::attachStream(TransportStream* stream) {
  RankedScope streams(m_streamLock);
  stream->nextStream = m_streams;
  m_streams = stream;
}

void NetConnection::detachStream(TransportStream* stream) {
  RankedScope streams(m_streamLock);
  for (TransportStream** link = &m_streams; *link; link = &(*link)->nextStream) {
    if (*link != stream) continue;
    *link = stream->nextStream;
    stream->nextStream = nullptr;
    return;
  }
}

void NetConnection::attachGroup(ConnectionGroup* group) {
  RankedScope groups(m_groupLock);
  group->nextGroup = m_groups;
  m_groups = group;
}

void NetConnection::detachGroup(ConnectionGroup* group) {
  RankedScope groups(m_groupLock);
  for (ConnectionGroup** link = &m_groups; *link; link = &(*link)->nextGroup) {
    if (*link != group) continue;
    *link = group->nextGroup;
    group->nextGroup = nullptr;
    return;
  }
}

void NetConnection::deleteAllStreams() {
  // Each goes outside the list's lock: its destructor may reach the
  // transport, whose receive thread takes that lock.
  for (;;) {
    TransportStream* stream;
    {
      RankedScope streams(m_streamLock);
      stream = m_streams;
      if (!stream) return;
      m_streams = stream->nextStream;
      stream->nextStream = nullptr;
    }
    delete stream;
  }
}

void NetConnection::deleteStreamsAndGroups() {
  deleteAllStreams();
  for (;;) {
    ConnectionGroup* group;
    {
      RankedScope groups(m_groupLock);
      group = m_groups;
      if (!group) break;
      m_groups = group->nextGroup;
    }
    delete group;
  }
}

bool NetConnection::hasStreams() {
  RankedScope streams(m_streamLock);
  return m_streams != nullptr;
}

void NetConnection::forEachStream(const std::function<void(TransportStream&)>& visit) {
  RankedScope streams(m_streamLock);
  for (TransportStream* stream = m_streams; stream; stream = stream->nextStream) visit(*stream);
}

bool NetConnection::transportStopped() { return !m_transport || m_transport->threadsStopped(); }

TCMessage* NetConnection::takeConnectHandoff() {
  RankedScope handoff(m_handoffLock);
  TCMessage* value = m_connectHandoff;
  if (value && value != kConnectHandoffTaken) m_connectHandoff = kConnectHandoffTaken;
  return value;
}

void NetConnection::setConnectHandoff(TCMessage* message) {
  {
    RankedScope handoff(m_handoffLock);
    if (m_connectHandoff != kConnectHandoffTaken) delete m_connectHandoff;
    m_connectHandoff = message;
  }
  // The transport is not reachable here once it went to the closing list;
  // its writer then has nothing of this connection left to send.
  if (m_transport) m_transport->wake();
}

TransportStream* NetConnection::findStream(uint32_t streamId) {
  for (TransportStream* stream = m_streams; stream; stream = stream->nextStream)
    if ((stream->streamId() & 0xFFFFFF) == (streamId & 0xFFFFFF)) return stream;
  return nullptr;
}

void NetConnection::postStatusCode(std::string_view code) {
  RankedScope codes(m_codeLock);
  m_postedCodes.emplace_back(code);
}

std::vector<std::string> NetConnection::takePostedCodes() {
  RankedScope codes(m_codeLock);
  return std::exchange(m_postedCodes, {});
}

}  // namespace net
