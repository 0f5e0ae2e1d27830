// DigitGenerator: the shortest digits by Giulietti's Schubfach method (one
// 128-bit scaling of the value and of its interval ends, then at most two
// candidate tests), and the exact method, Steele and White's free-format
// digit generation with the scaling estimate and fix-up of Burger and Dybvig,
// on BigIntegers.
//
// Invariant: after startExact(), the value is (r / s) * 10^k and the rounding
// interval is (value - mMinus / s * 10^k, value + mPlus / s * 10^k); each
// digit step multiplies r, mPlus and mMinus by ten.
#include "base/DigitGenerator.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/MathUtils.h"

namespace base {

namespace {

constexpr uint64_t kLow63Bits = (uint64_t{1} << 63) - 1;
constexpr uint64_t kHiddenBit = uint64_t{1} << 52;

// floor(log10(2^q)) and floor(log10(3/4 * 2^q)) over the exponents of doubles.
int32_t floorLog10PowerOfTwo(int32_t q) { return static_cast<int32_t>((int64_t{q} * 661971961083) >> 41); }
int32_t floorLog10ThreeQuartersPowerOfTwo(int32_t q) {
  return static_cast<int32_t>((int64_t{q} * 661971961083 - 274743187321) >> 41);
}

// g * cp / 2^127 for g = g1 * 2^63 + g0, rounded to odd: the low bit is set
// when the quotient is not an integer, so comparisons of such products with
// multiples of four decide as the exact values would.
uint64_t roundToOddProduct(uint64_t g1, uint64_t g0, uint64_t cp) {
  const uint64_t x1 = multiplyFull(g0, cp).high;
  const Unsigned128 y = multiplyFull(g1, cp);
  const uint64_t z = (y.low >> 1) + x1;
  const uint64_t whole = y.high + (z >> 63);
  return whole | (((z & kLow63Bits) + kLow63Bits) >> 63);
}

// value = significand * 10^exponent.
struct DecimalNumber {
  uint64_t significand;
  int32_t exponent;
};

// The shortest decimal in the rounding interval of c * 2^q (the nearest of
// the shortest, the upper one on a tie), by Schubfach. unequalGaps: c is the
// lowest mantissa of a binade, whose gap below counts as half the gap above.
DecimalNumber shortestDecimal(uint64_t c, int32_t q, bool unequalGaps) {
  // An integer below 2^53 is its own shortest form: every other integer
  // lies outside its interval, which is at most one unit wide.
  if (q < 0 && q > -53) {
    const uint64_t whole = c >> -q;
    if (whole << -q == c) return {whole, 0};
  }
  // Four times the value and its interval ends, in units of 2^q.
  const uint64_t cb = c << 2;
  const uint64_t cbr = cb + 2;
  const uint64_t cbl = unequalGaps ? cb - 1 : cb - 2;
  const int32_t k = unequalGaps ? floorLog10ThreeQuartersPowerOfTwo(q) : floorLog10PowerOfTwo(q);
  // g = floor(10^-k * 2^(125 - floorLog2PowerOfTen(-k))) + 1, in [2^125,
  // 2^126).
  const Unsigned128& power = powerOfTenSignificand(-k);
  uint64_t gHigh = power.high >> 2;
  uint64_t gLow = (power.low >> 2) | (power.high << 62);
  if (++gLow == 0) ++gHigh;
  const uint64_t g1 = (gHigh << 1) | (gLow >> 63);
  const uint64_t g0 = gLow & kLow63Bits;
  // Scaled by 10^-k: vb = 4 * value / 10^k, and the ends likewise.
  const int32_t h = q + floorLog2PowerOfTen(-k) + 2;
  const uint64_t vb = roundToOddProduct(g1, g0, cb << h);
  const uint64_t vbl = roundToOddProduct(g1, g0, cbl << h);
  const uint64_t vbr = roundToOddProduct(g1, g0, cbr << h);
  const uint64_t out = c & 1;  // an odd mantissa excludes the interval's ends

  // The interval is narrower than 10^(k+1): at most one multiple of
  // 10^(k+1) lies in it, and when one does it is the shortest.
  const uint64_t s = vb >> 2;
  const uint64_t sp10 = s / 10 * 10;
  const uint64_t tp10 = sp10 + 10;
  const bool sp10In = vbl + out <= sp10 << 2;
  const bool tp10In = (tp10 << 2) + out <= vbr;
  if (sp10In != tp10In) return {sp10In ? sp10 : tp10, k};
  // Otherwise the nearer of the multiples of 10^k around the value that lie
  // in the interval (at least one does: the interval is 10^k wide or more).
  const uint64_t t = s + 1;
  const bool sIn = vbl + out <= s << 2;
  const bool tIn = (t << 2) + out <= vbr;
  if (sIn != tIn) return {sIn ? s : t, k};
  const uint64_t middle = (s + t) << 1;  // 4 * (s + 1/2)
  return {vb < middle ? s : t, k};
}

void multiplyInPlace(BigInteger& value, const BigInteger& factor) {
  BigInteger product;
  BigInteger::multiply(value, factor, product);
  value.assign(product);
}

void setPowerOfTwo(BigInteger& value, uint32_t exponent) {
  value.setUint64(1);
  BigInteger::shiftLeft(value, exponent, value);
}

// The eight digits of v < 10^8 as characters in one little-endian word (the
// first digit in the lowest byte), leading zeros included. Lanes of the word
// are split in parallel: two 32-bit lanes of four digits, then four 16-bit
// lanes of two, then eight bytes of one, each by a multiplication that
// divides exactly within its lane's range (by 100 for values below 10^4, by
// 10 below 100).
uint64_t eightDigitChars(uint32_t v) {
  const uint64_t fours = (v / 10000) | (uint64_t{v % 10000} << 32);
  const uint64_t hundreds = ((fours * 5243) >> 19) & 0x0000007F0000007F;
  const uint64_t twos = hundreds | ((fours - hundreds * 100) << 16);
  const uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000F;
  const uint64_t ones = tens | ((twos - tens * 10) << 8);
  return ones + 0x3030303030303030;
}

// Writes the decimal digits of n (at most 20) so that they end just before
// `end`, eight at a time; the leading word also writes zeros in front of
// the digits, so 24 characters before `end` must be writable. Returns the
// number of digits.
uint32_t writeDigitsBefore(char* end, uint64_t n) {
  char* p = end;
  while (n >= 100000000) {
    p -= 8;
    const uint64_t chars = eightDigitChars(static_cast<uint32_t>(n % 100000000));
    std::memcpy(p, &chars, 8);
    n /= 100000000;
  }
  const uint32_t rest = static_cast<uint32_t>(n);
  const uint64_t chars = eightDigitChars(rest);
  std::memcpy(p - 8, &chars, 8);
  const uint32_t restDigits = 1 + (rest >= 10) + (rest >= 100) + (rest >= 1000) + (rest >= 10000) +
                              (rest >= 100000) + (rest >= 1000000) + (rest >= 10000000);
  return static_cast<uint32_t>(end - p) + restDigits;
}

}  // namespace

uint32_t DigitGenerator::takeDigits(char* out, uint32_t count) {
  if (fast_) {
    const uint32_t available = static_cast<uint32_t>(sizeof(fastDigits_)) - fastNext_;
    const uint32_t taken = count < available ? count : available;
    copyShortText(out, fastDigits_ + fastNext_, taken);
    fastNext_ += taken;
    finished_ = fastNext_ == sizeof(fastDigits_);
    return taken;
  }
  uint32_t taken = 0;
  for (; taken < count && !finished_; ++taken) out[taken] = static_cast<char>('0' + nextDigitExact());
  return taken;
}

void DigitGenerator::start(double value, int32_t mode, int32_t precision) {
  // The fast method works on the true mantissa; a subnormal's normalised
  // one needs scalings beyond its table, so subnormals take the exact way.
  if (mode == 0 && std::isnormal(value)) return startShortestFast(value);
  startExact(value, mode, precision);
}

void DigitGenerator::startShortestFast(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint32_t biased = static_cast<uint32_t>(bits >> 52);
  // value = c * 2^q with the hidden bit set (only normal values come here).
  const uint64_t c = (bits & (kHiddenBit - 1)) | kHiddenBit;
  const int32_t q = static_cast<int32_t>(biased) - 1075;
  DecimalNumber decimal = shortestDecimal(c, q, c == kHiddenBit);
  while (decimal.significand % 10 == 0) {
    decimal.significand /= 10;
    ++decimal.exponent;
  }
  static_assert(sizeof(fastDigits_) >= 24, "room for the digit writer's leading word");
  const uint32_t count = writeDigitsBefore(fastDigits_ + sizeof(fastDigits_), decimal.significand);
  fastNext_ = static_cast<uint32_t>(sizeof(fastDigits_)) - count;
  k_ = decimal.exponent + static_cast<int32_t>(count);
  finished_ = false;
  fast_ = true;
}

void DigitGenerator::startExact(double value, int32_t mode, int32_t precision) {
  finished_ = false;
  fast_ = false;

  // value = f * 2^e with f the mantissa of frexp scaled to 53 bits, which
  // normalises subnormals too: their interval is that of a 53-bit mantissa.
  uint64_t f = 0;
  int32_t e = -53;  // zero: frexp's exponent 0, so the estimate below gives k = -15
  int32_t bitLength = 1;
  if (value != 0.0) {
    int binaryExponent = 0;
    const double mantissa = std::frexp(value, &binaryExponent);
    f = static_cast<uint64_t>(std::ldexp(mantissa, 53));
    e = binaryExponent - 53;
    bitLength = 53;
  }
  // At the lowest mantissa of a binade the gap below counts as half the gap
  // above.
  const bool unequalGaps = f == kHiddenBit;
  lowOk_ = highOk_ = mode != 0 || (f & 1) == 0;

  const uint32_t extra = unequalGaps ? 2 : 1;
  r_.setUint64(f);
  if (e >= 0) {
    BigInteger::shiftLeft(r_, static_cast<uint32_t>(e) + extra, r_);
    setPowerOfTwo(s_, extra);
    setPowerOfTwo(mPlus_, static_cast<uint32_t>(e) + extra - 1);
    if (unequalGaps) setPowerOfTwo(mMinusStorage_, static_cast<uint32_t>(e));
  } else {
    BigInteger::shiftLeft(r_, extra, r_);
    setPowerOfTwo(s_, static_cast<uint32_t>(-e) + extra);
    setPowerOfTwo(mPlus_, extra - 1);
    mMinusStorage_.setUint64(1);
  }
  mMinus_ = unequalGaps ? &mMinusStorage_ : &mPlus_;
  // The other modes scale the value but not the interval: the digits go on
  // about `precision` places past the shortest form before they end.
  if (mode != 0 && precision > 0) {
    BigInteger power;
    power.setPowerOfTen(static_cast<uint32_t>(precision));
    multiplyInPlace(r_, power);
    multiplyInPlace(s_, power);
  }

  // Estimate k from the binary exponent; it is exact or one too low.
  const double estimate = std::ceil((e + bitLength - 1) * 0.3010299956639812 - 1e-10);
  int32_t k = static_cast<int32_t>(estimate);
  BigInteger power;
  if (k >= 0) {
    power.setPowerOfTen(static_cast<uint32_t>(k));
    multiplyInPlace(s_, power);
  } else {
    power.setPowerOfTen(static_cast<uint32_t>(-k));
    multiplyInPlace(r_, power);
    multiplyInPlace(mPlus_, power);
    if (mMinus_ != &mPlus_) multiplyInPlace(mMinusStorage_, power);
  }
  if (reachesHigh()) {
    ++k;
  } else {
    multiplyRemainderByTen();
  }
  k_ = k;
}

bool DigitGenerator::reachesHigh() const {
  BigInteger sum;
  BigInteger::addOrSubtract(r_, mPlus_, true, sum);
  const int order = BigInteger::compare(sum, s_);
  return highOk_ ? order >= 0 : order > 0;
}

void DigitGenerator::multiplyRemainderByTen() {
  r_.multiplyAdd(10, 0);
  mPlus_.multiplyAdd(10, 0);
  if (mMinus_ != &mPlus_) mMinus_->multiplyAdd(10, 0);
}

int32_t DigitGenerator::nextDigitExact() {
  if (finished_) return -1;
  // The scaling keeps r below 10 * s; a quotient above 9 would be taken as 0.
  int32_t digit = static_cast<int32_t>(BigInteger::divideSmallQuotient(r_, s_, r_));
  if (digit > 9) digit = 0;
  const int lowOrder = BigInteger::compare(r_, *mMinus_);
  const bool low = lowOk_ ? lowOrder <= 0 : lowOrder < 0;
  const bool high = reachesHigh();
  if (!low && !high) {
    multiplyRemainderByTen();
    return digit;
  }
  finished_ = true;
  if (low && !high) return digit;
  if (high && !low) return digit + 1;
  // Both candidates are inside the interval: the nearer one, the upper one
  // on a tie.
  BigInteger twice;
  BigInteger::shiftLeft(r_, 1, twice);
  return BigInteger::compare(twice, s_) < 0 ? digit : digit + 1;
}

}  // namespace base
