// Text to number for 8-bit and 16-bit text.
//
// Invariant: the width test happens once per call (the readers are templates
// over the code-unit type); the common decimal case (at most 2^53 as an
// integer significand, a power of ten up to 10^22) is one correctly rounded
// double operation, other significands of up to 19 digits are rounded from a
// 128-bit product when its margin allows, and everything else goes through
// exact BigInteger arithmetic whose sizes are bounded below the 130-word
// capacity by the limits here.
#include "base/NumberParsing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/BigInteger.h"
#include "base/MathUtils.h"

namespace base {

const double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isNumberWhiteSpace(uint32_t unit) {
  if (unit <= 0x20) return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D);
  if (unit < 0x2000) return false;
  return unit <= 0x200B || unit == 0x2028 || unit == 0x2029 || unit == 0x205F || unit == 0x3000;
}

uint32_t radixDigitValue(uint32_t unit) {
  if (unit - '0' < 10u) return unit - '0';
  if (unit - 'a' < 26u) return unit - 'a' + 10;
  if (unit - 'A' < 26u) return unit - 'A' + 10;
  return 99;
}

namespace {

// Significant digits kept of a long decimal significand. A halfway point
// between two doubles has at most 767 significant digits, so 768 digits and
// one sticky digit standing for any non-zero digits beyond them round exactly
// as the whole text would.
constexpr uint32_t kKeptDigits = 768;

// Decimal exponents (of the leading digit) beyond which the value is
// Infinity (>= 1e309) or rounds to zero (< 1e-325, below half of the
// smallest subnormal). They bound the exact path's powers of ten to 10^1093
// (3631 bits) and its shifted dividend to 3694 bits: 116 words.
constexpr int64_t kInfinityExponent = 309;
constexpr int64_t kZeroExponent = -326;

template <typename Unit>
struct Text {
  const Unit* units;
  uint32_t length;

  uint32_t at(uint32_t i) const { return units[i]; }
  bool isDigitAt(uint32_t i) const { return i < length && at(i) - '0' < 10u; }
  uint32_t skipWhiteSpace(uint32_t i) const {
    while (i < length && isNumberWhiteSpace(at(i))) ++i;
    return i;
  }
  // Whether the eight units from i are all digits (8-bit text only), and
  // their value: the digits as one little-endian word, each byte less '0',
  // joined into pairs, then fours, then eight, by multiplications.
  bool eightDigitsAt(uint32_t i, uint64_t& value) const {
    if constexpr (sizeof(Unit) != 1 || std::endian::native != std::endian::little) {
      return false;
    } else {
      if (length < 8 || i > length - 8) return false;
      uint64_t word;
      std::memcpy(&word, units + i, 8);
      // Every byte 0x30 to 0x39: high nibble 3, and adding 6 keeps it 3.
      constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
      const uint64_t high = (word & kHighNibbles) | (((word + 0x0606060606060606) & kHighNibbles) >> 4);
      if (high != 0x3333333333333333) return false;
      uint64_t v = word - 0x3030303030303030;
      v = v * 10 + (v >> 8);  // bytes 0, 2, 4, 6: the pairs of digits
      constexpr uint64_t kPairMask = 0x000000FF000000FF;
      value = ((v & kPairMask) * (100 + (uint64_t{1000000} << 32)) +
               ((v >> 16) & kPairMask) * (1 + (uint64_t{10000} << 32))) >>
              32;
      return true;
    }
  }
  bool startsWith(uint32_t i, const char* word) const {
    for (; *word != '\0'; ++word, ++i) {
      if (i >= length || at(i) != static_cast<uint8_t>(*word)) return false;
    }
    return true;
  }
};

// The digits of a decimal number: the integer run and the fraction run,
// read as one sequence (the point skipped).
template <typename Unit>
struct DigitRuns {
  const Text<Unit>& text;
  uint32_t intStart, intCount, fracStart, fracCount;

