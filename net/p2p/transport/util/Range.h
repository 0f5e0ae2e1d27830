// Inclusive ranges of unsigned 64-bit indexes (sequence and fragment
// numbers), and the counted range of a counted index set.
//
// Invariant: a range's start is never above its end; bounds with the end
// below the start are no range, and every operation given them does nothing
// and reports false. Widening never wraps past 0 or 2^64 - 1.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Object.h"

namespace RTMFPUtil {

class Range : public Object {
 public:
  Range(uint64_t start, uint64_t end) : m_start(start), m_end(end) {}

  uint64_t start() const { return m_start; }
  uint64_t end() const { return m_end; }
  void setStart(uint64_t start) { m_start = start; }
  void setEnd(uint64_t end) { m_end = end; }

  // Grows to cover both, the gap between them included.
  bool unionWith(uint64_t start, uint64_t end);
  bool unionWith(const Range* other) { return other && unionWith(other->m_start, other->m_end); }
  bool intersects(uint64_t start, uint64_t end) const {
    return start <= end && end >= m_start && start <= m_end;
  }
  // Shrinks to the overlap; false (unchanged) when there is none.
  bool intersectWith(uint64_t start, uint64_t end);
  bool intersectWith(const Range* other) { return other && intersectWith(other->m_start, other->m_end); }
  // Overlapping or adjacent.
  bool touches(uint64_t start, uint64_t end) const;
  bool touches(const Range* other) const { return other && touches(other->m_start, other->m_end); }
  bool contains(uint64_t start, uint64_t end) const {
    return start <= end && start >= m_start && end <= m_end;
  }
  bool containsIndex(uint64_t index) const { return contains(index, index); }

 private:
  uint64_t m_start;
  uint64_t m_end;
};

class CountedRange : public Range {
 public:
  CountedRange(uint64_t start, uint64_t end, int32_t count) : Range(start, end), m_count(count) {}

  int32_t count() const { return m_count; }
  void incrementCount() { ++m_count; }

 private:
  int32_t m_count;
};

}  // namespace RTMFPUtil
