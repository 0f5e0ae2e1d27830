// The weak forms of atoms and the weak tables' operations.
//
// Invariant: a pair is purged (released and marked deleted) only when its
// weak column's reference reads null, and only just before growth.
#include "vm/core/objects/WeakHashtables.h"

#include "gc/roots/GCWeakRef.h"
#include "vm/core/values/VelmoraScriptableObject.h"

namespace velmora {

namespace {

bool hasWeakForm(Atom atom) {
  const uintptr_t tag = atomKind(atom);
  return (tag <= kNamespaceType || tag == kDoubleType) && atomPtr(atom) != nullptr;
}

gc::GCWeakRef* weakRefOf(Atom weakForm) { return static_cast<gc::GCWeakRef*>(atomPtr(weakForm)); }

enum class WeakColumn { kKey = 0, kValue = 1 };

// Releases and marks deleted every pair whose weak column lost its referent.
void purgeCollected(AtomHashtable& table, WeakColumn column) {
  for (uint32_t i = atomHashtableNextIndex(table, 0); i; i = atomHashtableNextIndex(table, i)) {
    const Atom word =
        column == WeakColumn::kKey ? atomHashtableKeyAt(table, i) : atomHashtableValueAt(table, i);
    if (atomKind(word) == kDoubleType && !weakRefOf(word)->get()) atomHashtableRemoveAt(table, i);
  }
}

}  // namespace

Atom weakAtomForm(Atom atom) {
  if (!hasWeakForm(atom)) return atom;
  return reinterpret_cast<Atom>(gc::GC::getWeakRef(atomPtr(atom))) | kDoubleType;
}

Atom weakAtomReferent(Atom weakForm) {
  if (atomKind(weakForm) != kDoubleType) return weakForm;
  gc::GCWeakRef* ref = weakRefOf(weakForm);
  void* referent = ref->get();
  if (!referent) return kUndefinedAtom;
  // Boxed double cells are the one uncounted kind that gets a weak form.
  gc::RCObject* counted = gc::GC::gcOf(ref)->countedObjectAt(referent);
  if (!counted) return reinterpret_cast<Atom>(referent) | kDoubleType;
  if (auto* object = dynamic_cast<VelmoraScriptableObject*>(counted)) return object->asAtom();
  return reinterpret_cast<Atom>(referent);
}

bool WeakKeyHashtable::add(Atom key, Atom value) {
  if (atomHashtableGrowthDue(m_table)) purgeCollected(m_table, WeakColumn::kKey);
  if (!atomHashtableMakeRoom(m_table)) return false;
  atomHashtableAdd(m_table, weakAtomForm(key), value);
  return true;
}

bool WeakValueHashtable::add(Atom key, Atom value) {
  if (atomHashtableGrowthDue(m_table)) purgeCollected(m_table, WeakColumn::kValue);
  if (!atomHashtableMakeRoom(m_table)) return false;
  atomHashtableAdd(m_table, key, weakAtomForm(value));
  return true;
}

Atom WeakValueHashtable::get(Atom key) {
  const Atom stored = HeapHashtable::get(key);
  const Atom referent = weakAtomReferent(stored);
  if (referent == kUndefinedAtom && stored != kUndefinedAtom) atomHashtableRemove(m_table, key);
  return referent;
}

}  // namespace velmora
