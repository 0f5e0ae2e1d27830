// The peer-to-peer interface a transport of an "rtmfp:" connection runs:
// it makes the connection's `RTMFPInterface`, connects it and runs its
// network loop on the transport's send thread, feeds the flows from the
// transport's outgoing messages (the chunk writer's channels, one whole
// message at a time), routes what the flows deliver into the connection
// and its streams as the receive loop would, keeps the flows peers opened
// until a stream claims them, and posts what it reports as the
// connection's status codes.
//
// Invariant: the interface is made with the peer (when the transport
// attaches it), so its state words can be read from any thread at any
// time; a close that comes before the loop starts is kept and ends the
// loop as soon as it starts. The stream records live on the network thread
// and outlive every flow bound to them: a closed stream's record is kept
// until the peer goes. Records are found by the stream's own id, unique on
// the connection; the flows of a stream that answers a peer carry the id
// of the peer's stream.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/media/transport/TransportSeams.h"
#include "net/p2p/player/RTMFPInterface.h"
#include "platform/sockets/NetworkDetector.h"

namespace net {

class RtmfpPeer : public PeerInterface, private RTMFPConnectionHost {
 public:
  explicit RtmfpPeer(RTMFPSettings settings) : m_settings(std::move(settings)) {}
  ~RtmfpPeer() override;

  void attach(TransportConnection* connection, NetConnectionTransport* transport) override;
  bool connect(const char* host, int32_t port, const std::string& uri) override;
  int32_t run() override;
  bool connected() override { return m_rtmfp && m_rtmfp->status().connected(); }
  const RtmfpInterfaceStatus* rtmfpStatus() const override { return m_rtmfp ? &m_rtmfp->status() : nullptr; }
  void addressesChanged() override;
  void wake() override;
  void close() override;
  void completeConnection() override;
  void doPendingWork() override;
  std::string peerText(PeerText which) override;
  bool streamPeerText(uint32_t streamId, PeerText which, std::string& out) override;
  bool takeIncomingPeer(IncomingPeer& out) override;
  void answerIncomingPeer(const IncomingPeer& peer, TransportStream* stream) override;
  int32_t servedPeerCount() override;
  void closeStream(uint32_t streamId) override;

  RTMFPInterface* rtmfpInterface() const override { return m_rtmfp.get(); }
  // Where "setPeerInfo" reads the device's addresses (the system's list
  // unless a test gives its own, which outlives the peer).
  void setAddressSource(InterfaceAddressSource* source) { m_addresses = source; }

 private:
  // RTMFPConnectionHost (network thread, but for sendCommand).
  void queueStatusEvent(const char* code, const char* level) override;
  void queueSendPeerInfo() override;
  bool sendQueuedMessage() override;
  void releaseStreamFlows() override;
  void setAddressChanged() override;
  void deliverMessage(TCMessage* message, RTMFPBinding* binding, RTMFP::RecvFlow* flow) override;
  void queueIncomingFlow(uint32_t streamId, RTMFP::RecvFlow* flow) override;
  RTMFPStreamRecord* findStream(uint32_t streamId) override;
  RTMFPStreamRecord* streamRecordFor(uint32_t streamId) override { return recordFor(streamId); }
  void sendCommand(TCMessage* message) override;
  void queueGroupEvent(std::unique_ptr<RTMFPGroupEvent> event) override;

  // The record of the connection's stream of that id, made on first use
  // and refreshed from the stream's reliability choices; null when the
  // connection has no such stream.
  RTMFPStreamRecord* recordFor(uint32_t streamId);
  // Network thread: the stream's flows close; its record is kept.
  void closeStreamRecord(uint32_t streamId);
  // Player thread: runs the work on the network thread and waits; false
  // when the interface was not open, so nothing ran.
  bool onNetworkThread(const std::function<void()>& work);

  RTMFPSettings m_settings;
  TransportConnection* m_connection = nullptr;
  NetConnectionTransport* m_transport = nullptr;
  std::unique_ptr<RTMFPInterface> m_rtmfp;
  std::atomic<bool> m_closeRequested{false};
  std::atomic<bool> m_peerInfoDue{false};
  SystemInterfaceAddresses m_systemAddresses;
  InterfaceAddressSource* m_addresses = &m_systemAddresses;
  // Network thread.
  std::map<uint32_t, std::unique_ptr<RTMFPStreamRecord>> m_records;
  std::vector<std::unique_ptr<RTMFPStreamRecord>> m_closedRecords;
  // The id the flows of a stream that answers a peer carry: the id of the
  // peer's stream it answers, by the stream's own id, which may differ
  // (ids are the connection's own, the peer's are its connection's).
  std::map<uint32_t, uint32_t> m_answeredIds;
  // Flows peers opened that no stream claimed yet, oldest first; each
  // holds the reference the list was given.
  std::mutex m_incomingLock;
  std::vector<IncomingPeer> m_incoming;
};

}  // namespace net
