// SHA256Context over libcrypto's SHA-256 (with the processor's SHA or vector
// instructions where it has them). This file holds every call into it; the
// computed and corrupted states are kept here. The one-record interface is
// used rather than the allocating digest contexts so that copying a state,
// which every HMAC message does twice, is a plain copy that cannot fail.
#include "net/p2p/transport/util/SHA256Context.h"

#include <openssl/crypto.h>

#include <cstring>

// libcrypto 3 marks the one-record calls deprecated in favour of the
// digest contexts; they remain its fastest SHA-256.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace RTMFPUtil {

SHA256Context::SHA256Context() { reset(); }

SHA256Context::~SHA256Context() {
  OPENSSL_cleanse(&m_sha, sizeof m_sha);
  OPENSSL_cleanse(m_digest, sizeof m_digest);
}

void SHA256Context::reset() {
  // Starting cannot fail: it only sets the initial hash values.
  SHA256_Init(&m_sha);
  OPENSSL_cleanse(m_digest, sizeof m_digest);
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
  if (SHA256_Update(&m_sha, bytes, count) != 1) {
    m_corrupted = true;
    return false;
  }
  return true;
}

bool SHA256Context::finish(void* digest) {
  if (!digest || m_corrupted) return false;
  if (!m_computed) {
    if (SHA256_Final(m_digest, &m_sha) != 1) {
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
  m_sha = other->m_sha;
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

#pragma GCC diagnostic pop
