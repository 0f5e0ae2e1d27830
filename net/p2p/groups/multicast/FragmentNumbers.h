// Fragment numbers of a multicast stream: 64-bit counters that wrap. Every
// order between two numbers is taken from their signed difference, so a
// stream that starts near the top of the range carries on through 0 with the
// same rules. Sets of numbers (what a member holds, what a neighbour holds)
// are index-range sets whose ranges may sit on both sides of the wrap; the
// helpers here read and cut them in wrap order.
//
// Invariant: two numbers compared here lie less than 2^63 apart (a window of
// a stream is a few thousand numbers); every comparison of fragment numbers
// in this folder goes through `fragmentBefore`.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/IndexSet.h"

namespace RTMFP {

// a comes before b.
constexpr bool fragmentBefore(uint64_t a, uint64_t b) { return int64_t(a - b) < 0; }
constexpr bool fragmentAtOrBefore(uint64_t a, uint64_t b) { return !fragmentBefore(b, a); }
constexpr uint64_t fragmentLater(uint64_t a, uint64_t b) { return fragmentBefore(a, b) ? b : a; }
// How far b lies after a (0 when it does not).
constexpr uint64_t fragmentDistance(uint64_t a, uint64_t b) { return fragmentBefore(a, b) ? b - a : 0; }

// The last number of the set in wrap order: the end of the range that the
// widest gap follows. 0 and false for an empty set.
bool highestFragment(const RTMFPUtil::IndexSet& set, uint64_t* highest);
// Removes every number before the cursor (the half of the circle behind it).
void removeFragmentsBefore(RTMFPUtil::IndexSet* set, uint64_t cursor);
// Removes every number at or before the limit.
inline void removeFragmentsThrough(RTMFPUtil::IndexSet* set, uint64_t limit) {
  removeFragmentsBefore(set, limit + 1);
}
// Keeps only the numbers in [first, last] (wrap order, first at or before last).
void keepFragments(RTMFPUtil::IndexSet* set, uint64_t first, uint64_t last);
// The numbers of the set from the highest back to the lowest, to the function
// until it answers false.
using FragmentFunction = bool (*)(uint64_t index, void* context);
void forEachFragmentDescending(const RTMFPUtil::IndexSet& set, FragmentFunction function, void* context);

}  // namespace RTMFP
