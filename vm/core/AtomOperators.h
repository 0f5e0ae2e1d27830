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
class ScriptObject;
class Traits;

// Operations of classes that live above this layer (XML, XMLList, QName).
// The class library installs them when it registers those classes; while a
// hook is null no object of that class can exist, and the operators fall
// back to identity.
struct AtomOperatorHooks {
  // The XMLList's own equality with any other value, as a boolean atom.
  Atom (*xmlListEquals)(AvmCore* core, ScriptObject* list, Atom other) = nullptr;
  // == of two XML objects (string comparison when one side is text-like
  // and the other has simple content, else deep node equality).
  bool (*xmlEquals)(AvmCore* core, ScriptObject* left, ScriptObject* right) = nullptr;
  // === of two XML objects: whether they wrap the same node.
  bool (*xmlSameNode)(ScriptObject* left, ScriptObject* right) = nullptr;
  bool (*xmlHasSimpleContent)(ScriptObject* xml) = nullptr;
  // == of two QName objects: identical URIs and local names.
  bool (*qnameEquals)(ScriptObject* left, ScriptObject* right) = nullptr;
  // A new XMLList of left's class environment holding left's items, then
  // right's, as an object atom.
  Atom (*xmlConcat)(AvmCore* core, ScriptObject* left, ScriptObject* right) = nullptr;
};

// The process's hooks (set once, on the script thread, before any use).
AtomOperatorHooks& atomOperatorHooks();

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
