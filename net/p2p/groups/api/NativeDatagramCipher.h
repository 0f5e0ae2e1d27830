// The protection of a group's native IP multicast datagrams and the one
// buffer they pass through. A datagram is the plaintext padded with zero
// bytes to a multiple of 16, encrypted with AES-128-CBC under the first 16
// bytes of the group digest with an all-zero IV, followed by the first 8
// bytes of HMAC-SHA-256 over that ciphertext, keyed with the identity text.
//
// Invariant: one 8192-byte buffer serves both directions: an outgoing
// plaintext is built in it and sealed in place, an incoming datagram is
// opened into it; no datagram of fewer than 8 or more than 8192 bytes, or
// whose ciphertext is not whole blocks, is touched; the tag is compared in
// constant time and before anything is decrypted.
//
// Weaknesses of the format, kept because every member of the group must
// read the same datagrams: CBC under a fixed zero IV (equal plaintexts give
// equal datagrams), a tag of only 8 bytes, no defence against a replayed
// datagram, and keys that anyone who holds the identity text derives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "net/p2p/transport/util/AESContext.h"
#include "net/p2p/transport/util/HMACSHA256Context.h"

namespace RTMFP {

class NativeDatagramCipher {
 public:
  static constexpr uint32_t kBufferSize = 8192;
  static constexpr uint32_t kTagSize = 8;
  static constexpr uint32_t kBlockSize = RTMFPUtil::AESContext::kBlockSize;
  static constexpr uint32_t kKeySize = 16;
  // The longest plaintext whose padded ciphertext and tag still fit.
  static constexpr uint32_t kMaxPlaintext = (kBufferSize - kTagSize) / kBlockSize * kBlockSize;

  NativeDatagramCipher();
  ~NativeDatagramCipher();
  NativeDatagramCipher(const NativeDatagramCipher&) = delete;
  NativeDatagramCipher& operator=(const NativeDatagramCipher&) = delete;

  // The AES key (16 bytes: the start of the group digest) both ways and
  // the HMAC key (the identity text); false when either cannot be set.
  bool setKeys(std::span<const uint8_t, kKeySize> key, std::string_view identityText);
  bool isKeyed() const { return m_keyed; }

  // Where an outgoing plaintext is built (kMaxPlaintext bytes).
  std::span<uint8_t> plaintextArea() { return {m_buffer, kMaxPlaintext}; }
  // Seals the first length bytes of the plaintext area in place: the
  // datagram, or an empty view when the length is too long or a step fails.
  std::span<const uint8_t> seal(uint32_t length);
  // The datagram's plaintext (with its zero padding) in the buffer, or none
  // when the size, the tag or the decryption fails.
  std::optional<std::span<const uint8_t>> open(std::span<const uint8_t> datagram);

  // Whether a datagram length passes the size checks.
  static bool acceptableLength(size_t length) {
    return length >= kTagSize && length <= kBufferSize && (length - kTagSize) % kBlockSize == 0;
  }

 private:
  bool tagOf(const uint8_t* ciphertext, uint32_t length, uint8_t* tag);

  RTMFPUtil::AESContext m_encrypt;
  RTMFPUtil::AESContext m_decrypt;
  RTMFPUtil::HMACSHA256Context m_hmac;
  bool m_keyed = false;
  uint8_t m_buffer[kBufferSize];
};

}  // namespace RTMFP
