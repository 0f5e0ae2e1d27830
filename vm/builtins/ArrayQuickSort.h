// The quicksort behind Array's sort and sortOn, over any sequence that can
// compare and exchange two of its entries, and the numeric order it sorts
// numbers by. Scripts see the order this quicksort leaves equal keys in, so
// every sort that must give that order runs exactly this code: the sorter's
// positions and the number keys of NumberKeySort alike.
//
// Invariant: the quicksort's pending ranges live in a fixed array because
// the larger part of every partition is the one that waits, so no more than
// log2 of the element count ever wait at once (28 for the longest sortable
// array), and nothing recurses. Its decisions depend only on the results of
// compare, so two sequences whose comparisons agree end in the same
// arrangement.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/Check.h"

namespace velmora {

inline int32_t sortSignOf(double x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

// The numeric order: NaN values (and the difference of equal infinities)
// sort after every number; two NaN values are equal.
inline int32_t compareNumbers(double lhs, double rhs) {
  const double x = lhs - rhs;
  if (std::isnan(x)) {
    if (!std::isnan(rhs)) return 1;
    return std::isnan(lhs) ? 0 : -1;
  }
  return sortSignOf(x);
}

namespace sortdetail {

constexpr uint32_t kPendingRanges = 33;
// The quicksort's fallback: sorts of more than kShortSortLimit positions
// whose comparisons pass kWorkFactor * n * log2 n heap-sort what is left.
constexpr uint32_t kShortSortLimit = 4096;
constexpr uint64_t kWorkFactor = 8;

// A max-heap over positions first .. first + n - 1, by the same comparator.
template <class Compare, class Swap>
void heapSortRange(uint32_t first, uint32_t n, Compare& compare, Swap& swap) {
  auto siftDown = [&](uint32_t root, uint32_t end) {
    for (uint32_t child; (child = 2 * root + 1) < end; root = child) {
      if (child + 1 < end && compare(first + child, first + child + 1) < 0) ++child;
      if (compare(first + root, first + child) >= 0) return;
      swap(first + root, first + child);
    }
  };
  for (uint32_t k = n / 2; k-- > 0;) siftDown(k, n);
  for (uint32_t end = n - 1; end > 0; --end) {
    swap(first, first + end);
    siftDown(0, end);
  }
}

}  // namespace sortdetail

// Orders positions [lo, hi]: compare(i, j) is negative, 0 or positive,
// swap(i, j) exchanges two entries.
template <class Compare, class Swap>
void arrayQuickSort(uint32_t lo, uint32_t hi, Compare compare, Swap swap) {
  using namespace sortdetail;
  if (lo >= hi) return;
  // The quicksort is quadratic on some orders: an organ pipe sends the
  // middle pivot to its worst case, and each partition of a run of keys
  // equal to the pivot takes only one end of it, so a large array of few
  // distinct keys costs about n^2 / keys comparisons. Once a sort of more
  // than kShortSortLimit positions has made more than kWorkFactor times
  // n log2 n comparisons, every range still unordered is heap-sorted, so no
  // input costs much more than that. Every other sort, and every sort of
  // up to kShortSortLimit positions, orders equal keys exactly as the plain
  // quicksort does, since scripts see that order.
  const uint32_t count = hi - lo + 1;
  const uint64_t budget = count > kShortSortLimit ? kWorkFactor * count * uint64_t(std::bit_width(count) - 1)
                                                  : std::numeric_limits<uint64_t>::max();
  uint64_t comparisons = 0;
  auto counted = [&](uint32_t i, uint32_t j) {
    ++comparisons;
    return compare(i, j);
  };
  struct Range {
    uint32_t lo, hi;
  };
  Range pending[kPendingRanges];
  uint32_t waiting = 0;
  auto push = [&](uint32_t from, uint32_t to) {
    PLUMO_CHECK(waiting < kPendingRanges);
    pending[waiting++] = {from, to};
  };
  for (;;) {
    // Modulo 2^32: a range with hi = lo - 1 has n = 0.
    const uint32_t n = hi - lo + 1;
    bool next = true;
    if (n == 2) {
      if (counted(lo, lo + 1) > 0) swap(lo, lo + 1);
    } else if (n == 3) {
      if (counted(lo, lo + 1) > 0) swap(lo, lo + 1);
      if (counted(lo + 1, lo + 2) > 0) {
        swap(lo + 1, lo + 2);
        if (counted(lo, lo + 1) > 0) swap(lo, lo + 1);
      }
    } else if (n >= 4 && comparisons > budget) {
      heapSortRange(lo, n, compare, swap);
    } else if (n >= 4) {
      // The middle entry is the pivot, parked at lo while the two scans
      // meet; entries left strictly between j and i equal the pivot.
      swap(lo, lo + (n >> 1));
      uint32_t i = lo;
      uint32_t j = hi + 1;
      for (;;) {
        do ++i;
        while (i <= hi && compare(i, lo) <= 0);
        do --j;
        while (j > lo && compare(j, lo) >= 0);
        if (j < i) break;
        swap(i, j);
      }
      // Every step of a scan compared, but for the one that left the range.
      comparisons += (i - lo) - (i > hi) + (hi + 1 - j) - (j == lo);
      swap(lo, j);
      // The smaller part goes on at once and the larger one waits.
      if ((j - 1 - lo) < (hi - i)) {
        if (i < hi) push(i, hi);
        if (lo + 1 < j) {
          hi = j - 1;
          next = false;
        }
      } else {
        if (lo + 1 < j) push(lo, j - 1);
        if (i < hi) {
          lo = i;
          next = false;
        }
      }
    }
    if (!next) continue;
    if (waiting == 0) return;
    --waiting;
    lo = pending[waiting].lo;
    hi = pending[waiting].hi;
  }
}

}  // namespace velmora
