// The crypto adapter of the player's peer-to-peer connections: certificates
// made of options that carry Diffie-Hellman parameters (a static key of
// group 2, or the ephemeral groups 2, 5 and 14), peer IDs that are SHA-256
// digests of certificates, discriminators that select by peer ID, host name
// or ancillary data, and the session keys of BasicCryptoKey.
//
// Kept as peers speak it: the signature is the single byte "X" and every
// signature and certificate is accepted, so a peer is known by its peer ID
// alone; where a far certificate carries a static key, keying uses that key,
// so a replayed certificate cannot finish keying without its private key.
// Packets carry only the checksum unless a peer asks for an HMAC.
//
// Invariant: the near certificate, its bytes and the near identity never
// change after construction; key material comes only from the random source
// given (or the kernel's), and an adapter whose construction could not draw
// it is not usable (`isUsable`), so the endpoint over it must not start. The
// 16-byte default key of handshake packets is a host setting handed in.
#pragma once

#include <cstdint>

#include "net/p2p/transport/BasicCryptoCert.h"
#include "net/p2p/transport/BasicCryptoIdentity.h"
#include "net/p2p/transport/BasicCryptoKey.h"
#include "net/p2p/transport/ICryptoAdapter.h"
#include "net/p2p/transport/util/RandomNumberGenerator.h"

namespace RTMFP {

class BasicCryptoAdapter : public ICryptoAdapter {
 public:
  static constexpr uint32_t kStaticPrivateKeyLength = 16;
  static constexpr uint32_t kExtraRandomnessLength = 64;
  static constexpr uint8_t kSignature = 0x58;  // "X"

  // Ephemeral or static-key mode; the host name may be null, the random
  // source null (the kernel's). The default key is 16 bytes.
  BasicCryptoAdapter(bool ephemeral, const char* hostName, RTMFPUtil::IRandomNumberGenerator* random,
                     const uint8_t* defaultKey, const KeyingSettings& settings = KeyingSettings());
  ~BasicCryptoAdapter() override;
  BasicCryptoAdapter(const BasicCryptoAdapter&) = delete;
  BasicCryptoAdapter& operator=(const BasicCryptoAdapter&) = delete;

  bool isUsable() const { return m_usable; }

  bool createInitiatorKeyingComponent(CryptoCert* farCertificate, SessionKey** key, uint8_t** component,
                                      uint32_t* componentLength) override;
  bool createResponderKeyingComponent(CryptoCert* farCertificate, const uint8_t* initiatorComponent,
                                      uint32_t initiatorLength, SessionKey** key, uint8_t** component,
                                      uint32_t* componentLength) override;
  bool completeInitiatorKeying(CryptoCert* farCertificate, const uint8_t* responderComponent,
                               uint32_t responderLength, SessionKey* key) override;
  int32_t getNearNonce(uint8_t* buffer, uint32_t size, SessionKey* key) override;
  int32_t getFarNonce(uint8_t* buffer, uint32_t size, SessionKey* key) override;
  CryptoCert* decodeCertificate(const uint8_t* bytes, uint32_t length) override;
  void releaseCertificate(CryptoCert* certificate) override;
  bool getNearEncodedCertificate(const uint8_t* discriminator, uint32_t discriminatorLength, uint8_t** bytes,
                                 uint32_t* length) override;
  bool sign(const uint8_t* message, uint32_t length, uint8_t** signature, uint32_t* signatureLength) override;
  // Every signature and certificate passes, as peers of this profile expect:
  // a peer is known by its peer ID, and static keys bind keying to it.
  bool checkSignature(const uint8_t*, uint32_t, const uint8_t*, uint32_t, CryptoCert*) override {
    return true;
  }
  bool acceptCertificate(CryptoCert*, int32_t, int32_t) override { return true; }
  SessionKey* getDefaultSessionKey(uint32_t sessionId, int32_t direction) override;
  void releaseSessionKey(SessionKey* key) override;
  bool encryptPacket(SessionKey* key, uint8_t* plaintext, uint32_t length, uint8_t* output, uint32_t capacity,
                     uint32_t* outputLength) override;
  bool decryptPacket(SessionKey* key, const uint8_t* packet, uint32_t length, uint8_t* output,
                     uint32_t capacity, uint32_t* outputLength) override;
  int32_t getReservedLength() override { return 32; }
  int32_t compareNearCertificate(CryptoCert* certificate) override;
  CryptoCert* copyCertificate(CryptoCert* certificate) override;
  bool areCertificatesEqual(CryptoCert* first, CryptoCert* second) override;
  bool generateRandomBytes(void* buffer, uint32_t length) override;
  int32_t getHashLength() override { return 32; }
  bool computeSHA256(const uint8_t* bytes, uint32_t length, uint8_t* output) override;
  bool computeHMACSHA256(const uint8_t* key, uint32_t keyLength, const uint8_t* message,
                         uint32_t messageLength, uint8_t* output) override;
  bool encodeEndpointDiscriminator(CryptoIdentity* identity, uint8_t** bytes, uint32_t* length) override;
  bool encodeCertificateEndpointDiscriminator(CryptoCert* certificate, uint8_t** bytes,
                                              uint32_t* length) override;
  bool matchesNearEndpointDiscriminator(const uint8_t* discriminator, uint32_t length) override;
  bool matchesEndpointDiscriminator(const uint8_t* discriminator, uint32_t length,
                                    CryptoCert* certificate) override;
  bool encodePeerIdText(const char* text, uint8_t** bytes, uint32_t* length) override;
  bool decodePeerIdText(const uint8_t* bytes, uint32_t length, char** text) override;
  bool hashToGroupAddress(const uint8_t* bytes, uint32_t length, RTMFPUtil::UINT256* address) override;
  bool getNearGroupAddress(RTMFPUtil::UINT256* address) override;

  virtual BasicCryptoKey* newSessionKey() { return new BasicCryptoKey; }

  const BasicCryptoCert& nearCertificate() const { return m_nearCertificate; }
  const char* nearPeerIdText() { return m_nearIdentity.peerIdText(); }
  // The identity of a certificate's owner, through a copy of it that goes
  // back through releaseCertificate; the flows fill a served stream's far
  // identity from their session's far certificate this way.
  bool fillIdentityFromCertificate(CryptoCert* certificate, BasicCryptoIdentity* identity);

 private:
  BasicCryptoKey* keyFor(SessionKey* key);
  // A new key with the keying settings, its context for the group set up
  // (ephemeral, or with the static private key in static-key mode).
  bool setUpKey(BasicCryptoKey* key, int32_t group);
  bool appendExtraRandomness(RTMFPUtil::Data* component);
  bool appendEphemeralKey(BasicCryptoKey* key, RTMFPUtil::Data* component);
  // A copy of the bytes from the memory hooks for the caller; false when
  // the allocation fails.
  static bool handOut(const RTMFPUtil::Data& bytes, uint8_t** output, uint32_t* length);
  bool buildNearCertificate(bool ephemeral, const char* hostName);

  RTMFPUtil::Data* m_staticPrivateKey = nullptr;
  RTMFPUtil::Data m_nearCertificateBytes;
  RTMFPUtil::IRandomNumberGenerator* m_random;
  BasicCryptoKey* m_defaultSessionKey = nullptr;
  BasicCryptoIdentity m_nearIdentity;
  BasicCryptoCert m_nearCertificate;
  KeyingSettings m_settings;
  uint8_t m_defaultKey[BasicCryptoKey::kDefaultKeyLength] = {};
  bool m_usable = false;
};

}  // namespace RTMFP
