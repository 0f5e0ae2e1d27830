// The index-range codec of object replication.
#include "net/p2p/groups/core/IndexRanges.h"

#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

// Turns sets of indexes into compact VLU runs and back, each start counted from two past the
// previous end. That offset relies on ranges coming in ascending order with at least one index
// between them: {3-4, 6} gives 3 1 0 0, the third number being 6 - (4 + 2). The set writer always
// writes a length, while the single-range writer drops it for one index, so the reader takes both
// forms.
bool appendIndexRanges(const RTMFPUtil::IndexSet& set, RTMFPUtil::Data* buffer) {
  if (!buffer) return false;
  struct Walk {
    RTMFPUtil::Data* buffer;
    uint64_t previous;
    bool written;
  } walk{buffer, 0, true};
  const uint32_t start = buffer->length();
  set.forEachRange(
      [](uint64_t first, uint64_t last, void* context) {
        auto* w = static_cast<Walk*>(context);
        w->written = RTMFPUtil::vluAppend(first - w->previous, w->buffer) &&
                     RTMFPUtil::vluAppend(last - first, w->buffer);
        w->previous = last + 2;
        return w->written;
      },
      &walk);
  if (!walk.written) buffer->setLength(start);
  return walk.written;
}

bool appendIndexRange(uint64_t first, uint64_t last, RTMFPUtil::Data* buffer) {
  if (!buffer) return false;
  const uint32_t start = buffer->length();
  const bool written =
      RTMFPUtil::vluAppend(first, buffer) && (last <= first || RTMFPUtil::vluAppend(last - first, buffer));
  if (!written) buffer->setLength(start);
  return written;
}

bool readIndexRanges(const uint8_t* bytes, uint32_t length, RTMFPUtil::IndexSet* set) {
  if (!set || (!bytes && length)) return false;
  const uint8_t* at = bytes;
  const uint8_t* end = bytes + length;
  uint64_t start = 0;
  int used = RTMFPUtil::vluDecode(at, &start, end);
  if (!used) return length == 0;
  at += used;
  for (;;) {
    uint64_t span = 0;
    if (at == end) {
      set->addIndex(start);
      return true;
    }
    used = RTMFPUtil::vluDecode(at, &span, end);
    if (!used || span > UINT64_MAX - start) return false;
    at += used;
    const uint64_t last = start + span;
    set->addRange(start, last);
    if (at == end) return true;
    uint64_t gap = 0;
    used = RTMFPUtil::vluDecode(at, &gap, end);
    // `last` is tested first, so that UINT64_MAX - 2 - last cannot wrap. Ranges already added stay
    // in the set when this fails.
    if (!used || last > UINT64_MAX - 2 || gap > UINT64_MAX - 2 - last) return false;
    at += used;
    start = last + 2 + gap;
  }
}

}  // namespace RTMFP
