// The basic adapter: its near certificate, certificate handling, digests,
// discriminators and the keying of session keys.
#include "net/p2p/transport/BasicCryptoAdapter.h"

#include <cstring>

#include "net/p2p/transport/CryptoOptions.h"
#include "net/p2p/transport/util/HMACSHA256Context.h"
#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/SHA256Context.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

using RTMFPUtil::Data;

namespace {

BasicCryptoCert* asCertificate(CryptoCert* certificate) { return static_cast<BasicCryptoCert*>(certificate); }

void wipeData(Data* data) {
  if (data && data->bytes() && data->length()) explicit_bzero(data->bytes(), data->length());
}

}  // namespace

BasicCryptoAdapter::BasicCryptoAdapter(bool ephemeral, const char* hostName,
                                       RTMFPUtil::IRandomNumberGenerator* random, const uint8_t* defaultKey,
                                       const KeyingSettings& settings)
    : m_random(random ? static_cast<RTMFPUtil::IRandomNumberGenerator*>(random->retain())
                      : new RTMFPUtil::RandomNumberGenerator),
      m_settings(settings) {
  if (defaultKey) std::memcpy(m_defaultKey, defaultKey, sizeof m_defaultKey);
  m_usable = defaultKey && buildNearCertificate(ephemeral, hostName) &&
             m_nearCertificate.decode(m_nearCertificateBytes.bytes(), m_nearCertificateBytes.length()) &&
             m_nearIdentity.deriveFromCertificate(&m_nearCertificate);
}

BasicCryptoAdapter::~BasicCryptoAdapter() {
  wipeData(m_staticPrivateKey);
  RTMFPUtil::releaseObject(m_staticPrivateKey);
  RTMFPUtil::releaseObject(m_defaultSessionKey);
  m_random->release();
  explicit_bzero(m_defaultKey, sizeof m_defaultKey);
}

bool BasicCryptoAdapter::buildNearCertificate(bool ephemeral, const char* hostName) {
  Data& bytes = m_nearCertificateBytes;
  if (ephemeral) {
    uint8_t randomness[kExtraRandomnessLength];
    if (!m_random->getRandomBytes(randomness, sizeof randomness)) return false;
    if (!RTMFPUtil::appendOption(kOptionAncillaryData, nullptr, 0, &bytes) ||
        !RTMFPUtil::appendOption(kOptionExtraRandomness, randomness, sizeof randomness, &bytes)) {
      return false;
    }
    for (int32_t group : {2, 5, 14}) {
      if (!appendGroupOption(kOptionSupportedGroup, group, nullptr, 0, &bytes)) return false;
    }
  } else {
    m_staticPrivateKey = new Data;
    if (!m_staticPrivateKey->setLength(kStaticPrivateKeyLength) ||
        !m_random->getRandomBytes(m_staticPrivateKey->bytes(), kStaticPrivateKeyLength)) {
      return false;
    }
    BasicCryptoKey scratch;
    uint32_t publicLength = 0;
    if (!scratch.setUpGroupWithKey(2, *m_staticPrivateKey)) return false;
    const uint8_t* publicKey = scratch.publicKey(&publicLength);
    if (!publicKey || !appendGroupOption(kOptionStaticKey, 2, publicKey, publicLength, &bytes)) return false;
  }
  if (hostName &&
      !RTMFPUtil::appendOption(kOptionHostName, hostName, uint32_t(std::strlen(hostName)), &bytes)) {
    return false;
  }
  return true;
}

bool BasicCryptoAdapter::handOut(const Data& bytes, uint8_t** output, uint32_t* length) {
  if (!output || !length) return false;
  auto* copy = static_cast<uint8_t*>(rtmfpMalloc(bytes.length()));
  if (!copy) return false;
  if (bytes.length()) std::memcpy(copy, bytes.bytes(), bytes.length());
  *output = copy;
  *length = bytes.length();
  return true;
}

CryptoCert* BasicCryptoAdapter::decodeCertificate(const uint8_t* bytes, uint32_t length) {
  auto* certificate = new BasicCryptoCert;
  if (!certificate->decode(bytes, length)) {
    certificate->release();
    return nullptr;
  }
  return certificate;
}

void BasicCryptoAdapter::releaseCertificate(CryptoCert* certificate) {
  if (certificate && certificate != &m_nearCertificate) certificate->release();
}

bool BasicCryptoAdapter::getNearEncodedCertificate(const uint8_t*, uint32_t, uint8_t** bytes,
                                                   uint32_t* length) {
  return handOut(m_nearCertificateBytes, bytes, length);
}

bool BasicCryptoAdapter::sign(const uint8_t*, uint32_t, uint8_t** signature, uint32_t* signatureLength) {
  if (!signature || !signatureLength) return false;
  auto* byte = static_cast<uint8_t*>(rtmfpMalloc(1));
  if (!byte) return false;
  *byte = kSignature;
  *signature = byte;
  *signatureLength = 1;
  return true;
}

int32_t BasicCryptoAdapter::compareNearCertificate(CryptoCert* certificate) {
  if (!certificate) return -1;
  return m_nearCertificate.bytes().compare(&asCertificate(certificate)->bytes());
}

