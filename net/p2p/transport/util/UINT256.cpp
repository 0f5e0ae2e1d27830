// UINT256: word-by-word arithmetic, the carry and borrow running from the
// last (least significant) word to the first.
#include "net/p2p/transport/util/UINT256.h"

#include <cmath>
#include <cstring>

namespace RTMFPUtil {

namespace {
constexpr double kWordScale = 4294967296.0;  // 2^32
constexpr double kBelowOne = 1 - 0x1p-53;    // the largest double below 1
}  // namespace

void UINT256::setWords(const uint32_t* words) {
  if (!words) return setZero();
  // `memmove` allows the source to overlap this number's own words.
  std::memmove(m_words, words, sizeof m_words);
}

void UINT256::setZero() { std::memset(m_words, 0, sizeof m_words); }

void UINT256::setOne() {
  setZero();
  m_words[kWordCount - 1] = 1;
}

void UINT256::setHalf() {
  setZero();
  m_words[0] = 0x80000000u;
}

void UINT256::setMaximum() { std::memset(m_words, 0xFF, sizeof m_words); }

void UINT256::setBytes(const void* bytes) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (int i = 0; i < kWordCount; ++i, b += 4) {
    // Built by shifts, so the result does not depend on the host's byte order: bytes 01 02 03 04
    // give 0x01020304.
    m_words[i] = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  }
}

void UINT256::getBytes(void* bytes) const {
  auto* b = static_cast<uint8_t*>(bytes);
  for (int i = 0; i < kWordCount; ++i, b += 4) {
    b[0] = uint8_t(m_words[i] >> 24);
    b[1] = uint8_t(m_words[i] >> 16);
    b[2] = uint8_t(m_words[i] >> 8);
    b[3] = uint8_t(m_words[i]);
  }
}

// The 64-bit carry has room for two words plus one. Each input word is read before the output word
// is written, which lets the output be an input. The carry out of word 0 is dropped, so the
// maximum plus 1 gives 0.
void UINT256::add(const UINT256& a, const UINT256& b, UINT256& output) {
  uint64_t carry = 0;
  for (int i = kWordCount - 1; i >= 0; --i) {
    carry += uint64_t(a.m_words[i]) + b.m_words[i];
    output.m_words[i] = uint32_t(carry);
    carry >>= 32;
  }
}

// Complement plus one, the initial carry being the one. For 1 the last word becomes 0xFFFFFFFE + 1
// and the others 0xFFFFFFFF, the maximum; 0 stays 0 because the carry runs off the top.
void UINT256::negate(const UINT256& a, UINT256& output) {
  uint64_t carry = 1;
  for (int i = kWordCount - 1; i >= 0; --i) {
    carry += uint32_t(~a.m_words[i]);
    output.m_words[i] = uint32_t(carry);
    carry >>= 32;
  }
}

void UINT256::subtract(const UINT256& a, const UINT256& b, UINT256& output) {
  // A separate local keeps `a` intact when it is also the output.
  UINT256 negated;
  negate(b, negated);
  add(a, negated, output);
}

void UINT256::distance(const UINT256& a, const UINT256& b, UINT256& output) {
  subtract(a, b, output);
  // A set top bit means the difference is at least 2^255, so the other way round is no longer. For
  // 1 and 3 the difference is -2, negated to 2; exactly 2^255 negates to itself.
  if (output.m_words[0] & 0x80000000u) negate(output, output);
}

void UINT256::half(UINT256& output) const {
  // Runs from the last word because each takes the low bit of the word before it, which must still
  // be unshifted when the output is this number.
  for (int i = kWordCount - 1; i > 0; --i) {
    output.m_words[i] = m_words[i] >> 1 | m_words[i - 1] << 31;
  }
  output.m_words[0] = m_words[0] >> 1;
}

int UINT256::compare(const UINT256& a, const UINT256& b) {
  for (int i = 0; i < kWordCount; ++i) {
    if (a.m_words[i] != b.m_words[i]) return a.m_words[i] < b.m_words[i] ? -1 : 1;
  }
  return 0;
}

bool UINT256::isEqual(const UINT256& a, const UINT256& b) {
  return std::memcmp(a.m_words, b.m_words, sizeof a.m_words) == 0;
}

bool UINT256::isZero() const {
  for (uint32_t w : m_words) {
    if (w) return false;
  }
  return true;
}

// Measuring both from start removes the wrap. With start at the maximum and end 2, the arc is 3: x
// = 0 has offset 1 and lies inside, x = 5 has offset 6 and does not. Equal ends contain just that
// point.
bool UINT256::isBetween(const UINT256& start, const UINT256& end, const UINT256& x) {
  UINT256 offset, arc;
  subtract(x, start, offset);
  subtract(end, start, arc);
  return isLessOrEqual(offset, arc);
}

double UINT256::toFraction() const {
  double r = 0;
  // Each step divides everything below by 2^32, so a lone first word of 0x80000000 gives 0.5.
  for (int i = kWordCount - 1; i >= 0; --i) r = (m_words[i] + r) / kWordScale;
  // Numbers next to the maximum round up to 1, which is not a
  // position on the ring.
  return r < 1 ? r : kBelowOne;
}

void UINT256::setFraction(double fraction) {
  // Written as a negation so that NaN, for which every ordered comparison is false, also ends
  // here.
  if (!(fraction > 0)) return setZero();
  if (fraction >= 1) return setMaximum();
  double rest = fraction;
  for (uint32_t& w : m_words) {
    // The rest stays below 1, so the whole part fits a word: 0.75 gives 0xC0000000 and then zeros.
    const double scaled = rest * kWordScale;
    const double whole = std::floor(scaled);
    w = uint32_t(whole);
    rest = scaled - whole;
  }
}

}  // namespace RTMFPUtil
