// The algorithms behind the Math natives and the small numeric tests:
// `numberPow` (also the decimal scaling of the number conversions), round,
// abs, the min and max forms, the NaN, infinity and integer tests, and the
// 128-bit powers of ten of the fast number conversions.
//
// Invariant: these are pure functions of their doubles (no state, no
// allocation); the Math class object binds them as natives and keeps the
// generator state (RandomState) for Math.random. The power table is built by
// the compiler and checked while it is built.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace base {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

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

// floor(log2(10^e)); checked against exact integers over the power table's
// range where the table is built.
constexpr int32_t floorLog2PowerOfTen(int32_t e) {
  return static_cast<int32_t>((int64_t{e} * 913124641741) >> 38);
}

// An unsigned 128-bit value in two halves.
struct Unsigned128 {
  uint64_t high;
  uint64_t low;
};

// The full product a * b.
inline Unsigned128 multiplyFull(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return {static_cast<uint64_t>(product >> 64), static_cast<uint64_t>(product)};
}

// The powers of ten in the table: the shortest-digit generator needs 10^-292
// to 10^324, the decimal reader's fast path 10^-342 to 10^308.
constexpr int32_t kMinTabledPowerOfTen = -342;
constexpr int32_t kMaxTabledPowerOfTen = 324;

using PowerOfTenTable = std::array<Unsigned128, kMaxTabledPowerOfTen - kMinTabledPowerOfTen + 1>;

namespace detail {
extern const PowerOfTenTable kPowerOfTenSignificands;
}

// The leading 128 bits of 10^e, rounded down: 10^e = (high * 2^64 + low + t)
// * 2^(floorLog2PowerOfTen(e) - 127) with 0 <= t < 1 and bit 63 of high set;
// t = 0 (the significand is exact) for 0 <= e <= 55. e in
// kMinTabledPowerOfTen to kMaxTabledPowerOfTen.
inline const Unsigned128& powerOfTenSignificand(int32_t e) {
  return detail::kPowerOfTenSignificands[static_cast<uint32_t>(e - kMinTabledPowerOfTen)];
}

}  // namespace base
