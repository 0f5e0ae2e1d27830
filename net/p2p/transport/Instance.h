// One RTMFP endpoint: it owns everything one peer-to-peer connection needs
// (the four adapters through which it meets the outside, its interfaces,
// the sessions by ID, the lookup tables that find a session by tag,
// discriminator or peer address, the timer list, posted work and the one
// packet buffer in which every packet is built or read).
//
// The endpoint is passive: the platform drives it from one thread through
// `onReceivePacket`, `onInterfaceWritable`, `serviceTimers` and `doWork`, and
// asks `nextTimeout` how long it may sleep. Invariant: every call comes from
// that one thread (the first entry's, checked in debug builds); nothing is
// sent but from an interface's `onWritable`, one packet at a time.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <thread>

#include "net/p2p/transport/IAPIAdapter.h"
#include "net/p2p/transport/ICryptoAdapter.h"
#include "net/p2p/transport/IGroupsController.h"
#include "net/p2p/transport/IMetadataAdapter.h"
#include "net/p2p/transport/IPlatformAdapter.h"
#include "net/p2p/transport/InstanceTimerList.h"
#include "net/p2p/transport/NoSession.h"
#include "net/p2p/transport/PacketFormat.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/Dictionary.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Timer.h"

namespace RTMFP {

class Flow;
class IIKeyingWorkItem;
class Interface;
class SendFlow;
class Session;

class Instance : public RTMFPUtil::Object {
 public:
  // Work kinds (`postWork`, `doWork`); kinds 15 and above are ignored.
  enum WorkKind : int32_t {
    kWorkDrop = 0,
    kWorkBuildInitiatorKeying = 1,
    kWorkEnterKeying = 2,
    kWorkVerifyInitiatorKeying = 3,
    kWorkAcceptInitiator = 4,
    kWorkBuildResponderKeying = 5,
    kWorkSendResponderKeying = 6,
    kWorkVerifyResponderKeying = 7,
    kWorkCompleteOpen = 8,
    kWorkRebuildInitiatorKeying = 9,
    kWorkRestartInitiatorKeying = 10,
    kWorkWritable = 11,
    kWorkDeliver = 12,
    kWorkShutdownComplete = 13,
    kWorkAddressChanged = 14,
    kWorkKindCount = 15,
  };
  static constexpr uint32_t kCookieSecretLength = 64;
  static constexpr uint32_t kCookieTailLength = 32;
  static constexpr uint32_t kIdlePeriod = 3600000;
  static constexpr int32_t kIdlePingInterval = 5000;
  static constexpr int32_t kMaxTimeout = 5000;
  static constexpr uint32_t kDefaultRetransmissionLimit = 120000;
  static constexpr uint32_t kDefaultIdleLimit = 300000;
  static constexpr uint32_t kDefaultCloseWait = 90000;
  static constexpr uint32_t kDefaultKeepalive = 3600000;
  static constexpr uint32_t kMaxMetadataLength = 512;
  static constexpr uint32_t kCookieEpochSeconds = 75;
  // What peers can make the endpoint keep: sessions (its own openings and
  // the ones peers open), and responder handshakes, each a valid IIKeying
  // from its verification until its RIKeying is sent or it is dropped.
  // Beyond either an initiator's IIKeying is dropped as a bad one would be;
  // it retries by its own timers. Every session may buffer up to its flow
  // table's ceiling, so the session limit bounds that too.
  static constexpr int32_t kDefaultSessionLimit = 256;
  static constexpr int32_t kDefaultHandshakeLimit = 32;

  // A null adapter, or no random bytes for the cookie secret and tail, ends
  // the process.
  Instance(IPlatformAdapter* platform, IAPIAdapter* api, ICryptoAdapter* crypto, IMetadataAdapter* metadata);
  ~Instance() override;

  IPlatformAdapter* platformAdapter() const { return m_platform; }
  IAPIAdapter* apiAdapter() const { return m_api; }
  ICryptoAdapter* cryptoAdapter() const { return m_crypto; }
  IMetadataAdapter* metadataAdapter() const { return m_metadata; }
  // The key of handshake packets: always absent, so the crypto adapter's
  // default key protects them.
  SessionKey* handshakeKey() const { return nullptr; }

  // --- The platform's entry points.
  // The new interface's ID (2 and up), or -1.
  int32_t addInterface(int32_t interfaceKind);
  void onReceivePacket(const uint8_t* bytes, uint32_t length, const struct sockaddr* address,
                       uint32_t addressLength, int32_t interfaceId);
  // True when more is waiting to be sent on the interface.
  bool onInterfaceWritable(int32_t interfaceId);
  int32_t nextTimeout(bool armed);
  void serviceTimers();
  void doWork(int32_t kind, RTMFPUtil::Object* item);

