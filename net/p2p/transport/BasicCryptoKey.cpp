// A session key's life: settings, the Diffie-Hellman set-up, the derivation
// of the AES keys, HMAC keys and nonce values, and the default key.
//
// Derivation, HMAC(key, message) being HMAC-SHA-256: A = HMAC(far, near),
// B = HMAC(near, far); the encryption material E = HMAC(S, A), the
// decryption material D = HMAC(S, B) (AES-128 takes their first 16 bytes);
// the HMAC keys HMAC(S, E) and HMAC(S, D); the nonce values HMAC(S, near) and
// HMAC(S, far). Each side's near component is the other's far one, so one
// side's E is the other's D.
#include "net/p2p/transport/BasicCryptoKey.h"

#include <cstring>

#include "net/p2p/transport/CryptoOptions.h"

namespace RTMFP {

using RTMFPUtil::Data;

namespace {

// Takes the pointer by reference so the member itself becomes null. Later tests such as the one on
// m_dh in publicKey then see that the object is gone.
template <typename T>
void dropObject(T*& object) {
  RTMFPUtil::releaseObject(object);
  object = nullptr;
}

// Uses explicit_bzero because a plain memset on memory that is about to be freed or go out of
// scope may be optimised away.
void wipeBytes(void* bytes, size_t length) {
  if (bytes && length) explicit_bzero(bytes, length);
}

// The wipe has to come before the release, since the bytes may no longer be reachable afterwards.
void dropNonce(Data*& nonce) {
  if (nonce) wipeBytes(nonce->bytes(), nonce->length());
  dropObject(nonce);
}

}  // namespace

BasicCryptoKey::~BasicCryptoKey() {
  dropObject(m_encryptContext);
  dropObject(m_decryptContext);
  dropObject(m_dh);
  dropObject(m_sendHmac);
  dropObject(m_receiveHmac);
  dropObject(m_receivedSequences);
  dropNonce(m_nearNonce);
  dropNonce(m_farNonce);
  // The nonce values are arrays inside the object, so no release clears them and they are wiped
  // here by hand.
  wipeBytes(m_nearNonceValue, sizeof m_nearNonceValue);
  wipeBytes(m_farNonceValue, sizeof m_farNonceValue);
}

void BasicCryptoKey::applySettings(const KeyingSettings& settings) {
  m_sendHmacMode = settings.hmacSendMode;
  m_receiveHmacMode = settings.hmacReceiveMode;
  if (settings.hmacSendMode == kSendNever) {
    m_sendHmacLength = 0;
  } else {
    // A configured length of 0 stands for 10 bytes. With kSendAlways, 0 gives 10 and 16 gives 16,
    // while kSendNever gives 0 whatever the setting says.
    m_sendHmacLength = settings.hmacLength == 0 ? 10 : settings.hmacLength;
  }
  m_sequenceSendMode = settings.sequenceSendMode;
  m_sequenceReceiveMode = settings.sequenceReceiveMode;
}

// Drops the old context first, so every failure leaves m_dh null and publicKey then returns null.
// The group number is stored last, which means group() changes only on success.
bool BasicCryptoKey::setUpContext(int32_t group) {
  dropObject(m_dh);
  const DiffieHellmanGroup* entry = findGroup(group);
  if (!entry) return false;
  m_dh = new RTMFPUtil::DiffieHellmanContext;
  Data prime;
  if (!primeOfGroup(*entry, &prime) || !m_dh->setGenerator(entry->generator) ||
      !m_dh->setPrime(prime.bytes(), prime.length())) {
    dropObject(m_dh);
    return false;
  }
  m_group = group;
  return true;
}

bool BasicCryptoKey::setUpGroup(int32_t group, RTMFPUtil::IRandomNumberGenerator* random, bool doubleLength) {
  if (!setUpContext(group)) return false;
  // findGroup cannot return null here because setUpContext has just found the same number. Group
  // 14 gives a 48-byte private key, or 96 bytes when doubled.
  const uint32_t length = findGroup(group)->privateKeyLength * (doubleLength ? 2 : 1);
  uint32_t publicLength = 0;
  // The public key is fetched only to prove that it can be had, and the length is discarded. A
  // context without a usable public key is dropped, so a non-null m_dh after set-up is ready for
  // publicKey and deriveKeys.
  if (!m_dh->generatePrivateKey(length, random) || !m_dh->publicKey(&publicLength)) {
    dropObject(m_dh);
    return false;
  }
  return true;
}

// Follows the same path as setUpGroup, but with the caller's private key. Its length is not
// compared with the group's table entry, so only setPrivateKey can reject it.
bool BasicCryptoKey::setUpGroupWithKey(int32_t group, const Data& privateKey) {
  if (!setUpContext(group)) return false;
  uint32_t publicLength = 0;
  if (!m_dh->setPrivateKey(privateKey.bytes(), privateKey.length()) || !m_dh->publicKey(&publicLength)) {
    dropObject(m_dh);
    return false;
  }
  return true;
}

const uint8_t* BasicCryptoKey::publicKey(uint32_t* length) {
  return m_dh ? m_dh->publicKey(length) : nullptr;
}

// The old nonce goes first, even when the new bytes are null or cannot be stored, so false always
// leaves the member null and deriveKeys refuses to run. The bytes must not point into the old
// nonce, because it is wiped before they are copied.
bool BasicCryptoKey::replaceNonce(Data*& nonce, const uint8_t* bytes, uint32_t length) {
  dropNonce(nonce);
  if (!bytes) return false;
  nonce = new Data;
  if (!nonce->appendBytes(bytes, length)) {
    dropObject(nonce);
    return false;
  }
  return true;
}

int32_t BasicCryptoKey::copyNonce(const uint8_t* value, uint8_t* buffer, uint32_t size) {
  if (!buffer) return int32_t(kNonceValueLength);
  const uint32_t count = size < kNonceValueLength ? size : kNonceValueLength;
  std::memcpy(buffer, value, count);
  return int32_t(count);
}

// Creates the context without a key. deriveKeys keys it only if it already exists, so this has to
// run before the derivation.
void BasicCryptoKey::startSendHmac() {
  dropObject(m_sendHmac);
  m_sendHmac = new RTMFPUtil::HMACSHA256Context;
}

void BasicCryptoKey::startReceiveHmac() {
  dropObject(m_receiveHmac);
  m_receiveHmac = new RTMFPUtil::HMACSHA256Context;
}

// The existence of this set is what expectsSequenceNumbers reports. Starting again replaces it
// with an empty set and so forgets the numbers seen before.
void BasicCryptoKey::startReceivedSequences() {
  dropObject(m_receivedSequences);
  m_receivedSequences = new RTMFPUtil::IndexSet;
}

namespace {

// HMAC-SHA-256 of a buffer under a buffer as key.
bool hmacOf(const uint8_t* key, uint32_t keyLength, const uint8_t* message, uint32_t messageLength,
            uint8_t* tag) {
  return RTMFPUtil::hmacSHA256(key, keyLength, message, messageLength, tag);
}

}  // namespace

bool BasicCryptoKey::deriveKeys(const uint8_t* farPublicKey, uint32_t length) {
  // Both components and a group must be in place. A second call after a success also stops here,
  // because the first one dropped all three.
  if (!m_dh || !m_nearNonce || !m_farNonce || !farPublicKey || length == 0) return false;
  if (!m_dh->computeSharedSecret(farPublicKey, length)) return false;
  uint32_t secretLength = 0;
  const uint8_t* secret = m_dh->sharedSecret(&secretLength);
  if (!secret) return false;

  constexpr uint32_t kDigest = RTMFPUtil::HMACSHA256Context::kTagSize;
  uint8_t a[kDigest], b[kDigest], e[kDigest], d[kDigest], hmacKey[kDigest];
  const Data& nearBytes = *m_nearNonce;
  const Data& farBytes = *m_farNonce;
  // The order matters: a and b are the messages from which e and d are made, and the chain stops
  // at the first failure. Swapping near and far between a and b is what makes the two ends'
  // directions match.
  bool ok = hmacOf(farBytes.bytes(), farBytes.length(), nearBytes.bytes(), nearBytes.length(), a) &&
            hmacOf(nearBytes.bytes(), nearBytes.length(), farBytes.bytes(), farBytes.length(), b) &&
            hmacOf(secret, secretLength, a, kDigest, e) && hmacOf(secret, secretLength, b, kDigest, d);
  if (ok) {
    // Existing contexts are reused with a new key. New ones come from the virtual newAESContext,
    // so a subclass can supply its own kind.
    if (!m_encryptContext) m_encryptContext = newAESContext();
    if (!m_decryptContext) m_decryptContext = newAESContext();
    ok = m_encryptContext->setKey(e, RTMFPUtil::AESContext::kKey128, RTMFPUtil::AESContext::kEncrypt) &&
         m_decryptContext->setKey(d, RTMFPUtil::AESContext::kKey128, RTMFPUtil::AESContext::kDecrypt);
  }
  // A null HMAC context means none was started for that direction, and skipping it is not a
  // failure. The message is all 32 bytes of e, not just the 16 that the AES key uses.
  if (ok && m_sendHmac) {
    ok = hmacOf(secret, secretLength, e, kDigest, hmacKey) && m_sendHmac->setKey(hmacKey, kDigest);
  }
  if (ok && m_receiveHmac) {
    ok = hmacOf(secret, secretLength, d, kDigest, hmacKey) && m_receiveHmac->setKey(hmacKey, kDigest);
  }
  ok = ok && hmacOf(secret, secretLength, nearBytes.bytes(), nearBytes.length(), m_nearNonceValue) &&
       hmacOf(secret, secretLength, farBytes.bytes(), farBytes.length(), m_farNonceValue);
  // Runs on success and on failure alike, so it must stay ahead of the return below. The shared
  // secret is not among these buffers, as it is reached through m_dh.
  for (uint8_t* material : {a, b, e, d, hmacKey}) wipeBytes(material, kDigest);
  if (!ok) return false;
  // Nothing may use secret, nearBytes or farBytes after this point, since they refer to what is
  // dropped here. On a failure the context and components are kept.
  dropObject(m_dh);
  dropNonce(m_nearNonce);
  dropNonce(m_farNonce);
  return true;
}

// No length is passed, so the key must point at 16 readable bytes. Both contexts get the same key,
// so two ends given the same default can read each other's packets.
bool BasicCryptoKey::setDefaultKey(const uint8_t* key) {
  if (!key) return false;
  if (!m_encryptContext) m_encryptContext = newAESContext();
  if (!m_decryptContext) m_decryptContext = newAESContext();
  return m_encryptContext->setKey(key, RTMFPUtil::AESContext::kKey128, RTMFPUtil::AESContext::kEncrypt) &&
         m_decryptContext->setKey(key, RTMFPUtil::AESContext::kKey128, RTMFPUtil::AESContext::kDecrypt);
}

}  // namespace RTMFP
