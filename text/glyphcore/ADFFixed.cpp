// The glyph core's 16.16 arithmetic on its constant tables. The square roots
// follow a nine-bit table seed with two Newton steps, so their last bits are
// those of the steps written here; the division is a truncated 64-bit
// division, exact where a reciprocal iteration would be within two units.
#include "text/glyphcore/ADFFixed.h"

#include <bit>

#include "base/Check.h"

namespace text {
namespace {

#include "text/glyphcore/GlyphCoreTables.inc"

constexpr uint32_t kTwoPi = 0x6487E;
constexpr uint32_t kPi = 0x3243F;
constexpr uint32_t kHalfPi = 0x1921E;  // pi / 2 rounded down, less one
constexpr uint32_t kTwoOverPi = 0xA2F9;

uint32_t unsignedMagnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// The angle's magnitude reduced to [0, pi / 2] as a 16-bit fraction of a
// quarter turn; `flipped` tells whether it was folded at pi, `folded`
// whether it was folded at pi / 2.
struct QuarterAngle {
  uint32_t index, fraction;
  bool flipped, folded;
};
QuarterAngle reduceAngle(int32_t angle) {
  uint32_t a = unsignedMagnitude(angle) % kTwoPi;
  QuarterAngle q{0, 0, false, false};
  if (a >= kPi) {
    a = kTwoPi - a;
    q.flipped = true;
  }
  if (a > kHalfPi) {
    a = kPi - a;
    q.folded = true;
  }
  const uint32_t u = (a * kTwoOverPi) >> 16;
  q.index = u >> 8;
  q.fraction = (u & 0xFF) << 8;
  return q;
}

int32_t interpolate(int32_t base, int32_t neighbour, uint32_t fraction) {
  return wrapAdd(base, ADFFixedMul(wrapSub(neighbour, base), int32_t(fraction)));
}

}  // namespace

int32_t ADFLeadingZeros(uint32_t word) {
  int32_t count = 0;
  if (word < 0x10000) {
    word <<= 16;
    count = 16;
  }
  if (word < 0x1000000) {
    word <<= 8;
    count += 8;
  }
  return count + kLeadingZeroTable[word >> 24];
}

int32_t ADFReciprocal(uint32_t n) {
  PLUMO_DCHECK(n < 512);
  return kReciprocalTable[n];
}

int32_t ADFCurveSegmentsFromTable(uint32_t index) {
  PLUMO_DCHECK(index < 1024);
  return kCurveSegmentTable[index];
}

int32_t ADFFixedDiv(int32_t a, int32_t b, uint32_t* status) {
  *status = kADFDivDone;
  if (b == 0) {
    *status = kADFDivByZero;
    return 0;
  }
  if (a == 0) return 0;
  if (b == kFixedOne) return a;
  if (b == -kFixedOne) return wrapNeg(a);
  const uint64_t q = (uint64_t(unsignedMagnitude(a)) << 16) / unsignedMagnitude(b);
  if (q >= 0x80000000u) {
    *status = kADFDivOverflow;
    return 0;
  }
  if (q == 0) {
    *status = kADFDivUnderflow;
    return 0;
  }
  const int32_t result = static_cast<int32_t>(q);
  return (a < 0) != (b < 0) ? -result : result;
}

uint32_t ADFRSqrtCore(uint32_t w) {
  PLUMO_DCHECK(w >= 0x40000000u);
  // Nine bits of 256 / sqrt(v), v = w / 2^32 in [0.25, 1); a word below the
  // domain reads the first seed rather than outside the table.
  const uint32_t top = w >> 25;
  const uint32_t y0 = kRSqrtSeedTable[(top < 32 ? 32 : top) - 32] + 256u;
  // First step in 16.16: t = v y0^2 / 2, y1 = y0 (1.5 - t) as 1.31.
  const uint32_t t = (y0 * y0 * (w >> 17)) >> 16;
  const uint32_t y1 = (0x18000u - t) * y0 * 128u;
  // Second step: v y1^2 in 2.30, then y1 (3 - v y1^2) / 2 in 2.30.
  const uint64_t square = (uint64_t(y1) * y1) >> 32;
  const uint32_t vy2 = static_cast<uint32_t>((uint64_t(w) * square) >> 32);
  return static_cast<uint32_t>((uint64_t(y1) * (0xC0000000u - vy2)) >> 32);
}

// Both reciprocal roots answer the largest word for 0, which lies outside
// their domain, instead of shifting a word by 32.
int32_t ADFFixedRSqrt(int32_t x) {
  if (x == 0) return INT32_MAX;
  const int32_t s = ADFLeadingZeros(uint32_t(x));
  return static_cast<int32_t>(ADFRSqrtCore(uint32_t(x) << (s & ~1)) >> (22 - s / 2));
}

int32_t ADFFixedRSqrt12(int32_t x) {
  if (x == 0) return INT32_MAX;
  const int32_t s = ADFLeadingZeros(uint32_t(x));
  return static_cast<int32_t>(ADFRSqrtCore(uint32_t(x) << (s & ~1)) >> (26 - s / 2));
}

uint32_t ADFFixedSqrtBits(uint32_t x, int32_t n) {
  PLUMO_DCHECK(n >= 15 && n <= 63);
  if (x == 0) return 0;
  const int32_t s = ADFLeadingZeros(x);
  const uint64_t r = ADFRSqrtCore(x << (s & ~1));
  return static_cast<uint32_t>((r * x) >> (n - s / 2));
}

int ADFNormalizeVector(int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  if (x == 0 && y == 0) return 0;
  if (x == 0 || y == 0) {
    *outX = x == 0 ? 0 : (x < 0 ? -kFixedOne : kFixedOne);
    *outY = y == 0 ? 0 : (y < 0 ? -kFixedOne : kFixedOne);
    return 1;
  }
  const uint64_t ax = unsignedMagnitude(x), ay = unsignedMagnitude(y);
  const uint64_t sum = ax * ax + ay * ay;  // 32.32, below 2^63
  const uint32_t high = static_cast<uint32_t>(sum >> 32);
  const int32_t shift = high ? (ADFLeadingZeros(high) & ~1) : 32 + (ADFLeadingZeros(uint32_t(sum)) & ~1);
  const uint64_t r = ADFRSqrtCore(static_cast<uint32_t>((sum << shift) >> 32));
  const unsigned drop = unsigned(46 - shift / 2);
  const auto component = [&](uint64_t m, bool negative) {
    const int64_t product = static_cast<int64_t>(m * r);
    return shiftRightFloor(negative ? -product : product, drop);
  };
  *outX = component(ax, x < 0);
  *outY = component(ay, y < 0);
  return 1;
}

int32_t ADFFixedSin(int32_t angle) {
  const QuarterAngle q = reduceAngle(angle);
  const int32_t value = interpolate(kQuarterSineTable[q.index], kQuarterSineTable[q.index + 1], q.fraction);
  return (angle < 0) != q.flipped ? -value : value;
}

int32_t ADFFixedCos(int32_t angle) {
  const QuarterAngle q = reduceAngle(angle);
  const int32_t value =
      interpolate(kQuarterSineTable[256 - q.index], kQuarterSineTable[255 - q.index], q.fraction);
  return q.folded ? -value : value;
}

int32_t ADFFixedPow(int32_t x, int32_t y) {
  // x = 2^e (1 + f): the leading one moved to bit 16.
  const int32_t zeros = ADFLeadingZeros(uint32_t(x));
  const int32_t e = 15 - zeros;
  const uint32_t mantissa = e <= 0 ? uint32_t(x) << -e : uint32_t(x) >> e;
  const int32_t f = static_cast<int32_t>(mantissa & 0xFFFF);
  const int32_t log2x =
      wrapAdd(wrapMul(e, kFixedOne), wrapAdd(f, ADFFixedMul(0x58BB, f - ADFFixedMul(f, f))));
  const int32_t t = ADFFixedMul(y, log2x);
  const int32_t g = t & 0xFFFF;
  const int32_t n = t >> 16;
  const int32_t power = kFixedOne + g - ADFFixedMul(0x56F7, g - ADFFixedMul(g, g));
  if (n > 0) return n < 32 ? static_cast<int32_t>(uint32_t(power) << n) : 0;  // outside the domain
  return -n < 32 ? power >> -n : 0;
}

int32_t ADFFloatToFixed(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const int32_t exponent = int32_t((bits >> 23) & 0xFF);
  if (exponent == 0) return 0;
  const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
  const int32_t shift = 134 - exponent;
  uint32_t m;
  if (shift >= 32 || shift < -31) return 0;
  if (shift >= 0) {
    m = mantissa >> shift;
  } else {
    m = (mantissa << -shift) & 0x7FFFFFFF;
  }
  return (bits >> 31) ? static_cast<int32_t>(0u - m) : static_cast<int32_t>(m);
}

float ADFFixedToFloat(int32_t value) {
  if (value == 0) return 0.0f;
  const uint32_t m = unsignedMagnitude(value);
  const int32_t p = 31 - ADFLeadingZeros(m);
  const uint32_t mantissa = p > 23 ? m >> (p - 23) : m << (23 - p);
  const uint32_t sign = value < 0 ? 0x80000000u : 0u;
  return std::bit_cast<float>(sign | (uint32_t(111 + p) << 23) | (mantissa & 0x7FFFFF));
}

}  // namespace text