  // --- The user's operations.
  // The maker of the groups controller (borrowed; it outlives the
  // endpoint). Without one, groups are refused.
  void setGroupsControllerMaker(IGroupsControllerMaker* maker) { m_groupsMaker = maker; }
  // Makes and starts the controller on first use; a controller that cannot
  // start closes its groups and is dropped (false). True while one exists.
  bool enableGroups();
  IGroupsController* groupsController() const { return m_groups; }
  // The adapter of group flows: the controller's, or null without one.
  IAPIAdapter* groupsFlowAdapter() const { return m_groups ? m_groups->flowAdapter() : nullptr; }
  // A group under the specifier's bytes (without the terminating zero), its
  // members proving the authorisation's bytes when given. Null while
  // closing, for a null specifier or adapter, without a controller, or when
  // the controller refuses. The group is borrowed: the controller holds it.
  RTMFPUtil::Object* openGroup(const char* specifier, const char* authorization, void* groupAdapter,
                               void* context);
  // The metadata step of opening a flow: the source's bytes as the flow's
  // metadata (null without bytes); false when the adapter fails or the bytes
  // are more than 512. Flows are opened with it.
  bool encodeFlowMetadata(RTMFPUtil::Object* source, RTMFPUtil::Data** metadata);
  // A send flow to a peer, by its identity or by an endpoint discriminator
  // (then the addresses only help find it): it binds to an open session to
  // the peer or waits in the endpoint's send-flow set while sessions open.
  // Null while closing, for null addresses of a non-zero count, or when the
  // discriminator or the metadata step fails.
  SendFlow* openFlow(const struct sockaddr* const* addresses, int32_t count, uint32_t addressStep,
                     CryptoIdentity* peerIdentity, RTMFPUtil::Object* metadataSource, uint32_t bufferCapacity,
                     int32_t priority, void* userContext);
  SendFlow* openFlowToEndpointDiscriminator(const struct sockaddr* const* addresses, int32_t count,
                                            uint32_t addressStep, const uint8_t* discriminator,
                                            uint32_t discriminatorLength, RTMFPUtil::Object* metadataSource,
                                            uint32_t bufferCapacity, int32_t priority, void* userContext);
  // The waiting send flows hear of a session that got a responder or
  // opened, and of one that closed.
  void forEachSendFlow(Session* session, Session* other, const RTMFPUtil::Data* peerIdentity,
                       const RTMFPUtil::Sockaddr* address);
  void notifySendFlowsOfClose(Session* session);
  void forgetWaitingSendFlow(SendFlow* flow);
  int32_t waitingSendFlowCount() const { return m_sendFlows.count(); }
  // A new send flow in the open session of a flow of this endpoint (the
  // return path of a received flow), bound at once; its session holds it.
  // Null when the session is not open or the metadata step fails.
  SendFlow* openFlowInSession(Flow* flow, RTMFPUtil::Object* metadataSource, uint32_t bufferCapacity,
                              int32_t priority, void* userContext);
  // The same on an open session of this endpoint.
  SendFlow* openFlowOnSession(Session* session, RTMFPUtil::Object* metadataSource, uint32_t bufferCapacity,
                              int32_t priority, void* userContext);
  void probeOpenSessions();
  void setDefaultSessionTimeout(uint32_t milliseconds);
  void setDefaultKeepalivePeriod(uint32_t milliseconds);
  // 0 (or less) restores the default.
  void setSessionLimit(int32_t limit);
  void setHandshakeLimit(int32_t limit);
  int32_t sessionLimit() const { return m_sessionLimit; }
  int32_t handshakeLimit() const { return m_handshakeLimit; }
  int32_t handshakeCount() const { return m_handshakes.count(); }
  // Initiators' IIKeyings dropped at a limit, since the endpoint began.
  uint32_t refusedInitiators() const { return m_refusedInitiators; }
  void shutdown();
  void close(int32_t mode);
  bool isClosing() const { return m_closing; }

  // --- What sessions, flows and the handshake use.
  uint32_t now() { return m_platform->getCurrentTime(); }
  // A timer on the endpoint's list, due after the first delay and then every
  // interval (0: once); the list keeps it, the answer is borrowed. Null for a
  // null callback.
  RTMFPUtil::CallbackTimer* setTimer(uint32_t firstDelay, int32_t interval,
                                     RTMFPUtil::CallbackTimer::Callback callback, RTMFPUtil::Object* context,
                                     bool retainContext);
  // Hands the item back through the platform; with addToList the endpoint
  // keeps it (and a reference) until kind 0 drops it.
  void postWork(int32_t kind, RTMFPUtil::Object* item, bool addToList, void* context);
  int32_t workCount() const { return m_work.count(); }

