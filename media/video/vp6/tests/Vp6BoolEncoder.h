// Test support: the exact inverse of VP6BoolDecoder, to write crafted
// partitions. The code value is kept as an unbounded binary fraction (one
// byte a bit, most significant first) so carries need no special care: a
// 1 adds the split at the current scale and a carry runs up the bits. The
// code is the interval's low end, and its trailing zero bytes are dropped
// (the decoder reads missing bytes as zero).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace media::vp6::test {

class Vp6BoolEncoder {
 public:
  void bit(uint32_t probability, int value) {
    const uint32_t split = 1 + (((range_ - 1) * probability) >> 8);
    take(split, value);
    if (range_ < 128) shift(std::countl_zero(range_) - 24);
  }
  void bit(int value) {
    take((range_ + 1) >> 1, value);
    shift(1);
  }
  void literal(int bits, uint32_t value) {
    for (int i = bits - 1; i >= 0; --i) bit(int(value >> i & 1));
  }
  // The literal whose prob7 reads probability (even, or 1).
  void prob7(uint8_t probability) { literal(7, probability == 1 ? 0 : probability >> 1); }
  // Zero decisions leave the code as it is and only narrow the range: a
  // decoder that read them from this writer's bytes tells where it stands
  // (its range and the bits it shifted), so the writer goes on from there
  // without knowing their probabilities.
  void skipZeros(uint32_t range, size_t bitsShifted) {
    range_ = range;
    scale_ = bitsShifted;
  }
  uint32_t range() const { return range_; }
  // The bytes up to the last bit a decoder's decisions so far depend on.
  size_t significantLength() const { return (scale_ + 8 + 7) / 8; }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out((low_.size() + 7) / 8, 0);
    for (size_t i = 0; i < low_.size(); ++i) out[i / 8] |= uint8_t(low_[i] << (7 - i % 8));
    while (!out.empty() && out.back() == 0) out.pop_back();
    return out;
  }

 private:
  void take(uint32_t split, int value) {
    if (value == 0) {
      range_ = split;
      return;
    }
    add(split);
    range_ -= split;
  }
  // Adds an 8-bit number whose lowest bit has the weight of bit scale_ + 7.
  void add(uint32_t number) {
    if (low_.size() < scale_ + 8) low_.resize(scale_ + 8, 0);
    uint32_t carry = 0;
    for (int i = 7; i >= 0 || carry; --i) {
      const size_t index = scale_ + size_t(i);
      const uint32_t sum = low_[index] + (i >= 0 ? (number >> (7 - i) & 1) : 0) + carry;
      low_[index] = uint8_t(sum & 1);
      carry = sum >> 1;
      if (index == 0) break;
    }
  }
  void shift(int bits) {
    range_ <<= bits;
    scale_ += size_t(bits);
  }

  std::vector<uint8_t> low_;
  size_t scale_ = 0;
  uint32_t range_ = 255;
};

}  // namespace media::vp6::test
