// The work items that carry a handshake from one deferred step to the next:
// an IIKeying whose cookie was good waits in an `IIKeyingWorkItem` for its
// signature check and Diffie-Hellman step (work kind 3), its session (kind
// 4) and its RIKeying (kinds 5 and 6), so a burst of IIKeying packets does
// not hold up the receive path; an initiator's RHello, RIKeying and Cookie
// Change wait in theirs (kinds 1 and 2, 7 and 8, 9 and 10).
//
// Invariant: the item hands its certificate and session key back to the
// crypto adapter that made them unless their ownership flag was cleared
// when they moved to a session.
#pragma once

#include <cstdint>

#include "net/p2p/transport/ICryptoAdapter.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/Sockaddr.h"

namespace RTMFP {

class Session;

class IIKeyingWorkItem : public RTMFPUtil::Object {
 public:
  explicit IIKeyingWorkItem(ICryptoAdapter* adapter) : crypto(adapter) {}
  ~IIKeyingWorkItem() override;

  // The IIKeying payload without its signature: the signed bytes.
  uint32_t signedLength() const {
    return payload && signature && payload->length() >= signature->length()
               ? payload->length() - signature->length()
               : 0;
  }

  uint32_t initiatorSessionId = 0;
  CryptoCert* farCertificate = nullptr;
  RTMFPUtil::Data* initiatorComponent = nullptr;
  RTMFPUtil::Data* payload = nullptr;
  RTMFPUtil::Data* signature = nullptr;
  RTMFPUtil::Sockaddr source;
  int32_t interfaceId = -1;
  Session* session = nullptr;  // retained once made
  SessionKey* sessionKey = nullptr;
  RTMFPUtil::Data* responderComponent = nullptr;
  RTMFPUtil::Data* responderKeying = nullptr;
  ICryptoAdapter* crypto;
  bool ownsCertificate = true;
  bool ownsKey = true;
};

class RHelloWorkItem : public RTMFPUtil::Object {
 public:
  RHelloWorkItem(Session* owner, ICryptoAdapter* adapter);
  ~RHelloWorkItem() override;

  Session* session;  // retained
  RTMFPUtil::Sockaddr responder;
  int32_t interfaceId = -1;
  RTMFPUtil::Data cookie;
  RTMFPUtil::Data initiatorComponent;
  RTMFPUtil::Data keyingPayload;
  ICryptoAdapter* crypto;
  CryptoCert* farCertificate = nullptr;
  bool ownsCertificate = true;
};

class RIKeyingWorkItem : public RTMFPUtil::Object {
 public:
  explicit RIKeyingWorkItem(Session* owner);
  ~RIKeyingWorkItem() override;

  Session* session;  // retained
  RTMFPUtil::Data signedBytes;
  RTMFPUtil::Data responderComponent;
  RTMFPUtil::Data signature;
};

class RHelloCookieChangeWorkItem : public RTMFPUtil::Object {
 public:
  explicit RHelloCookieChangeWorkItem(Session* owner);
  ~RHelloCookieChangeWorkItem() override;

  Session* session;  // retained
  RTMFPUtil::Data cookie;
  RTMFPUtil::Data keyingPayload;
};

}  // namespace RTMFP
