// Counts per index, kept as counted ranges: how many times each index was
// added (how many neighbours of a group hold each fragment).
//
// Invariant: the counted ranges are ascending and never overlap; neighbours
// may touch (they then differ in count or were added apart). Every count is
// at least 1. A piece that cannot be listed for want of storage is dropped.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/IndexSet.h"

namespace RTMFPUtil {

class CountedIndexSet : public Object {
 public:
  CountedIndexSet() : m_ranges(retainObject, releaseObject) {}

  int32_t rangeCount() const { return m_ranges.count(); }
  // The counted ranges in order: walk with next(0) / next(index).
  const List& ranges() const { return m_ranges; }

  void clear() { m_ranges.removeAll(); }
  // Each index from start to end gains one count.
  void addCountedRange(uint64_t start, uint64_t end);
  void addCountedIndexSet(const IndexSet* set);
  // Appends to the list new counted ranges that cover exactly the set's
  // indexes, split where the counts change, with count 0 where none holds.
  void countsForIndexSet(const IndexSet* set, List* output) const;

 private:
  CountedRange* rangeAt(int32_t index) const { return static_cast<CountedRange*>(m_ranges.objectAt(index)); }
  void insertCounted(uint64_t start, uint64_t end, int32_t count, int32_t where, bool after);

  List m_ranges;
};

}  // namespace RTMFPUtil
