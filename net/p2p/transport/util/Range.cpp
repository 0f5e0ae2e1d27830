// Range arithmetic on inclusive bounds.
#include "net/p2p/transport/util/Range.h"

namespace RTMFPUtil {

// Grows, shrinks and tests inclusive ranges, leaving the bounds alone when the given ones are
// reversed.
bool Range::unionWith(uint64_t start, uint64_t end) {
  if (end < start) return false;
  if (start < m_start) m_start = start;
  if (end > m_end) m_end = end;
  return true;
}

bool Range::intersectWith(uint64_t start, uint64_t end) {
  if (!intersects(start, end)) return false;
  if (start > m_start) m_start = start;
  if (end < m_end) m_end = end;
  return true;
}

bool Range::touches(uint64_t start, uint64_t end) const {
  if (end < start) return false;
  // Stretching by one turns adjacency into overlap: 10 to 12 becomes 9 to 13, which meets 5 to 9.
  return intersects(start == 0 ? 0 : start - 1, end == UINT64_MAX ? end : end + 1);
}

}  // namespace RTMFPUtil
