// What the endpoint does with anything that has a session ID: the sessions
// (`Session`) and the session-less handler (`NoSession`, session ID 0). The
// endpoint hands it each packet addressed to its ID, asks it for the key of
// its packets and lets it send one packet when an interface can.
//
// Invariant: a session sends only from `transmit`, at most one packet a
// call, answering 0 (nothing sent), 1 (sent, nothing more) or 2 (sent, more
// waiting).
#pragma once

#include <cstdint>

#include "net/p2p/transport/ICryptoAdapter.h"
#include "net/p2p/transport/util/Object.h"
#include "net/p2p/transport/util/Sockaddr.h"

namespace RTMFP {

class Instance;

class ISession : public RTMFPUtil::Object {
 public:
  explicit ISession(Instance* instance) : m_instance(instance) {}

  Instance* instance() const { return m_instance; }

  virtual int32_t transmit(int32_t interfaceId, int32_t interfaceKind, int32_t priority) = 0;
  // The key of the session's packets; null means the crypto adapter's
  // default key.
  virtual SessionKey* packetKey(uint32_t sessionId, bool decrypting) = 0;
  // Sets header flags of the packet being built.
  virtual bool fillPacketHeader(bool markAsSent) {
    (void)markAsSent;
    return true;
  }
  // The endpoint's packet state holds the decrypted packet, its flags, time
  // stamp and echo, and a reset chunk reader.
  virtual void onPacket(const RTMFPUtil::Sockaddr* source, uint32_t sessionId, int32_t interfaceId) = 0;
  virtual void onUndecryptablePacket(const RTMFPUtil::Sockaddr* source, int32_t interfaceId,
                                     const uint8_t* bytes, uint32_t length) {
    (void)source, (void)interfaceId, (void)bytes, (void)length;
  }

 private:
  Instance* m_instance;  // not retained: the endpoint outlives its sessions
};

}  // namespace RTMFP