  // The session's new ID (2 and up), given to it too; 0 when it cannot be had.
  uint32_t addSession(Session* session);
  // 0 gives the session-less handler.
  ISession* sessionForID(uint32_t sessionId);
  void removeSession(uint32_t sessionId);
  int32_t sessionCount() const { return m_sessions.count(); }
  NoSession* noSession() { return &m_noSession; }

  bool interfaceExists(int32_t interfaceId) const;
  // The interfaces in list order: the first ID, then the one after an ID;
  // 0 past the end.
  int32_t firstInterfaceId() const { return m_interfaces.next(0); }
  int32_t nextInterfaceId(int32_t interfaceId) const { return m_interfaces.next(interfaceId); }
  bool scheduleSend(ISession* session, int32_t priority, int32_t interfaceId);

  // Lookup tables: a key is registered with its session and removed only
  // while it still maps to that session.
  bool registerTag(RTMFPUtil::Data* tag, Session* session);
  Session* sessionForTag(const RTMFPUtil::Data* tag);
  void unregisterTag(const RTMFPUtil::Data* tag, Session* session);
  bool registerOpeningDiscriminator(RTMFPUtil::Data* discriminator, Session* session);
  Session* openingSessionForDiscriminator(const RTMFPUtil::Data* discriminator);
  void unregisterOpeningDiscriminator(const RTMFPUtil::Data* discriminator, Session* session);
  // The key is a copy of the address.
  bool registerAddress(const RTMFPUtil::Sockaddr* address, Session* session);
  Session* sessionForAddress(const RTMFPUtil::Sockaddr* address);
  // The session limit leaves room for a session to the address: below it,
  // or the peer there keys again and replaces its session.
  bool roomForSessionTo(const RTMFPUtil::Sockaddr* address);
  void unregisterAddress(const RTMFPUtil::Sockaddr* address, Session* session);
  // The sets of open sessions under their discriminator; an emptied set
  // leaves the table.
  bool addOpenSession(RTMFPUtil::Data* discriminator, Session* session);
  void removeOpenSession(const RTMFPUtil::Data* discriminator, Session* session);
  Session* openSessionForDiscriminator(const RTMFPUtil::Data* discriminator);

  // A fresh 16-byte tag for an opening session, registered under it; the
  // caller gets one reference. Null for a null session or without random
  // bytes.
  RTMFPUtil::Data* newTag(Session* session);
  // With a discriminator, an open session under it; otherwise the session of
  // the first address of the list (of `Sockaddr`) that has one.
  Session* findSession(const RTMFPUtil::Data* discriminator, const RTMFPUtil::List* addresses);
  // An opening session of this endpoint that is opening to the address.
  Session* openingSessionToAddress(const RTMFPUtil::Sockaddr* address);

  void checkShutdownComplete();
  void timersChanged();

  // --- The session-less handshake (InstanceHandshake.cpp). A false answer
  // ends the walk of the packet that carried the chunk.
  bool onIHello(const uint8_t* discriminator, uint32_t discriminatorLength, const uint8_t* tag,
                uint32_t tagLength, const RTMFPUtil::Sockaddr* source, int32_t interfaceId, bool forwarded);
  // The cookie for a peer address in the current epoch (age 0) or the one
  // before (age 1), handed to the pool; null when it cannot be made.
  RTMFPUtil::Data* makeCookie(const RTMFPUtil::Sockaddr* address, uint32_t age, RTMFPUtil::ReleasePool* pool);
  // A cookie of this endpoint: the digest length plus 32 bytes, ending in
  // the cookie tail.
  bool isOurCookie(const uint8_t* cookie, uint32_t length);
  bool onIIKeying(const uint8_t* payload, uint32_t payloadLength, uint32_t initiatorSessionId,
                  const uint8_t* cookie, uint32_t cookieLength, const uint8_t* certificate,
                  uint32_t certificateLength, const uint8_t* component, uint32_t componentLength,
                  const uint8_t* signature, uint32_t signatureLength, const RTMFPUtil::Sockaddr* source,
                  int32_t interfaceId);
  void verifyInitiatorKeying(IIKeyingWorkItem* item);
  void acceptInitiator(IIKeyingWorkItem* item);
  // A new session in the session list with its ID; null when no ID can be
  // had. The caller gets one reference.
  Session* newSession();
  bool onRHello(const uint8_t* tag, uint32_t tagLength, const uint8_t* cookie, uint32_t cookieLength,
                const uint8_t* certificate, uint32_t certificateLength, const RTMFPUtil::Sockaddr* source,
                int32_t interfaceId);
  bool onRedirect(const uint8_t* tag, uint32_t tagLength, const RTMFPUtil::Sockaddr* source,
                  const RTMFPUtil::List* addresses);

