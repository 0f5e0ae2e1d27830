// DiffieHellmanContext over libcrypto's big numbers (Montgomery
// exponentiation, constant-time in the private exponent). This file holds
// every call into its BN module. Its numbers come from the C allocator and
// never leave this file; an allocation failure there is a false result.
#include "net/p2p/transport/util/DiffieHellmanContext.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <cstring>

namespace RTMFPUtil {

namespace {

// A libcrypto number for one computation; its digits are wiped when freed.
class Number {
 public:
  Number() : m_value(BN_new()) {}
  ~Number() { BN_clear_free(m_value); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;

  bool read(const Data& bytes) { return read(bytes.bytes(), bytes.length()); }
  bool read(const void* bytes, uint32_t length) {
    return m_value && BN_bin2bn(static_cast<const unsigned char*>(bytes), int(length), m_value);
  }
  bool set(int32_t value) {
    return m_value && value >= 0 && BN_set_word(m_value, static_cast<BN_ULONG>(value)) == 1;
  }
  BIGNUM* get() { return m_value; }

 private:
  BIGNUM* m_value;
};

// Zeroes a buffer's bytes. Every buffer here keeps the bytes past its length
// zero, so a shorter or moved value leaves no copy of a longer one behind.
void wipe(Data& buffer) {
  if (buffer.bytes()) OPENSSL_cleanse(buffer.bytes(), buffer.length());
}

// Replaces the bytes (null: zeros) of a buffer, wiping the old ones first.
bool replaceBytes(Data& buffer, const void* bytes, uint32_t length) {
  wipe(buffer);
  if (!buffer.setLength(length)) return false;
  if (bytes) std::memcpy(buffer.bytes(), bytes, length);
  return true;
}

// base^exponent mod modulus, written in its minimal big-endian length; a
// result of 0 has no such form and fails. The exponent is the private key:
// it takes the constant-time path.
bool exponentiate(BIGNUM* base, const Data& exponent, const Data& modulus, Data& out) {
  Number x, p, result;
  if (!x.read(exponent) || !p.read(modulus) || !result.get()) return false;
  BN_set_flags(x.get(), BN_FLG_CONSTTIME);
  BN_CTX* scratch = BN_CTX_secure_new();
  if (!scratch) return false;
  const bool ok = BN_mod_exp(result.get(), base, x.get(), p.get(), scratch) == 1;
  BN_CTX_free(scratch);
  if (!ok) return false;
  const int size = BN_num_bytes(result.get());
  if (size <= 0 || !replaceBytes(out, nullptr, uint32_t(size))) return false;
  return BN_bn2bin(result.get(), out.bytes()) == size;
}

// 2 <= y <= p - 2: 0, 1 and p - 1 would force the secret into a set of one
// or two values.
bool isPeerValueInRange(BIGNUM* y, const Data& prime) {
  Number upper;
  if (!upper.read(prime) || BN_sub_word(upper.get(), 2) != 1) return false;
  return !BN_is_negative(upper.get()) && BN_cmp(y, BN_value_one()) > 0 && BN_cmp(y, upper.get()) <= 0;
}

const uint8_t* valueOf(const Data& buffer, bool valid, uint32_t* length) {
  if (!valid) return nullptr;
  if (length) *length = buffer.length();
  return buffer.bytes();
}

}  // namespace

DiffieHellmanContext::~DiffieHellmanContext() {
  wipe(m_sharedSecret);
  wipe(m_privateKey);
}

bool DiffieHellmanContext::setGenerator(int32_t generator) {
  if (generator < 2) return false;
  m_generator = generator;
  m_generatorSet = true;
  invalidate();
  return true;
}

bool DiffieHellmanContext::setPrime(const void* bytes, uint32_t length) {
  if (length == 0 || !bytes) return false;
  invalidate();
  m_primeSet = replaceBytes(m_prime, bytes, length);
  return m_primeSet;
}

bool DiffieHellmanContext::setPrivateKey(const void* bytes, uint32_t length) {
  if (length == 0 || !bytes) return false;
  invalidate();
  m_privateKeySet = replaceBytes(m_privateKey, bytes, length);
  return m_privateKeySet;
}

bool DiffieHellmanContext::generatePrivateKey(uint32_t length, IRandomNumberGenerator* generator) {
  if (length == 0 || !generator) return false;
  invalidate();
  m_privateKeySet =
      replaceBytes(m_privateKey, nullptr, length) && generator->getRandomBytes(m_privateKey.bytes(), length);
  return m_privateKeySet;
}

const uint8_t* DiffieHellmanContext::publicKey(uint32_t* length) {
  if (!m_generatorSet || !m_primeSet || !m_privateKeySet) return nullptr;
  if (!m_publicKeyValid) {
    Number g;
    m_publicKeyValid = g.set(m_generator) && exponentiate(g.get(), m_privateKey, m_prime, m_publicKey);
  }
  return valueOf(m_publicKey, m_publicKeyValid, length);
}

bool DiffieHellmanContext::computeSharedSecret(const void* peerPublicKey, uint32_t length) {
  if (!m_primeSet || !m_privateKeySet || !peerPublicKey || length == 0) return false;
  m_secretValid = false;
  if (length > m_prime.length()) return false;
  Number y;
  m_secretValid = y.read(peerPublicKey, length) && isPeerValueInRange(y.get(), m_prime) &&
                  exponentiate(y.get(), m_privateKey, m_prime, m_sharedSecret);
  return m_secretValid;
}

const uint8_t* DiffieHellmanContext::sharedSecret(uint32_t* length) const {
  return valueOf(m_sharedSecret, m_secretValid, length);
}

}  // namespace RTMFPUtil
