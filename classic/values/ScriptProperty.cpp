// Property records, the variable index and the record iterator (see the
// header): names compare by pointer, ignoring case by canonical pointer.
#include "classic/values/ScriptProperty.h"

#include <algorithm>

#include "classic/values/ScriptNameHashTable.h"
#include "classic/values/ScriptObject.h"

#include "base/Check.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"

namespace classic {

// Keeps variable records and finds them by name through an open-addressed index table. A record
// packs its interned name and two attribute bits into one word; once it needs other attributes or
// status bits, that word points to an extension that takes over the name, so readers go through
// nameString and flags. The table stores record positions, not names, so its methods need the
// current record array. Clearing a record does not touch the index, and the iterator skips cleared
// records.
StringRep16* ScriptProperty::nameString() const {
  if (ScriptPropertyExtension* ext = extension()) return ext->name;
  return reinterpret_cast<StringRep16*>(name & ~kFlagBits);
}

void ScriptProperty::nameAtom(ScriptAtom& out) const {
  StringRep16* s = nameString();
  out.m_data = s ? ScriptAtom::taggedWord(s, kAtomName) : kAtomUndefined;
}

uint32_t ScriptProperty::flags() const {
  uint32_t bits = static_cast<uint32_t>(name & kAttributeBits);
  if (ScriptPropertyExtension* ext = extension()) bits |= ext->attributes;
  return bits;
}

void ScriptProperty::clearFlags(uint32_t mask) {
  // Bit 0x4 is kReadOnly in a mask but kExtensionBit in the name word, so the mask is cut to the
  // low two bits: clearing 0x5 drops bit 0 here and 0x4 only in the extension.
  name &= ~(static_cast<uintptr_t>(mask) & kAttributeBits);
  if (ScriptPropertyExtension* ext = extension()) ext->attributes &= static_cast<uint16_t>(~mask);
}

uint8_t ScriptProperty::statusBits() const {
  ScriptPropertyExtension* ext = extension();
  return ext ? ext->status : 0;
}

void ScriptProperty::setName(const ScriptAtom& nameAtom) {
  name = reinterpret_cast<uintptr_t>(ScriptNameHashTable::nameOfAtom(nameAtom));
}

ScriptVarIndexNameHashTable::ScriptVarIndexNameHashTable(int64_t capacity) {
  int64_t c = 2;
  while (c < capacity) c *= 2;
  m_slots.assign(static_cast<size_t>(c), kEmpty);
}

int64_t ScriptVarIndexNameHashTable::probe(const ScriptProperty* records, const StringRep16* name,
                                           bool exact) const {
  // The walk starts from the canonical name, so spellings that differ only in case follow the same
  // slots and exact and caseless lookups can share one table.
  const StringRep16* canonical = canonicalName(name);
  bool caseless = !exact && canonical;
  for (NameProbe walk(canonical, capacity()); walk.more(); walk.advance()) {
    int32_t index = m_slots[walk.index];
    if (index == kEmpty) return walk.slot();
    if (index == kDeleted) continue;
    const StringRep16* key = records[index].nameString();
    if (key == name || (caseless && key && canonicalName(key) == canonical)) return walk.slot();
  }
  return -1;
}

bool ScriptVarIndexNameHashTable::lookupIndex(const ScriptProperty* records, const ScriptAtom& name,
                                              int32_t* index, bool exact) const {
  int64_t at = probe(records, ScriptNameHashTable::nameOfAtom(name), exact);
  if (at < 0 || m_slots[static_cast<size_t>(at)] < 0) return false;
  *index = m_slots[static_cast<size_t>(at)];
  return true;
}

bool ScriptVarIndexNameHashTable::removeIndex(const ScriptProperty* records, const ScriptAtom& name,
                                              bool exact) {
  int64_t at = probe(records, ScriptNameHashTable::nameOfAtom(name), exact);
  if (at < 0 || m_slots[static_cast<size_t>(at)] < 0) return false;
  // An empty mark here would end probe too early for names stored farther along the same walk.
  // m_used stays as it is, so deleted slots count towards the load until grow rebuilds the table.
  m_slots[static_cast<size_t>(at)] = kDeleted;
  ++m_deleted;
  return true;
}

void ScriptProperty::addFlags(uint32_t bits, const ScriptProperty* records) {
  gc::GC* gc = gc::GC::gcOf(records);
  gc->writeBarrierOn(records);
  name |= bits & kAttributeBits;
  const auto high = static_cast<uint16_t>(bits & ~kAttributeBits);
  if (!high) return;
  ScriptPropertyExtension* ext = ensureExtension(records);
  ext->attributes = static_cast<uint16_t>(ext->attributes | high);
}

ScriptPropertyExtension* ScriptProperty::ensureExtension(const ScriptProperty* records) {
  ScriptPropertyExtension* ext = extension();
  if (ext) return ext;
  gc::GC* gc = gc::GC::gcOf(records);
  // The allocation may start marking or run a step of it that marks the
  // array, so the barrier comes after it, just before the store.
  ext = new (gc) ScriptPropertyExtension();
  // nameString still reads the plain name word here; after the store below it would read the
  // extension's own field.
  gc::writeBarrier(&ext->name, nameString());
  gc->writeBarrierOn(records);
  name = reinterpret_cast<uintptr_t>(ext) | kExtensionBit | (name & kAttributeBits);
  return ext;
}

void ScriptProperty::setStatusBits(uint8_t bits, const ScriptProperty* records) {
  if (bits == statusBits()) return;
  ensureExtension(records)->status = bits;
}

void ScriptProperty::clear() {
  ScriptAtom::setUndefined(value);
  debugWords = 0;
  name = 0;
}

void ScriptVarIndexNameHashTable::insertIndex(const ScriptProperty* records, int32_t position) {
  // With 8 slots a sixth name still fits (5 * 6 = 30 < 32), while an insert at m_used 6 gives 35
  // and grows first.
  if (5 * (m_used + 1) >= 4 * capacity()) grow(records);
  // The probe is exact, so names that differ only in case get a slot each; the same name again
  // just overwrites its position.
  const int64_t at = probe(records, records[position].nameString(), true);
  PLUMO_CHECK(at >= 0);
  if (m_slots[size_t(at)] == kEmpty) ++m_used;
  m_slots[size_t(at)] = position;
}

void ScriptVarIndexNameHashTable::grow(const ScriptProperty* records) {
  std::vector<int32_t> old = std::move(m_slots);
  // Rehashing in place pays only when deleted slots leave the live ones
  // under half the table; otherwise the next few inserts would rehash
  // again, and filling a large array would cost O(n²).
  const auto live =
      size_t(std::count_if(old.begin(), old.end(), [](int32_t position) { return position >= 0; }));
  // At 16 slots, 6 live and 6 deleted entries keep the size (2 * 7 < 16), while 7 live and 5
  // deleted double it to 32.
  m_slots.assign(m_deleted > 4 && 2 * (live + 1) < old.size() ? old.size() : old.size() * 2, kEmpty);
  m_used = m_deleted = 0;
  for (int32_t position : old)
    if (position >= 0) insertIndex(records, position);
}

void ScriptVarIndexNameHashTable::clear() {
  std::fill(m_slots.begin(), m_slots.end(), kEmpty);
  m_used = 0;
}

void ScriptPropertyIterator::init(const ScriptObject* object, bool backward) {
  step = backward ? -1 : 1;
  if (!object) {
    position = end = -1;
    base = nullptr;
    return;
  }
  // Array and bounds are read once, so a walk does not follow the object to a record array it gets
  // later.
  base = object->m_records;
  position = backward ? object->m_recordCapacity - 1 : 0;
  end = backward ? -1 : object->m_recordCapacity;
}

ScriptProperty* ScriptPropertyIterator::next() {
  while (position != end) {
    ScriptProperty* record = &base[position];
    position += step;
    if (record->isLive()) return record;
  }
  return nullptr;
}

}  // namespace classic
