// The sending half of a flow: the user writes messages; the flow cuts them
// into numbered fragments, keeps them queued until the peer acknowledges
// them, writes them into its session's packets while the peer's buffer and
// the session's window allow, sends lost ones again, abandons those whose
// lifetime passed, probes a peer whose buffer is full, and tells its user
// when it may write and when the flow ends.
//
// Invariant: the queue holds the unacknowledged fragments in sequence order
// and its sum is the queued bytes; bytes in flight is the sum of the
// payloads in flight of the queued fragments that are in the session's
// flight list. Every fragment up to the forward sequence number is
// acknowledged or abandoned.
#pragma once

#include <cstdint>

#include "net/p2p/transport/Flow.h"
#include "net/p2p/transport/TransmissionControl.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/Timer.h"

namespace RTMFP {

class SendFlow;
class SessionFlowTable;

// The time limits of one message, shared by its fragments; a limit of -2
// never runs out.
class SendDataLifetime : public RTMFPUtil::Object {
 public:
  static constexpr int32_t kNoLimit = -2;

  SendDataLifetime(int32_t beforeFirstTransmission, int32_t afterFirstTransmission, bool hasLimits)
      : limitBeforeFirstTransmission(beforeFirstTransmission),
        limitAfterFirstTransmission(afterFirstTransmission),
        hasLimits(hasLimits) {}

  int32_t limitBeforeFirstTransmission;
  int32_t limitAfterFirstTransmission;
  bool hasLimits;
  bool abandoned = false;
};

// One fragment of a message.
class SendData : public InFlightData {
 public:
  enum Flags : uint8_t {
    kFinal = 0x01,
    kAbandoned = 0x02,
    kFragmentMask = 0x30,
    kWhole = 0x00,
    kFirst = 0x10,
    kLast = 0x20,
    kMiddle = 0x30,
    kOptions = 0x80,
  };

  SendData(SendFlow* flow, const uint8_t* bytes, uint32_t length, uint64_t sequenceNumber,
           SendDataLifetime* lifetime, uint32_t queueTime, uint8_t flags);
  ~SendData() override;

  void onLost() override;
  bool inFlight() const { return flightIndex > 0; }
  bool isAbandoned(uint32_t now);

  RTMFPUtil::Data payload;
  uint64_t sequenceNumber;
  SendFlow* flow;  // not retained
  uint32_t transmissions = 0;
  uint32_t chunkPayloadLength = 0;
  uint32_t payloadInFlight = 0;
  SendDataLifetime* lifetime;  // retained
  uint32_t queueTime;
  uint32_t firstTransmissionTime = 0;
  uint8_t flags;
};

class SendFlow : public Flow {
 public:
  static constexpr uint32_t kFragmentSize = 1164;
  static constexpr uint32_t kDefaultSendBuffer = 131072;
  static constexpr uint32_t kInitialPeerBuffer = 65536;
  static constexpr uint32_t kUnlimitedBuffer = UINT32_MAX;
  static constexpr uint32_t kFirstProbeInterval = 1000;
  static constexpr uint32_t kMaxProbeInterval = 60000;
  static constexpr uint32_t kFinishedWait = 130000;
  static constexpr uint64_t kReturnAssociationOption = 10;

  // Answers of `writeChunks`.
  enum WriteResult : int32_t { kNothingToWrite = 0, kPacketFull = 1, kWrote = 2 };

  SendFlow(Instance* endpoint, void* userContext, const RTMFPUtil::Data* discriminator,
           const RTMFPUtil::Data* options, uint32_t sendBufferCapacity, int32_t priority);
  ~SendFlow() override;

  // --- Flow.
  bool isOpen() const override { return m_open; }
  void close() override;
  double deliveryIndicator() const override;
  void notifyAddressChanged() override;

  // Binds the flow to an open session of the table: it registers there and
  // gets its flow ID; a failed registration closes the flow with exception.
  // Any candidate sessions are let go and the endpoint forgets the flow as
  // waiting.
  bool bind(Session* session, SessionFlowTable* table);
  // Looks for an open session to the peer, or opens sessions to it: by the
  // flow's discriminator, else one a candidate address, the first after
  // firstDelay and each next one step later. Only while unbound.
  void start(const struct sockaddr* const* addresses, int32_t count, uint32_t firstDelay, uint32_t step);
  // A session the endpoint opened gets a responder or opens: binds to it
  // (or to the other session, already keying or open) when it concerns the
  // flow.
  void offerSession(Session* session, Session* other, const RTMFPUtil::Data* peerIdentity,
                    const RTMFPUtil::Sockaddr* address);
  // Writes one message; false (nothing queued) unless bound to an open
  // session, or for null bytes of a non-zero length. Null limits: none.
  bool write(const uint8_t* bytes, uint32_t length, const int32_t* limits = nullptr);
  bool addOption(uint64_t type, const void* bytes, uint32_t length);
  bool setReturnAssociation(uint64_t recvFlowId, const Session* recvFlowSession);
  void requestWritableNotification();
  uint32_t queuedBytes() const { return uint32_t(m_queue.sum()); }
  bool isWritable() const;
  void closeWithException();

