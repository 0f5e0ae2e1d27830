// The endpoint's view of one session: what the endpoint itself asks of a
// session (close it, ping it, read its state and its last send time) when it
// closes, probes or keeps its sessions alive. Issue 280 builds the session's
// life cycle, handshake and transmission control on this class.
//
// Invariant: a session is in the endpoint's session list under the ID it was
// given until it unregisters for good; the list holds one reference.
#pragma once

#include <cstdint>

#include "net/p2p/transport/ISession.h"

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

  uint32_t sessionId() const { return m_sessionId; }
  void setSessionId(uint32_t sessionId) { m_sessionId = sessionId; }

 private:
  uint32_t m_sessionId = 0;
};

}  // namespace RTMFP