  uint32_t count() const { return intCount + fracCount; }
  uint32_t digit(uint32_t k) const {
    return k < intCount ? text.at(intStart + k) - '0' : text.at(fracStart + k - intCount) - '0';
  }
};

// W / S, both non-zero, to the nearest double: a 64-bit quotient of the
// right scale by long division, the remainder as the sticky bit.
double quotientToDouble(const BigInteger& w, const BigInteger& s) {
  // Q = floor(W * 2^b / S) lies in [2^62, 2^64) with this b.
  const int64_t b = 63 + int64_t{s.bitLength()} - int64_t{w.bitLength()};
  BigInteger dividend;
  BigInteger divisor;
  if (b >= 0) {
    BigInteger::shiftLeft(w, static_cast<uint32_t>(b), dividend);
    divisor.assign(s);
  } else {
    dividend.assign(w);
    BigInteger::shiftLeft(s, static_cast<uint32_t>(-b), divisor);
  }
  BigInteger divisorHigh;
  BigInteger::shiftLeft(divisor, 32, divisorHigh);
  const uint64_t high = BigInteger::divideSmallQuotient(dividend, divisorHigh, dividend);
  const uint64_t low = BigInteger::divideSmallQuotient(dividend, divisor, dividend);
  return roundBitsToDouble((high << 32) | low, !dividend.isZero(), -b);
}

// The nearest double to W * 10^n, W non-zero with `digits` decimal digits.
double exactDecimalToDouble(const BigInteger& w, uint32_t digits, int64_t n) {
  const int64_t leadExponent = int64_t{digits} - 1 + n;
  if (leadExponent >= kInfinityExponent) return kInfinity;
  if (leadExponent <= kZeroExponent) return 0.0;
  BigInteger power;
  if (n >= 0) {
    power.setPowerOfTen(static_cast<uint32_t>(n));
    BigInteger product;
    BigInteger::multiply(w, power, product);
    return product.toDouble();
  }
  power.setPowerOfTen(static_cast<uint32_t>(-n));
  return quotientToDouble(w, power);
}

// The nearest double to w * 10^q, w non-zero, by Eisel and Lemire's method:
// the leading 128 bits of w * 10^q from 64-bit products with the power
// table. Those bits are less than two units of their last place below the
// true product (2^65 units from the first product alone, which mostly
// suffices), so the rounding is decided unless a halfway point lies within
// that margin; then this returns false and the caller takes the exact path.
bool fastDecimalToDouble(uint64_t w, int64_t q, double& value) {
  // Beyond the table the value is below a quarter of the smallest subnormal
  // (w < 10^19) or above the largest double (w >= 1).
  if (q < kMinTabledPowerOfTen) {
    value = 0.0;
    return true;
  }
  if (q > 308) {
    value = kInfinity;
    return true;
  }
  const int32_t e = static_cast<int32_t>(q);
  const int lead = std::countl_zero(w);
  const uint64_t normalized = w << lead;
  // value = (bits + delta) * 2^binaryExponent with 0 <= delta < margin,
  // and bits has 127 or 128 bits; true when that decides the rounding.
  const int32_t binaryExponent = floorLog2PowerOfTen(e) - 63 - lead;
  const auto roundWithin = [binaryExponent, &value](unsigned __int128 bits, unsigned __int128 margin) {
    const int32_t bitLength = 127 + static_cast<int32_t>(bits >> 127);
    const int32_t topExponent = bitLength - 1 + binaryExponent;
    // Bits below the double's last place: 53 kept for a normal double,
    // fewer for a subnormal.
    const int32_t dropped = topExponent >= -1022 ? bitLength - 53 : -1074 - binaryExponent;
    if (dropped >= 128) return false;
    const unsigned __int128 unit = static_cast<unsigned __int128>(1) << dropped;
    const unsigned __int128 rest = bits & (unit - 1);
    const unsigned __int128 half = unit >> 1;
    // Above the halfway point the value rounds up even when its margin
    // carries into the kept bits: it then lies just above the rounded result.
    const bool surelyBelowHalf = rest + margin <= half;
    const bool surelyAboveHalf = rest > half;
    if (!surelyBelowHalf && !surelyAboveHalf) return false;
    // A normal double's exponent field goes in one less than its value on
    // top of the mantissa with its leading bit, so a carry out of the
    // mantissa moves the result up one binade (or to Infinity); a
    // subnormal's mantissa is its bit pattern.
    constexpr uint64_t kInfinityBits = uint64_t{0x7FF} << 52;
    uint64_t pattern = static_cast<uint64_t>(bits >> dropped) + (surelyAboveHalf ? 1 : 0);
    if (topExponent >= -1022) pattern += static_cast<uint64_t>(topExponent + 1022) << 52;
    value = std::bit_cast<double>(pattern < kInfinityBits ? pattern : kInfinityBits);
    return true;
  };
  const Unsigned128& power = powerOfTenSignificand(e);
  const Unsigned128 high = multiplyFull(normalized, power.high);
  unsigned __int128 bits = (static_cast<unsigned __int128>(high.high) << 64) | high.low;
  // The product with the table's high half alone is less than 2 * w < 2^65
  // units below the value; the low half's product brings that to 2.
  if (roundWithin(bits, static_cast<unsigned __int128>(1) << 65)) return true;
  bits += multiplyFull(normalized, power.low).high;
  return roundWithin(bits, 2);
}

// The nearest double to mantissa * 10^n when a fast method decides it: one
// correctly rounded operation on exact operands, or the 128-bit product.
bool fastDecimalValue(uint64_t mantissa, int64_t n, double& value) {
  if (mantissa == 0) {
    value = 0.0;
    return true;
  }
  if (mantissa <= (uint64_t{1} << 53) && n >= -22 && n <= 22) {
    const double v = static_cast<double>(mantissa);
    value = n >= 0 ? v * kPowersOfTen[n] : v / kPowersOfTen[-n];
    return true;
  }
  return fastDecimalToDouble(mantissa, n, value);
}

// The value of the digit runs times 10^n, for a non-negative number; every
// value by exact BigInteger arithmetic when kExactOnly is set.
template <bool kExactOnly, typename Unit>
double decimalValue(const DigitRuns<Unit>& runs, int64_t n) {
  const uint32_t total = runs.count();
  uint32_t first = 0;
  while (first < total && runs.digit(first) == 0) ++first;
  if (first == total) return 0.0;
  uint32_t last = total - 1;
  while (runs.digit(last) == 0) --last;
  n += total - 1 - last;  // trailing zeros move into the exponent
  const uint32_t significant = last - first + 1;

  if (significant <= 19 && !kExactOnly) {
    uint64_t mantissa = 0;
    for (uint32_t k = first; k <= last; ++k) mantissa = mantissa * 10 + runs.digit(k);
    double v;
    if (fastDecimalValue(mantissa, n, v)) return v;
  }

  const uint32_t kept = significant <= kKeptDigits ? significant : kKeptDigits;
  BigInteger w;
  uint32_t chunk = 0;
  uint32_t chunkScale = 1;
  for (uint32_t k = first; k < first + kept; ++k) {
    chunk = chunk * 10 + runs.digit(k);
    chunkScale *= 10;
    if (chunkScale == 1000000000) {
      w.multiplyAdd(chunkScale, chunk);
      chunk = 0;
      chunkScale = 1;
    }
  }
  if (chunkScale > 1) w.multiplyAdd(chunkScale, chunk);
  uint32_t digits = kept;
  n += significant - kept;
  if (kept < significant) {
    // The last digit is non-zero and was dropped: stand for it by a 1 one
    // place further down.
    w.multiplyAdd(10, 1);
    ++digits;
    --n;
  }
  return exactDecimalToDouble(w, digits, n);
}

double withSign(double v, bool negative) { return negative ? -v : v; }

// The significand gathered while the digits are scanned: exact while at most
// 19 digits follow its first non-zero one.
struct Significand {
  uint64_t value = 0;
  uint32_t digits = 0;  // from the first non-zero one
};

// Scans the digit run from k into the significand; returns the end of the run.
template <typename Unit>
[[gnu::always_inline]] inline uint32_t scanDigits(const Text<Unit>& text, uint32_t k,
                                                  Significand& significand) {
  if (significand.digits == 0) {
    while (k < text.length && text.at(k) == '0') ++k;  // leading zeros
  }
  const uint32_t start = k;
  uint64_t value = significand.value;
  // 8-bit text goes eight digits at a time.
  for (uint64_t eight; text.eightDigitsAt(k, eight); k += 8) value = value * 100000000 + eight;
  for (; text.isDigitAt(k); ++k) value = value * 10 + (text.at(k) - '0');
  significand = {value, significand.digits + (k - start)};
  return k;
}

template <bool kExactOnly, typename Unit>
bool parseDecimal(const Text<Unit>& text, double& value, bool strict) {
  uint32_t i = text.skipWhiteSpace(0);
  if (i == text.length) {
    value = 0.0;
    return strict;
  }
  bool negative = false;
  if (text.at(i) == '-') {
    negative = true;
    ++i;
  } else if (text.at(i) == '+') {
    ++i;
  }
  const uint32_t afterSign = i;

  Significand significand;
  DigitRuns<Unit> runs{text, i, 0, i, 0};
  i = scanDigits(text, i, significand);
  runs.intCount = i - runs.intStart;
  if (i < text.length && text.at(i) == '.') {
    runs.fracStart = i + 1;
    const uint32_t j = scanDigits(text, runs.fracStart, significand);
    runs.fracCount = j - runs.fracStart;
    if (runs.count() > 0) i = j;  // a lone "." is no number
  }

  if (runs.count() == 0) {
    // Only "Infinity" may follow the sign, white space allowed between.
    i = text.skipWhiteSpace(afterSign);
    if (!text.startsWith(i, "Infinity")) return false;
    i += 8;
    if (i < text.length && !isNumberWhiteSpace(text.at(i))) return false;
    value = withSign(kInfinity, negative);
    return true;
  }

  // The exponent saturates at 2^31 - 1 instead of overflowing; past about
  // 400 it only decides between Infinity and zero anyway.
  int32_t exponent = 0;
  if (i < text.length && (text.at(i) == 'e' || text.at(i) == 'E')) {
    ++i;
    bool exponentNegative = false;
    if (i < text.length && text.at(i) == '-') {
      exponentNegative = true;
      if (++i == text.length) return false;  // "e-" ending the text
    } else if (i < text.length && text.at(i) == '+') {
      ++i;
    }
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    int64_t magnitude = 0;
    for (; text.isDigitAt(i); ++i) magnitude = std::min<int64_t>(magnitude * 10 + (text.at(i) - '0'), kLimit);
    exponent = static_cast<int32_t>(magnitude);
    if (exponentNegative) exponent = -exponent;
  }

  i = text.skipWhiteSpace(i);
  if (strict && i != text.length) return false;
  const int64_t n = int64_t{exponent} - runs.fracCount;
  double magnitude;
  if (kExactOnly || significand.digits > 19 || !fastDecimalValue(significand.value, n, magnitude)) {
    magnitude = decimalValue<kExactOnly>(runs, n);
  }
  value = withSign(magnitude, negative);
  return true;
}

// The exact value of the digits in a power-of-two radix, rounded once: the
// first 64 bits from the leading 1 and a sticky bit for the rest.
template <typename Unit>
double exactPowerOfTwoRadix(const Text<Unit>& text, uint32_t start, uint32_t end, uint32_t radix) {
  const uint32_t bitsPerDigit = static_cast<uint32_t>(std::countr_zero(radix));
  while (start < end && radixDigitValue(text.at(start)) == 0) ++start;
  uint64_t bits = 0;
  uint32_t filled = 0;
  int64_t dropped = 0;
  bool sticky = false;
  for (uint32_t i = start; i < end; ++i) {
    const uint32_t digit = radixDigitValue(text.at(i));
    for (uint32_t b = bitsPerDigit; b-- > 0;) {
      const uint32_t bit = (digit >> b) & 1;
      if (filled < 64) {
        bits = (bits << 1) | bit;
        ++filled;
      } else {
        sticky |= bit != 0;
        ++dropped;
      }
    }
  }
  return roundBitsToDouble(bits, sticky, dropped);
}

template <typename Unit>
double parseInteger(const Text<Unit>& text, int32_t radix, bool strict) {
  uint32_t i = text.skipWhiteSpace(0);
  bool negative = false;
  if (i < text.length && text.at(i) == '-') {
    negative = true;
    ++i;
  } else if (i < text.length && text.at(i) == '+') {
    ++i;
  }
  if (text.length - i >= 2 && text.at(i) == '0' && (text.at(i + 1) | 0x20) == 'x' &&
      (radix == 0 || radix == 16)) {
    i += 2;
    radix = 16;
  }
  if (radix == 0) radix = 10;
  if (radix < 2 || radix > 36 || i >= text.length) return kNaN;
  const uint32_t base = static_cast<uint32_t>(radix);

  const uint32_t start = i;
  double v = 0.0;
  for (; i < text.length; ++i) {
    const uint32_t digit = radixDigitValue(text.at(i));
    if (digit >= base) break;
    v = v * base + digit;
  }
  const uint32_t end = i;
  i = text.skipWhiteSpace(i);
  if (strict && i != text.length) return kNaN;
  if (end == start) return kNaN;
  if (std::has_single_bit(base) && v >= 9007199254740992.0) {
    v = exactPowerOfTwoRadix(text, start, end, base);
  }
  return withSign(v, negative);
}

template <bool kExactOnly>
bool parseDecimalText(TextView text, double& value, bool strict) {
  if (text.wide) {
    return parseDecimal<kExactOnly>(Text<char16_t>{static_cast<const char16_t*>(text.data), text.length},
                                    value, strict);
  }
  return parseDecimal<kExactOnly>(Text<uint8_t>{static_cast<const uint8_t*>(text.data), text.length}, value,
                                  strict);
}

}  // namespace

bool parseStringNumber(TextView text, double& value, bool strict) {
  return parseDecimalText<false>(text, value, strict);
}

bool parseStringNumberExact(TextView text, double& value, bool strict) {
  return parseDecimalText<true>(text, value, strict);
}

double parseIntegerString(TextView text, int32_t radix, bool strict) {
  if (text.wide) {
    return parseInteger(Text<char16_t>{static_cast<const char16_t*>(text.data), text.length}, radix, strict);
  }
  return parseInteger(Text<uint8_t>{static_cast<const uint8_t*>(text.data), text.length}, radix, strict);
}

}  // namespace base