  // --- The session's side.
  int32_t writeChunks(uint32_t now);
  void onLost(SendData* fragment);
  bool onAcknowledgement(uint8_t chunkType, uint32_t bufferAvailable, uint64_t cumulativeAcknowledgement,
                         const uint8_t* rest, uint32_t length, uint64_t* highestAcknowledgedSerial);
  bool onException(uint64_t code);
  bool requestTransmission();
  // The session closed: a bound flow closes with exception; a waiting flow
  // loses the candidate and closes when it was the last.
  void onSessionGone(Session* gone);
  int32_t candidateSessionCount() const { return m_candidateSessions.count(); }
  // The endpoint's work of kind 11.
  void runWritableNotification();

  uint32_t flowId() const { return m_flowId; }
  int32_t priority() const { return m_priority; }
  const RTMFPUtil::Data* endpointDiscriminator() const { return m_discriminator; }
  uint64_t nextSequenceNumber() const { return m_nextSequenceNumber; }
  uint64_t forwardSequenceNumber() const { return m_forwardSequenceNumber; }
  uint32_t bytesInFlight() const { return m_bytesInFlight; }
  uint32_t peerBufferAvailable() const { return m_peerBuffer; }
  uint32_t probeInterval() const { return m_probeInterval; }
  bool isProbing() const { return m_probeTimer != nullptr; }
  bool isFinished() const { return m_finished; }
  bool exceptionReceived() const { return m_exception; }
  const RTMFPUtil::SumList& queue() const { return m_queue; }
  const RTMFPUtil::Data* options() const { return m_options; }

 private:
  SendData* fragmentAt(int32_t index) const { return static_cast<SendData*>(m_queue.objectAt(index)); }
  bool isBoundToOpenSession() const;
  bool queueFragment(const uint8_t* bytes, uint32_t length, SendDataLifetime* lifetime, uint8_t flags);
  bool writeFragment(SendData* fragment, bool next, bool firstInPacket, uint32_t now);
  void acknowledgeAt(int32_t index, uint64_t* highestSerial);
  // Acknowledges every queued fragment from the index on whose sequence
  // number is at most the end; answers the index where it stopped.
  int32_t acknowledgeThrough(int32_t index, uint64_t end, uint64_t* highestSerial);
  bool probingNeeded() const;
  void startProbing();
  void checkWritable();
  void checkFinished();
  void releaseSession();
  bool isCandidate(Session* session) const;
  void addCandidate(Session* session);
  // Releases every candidate session but the one kept (null: all).
  void releaseCandidates(Session* kept);
  bool isCandidateAddress(const RTMFPUtil::Sockaddr* address) const;
  static void onProbeTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onFinishedTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);

  uint32_t m_flowId = 0;
  RTMFPUtil::Data* m_discriminator = nullptr;
  RTMFPUtil::Data* m_options = nullptr;
  SessionFlowTable* m_table = nullptr;  // the session's, which holds it
  RTMFPUtil::CallbackTimer* m_probeTimer = nullptr;
  uint32_t m_probeInterval = kFirstProbeInterval;
  uint32_t m_sendBufferCapacity;
  uint32_t m_peerBuffer = kInitialPeerBuffer;
  uint32_t m_bytesInFlight = 0;
  int32_t m_priority;
  uint64_t m_nextSequenceNumber = 1;
  uint64_t m_forwardSequenceNumber = 0;
  RTMFPUtil::SumList m_queue;
  RTMFPUtil::List m_candidateAddresses;  // of Sockaddr
  RTMFPUtil::List m_candidateSessions;   // each with this flow as a user
  bool m_everQueued = false;
  bool m_everAcknowledged = false;
  bool m_open = true;
  bool m_finished = false;
  bool m_exception = false;
  bool m_notificationsWanted = false;
  bool m_notificationQueued = false;
  bool m_userOfSession = false;
};

}  // namespace RTMFP
