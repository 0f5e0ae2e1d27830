// DiffieHellmanContext over mbed TLS's multi-precision integers (sliding
// window Montgomery exponentiation). This file holds every call into its
// bignum module. The digits of its numbers come from the C allocator and
// never leave this file; an allocation failure there is a false result.
#include "net/p2p/transport/util/DiffieHellmanContext.h"

#include <mbedtls/bignum.h>
#include <mbedtls/platform_util.h>

#include <cstring>

namespace RTMFPUtil {

namespace {

// An mbed TLS number for one computation; its digits are wiped when freed.
class Number {
 public:
  Number() { mbedtls_mpi_init(&m_value); }
  ~Number() { mbedtls_mpi_free(&m_value); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;

  bool read(const Data& bytes) {
    return mbedtls_mpi_read_binary(&m_value, bytes.bytes(), bytes.length()) == 0;
  }
  bool read(const void* bytes, uint32_t length) {
    return mbedtls_mpi_read_binary(&m_value, static_cast<const unsigned char*>(bytes), length) == 0;
  }
  bool set(int32_t value) { return mbedtls_mpi_lset(&m_value, value) == 0; }
  mbedtls_mpi* get() { return &m_value; }

 private:
  mbedtls_mpi m_value;
};

// Zeroes a buffer's bytes. Every buffer here keeps the bytes past its length
// zero, so a shorter or moved value leaves no copy of a longer one behind.
void wipe(Data& buffer) {
  if (buffer.bytes()) mbedtls_platform_zeroize(buffer.bytes(), buffer.length());
}

// Replaces the bytes (null: zeros) of a buffer, wiping the old ones first.
bool replaceBytes(Data& buffer, const void* bytes, uint32_t length) {
  wipe(buffer);
  if (!buffer.setLength(length)) return false;
  if (bytes) std::memcpy(buffer.bytes(), bytes, length);
  return true;
}

// base^exponent mod modulus, written in its minimal big-endian length; a
// result of 0 has no such form and fails.
bool exponentiate(mbedtls_mpi* base, const Data& exponent, const Data& modulus, Data& out) {
  Number x, p, result;
  if (!x.read(exponent) || !p.read(modulus)) return false;
  if (mbedtls_mpi_exp_mod(result.get(), base, x.get(), p.get(), nullptr) != 0) return false;
  const size_t size = mbedtls_mpi_size(result.get());
  if (size == 0 || !replaceBytes(out, nullptr, uint32_t(size))) return false;
  return mbedtls_mpi_write_binary(result.get(), out.bytes(), size) == 0;
}

// 2 <= y <= p - 2: 0, 1 and p - 1 would force the secret into a set of one
// or two values.
bool isPeerValueInRange(mbedtls_mpi* y, const Data& prime) {
  Number upper;
  if (!upper.read(prime) || mbedtls_mpi_sub_int(upper.get(), upper.get(), 2) != 0) return false;
  return mbedtls_mpi_cmp_int(y, 2) >= 0 && mbedtls_mpi_cmp_mpi(y, upper.get()) <= 0;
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
