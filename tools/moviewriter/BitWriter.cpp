// Byte and bit output of the movie writer; see BitWriter.h.
#include "tools/moviewriter/BitWriter.h"

#include <bit>
#include <cmath>

#include "base/Check.h"

namespace moviewriter {

// Appends values to m_bytes, with bit fields gathering in m_pending until eight bits are there.
// The byte-wide writes call align() first, so a half-filled byte goes out before them; ub() does
// not, so consecutive bit fields share bytes. Signed fields are masked to their width and then
// pass through ub().
void BitWriter::u8(uint8_t value) {
  align();
  m_bytes.push_back(value);
}

void BitWriter::u16(uint16_t value) {
  align();
  m_bytes.push_back(uint8_t(value));
  m_bytes.push_back(uint8_t(value >> 8));
}

void BitWriter::u32(uint32_t value) {
  align();
  for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(uint8_t(value >> shift));
}

void BitWriter::bytes(std::span<const uint8_t> data) {
  align();
  m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

void BitWriter::string(std::string_view text) {
  align();
  PLUMO_CHECK(text.find('\0') == std::string_view::npos);
  m_bytes.insert(m_bytes.end(), text.begin(), text.end());
  m_bytes.push_back(0);
}

void BitWriter::encodedU32(uint32_t value) {
  align();
  // 300 goes out as 0xAC, 0x02: the low seven bits with the top bit set, then the remaining 2.
  while (value >= 0x80) {
    m_bytes.push_back(uint8_t(value | 0x80));
    value >>= 7;
  }
  m_bytes.push_back(uint8_t(value));
}

void BitWriter::ub(uint32_t value, int bits) {
  PLUMO_CHECK(bits >= 0 && bits <= 32);
  PLUMO_CHECK(bits == 32 || (uint64_t(value) >> bits) == 0);
  for (int i = bits - 1; i >= 0; --i) {
    m_pending |= ((value >> i) & 1u) << (7 - m_bitCount);
    if (++m_bitCount == 8) {
      m_bytes.push_back(uint8_t(m_pending));
      m_pending = 0;
      m_bitCount = 0;
    }
  }
}

void BitWriter::sb(int32_t value, int bits) {
  PLUMO_CHECK(bits >= signedBits(value));
  // A shift by 32 would be undefined, so the full width skips the mask. -3 in 4 bits becomes 0xD.
  ub(bits == 32 ? uint32_t(value) : uint32_t(value) & ((1u << bits) - 1), bits);
}

void BitWriter::align() {
  if (m_bitCount == 0) return;
  m_bytes.push_back(uint8_t(m_pending));
  m_pending = 0;
  m_bitCount = 0;
}

int BitWriter::unsignedBits(uint32_t value) { return std::bit_width(value); }

int BitWriter::signedBits(int32_t value) {
  if (value == 0) return 0;
  // Complementing a negative leaves the bits that differ from its sign: -4 becomes 3, two bits
  // plus the sign bit, so 3 in all, while 4 needs 4.
  const uint32_t magnitude = value < 0 ? ~uint32_t(value) : uint32_t(value);
  return std::bit_width(magnitude) + 1;
}

uint16_t fixed8(double value) { return uint16_t(int32_t(std::lround(value * 256.0))); }

int32_t fixed16(double value) { return int32_t(std::llround(value * 65536.0)); }

}  // namespace moviewriter
