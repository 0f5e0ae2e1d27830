// One session: an encrypted association between this endpoint and one peer,
// opened by this endpoint (the initiator) or accepted from a peer (the
// responder). It dispatches the chunks of the packets addressed to its
// session ID, answers pings, probes a peer that moved, keeps itself alive,
// closes with a handshake, and builds every packet sent under its ID; its
// transmission controller paces what its flows send.
//
// Invariant: a session is in the endpoint's session list under the ID it
// was given until it unregisters for good; the list holds one reference, and
// so does every timer the session started. Packets are sent only from
// `transmit` (and single chunks through the session-less handler's queue);
// once keys are established every packet uses the session key.
//
// Files: Session.cpp (life cycle, chunk dispatch, packets), SessionOpening.cpp
// (opening and keying), SessionTransmission.cpp (the controller's timers,
// acknowledgements and scheduling).
#pragma once

#include <cstdint>

#include "net/p2p/transport/ICryptoAdapter.h"
#include "net/p2p/transport/ISession.h"
#include "net/p2p/transport/TransmissionControl.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/SortedCollection.h"
#include "net/p2p/transport/util/Timer.h"

namespace RTMFP {

class IIKeyingWorkItem;
class RHelloWorkItem;
class RIKeyingWorkItem;
class RHelloCookieChangeWorkItem;
class SessionFlows;
class SessionFlowTable;

class Session : public ISession {
 public:
  enum State : int32_t {
    kNew = -1,
    kOpening = 1,
    kKeying = 2,
    kOpen = 3,
    kFailed = 4,
    kClosing = 5,
    kClosedByPeer = 6,
    kClosed = 7,
  };
  // Close modes.
  enum CloseMode : int32_t {
    kCloseOrderly = 0,
    kClosePeerRequest = 1,
    kCloseAbort = 2,
    kCloseAcknowledged = 3
  };

  static constexpr uint32_t kOpeningLimit = 95000;
  static constexpr int32_t kHandshakeInterval = 1500;
  static constexpr int32_t kTimerInterval = 5000;
  static constexpr uint32_t kClosedByPeerWait = 19000;
  static constexpr uint32_t kProbeAnswerLimit = 133;
  static constexpr uint32_t kEchoSilence = 32000;
  static constexpr uint32_t kTimeCriticalWindow = 800;
  static constexpr uint32_t kDelayedAcknowledgement = 200;
  static constexpr int32_t kMaxCandidates = 24;
  static constexpr int32_t kMaxHeldDatagrams = 12;

  explicit Session(Instance* instance);
  ~Session() override;

  // --- The endpoint's view (also scripted by the endpoint's tests).
  virtual int32_t state() const { return m_state; }
  virtual void close(int32_t mode);
  // An empty ping that asks the peer to show it is still there.
  virtual void sendKeepalivePing();
  // The clock value of the last packet sent.
  virtual uint32_t lastSendTime() const { return m_lastSendTime; }
  // Sent data has waited for an acknowledgement since a recorded time.
  virtual bool hasUnacknowledgedData() const { return m_unacknowledged; }

  uint32_t sessionId() const { return m_sessionId; }
  void setSessionId(uint32_t sessionId) { m_sessionId = sessionId; }

  // --- ISession.
  int32_t transmit(int32_t interfaceId, int32_t interfaceKind, int32_t priority) override;
  SessionKey* packetKey(uint32_t sessionId, bool decrypting) override;
  bool fillPacketHeader(bool markAsSent) override;
  void onPacket(const RTMFPUtil::Sockaddr* source, uint32_t sessionId, int32_t interfaceId) override;
  void onUndecryptablePacket(const RTMFPUtil::Sockaddr* source, int32_t interfaceId, const uint8_t* bytes,
                             uint32_t length) override;

