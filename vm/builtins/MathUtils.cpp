// numberPow and the other Math algorithms.
//
// Invariant: numberPow decides every special case before it calls the C
// library, so its results for NaN, infinities, zeros and negative bases are
// those of the language's table on every platform.
#include "vm/builtins/MathUtils.h"

#include <bit>
#include <limits>

namespace velmora {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isInt32Integer(double y) {
  return y >= -2147483648.0 && y <= 2147483647.0 &&
         static_cast<double>(static_cast<int32_t>(y)) == y;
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

double mathAbs(double x) {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & ~(uint64_t{1} << 63));
}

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

}  // namespace velmora
