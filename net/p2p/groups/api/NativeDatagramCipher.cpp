// Sealing and opening native multicast datagrams in the one buffer.
#include "net/p2p/groups/api/NativeDatagramCipher.h"

#include <cstring>

namespace RTMFP {

// Seals and opens datagrams through one member buffer, with separate AES contexts for the two
// directions and one HMAC context for both. setKeys must succeed first, since seal and open refuse
// to work without keys. Both return views into the buffer, so a result lasts only until the next
// seal, open or write to the plaintext area.
NativeDatagramCipher::NativeDatagramCipher() { std::memset(m_buffer, 0, sizeof m_buffer); }

// The buffer held plaintexts of the group's traffic.
NativeDatagramCipher::~NativeDatagramCipher() { std::memset(m_buffer, 0, sizeof m_buffer); }

bool NativeDatagramCipher::setKeys(std::span<const uint8_t, kKeySize> key, std::string_view identityText) {
  // The steps stop at the first failure and leave m_keyed false, even if earlier keys had been
  // set.
  m_keyed = m_encrypt.setKey(key.data(), RTMFPUtil::AESContext::kKey128, RTMFPUtil::AESContext::kEncrypt) &&
            m_decrypt.setKey(key.data(), RTMFPUtil::AESContext::kKey128, RTMFPUtil::AESContext::kDecrypt) &&
            m_hmac.setKey(identityText.data(), uint32_t(identityText.size()));
  return m_keyed;
}

bool NativeDatagramCipher::tagOf(const uint8_t* ciphertext, uint32_t length, uint8_t* tag) {
  uint8_t full[RTMFPUtil::HMACSHA256Context::kTagSize];
  // The restart begins a new tag under the key already set, so one setKeys serves many datagrams.
  if (!m_hmac.restart() || !m_hmac.update(ciphertext, length) || !m_hmac.finish(full)) return false;
  std::memcpy(tag, full, kTagSize);
  return true;
}

std::span<const uint8_t> NativeDatagramCipher::seal(uint32_t length) {
  if (!m_keyed || length > kMaxPlaintext) return {};
  // Rounds up to whole blocks: 20 bytes become 32 with 12 zeros after them, and the tag makes a
  // datagram of 40.
  const uint32_t padded = (length + kBlockSize - 1) / kBlockSize * kBlockSize;
  std::memset(m_buffer + length, 0, padded - length);
  uint8_t iv[kBlockSize] = {};
  if (!m_encrypt.cbcEncrypt(iv, m_buffer, padded / kBlockSize, m_buffer)) return {};
  if (!tagOf(m_buffer, padded, m_buffer + padded)) return {};
  return {m_buffer, padded + kTagSize};
}

std::optional<std::span<const uint8_t>> NativeDatagramCipher::open(std::span<const uint8_t> datagram) {
  if (!m_keyed || !datagram.data() || !acceptableLength(datagram.size())) return std::nullopt;
  // The length check above ensures at least 8 bytes, so this cannot wrap.
  const auto ciphertextLength = uint32_t(datagram.size() - kTagSize);
  uint8_t tag[kTagSize];
  if (!tagOf(datagram.data(), ciphertextLength, tag)) return std::nullopt;
  if (!RTMFPUtil::equalInConstantTime(tag, datagram.data() + ciphertextLength, kTagSize)) return std::nullopt;
  uint8_t iv[kBlockSize] = {};
  if (!m_decrypt.cbcDecrypt(iv, datagram.data(), ciphertextLength / kBlockSize, m_buffer))
    return std::nullopt;
  return std::span<const uint8_t>(m_buffer, ciphertextLength);
}

}  // namespace RTMFP
