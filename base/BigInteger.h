// BigInteger: fixed-capacity unsigned big integers for the exact conversions
// between doubles and decimal text (the digit generator of the number
// formatter and the exact reader of long decimal literals).
//
// Invariant: a value lives entirely inside its own object (130 words, least
// significant first, usually on the native stack) and is normalised: `count`
// is at least 1 and the top word is non-zero unless the value is 0. No
// operation allocates. Every operation checks the capacity before it writes:
// a result that would need more than 130 words is a programming error of the
// caller and ends the process with a message (a silent overrun would corrupt
// the stack, a saturated value would be a wrong number).
#pragma once

#include <cstdint>

namespace base {

class BigInteger {
 public:
  static constexpr uint32_t kCapacity = 130;  // words: values up to 4160 bits

  BigInteger() : count_(1) { words_[0] = 0; }
  explicit BigInteger(uint64_t value) { setUint64(value); }

  // Copies only the words in use (the type is large; the implicit copy would
  // move all 130 words).
  BigInteger(const BigInteger& other) { assign(other); }
  BigInteger& operator=(const BigInteger& other) {
    assign(other);
    return *this;
  }
  void assign(const BigInteger& other);

  void setUint64(uint64_t value);
  // The integer part of a finite non-negative double, exactly.
  void setFromDouble(double value);
  // 10^exponent exactly.
  void setPowerOfTen(uint32_t exponent);

  // In place: this = this * factor + addend ("times ten" is multiplyAdd(10, 0),
  // decimal digits go in with multiplyAdd(10, digit)).
  void multiplyAdd(uint32_t factor, uint32_t addend);
  // In place: this = floor(this / divisor); returns the remainder. divisor
  // must be non-zero.
  uint32_t divideByWord(uint32_t divisor);

  // result = a * b; result must be neither operand.
  static void multiply(const BigInteger& a, const BigInteger& b, BigInteger& result);
  // result = a + b when add is set, else |a - b|. result may be a or b.
  static void addOrSubtract(const BigInteger& a, const BigInteger& b, bool add, BigInteger& result);
  // result = source << bits / source >> bits. result may be source.
  static void shiftLeft(const BigInteger& source, uint32_t bits, BigInteger& result);
  static void shiftRight(const BigInteger& source, uint32_t bits, BigInteger& result);
  // -1, 0 or 1 as a <, =, > b.
  static int compare(const BigInteger& a, const BigInteger& b);

  // Division whose quotient is known to fit one word (digit generation needs
  // 0 to 9, the exact decimal reader whole words): returns floor(dividend /
  // divisor) and stores the remainder. remainder may be the dividend; the
  // divisor must differ from both and be non-zero. A quotient that does not
  // fit one word is a caller error and ends the process like an overrun.
  static uint32_t divideSmallQuotient(const BigInteger& dividend, const BigInteger& divisor,
                                      BigInteger& remainder);

  // The nearest double (ties to even); Infinity beyond the double range.
  double toDouble() const;

  bool isZero() const { return count_ == 1 && words_[0] == 0; }
  uint32_t count() const { return count_; }
  uint32_t word(uint32_t index) const { return index < count_ ? words_[index] : 0; }
  uint32_t bitLength() const;

 private:
  // Sets count_ to `used` (after checking the capacity) and drops leading
  // zero words.
  void setCount(uint32_t used);
  static void requireCapacity(uint64_t words);
  // The 64 bits from bit `from` downward (zeros below bit 0), and whether any
  // bit below them is set.
  uint64_t bitsBelow(uint32_t from, bool& sticky) const;

  uint32_t words_[kCapacity];
  uint32_t count_;
};

// The nearest double, ties to even, to (bits + a little) * 2^exponent, where
// "a little" is a positive amount below one unit of `bits` when sticky is set.
// Handles subnormal results, underflow to +0 and overflow to +Infinity.
double roundBitsToDouble(uint64_t bits, bool sticky, int64_t exponent);

}  // namespace base