  // --- Opening and keying (SessionOpening.cpp).
  void startOpening(const RTMFPUtil::Data* discriminator);
  void addCandidateAddress(const RTMFPUtil::Sockaddr* address, uint32_t firstDelay);
  virtual bool onRedirect(const RTMFPUtil::Sockaddr* source, const RTMFPUtil::List* addresses);
  virtual bool onResponderHello(const uint8_t* cookie, uint32_t cookieLength, const uint8_t* certificate,
                                uint32_t certificateLength, const RTMFPUtil::Sockaddr* source,
                                int32_t interfaceId);
  void buildInitiatorKeying(RHelloWorkItem* item);
  void enterKeying(RHelloWorkItem* item);
  void verifyResponderKeying(RIKeyingWorkItem* item);
  void completeOpen(RIKeyingWorkItem* item);
  void rebuildInitiatorKeying(RHelloCookieChangeWorkItem* item);
  void restartInitiatorKeying(RHelloCookieChangeWorkItem* item);
  void acceptInitiatorKeying(IIKeyingWorkItem* item);
  void buildResponderKeying(IIKeyingWorkItem* item);
  void sendResponderKeying(IIKeyingWorkItem* item);
  // True when this session was made by exactly this IIKeying (after
  // answering it again with its RIKeying).
  virtual bool onDuplicateInitiatorKeying(CryptoCert* certificate, uint32_t initiatorSessionId,
                                          const RTMFPUtil::Data* initiatorComponent);
  virtual bool isOpeningToAddress(const RTMFPUtil::Sockaddr* address) const;
  // The peer's certificate once the handshake has one, else null.
  virtual CryptoCert* farCertificate() const { return m_farCertificate; }

  // --- Life cycle and dispatch (Session.cpp).
  void addUser();
  void removeUser();
  int32_t users() const { return m_users; }
  // One chunk in a packet of its own through the session-less handler's
  // queue, to the peer under its session ID.
  bool sendChunk(uint8_t chunkType, const uint8_t* bytes, uint32_t length);
  void setAddress(const RTMFPUtil::Sockaddr* address);
  void setInterface(int32_t interfaceId);
  void sendAddressProbe(const RTMFPUtil::Sockaddr* address, int32_t interfaceId);
  bool verifyAddressProbe(const uint8_t* payload, uint32_t length, const RTMFPUtil::Sockaddr* source);
  void notifyFlowsOfAddressChange();
  bool peerMatchesDiscriminator(const RTMFPUtil::Data* discriminator);
  // The flows' owner; null carries no flows.
  void setFlows(SessionFlows* flows) { m_flows = flows; }
  // The session's own flows, held for its whole life; they become its
  // flows' owner.
  void adoptFlowTable(SessionFlowTable* table);
  SessionFlowTable* flowTable() const { return m_flowTable; }
  SessionKey* sessionKey() const { return m_sessionKey; }
  uint32_t retransmissionLimit() const { return m_retransmissionLimit; }
  void setRetransmissionLimit(uint32_t milliseconds) { m_retransmissionLimit = milliseconds; }
  uint32_t keepalivePeriod() const { return m_keepalive; }
  // The new interval, with the keepalive timer due now so it reckons anew.
  void setKeepalivePeriod(uint32_t milliseconds);

  // --- Transmission control (SessionTransmission.cpp).
  void noteTimeCriticalReceived(uint32_t now);
  void noteTimeCriticalSent(uint32_t now);
  bool mayGrowQuickly() const;
  void armRetransmitTimer();
  void scheduleTransmit(int32_t priority);
  bool scheduleAllPriorities();
  // A flow has data of the priority to send.
  bool requestTransmit(int32_t priority);
  // A receive flow owes an acknowledgement (or, with acknowledgeNow, must
  // send it at once).
  void scheduleAck(bool acknowledgeNow);
  TransmissionControl& control() { return m_control; }
  const TransmissionControl& control() const { return m_control; }

  const RTMFPUtil::Sockaddr& peerAddress() const { return m_peerAddress; }
  int32_t interfaceId() const { return m_interfaceId; }
  bool isInitiator() const { return m_initiator; }
  bool keysEstablished() const { return m_keysEstablished; }
  const RTMFPUtil::Data* endpointDiscriminator() const { return m_discriminator; }
  const RTMFPUtil::Data* tag() const { return m_tag; }
  int32_t candidateCount() const { return m_candidates ? m_candidates->count() : 0; }
  int32_t heldDatagramCount() const { return m_held ? m_held->count() : 0; }
  const RTMFPUtil::Data* keyingPayload() const { return m_keyingPayload; }
  bool keepaliveOutstanding() const { return m_keepaliveOutstanding; }

