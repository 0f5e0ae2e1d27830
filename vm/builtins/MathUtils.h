// The algorithms behind the Math natives and the small numeric tests:
// `numberPow` (also the decimal scaling of the number conversions), round,
// abs, the min and max forms, and the NaN, infinity and integer tests.
//
// Invariant: these are pure functions of their doubles (no state, no
// allocation); the Math class object binds them as natives and keeps the
// generator state (RandomState) for Math.random.
#pragma once

#include <cmath>
#include <cstdint>

#include "vm/core/ErrorMessages.h"

namespace velmora {

// x to the power y, with the special cases of the language's power operator.
double numberPow(double x, double y);

// x with its sign bit cleared (-0 gives +0, NaN stays NaN).
double mathAbs(double x);

// floor(x + 0.5), computed without the rounding error of the addition (so
// 0.49999999999999994 gives 0 and integers from 2^52 up stay themselves).
double mathRound(double x);

// Math._max / Math._min: x when x > y (x < y) or x is NaN, else y.
inline double mathMaxPair(double x, double y) { return x > y || std::isnan(x) ? x : y; }
inline double mathMinPair(double x, double y) { return x < y || std::isnan(x) ? x : y; }

namespace detail {
// Whether v replaces the current extreme m: strictly beyond it, or a zero of
// the winning sign (+0 for max, -0 for min) equal to a zero m.
template <bool kMax>
inline bool replacesExtreme(double v, double m) {
  if (kMax ? v > m : v < m) return true;
  return v == m && v == 0.0 && std::signbit(v) != kMax;
}

template <bool kMax, typename RestToNumber>
double mathExtreme(double x, double y, uint32_t restCount, RestToNumber&& restToNumber) {
  if (std::isnan(x)) return x;
  if (std::isnan(y)) return y;
  double m = replacesExtreme<kMax>(y, x) ? y : x;
  for (uint32_t i = 0; i < restCount; ++i) {
    const double v = restToNumber(i);  // converted only while no NaN was met
    if (std::isnan(v)) return v;
    if (replacesExtreme<kMax>(v, m)) m = v;
  }
  return m;
}
}  // namespace detail

// Math.max / Math.min (x, y, ...rest): x and y default to -Infinity
// (+Infinity for min); restToNumber(i) converts rest argument i to a Number
// and is called in order, never after a NaN.
template <typename RestToNumber>
double mathMax(double x, double y, uint32_t restCount, RestToNumber&& restToNumber) {
  return detail::mathExtreme<true>(x, y, restCount, restToNumber);
}
template <typename RestToNumber>
double mathMin(double x, double y, uint32_t restCount, RestToNumber&& restToNumber) {
  return detail::mathExtreme<false>(x, y, restCount, restToNumber);
}

// 1 for +Infinity, -1 for -Infinity, 0 otherwise.
int32_t doubleInfinitySign(double value);
bool isNaNDouble(double value);
// +0 for NaN, infinities and zeros themselves, otherwise truncated toward zero.
double toIntegerDouble(double value);

}  // namespace velmora
