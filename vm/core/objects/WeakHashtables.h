// Heap hashtables that hold their keys (WeakKeyHashtable: dictionaries with
// weak keys) or their values (WeakValueHashtable: caches) weakly.
//
// Invariant: in these tables the weak form of an atom is the address of its
// object's GCWeakRef with tag 7. Every object, string, namespace or boxed
// double atom (tags 0, 1, 2, 3 and 7, pointer not 0) is stored in that
// form, so in the weak column of such a table every tag 7 word is a weak
// reference, never a boxed double: readers tell them apart by the table's
// kind, never by the tag alone. Undefined, booleans, integers and nulls are
// stored as they are. Pairs whose referent was collected are purged only
// when the table is about to grow.
#pragma once

#include "vm/core/objects/AtomHashtable.h"

namespace velmora {

// The weak form of an atom (see above); other atoms unchanged. May allocate
// the referent's weak reference.
Atom weakAtomForm(Atom atom);
// The atom a weak form stands for: the referent's own atom (its asAtom) for
// a counted object, the double atom of a boxed double cell; undefined once
// the referent was collected.
Atom weakAtomReferent(Atom weakForm);

class WeakKeyHashtable : public HeapHashtable {
 public:
  using HeapHashtable::HeapHashtable;

  // When growth is due, first purges the pairs whose key was collected.
  bool add(Atom key, Atom value) override;
  Atom get(Atom key) override { return HeapHashtable::get(weakAtomForm(key)); }
  Atom remove(Atom key) override { return HeapHashtable::remove(weakAtomForm(key)); }
  bool contains(Atom key) override { return HeapHashtable::contains(weakAtomForm(key)); }
  bool hasWeakKeys() const override { return true; }
};

class WeakValueHashtable : public HeapHashtable {
 public:
  using HeapHashtable::HeapHashtable;

  // When growth is due, first purges the pairs whose value was collected.
  bool add(Atom key, Atom value) override;
  // A value whose referent was collected removes its key and gives
  // undefined; a live one gives the referent's atom.
  Atom get(Atom key) override;
  Atom remove(Atom key) override { return weakAtomReferent(HeapHashtable::remove(key)); }
  bool hasWeakValues() const override { return true; }
};

}  // namespace velmora
