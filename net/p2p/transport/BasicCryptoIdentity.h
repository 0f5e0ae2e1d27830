// Who an endpoint is, as an endpoint discriminator names it: a peer ID, a
// host name, ancillary data, each optional. Derived from a certificate or
// decoded from a discriminator a peer sent.
//
// Invariant: each part is absent (null) or an owned buffer; the host name
// and the peer ID text keep a terminating zero byte; the text is dropped
// whenever the peer ID changes and made again on request.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Data.h"

namespace RTMFP {

class BasicCryptoCert;

class BasicCryptoIdentity : public RTMFPUtil::Object {
 public:
  static constexpr uint32_t kPeerIdLength = 32;

  BasicCryptoIdentity() = default;
  ~BasicCryptoIdentity() override { clear(); }

  void clear();
  bool setPeerId(const uint8_t* bytes, uint32_t length);
  // Pairs of hexadecimal digits of either case; null clears and succeeds, an
  // odd length or another character fails and leaves no peer ID.
  bool setPeerIdFromText(const char* text);
  // Null clears.
  bool setHostName(const char* name);
  bool setAncillaryData(const uint8_t* bytes, uint32_t length);

  bool deriveFromCertificate(const BasicCryptoCert* certificate);
  // Option types 0, 10 and 15; a later option replaces an earlier one.
  bool decodeEndpointDiscriminator(const uint8_t* bytes, uint32_t length);
  // Peer ID, host name, ancillary data, each when present; a failure leaves
  // the buffer as it was.
  bool encodeEndpointDiscriminator(RTMFPUtil::Data* buffer) const;

  const RTMFPUtil::Data* peerId() const { return m_peerId; }
  // 64 lower-case digits, or null without a peer ID.
  const char* peerIdText();
  const RTMFPUtil::Data* hostNameData() const { return m_hostName; }
  const char* hostName() const {
    return m_hostName ? reinterpret_cast<const char*>(m_hostName->bytes()) : nullptr;
  }
  const RTMFPUtil::Data* ancillaryData() const { return m_ancillaryData; }

 private:
  // Replaces a part with a copy of the bytes (plus a zero byte when asked);
  // null bytes only drop it.
  static bool replacePart(RTMFPUtil::Data*& part, const void* bytes, uint32_t length, bool terminate);

  RTMFPUtil::Data* m_peerId = nullptr;
  RTMFPUtil::Data* m_peerIdText = nullptr;
  RTMFPUtil::Data* m_hostName = nullptr;
  RTMFPUtil::Data* m_ancillaryData = nullptr;
};

}  // namespace RTMFP
