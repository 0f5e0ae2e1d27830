// The slot arrays of the two intern tables and their shared probe sequence.
// An array is one C-library block: a word holding the slot count, then the
// slots. It is never scanned by the collector, which is what makes the
// tables hold their entries weakly.
//
// Invariant: the slot count is a power of two and the probe visits index,
// index + 7, + 8, + 9, ... (mod size); over 2 x size steps that sequence
// reaches every slot, so a probe ends whenever one empty slot exists.
#pragma once

#include <cstdint>

#include "gc/SystemMemory.h"

namespace velmora {

// Zeroed slots; a failed allocation asks the heap to release memory once and
// then takes the out-of-memory abort.
inline uintptr_t* allocInternSlots(uint32_t size) {
  auto* block = static_cast<uintptr_t*>(gc::systemNew((size_t(size) + 1) * sizeof(uintptr_t), gc::kSystemZero));
  block[0] = size;
  return block + 1;
}

inline void freeInternSlots(uintptr_t* slots) {
  if (slots) gc::systemDelete(slots - 1);
}

// Visits the probe sequence from start until stop(index, word) is true and
// returns that index.
template <class Stop>
uint32_t probeInternSlots(const uintptr_t* slots, uint32_t size, uint32_t start, Stop stop) {
  const uint32_t mask = size - 1;
  uint32_t index = start & mask;
  for (uint32_t step = 7;; index = (index + step++) & mask) {
    if (stop(index, slots[index])) return index;
  }
}

}  // namespace velmora