  uint32_t tickCount() const { return m_tickCount; }
  const uint8_t* cookieSecret() const { return m_cookieSecret; }
  const uint8_t* cookieTail() const { return m_cookieTail; }
  RTMFPUtil::Data* reassemblyBuffer() { return &m_reassembly; }
  uint32_t lastTransmissionTime() const { return m_lastTransmission; }
  // The sessions that sent, and that received, time-critical data recently;
  // the sessions keep the counts.
  int32_t timeCriticalSenders() const { return m_timeCriticalSenders; }
  int32_t timeCriticalReceivers() const { return m_timeCriticalReceivers; }
  void countTimeCriticalSenders(int32_t change) { m_timeCriticalSenders += change; }
  void countTimeCriticalReceivers(int32_t change) { m_timeCriticalReceivers += change; }

  uint32_t defaultRetransmissionLimit() const { return m_retransmissionLimit; }
  uint32_t defaultIdleLimit() const { return m_idleLimit; }
  uint32_t defaultCloseWait() const { return m_closeWait; }
  uint32_t defaultKeepalive() const { return m_keepalive; }

  // --- The packet builder (one packet at a time, in the packet buffer).
  // Startup: flags 0x0B and limit 5000 whatever the limit given.
  bool startPacket(uint32_t limit, bool startup);
  bool startChunk(uint32_t chunkType);
  bool appendBytes(const void* bytes, uint32_t length);
  bool appendChunkBytes(const void* bytes, uint32_t length);
  bool appendChunkVLU(uint64_t value);
  uint32_t chunkLength() const { return m_length - m_chunkStart - kChunkHeaderLength; }
  void abandonChunk();
  uint8_t packetFlags() const { return m_flags; }
  void setPacketFlags(uint8_t flags) { m_flags = flags; }
  void setEcho(uint16_t echo);
  uint32_t packetLength() const { return m_length; }
  bool isPacketOpen() const { return m_open; }
  // Writes the header, encrypts and scrambles; on success `datagram()` holds
  // the bytes to send.
  bool finishPacket(SessionKey* key, uint32_t sessionId);
  const uint8_t* datagram() const { return m_datagram; }
  uint32_t datagramLength() const { return m_datagramLength; }
  // The finished datagram through the platform.
  bool sendFinishedPacket(const struct sockaddr* address, uint32_t addressLength, int32_t interfaceKind);

  // --- The chunk reader over the received packet.
  void resetChunkReader() { m_readPosition = m_bodyStart; }
  // The payload of the next chunk, or null: at the end (type 0, length 0)
  // or when the payload runs past the packet (type and length reported).
  const uint8_t* readNextChunk(uint8_t* type, uint32_t* length);
  uint8_t receivedFlags() const { return m_receivedFlags; }
  uint16_t receivedTimestamp() const { return m_receivedTimestamp; }
  uint16_t receivedEcho() const { return m_receivedEcho; }
  // Reads a plain packet of the given length from the packet buffer: false
  // when its header is cut short. Public so a decrypted packet can be read
  // without a session (the chunk reader's fuzzer does).
  bool parsePlainPacket(uint32_t length);
  uint8_t* packetBuffer() { return m_packet; }

