// Finite-field Diffie-Hellman for the transport's handshake: a group
// (generator and prime), a private exponent, the public value computed from
// them and the secret agreed with a peer's public value.
//
// Numbers are unsigned and big-endian in every byte form; the public value
// and the secret are written in their minimal length (no leading zero byte),
// so they may be shorter than the prime. Invariant: setting the generator,
// the prime or the private key invalidates the cached public value and
// secret; every failure is a false or null result, and a peer value outside
// 2 ... p - 2 (or longer than the prime) is refused before any work scaled
// by its length. The private key and the secret are wiped when replaced and
// at destruction.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/RandomNumberGenerator.h"

namespace RTMFPUtil {

class DiffieHellmanContext : public Object {
 public:
  DiffieHellmanContext() = default;
  ~DiffieHellmanContext() override;

  // False below 2, keeping an earlier generator.
  bool setGenerator(int32_t generator);
  // False for length 0 (nothing changes) or null bytes.
  bool setPrime(const void* bytes, uint32_t length);
  bool setPrivateKey(const void* bytes, uint32_t length);
  // length random bytes from the generator; the key is set when it
  // delivered them.
  bool generatePrivateKey(uint32_t length, IRandomNumberGenerator* generator);

  // g^x mod p, computed once and cached; null until the generator, the
  // prime and the private key are set, or when the value is 0.
  const uint8_t* publicKey(uint32_t* length);
  // y^x mod p for the peer's value y; the result is the secret's validity.
  bool computeSharedSecret(const void* peerPublicKey, uint32_t length);
  // The secret while valid, else null.
  const uint8_t* sharedSecret(uint32_t* length) const;

 private:
  void invalidate() { m_publicKeyValid = m_secretValid = false; }

  int32_t m_generator = 0;
  Data m_prime;
  Data m_privateKey;
  Data m_publicKey;
  Data m_sharedSecret;
  bool m_generatorSet = false;
  bool m_primeSet = false;
  bool m_privateKeySet = false;
  bool m_publicKeyValid = false;
  bool m_secretValid = false;
};

}  // namespace RTMFPUtil
