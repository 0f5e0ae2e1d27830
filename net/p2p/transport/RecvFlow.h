// The receiving half of a flow: offered to the user, accepted or refused; it
// drops duplicates, keeps fragments until their message is complete,
// delivers whole messages in sequence order (or in any order, or holds
// them), follows the sender's forward sequence number, acknowledges with
// the buffer it has left, reports a refusal with Flow Exception Reports, and
// ends once the final fragment and everything before it arrived.
//
// Invariant: the reassembly queue is in sequence order and its sum is the
// buffered bytes; every sequence number up to the cumulative acknowledgement
// was received or given up, and the received set holds only numbers above
// it. A run of consecutive fragments of one message keeps its first and last
// queue index exact at both of its ends. A flow never buffers more than its
// ceiling (the larger of its capacity and kMaxBufferedBytes), and the flows
// of one session together never more than the table's session ceiling: the
// next expected fragment is kept past the capacity, so a message longer than
// the capacity can complete, but one that would pass a ceiling rejects the
// flow and frees its queue.
#pragma once

#include <cstdint>

#include "net/p2p/transport/Flow.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/IndexSet.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Timer.h"

namespace RTMFP {

class SendFlow;
class SessionFlowTable;

class RecvFlow : public Flow {
 public:
  enum DeliveryMode : int32_t { kInOrder = 0, kAnyOrder = 1, kHeld = 2 };
  static constexpr uint32_t kCompleteWait = 120000;
  static constexpr uint32_t kMaxAdvertisedKiB = 0x3FFFFF;
  // Out-of-order fragments that would split the received set further are
  // not kept past this many ranges, which bounds the set and the
  // acknowledgement's work.
  static constexpr int32_t kMaxReceivedRanges = 1024;
  // What a flow may buffer at most when its capacity is smaller: the longest
  // message it can reassemble, and what held messages may fill.
  static constexpr uint32_t kMaxBufferedBytes = 16u << 20;

  // One received fragment.
  class RecvData : public RTMFPUtil::Object {
   public:
    enum Flags : uint8_t { kFinal = 0x01, kFirst = 0x02, kLast = 0x04, kComplete = 0x08, kAbandoned = 0x10 };
    RecvData(const uint8_t* bytes, uint32_t length, uint64_t sequence, uint8_t fragmentFlags)
        : sequenceNumber(sequence), flags(fragmentFlags) {
      payload.init(length ? bytes : nullptr, length, 0);
    }
    // The stored flags of a chunk's flags byte.
    static uint8_t flagsOf(uint8_t chunkFlags);

    RTMFPUtil::Data payload;
    uint64_t sequenceNumber;
    int32_t firstIndex = 0;
    int32_t lastIndex = 0;
    uint8_t flags;
  };

  RecvFlow(Session* session, SessionFlowTable* table, uint64_t flowId, SendFlow* returnFlow,
           RTMFPUtil::Object* metadata, bool hasMetadata);
  ~RecvFlow() override;

  // --- Flow.
  bool isOpen() const override { return m_open; }
  void close() override { reject(0); }
  void notifyAddressChanged() override;

  bool accept(uint32_t capacity, void* userContext, int32_t deliveryMode);
  void reject(uint64_t code);
  bool setDeliveryMode(int32_t mode);
  int32_t deliveryMode() const { return m_mode; }
  RTMFPUtil::Object* metadata() const { return m_metadata; }
  SendFlow* returnFlow() const;
  uint32_t bufferedBytes() const { return uint32_t(m_queue.sum()); }

  // --- The session's side.
  // True asks the session to schedule an acknowledgement.
  bool onData(const uint8_t* bytes, uint32_t length, uint8_t chunkFlags, uint64_t sequenceNumber,
              uint64_t forwardSequenceNumber, uint32_t now);
  bool writeAck();
  void onSessionGone();
  // The endpoint's work of kind 12: delivery after a change of mode.
  void runModeChange();

  uint64_t flowId() const { return m_flowId; }
  uint64_t cumulativeAcknowledgement() const { return m_cumulative; }
  const RTMFPUtil::IndexSet& receivedSet() const { return m_received; }
  uint32_t lastAdvertisedBuffer() const { return m_lastAdvertised; }
  // The buffer the next acknowledgement advertises, in KiB.
  uint32_t bufferAvailable() const;
  bool isComplete() const { return m_complete; }
  bool isRejected() const { return m_rejected; }
  bool isAwaitingAcceptance() const { return m_awaitingAcceptance; }
  uint32_t receiveBufferCapacity() const { return m_capacity; }
  // The most this flow buffers before it is rejected.
  uint32_t bufferCeiling() const { return m_capacity > kMaxBufferedBytes ? m_capacity : kMaxBufferedBytes; }
  // The session's table no longer counts this flow's bytes (it forgot the
  // flow, or the session is gone).
  void leaveTable();

 private:
  RecvData* fragmentAt(int32_t index) const { return static_cast<RecvData*>(m_queue.objectAt(index)); }
  bool isDuplicate(uint64_t sequenceNumber) const;
  // Stores the fragment; answers the index of a message it completed, or 0.
  int32_t store(const uint8_t* bytes, uint32_t length, uint8_t flags, uint64_t sequenceNumber);
  int32_t link(int32_t before, int32_t after);
  void advanceCumulative(uint64_t forwardSequenceNumber, uint32_t now);
  void deliver(uint64_t hintSequenceNumber);
  bool deliverAt(int32_t index);
  void removeRun(int32_t first, int32_t last);
  // Keeps the table's count of the session's buffered bytes equal to the
  // sum of its flows' queues.
  void accountBuffered();
  // A fragment that would pass a ceiling: the flow is rejected, its queue
  // freed and its user told.
  void overflow();
  void acknowledgeNow();
  static void onExceptionTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onCompleteTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);

  SessionFlowTable* m_table;  // the session's, which holds it
  RTMFPUtil::Object* m_metadata;
  uint64_t m_flowId;
  uint64_t m_cumulative = 0;
  uint64_t m_finalSequenceNumber = 0;
  RTMFPUtil::IndexSet m_received;
  RTMFPUtil::SumList m_queue;
  uint32_t m_capacity = 0;
  uint32_t m_lastAdvertised = 0;
  uint32_t m_accountedBytes = 0;  // what the table counts of this flow
  uint64_t m_exceptionCode = 0;
  int32_t m_mode = kInOrder;
  SendFlow* m_returnFlow;
  RTMFPUtil::CallbackTimer* m_exceptionTimer = nullptr;
  bool m_open = false;
  bool m_rejected = false;
  bool m_finalReceived = false;
  bool m_complete = false;
  bool m_awaitingAcceptance = true;
  bool m_exceptionWithAcks = false;
  bool m_hasMetadata;
  bool m_userOfSession = true;
};

}  // namespace RTMFP
