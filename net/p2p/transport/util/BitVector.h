// A growable array of bits for small dense maps: bit i is bit i mod 8,
// counting from the least significant, of byte i / 8.
//
// Invariant: the bits past the count inside the last byte are always 0, and
// the storage (from the memory hooks) holds exactly the bytes the count needs
// once a count was set. A failed resize changes nothing.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Object.h"

namespace RTMFPUtil {

// 0 for 0 bits, else (bits - 1) / 8 + 1.
constexpr uint32_t bytesForBits(uint32_t bits) { return bits == 0 ? 0 : (bits - 1) / 8 + 1; }

class BitVector : public Object {
 public:
  // The process ends when the storage cannot be had.
  explicit BitVector(uint32_t bitCount);
  BitVector(const void* bytes, uint32_t byteCount);
  ~BitVector() override;

  uint32_t bitCount() const { return m_bitCount; }
  uint32_t byteLength() const { return bytesForBits(m_bitCount); }
  const uint8_t* bytes() const { return m_bytes; }
  // 0 at or past the count.
  int bit(uint32_t index) const { return index < m_bitCount ? (m_bytes[index / 8] >> (index % 8)) & 1 : 0; }
  bool setBit(bool value, uint32_t index);
  bool setBitCount(uint32_t bitCount);
  bool setBytes(const void* bytes, uint32_t byteCount);

 private:
  uint8_t* m_bytes = nullptr;
  uint32_t m_bitCount = 0;
};

}  // namespace RTMFPUtil
