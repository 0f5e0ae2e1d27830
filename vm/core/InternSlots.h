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

#include "gc/SystemMemory.h"

namespace velmora {

struct InternSlot {
  uintptr_t word;  // 0 empty, else the entry (or a table's own marker)
  uint32_t hash;   // the entry's hash; meaningless while the slot holds no entry
};

// Zeroed slots; a failed allocation asks the heap to release memory once and
// then takes the out-of-memory abort.
inline InternSlot* allocInternSlots(uint32_t size) {
  auto* block = static_cast<InternSlot*>(gc::systemNew((size_t(size) + 1) * sizeof(InternSlot), gc::kSystemZero));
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

// Places an entry that the slots do not hold yet at the first empty slot of
// its probe sequence.
inline void placeInternEntry(InternSlot* slots, uint32_t size, const InternSlot& entry) {
  slots[probeInternSlots(slots, size, entry.hash, [](uint32_t, const InternSlot& s) { return s.word == 0; })] =
      entry;
}

}  // namespace velmora
