// SHA256Context over mbed TLS's SHA-256. This file holds every call into its
// SHA-256 module; the computed and corrupted states are kept here.
#include "net/p2p/transport/util/SHA256Context.h"

#include <mbedtls/platform_util.h>

#include <cstring>

namespace RTMFPUtil {

SHA256Context::SHA256Context() {
  mbedtls_sha256_init(&m_sha);
  reset();
}

// mbedtls_sha256_free overwrites the message block and the state.
SHA256Context::~SHA256Context() {
  mbedtls_sha256_free(&m_sha);
  mbedtls_platform_zeroize(m_digest, sizeof m_digest);
}

void SHA256Context::reset() {
  // The software implementation cannot fail to start.
  mbedtls_sha256_starts_ret(&m_sha, 0);
  mbedtls_platform_zeroize(m_digest, sizeof m_digest);
  m_computed = false;
  m_corrupted = false;
}

bool SHA256Context::update(const void* bytes, uint32_t count) {
  if (count == 0) return true;
  if (!bytes || m_corrupted) return false;
  if (m_computed) {
    m_corrupted = true;
    return false;
  }
  if (mbedtls_sha256_update_ret(&m_sha, static_cast<const unsigned char*>(bytes), count) != 0) {
    m_corrupted = true;
    return false;
  }
  return true;
}

bool SHA256Context::finish(void* digest) {
  if (!digest || m_corrupted) return false;
  if (!m_computed) {
    if (mbedtls_sha256_finish_ret(&m_sha, m_digest) != 0) {
      m_corrupted = true;
      return false;
    }
    m_computed = true;
  }
  std::memcpy(digest, m_digest, kDigestSize);
  return true;
}

bool SHA256Context::copyState(const SHA256Context* other) {
  if (!other || other->m_corrupted) return false;
  if (other == this) return true;
  mbedtls_sha256_clone(&m_sha, &other->m_sha);
  std::memcpy(m_digest, other->m_digest, kDigestSize);
  m_computed = other->m_computed;
  m_corrupted = false;
  return true;
}

bool sha256Digest(const void* bytes, uint32_t count, void* digest) {
  SHA256Context context;
  return context.update(bytes, count) && context.finish(digest);
}

}  // namespace RTMFPUtil
