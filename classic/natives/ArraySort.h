// The index sort of the classic Array natives: a quicksort whose pivot is
// the first element of each range (its partition decides where equal
// elements land, so scripts see the same order of ties on every player),
// run over an explicit stack of ranges with the smaller range first, so
// the native stack stays flat. A range nested deeper than 2·log2 n
// finishes with a stable merge sort: sorted, reversed and all-equal
// inputs cost O(n log n) instead of O(n²), distinct keys come out the
// same, and ties in such a range keep their order.
//
// Invariant: `compare(a, b)` is called only with two indexes of the span
// and answers negative, zero or positive (a before, with, after b); the
// span is a permutation of what it was on entry.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace classic {

// Stable merge sort of one range through a scratch buffer.
template <typename Compare>
void mergeSortIndexes(std::span<uint32_t> range, Compare& compare) {
  const size_t n = range.size();
  if (n < 2) return;
  std::vector<uint32_t> scratch(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n);
      const size_t hi = std::min(lo + 2 * width, n);
      size_t i = lo;
      size_t j = mid;
      size_t k = lo;
      while (i < mid && j < hi) scratch[k++] = compare(range[j], range[i]) < 0 ? range[j++] : range[i++];
      while (i < mid) scratch[k++] = range[i++];
      while (j < hi) scratch[k++] = range[j++];
    }
    std::copy(scratch.begin(), scratch.end(), range.begin());
  }
}

// The partition of [lo, hi] (inclusive) around its first element: the
// elements that compare below it move before it, the others after; the
// pivot's final place.
template <typename Compare>
size_t partitionIndexes(std::span<uint32_t> indexes, size_t lo, size_t hi, Compare& compare) {
  const uint32_t pivot = indexes[lo];
  size_t store = lo;
  for (size_t k = lo + 1; k <= hi; ++k)
    if (compare(indexes[k], pivot) < 0) std::swap(indexes[++store], indexes[k]);
  std::swap(indexes[lo], indexes[store]);
  return store;
}

template <typename Compare>
void sortIndexes(std::span<uint32_t> indexes, Compare compare) {
  const size_t n = indexes.size();
  if (n < 2) return;
  const uint32_t depthLimit = 2 * uint32_t(std::bit_width(n));
  struct Range {
    size_t lo, hi;  // inclusive
    uint32_t depth;
  };
  std::vector<Range> pending{{0, n - 1, 0}};
  while (!pending.empty()) {
    const Range r = pending.back();
    pending.pop_back();
    if (r.hi <= r.lo) continue;
    if (r.hi - r.lo == 1) {
      if (compare(indexes[r.lo], indexes[r.hi]) > 0) std::swap(indexes[r.lo], indexes[r.hi]);
      continue;
    }
    if (r.depth > depthLimit) {
      mergeSortIndexes(indexes.subspan(r.lo, r.hi - r.lo + 1), compare);
      continue;
    }
    const size_t p = partitionIndexes(indexes, r.lo, r.hi, compare);
    const size_t leftCount = p - r.lo;
    const size_t rightCount = r.hi - p;
    const Range left{r.lo, p - (leftCount ? 1 : 0), r.depth + 1};
    const Range right{p + 1, r.hi, r.depth + 1};
    // The larger range waits below the smaller one, so the stack holds at
    // most log2 n ranges.
    if (leftCount < rightCount) {
      if (rightCount > 1) pending.push_back(right);
      if (leftCount > 1) pending.push_back(left);
    } else {
      if (leftCount > 1) pending.push_back(left);
      if (rightCount > 1) pending.push_back(right);
    }
  }
}

}  // namespace classic
