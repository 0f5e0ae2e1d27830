// One expanded page-encryption key: the key bytes cycled to 16, their
// length, and an AES-128 encryption context of OpenSSL's libcrypto (ECB, no
// padding) that encrypts single blocks with it. An empty key is the no-key
// schedule, under which the codec passes pages through unchanged.
//
// Invariant: the key bytes live only in this object and the cipher context;
// both are wiped (OPENSSL_cleanse, context freed) when the schedule is
// cleared, replaced or destroyed. Nothing here logs or copies them out.
#pragma once

#include <cstdint>
#include <span>

struct evp_cipher_ctx_st;

namespace services::sql {

class KeySchedule {
 public:
  static constexpr size_t kKeyBytes = 16;
  static constexpr size_t kBlockBytes = 16;

  KeySchedule() = default;
  ~KeySchedule();
  KeySchedule(const KeySchedule&) = delete;
  KeySchedule& operator=(const KeySchedule&) = delete;

  // Byte i of the 16 is key byte i mod length: a 20-byte key acts as its
  // first 16, a 5-byte key repeated. An empty key gives the no-key
  // schedule. False when the cipher context cannot be made.
  bool expandKey(std::span<const uint8_t> key);
  // A copy of another schedule (the write key becoming the read key).
  bool copyFrom(const KeySchedule& other);
  void clear();

  bool noKey() const { return context_ == nullptr; }
  uint8_t keyLength() const { return keyLength_; }
  // AES-128 of one block; false when the cipher fails (never for a keyed
  // schedule in practice).
  bool aesEncryptBlock(const uint8_t in[kBlockBytes], uint8_t out[kBlockBytes]) const;
  // Whether two schedules hold the same key (constant time).
  bool sameKey(const KeySchedule& other) const;

 private:
  uint8_t keyLength_ = 0;
  uint8_t key_[kKeyBytes] = {};
  evp_cipher_ctx_st* context_ = nullptr;
};

}  // namespace services::sql
