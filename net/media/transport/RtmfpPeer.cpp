// The transport's RTMFP peer: connect, the loop on the send thread, the
// outgoing messages into the flows and the flows' messages into the
// connection, the peers' incoming flows, the peer info command and close.
#include "net/media/transport/RtmfpPeer.h"

#include "media/messages/TCMessage.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "net/media/transport/NetMessageChannel.h"
#include "net/p2p/transport/FlowSyncController.h"
#include "net/p2p/transport/RecvFlow.h"

namespace net {

RtmfpPeer::~RtmfpPeer() {
  // The loop has ended: whatever no stream claimed goes with the list.
  releaseStreamFlows();
}

void RtmfpPeer::attach(TransportConnection* connection, NetConnectionTransport* transport) {
  m_connection = connection;
  m_transport = transport;
  if (!m_rtmfp)
    m_rtmfp = std::make_unique<RTMFPInterface>(static_cast<RTMFPConnectionHost*>(this), m_settings);
}

bool RtmfpPeer::connect(const char* host, int32_t port, const std::string& uri) {
  return m_rtmfp && !m_closeRequested.load(std::memory_order_acquire) &&
         m_rtmfp->connect(host, port, uri.c_str());
}

int32_t RtmfpPeer::run() {
  if (!m_rtmfp) return -1;
  // A close that came while connecting found no loop to wake.
  if (m_closeRequested.load(std::memory_order_acquire)) m_rtmfp->requestClose();
  return m_rtmfp->run();
}

void RtmfpPeer::addressesChanged() {
  if (m_rtmfp && m_rtmfp->status().state() == RtmfpInterfaceStatus::kRunning) m_rtmfp->relayNetworkChange();
}

void RtmfpPeer::wake() {
  if (m_rtmfp) m_rtmfp->kickFlows();
}

void RtmfpPeer::close() {
  m_closeRequested.store(true, std::memory_order_release);
  if (m_rtmfp) m_rtmfp->closeAndWait();
}

// --- The player thread's side.

bool RtmfpPeer::onNetworkThread(const std::function<void()>& work) {
  return m_rtmfp && m_rtmfp->runOnNetworkThread(work);
}

void RtmfpPeer::completeConnection() {
  if (m_rtmfp && m_rtmfp->status().state() == RtmfpInterfaceStatus::kRunning) m_rtmfp->completeConnection();
}

void RtmfpPeer::doPendingWork() {
  if (!m_rtmfp || !m_connection || !m_peerInfoDue.exchange(false, std::memory_order_acq_rel)) return;
  m_rtmfp->sendPeerInfo(*m_addresses, m_connection->objectEncoding() > 2);
}

std::string RtmfpPeer::peerText(PeerText which) {
  if (!m_rtmfp) return {};
  if (which == PeerText::kNearId) return m_rtmfp->nearIdText();
  std::string text;
  onNetworkThread([&] {
    text = which == PeerText::kFarId ? m_rtmfp->farIdText()
                                     : m_rtmfp->controlNonceText(which == PeerText::kNearNonce);
  });
  return text;
}

bool RtmfpPeer::streamPeerText(uint32_t streamId, PeerText which, std::string& out) {
  if (which == PeerText::kNearId) return false;
  bool known = false;
  onNetworkThread([&] {
    RTMFPStreamRecord* record = findStream(streamId);
    if (!record) return;
    known = true;
    const char* text = which == PeerText::kFarId       ? record->target.specifierData()
                       : which == PeerText::kNearNonce ? record->nearNonce.c_str()
                                                       : record->farNonce.c_str();
    out = text ? text : "";
  });
  return known;
}

bool RtmfpPeer::takeIncomingPeer(IncomingPeer& out) {
  std::lock_guard<std::mutex> hold(m_incomingLock);
  if (m_incoming.empty()) return false;
  out = m_incoming.front();
  m_incoming.erase(m_incoming.begin());
  return true;
}

void RtmfpPeer::answerIncomingPeer(const IncomingPeer& peer, TransportStream* stream) {
  auto* flow = static_cast<RTMFP::RecvFlow*>(peer.flow);
  const bool ran = onNetworkThread([&] {
    // The record keeps the stream's own id: the peer's id names a stream
    // of the peer's connection and may be that of another stream here.
    // The answers name the peer's stream on the wire.
    RTMFPStreamRecord* record = stream ? recordFor(stream->streamId()) : nullptr;
    if (record && peer.streamId) m_answeredIds[record->id] = peer.streamId;
    m_rtmfp->flows().claimIncomingFlow(record, flow, record ? record->id : peer.streamId);
  });
  if (ran) return;
  // The interface is not open: the entry goes back, so the list's
  // reference is given back with the rest.
  std::lock_guard<std::mutex> hold(m_incomingLock);
  m_incoming.insert(m_incoming.begin(), peer);
}

int32_t RtmfpPeer::servedPeerCount() {
  int32_t served = 0;
  onNetworkThread([&] { served = m_rtmfp->flows().peerStreamCount; });
  return served;
}

void RtmfpPeer::closeStream(uint32_t streamId) {
  if (!m_rtmfp || m_rtmfp->status().state() != RtmfpInterfaceStatus::kRunning) return;
  // Posted, not waited for: the connection closes its streams while it
  // holds the receive lock that the interface's deliveries take.
  struct CloseRecord : RTMFPInterface::WorkRecord {
    RtmfpPeer* owner = nullptr;
    uint32_t streamId = 0;
  };
  auto* record = new CloseRecord;
  record->owner = this;
  record->streamId = streamId;
  m_rtmfp->postPlayerFunction(
      [](RTMFPInterface::WorkRecord* work) {
        auto* close = static_cast<CloseRecord*>(work);
        close->owner->closeStreamRecord(close->streamId);
      },
      record);
}

void RtmfpPeer::closeStreamRecord(uint32_t streamId) {
  auto found = m_records.find(streamId);
  if (found == m_records.end()) return;
  m_rtmfp->flows().closeStream(found->second.get());
  // Flows may still name the record's bindings in the notes of their end,
  // so the record stays until the peer goes.
  m_closedRecords.push_back(std::move(found->second));
  m_records.erase(found);
  m_answeredIds.erase(streamId);
}

void RtmfpPeer::sendCommand(TCMessage* message) {
  if (!m_connection) {
    delete message;
    return;
  }
  message->setTimestamp(m_connection->streamTime());
  m_connection->connectionChannel().send(message);
}

// --- The network thread's side.

void RtmfpPeer::queueStatusEvent(const char* code, const char* level) {
  if (m_connection) m_connection->queueConnectionStatus(code, level ? level : "status");
}

void RtmfpPeer::queueGroupEvent(std::unique_ptr<RTMFPGroupEvent> event) {
  if (m_connection) m_connection->queueGroupEvent(std::move(event));
}

void RtmfpPeer::queueSendPeerInfo() {
  m_peerInfoDue.store(true, std::memory_order_release);
  if (m_connection) m_connection->queuePeerWork();
}

void RtmfpPeer::setAddressChanged() {
  // The connection announces its addresses again once it is up.
  if (connected()) queueSendPeerInfo();
}

RTMFPStreamRecord* RtmfpPeer::recordFor(uint32_t streamId) {
  if (!m_connection) return nullptr;
  std::string target;
  bool dataReliable = true;
  bool videoReliable = true;
  {
    RankedScope streams(m_connection->streamListLock());
    TransportStream* stream = m_connection->findStream(streamId);
    if (!stream) return nullptr;
    dataReliable = stream->peerDataReliable();
    videoReliable = stream->peerVideoReliable();
    if (!m_records.count(streamId)) target = stream->peerTarget();
  }
  std::unique_ptr<RTMFPStreamRecord>& record = m_records[streamId];
  if (!record) {
    record = std::make_unique<RTMFPStreamRecord>();
    record->id = streamId;
    if (!target.empty()) record->target.setText(target);
  }
  record->dataReliable = dataReliable;
  record->videoReliable = videoReliable;
  return record.get();
}

RTMFPStreamRecord* RtmfpPeer::findStream(uint32_t streamId) {
  auto found = m_records.find(streamId);
  return found == m_records.end() ? nullptr : found->second.get();
}

bool RtmfpPeer::sendQueuedMessage() {
  TCMessage* message = m_transport ? m_transport->writer().nextMessage() : nullptr;
  if (!message) return false;
  // The connection's own messages go on the control channel; a stream's
  // on its channels' flows. A stream that is gone sends nothing.
  const uint32_t streamId = message->streamId();
  RTMFPStreamRecord* record = streamId ? recordFor(streamId) : nullptr;
  const auto answered = m_answeredIds.find(streamId);
  if (record && answered != m_answeredIds.end()) message->setStreamId(answered->second);
  if (!streamId || record) m_rtmfp->flows().sendMessage(*message, record);
  m_transport->countMessage(1, *message);
  delete message;
  return true;
}

void RtmfpPeer::deliverMessage(TCMessage* message, RTMFPBinding*, RTMFP::RecvFlow*) {
  // The message's stream id is already its stream's (or 0 for the
  // connection).
  if (!m_transport) {
    delete message;
    return;
  }
  m_transport->deliverPeerMessage(message);
}

void RtmfpPeer::queueIncomingFlow(uint32_t streamId, RTMFP::RecvFlow* flow) {
  {
    std::lock_guard<std::mutex> hold(m_incomingLock);
    m_incoming.push_back(IncomingPeer{streamId, flow});
  }
  if (m_connection) m_connection->queuePeerWork();
}

void RtmfpPeer::releaseStreamFlows() {
  for (auto& [id, record] : m_records) {
    delete std::exchange(record->flowSync, nullptr);
    RTMFPFlowSet::closeGroupStream(record.get());
  }
  std::vector<IncomingPeer> unclaimed;
  {
    std::lock_guard<std::mutex> hold(m_incomingLock);
    unclaimed.swap(m_incoming);
  }
  for (const IncomingPeer& peer : unclaimed) static_cast<RTMFP::RecvFlow*>(peer.flow)->release();
}

}  // namespace net
