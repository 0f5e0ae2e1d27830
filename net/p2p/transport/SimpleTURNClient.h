// One TURN allocation (UDP, over the STUN message format) on one relay
// server: Allocate until a success answer, Refresh before the lifetime runs
// out, Send indications out to peers and Data indications in from them. The
// client owns no socket; it reaches the server through its
// `ITURNClientAdapter` and runs its timers on the endpoint's list.
//
// Invariant: a success answer counts only when its transaction ID is the one
// of the last Allocate or Refresh sent; error answers are ignored, so only
// the 39-second answer deadline ends a failing allocation. Every STUN
// message is consumed; every other datagram goes on to the adapter unchanged.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "net/p2p/transport/ITURNClientAdapter.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/Object.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/Timer.h"

namespace RTMFP {

class Instance;

class SimpleTURNClient : public RTMFPUtil::Object {
 public:
  // STUN message types and attributes as this client writes and reads them.
  enum MessageType : uint16_t {
    kAllocateRequest = 0x0003,
    kRefreshRequest = 0x0004,
    kSendIndication = 0x0016,
    kDataIndication = 0x0017,
    kAllocateSuccess = 0x0103,
    kRefreshSuccess = 0x0104,
  };
  enum AttributeType : uint16_t {
    kAttrErrorCode = 0x0009,
    kAttrLifetime = 0x000D,
    kAttrXorPeerAddress = 0x0012,
    kAttrData = 0x0013,
    kAttrXorRelayedAddress = 0x0016,
    kAttrRequestedAddressFamily = 0x0017,
    kAttrRequestedTransport = 0x0019,
    kAttrSoftware = 0x8022,
  };
  static constexpr uint32_t kMagicCookie = 0x2112A442;
  static constexpr uint32_t kHeaderLength = 20;
  static constexpr uint32_t kMaxMessageLength = 65552;
  static constexpr uint32_t kMaxSoftwareLength = 1024;
  static constexpr uint32_t kMaxPeerDatagram = 65533;  // lengths below this are sent
  static constexpr int32_t kRequestInterval = 5000;
  static constexpr uint32_t kAnswerDeadline = 39000;

  // Both the endpoint (not retained) and the adapter (not owned) are
  // required; the transaction numbers start at 8 random bytes of the
  // endpoint's crypto adapter.
  SimpleTURNClient(Instance* endpoint, ITURNClientAdapter* adapter, void* context);
  ~SimpleTURNClient() override;

  Instance* endpoint() const { return m_endpoint; }
  void* context() const { return m_context; }
  bool isAllocated() const { return m_allocated; }
  bool isClosed() const { return m_closed; }

  // Null clears the text; one of more than 1024 bytes leaves none and fails.
  bool setSoftware(const char* text);
  // Stops any allocation and, with an address, starts allocating at it.
  // Fails when closed, for a family other than AF_INET or AF_INET6, or for
  // bytes that are no address.
  bool start(const struct sockaddr* server, int family);
  // One datagram to a peer in a Send indication; only while allocated.
  bool sendToPeer(const uint8_t* bytes, uint32_t length, const struct sockaddr* peer);
  // Every datagram that arrives on the relay socket.
  void receive(const uint8_t* bytes, uint32_t length, const struct sockaddr* source, uint32_t sourceLength,
               int32_t interfaceId);
  // The relayed address (a host socket address of *length bytes, at least
  // 28 must fit); false when there is none.
  bool getRelayedAddress(struct sockaddr_storage* address, uint32_t* length) const;
  void close();

  // (floor(7 × lifetime / 8) + 1) s up to an hour, 3151 s above.
  static uint32_t refreshDelay(uint32_t lifetimeSeconds);
  // The next transaction number a message takes (tests set it to read the
  // transaction ID bytes).
  void setNextTransactionNumber(uint64_t number) { m_nextTransaction = number; }

 private:
  struct Answer;

  // Header with the next transaction number; false past the size limits.
  void beginMessage(RTMFPUtil::Data& message, uint16_t type);
  bool finishMessage(RTMFPUtil::Data& message);
  void sendToServer(const RTMFPUtil::Data& message);
  void sendRequest();
  void stopAllocation();
  void reschedule(uint32_t lifetimeSeconds);
  bool isLastRequest(const uint8_t* message) const;
  bool parseAnswer(const uint8_t* message, uint32_t end, Answer& answer) const;
  static void dropTimer(RTMFPUtil::CallbackTimer*& timer);
  static void onRequestTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onAnswerDeadline(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);

  Instance* m_endpoint;
  ITURNClientAdapter* m_adapter;
  void* m_context;
  int m_serverFamily = AF_INET;
  RTMFPUtil::Sockaddr* m_server = nullptr;             // one reference
  RTMFPUtil::Sockaddr* m_relayed = nullptr;            // one reference
  RTMFPUtil::CallbackTimer* m_requestTimer = nullptr;  // one reference
  RTMFPUtil::CallbackTimer* m_answerTimer = nullptr;   // one reference
  uint64_t m_nextTransaction = 0;
  uint64_t m_lastRequest = 0;
  bool m_requestSent = false;
  RTMFPUtil::Data* m_software = nullptr;  // one reference
  bool m_closed = false;
  bool m_allocated = false;
};

}  // namespace RTMFP
