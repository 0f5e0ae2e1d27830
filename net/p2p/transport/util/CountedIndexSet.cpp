// The counted set's splitting additions and the coverage walk.
#include "net/p2p/transport/util/CountedIndexSet.h"

#include <algorithm>

namespace RTMFPUtil {

namespace {

void appendCounted(List* output, uint64_t start, uint64_t end, int32_t count) {
  auto* range = new CountedRange(start, end, count);
  output->append(range);
  range->release();
}

bool addCountedOfRange(uint64_t start, uint64_t end, void* context) {
  static_cast<CountedIndexSet*>(context)->addCountedRange(start, end);
  return true;
}

}  // namespace

void CountedIndexSet::insertCounted(uint64_t start, uint64_t end, int32_t count, int32_t where, bool after) {
  auto* range = new CountedRange(start, end, count);
  m_ranges.insert(range, where, after);
  range->release();
}

void CountedIndexSet::addCountedRange(uint64_t start, uint64_t end) {
  if (end < start) return;
  int32_t i = m_ranges.next(0);
  while (i > 0 && rangeAt(i)->end() < start) i = m_ranges.next(i);
  for (; i > 0; i = m_ranges.next(i)) {
    CountedRange* range = rangeAt(i);
    if (range->start() > end) {
      insertCounted(start, end, 1, i, false);
      return;
    }
    if (start < range->start()) {
      insertCounted(start, range->start() - 1, 1, i, false);
    } else if (start > range->start()) {
      insertCounted(range->start(), start - 1, range->count(), i, false);
      range->setStart(start);
    }
    range->incrementCount();
    if (end < range->end()) {
      insertCounted(end + 1, range->end(), range->count() - 1, i, true);
      range->setEnd(end);
      return;
    }
    // The range ended at or before end: what is left starts after it.
    if (range->end() == UINT64_MAX || range->end() == end) return;
    start = range->end() + 1;
  }
  insertCounted(start, end, 1, 0, false);
}

void CountedIndexSet::addCountedIndexSet(const IndexSet* set) {
  if (set) set->forEachRange(addCountedOfRange, this);
}

void CountedIndexSet::countsForIndexSet(const IndexSet* set, List* output) const {
  if (!set || !output) return;
  List snapshot(retainObject, releaseObject);
  set->forEachRange(
      [](uint64_t start, uint64_t end, void* context) {
        appendCounted(static_cast<List*>(context), start, end, 0);
        return true;
      },
      &snapshot);
  int32_t cursor = m_ranges.next(0);
  for (int32_t s = snapshot.next(0); s > 0; s = snapshot.next(s)) {
    const auto* wanted = static_cast<const Range*>(snapshot.objectAt(s));
    uint64_t start = wanted->start();
    const uint64_t end = wanted->end();
    while (cursor > 0 && rangeAt(cursor)->end() < start) cursor = m_ranges.next(cursor);
    bool covered = false;  // the rest of the range is done
    while (cursor > 0) {
      const CountedRange* counted = rangeAt(cursor);
      if (counted->start() > end) break;
      const uint64_t overlapStart = std::max(start, counted->start());
      const uint64_t overlapEnd = std::min(end, counted->end());
      if (start < overlapStart) appendCounted(output, start, overlapStart - 1, 0);
      appendCounted(output, overlapStart, overlapEnd, counted->count());
      if (overlapEnd == UINT64_MAX) return;
      if (overlapEnd == end) {
        covered = true;
        if (counted->end() == end) cursor = m_ranges.next(cursor);
        break;
      }
      start = overlapEnd + 1;
      cursor = m_ranges.next(cursor);
    }
    if (!covered) appendCounted(output, start, end, 0);
  }
}

}  // namespace RTMFPUtil
