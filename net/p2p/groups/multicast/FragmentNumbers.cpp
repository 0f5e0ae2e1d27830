// Wrap-order reads and cuts of fragment-number sets.
#include "net/p2p/groups/multicast/FragmentNumbers.h"

#include <vector>

namespace RTMFP {

namespace {

struct FragmentRange {
  uint64_t start;
  uint64_t end;
};

std::vector<FragmentRange> rangesOf(const RTMFPUtil::IndexSet& set) {
  std::vector<FragmentRange> ranges;
  set.forEachRange(
      [](uint64_t start, uint64_t end, void* context) {
        static_cast<std::vector<FragmentRange>*>(context)->push_back({start, end});
        return true;
      },
      &ranges);
  return ranges;
}

// The position of the range the widest gap follows (the set's last range in
// wrap order).
size_t lastRangeInWrapOrder(const std::vector<FragmentRange>& ranges) {
  size_t best = ranges.size() - 1;
  // Unsigned arithmetic gives the gap across the wrap. For the ranges 0 to 2 and 2^64 - 4 to 2^64
  // - 1 it is 0, so the gap between them wins and the last range is the one ending at 2. The list
  // must not be empty.
  uint64_t widest = ranges.front().start - ranges.back().end - 1;
  for (size_t i = 0; i + 1 < ranges.size(); ++i) {
    const uint64_t gap = ranges[i + 1].start - ranges[i].end - 1;
    if (gap > widest) {
      widest = gap;
      best = i;
    }
  }
  return best;
}

// Removes the numbers from first to last going forward, across the wrap.
void removeCircular(RTMFPUtil::IndexSet* set, uint64_t first, uint64_t last) {
  if (first <= last) {
    set->removeRange(first, last);
    return;
  }
  set->removeRange(first, UINT64_MAX);
  set->removeRange(0, last);
}

}  // namespace

bool highestFragment(const RTMFPUtil::IndexSet& set, uint64_t* highest) {
  *highest = 0;
  if (set.isEmpty()) return false;
  const std::vector<FragmentRange> ranges = rangesOf(set);
  *highest = ranges[lastRangeInWrapOrder(ranges)].end;
  return true;
}

void removeFragmentsBefore(RTMFPUtil::IndexSet* set, uint64_t cursor) {
  constexpr uint64_t kHalf = uint64_t(1) << 63;
  // These are exactly the numbers fragmentBefore places before the cursor. Cursor 10 wraps the
  // start to 2^63 + 10, so the cut falls in two: from there to the top, and 0 to 9.
  removeCircular(set, cursor - kHalf, cursor - 1);
}

void keepFragments(RTMFPUtil::IndexSet* set, uint64_t first, uint64_t last) {
  // Without this return the cut would run from first to last and empty the set.
  if (last + 1 == first) return;  // the whole circle
  removeCircular(set, last + 1, first - 1);
}

void forEachFragmentDescending(const RTMFPUtil::IndexSet& set, FragmentFunction function, void* context) {
  if (set.isEmpty()) return;
  const std::vector<FragmentRange> ranges = rangesOf(set);
  const size_t last = lastRangeInWrapOrder(ranges);
  for (size_t step = 0; step < ranges.size(); ++step) {
    // Adding the size first keeps the subtraction from going below zero: three ranges with last at
    // 0 are taken as 0, 2, 1.
    const FragmentRange& range = ranges[(last + ranges.size() - step) % ranges.size()];
    // The end test sits in the body because a range may start at 0, where an index >= start
    // condition would never fail.
    for (uint64_t index = range.end;; --index) {
      if (!function(index, context)) return;
      if (index == range.start) break;
    }
  }
}

}  // namespace RTMFP
