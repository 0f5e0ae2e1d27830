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

// The same search over count records in memory, stride bytes apart, each a
// big-endian 16-bit start and, endAt bytes after it, a 16-bit end (endAt 0:
// one key a record). It visits the records the reading search would, so
// over the same bytes it answers the same; callers use it once every record
// lies inside the bytes a reader holds.
inline int32_t FCM_SearchHeld16(const uint8_t* records, int32_t count, uint32_t stride, uint32_t endAt,
                                uint32_t key) {
  const auto at = [records](size_t offset) { return uint32_t(records[offset]) << 8 | records[offset + 1]; };
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const size_t record = size_t(mid) * stride;
    if (at(record + endAt) < key) {
      lo = mid + 1;
    } else if (at(record) > key) {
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
