// A position on the groups' ring of 2^256 addresses: arithmetic modulo
// 2^256, unsigned comparison, arcs and distances, the 32-byte big-endian
// form and the fraction of the ring as a double.
//
// Eight 32-bit words, the first the most significant. Every operation that
// makes a number writes it into an output that may be one of its inputs.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Object.h"

namespace RTMFPUtil {

class UINT256 : public Object {
 public:
  static constexpr int kWordCount = 8;
  static constexpr int kByteCount = 32;

  UINT256() = default;
  explicit UINT256(const uint32_t (&words)[kWordCount]) { setWords(words); }
  UINT256(const UINT256& other) : Object() { setWords(other.m_words); }

  // Null gives zero.
  void setWords(const uint32_t* words);
  void setZero();
  void setOne();
  void setHalf();     // 2^255
  void setMaximum();  // 2^256 - 1
  void setBytes(const void* bytes);
  void getBytes(void* bytes) const;

  static void add(const UINT256& a, const UINT256& b, UINT256& output);
  static void negate(const UINT256& a, UINT256& output);
  static void subtract(const UINT256& a, const UINT256& b, UINT256& output);
  // The shorter way round the ring between a and b (2^255 for opposite
  // points).
  static void distance(const UINT256& a, const UINT256& b, UINT256& output);
  // This number shifted right by one bit.
  void half(UINT256& output) const;

  // -1, 0 or 1.
  static int compare(const UINT256& a, const UINT256& b);
  static bool isLessThan(const UINT256& a, const UINT256& b) { return compare(a, b) < 0; }
  static bool isLessOrEqual(const UINT256& a, const UINT256& b) { return compare(a, b) <= 0; }
  static bool isEqual(const UINT256& a, const UINT256& b);
  static bool isNotEqual(const UINT256& a, const UINT256& b) { return !isEqual(a, b); }
  bool isZero() const;
  // x lies on the arc running upwards from start to end, both included.
  static bool isBetween(const UINT256& start, const UINT256& end, const UINT256& x);

  // The number over 2^256, in [0, 1): the numbers next to the maximum that
  // would round to 1 give the largest double below it.
  double toFraction() const;
  // At most 0 (and NaN) give zero, at least 1 the maximum; words beyond a
  // double's precision come out 0.
  void setFraction(double fraction);

 private:
  uint32_t m_words[kWordCount] = {};
};

}  // namespace RTMFPUtil
