// The slot layout of one traits list's new slots, shared by the run time
// (TraitsBindings) and the declaration compiler (tools/abcdecl), which
// writes the offsets into the generated headers that hand-written methods
// use. Header-only and standard C++ only, so the tool includes it without
// linking the virtual machine.
//
// Invariant: offsets are relative to the start of the new slots, which is a
// multiple of 8. Three regions in this order, each in trait order: the
// 32-bit scalars (int, uint, Boolean) at 4 bytes, then, from the next
// multiple of 8, the pointer and atom slots at 8 bytes, then the Numbers at
// 8 bytes. The area size is rounded up to a multiple of 8, so the next
// type's slots (or the dynamic table) start aligned again. A mismatch
// between the two users would make hand-written methods corrupt objects.
#pragma once

#include <cstdint>

namespace velmora {

enum class SlotGroup : uint8_t { kScalar32 = 0, kPointer = 1, kNumber = 2 };

constexpr uint32_t kSlotGroupCount = 3;
constexpr uint32_t kSlotAreaAlignment = 8;

constexpr uint32_t slotWidth(SlotGroup group) { return group == SlotGroup::kScalar32 ? 4 : 8; }
constexpr uint32_t alignSlotArea(uint32_t bytes) {
  return (bytes + kSlotAreaAlignment - 1) & ~(kSlotAreaAlignment - 1);
}

// Lays out count slots; groupOf(i) gives slot i's group (in trait order),
// place(i, offset) receives its offset. Returns the area size.
template <class GroupOf, class Place>
uint32_t layoutSlots(uint32_t count, GroupOf&& groupOf, Place&& place) {
  uint32_t offset = 0;
  for (uint32_t g = 0; g < kSlotGroupCount; ++g) {
    const auto group = static_cast<SlotGroup>(g);
    if (group != SlotGroup::kScalar32) offset = alignSlotArea(offset);
    for (uint32_t i = 0; i < count; ++i) {
      if (groupOf(i) != group) continue;
      place(i, offset);
      offset += slotWidth(group);
    }
  }
  return alignSlotArea(offset);
}

}  // namespace velmora
