// One session's flows as the session sees them: the send flows by flow ID
// (their index in the list), the receive flows by the peer's flow ID, the
// send flows waiting to transmit by priority, and the receive flows that owe
// an acknowledgement. It is the session's `SessionFlows`; the session holds
// it for its whole life.
//
// Invariant: the table holds one reference to every flow it lists; flows
// hold their session, so the session's close (`onSessionClosed`) empties
// every list and breaks those cycles.
#pragma once

#include <cstdint>

#include "net/p2p/transport/SessionFlows.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/SparseArray.h"

namespace RTMFP {

class RecvFlow;
class SendFlow;

class SessionFlowTable : public RTMFPUtil::Object, public SessionFlows {
 public:
  static constexpr int32_t kPriorityCount = 8;
  // The bytes all receive flows of one session may buffer together; past it
  // out-of-order fragments are not kept and an in-order one rejects its flow.
  static constexpr uint64_t kMaxSessionBufferedBytes = 64u << 20;
  // The receive flows one session keeps at most (a finished one is kept for
  // two minutes after it completed); data for a new flow past it is
  // dropped unanswered, so a peer cannot grow the table without bound.
  static constexpr int32_t kMaxRecvFlows = 4096;

  SessionFlowTable();
  ~SessionFlowTable() override;

  // --- What the flows use.
  // The flow's ID (1 and up), or 0 when it cannot be listed.
  uint32_t registerSendFlow(SendFlow* flow);
  // Frees the flow's ID while the ID still names that flow.
  void unregisterSendFlow(SendFlow* flow);
  SendFlow* sendFlow(uint32_t flowId) const;
  // The flow waits to write data of its priority; false when it cannot be
  // listed.
  bool enqueueSendFlow(Session* session, SendFlow* flow, int32_t priority);
  bool addRecvFlow(uint64_t flowId, RecvFlow* flow);
  RecvFlow* recvFlow(uint64_t flowId);
  int32_t recvFlowCount() const { return m_recvFlows.count(); }
  void forgetRecvFlow(uint64_t flowId);
  // The flow owes an acknowledgement.
  void owe(RecvFlow* flow);
  // What the session's receive flows buffer together; flows report each
  // change of their queues.
  uint64_t recvBufferedBytes() const { return m_recvBuffered; }
  void adjustRecvBuffered(int64_t delta) { m_recvBuffered = uint64_t(int64_t(m_recvBuffered) + delta); }
  int32_t sendFlowCount() const { return m_sendFlows.count(); }
  // Calls the function for every send flow of the table.
  void forEachSendFlow(void (*function)(SendFlow* flow, void* context), void* context);

  // --- SessionFlows.
  bool onUserData(Session* session, uint8_t flags, uint64_t flowId, uint64_t sequenceNumber,
                  uint64_t forwardSequenceNumber, const uint8_t* fragment, uint32_t length) override;
  bool onAcknowledgement(Session* session, uint8_t chunkType, uint32_t flowId, uint32_t bufferAvailable,
                         uint64_t cumulativeAcknowledgement, const uint8_t* rest, uint32_t length,
                         uint64_t* highestAcknowledgedSerial) override;
  bool onBufferProbe(Session* session, uint64_t flowId) override;
  bool onFlowException(Session* session, uint64_t flowId, uint64_t exceptionCode) override;
  bool writeData(Session* session, int32_t priority, uint64_t packetSerial, uint32_t now) override;
  bool writeAcknowledgements(Session* session, uint32_t now) override;
  bool owesAcknowledgement(Session*) override { return m_owing.count() > 0; }
  void onSessionOpen(Session* session) override;
  void onAddressChanged(Session* session) override;
  void onSessionClosed(Session* session) override;

 private:
  RTMFPUtil::List m_sendFlows;
  RTMFPUtil::SparseArray m_recvFlows;
  // Not owning: a listed send flow is in m_sendFlows, and leaves these
  // lists when it leaves that one.
  RTMFPUtil::List m_ready[kPriorityCount];
  RTMFPUtil::List m_owing;
  uint64_t m_recvBuffered = 0;
};

}  // namespace RTMFP
