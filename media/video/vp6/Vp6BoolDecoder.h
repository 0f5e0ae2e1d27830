// The boolean (range) decoder that carries almost every decision of a VP6
// frame: bits of a given probability, half-probability bits, literals and
// the 7-bit probability form of the model updates.
//
// Invariant: value < range << 24 after every decode, and the window's top
// byte is always filled: when a shift empties the buffered bits the next
// byte comes in at once. Bytes past the end read as zero, so a truncated
// partition decodes on without ever reading outside its data.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace media::vp6 {

class VP6BoolDecoder {
 public:
  VP6BoolDecoder() = default;
  explicit VP6BoolDecoder(std::span<const uint8_t> data) { start(data); }

  // Begins at the first byte of data: range 255, the first four bytes in
  // the window.
  void start(std::span<const uint8_t> data) {
    data_ = data;
    range_ = 255;
    bitCount_ = 8;
    value_ = 0;
    for (size_t i = 0; i < 4; ++i) value_ = value_ << 8 | byteAt(i);
    position_ = 4;
  }

  // A decision that is 0 with probability p / 256 (p in 1..255).
  int bit(uint32_t probability) {
    const uint32_t split = 1 + (((range_ - 1) * probability) >> 8);
    int result = 0;
    if (value_ < split << 24) {
      range_ = split;
    } else {
      result = 1;
      range_ -= split;
      value_ -= split << 24;
    }
    if (range_ < 128) {
      const int shift = std::countl_zero(range_) - 24;
      range_ <<= shift;
      value_ <<= shift;
      bitCount_ -= shift;
      if (bitCount_ <= 0) {
        value_ |= uint32_t(byteAt(position_++)) << -bitCount_;
        bitCount_ += 8;
      }
    }
    return result;
  }

  // A decision of probability one half: one shift, whatever the range.
  int bit() {
    const uint32_t split = (range_ + 1) >> 1;
    int result = 0;
    if (value_ < split << 24) {
      range_ = split;
    } else {
      result = 1;
      range_ -= split;
      value_ -= split << 24;
    }
    range_ <<= 1;
    value_ <<= 1;
    if (--bitCount_ == 0) {
      value_ |= byteAt(position_++);
      bitCount_ = 8;
    }
    return result;
  }

  // n half-probability bits, most significant first.
  uint32_t literal(int bits) {
    uint32_t result = 0;
    for (int i = 0; i < bits; ++i) result = result << 1 | uint32_t(bit());
    return result;
  }

  // A model update's probability: a 7-bit literal doubled, 1 for zero.
  uint8_t prob7() {
    const uint32_t value = literal(7);
    return value == 0 ? 1 : uint8_t(value << 1);
  }

  // Bytes taken from the data so far (past the end counts too).
  size_t position() const { return position_; }
  // The range, and the bits shifted out of the window since the start:
  // where a writer of the same decisions would stand.
  uint32_t range() const { return range_; }
  size_t bitsShifted() const { return (position_ - 4) * 8 + size_t(8 - bitCount_); }

 private:
  uint8_t byteAt(size_t index) const { return index < data_.size() ? data_[index] : 0; }

  std::span<const uint8_t> data_;
  uint32_t range_ = 255;
  uint32_t value_ = 0;
  int bitCount_ = 8;
  size_t position_ = 0;
};

}  // namespace media::vp6
