// The native argument area of this host: what a method's entry receives
// after the environment and the argument count. One slot per value, each
// slot pointer-sized (64 bits): the receiver, then each declared parameter
// in the native form of its type, then every extra argument as an atom.
// The entry adapters of compiled functions read the same slots (their call
// block is the environment's slot followed by this area).
//
// Invariant: every value takes exactly one slot, a Number too (its IEEE bit
// pattern), so slot i is value i whatever the types before it; int and
// uint are stored in the low 32 bits, pointers and atoms as the whole word.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace velmora {

using ArgumentSlot = uint64_t;

inline constexpr size_t kArgumentSlotBytes = sizeof(ArgumentSlot);
static_assert(kArgumentSlotBytes == sizeof(void*), "argument slots are pointer-sized");

// Areas up to this size live on the machine stack; larger ones in the
// collector's stack memory.
inline constexpr size_t kArgumentAreaStackBytes = 4000;

// Bytes of an area holding this many values (receiver included).
constexpr size_t argumentAreaBytes(uint32_t values) { return size_t(values) * kArgumentSlotBytes; }

// The slot forms of the native value kinds.
inline ArgumentSlot argumentSlotFromInt(int32_t value) { return ArgumentSlot(int64_t(value)); }
inline int32_t argumentSlotToInt(ArgumentSlot slot) { return int32_t(uint32_t(slot)); }
inline ArgumentSlot argumentSlotFromUint(uint32_t value) { return ArgumentSlot(value); }
inline uint32_t argumentSlotToUint(ArgumentSlot slot) { return uint32_t(slot); }
inline ArgumentSlot argumentSlotFromDouble(double value) { return std::bit_cast<ArgumentSlot>(value); }
inline double argumentSlotToDouble(ArgumentSlot slot) { return std::bit_cast<double>(slot); }
inline ArgumentSlot argumentSlotFromWord(uintptr_t word) { return ArgumentSlot(word); }
inline uintptr_t argumentSlotToWord(ArgumentSlot slot) { return uintptr_t(slot); }

}  // namespace velmora
