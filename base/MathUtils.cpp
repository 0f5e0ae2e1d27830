// numberPow and the other Math algorithms, and the table of 128-bit powers of
// ten.
//
// Invariant: numberPow decides every special case before it calls the C
// library, so its results for NaN, infinities, zeros and negative bases are
// those of the language's table on every platform. The power table is
// computed by the compiler from exact integers; a wrong entry or exponent
// fails the build.
#include "base/MathUtils.h"

#include <bit>
#include <limits>

namespace base {

namespace {

bool isInt32Integer(double y) {
  return y >= -2147483648.0 && y <= 2147483647.0 && static_cast<double>(static_cast<int32_t>(y)) == y;
}

bool isInteger(double y) { return std::isfinite(y) && std::trunc(y) == y; }
bool isOddInteger(double y) { return isInteger(y) && std::fmod(y, 2.0) != 0.0; }

// x^n for an integer n in the 32-bit range, by repeated squaring.
double integerPow(double x, double y) {
  const int32_t n = static_cast<int32_t>(y);
  if (std::isinf(x)) {
    const bool odd = (n & 1) != 0;
    if (x > 0) return n > 0 ? kInfinity : 0.0;
    if (n > 0) return odd ? -kInfinity : kInfinity;
    return odd ? -0.0 : 0.0;
  }
  double base = x;
  double result = 1.0;
  if (n > 0) {
    for (uint32_t e = static_cast<uint32_t>(n); e != 0; e >>= 1) {
      if ((e & 1) != 0) result *= base;
      base *= base;
    }
    return result;
  }
  // The magnitude as unsigned, so that -2^31 ends after 32 steps.
  for (uint32_t e = 0u - static_cast<uint32_t>(n); e != 0; e >>= 1) {
    if ((e & 1) != 0) {
      result /= base;
      // Underflow of the quotient: the library does better.
      if (result == 0.0 && x != 0.0) return std::pow(x, y);
    }
    base *= base;
  }
  return result;
}

}  // namespace

namespace {

// An exact unsigned integer wide enough for 2^1280 (the numerator of the
// negative powers: 2^1280 / 10^342 still has more than 128 bits) and 10^324,
// for the compile-time build of the power table only.
class TableInteger {
 public:
  static constexpr uint32_t kWords = 42;

  constexpr explicit TableInteger(uint32_t powerOfTwo) {
    words_[powerOfTwo / 32] = uint32_t{1} << (powerOfTwo % 32);
  }

  constexpr void multiplyByTen() {
    uint64_t carry = 0;
    for (uint32_t& word : words_) {
      const uint64_t product = uint64_t{word} * 10 + carry;
      word = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) throw "power table integer overflow";
  }
  // Rounds down, so repeated division is floor(value / 10^n).
  constexpr void divideByTen() {
    uint64_t rest = 0;
    for (uint32_t i = kWords; i-- > 0;) {
      const uint64_t part = (rest << 32) | words_[i];
      words_[i] = static_cast<uint32_t>(part / 10);
      rest = part % 10;
    }
  }
  constexpr int32_t bitLength() const {
    for (uint32_t i = kWords; i-- > 0;) {
      if (words_[i] != 0) return static_cast<int32_t>(i * 32 + 32 - std::countl_zero(words_[i]));
    }
    return 0;
  }
  constexpr bool bit(int32_t index) const {
    return index >= 0 && ((words_[index / 32] >> (index % 32)) & 1) != 0;
  }
  // The 128 bits from the leading one down (zeros below bit 0), so the
  // result is floor(value * 2^(128 - bitLength)).
  constexpr Unsigned128 leading128() const {
    const int32_t top = bitLength() - 1;
    Unsigned128 parts{0, 0};
    for (int32_t i = 0; i < 128; ++i) {
      const uint64_t b = bit(top - i) ? 1 : 0;
      if (i < 64) {
        parts.high |= b << (63 - i);
      } else {
        parts.low |= b << (127 - i);
      }
    }
    return parts;
  }

 private:
  uint32_t words_[kWords] = {};
};

consteval PowerOfTenTable makePowerOfTenSignificands() {
  PowerOfTenTable table{};
  constexpr int32_t kNumeratorBits = 1280;
  TableInteger power(0);  // 10^e for e >= 0
  for (int32_t e = 0; e <= kMaxTabledPowerOfTen; ++e) {
    if (power.bitLength() - 1 != floorLog2PowerOfTen(e)) throw "floorLog2PowerOfTen is wrong";
    table[static_cast<uint32_t>(e - kMinTabledPowerOfTen)] = power.leading128();
    power.multiplyByTen();
  }
  TableInteger quotient(kNumeratorBits);  // floor(2^1280 / 10^-e) for e < 0
  for (int32_t e = -1; e >= kMinTabledPowerOfTen; --e) {
    quotient.divideByTen();
    // floor(log2(2^1280 * 10^e)) is that of its floor: powers of two are
    // integers.
    if (quotient.bitLength() - 1 - kNumeratorBits != floorLog2PowerOfTen(e)) {
      throw "floorLog2PowerOfTen is wrong";
    }
    if (quotient.bitLength() < 128) throw "too few numerator bits";
    table[static_cast<uint32_t>(e - kMinTabledPowerOfTen)] = quotient.leading128();
  }
  return table;
}

}  // namespace

namespace detail {
constinit const PowerOfTenTable kPowerOfTenSignificands = makePowerOfTenSignificands();
}

double numberPow(double x, double y) {
  if (std::isnan(y)) return kNaN;
  if (y == 0.0) return 1.0;
  if (isInt32Integer(y)) return integerPow(x, y);
  if (std::isnan(x)) return kNaN;
  if (std::isinf(y)) {
    const double magnitude = std::fabs(x);
    if (magnitude == 1.0) return kNaN;
    return (magnitude > 1.0) == (y > 0) ? kInfinity : 0.0;
  }
  if (x == kInfinity) return y < 0 ? 0.0 : kInfinity;
  if (x == -kInfinity) {
    // Odd integer exponents beyond the 32-bit range keep the sign.
    if (isOddInteger(y)) return y < 0 ? -0.0 : -kInfinity;
    return y < 0 ? 0.0 : kInfinity;
  }
  if (x < 0) {
    if (!isInteger(y)) return kNaN;
    const double magnitude = std::pow(-x, y);
    return isOddInteger(y) ? -magnitude : magnitude;
  }
  if (x != 0.0) return std::pow(x, y);
  if (std::signbit(x) && isOddInteger(y)) return y < 0 ? -kInfinity : -0.0;
  return y < 0 ? kInfinity : 0.0;
}

double mathAbs(double x) { return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & ~(uint64_t{1} << 63)); }

double mathRound(double x) {
  // floor(x) and x - floor(x) are exact for every finite double, so this is
  // floor(x + 0.5) without the addition's rounding. Adding +0.0 turns the
  // -0 of floor(-0) into the +0 that floor(-0 + 0.5) gives.
  const double whole = std::floor(x);
  const double rest = x - whole;  // NaN for NaN and the infinities
  return rest >= 0.5 ? whole + 1.0 : whole + 0.0;
}

int32_t doubleInfinitySign(double value) {
  if (value == kInfinity) return 1;
  if (value == -kInfinity) return -1;
  return 0;
}

bool isNaNDouble(double value) { return std::isnan(value); }

double toIntegerDouble(double value) {
  if (std::isnan(value)) return 0.0;
  return std::trunc(value);  // infinities and zeros come back unchanged
}

}  // namespace base
