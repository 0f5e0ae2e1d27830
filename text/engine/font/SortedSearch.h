// The binary search every sorted font array uses: 'cmap' segments and
// groups, 'kern' pairs, 'VORG' records and 'hdmx' sizes.
//
// Invariant: the search reads only through its callbacks (which read through
// bounds-checked readers) and stops as soon as the status word is set, so a
// lying count costs at most one failed read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/engine/core/Status.h"

namespace cts {

// Searches the entries [lo, hi], sorted ascending, for one that holds key:
// entry i covers [start(i), end(i)]. Answers its index, or -1.
template <typename Start, typename End>
int32_t FCM_SearchSorted(Status& status, int32_t lo, int32_t hi, uint32_t key, Start start, End end) {
  while (lo <= hi && status == 0) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (end(mid) < key) {
      lo = mid + 1;
    } else if (start(mid) > key) {
      hi = mid - 1;
    } else {
      return status == 0 ? mid : -1;
    }
  }
  return -1;
}

// The same over entries holding one key each.
template <typename Key>
int32_t FCM_SearchSorted(Status& status, int32_t lo, int32_t hi, uint32_t key, Key keyOf) {
  return FCM_SearchSorted(status, lo, hi, key, keyOf, keyOf);
}

// The same search over entries lo .. hi in memory, stride bytes apart: a
// big-endian 16-bit start at starts and end at ends. It visits the entries
// the reading search would, so over the same bytes it answers the same;
// callers use it once every entry lies inside the bytes a reader holds.
inline int32_t FCM_SearchHeld16(const uint8_t* starts, const uint8_t* ends, uint32_t stride, int32_t lo,
                                int32_t hi, uint32_t key) {
  const auto at = [stride](const uint8_t* base, int32_t k) {
    const uint8_t* p = base + size_t(k) * stride;
    return uint32_t(p[0]) << 8 | p[1];
  };
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (at(ends, mid) < key) {
      lo = mid + 1;
    } else if (at(starts, mid) > key) {
      hi = mid - 1;
    } else {
      return mid;
    }
  }
  return -1;
}

// The last index a 32-bit count allows a signed search to reach.
constexpr int32_t FCM_LastIndex(uint32_t count) {
  return count > uint32_t(INT32_MAX) ? INT32_MAX - 1 : int32_t(count) - 1;
}

}  // namespace cts
