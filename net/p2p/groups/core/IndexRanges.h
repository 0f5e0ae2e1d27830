// The index-range form of object replication messages: a VLU start, then
// pairs of a VLU length and a VLU gap to the next start.
//
//   {1-5, 9, 20-21}  ->  1 4 2 0 9 1
//
// The encoder walks the ranges with prev = 0: VLU (start - prev), VLU (end -
// start), prev = end + 2. The decoder reads S; with nothing after it the
// single index S is meant; otherwise L gives S..S+L and a following G the
// next start S + L + 2 + G.
//
// Invariant: the decoder never reads past its bytes, and a start or length
// that would pass 2^64 - 1 ends the walk (what came before stands).
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/IndexSet.h"

namespace RTMFP {

// Appends the set's ranges; false leaves the buffer as it was.
bool appendIndexRanges(const RTMFPUtil::IndexSet& set, RTMFPUtil::Data* buffer);
// One range as an incremental change: VLU first and, when last is above
// first, VLU (last - first).
bool appendIndexRange(uint64_t first, uint64_t last, RTMFPUtil::Data* buffer);
// Adds the ranges read to the set; false when the bytes end inside a number
// or a range runs past 2^64 - 1.
bool readIndexRanges(const uint8_t* bytes, uint32_t length, RTMFPUtil::IndexSet* set);

}  // namespace RTMFP
