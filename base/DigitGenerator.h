// DigitGenerator: the decimal digits of a non-negative double, one at a time,
// for the number formatter.
//
// The value is split as f * 2^e with f a 53-bit mantissa for every non-zero
// value (a subnormal's mantissa is normalised too, so its rounding interval
// is as narrow as a normal double's). Shortest mode (mode 0) gives the fewest
// digits inside that interval (its ends count when f is even), and of two
// equally short candidates the nearer one, the upper on a tie. The other
// modes scale the value by 10^precision but not the interval, so the digits
// run about `precision` places past the shortest form and then end; the
// formatter writes "0" for every digit asked for after the end.
//
// Two methods produce them. The fast one (shortest mode, normal values)
// finds all digits at once from 128-bit products with the power-of-ten table
// and hands them out from a small buffer. The exact one is the free-format
// method on BigIntegers; it serves the other modes, zero and the subnormals,
// and is the reference the fast one is tested against (both give the same
// digits for every normal double).
//
// Invariant of the exact method: value = 0.d1d2d3... * 10^k with d1 non-zero,
// and r / s is what remains of the value below the digits produced so far
// (scaled by powers of ten). All state is inline (four BigIntegers, about
// 2 KB): a generator lives on its caller's stack and needs no release on any
// exit path.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/BigInteger.h"

namespace base {

// Copies count characters, count at most 32, without a library call: two
// overlapping fixed-size moves (number texts are short and of every length).
inline void copyShortText(char* to, const char* from, uint32_t count) {
  const auto copyOverlapping = [to, from, count](auto word) {
    std::memcpy(&word, from, sizeof(word));
    decltype(word) last;
    std::memcpy(&last, from + count - sizeof(word), sizeof(word));
    std::memcpy(to, &word, sizeof(word));
    std::memcpy(to + count - sizeof(word), &last, sizeof(word));
  };
  struct Sixteen {
    uint64_t a, b;
  };
  if (count >= 16) return copyOverlapping(Sixteen{});
  if (count >= 8) return copyOverlapping(uint64_t{});
  if (count >= 4) return copyOverlapping(uint32_t{});
  if (count >= 2) return copyOverlapping(uint16_t{});
  if (count == 1) *to = *from;
}

class DigitGenerator {
 public:
  DigitGenerator() = default;
  DigitGenerator(const DigitGenerator&) = delete;  // mMinus_ may point into the object
  DigitGenerator& operator=(const DigitGenerator&) = delete;

  // value: finite and non-negative (the formatter removes the sign).
  // mode: 0 shortest, 1 fixed, 2 precision, 3 exponential; precision: the
  // formatter's (fraction or significant digits), unused in mode 0.
  void start(double value, int32_t mode, int32_t precision);
  // The same digits by the exact method alone.
  void startExact(double value, int32_t mode, int32_t precision);

  // The next digit 0 to 9, or -1 once the last digit has been produced.
  int32_t nextDigit() {
    if (!fast_ || finished_) return nextDigitExact();
    const int32_t digit = fastDigits_[fastNext_++] - '0';
    finished_ = fastNext_ == sizeof(fastDigits_);
    return digit;
  }

  // Up to `count` further digits as the characters '0' to '9' into `out`
  // (fewer when the last digit comes first); returns how many.
  uint32_t takeDigits(char* out, uint32_t count);

  bool finished() const { return finished_; }
  // k, the decimal exponent: value = 0.d1d2... * 10^k.
  int32_t decimalExponent() const { return k_; }

 private:
  void startShortestFast(double value);
  int32_t nextDigitExact();
  void multiplyRemainderByTen();
  bool reachesHigh() const;

  int32_t k_ = 0;
  bool finished_ = false;
  bool fast_ = false;  // the digits come from fastDigits_
  uint32_t fastNext_ = 0;
  // The fast path's digits (at most 17) end the array; it has room for
  // the zeros that the digit writer may put in front of them.
  char fastDigits_[32];
  bool lowOk_ = false;
  bool highOk_ = false;
  BigInteger r_;      // scaled remainder
  BigInteger s_;      // scaled divisor
  BigInteger mPlus_;  // scaled distance to the upper end of the rounding interval
  BigInteger mMinusStorage_;
  // The lower distance: mPlus_ itself while both distances are equal (all
  // but the lowest mantissa of a binade), which halves the work per digit.
  BigInteger* mMinus_ = &mPlus_;
};

}  // namespace base
