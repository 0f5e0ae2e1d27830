// The endpoint's view of one session: what the endpoint itself asks of a
// session (close it, ping it, read its state and its last send time) when it
// closes, probes or keeps its sessions alive. Issue 280 builds the session's
// life cycle, handshake and transmission control on this class.
//
// Invariant: a session is in the endpoint's session list under the ID it was
// given until it unregisters for good; the list holds one reference.
#pragma once

#include <cstdint>

#include "net/p2p/transport/ICryptoAdapter.h"
#include "net/p2p/transport/ISession.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Sockaddr.h"

namespace RTMFP {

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

  explicit Session(Instance* instance) : ISession(instance) {}

  virtual int32_t state() const = 0;
  virtual void close(int32_t mode) = 0;
  // An empty ping that asks the peer to show it is still there.
  virtual void sendKeepalivePing() = 0;
  // The clock value of the last packet sent.
  virtual uint32_t lastSendTime() const = 0;
  // Sent data has waited for an acknowledgement since a recorded time.
  virtual bool hasUnacknowledgedData() const = 0;

  // --- What the session-less handler asks of a session during the
  // handshake. The base versions refuse; the session's opening and keying
  // steps answer them.
  // An RHello whose tag is this opening session's.
  virtual bool onResponderHello(const uint8_t* cookie, uint32_t cookieLength, const uint8_t* certificate,
                                uint32_t certificateLength, const RTMFPUtil::Sockaddr* source,
                                int32_t interfaceId) {
    (void)cookie, (void)cookieLength, (void)certificate, (void)certificateLength, (void)source,
        (void)interfaceId;
    return false;
  }
  // A Responder Redirect whose tag is this opening session's; the list
  // holds `Sockaddr` objects and may be empty.
  virtual bool onRedirect(const RTMFPUtil::Sockaddr* source, const RTMFPUtil::List* addresses) {
    (void)source, (void)addresses;
    return false;
  }
  // True when this session was made by exactly this IIKeying (after
  // answering it again with its RIKeying).
  virtual bool onDuplicateInitiatorKeying(CryptoCert* certificate, uint32_t initiatorSessionId,
                                          const RTMFPUtil::Data* initiatorComponent) {
    (void)certificate, (void)initiatorSessionId, (void)initiatorComponent;
    return false;
  }
  virtual bool isOpeningToAddress(const RTMFPUtil::Sockaddr* address) const {
    (void)address;
    return false;
  }
  // The peer's certificate once the handshake has one, else null.
  virtual CryptoCert* farCertificate() const { return nullptr; }

  uint32_t sessionId() const { return m_sessionId; }
  void setSessionId(uint32_t sessionId) { m_sessionId = sessionId; }

 private:
  uint32_t m_sessionId = 0;
};

}  // namespace RTMFP
