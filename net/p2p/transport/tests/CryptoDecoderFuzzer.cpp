// libFuzzer target of the crypto adapter's peer-facing decoders: any bytes
// as a certificate, an endpoint discriminator and a keying component, and as
// the initiator's component a responder keys with. Nothing may read past the
// input (the address sanitizer catches it), and a certificate or identity
// that fails to decode must be left cleared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gc/heap/GCHeap.h"
#include "net/p2p/transport/BasicCryptoAdapter.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace {

// Deterministic bytes: the target checks decoding, not key quality.
class CountingRandom : public RTMFPUtil::IRandomNumberGenerator {
 public:
  bool getRandomBytes(void* buffer, uint32_t length) override {
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = uint8_t(m_next++ * 151 + 7);
    return true;
  }

 private:
  uint32_t m_next = 1;
};

const uint8_t kFuzzDefaultKey[16] = {};

RTMFP::BasicCryptoAdapter* adapter() {
  static RTMFP::BasicCryptoAdapter* instance = [] {
    auto* random = new CountingRandom;
    auto* made = new RTMFP::BasicCryptoAdapter(false, "fuzz.host", random, kFuzzDefaultKey);
    random->release();
    return made;
  }();
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gc::HeapConfig config;
  config.initialBlocks = 64;
  if (!gc::heapCreate(config)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto length = static_cast<uint32_t>(size);
  RTMFP::BasicCryptoCert certificate;
  if (!certificate.decode(data, length)) {
    if (certificate.bytes().length() != 0 || certificate.hostName() || certificate.hasStaticKeys())
      std::abort();
  } else {
    uint32_t keyLength = 0;
    const uint8_t* key = certificate.staticPublicKey(2, &keyLength);
    if (key && (key < certificate.bytes().bytes() ||
                key + keyLength > certificate.bytes().bytes() + certificate.bytes().length())) {
      std::abort();
    }
  }

  RTMFP::BasicCryptoIdentity identity;
  if (!identity.decodeEndpointDiscriminator(data, length) && (identity.peerId() || identity.hostName()))
    std::abort();
  adapter()->matchesNearEndpointDiscriminator(data, length);

  RTMFP::KeyingComponent component;
  component.parse(data, length);

  RTMFP::CryptoCert* far = adapter()->decodeCertificate(data, length);
  if (far) {
    RTMFP::SessionKey* key = nullptr;
    uint8_t* bytes = nullptr;
    uint32_t componentLength = 0;
    if (adapter()->createResponderKeyingComponent(far, data, length, &key, &bytes, &componentLength)) {
      rtmfpFree(bytes);
      adapter()->releaseSessionKey(key);
    }
    adapter()->releaseCertificate(far);
  }
  return 0;
}
