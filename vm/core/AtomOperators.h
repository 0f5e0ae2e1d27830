// The operators that work on untyped values: abstract equality (==), strict
// equality (===), the relational comparison behind < and its relatives, the
// + operator, and the type test that `is`, `as`, coercion and catch
// matching use.
//
// Invariants: the integer fast paths convert and allocate nothing; integer
// addition checks the 29-bit atom range on the widened sum (never the signs
// of the tagged words, which are 64 bits wide here). Conversions of objects
// run script and let its exceptions pass.
#pragma once

#include <cstdint>

#include "vm/core/Atom.h"

namespace velmora {

class AvmCore;
class Traits;

// An XMLList compares with == by the list's own rule (listEquals).
// TODO(xml): the equality of XML and of QName objects joins == and ===;
// until then they compare as ordinary objects.

// Boolean atoms (kTrueAtom / kFalseAtom).
Atom atomEquals(AvmCore* core, Atom left, Atom right);
Atom atomStrictEquals(AvmCore* core, Atom left, Atom right);
// Whether left < right: kTrueAtom, kFalseAtom, or kUndefinedAtom when the
// operands are unordered (a NaN).
Atom atomCompareLess(AvmCore* core, Atom left, Atom right);
Atom atomAdd(AvmCore* core, Atom left, Atom right);
// Whether the value is of the type; a null traits is `*` and accepts all.
// Answers for interfaces are cached in the object's traits.
bool atomIsType(Atom atom, Traits* traits);

}  // namespace velmora
