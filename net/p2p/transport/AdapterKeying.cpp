// The basic adapter's session keys: the initiator's and the responder's
// keying components, completing the initiator's key, the nonces, the default
// key and packet protection under a key.
//
// Components: the initiator writes a static-key option (group 2) with 64
// random bytes, or its ephemeral public key, then the HMAC and sequence-number
// options; the responder writes the HMAC and sequence-number options, then
// the 64 random bytes or its ephemeral public key. A far certificate with
// static keys always supplies the far public key itself.
#include <cstring>

#include "net/p2p/transport/BasicCryptoAdapter.h"
#include "net/p2p/transport/CryptoOptions.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

using RTMFPUtil::Data;

namespace {

// The far public key: the certificate's static key for the group when it
// has static keys, else the component's ephemeral key.
const uint8_t* farPublicKeyOf(const BasicCryptoCert* far, const KeyingComponent& component, int32_t group,
                              uint32_t* length) {
  if (far->hasStaticKeys()) return far->staticPublicKey(group, length);
  *length = component.publicKeyLength;
  return component.publicKey;
}

// Hands the caller a key and its component, or releases the key.
bool finishComponent(BasicCryptoKey* key, bool ok, const Data& component, SessionKey** keyOut,
                     uint8_t** bytes, uint32_t* length, bool (*handOut)(const Data&, uint8_t**, uint32_t*)) {
  if (ok && handOut(component, bytes, length)) {
    *keyOut = key;
    return true;
  }
  key->release();
  return false;
}

}  // namespace

BasicCryptoKey* BasicCryptoAdapter::keyFor(SessionKey* key) {
  if (key) return static_cast<BasicCryptoKey*>(key);
  return static_cast<BasicCryptoKey*>(getDefaultSessionKey(0, 0));
}

bool BasicCryptoAdapter::setUpKey(BasicCryptoKey* key, int32_t group) {
  if (m_staticPrivateKey) return key->setUpGroupWithKey(group, *m_staticPrivateKey);
  return key->setUpGroup(group, m_random, m_settings.doublePrivateKeyLength);
}

bool BasicCryptoAdapter::appendExtraRandomness(Data* component) {
  uint8_t randomness[kExtraRandomnessLength];
  return m_random->getRandomBytes(randomness, sizeof randomness) &&
         RTMFPUtil::appendOption(kOptionExtraRandomness, randomness, sizeof randomness, component);
}

bool BasicCryptoAdapter::appendEphemeralKey(BasicCryptoKey* key, Data* component) {
  uint32_t length = 0;
  const uint8_t* publicKey = key->publicKey(&length);
  return publicKey &&
         appendGroupOption(kOptionEphemeralPublicKey, key->group(), publicKey, length, component);
}

bool BasicCryptoAdapter::createInitiatorKeyingComponent(CryptoCert* farCertificate, SessionKey** keyOut,
                                                        uint8_t** bytes, uint32_t* length) {
  if (!m_usable || !farCertificate || !keyOut || !bytes || !length) return false;
  const auto* far = static_cast<BasicCryptoCert*>(farCertificate);
  BasicCryptoKey* key = newSessionKey();
  key->applySettings(m_settings);
  Data component;
  bool ok;
  if (m_staticPrivateKey) {
    ok = far->supportsGroup(2) && appendGroupOption(kOptionStaticKey, 2, nullptr, 0, &component) &&
         appendExtraRandomness(&component) && setUpKey(key, 2);
  } else {
    const int32_t group = chooseGroup(&m_nearCertificate, far, m_settings.preferredGroup);
    ok = group != -1 && setUpKey(key, group) && appendEphemeralKey(key, &component);
  }
  ok = ok && key->appendNegotiationOptions(&component) &&
       key->setNearNonce(component.bytes(), component.length());
  return finishComponent(key, ok, component, keyOut, bytes, length, handOut);
}