CryptoCert* BasicCryptoAdapter::copyCertificate(CryptoCert* certificate) {
  if (!certificate) return nullptr;
  auto* copy = new BasicCryptoCert;
  if (!copy->decode(asCertificate(certificate))) {
    copy->release();
    return nullptr;
  }
  return copy;
}

bool BasicCryptoAdapter::areCertificatesEqual(CryptoCert* first, CryptoCert* second) {
  return first && second && asCertificate(first)->bytes().compare(&asCertificate(second)->bytes()) == 0;
}

bool BasicCryptoAdapter::generateRandomBytes(void* buffer, uint32_t length) {
  return buffer && m_random->getRandomBytes(buffer, length);
}

bool BasicCryptoAdapter::computeSHA256(const uint8_t* bytes, uint32_t length, uint8_t* output) {
  return output && RTMFPUtil::sha256Digest(bytes, length, output);
}

bool BasicCryptoAdapter::computeHMACSHA256(const uint8_t* key, uint32_t keyLength, const uint8_t* message,
                                           uint32_t messageLength, uint8_t* output) {
  return output && RTMFPUtil::hmacSHA256(key, keyLength, message, messageLength, output);
}

bool BasicCryptoAdapter::encodeEndpointDiscriminator(CryptoIdentity* identity, uint8_t** bytes,
                                                     uint32_t* length) {
  if (!bytes || !length) return false;
  if (!identity) {
    *bytes = nullptr;
    *length = 0;
    return true;
  }
  Data encoded;
  return static_cast<BasicCryptoIdentity*>(identity)->encodeEndpointDiscriminator(&encoded) &&
         handOut(encoded, bytes, length);
}

bool BasicCryptoAdapter::encodeCertificateEndpointDiscriminator(CryptoCert* certificate, uint8_t** bytes,
                                                                uint32_t* length) {
  if (!bytes || !length) return false;
  if (!certificate) {
    *bytes = nullptr;
    *length = 0;
    return true;
  }
  uint8_t id[BasicCryptoIdentity::kPeerIdLength];
  Data encoded;
  return asCertificate(certificate)->peerId(id) &&
         RTMFPUtil::appendOption(kOptionPeerId, id, sizeof id, &encoded) && handOut(encoded, bytes, length);
}

bool BasicCryptoAdapter::matchesNearEndpointDiscriminator(const uint8_t* discriminator, uint32_t length) {
  return matchesEndpointDiscriminator(discriminator, length, &m_nearCertificate);
}

bool BasicCryptoAdapter::matchesEndpointDiscriminator(const uint8_t* discriminator, uint32_t length,
                                                      CryptoCert* certificate) {
  BasicCryptoIdentity wanted, owner;
  if (!wanted.decodeEndpointDiscriminator(discriminator, length) ||
      !owner.deriveFromCertificate(asCertificate(certificate))) {
    return false;
  }
  if (wanted.peerId()) return wanted.peerId()->isEqual(owner.peerId());
  if (wanted.hostNameData() && !wanted.hostNameData()->isEqual(owner.hostNameData())) return false;
  if (wanted.ancillaryData()) return asCertificate(certificate)->acceptsAncillaryData();
  return wanted.hostNameData() != nullptr;
}

bool BasicCryptoAdapter::encodePeerIdText(const char* text, uint8_t** bytes, uint32_t* length) {
  if (!text || !bytes || !length) return false;
  BasicCryptoIdentity identity;
  Data encoded;
  return identity.setPeerIdFromText(text) && identity.peerId() &&
         identity.encodeEndpointDiscriminator(&encoded) && handOut(encoded, bytes, length);
}

bool BasicCryptoAdapter::decodePeerIdText(const uint8_t* bytes, uint32_t length, char** text) {
  if (!bytes || !text) return false;
  BasicCryptoIdentity identity;
  const char* decoded = identity.decodeEndpointDiscriminator(bytes, length) ? identity.peerIdText() : nullptr;
  if (!decoded) return false;
  const Data copy(decoded, uint32_t(strlen(decoded)) + 1, RTMFPUtil::kDataRefer);
  uint32_t copied = 0;
  return handOut(copy, reinterpret_cast<uint8_t**>(text), &copied);
}

bool BasicCryptoAdapter::hashToGroupAddress(const uint8_t* bytes, uint32_t length,
                                            RTMFPUtil::UINT256* address) {
  uint8_t digest[RTMFPUtil::SHA256Context::kDigestSize];
  if (!bytes || !address || !RTMFPUtil::sha256Digest(bytes, length, digest)) return false;
  address->setBytes(digest);
  return true;
}

bool BasicCryptoAdapter::getNearGroupAddress(RTMFPUtil::UINT256* address) {
  const Data* id = m_nearIdentity.peerId();
  Data encoded;
  return id && RTMFPUtil::appendOption(kOptionPeerId, id->bytes(), id->length(), &encoded) &&
         hashToGroupAddress(encoded.bytes(), encoded.length(), address);
}

bool BasicCryptoAdapter::fillIdentityFromCertificate(CryptoCert* certificate, BasicCryptoIdentity* identity) {
  if (!identity) return false;
  CryptoCert* copy = copyCertificate(certificate);
  if (!copy) return false;
  const bool ok = identity->deriveFromCertificate(asCertificate(copy));
  releaseCertificate(copy);
  return ok;
}

}  // namespace RTMFP
