// The slot arrays of the two intern tables and their shared probe sequence.
// An array is one C-library block: a header slot whose word holds the slot
// count, then the slots. It is never scanned by the collector, which is what
// makes the tables hold their entries weakly. Each slot keeps its entry's
// hash beside the entry, so a probe rejects a candidate without reading it
// and a rebuild places every entry without reading any text.
//
// Invariant: the slot count is a power of two and the probe visits index,
// index + 7, + 8, + 9, ... (mod size); over 2 x size steps that sequence
// reaches every slot, so a probe ends whenever one empty slot exists.
#pragma once

#include <cstdint>

#include "gc/alloc/SystemMemory.h"

namespace velmora {

struct InternSlot {
  uintptr_t word;  // 0 empty, else the entry (or a table's own marker)
  uint32_t hash;   // the entry's hash; meaningless while the slot holds no entry
};

// Zeroed slots; a failed allocation asks the heap to release memory once and
// then takes the out-of-memory abort.
inline InternSlot* allocInternSlots(uint32_t size) {
  auto* block =
      static_cast<InternSlot*>(gc::systemNew((size_t(size) + 1) * sizeof(InternSlot), gc::kSystemZero));
  block[0].word = size;
  return block + 1;
}

inline void freeInternSlots(InternSlot* slots) {
  if (slots) gc::systemDelete(slots - 1);
}

// Visits the probe sequence from hash & (size - 1) until stop(index, slot)
// is true and returns that index.
template <class Stop>
inline uint32_t probeInternSlots(const InternSlot* slots, uint32_t size, uint32_t hash, Stop stop) {
  const uint32_t mask = size - 1;
  uint32_t index = hash & mask;
  for (uint32_t step = 7;; index = (index + step++) & mask) {
    if (stop(index, slots[index])) return index;
  }
}

// Moves every entry (a word above lastMarker) of one slot array into an
// empty one, each to the first empty slot of its probe sequence; the stored
// hashes place them, no entry is read. The first slot of an entry a few
// places ahead is fetched early: the new array is mostly empty, so that slot
// is usually where the entry goes.
inline void moveInternEntries(const InternSlot* from, uint32_t fromSize, InternSlot* to, uint32_t toSize,
                              uintptr_t lastMarker) {
  constexpr uint32_t kAhead = 8;
  const uint32_t mask = toSize - 1;
  for (uint32_t i = 0; i < fromSize; ++i) {
    if (i + kAhead < fromSize) __builtin_prefetch(&to[from[i + kAhead].hash & mask], 1);
    if (from[i].word <= lastMarker) continue;
    const uint32_t at =
        probeInternSlots(to, toSize, from[i].hash, [](uint32_t, const InternSlot& s) { return s.word == 0; });
    to[at] = from[i];
  }
}

}  // namespace velmora