bool BasicCryptoAdapter::createResponderKeyingComponent(CryptoCert* farCertificate,
                                                        const uint8_t* initiatorComponent,
                                                        uint32_t initiatorLength, SessionKey** keyOut,
                                                        uint8_t** bytes, uint32_t* length) {
  if (!m_usable || !farCertificate || !initiatorComponent || !keyOut || !bytes || !length) return false;
  const auto* far = static_cast<BasicCryptoCert*>(farCertificate);
  BasicCryptoKey* key = newSessionKey();
  key->applySettings(m_settings);
  KeyingComponent initiator;
  Data component;
  uint32_t farKeyLength = 0;
  const uint8_t* farKey = nullptr;
  bool ok = key->setFarNonce(initiatorComponent, initiatorLength) &&
            initiator.parse(initiatorComponent, initiatorLength) && initiator.group != -1 &&
            m_nearCertificate.supportsGroup(initiator.group) && far->supportsGroup(initiator.group) &&
            (initiator.publicKey || far->hasStaticKeys()) && key->negotiateAsResponder(initiator) &&
            key->appendNegotiationOptions(&component);
  if (ok) {
    farKey = farPublicKeyOf(far, initiator, initiator.group, &farKeyLength);
    ok = farKey && farKeyLength != 0 && setUpKey(key, initiator.group);
  }
  if (ok) ok = m_staticPrivateKey ? appendExtraRandomness(&component) : appendEphemeralKey(key, &component);
  ok =
      ok && key->setNearNonce(component.bytes(), component.length()) && key->deriveKeys(farKey, farKeyLength);
  return finishComponent(key, ok, component, keyOut, bytes, length, handOut);
}

bool BasicCryptoAdapter::completeInitiatorKeying(CryptoCert* farCertificate,
                                                 const uint8_t* responderComponent, uint32_t responderLength,
                                                 SessionKey* sessionKey) {
  if (!farCertificate || !responderComponent || !sessionKey || sessionKey == m_defaultSessionKey)
    return false;
  const auto* far = static_cast<BasicCryptoCert*>(farCertificate);
  auto* key = static_cast<BasicCryptoKey*>(sessionKey);
  KeyingComponent responder;
  if (!responder.parse(responderComponent, responderLength) || !key->negotiateAsInitiator(responder))
    return false;
  uint32_t farKeyLength = 0;
  const uint8_t* farKey = farPublicKeyOf(far, responder, key->group(), &farKeyLength);
  if (!farKey || farKeyLength == 0) return false;
  return key->setFarNonce(responderComponent, responderLength) && key->deriveKeys(farKey, farKeyLength);
}

int32_t BasicCryptoAdapter::getNearNonce(uint8_t* buffer, uint32_t size, SessionKey* key) {
  return key ? static_cast<BasicCryptoKey*>(key)->copyNearNonce(buffer, size) : 0;
}

int32_t BasicCryptoAdapter::getFarNonce(uint8_t* buffer, uint32_t size, SessionKey* key) {
  return key ? static_cast<BasicCryptoKey*>(key)->copyFarNonce(buffer, size) : 0;
}

SessionKey* BasicCryptoAdapter::getDefaultSessionKey(uint32_t, int32_t) {
  if (!m_defaultSessionKey) {
    BasicCryptoKey* key = newSessionKey();
    if (!key->setDefaultKey(m_defaultKey)) {
      key->release();
      return nullptr;
    }
    m_defaultSessionKey = key;
  }
  return m_defaultSessionKey;
}

void BasicCryptoAdapter::releaseSessionKey(SessionKey* key) {
  if (key && key != m_defaultSessionKey) key->release();
}

bool BasicCryptoAdapter::encryptPacket(SessionKey* key, uint8_t* plaintext, uint32_t length, uint8_t* output,
                                       uint32_t capacity, uint32_t* outputLength) {
  BasicCryptoKey* k = keyFor(key);
  return k && k->encryptPacket(plaintext, length, output, capacity, outputLength);
}

bool BasicCryptoAdapter::decryptPacket(SessionKey* key, const uint8_t* packet, uint32_t length,
                                       uint8_t* output, uint32_t capacity, uint32_t* outputLength) {
  BasicCryptoKey* k = keyFor(key);
  return k && k->decryptPacket(packet, length, output, capacity, outputLength);
}

}  // namespace RTMFP
