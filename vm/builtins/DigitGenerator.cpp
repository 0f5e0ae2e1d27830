// DigitGenerator: Steele and White's free-format digit generation with the
// scaling estimate and fix-up of Burger and Dybvig, on BigIntegers.
//
// Invariant: after start(), the value is (r / s) * 10^k and the rounding
// interval is (value - mMinus / s * 10^k, value + mPlus / s * 10^k); each
// digit step multiplies r, mPlus and mMinus by ten.
#include "vm/builtins/DigitGenerator.h"

#include <bit>
#include <cmath>

namespace velmora {

namespace {

void multiplyInPlace(BigInteger& value, const BigInteger& factor) {
  BigInteger product;
  BigInteger::multiply(value, factor, product);
  value.assign(product);
}

void setPowerOfTwo(BigInteger& value, uint32_t exponent) {
  value.setUint64(1);
  BigInteger::shiftLeft(value, exponent, value);
}

}  // namespace

void DigitGenerator::start(double value, int32_t mode) {
  shortest_ = mode == 0;
  finished_ = false;

  // value = f * 2^e. Subnormals keep their own (shorter) mantissa and the
  // exponent -1074, so their rounding interval is their true one.
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint32_t biased = static_cast<uint32_t>(bits >> 52) & 0x7FF;
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  uint64_t f;
  int32_t e;
  int32_t bitLength;
  if (value == 0.0) {
    f = 0;  // the C library's split of zero: the estimate below gives k = -15
    e = -53;
    bitLength = 1;
  } else if (biased == 0) {
    f = fraction;
    e = -1074;
    bitLength = 64 - std::countl_zero(f);
  } else {
    f = fraction | (uint64_t{1} << 52);
    e = static_cast<int32_t>(biased) - 1075;
    bitLength = 53;
  }
  // The gap below is half the gap above at the lower edge of a binade
  // (except the lowest normal binade, which borders the subnormals).
  const bool unequalGaps = shortest_ && f == (uint64_t{1} << 52) && biased > 1;
  lowOk_ = highOk_ = !shortest_ || (f & 1) == 0;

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
  // The other modes want the exact expansion: no rounding interval at all.
  if (!shortest_) mPlus_.setUint64(0);
  mMinus_ = unequalGaps ? &mMinusStorage_ : &mPlus_;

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

int32_t DigitGenerator::nextDigit() {
  if (finished_) return -1;
  const int32_t digit = static_cast<int32_t>(BigInteger::divideSmallQuotient(r_, s_, r_));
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
  // Both candidates are inside the interval: the nearer one, and of two
  // equally near the even one in shortest mode (round half up otherwise).
  BigInteger twice;
  BigInteger::shiftLeft(r_, 1, twice);
  const int order = BigInteger::compare(twice, s_);
  if (order < 0) return digit;
  if (order > 0) return digit + 1;
  return shortest_ && (digit & 1) == 0 ? digit : digit + 1;
}

}  // namespace velmora