 private:
  struct PacketWalk;
  bool dispatchChunk(uint8_t type, const uint8_t* payload, uint32_t length, PacketWalk& walk);
  bool dispatchKeyingChunk(uint8_t type, const uint8_t* payload, uint32_t length);
  bool onPing(const uint8_t* payload, uint32_t length);
  bool onPingReply(const uint8_t* payload, uint32_t length, PacketWalk& walk);
  bool onCloseChunk(uint8_t type, PacketWalk& walk);
  bool onForwardedIHello(const uint8_t* payload, uint32_t length, PacketWalk& walk);
  bool onDataChunk(uint8_t type, const uint8_t* payload, uint32_t length, PacketWalk& walk);
  bool onAckChunk(uint8_t type, const uint8_t* payload, uint32_t length, PacketWalk& walk);
  bool onRIKeying(const uint8_t* payload, uint32_t length);
  bool onCookieChange(const uint8_t* payload, uint32_t length);
  void probeDigest(const uint8_t* header, const RTMFPUtil::Sockaddr* address, uint8_t* digest);
  void becomeOpen();
  void unregister(bool forGood);
  void endClose();
  RTMFPUtil::CallbackTimer* startTimer(uint32_t firstDelay, int32_t interval,
                                       RTMFPUtil::CallbackTimer::Callback callback);
  static void cancelTimer(RTMFPUtil::CallbackTimer*& timer);
  bool buildKeying(const RTMFPUtil::Data* cookie, const RTMFPUtil::Data* component, RTMFPUtil::Data* out);
  void startIIKeyingTimer();
  void sendKeyingChunk(uint8_t type, uint32_t packetSessionId);
  TransmissionControl::Traffic traffic() const;
  void onAcknowledgementsProcessed(uint64_t highestSerial, uint32_t flightBefore);
  bool writeAcks();

  static void onOpeningLimit(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onIHelloTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onIIKeyingTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onIdleTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onKeepaliveTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onCloseRequestTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onCloseWaitTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onRetransmitTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onDelayedAckTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onTimeCriticalReceivedTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now,
                                          RTMFPUtil::Object* user);
  static void onTimeCriticalSentTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);

  // Kept apart from the endpoint: a session's last reference may go with
  // the endpoint's timer list, after the rest of the endpoint.
  ICryptoAdapter* m_crypto;
  int32_t m_state = kNew;
  uint32_t m_sessionId = 0;
  uint32_t m_farSessionId = 0;
  RTMFPUtil::Sockaddr m_peerAddress;
  int32_t m_interfaceId = -1;
  uint32_t m_retransmissionLimit;
  uint32_t m_idleLimit;
  uint32_t m_closeWait;
  uint32_t m_keepalive;
  TransmissionControl m_control;
  uint32_t m_lastSendTime;
  int32_t m_lastTimestampSent = -1;
  int32_t m_lastEchoSent = -1;
  uint32_t m_lastProbeSecond = 0;
  int32_t m_users = 0;
  RTMFPUtil::Set* m_candidates = nullptr;
  RTMFPUtil::Data* m_discriminator = nullptr;
  RTMFPUtil::Data* m_tag = nullptr;
  RTMFPUtil::Data* m_nearComponent = nullptr;
  RTMFPUtil::Data* m_farComponent = nullptr;
  RTMFPUtil::Data* m_keyingPayload = nullptr;
  CryptoCert* m_farCertificate = nullptr;
  SessionKey* m_sessionKey = nullptr;
  RTMFPUtil::List* m_held = nullptr;
  SessionFlows* m_flows = nullptr;  // not owned
  SessionFlowTable* m_flowTable = nullptr;

  // Timers: the endpoint's list holds them, each holds the session.
  RTMFPUtil::CallbackTimer* m_idleTimer = nullptr;
  RTMFPUtil::CallbackTimer* m_keepaliveTimer = nullptr;
  RTMFPUtil::CallbackTimer* m_retransmitTimer = nullptr;
  uint32_t m_retransmitFireTime = 0;
  uint32_t m_unacknowledgedSince = 0;
  RTMFPUtil::CallbackTimer* m_delayedAckTimer = nullptr;
  uint32_t m_ackReferenceTime = 0;
  RTMFPUtil::CallbackTimer* m_timeCriticalReceivedTimer = nullptr;
  uint32_t m_lastTimeCriticalReceived = 0;
  uint32_t m_lastTimeCriticalReverseReceived = 0;
  RTMFPUtil::CallbackTimer* m_timeCriticalSentTimer = nullptr;
  uint32_t m_lastTimeCriticalSent = 0;

  bool m_keyingVerified = false;
  bool m_keysEstablished = false;
  bool m_initiator = false;
  bool m_closeBegun = false;
  bool m_unregistered = false;
  bool m_registeredByAddress = false;
  bool m_keepaliveOutstanding = false;
  bool m_unacknowledged = false;
  bool m_acknowledgeNow = false;
  bool m_dataSinceAcknowledgement = false;
  bool m_cookieChangeAllowed = true;
  bool m_replaceDiscriminator = false;
  uint8_t m_probeCounter = 0;
  uint8_t m_acceptedProbeCounter = 0;
};

}  // namespace RTMFP
