// A crypto adapter for handshake tests: packets pass in the clear (so a test
// reads the bytes the endpoint wrote), digests are real SHA-256, and
// certificates are their own bytes, so a test makes any peer by naming it.
// Signatures are "sig:" and the signed bytes' length; keying components
// name their side, and the session key is an object both sides can see.
#pragma once

#include <cstring>
#include <string>

#include "net/p2p/transport/testsupport/PlainCryptoAdapter.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/SHA256Context.h"

namespace RTMFP::test {

// A decoded certificate is just a Data with the encoded bytes, which is why textOf may cast any
// certificate back to Data.
class TestCertificate : public RTMFPUtil::Data {
 public:
  TestCertificate(const uint8_t* bytes, uint32_t length) { appendBytes(bytes, length); }
};

// Buffers given out through output parameters are allocated with rtmfpMalloc and pass to the
// caller. Certificates are counted on the way out and on the way back, so a test can compare the
// two counters to find a reference still held.
class HandshakeCrypto : public PlainCryptoAdapter {
 public:
  // The near certificate's bytes; the endpoint discriminator is "id:" and
  // the certificate.
  explicit HandshakeCrypto(std::string certificate, uint32_t seed = 280)
      : PlainCryptoAdapter(seed), near(std::move(certificate)) {}

  // The extra byte keeps the request above zero for an empty text. It is neither written nor
  // counted in the length, so the result is not a terminated string.
  static uint8_t* copyOut(const std::string& text, uint32_t* length) {
    auto* bytes = static_cast<uint8_t*>(rtmfpMalloc(text.size() + 1));
    std::memcpy(bytes, text.data(), text.size());
    *length = uint32_t(text.size());
    return bytes;
  }
  // Null reads as an empty string, so it would equal an empty certificate; callers for which that
  // matters test for null themselves.
  static std::string textOf(const RTMFPUtil::Object* certificate) {
    auto* data = static_cast<const RTMFPUtil::Data*>(certificate);
    return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : std::string();
  }

  bool computeSHA256(const uint8_t* bytes, uint32_t length, uint8_t* output) override {
    RTMFPUtil::SHA256Context context;
    return context.update(bytes, length) && context.finish(output);
  }
  // Empty input is refused before counting, so `decoded` goes up only when the caller receives a
  // reference to give back.
  CryptoCert* decodeCertificate(const uint8_t* bytes, uint32_t length) override {
    if (!bytes || length == 0) return nullptr;
    ++decoded;
    return new TestCertificate(bytes, length);
  }
  void releaseCertificate(CryptoCert* certificate) override {
    if (!certificate) return;
    ++released;
    certificate->release();
  }
  // A copy is the same object with one more reference. It counts as decoded because it needs a
  // releaseCertificate of its own.
  CryptoCert* copyCertificate(CryptoCert* certificate) override {
    if (!certificate) return nullptr;
    ++decoded;
    return certificate->retain();
  }
  bool getNearEncodedCertificate(const uint8_t*, uint32_t, uint8_t** bytes, uint32_t* length) override {
    *bytes = copyOut(near, length);
    return true;
  }
  // Zero means the certificate is our own; otherwise the sign is the byte order, so near "B-cert"
  // against "A-cert" is positive.
  int32_t compareNearCertificate(CryptoCert* certificate) override {
    return near.compare(textOf(certificate));
  }
  // Two nulls are not equal, though their texts are.
  bool areCertificatesEqual(CryptoCert* first, CryptoCert* second) override {
    return first && second && textOf(first) == textOf(second);
  }
  bool acceptCertificate(CryptoCert* certificate, int32_t, int32_t) override {
    return certificate != nullptr;
  }
  // Only the length enters the signature: 27 signed bytes give "sig:27". A test that wants a
  // refusal must change the signature or the signed length, since another byte of the same message
  // goes unnoticed.
  bool sign(const uint8_t*, uint32_t length, uint8_t** signature, uint32_t* signatureLength) override {
    *signature = copyOut("sig:" + std::to_string(length), signatureLength);
    return true;
  }
  // The sizes are compared first, so memcmp does not read past a short signature.
  bool checkSignature(const uint8_t*, uint32_t length, const uint8_t* signature, uint32_t signatureLength,
                      CryptoCert* certificate) override {
    const std::string expected = "sig:" + std::to_string(length);
    return certificate && signatureLength == expected.size() &&
           std::memcmp(signature, expected.data(), signatureLength) == 0;
  }
  // The session key is an empty Data whose one reference passes to the caller and returns through
  // releaseSessionKey.
  bool createInitiatorKeyingComponent(CryptoCert*, SessionKey** key, uint8_t** component,
                                      uint32_t* componentLength) override {
    *key = new RTMFPUtil::Data();
    *component = copyOut("init:" + near, componentLength);
    return true;
  }
  // The initiator's component is ignored, so the answer depends on `near` alone: "B-cert" gives
  // the 11 bytes "resp:B-cert".
  bool createResponderKeyingComponent(CryptoCert*, const uint8_t*, uint32_t, SessionKey** key,
                                      uint8_t** component, uint32_t* componentLength) override {
    *key = new RTMFPUtil::Data();
    *component = copyOut("resp:" + near, componentLength);
    return true;
  }
  bool completeInitiatorKeying(CryptoCert*, const uint8_t*, uint32_t, SessionKey* key) override {
    return key != nullptr;
  }
  void releaseSessionKey(SessionKey* key) override {
    if (key) key->release();
  }
  bool encodeCertificateEndpointDiscriminator(CryptoCert* certificate, uint8_t** bytes,
                                              uint32_t* length) override {
    if (!certificate) return false;
    *bytes = copyOut("id:" + textOf(certificate), length);
    return true;
  }
  // The whole text must match: for near "B-cert", "id:C-cert" has the right length but fails on
  // its bytes.
  bool matchesNearEndpointDiscriminator(const uint8_t* bytes, uint32_t length) override {
    const std::string own = "id:" + near;
    return length == own.size() && std::memcmp(bytes, own.data(), length) == 0;
  }
  // A null certificate would build the bare "id:", so the null test is what refuses a
  // discriminator of just those three bytes.
  bool matchesEndpointDiscriminator(const uint8_t* bytes, uint32_t length, CryptoCert* certificate) override {
    const std::string id = "id:" + textOf(certificate);
    return certificate && length == id.size() && std::memcmp(bytes, id.data(), length) == 0;
  }

  std::string near;
  // References handed out, by decoding or copying, and references returned; equal when none is
  // held.
  int32_t decoded = 0;
  int32_t released = 0;
};

}  // namespace RTMFP::test
