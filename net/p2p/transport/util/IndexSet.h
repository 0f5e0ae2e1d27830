// A set of unsigned 64-bit indexes kept as ranges: which packets, fragments
// or sequence numbers have been seen.
//
// Invariant: the ranges are ascending, disjoint and never touch (at least one
// index is missing between neighbours); every operation restores it by
// merging. Ranges are searched from the highest down, so adding at the top
// and removing from the bottom, the common cases, take constant steps. A
// range that cannot be listed for want of storage is simply not added.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Range.h"

namespace RTMFPUtil {

class IndexSet : public Object {
 public:
  using RangeFunction = bool (*)(uint64_t start, uint64_t end, void* context);
  using IndexFunction = bool (*)(uint64_t index, void* context);

  IndexSet() : m_ranges(retainObject, releaseObject) {}

  int32_t rangeCount() const { return m_ranges.count(); }
  bool isEmpty() const { return m_ranges.count() == 0; }
  Range* firstRange() const { return static_cast<Range*>(m_ranges.firstObject()); }
  Range* lastRange() const { return static_cast<Range*>(m_ranges.lastObject()); }
  uint64_t firstIndex() const { return isEmpty() ? 0 : firstRange()->start(); }
  uint64_t lastIndex() const { return isEmpty() ? 0 : lastRange()->end(); }
  // Modulo 2^64, except that the full set reports 2^64 - 1.
  uint64_t indexCount() const;
  bool containsIndex(uint64_t index) const;

  void addIndex(uint64_t index) { addRange(index, index); }
  void addRange(uint64_t start, uint64_t end);
  void removeIndex(uint64_t index) { removeRange(index, index); }
  void removeRange(uint64_t start, uint64_t end);
  void addIndexSet(const IndexSet* other);
  void removeIndexSet(const IndexSet* other);
  void removeAll() { m_ranges.removeAll(); }
  void addComplementOf(const IndexSet* other);
  // Keeps only what the other set holds.
  void intersectWith(const IndexSet* other);

  void forEachRange(RangeFunction function, void* context) const;
  void forEachIndex(IndexFunction function, void* context) const;

 private:
  Range* rangeAt(int32_t index) const { return static_cast<Range*>(m_ranges.objectAt(index)); }
  // Lists a new range beside the entry; the set's reference is the list's.
  void insertRange(uint64_t start, uint64_t end, int32_t where, bool after);
  // Every index from 0 to 2^64 - 1 that this set lacks, into another set.
  void addGapsTo(IndexSet* gaps) const;

  List m_ranges;
};

}  // namespace RTMFPUtil
