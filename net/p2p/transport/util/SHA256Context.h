// SHA-256, incremental: peer identities are digests of certificates, and the
// keyed hash of HMACSHA256Context is built from three of these contexts.
//
// Invariant: a finished context is computed and gives the same digest on
// every further `finish`; bytes added after that corrupt it, and a corrupted
// context refuses everything but `reset` (and being overwritten by
// `copyState`). A failed call writes nothing to its output.
#pragma once

#include <openssl/sha.h>

#include <cstdint>

#include "net/p2p/transport/util/Object.h"

namespace RTMFPUtil {

class SHA256Context : public Object {
 public:
  static constexpr uint32_t kDigestSize = 32;
  static constexpr uint32_t kBlockSize = 64;

  SHA256Context();
  ~SHA256Context() override;

  // The initial hash values, no bytes, both flags clear.
  void reset();
  // A count of 0 succeeds even with null bytes; null bytes otherwise fail.
  bool update(const void* bytes, uint32_t count);
  bool finish(void* digest);
  // All of the other's state, flags included; false for a null or corrupted
  // other, and this context stays as it was.
  bool copyState(const SHA256Context* other);

  bool isComputed() const { return m_computed; }
  bool isCorrupted() const { return m_corrupted; }

 private:
  SHA256_CTX m_sha;                    // a plain record: copied by assignment
  uint8_t m_digest[kDigestSize] = {};  // valid once computed
  bool m_computed = false;
  bool m_corrupted = false;
};

// One message into one digest.
bool sha256Digest(const void* bytes, uint32_t count, void* digest);

}  // namespace RTMFPUtil
