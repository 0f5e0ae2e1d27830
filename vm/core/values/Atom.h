// The atom: the virtual machine's pointer-sized value word. The low 3 bits
// are the tag, the bits above the payload (a pointer of an 8-aligned
// collected object, a 29-bit integer, a boolean).
//
// Invariants: every null has a value below 4 (its tag with a zero pointer);
// undefined is exactly 4. Integer atoms hold -2^28 .. 2^28-1 and are
// sign-extended over the whole word (value * 8 + 6 as a signed word), so a
// signed comparison of two integer atoms orders their values. A slot in
// collected memory that holds an object, string or namespace atom with a
// non-zero pointer owns one reference count of it; double cells are never
// counted, only marked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gc/collector/GC.h"
#include "gc/barriers/WriteBarrier.h"

namespace velmora {

using Atom = uintptr_t;

enum AtomTag : uintptr_t {
  kObjectType = 1,
  kStringType = 2,
  kNamespaceType = 3,
  kSpecialType = 4,  // undefined
  kBooleanType = 5,
  kIntegerType = 6,
  kDoubleType = 7,
};

constexpr uintptr_t kAtomTagMask = 7;
constexpr Atom kNullObjectAtom = kObjectType;
constexpr Atom kNullStringAtom = kStringType;
constexpr Atom kNullNamespaceAtom = kNamespaceType;
constexpr Atom kUndefinedAtom = 4;
constexpr Atom kFalseAtom = 5;
constexpr Atom kTrueAtom = 13;

// The range of integer atoms.
constexpr int32_t kIntAtomMin = -(1 << 28);
constexpr int32_t kIntAtomMax = (1 << 28) - 1;

constexpr uintptr_t atomKind(Atom atom) { return atom & kAtomTagMask; }
constexpr bool atomIsNull(Atom atom) { return atom < 4; }
constexpr bool atomIsNullOrUndefined(Atom atom) { return atom <= kUndefinedAtom; }
constexpr bool atomIsUndefined(Atom atom) { return atom == kUndefinedAtom; }
constexpr bool atomIsObject(Atom atom) { return atomKind(atom) == kObjectType && atom >= 8; }
constexpr bool atomIsString(Atom atom) { return atomKind(atom) == kStringType && atom >= 8; }
constexpr bool atomIsNamespace(Atom atom) { return atomKind(atom) == kNamespaceType && atom >= 8; }
constexpr bool atomIsBoolean(Atom atom) { return atomKind(atom) == kBooleanType; }
constexpr bool atomIsInteger(Atom atom) { return atomKind(atom) == kIntegerType; }
constexpr bool atomIsDouble(Atom atom) { return atomKind(atom) == kDoubleType; }
constexpr bool atomIsNumber(Atom atom) { return atomIsInteger(atom) || atomIsDouble(atom); }
// An object, string or namespace atom with a pointer: the kinds a slot counts.
constexpr bool atomIsCounted(Atom atom) { return atomKind(atom) - 1 < 3 && atom >= 8; }

// The payload pointer (tag cleared).
inline void* atomPtr(Atom atom) { return reinterpret_cast<void*>(atom & ~kAtomTagMask); }

constexpr bool fitsIntAtom(int64_t value) { return value >= kIntAtomMin && value <= kIntAtomMax; }
// The integer atom of a value in [kIntAtomMin, kIntAtomMax].
constexpr Atom makeIntAtom(int32_t value) {
  return static_cast<Atom>(static_cast<intptr_t>(value) * 8) | kIntegerType;
}
// The payload of an integer or boolean atom (arithmetic shift right by 3).
constexpr int32_t atomIntValue(Atom atom) { return static_cast<int32_t>(static_cast<intptr_t>(atom) >> 3); }
constexpr Atom booleanAtom(bool value) { return value ? kTrueAtom : kFalseAtom; }

// The value of a double atom's cell.
inline double atomDoubleValue(Atom atom) {
  double value;
  std::memcpy(&value, atomPtr(atom), sizeof value);
  return value;
}

// ---- stores of atoms into collected memory ----

// Counts only the counted kinds; then the marking barrier on the container
// for the kinds that point into the heap (object, string, namespace, double).
inline void writeBarrierAtomInit(gc::GC* gc, const void* container, Atom* slot, Atom value) {
  if (atomIsCounted(value)) gc::rcIncrement(atomPtr(value));
  const uintptr_t tag = atomKind(value);
  if (tag != 0 && (tag <= kNamespaceType || tag == kDoubleType)) gc->writeBarrierOn(container);
  *slot = value;
}

// The store into an object allocated in this step, which nothing reaches
// (no marking has seen it): counts only. The store that makes the object
// reachable owes the marking barrier, and marking then scans it whole.
inline void atomInitFresh(Atom* slot, Atom value) {
  if (atomIsCounted(value)) gc::rcIncrement(atomPtr(value));
  *slot = value;
}

// Releases the old value's count first, then stores as writeBarrierAtomInit.
inline void writeBarrierAtom(gc::GC* gc, const void* container, Atom* slot, Atom value) {
  const Atom old = *slot;
  if (atomIsCounted(old)) gc::rcDecrement(atomPtr(old));
  writeBarrierAtomInit(gc, container, slot, value);
}

// Releases the count the slot holds and writes 0.
inline void releaseAtomSlot(Atom* slot) {
  if (atomIsCounted(*slot)) gc::rcDecrement(atomPtr(*slot));
  *slot = 0;
}

inline void releaseAtomSlots(Atom* slots, size_t count) {
  for (size_t i = 0; i < count; ++i) releaseAtomSlot(&slots[i]);
}

}  // namespace velmora
