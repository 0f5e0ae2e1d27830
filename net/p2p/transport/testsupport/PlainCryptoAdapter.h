// A crypto adapter for tests that look at packet bytes: packets pass through
// unchanged (the plain packet is the "encrypted" one), random bytes come
// from a seeded generator, and everything else fails. With it a test reads
// the header and chunks the endpoint wrote straight off the datagram.
#pragma once

#include <cstring>
#include <random>

#include "net/p2p/transport/ICryptoAdapter.h"

namespace RTMFP::test {

// Stands in for real cryptography so that a test can read packets as the endpoint wrote them.
// Encryption and decryption are plain copies that ignore the session key, so a packet from one
// adapter opens in another without any key exchange. Random bytes come from a generator owned by
// the adapter, so they repeat from run to run for the same seed and the same requests. Keying,
// certificate, signature and hash operations report failure, so a test has to reach its session
// state without them.
class PlainCryptoAdapter : public ICryptoAdapter {
 public:
  explicit PlainCryptoAdapter(uint32_t seed = 279) : m_random(seed) {}

  // Set to make every operation that reports success fail.
  bool failing = false;
  // Counts successful encryptPacket calls; refused ones and decryptions leave it alone.
  int32_t encryptions = 0;

  bool encryptPacket(SessionKey*, uint8_t* plaintext, uint32_t length, uint8_t* output, uint32_t capacity,
                     uint32_t* outputLength) override {
    // The check comes before any write, so a refused packet leaves both the output and its length
    // untouched. A length equal to the capacity still fits.
    if (failing || length > capacity) return false;
    std::memcpy(output, plaintext, length);
    *outputLength = length;
    ++encryptions;
    return true;
  }
  bool decryptPacket(SessionKey*, const uint8_t* packet, uint32_t length, uint8_t* output, uint32_t capacity,
                     uint32_t* outputLength) override {
    if (failing || length > capacity) return false;
    std::memcpy(output, packet, length);
    *outputLength = length;
    return true;
  }
  bool generateRandomBytes(void* buffer, uint32_t length) override {
    if (failing) return false;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // Each byte takes one draw and keeps its low 8 bits, so one request for 8 bytes yields the
    // same bytes as two requests for 4 in a row.
    for (uint32_t i = 0; i < length; ++i) bytes[i] = uint8_t(m_random());
    return true;
  }

  // The output pointers are not written on failure, here and in the methods below, so a caller
  // must go by the return value before reading them.
  bool createInitiatorKeyingComponent(CryptoCert*, SessionKey**, uint8_t**, uint32_t*) override {
    return false;
  }
  bool createResponderKeyingComponent(CryptoCert*, const uint8_t*, uint32_t, SessionKey**, uint8_t**,
                                      uint32_t*) override {
    return false;
  }
  bool completeInitiatorKeying(CryptoCert*, const uint8_t*, uint32_t, SessionKey*) override { return false; }
  int32_t getNearNonce(uint8_t*, uint32_t, SessionKey*) override { return -1; }
  int32_t getFarNonce(uint8_t*, uint32_t, SessionKey*) override { return -1; }
  CryptoCert* decodeCertificate(const uint8_t*, uint32_t) override { return nullptr; }
  // There is nothing to free, because decodeCertificate and copyCertificate return null.
  void releaseCertificate(CryptoCert*) override {}
  bool getNearEncodedCertificate(const uint8_t*, uint32_t, uint8_t**, uint32_t*) override { return false; }
  bool sign(const uint8_t*, uint32_t, uint8_t**, uint32_t*) override { return false; }
  bool checkSignature(const uint8_t*, uint32_t, const uint8_t*, uint32_t, CryptoCert*) override {
    return false;
  }
  bool acceptCertificate(CryptoCert*, int32_t, int32_t) override { return false; }
  SessionKey* getDefaultSessionKey(uint32_t, int32_t) override { return nullptr; }
  void releaseSessionKey(SessionKey*) override {}
  // Zero matches encryptPacket, whose output is exactly as long as its input.
  int32_t getReservedLength() override { return 0; }
  int32_t compareNearCertificate(CryptoCert*) override { return -1; }
  CryptoCert* copyCertificate(CryptoCert*) override { return nullptr; }
  bool areCertificatesEqual(CryptoCert*, CryptoCert*) override { return false; }
  // A plausible length is reported even though computeSHA256 and computeHMACSHA256 fail, and
  // `failing` does not change it.
  int32_t getHashLength() override { return 32; }
  bool computeSHA256(const uint8_t*, uint32_t, uint8_t*) override { return false; }
  bool computeHMACSHA256(const uint8_t*, uint32_t, const uint8_t*, uint32_t, uint8_t*) override {
    return false;
  }
  bool encodeEndpointDiscriminator(CryptoIdentity*, uint8_t**, uint32_t*) override { return false; }
  bool encodeCertificateEndpointDiscriminator(CryptoCert*, uint8_t**, uint32_t*) override { return false; }
  bool matchesNearEndpointDiscriminator(const uint8_t*, uint32_t) override { return false; }
  bool matchesEndpointDiscriminator(const uint8_t*, uint32_t, CryptoCert*) override { return false; }
  bool encodePeerIdText(const char*, uint8_t**, uint32_t*) override { return false; }
  bool decodePeerIdText(const uint8_t*, uint32_t, char**) override { return false; }
  bool hashToGroupAddress(const uint8_t*, uint32_t, RTMFPUtil::UINT256*) override { return false; }
  bool getNearGroupAddress(RTMFPUtil::UINT256*) override { return false; }

 private:
  std::mt19937 m_random;
};

}  // namespace RTMFP::test
