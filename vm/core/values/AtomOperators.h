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

#include "vm/core/values/Atom.h"

namespace velmora {

class AvmCore;
class Traits;

// An XMLList compares with == by the list's own rule (listEquals). Two XML
// objects are == by the E4X rule (as strings when one is a text-like node
// and the other has simple content, else as trees) and === when they wrap
// the same node; an XML object of simple content is == to a value of
// another kind when their strings are. Two QNames are == when their URIs
// and local names are.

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
