// Everything cryptographic the RTMFP endpoint needs, behind one interface:
// keying components and session keys, certificates and their comparison,
// signatures, packet protection, digests and random bytes, and endpoint
// discriminators. The endpoint holds one adapter for its whole life.
//
// Certificates and session keys are the adapter's own counted objects; the
// endpoint hands back only what this adapter made, and gives them back through
// `releaseCertificate` and `releaseSessionKey`. Buffers an operation answers
// come from the memory hooks (rtmfpMalloc) and belong to the caller. Every
// failure is a false, null or -1 result; nothing throws and nothing is
// logged. Every operation is abstract; the interface has no data.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Object.h"
#include "net/p2p/transport/util/UINT256.h"

namespace RTMFP {

using CryptoCert = RTMFPUtil::Object;
using SessionKey = RTMFPUtil::Object;
using CryptoIdentity = RTMFPUtil::Object;

class ICryptoAdapter {
 public:
  virtual ~ICryptoAdapter() = default;

  virtual bool createInitiatorKeyingComponent(CryptoCert* farCertificate, SessionKey** key,
                                              uint8_t** component, uint32_t* componentLength) = 0;
  virtual bool createResponderKeyingComponent(CryptoCert* farCertificate, const uint8_t* initiatorComponent,
                                              uint32_t initiatorLength, SessionKey** key, uint8_t** component,
                                              uint32_t* componentLength) = 0;
  virtual bool completeInitiatorKeying(CryptoCert* farCertificate, const uint8_t* responderComponent,
                                       uint32_t responderLength, SessionKey* key) = 0;
  virtual int32_t getNearNonce(uint8_t* buffer, uint32_t size, SessionKey* key) = 0;
  virtual int32_t getFarNonce(uint8_t* buffer, uint32_t size, SessionKey* key) = 0;
  virtual CryptoCert* decodeCertificate(const uint8_t* bytes, uint32_t length) = 0;
  virtual void releaseCertificate(CryptoCert* certificate) = 0;
  virtual bool getNearEncodedCertificate(const uint8_t* discriminator, uint32_t discriminatorLength,
                                         uint8_t** bytes, uint32_t* length) = 0;
  virtual bool sign(const uint8_t* message, uint32_t length, uint8_t** signature,
                    uint32_t* signatureLength) = 0;
  virtual bool checkSignature(const uint8_t* message, uint32_t length, const uint8_t* signature,
                              uint32_t signatureLength, CryptoCert* farCertificate) = 0;
  virtual bool acceptCertificate(CryptoCert* farCertificate, int32_t first, int32_t second) = 0;
  virtual SessionKey* getDefaultSessionKey(uint32_t sessionId, int32_t direction) = 0;
  virtual void releaseSessionKey(SessionKey* key) = 0;
  // Null keys mean the default key. The plaintext buffer takes up to 15
  // bytes of padding after the plaintext; the output's capacity must hold
  // the padded ciphertext plus 32 bytes.
  virtual bool encryptPacket(SessionKey* key, uint8_t* plaintext, uint32_t length, uint8_t* output,
                             uint32_t capacity, uint32_t* outputLength) = 0;
  virtual bool decryptPacket(SessionKey* key, const uint8_t* packet, uint32_t length, uint8_t* output,
                             uint32_t capacity, uint32_t* outputLength) = 0;
  virtual int32_t getReservedLength() = 0;
  virtual int32_t compareNearCertificate(CryptoCert* certificate) = 0;
  virtual CryptoCert* copyCertificate(CryptoCert* certificate) = 0;
  virtual bool areCertificatesEqual(CryptoCert* first, CryptoCert* second) = 0;
  virtual bool generateRandomBytes(void* buffer, uint32_t length) = 0;
  virtual int32_t getHashLength() = 0;
  virtual bool computeSHA256(const uint8_t* bytes, uint32_t length, uint8_t* output) = 0;
  virtual bool computeHMACSHA256(const uint8_t* key, uint32_t keyLength, const uint8_t* message,
                                 uint32_t messageLength, uint8_t* output) = 0;
  virtual bool encodeEndpointDiscriminator(CryptoIdentity* identity, uint8_t** bytes, uint32_t* length) = 0;
  virtual bool encodeCertificateEndpointDiscriminator(CryptoCert* certificate, uint8_t** bytes,
                                                      uint32_t* length) = 0;
  virtual bool matchesNearEndpointDiscriminator(const uint8_t* discriminator, uint32_t length) = 0;
  virtual bool matchesEndpointDiscriminator(const uint8_t* discriminator, uint32_t length,
                                            CryptoCert* certificate) = 0;
  // The binary form of a peer ID text (an endpoint discriminator naming the
  // peer ID); false when the text does not parse.
  virtual bool encodePeerIdText(const char* text, uint8_t** bytes, uint32_t* length) = 0;
  // The way back: the peer ID text (zero-terminated, for the caller) of a
  // binary form that names a peer ID; false when the bytes name none.
  virtual bool decodePeerIdText(const uint8_t* bytes, uint32_t length, char** text) = 0;
  virtual bool hashToGroupAddress(const uint8_t* bytes, uint32_t length, RTMFPUtil::UINT256* address) = 0;
  virtual bool getNearGroupAddress(RTMFPUtil::UINT256* address) = 0;
};

}  // namespace RTMFP
