#include "binding/utils/DictionaryClasses.h"

#include <cstring>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/objects/WeakHashtables.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

DictionaryClass::DictionaryClass(VTable* cvtable) : PlayerClassClosure(cvtable) {
  // Subclasses linked later inherit the mark from this traits' vtable.
  instanceVTable()->traits->setFlag(Traits::kExternalTable);
}

ScriptObject* DictionaryClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<DictionaryObject>(ivtable, ivtable, prototype);
}

// ---- the table ----

HeapHashtable* DictionaryObject::table() const {
  const uint32_t offset = traits()->hashTableOffset();
  if (!offset) return nullptr;
  HeapHashtable* table;
  std::memcpy(&table, reinterpret_cast<const uint8_t*>(this) + offset, sizeof table);
  return table;
}

void DictionaryObject::init(AotBool weakKeys) {
  const uint32_t offset = traits()->hashTableOffset();
  if (!offset) return;
  gc::GC* collector = gc();
  HeapHashtable* table =
      weakKeys ? new (collector) WeakKeyHashtable(collector, 2) : new (collector) HeapHashtable(collector, 2);
  void* slot = reinterpret_cast<uint8_t*>(this) + offset;
  gc::GC::writeBarrier(collector, this, slot, table);
}

// ---- object keys by identity ----

Atom DictionaryObject::getAtomProperty(Atom key) {
  HeapHashtable* t = table();
  if (!t || !isObjectKey(key)) return PlayerScriptObject::getAtomProperty(key);
  return t->get(key);
}

void DictionaryObject::setAtomProperty(Atom key, Atom value) {
  HeapHashtable* t = table();
  if (!t || !isObjectKey(key)) return PlayerScriptObject::setAtomProperty(key, value);
  if (!t->add(key, value)) gc::abortTooLargeAllocation();
}

bool DictionaryObject::deleteAtomProperty(Atom key) {
  HeapHashtable* t = table();
  if (!t || !isObjectKey(key)) return PlayerScriptObject::deleteAtomProperty(key);
  t->remove(key);
  return true;
}

bool DictionaryObject::hasAtomProperty(Atom key) {
  HeapHashtable* t = table();
  if (!t || !isObjectKey(key)) return PlayerScriptObject::hasAtomProperty(key);
  return t->contains(key);
}

// ---- enumeration ----

int32_t DictionaryObject::nextNameIndex(int32_t index) {
  HeapHashtable* t = table();
  if (!t) return 0;
  AtomHashtable& pairs = t->table();
  for (uint32_t i = atomHashtableNextIndex(pairs, index > 0 ? uint32_t(index) : 0); i;
       i = atomHashtableNextIndex(pairs, i)) {
    if (!t->hasWeakKeys()) return int32_t(i);
    const Atom key = atomHashtableKeyAt(pairs, i);
    // A weak key whose object was collected: cleared here and skipped.
    if (weakAtomReferent(key) == kUndefinedAtom && key != kUndefinedAtom) {
      atomHashtableRemoveAt(pairs, i);
      continue;
    }
    return int32_t(i);
  }
  return 0;
}

Atom DictionaryObject::nextName(int32_t index) {
  const Atom name = PlayerScriptObject::nextName(index);
  HeapHashtable* t = table();
  if (!t || !t->hasWeakKeys()) return name;
  return weakAtomReferent(name);
}

}  // namespace velmora
