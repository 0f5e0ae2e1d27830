// The write barriers: every store of a pointer into a collected object goes
// through one of these, and the counted forms also keep the reference counts
// of counted objects (RCObject).
//
// A slot is the address of one pointer-sized word inside a collected object
// (a small item, or the first page of a large object: the slot forms find
// the collector from the first word of the slot's page); a value is the
// word to store (a pointer, or an atom whose low 3 bits are its tag).
// Stores into further pages of a large object use the GC:: forms with an
// explicit container. The common path is one load of the marking flag; the
// count updates are a load, an add and a test of the low byte. While
// marking, the container's bits are tested inline; only a marked container
// (or a large one) leaves the inline path.
#pragma once

#include <cstdint>
#include <cstring>

#include "gc/collector/GCObject.h"

namespace gc {

// The counted object of a stored word: low 3 bits cleared, below 8 null.
inline RCObject* rcReferent(const void* value) {
  auto word = reinterpret_cast<uintptr_t>(value) & ~uintptr_t(7);
  return word < 8 ? nullptr : reinterpret_cast<RCObject*>(word);
}

// One more counted reference. The 254th makes the count sticky (never
// counted or reaped again); an object in the zero-count table leaves it.
// The common case (counted, 1 to 252 references, not in the table) is one
// test of the word and an add.
inline void rcIncrement(const void* value) {
  RCObject* object = rcReferent(value);
  if (!object) return;
  uint32_t* slot = RCObject::countWordOf(object);
  uint32_t word = *slot;
  if ((word & (kRCSticky | kRCInZCT)) == 0 && uint8_t(word - 1) < 0xFD) [[likely]] {
    *slot = word + 1;
    return;
  }
  if (word == 0 || (word & kRCSticky)) return;
  uint32_t next = word + 1;
  if ((word & kRCCountMask) == 0xFE) {
    next |= kRCSticky;
  } else if (word & kRCInZCT) {
    GC::gcOf(object)->zct().remove(object, word);
    next &= kRCLeaveMask;
  }
  *slot = next;
}

// One counted reference less; at zero the object enters the table. A word
// of 0 (not counted) has a low byte below 2 and is skipped with the
// objects that hold no counted reference.
inline void rcDecrement(const void* value) {
  RCObject* object = rcReferent(value);
  if (!object) return;
  uint32_t* slot = RCObject::countWordOf(object);
  uint32_t word = *slot;
  if ((word & kRCSticky) || uint8_t(word) < 2) return;
  *slot = word - 1;
  if ((word & kRCCountMask) == 2) GC::gcOf(object)->countFellToZero(object);
}

// The barrier of a slot form: while marking, a store into a marked
// container re-queues it.
// This and the plain barrier are always inline: each is a load, a test and
// a store, and a call of a library's own copy through the procedure table
// costs more than that.
[[gnu::always_inline]] inline void writeBarrierSlot(const void* slot) {
  GC* gc = GC::gcOf(slot);
  if (gc->marking()) [[unlikely]]
    gc->writeBarrierSlotMarking(slot);
}

// Plain barrier: the container is found from the slot; no counting.
[[gnu::always_inline]] inline void writeBarrier(void* slot, const void* value) {
  writeBarrierSlot(slot);
  std::memcpy(slot, &value, sizeof value);
}

// Counted barrier: decrements the value the slot held, stores, increments
// the new value.
inline void writeBarrierRC(void* slot, const void* value) {
  writeBarrierSlot(slot);
  const void* old;
  std::memcpy(&old, slot, sizeof old);
  rcDecrement(old);
  std::memcpy(slot, &value, sizeof value);
  rcIncrement(value);
}

// Counted barrier for a slot that held nothing counted: increments only.
// The counted store into a slot outside the collected heap (a root's own
// memory): counts only, since marking scans every root again when it
// finishes.
inline void rcSlotAssignPlain(void* slot, const void* value) {
  const void* old;
  std::memcpy(&old, slot, sizeof old);
  rcIncrement(value);
  rcDecrement(old);
  std::memcpy(slot, &value, sizeof value);
}

inline void writeBarrierRCInit(void* slot, const void* value) {
  writeBarrierSlot(slot);
  std::memcpy(slot, &value, sizeof value);
  rcIncrement(value);
}

// Decrements the object held in the slot and clears the slot.
inline void releaseRCPointer(void* slot) {
  const void* old;
  std::memcpy(&old, slot, sizeof old);
  rcDecrement(old);
  const void* null = nullptr;
  std::memcpy(slot, &null, sizeof null);
}

inline void GC::writeBarrier(GC* gc, const void* container, void* slot, const void* value) {
  gc->writeBarrierOn(container);
  std::memcpy(slot, &value, sizeof value);
}

inline void GC::writeBarrierRC(GC* gc, const void* container, void* slot, const void* value) {
  gc->writeBarrierOn(container);
  const void* old;
  std::memcpy(&old, slot, sizeof old);
  rcDecrement(old);
  std::memcpy(slot, &value, sizeof value);
  rcIncrement(value);
}

}  // namespace gc
