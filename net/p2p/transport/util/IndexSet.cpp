// The index set's merges, cuts and walks.
#include "net/p2p/transport/util/IndexSet.h"

namespace RTMFPUtil {

// Keeps sets of 64-bit indexes as sorted inclusive ranges in a linked list. Adding and removing a
// range do the merging and cutting, and the whole-set operations are built on those two, with
// complement and intersection going through a temporary set of gaps. Walks start from list index
// 0, whose neighbours are the first and last ranges, and end when a neighbour is no longer above
// 0.
void IndexSet::insertRange(uint64_t start, uint64_t end, int32_t where, bool after) {
  auto* range = new Range(start, end);
  m_ranges.insert(range, where, after);
  // The list took its own reference on insertion, so this drops the creator's; if the insertion
  // failed, it destroys the range.
  range->release();
}

uint64_t IndexSet::indexCount() const {
  uint64_t total = 0;
  for (int32_t i = m_ranges.next(0); i > 0; i = m_ranges.next(i)) {
    const uint64_t size = rangeAt(i)->end() - rangeAt(i)->start() + 1;
    // Only the range 0 to 2^64 - 1 wraps its size to 0, and it is then the only range.
    if (size == 0) return UINT64_MAX;  // 0 ... 2^64 - 1
    total += size;
  }
  return total;
}

bool IndexSet::containsIndex(uint64_t index) const {
  for (int32_t i = m_ranges.previous(0); i > 0; i = m_ranges.previous(i)) {
    const Range* range = rangeAt(i);
    if (range->containsIndex(index)) return true;
    // Lower ranges end lower still, so none of them can hold the index.
    if (range->end() < index) return false;
  }
  return false;
}

void IndexSet::addRange(uint64_t start, uint64_t end) {
  if (end < start) return;
  for (int32_t i = m_ranges.previous(0); i > 0; i = m_ranges.previous(i)) {
    Range* range = rangeAt(i);
    if (range->touches(start, end)) {
      range->unionWith(start, end);
      // Higher ranges were already found not to touch, so merging only runs downwards. With 1-3
      // and 7-9 listed, adding 4-6 first makes 7-9 into 4-9, then absorbs 1-3 to give 1-9.
      for (int32_t before = m_ranges.previous(i); before > 0 && range->touches(rangeAt(before));
           before = m_ranges.previous(i)) {
        range->unionWith(rangeAt(before));
        m_ranges.removeAt(before);
      }
      return;
    }
    if (range->end() < start) {
      insertRange(start, end, i, true);
      return;
    }
  }
  // The set is empty or every range lies above the new one, which goes to the front.
  insertRange(start, end, 0, true);
}

void IndexSet::removeRange(uint64_t start, uint64_t end) {
  if (end < start) return;
  for (int32_t i = m_ranges.next(0); i > 0;) {
    Range* range = rangeAt(i);
    if (range->start() > end) return;
    // Read before a removal: a removed entry has no neighbour to ask for, and the walk would stop
    // early.
    const int32_t next = m_ranges.next(i);
    if (!range->intersects(start, end)) {
      i = next;
      continue;
    }
    if (range->start() < start) {
      if (range->end() > end) {
        // The upper part is listed while the old end is still known: cutting 4-6 from 1-9 adds
        // 7-9, then shortens the original to 1-3. The comparisons above keep `end + 1` and `start
        // - 1` from wrapping.
        insertRange(end + 1, range->end(), i, true);
        range->setEnd(start - 1);
        return;
      }
      range->setEnd(start - 1);
    } else if (range->end() > end) {
      range->setStart(end + 1);
      return;
    } else {
      m_ranges.removeAt(i);
    }
    i = next;
  }
}

void IndexSet::addIndexSet(const IndexSet* other) {
  if (!other || other == this) return;
  for (int32_t i = other->m_ranges.next(0); i > 0; i = other->m_ranges.next(i)) {
    addRange(other->rangeAt(i)->start(), other->rangeAt(i)->end());
  }
}

void IndexSet::removeIndexSet(const IndexSet* other) {
  if (!other) return;
  if (other == this) {
    removeAll();
    return;
  }
  for (int32_t i = other->m_ranges.next(0); i > 0; i = other->m_ranges.next(i)) {
    removeRange(other->rangeAt(i)->start(), other->rangeAt(i)->end());
  }
}

void IndexSet::addGapsTo(IndexSet* gaps) const {
  uint64_t next = 0;
  for (int32_t i = m_ranges.next(0); i > 0; i = m_ranges.next(i)) {
    const Range* range = rangeAt(i);
    if (range->start() > next) gaps->addRange(next, range->start() - 1);
    // Nothing can follow the highest index, and adding 1 to it would wrap to 0.
    if (range->end() == UINT64_MAX) return;
    next = range->end() + 1;
  }
  gaps->addRange(next, UINT64_MAX);
}

void IndexSet::addComplementOf(const IndexSet* other) {
  if (!other) return;
  // The gaps are collected apart, so `other` may be this set, which then becomes full.
  IndexSet gaps;
  other->addGapsTo(&gaps);
  addIndexSet(&gaps);
}

void IndexSet::intersectWith(const IndexSet* other) {
  if (!other || other == this) return;
  IndexSet gaps;
  other->addGapsTo(&gaps);
  // Removing what the other set lacks leaves the common indexes. A null set changes nothing.
  removeIndexSet(&gaps);
}

void IndexSet::forEachRange(RangeFunction function, void* context) const {
  if (!function) return;
  for (int32_t i = m_ranges.next(0); i > 0; i = m_ranges.next(i)) {
    if (!function(rangeAt(i)->start(), rangeAt(i)->end(), context)) return;
  }
}

void IndexSet::forEachIndex(IndexFunction function, void* context) const {
  if (!function) return;
  for (int32_t i = m_ranges.next(0); i > 0; i = m_ranges.next(i)) {
    const uint64_t end = rangeAt(i)->end();
    // The end is tested after the call, not in the loop header, since `index <= end` would never
    // turn false for an end of 2^64 - 1.
    for (uint64_t index = rangeAt(i)->start();; ++index) {
      if (!function(index, context)) return;
      if (index == end) break;
    }
    if (end == UINT64_MAX) return;
  }
}

}  // namespace RTMFPUtil
