// The atom: the virtual machine's pointer-sized value word. The low 3 bits
// are the tag, the bits above the payload (a pointer of an 8-aligned
// collected object, a 29-bit integer, a boolean).
//
// Invariant: every null has a value below 4 (its tag with a zero pointer);
// undefined is exactly 4. The conversions between atoms and native values
// build on these tags.
#pragma once

#include <cstdint>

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
constexpr Atom kUndefinedAtom = 4;

constexpr uintptr_t atomKind(Atom atom) { return atom & kAtomTagMask; }

}  // namespace velmora
