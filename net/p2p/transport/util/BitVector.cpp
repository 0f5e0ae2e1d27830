// The bit vector's storage and its masking of the last byte.
#include "net/p2p/transport/util/BitVector.h"

#include <cstring>

#include "base/Check.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace RTMFPUtil {

BitVector::BitVector(uint32_t bitCount) {
  if (!setBitCount(bitCount)) PLUMO_FATAL("bit vector without storage");
}

BitVector::BitVector(const void* bytes, uint32_t byteCount) {
  if (!setBytes(bytes, byteCount)) PLUMO_FATAL("bit vector without storage");
}

BitVector::~BitVector() { rtmfpFree(m_bytes); }

bool BitVector::setBit(bool value, uint32_t index) {
  if (index >= m_bitCount) return false;
  const auto mask = static_cast<uint8_t>(1u << (index % 8));
  if (value) {
    m_bytes[index / 8] |= mask;
  } else {
    m_bytes[index / 8] &= static_cast<uint8_t>(~mask);
  }
  return true;
}

bool BitVector::setBitCount(uint32_t bitCount) {
  if (bitCount == m_bitCount) return true;
  const uint32_t oldBytes = bytesForBits(m_bitCount);
  const uint32_t newBytes = bytesForBits(bitCount);
  if (newBytes != oldBytes || !m_bytes) {
    void* storage = m_bytes ? rtmfpRealloc(m_bytes, newBytes) : rtmfpCalloc(newBytes, 1);
    if (!storage) return false;
    m_bytes = static_cast<uint8_t*>(storage);
    if (newBytes > oldBytes) {
      std::memset(m_bytes + oldBytes, 0, newBytes - oldBytes);
      m_bitCount = bitCount;
      return true;
    }
  }
  static constexpr uint8_t kLastByteMasks[8] = {0xFF, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F};
  if (newBytes != 0) m_bytes[newBytes - 1] &= kLastByteMasks[bitCount % 8];
  m_bitCount = bitCount;
  return true;
}

bool BitVector::setBytes(const void* bytes, uint32_t byteCount) {
  if (byteCount != 0 && !bytes) return false;
  if (uint64_t(byteCount) * 8 > UINT32_MAX) return false;
  if (!setBitCount(byteCount * 8)) return false;
  if (byteCount) std::memcpy(m_bytes, bytes, byteCount);
  return true;
}

}  // namespace RTMFPUtil
