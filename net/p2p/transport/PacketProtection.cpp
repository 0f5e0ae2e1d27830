// Packet encryption and decryption under a session key.
//
// Kept as peers speak it: the zero IV and, by default, only a 16-bit
// checksum. Layout of the protected part: AES-128-CBC, IV 16 zero bytes, over the
// prefix (the sequence number as a VLU when sent, then the 16-bit checksum
// of the rest when no HMAC is in use), the plaintext and 0xff padding up to
// a whole block; then, with an HMAC, the first bytes of HMAC-SHA-256 over the
// ciphertext. Blocks go through 16-byte local buffers one at a time, each read
// before the block in front of it is written, so the output may overlap the
// input as the packet layer has it: at or before the bytes it comes from.
#include <cstring>

#include "net/p2p/transport/BasicCryptoKey.h"
#include "net/p2p/transport/util/HMACSHA256Context.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

constexpr uint32_t kBlock = RTMFPUtil::AESContext::kBlockSize;
constexpr uint32_t kChecksumBytes = 2;
// The sequence number must end within the first block's first 14 bytes.
constexpr uint32_t kSequenceLimit = 14;

}  // namespace

bool BasicCryptoKey::encryptPacket(uint8_t* plaintext, uint32_t length, uint8_t* output, uint32_t capacity,
                                   uint32_t* outputLength) {
  if (!m_encryptContext || !plaintext || !output || !outputLength || length == 0) return false;
  uint8_t prefix[kBlock] = {};
  uint32_t prefixLength = 0;
  const bool sendsSequence = m_sequenceSendMode == kSendAlways;
  if (sendsSequence) prefixLength = uint32_t(RTMFPUtil::vluEncode(m_nextSequence, prefix));
  const uint32_t checksumAt = prefixLength;
  if (m_sendHmacLength == 0) prefixLength += kChecksumBytes;

  const uint32_t padding = (kBlock - (length + prefixLength) % kBlock) % kBlock;
  const uint64_t total = uint64_t(prefixLength) + length + padding;
  const uint32_t hmacRoom = m_sendHmacLength ? RTMFPUtil::HMACSHA256Context::kTagSize : 0;
  if (total + hmacRoom > capacity) return false;
  if (m_sendHmacLength && !m_sendHmac) return false;
  std::memset(plaintext + length, 0xFF, padding);
  const uint32_t body = length + padding;
  if (m_sendHmacLength == 0) {
    const uint16_t sum = RTMFPUtil::checksum16(plaintext, body);
    prefix[checksumAt] = uint8_t(sum >> 8);
    prefix[checksumAt + 1] = uint8_t(sum);
  }

  uint8_t iv[kBlock] = {};
  uint8_t block[kBlock];
  std::memcpy(block, prefix, prefixLength);
  std::memcpy(block + prefixLength, plaintext, kBlock - prefixLength);
  // Each block is read before the one ahead of it is written.
  for (uint32_t at = kBlock - prefixLength, out = 0;; at += kBlock, out += kBlock) {
    uint8_t next[kBlock];
    const bool more = at < body;
    if (more) std::memcpy(next, plaintext + at, kBlock);
    if (!m_encryptContext->cbcEncrypt(iv, block, 1, output + out)) return false;
    if (!more) break;
    std::memcpy(block, next, kBlock);
  }
  if (m_sendHmacLength) {
    if (!m_sendHmac->restart() || !m_sendHmac->update(output, uint32_t(total)) ||
        !m_sendHmac->finish(output + total)) {
      return false;
    }
  }
  if (sendsSequence) ++m_nextSequence;
  *outputLength = uint32_t(total) + m_sendHmacLength;
  return true;
}

bool BasicCryptoKey::decryptPacket(const uint8_t* packet, uint32_t length, uint8_t* output, uint32_t capacity,
                                   uint32_t* outputLength) {
  const uint32_t h = m_receiveHmacLength;
  if (!m_decryptContext || !packet || !output || !outputLength) return false;
  if (length < h + kBlock || (length - h) % kBlock != 0) return false;
  const uint32_t cipherLength = length - h;
  if (h) {
    uint8_t tag[RTMFPUtil::HMACSHA256Context::kTagSize];
    if (!m_receiveHmac || !m_receiveHmac->restart() || !m_receiveHmac->update(packet, cipherLength) ||
        !m_receiveHmac->finish(tag) || !RTMFPUtil::equalInConstantTime(tag, packet + cipherLength, h)) {
      return false;
    }
  }

  uint8_t iv[kBlock] = {};
  uint8_t cipher[kBlock];
  uint8_t first[kBlock];
  std::memcpy(cipher, packet, kBlock);
  if (!m_decryptContext->cbcDecrypt(iv, cipher, 1, first)) return false;
  uint32_t prefixLength = 0;
  uint64_t sequence = 0;
  if (m_receivedSequences) {
    const int used = RTMFPUtil::vluDecode(first, &sequence, first + kSequenceLimit);
    if (!used || m_receivedSequences->containsIndex(sequence)) return false;
    prefixLength = uint32_t(used);
  }
  const uint32_t checksumAt = prefixLength;
  if (h == 0) prefixLength += kChecksumBytes;
  const uint32_t plainLength = cipherLength - prefixLength;
  if (plainLength > capacity) return false;

  // The stored checksum is read before the output may overwrite the packet.
  const uint16_t stored = uint16_t(first[checksumAt] << 8 | first[checksumAt + 1]);
  std::memmove(output, first + prefixLength, kBlock - prefixLength);
  for (uint32_t at = kBlock, out = kBlock - prefixLength; at < cipherLength; at += kBlock, out += kBlock) {
    std::memcpy(cipher, packet + at, kBlock);
    if (!m_decryptContext->cbcDecrypt(iv, cipher, 1, first)) return false;
    std::memcpy(output + out, first, kBlock);
  }
  if (h == 0 && RTMFPUtil::checksum16(output, plainLength) != stored) return false;
  if (m_receivedSequences) {
    m_receivedSequences->addIndex(sequence);
    if (m_receivedSequences->rangeCount() > 1 && sequence > 32)
      m_receivedSequences->addRange(0, sequence - 32);
  }
  *outputLength = plainLength;
  return true;
}

}  // namespace RTMFP
