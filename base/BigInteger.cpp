// BigInteger: schoolbook arithmetic on fixed-capacity unsigned big integers.
//
// Invariant: every result is normalised (no leading zero words, count >= 1)
// and every write is preceded by a capacity check; all arithmetic is on
// unsigned types (32 x 32 -> 64-bit partial products and carries).
#include "base/BigInteger.h"

#include <bit>
#include <cstring>

#include "base/Check.h"

namespace base {

void BigInteger::requireCapacity(uint64_t words) {
  if (words > kCapacity) PLUMO_FATAL("BigInteger capacity of 130 words exceeded");
}

void BigInteger::setCount(uint32_t used) {
  requireCapacity(used);
  while (used > 1 && words_[used - 1] == 0) --used;
  count_ = used;
}

void BigInteger::assign(const BigInteger& other) {
  if (this == &other) return;
  count_ = other.count_;
  std::memcpy(words_, other.words_, count_ * sizeof(uint32_t));
}

void BigInteger::setUint64(uint64_t value) {
  words_[0] = static_cast<uint32_t>(value);
  words_[1] = static_cast<uint32_t>(value >> 32);
  setCount(2);
}

void BigInteger::setFromDouble(double value) {
  if (!(value >= 0.0) || value > 1.7976931348623157e308) {
    PLUMO_FATAL("BigInteger set from a negative or non-finite double");
  }
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint32_t biased = static_cast<uint32_t>(bits >> 52);  // sign bit is 0
  if (biased < 1023) {                                        // below 1 (zeros and subnormals included)
    setUint64(0);
    return;
  }
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  setUint64(mantissa);
  if (biased >= 1075) {
    shiftLeft(*this, biased - 1075, *this);
  } else {
    shiftRight(*this, 1075 - biased, *this);
  }
}

void BigInteger::setPowerOfTen(uint32_t exponent) {
  // 10^n = 5^n * 2^n; 5^13 is the largest power of five in one word.
  constexpr uint32_t kFivePow13 = 1220703125;
  setUint64(1);
  uint32_t remaining = exponent;
  for (; remaining >= 13; remaining -= 13) multiplyAdd(kFivePow13, 0);
  uint32_t tail = 1;
  for (; remaining > 0; --remaining) tail *= 5;
  multiplyAdd(tail, 0);
  shiftLeft(*this, exponent, *this);
}

void BigInteger::multiplyAdd(uint32_t factor, uint32_t addend) {
  uint64_t carry = addend;
  for (uint32_t i = 0; i < count_; ++i) {
    const uint64_t t = uint64_t{words_[i]} * factor + carry;
    words_[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  uint32_t used = count_;
  if (carry != 0) {
    requireCapacity(uint64_t{used} + 1);
    words_[used++] = static_cast<uint32_t>(carry);
  }
  setCount(used);
}

uint32_t BigInteger::divideByWord(uint32_t divisor) {
  if (divisor == 0) PLUMO_FATAL("BigInteger division by zero");
  uint64_t rest = 0;
  for (uint32_t i = count_; i-- > 0;) {
    const uint64_t current = (rest << 32) | words_[i];
    words_[i] = static_cast<uint32_t>(current / divisor);
    rest = current % divisor;
  }
  setCount(count_);
  return static_cast<uint32_t>(rest);
}

void BigInteger::multiply(const BigInteger& a, const BigInteger& b, BigInteger& result) {
  if (&result == &a || &result == &b) PLUMO_FATAL("BigInteger product written over an operand");
  if (a.isZero() || b.isZero()) {
    result.setUint64(0);
    return;
  }
  const BigInteger& longer = a.count_ >= b.count_ ? a : b;
  const BigInteger& shorter = a.count_ >= b.count_ ? b : a;
  const uint32_t total = longer.count_ + shorter.count_;
  requireCapacity(total);
  std::memset(result.words_, 0, total * sizeof(uint32_t));
  for (uint32_t j = 0; j < shorter.count_; ++j) {
    const uint64_t w = shorter.words_[j];
    if (w == 0) continue;
    uint64_t carry = 0;
    for (uint32_t i = 0; i < longer.count_; ++i) {
      // At most (2^32-1)^2 + 2 * (2^32-1), which fits in 64 bits.
      const uint64_t t = longer.words_[i] * w + result.words_[i + j] + carry;
      result.words_[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    result.words_[j + longer.count_] = static_cast<uint32_t>(carry);
  }
  result.setCount(total);
}

int BigInteger::compare(const BigInteger& a, const BigInteger& b) {
  if (a.count_ != b.count_) return a.count_ < b.count_ ? -1 : 1;
  for (uint32_t i = a.count_; i-- > 0;) {
    if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
  }
  return 0;
}

void BigInteger::addOrSubtract(const BigInteger& a, const BigInteger& b, bool add, BigInteger& result) {
  // Each word of the result is written after the words of the same index
  // have been read, so the result may share storage with either operand.
  if (add) {
    const BigInteger& big = a.count_ >= b.count_ ? a : b;
    const BigInteger& small = a.count_ >= b.count_ ? b : a;
    const uint32_t n = big.count_;
    const uint32_t m = small.count_;
    uint64_t carry = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t t = uint64_t{big.words_[i]} + (i < m ? small.words_[i] : 0) + carry;
      result.words_[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    uint32_t used = n;
    if (carry != 0) {
      requireCapacity(uint64_t{n} + 1);
      result.words_[used++] = 1;
    }
    result.setCount(used);
    return;
  }
  const int order = compare(a, b);
  if (order == 0) {
    result.setUint64(0);
    return;
  }
  const BigInteger& big = order > 0 ? a : b;
  const BigInteger& small = order > 0 ? b : a;
  const uint32_t n = big.count_;
  const uint32_t m = small.count_;
  uint64_t borrow = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t t = uint64_t{big.words_[i]} - (i < m ? small.words_[i] : 0) - borrow;
    result.words_[i] = static_cast<uint32_t>(t);
    borrow = (t >> 32) != 0 ? 1 : 0;  // the subtraction wrapped
  }
  result.setCount(n);
}

void BigInteger::shiftLeft(const BigInteger& source, uint32_t bits, BigInteger& result) {
  if (source.isZero()) {
    result.setUint64(0);
    return;
  }
  const uint32_t n = source.count_;
  const uint32_t wordShift = bits / 32;
  const uint32_t bitShift = bits % 32;
  const uint32_t spill = bitShift != 0 ? source.words_[n - 1] >> (32 - bitShift) : 0;
  const uint64_t used = uint64_t{n} + wordShift + (spill != 0 ? 1 : 0);
  requireCapacity(used);
  // Downward, so that a result sharing the source's storage never overwrites
  // a word that is still to be read.
  if (bitShift == 0) {
    for (uint32_t i = n; i-- > 0;) result.words_[i + wordShift] = source.words_[i];
  } else {
    if (spill != 0) result.words_[n + wordShift] = spill;
    for (uint32_t i = n - 1; i > 0; --i) {
      result.words_[i + wordShift] =
          (source.words_[i] << bitShift) | (source.words_[i - 1] >> (32 - bitShift));
    }
    result.words_[wordShift] = source.words_[0] << bitShift;
  }
  std::memset(result.words_, 0, wordShift * sizeof(uint32_t));
  result.setCount(static_cast<uint32_t>(used));
}

void BigInteger::shiftRight(const BigInteger& source, uint32_t bits, BigInteger& result) {
  const uint32_t wordShift = bits / 32;
  const uint32_t bitShift = bits % 32;
  if (wordShift >= source.count_) {
    result.setUint64(0);
    return;
  }
  const uint32_t n = source.count_ - wordShift;
  // Upward, for the same reason as the downward walk of shiftLeft.
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t w = source.words_[i + wordShift] >> bitShift;
    if (bitShift != 0 && i + 1 < n) w |= source.words_[i + wordShift + 1] << (32 - bitShift);
    result.words_[i] = w;
  }
  result.setCount(n);
}

uint32_t BigInteger::divideSmallQuotient(const BigInteger& dividend, const BigInteger& divisor,
                                         BigInteger& remainder) {
  if (divisor.isZero() || &divisor == &remainder || &divisor == &dividend) {
    PLUMO_FATAL("BigInteger division with a zero or shared divisor");
  }
  if (compare(dividend, divisor) < 0) {
    remainder.assign(dividend);
    return 0;
  }
  // Estimate the quotient from the top digits of both operands as if both
  // were shifted so that the divisor's top bit is set; with that
  // normalisation the estimate is at most 2 above the true quotient.
  const uint32_t n = divisor.count_;
  const uint32_t shift = static_cast<uint32_t>(std::countl_zero(divisor.words_[n - 1]));
  auto shifted = [shift](uint32_t high, uint32_t low) {
    return shift == 0 ? high : (high << shift) | (low >> (32 - shift));
  };
  const uint32_t top = dividend.word(n);
  if (dividend.count_ > n + 1 || (shift != 0 && (top >> (32 - shift)) != 0)) {
    PLUMO_FATAL("BigInteger quotient does not fit one word");
  }
  const uint64_t divisorTop = shifted(divisor.words_[n - 1], divisor.word(n - 2));
  const uint64_t dividendTop = (uint64_t{shifted(top, dividend.word(n - 1))} << 32) |
                               shifted(dividend.word(n - 1), dividend.word(n - 2));
  uint64_t estimate = dividendTop / divisorTop;
  if (estimate > 0xFFFFFFFFu) estimate = 0xFFFFFFFFu;
  uint32_t quotient = static_cast<uint32_t>(estimate);

  BigInteger product(divisor);
  product.multiplyAdd(quotient, 0);
  while (compare(product, dividend) > 0) {
    addOrSubtract(product, divisor, false, product);
    --quotient;
  }
  addOrSubtract(dividend, product, false, remainder);
  if (compare(remainder, divisor) >= 0) PLUMO_FATAL("BigInteger quotient does not fit one word");
  return quotient;
}

uint32_t BigInteger::bitLength() const {
  const uint32_t topWord = words_[count_ - 1];
  if (topWord == 0) return 0;  // the value 0
  return (count_ - 1) * 32 + (32 - static_cast<uint32_t>(std::countl_zero(topWord)));
}

uint64_t BigInteger::bitsBelow(uint32_t from, bool& sticky) const {
  sticky = false;
  if (from <= 64) {
    const uint64_t low = (uint64_t{word(1)} << 32) | word(0);
    return from == 64 ? low : low << (64 - from);
  }
  const uint32_t lowBit = from - 64;
  const uint32_t wordIndex = lowBit / 32;
  const uint32_t bitIndex = lowBit % 32;
  const uint64_t middle = (uint64_t{word(wordIndex + 1)} << 32) | word(wordIndex);
  uint64_t bits = middle >> bitIndex;
  if (bitIndex != 0) bits |= uint64_t{word(wordIndex + 2)} << (64 - bitIndex);
  if (bitIndex != 0 && (words_[wordIndex] & ((uint32_t{1} << bitIndex) - 1)) != 0) {
    sticky = true;
  }
  for (uint32_t i = 0; i < wordIndex && !sticky; ++i) sticky = words_[i] != 0;
  return bits;
}

double BigInteger::toDouble() const {
  if (count_ == 1) return static_cast<double>(words_[0]);
  // Every bit below the 64 taken part in the rounding decision: a value just
  // above a halfway point must round up however far down its low bits sit.
  const uint32_t length = bitLength();
  bool sticky = false;
  const uint64_t bits = bitsBelow(length, sticky);
  return roundBitsToDouble(bits, sticky, int64_t{length} - 64);
}

double roundBitsToDouble(uint64_t bits, bool sticky, int64_t exponent) {
  constexpr uint64_t kInfinityBits = uint64_t{0x7FF} << 52;
  if (bits == 0) return 0.0;
  // Far outside the double range the answer no longer depends on the bits.
  if (exponent > 2000) return std::bit_cast<double>(kInfinityBits);
  if (exponent < -2000) return 0.0;
  const int lead = std::countl_zero(bits);
  bits <<= lead;
  const int64_t topExponent = exponent - lead + 63;  // of the leading bit
  if (topExponent > 1023) return std::bit_cast<double>(kInfinityBits);

  // Bits the result keeps: 53 for a normal double, fewer for a subnormal.
  const int64_t keep = topExponent >= -1022 ? 53 : topExponent + 1075;
  if (keep <= 0) {
    // keep == 0: the value lies in [2^-1075, 2^-1074); it rounds up to the
    // smallest subnormal when above the halfway point 2^-1075.
    const bool aboveHalf = keep == 0 && (bits > (uint64_t{1} << 63) || sticky);
    return aboveHalf ? std::bit_cast<double>(uint64_t{1}) : 0.0;
  }
  const uint32_t drop = static_cast<uint32_t>(64 - keep);  // 11 to 63
  uint64_t mantissa = bits >> drop;
  const uint64_t rest = bits & ((uint64_t{1} << drop) - 1);
  const uint64_t half = uint64_t{1} << (drop - 1);
  if (rest > half || (rest == half && (sticky || (mantissa & 1) != 0))) ++mantissa;

  if (topExponent < -1022) {
    // Subnormal: the mantissa is the bit pattern itself; a carry into bit 52
    // yields the smallest normal double.
    return std::bit_cast<double>(mantissa);
  }
  int64_t biased = topExponent + 1023;
  if (mantissa == (uint64_t{1} << 53)) {
    mantissa >>= 1;
    ++biased;
    if (biased >= 0x7FF) return std::bit_cast<double>(kInfinityBits);
  }
  return std::bit_cast<double>((static_cast<uint64_t>(biased) << 52) |
                               (mantissa & ((uint64_t{1} << 52) - 1)));
}

}  // namespace base