 private:
  using WorkHandler = void (*)(Instance& instance, RTMFPUtil::Object* item);
  static const WorkHandler kWorkHandlers[kWorkKindCount];
  static void dropWork(Instance& instance, RTMFPUtil::Object* item);
  static void reportShutdown(Instance& instance, RTMFPUtil::Object* item);
  static void runVerifyInitiatorKeying(Instance& instance, RTMFPUtil::Object* item);
  static void runAcceptInitiator(Instance& instance, RTMFPUtil::Object* item);
  static void runBuildInitiatorKeying(Instance& instance, RTMFPUtil::Object* item);
  static void runEnterKeying(Instance& instance, RTMFPUtil::Object* item);
  static void runBuildResponderKeying(Instance& instance, RTMFPUtil::Object* item);
  static void runSendResponderKeying(Instance& instance, RTMFPUtil::Object* item);
  static void runVerifyResponderKeying(Instance& instance, RTMFPUtil::Object* item);
  static void runCompleteOpen(Instance& instance, RTMFPUtil::Object* item);
  static void runRebuildInitiatorKeying(Instance& instance, RTMFPUtil::Object* item);
  static void runRestartInitiatorKeying(Instance& instance, RTMFPUtil::Object* item);
  static void runAddressChanged(Instance& instance, RTMFPUtil::Object* item);
  static void runWritable(Instance& instance, RTMFPUtil::Object* item);
  static void runDeliver(Instance& instance, RTMFPUtil::Object* item);
  static void onTick(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onIdle(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);

  void checkThread();
  SendFlow* openWaitingFlow(const struct sockaddr* const* addresses, int32_t count, uint32_t addressStep,
                            RTMFPUtil::Data* discriminator, RTMFPUtil::Object* metadataSource,
                            uint32_t bufferCapacity, int32_t priority, void* userContext);
  bool applyFlowMetadata(SendFlow* flow, RTMFPUtil::Object* metadataSource);
  void closeSessions(int32_t mode);
  Interface* interfaceForID(int32_t interfaceId) const;
  Session* sessionInTable(RTMFPUtil::Dictionary& table, const void* key);
  void removeFromTable(RTMFPUtil::Dictionary& table, const void* key, Session* session);

  // Destroyed last: every timer's owner goes before it.
  InstanceTimerList m_timerList;
  IPlatformAdapter* m_platform;
  IAPIAdapter* m_api;
  ICryptoAdapter* m_crypto;
  IMetadataAdapter* m_metadata;
  RTMFPUtil::List m_interfaces;
  RTMFPUtil::List m_sessions;
  RTMFPUtil::Dictionary m_openingByTag;
  RTMFPUtil::Dictionary m_openingByDiscriminator;
  RTMFPUtil::Dictionary m_sessionsByAddress;
  RTMFPUtil::Dictionary m_openByDiscriminator;
  RTMFPUtil::List m_work;
  RTMFPUtil::List m_handshakes;  // of IIKeyingWorkItem, also in m_work
  RTMFPUtil::List m_sendFlows;   // waiting for a session to their peer
  NoSession m_noSession;
  IGroupsControllerMaker* m_groupsMaker = nullptr;
  IGroupsController* m_groups = nullptr;  // one reference
  uint8_t m_cookieSecret[kCookieSecretLength] = {};
  uint8_t m_cookieTail[kCookieTailLength] = {};
  uint32_t m_tickCount = 0;
  int32_t m_timeCriticalSenders = 0;
  int32_t m_timeCriticalReceivers = 0;

  // Packet state: the packet is built at kPacketHeaderRoom in m_packet so
  // the header goes in front of it without a copy; a received packet is
  // read from offset 0.
  uint8_t m_flags = 0;
  uint16_t m_echo = 0;
  uint8_t m_receivedFlags = 0;
  uint16_t m_receivedTimestamp = 0;
  uint16_t m_receivedEcho = 0;
  uint32_t m_length = 0;  // bytes of chunks built
  uint32_t m_limit = 0;
  uint32_t m_chunkStart = 0;
  bool m_open = false;
  uint32_t m_bodyStart = 0;
  uint32_t m_readPosition = 0;
  uint32_t m_readEnd = 0;
  uint32_t m_datagramLength = 0;
  uint8_t m_packet[kPacketBufferSize];
  // The scrambled session ID, the encrypted packet and 8 bytes that stand
  // in for a short packet's missing scramble words.
  uint8_t m_datagram[kPacketBufferSize + 8];

  RTMFPUtil::Data m_reassembly;
  uint32_t m_lastTransmission = 0;
  RTMFPUtil::CallbackTimer* m_idleTimer = nullptr;  // held by the list
  uint32_t m_retransmissionLimit = kDefaultRetransmissionLimit;
  uint32_t m_idleLimit = kDefaultIdleLimit;
  uint32_t m_closeWait = kDefaultCloseWait;
  uint32_t m_keepalive = kDefaultKeepalive;
  int32_t m_sessionLimit = kDefaultSessionLimit;
  int32_t m_handshakeLimit = kDefaultHandshakeLimit;
  uint32_t m_refusedInitiators = 0;
  bool m_armed = false;
  uint32_t m_reportedDeadline = 0;
  bool m_closing = false;
  bool m_shutdownReported = false;
  bool m_threadBound = false;
  std::thread::id m_thread;
};

}  // namespace RTMFP
