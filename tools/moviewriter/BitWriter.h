// The byte and bit writer under every movie record: little-endian integers,
// zero-terminated strings, the variable-length EncodedU32 and the bit fields
// (UB, SB, FB) that records such as RECT and MATRIX pack most significant bit
// first.
//
// Invariant: bit fields fill one pending byte from its top bit; any byte-wide
// write first pads the pending byte with zero bits and emits it, so bit
// records always end on a byte boundary before the next byte field.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace moviewriter {

class BitWriter {
 public:
  void u8(uint8_t value);
  void u16(uint16_t value);
  void u32(uint32_t value);
  void bytes(std::span<const uint8_t> data);
  // The text and a terminating zero byte.
  void string(std::string_view text);
  // Seven bits a byte, least significant group first, the top bit saying "more".
  void encodedU32(uint32_t value);

  // Bit fields of `bits` bits (0 to 32), most significant bit first.
  void ub(uint32_t value, int bits);
  void sb(int32_t value, int bits);
  // A 16.16 fixed-point value given by its raw integer, stored like SB.
  void fb(int32_t raw, int bits) { sb(raw, bits); }
  // Pads the pending byte with zero bits and emits it.
  void align();

  // The fewest bits that hold the value as UB, and as SB (two's complement).
  static int unsignedBits(uint32_t value);
  static int signedBits(int32_t value);

  const std::vector<uint8_t>& data() {
    align();
    return m_bytes;
  }
  std::vector<uint8_t> take() {
    align();
    return std::move(m_bytes);
  }
  size_t size() const { return m_bytes.size() + (m_bitCount > 0 ? 1 : 0); }

 private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_pending = 0;  // the bits of the unfinished byte, in its top bits
  int m_bitCount = 0;      // how many of them are set (0 to 7)
};

// 8.8 and 16.16 fixed point, rounded to the nearest raw value.
uint16_t fixed8(double value);
int32_t fixed16(double value);

}  // namespace moviewriter
