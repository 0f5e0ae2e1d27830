// HMACSHA256Context: RFC 2104 over three SHA256Context states.
#include "net/p2p/transport/util/HMACSHA256Context.h"

#include <openssl/crypto.h>

#include <cstring>

namespace RTMFPUtil {

namespace {

// Computes HMAC-SHA-256 tags for one key over many messages. Setting a key absorbs its two padded
// blocks into two saved states and starts a message in a third; updates feed that third state, and
// finishing hashes its digest into a copy of the outer one. The saved states stay untouched, so a
// restart needs no key.
constexpr uint8_t kInnerPad = 0x36;
constexpr uint8_t kOuterPad = 0x5C;

// The state after the key, zero-padded to a block and combined with the pad.
bool startPadded(SHA256Context& context, const uint8_t* block, uint8_t pad) {
  uint8_t padded[SHA256Context::kBlockSize];
  for (uint32_t i = 0; i < sizeof padded; ++i) padded[i] = block[i] ^ pad;
  context.reset();
  const bool ok = context.update(padded, sizeof padded);
  // A plain memset before return could be optimised away; this wipe of key-derived bytes is not.
  OPENSSL_cleanse(padded, sizeof padded);
  return ok;
}

}  // namespace

bool HMACSHA256Context::setKey(const void* key, uint32_t length) {
  if (length > 0 && !key) return false;
  uint8_t block[SHA256Context::kBlockSize] = {};
  bool ok = true;
  if (length > sizeof block) {
    // A long key becomes its 32-byte digest and the rest of the block stays zero; a key of exactly
    // one block is copied as it is.
    ok = sha256Digest(key, length, block);
  } else if (length > 0) {
    std::memcpy(block, key, length);
  }
  // A failure here may leave the keyed states half replaced, so `m_keyed` turns false and the
  // earlier key is gone too.
  ok = ok && startPadded(m_innerKeyed, block, kInnerPad) && startPadded(m_outerKeyed, block, kOuterPad);
  OPENSSL_cleanse(block, sizeof block);
  m_keyed = ok && m_inner.copyState(&m_innerKeyed);
  return m_keyed;
}

bool HMACSHA256Context::restart() { return m_keyed && m_inner.copyState(&m_innerKeyed); }

bool HMACSHA256Context::update(const void* bytes, uint32_t count) {
  return m_keyed && m_inner.update(bytes, count);
}

bool HMACSHA256Context::finish(void* tag) {
  if (!m_keyed || !tag) return false;
  SHA256Context outer;
  uint8_t innerDigest[SHA256Context::kDigestSize];
  // The tag is written by the last step alone, after the inner digest has gone into the outer
  // copy.
  const bool ok = outer.copyState(&m_outerKeyed) && m_inner.finish(innerDigest) &&
                  outer.update(innerDigest, sizeof innerDigest) && outer.finish(tag);
  OPENSSL_cleanse(innerDigest, sizeof innerDigest);
  return ok;
}

bool hmacSHA256(const void* key, uint32_t keyLength, const void* message, uint32_t messageLength, void* tag) {
  HMACSHA256Context context;
  return context.setKey(key, keyLength) && context.update(message, messageLength) && context.finish(tag);
}

bool equalInConstantTime(const void* a, const void* b, uint32_t length) {
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  uint8_t difference = 0;
  // A differing bit, once ORed in, stays set: 0x12 against 0x10 leaves 0x02 whatever follows.
  // Length 0 compares equal.
  for (uint32_t i = 0; i < length; ++i) difference |= uint8_t(x[i] ^ y[i]);
  return difference == 0;
}

}  // namespace RTMFPUtil
