// A session key of the basic crypto profile: the AES contexts of both
// directions, the negotiated per-packet HMAC and session sequence numbers,
// and, until the keys are derived, the Diffie-Hellman context and the two
// keying components (the nonces). Packets are AES-128-CBC under a zero IV,
// padded with 0xff, carrying a 16-bit checksum unless an HMAC is in use.
//
// Invariant: once the keys are derived the Diffie-Hellman context and the
// components are gone and only the contexts, the sequence state and the two
// 32-byte nonce values remain; these and the contexts are wiped when the key
// goes. A packet that fails to decrypt changes no state (the receive HMAC is
// only restarted); a replayed sequence number is refused and adds nothing.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/AESContext.h"
#include "net/p2p/transport/util/DiffieHellmanContext.h"
#include "net/p2p/transport/util/HMACSHA256Context.h"
#include "net/p2p/transport/util/IndexSet.h"

namespace RTMFP {

// The modes of the HMAC and the sequence numbers on each side.
enum NegotiationMode : uint8_t {
  kSendWhenAsked = 0,  // receive side: do not ask
  kSendAlways = 1,     // receive side: ask, accept when offered
  kSendNever = 2,      // receive side: require
};

// The adapter's keying settings, copied into every new session key.
struct KeyingSettings {
  int32_t preferredGroup = 2;
  bool doublePrivateKeyLength = false;
  uint8_t hmacSendMode = kSendWhenAsked;
  uint8_t hmacLength = 10;
  uint8_t hmacReceiveMode = kSendWhenAsked;
  uint8_t sequenceSendMode = kSendWhenAsked;
  uint8_t sequenceReceiveMode = kSendWhenAsked;
};

// What a keying component names: options 13 or 29 (the group, with the
// ephemeral public key for 13), 26 (HMAC flags and length) and 30
// (sequence-number flags). Absent flags and lengths count as 0.
struct KeyingComponent {
  int32_t group = -1;
  const uint8_t* publicKey = nullptr;  // inside the parsed bytes
  uint32_t publicKeyLength = 0;
  uint8_t hmacFlags = 0;
  uint32_t hmacLength = 0;
  uint8_t sequenceFlags = 0;

  // False for a malformed option, a second group, an unknown group or bad
  // HMAC options.
  bool parse(const uint8_t* bytes, uint32_t length);
};

class BasicCryptoKey : public RTMFPUtil::Object {
 public:
  static constexpr uint32_t kNonceValueLength = 32;
  static constexpr uint32_t kDefaultKeyLength = 16;

  BasicCryptoKey() = default;
  ~BasicCryptoKey() override;

  virtual RTMFPUtil::AESContext* newAESContext() { return new RTMFPUtil::AESContext; }

  void applySettings(const KeyingSettings& settings);
  // A new context for the group: an ephemeral private key of the group's
  // length (doubled when asked) from the random source, or the given key.
  bool setUpGroup(int32_t group, RTMFPUtil::IRandomNumberGenerator* random, bool doubleLength);
  bool setUpGroupWithKey(int32_t group, const RTMFPUtil::Data& privateKey);
  int32_t group() const { return m_group; }
  // Null before a group is set up or after the keys are derived.
  const uint8_t* publicKey(uint32_t* length);

  // HMAC negotiation, then sequence-number negotiation, for each role.
  bool negotiateAsInitiator(const KeyingComponent& responder);
  bool negotiateAsResponder(const KeyingComponent& initiator);
  // The HMAC and sequence-number options of this key's current settings.
  bool appendNegotiationOptions(RTMFPUtil::Data* component) const;

  bool setNearNonce(const uint8_t* bytes, uint32_t length) {
    return replaceNonce(m_nearNonce, bytes, length);
  }
  bool setFarNonce(const uint8_t* bytes, uint32_t length) { return replaceNonce(m_farNonce, bytes, length); }
  // The AES keys, the HMAC keys and the nonce values from the secret agreed
  // with the far public key; drops the context and the components.
  bool deriveKeys(const uint8_t* farPublicKey, uint32_t length);
  // Both directions under one 16-byte key, no HMAC, no sequence numbers.
  bool setDefaultKey(const uint8_t* key);

  // min(size, 32) bytes of a nonce value, or 32 without a buffer.
  int32_t copyNearNonce(uint8_t* buffer, uint32_t size) const {
    return copyNonce(m_nearNonceValue, buffer, size);
  }
  int32_t copyFarNonce(uint8_t* buffer, uint32_t size) const {
    return copyNonce(m_farNonceValue, buffer, size);
  }

  // Writes up to 15 bytes of 0xff padding after the plaintext, inside its
  // buffer; the output needs the padded length plus 32 bytes.
  bool encryptPacket(uint8_t* plaintext, uint32_t length, uint8_t* output, uint32_t capacity,
                     uint32_t* outputLength);
  // The output (which may be the packet's own buffer, at or before the
  // packet) receives the plaintext with its padding.
  bool decryptPacket(const uint8_t* packet, uint32_t length, uint8_t* output, uint32_t capacity,
                     uint32_t* outputLength);

  uint32_t sendHmacLength() const { return m_sendHmacLength; }
  uint32_t receiveHmacLength() const { return m_receiveHmacLength; }
  bool sendsSequenceNumbers() const { return m_sequenceSendMode == kSendAlways; }
  bool expectsSequenceNumbers() const { return m_receivedSequences != nullptr; }

 private:
  static bool replaceNonce(RTMFPUtil::Data*& nonce, const uint8_t* bytes, uint32_t length);
  static int32_t copyNonce(const uint8_t* value, uint8_t* buffer, uint32_t size);
  bool setUpContext(int32_t group);
  void startSendHmac();
  void startReceiveHmac();
  void startReceivedSequences();

  RTMFPUtil::AESContext* m_encryptContext = nullptr;
  RTMFPUtil::AESContext* m_decryptContext = nullptr;
  RTMFPUtil::DiffieHellmanContext* m_dh = nullptr;
  int32_t m_group = -1;
  RTMFPUtil::HMACSHA256Context* m_sendHmac = nullptr;
  uint8_t m_sendHmacMode = 0;
  uint32_t m_sendHmacLength = 0;
  RTMFPUtil::HMACSHA256Context* m_receiveHmac = nullptr;
  uint8_t m_receiveHmacMode = 0;
  uint32_t m_receiveHmacLength = 0;
  uint8_t m_sequenceSendMode = 0;
  uint64_t m_nextSequence = 0;
  uint8_t m_sequenceReceiveMode = 0;
  RTMFPUtil::IndexSet* m_receivedSequences = nullptr;
  RTMFPUtil::Data* m_nearNonce = nullptr;
  RTMFPUtil::Data* m_farNonce = nullptr;
  uint8_t m_nearNonceValue[kNonceValueLength] = {};
  uint8_t m_farNonceValue[kNonceValueLength] = {};
};

}  // namespace RTMFP
