// SpareInstances: the memory of a few instances that nothing referenced
// any longer, kept by their instance vtable for a class object that builds
// its next instance of that vtable there (ScriptObject::createSizedIn). The
// native event flows hand back an event that no listener kept
// (EventDispatcherObject::freeIfUnkept) and the event classes build their
// next event in its memory, so a flow whose event nobody keeps allocates
// nothing.
//
// Invariants: a kept instance was destroyed at once, so it holds no
// reference and keeps nothing alive; its memory is zeroed and not
// finalizable (collected with its top level, it is freed without a
// destructor), and it had no weak reference. A slot exists only for a
// vtable whose class asked for its spare (take), so nothing is kept that no
// class would use; once every slot is taken, the next vtable that asks
// takes the slot after the last one given over (its memory left to the
// collector). Nothing is kept or taken while the collector has a sampler:
// a spare would hide an allocation and a release from it.
#pragma once

#include <cstdint>
#include <cstring>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class VTable;

// Inline: each native event takes and keeps once. The slots are a
// collected block that marking scans, so kept memory stays allocated while
// its top level lives.
class SpareInstances {
 public:
  static constexpr uint32_t kSlots = 16;

  explicit SpareInstances(gc::GC* gc)
      : m_gc(gc),
        m_slots(static_cast<Slot*>(gc->alloc(kSlots * sizeof(Slot), gc::kGCContainsPointers | gc::kGCZero))) {
  }
  SpareInstances(const SpareInstances&) = delete;
  SpareInstances& operator=(const SpareInstances&) = delete;

  // The memory kept for the vtable, taken out of its slot for the caller to
  // build an instance of the vtable in, or null; the first call for a
  // vtable gives it a slot.
  void* take(VTable* ivtable) {
    if (m_gc->sampler()) return nullptr;
    Slot* slot = slotOf(ivtable);
    if (!slot) {
      makeSlot(ivtable);
      return nullptr;
    }
    void* memory = slot->memory;
    slot->memory = nullptr;
    return memory;
  }
  // Destroys an instance that nothing references (count word 1, neither
  // pinned nor sticky) and keeps its memory when its vtable has an empty
  // slot and it has no weak reference; false, with nothing done, when the
  // caller is to free it.
  bool keep(ScriptObject* spent) {
    if (m_gc->sampler() || gc::GC::hasWeakRef(spent)) return false;
    Slot* slot = slotOf(spent->vtable);
    if (!slot || slot->memory) return false;
    const uint32_t bytes = gc::GC::objectSize(spent);
    {
      const gc::GC::DestroyingConstructed constructed(m_gc, spent);
      spent->~ScriptObject();
    }
    gc::GC::unmarkFinalizable(spent);
    std::memset(static_cast<void*>(spent), 0, bytes);
    gc::GC::writeBarrier(m_gc, m_slots, &slot->memory, spent);
    return true;
  }

 private:
  struct Slot {
    VTable* vtable;  // null: unused, and so is every later slot
    void* memory;    // a destroyed instance's, or null
  };
  Slot* slotOf(const VTable* ivtable) const {
    for (uint32_t i = 0; i < kSlots && m_slots[i].vtable; ++i)
      if (m_slots[i].vtable == ivtable) return &m_slots[i];
    return nullptr;
  }
  void makeSlot(VTable* ivtable) {
    uint32_t i = 0;
    while (i < kSlots && m_slots[i].vtable) ++i;
    if (i == kSlots) {
      i = m_nextGivenOver;
      m_nextGivenOver = (i + 1) % kSlots;
      m_slots[i].memory = nullptr;
    }
    gc::GC::writeBarrier(m_gc, m_slots, &m_slots[i].vtable, ivtable);
  }

  gc::GC* m_gc;
  Slot* m_slots;  // kSlots entries
  uint32_t m_nextGivenOver = 0;
};

}  // namespace velmora
