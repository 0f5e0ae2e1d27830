// HMAC-SHA-256 with a key expanded once and reused for many messages: the
// session keys are derived with it and packets may carry its tags.
//
// The key is kept only as two SHA-256 states, after the inner and after the
// outer padded key; a message runs in a third state that starts as a copy
// of the inner one, so `restart` is one state copy. Invariant: nothing but
// `setKey` succeeds before a key is set; after `finish`, `update` fails
// until `restart` or `setKey`, and a failed `finish` writes nothing.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/SHA256Context.h"

namespace RTMFPUtil {

class HMACSHA256Context : public Object {
 public:
  static constexpr uint32_t kTagSize = SHA256Context::kDigestSize;

  HMACSHA256Context() = default;

  // Starts a message. Keys longer than a block are hashed first; a length
  // above 0 with null bytes fails and keeps the earlier key.
  bool setKey(const void* key, uint32_t length);
  // A new message under the same key.
  bool restart();
  bool update(const void* bytes, uint32_t count);
  bool finish(void* tag);

 private:
  SHA256Context m_innerKeyed;
  SHA256Context m_outerKeyed;
  SHA256Context m_inner;
  bool m_keyed = false;
};

// One message under one key into one tag.
bool hmacSHA256(const void* key, uint32_t keyLength, const void* message, uint32_t messageLength, void* tag);

// Equal without an early exit: tags and digests are compared in the same
// time wherever the first difference lies.
bool equalInConstantTime(const void* a, const void* b, uint32_t length);

}  // namespace RTMFPUtil
