// Saturating fixed-point products and quotients in 64-bit arithmetic.
#include "text/engine/core/FixedPoint.h"

#include <algorithm>
#include <cstdlib>

namespace cts {
namespace {

int32_t saturate(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// |a * b| stays below 2^62, so adding the half cannot overflow; a result
// past the top saturates rather than wrapping to the bottom.
int32_t multiply(int32_t a, int32_t b, int bits) {
  const int64_t product = int64_t(a) * b;
  return saturate((product + (int64_t(1) << (bits - 1))) >> bits);
}

// The rounding and saturation shared by the quotients: magnitude is |n|,
// negative says whether n and the divisor disagree in sign.
int32_t divide(uint64_t magnitude, bool negative, int64_t divisor) {
  if (divisor == 0) return negative ? INT32_MIN : INT32_MAX;
  const uint64_t d = uint64_t(std::llabs(divisor));
  const uint64_t half = negative ? (d - 1) / 2 : d / 2;
  const uint64_t q = (magnitude + half) / d;
  if (q > uint64_t(INT32_MAX)) return negative ? INT32_MIN : INT32_MAX;
  return negative ? int32_t(-int64_t(q)) : int32_t(q);
}

int32_t shiftedQuotient(int32_t a, int32_t b, int bits) {
  const uint64_t magnitude = uint64_t(std::llabs(int64_t(a))) << bits;
  // A zero divisor saturates by a's sign alone.
  const bool negative = b == 0 ? a < 0 : (a < 0) != (b < 0);
  return divide(magnitude, negative, b);
}

}  // namespace

int32_t mul16(int32_t a, int32_t b) { return multiply(a, b, 16); }
int32_t mul11(int32_t a, int32_t b) { return multiply(a, b, 11); }
int32_t mul30(int32_t a, int32_t b) { return multiply(a, b, 30); }

int32_t div16(int32_t a, int32_t b) { return shiftedQuotient(a, b, 16); }
int32_t div11(int32_t a, int32_t b) { return shiftedQuotient(a, b, 11); }

int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
  const int64_t product = int64_t(a) * b;
  const bool negative = c == 0 ? product < 0 : (product < 0) != (c < 0);
  return divide(uint64_t(std::llabs(product)), negative, c);
}

void rotateBox(uint32_t rotation, int32_t& p, int32_t& q, int32_t& r, int32_t& s) {
  // Negation in unsigned arithmetic: INT32_MIN stays itself instead of overflowing.
  auto neg = [](int32_t v) { return int32_t(0u - uint32_t(v)); };
  const int32_t P = p, Q = q, R = r, S = s;
  switch (rotation & 3) {
    case 1:
      p = neg(R), q = neg(S), r = Q, s = P;
      break;
    case 2:
      p = neg(Q), q = neg(P), r = neg(S), s = neg(R);
      break;
    case 3:
      p = S, q = R, r = neg(P), s = neg(Q);
      break;
    default:
      break;
  }
}

}  // namespace cts
