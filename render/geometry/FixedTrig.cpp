// Fixed-point trigonometry. Sine and cosine reduce the angle to one turn and
// read the table in the first quadrant; the arc tangent folds values above 1
// onto their reciprocal (atan x = 90 - atan 1/x) so the polynomial only sees
// [0, 1]. Products are taken in 64 bits; ratios saturate to 32 bits.
#include "render/geometry/FixedTrig.h"

#include <algorithm>
#include <limits>

#include "base/Check.h"

namespace player {

const uint32_t quarterDegreeSineTable[512] = {
#include "render/geometry/QuarterDegreeSineTable.inc"
};

namespace {

constexpr int kMaxAngleBits = 20;
constexpr int kMaxSineBits = 30;
constexpr int kPolynomialBits = 25;  // fraction bits of the arc-tangent polynomial

struct AtanStep {
  int32_t node;  // floor(x * 2^25)
  int32_t coefficient;
};
constexpr int32_t kAtanStart = -30088283;
constexpr AtanStep kAtanSteps[] = {
    {30198988, -51671014},   // 0.9
    {23488102, 172290461},   // 0.7
    {16777216, -174281885},  // 0.5
    {10066329, -104783335},  // 0.3
    {3355443, 381432251},    // 0.1
    {335544, 4459892},       // 0.01
    {33554, -640841711},     // 0.001
    {16777, -384492},        // 0.0005
    {3355, 1922527331},      // 0.0001
    {0, 0},
};

// Whole degrees with c fraction bits, rounded from 20 fraction bits.
int32_t degrees(int32_t whole, int c) {
  const int32_t value = whole << 20;
  if (c == 20) return value;
  if (c < 20) return (value + (1 << (19 - c))) >> (20 - c);
  return value << (c - 20);
}

// Halves a ratio carrying one extra fraction bit, halves away from zero, and
// saturates to 32 bits.
int32_t halveRounded(int64_t ratio) {
  const int64_t half = ratio >= 0 ? (ratio + 1) >> 1 : -((-ratio + 1) >> 1);
  return static_cast<int32_t>(
      std::clamp<int64_t>(half, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Reduces an angle to [0, 360] degrees (-360 reduces to +360, which the
// quadrant tests below still place right).
int64_t reduceToTurn(int32_t angle, int b) {
  PLUMO_DCHECK(b >= 0 && b <= kMaxAngleBits);
  const int64_t turn = int64_t{360} << b;
  int64_t a = angle;
  if (a >= turn) a -= turn * (a / turn);
  if (a < 0) a += turn * ((-a) / turn + 1);
  return a;
}

}  // namespace

int32_t sineTableLookup(int32_t angle, int b, int c) {
  PLUMO_DCHECK(b >= 0 && b <= kMaxAngleBits && c >= 0 && c <= kMaxSineBits);
  PLUMO_DCHECK(angle >= 0 && angle <= (90 << b));
  uint32_t index;
  int64_t part = 0;  // the part of the quarter degree, b - 2 fraction bits
  int shift = b - 2;
  if (shift >= 0) {
    index = static_cast<uint32_t>(angle >> shift) & 0x1FF;
    part = angle - (int64_t{index} << shift);
  } else {
    index = static_cast<uint32_t>(angle << -shift) & 0x1FF;
  }
  int64_t v = quarterDegreeSineTable[index];
  if (part != 0) {
    const int64_t step = int64_t{quarterDegreeSineTable[index + 1]} - v;
    v += (step * part + (int64_t{1} << (shift - 1))) >> shift;
  }
  const uint32_t sample = static_cast<uint32_t>(v);
  return static_cast<int32_t>((sample + (uint32_t{1} << (30 - c))) >> (31 - c));
}

int32_t fixedSinDegrees(int32_t angle, int b, int c) {
  const int64_t a = reduceToTurn(angle, b);
  const int64_t half = int64_t{180} << b;
  const int64_t quarter = int64_t{90} << b;
  const int64_t f = a < half ? a : a - half;
  const int32_t sine = sineTableLookup(static_cast<int32_t>(f <= quarter ? f : half - f), b, c);
  return a >= half ? -sine : sine;
}

int32_t fixedCosDegrees(int32_t angle, int b, int c) {
  const int64_t a = reduceToTurn(angle, b);
  const int64_t quarter = int64_t{90} << b;
  auto table = [&](int64_t at) { return sineTableLookup(static_cast<int32_t>(at), b, c); };
  if (a >= 3 * quarter) return table(a - 3 * quarter);
  if (a < quarter) return table(quarter - a);
  if (a <= 2 * quarter) return -table(a - quarter);
  return -table(3 * quarter - a);
}

int32_t atanPolynomial(int32_t value, int b, int c) {
  PLUMO_DCHECK(b >= 0 && b <= kMaxAngleBits && c >= 0 && c <= kPolynomialBits);
  PLUMO_DCHECK(value >= 0 && value <= (1 << b));
  const int64_t x = int64_t{value} << (kPolynomialBits - b);
  int64_t d = kAtanStart;
  for (const AtanStep& step : kAtanSteps)
    d = step.coefficient + ((d * (x - step.node) + (int64_t{1} << 24)) >> kPolynomialBits);
  // d is degrees with 25 fraction bits: 45 degrees at x = 1.
  if (c == kPolynomialBits) return static_cast<int32_t>(d);
  return static_cast<int32_t>((d + (int64_t{1} << (24 - c))) >> (kPolynomialBits - c));
}

int32_t fixedAtanDegrees(int32_t value, int b, int c) {
  PLUMO_DCHECK(c <= 24);
  const int64_t magnitude = value == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                                         : (value < 0 ? -value : value);
  const int64_t one = int64_t{1} << b;
  int32_t result;
  if (magnitude > one) {
    const int32_t reciprocal = halveRounded((one << (b + 1)) / magnitude);
    result = degrees(90, c) - atanPolynomial(reciprocal, b, c);
  } else {
    result = atanPolynomial(static_cast<int32_t>(magnitude), b, c);
  }
  return value < 0 ? -result : result;
}

int32_t fixedAtan2Degrees(int32_t y, int32_t x, int b, int c) {
  PLUMO_DCHECK(c <= 23);
  if (x == 0) return y >= 0 ? degrees(90, c) : -degrees(90, c);
  const int32_t ratio = y == 0 ? 0 : halveRounded((int64_t{y} << (b + 1)) / x);
  const int32_t t = fixedAtanDegrees(ratio, b, c);
  if (x > 0) return t;
  return y < 0 ? t - degrees(180, c) : t + degrees(180, c);
}

}  // namespace player
