// The binary search every sorted font array uses: 'cmap' segments and
// groups, 'kern' pairs, 'VORG' records and 'hdmx' sizes.
//
// Invariant: the search reads only through its callbacks (which read through
// bounds-checked readers) and stops as soon as the status word is set, so a
// lying count costs at most one failed read.
#pragma once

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

// The last index a 32-bit count allows a signed search to reach.
constexpr int32_t FCM_LastIndex(uint32_t count) {
  return count > uint32_t(INT32_MAX) ? INT32_MAX - 1 : int32_t(count) - 1;
}

}  // namespace cts
