// The classic name tables (see the header): probing by the folded form's
// address with growing steps, growth that drops deleted slots, and the
// counted form's reference upkeep.
#include "classic/values/ScriptNameHashTable.h"

#include "gc/heap/GCHeap.h"
#include "gc/barriers/WriteBarrier.h"

namespace classic {

namespace {

constexpr uintptr_t kEmpty = 0;
constexpr uintptr_t kDeleted = 1;

const StringRep16* keyName(uintptr_t key) { return reinterpret_cast<const StringRep16*>(key); }

}  // namespace

ScriptNameHashTable::ScriptNameHashTable(int64_t capacity) {
  // Rounds up to a power of two because probes mask with capacity - 1: a request of 5 gives 8, and
  // 2 or less gives 2.
  int64_t c = 2;
  while (c < capacity) c *= 2;
  makeSlots(c);
}

ScriptNameHashTable::~ScriptNameHashTable() {
  // The slot array goes back to the collector with the table.
  m_slots = nullptr;
}

void ScriptNameHashTable::makeSlots(int64_t capacity) {
  if (capacity > INT32_MAX / static_cast<int64_t>(sizeof(Slot))) gc::abortTooLargeAllocation();
  // Zeroed keys equal kEmpty, so the new array is a valid empty table without a further pass.
  auto* slots = static_cast<Slot*>(gc::GC::gcOf(this)->alloc(static_cast<size_t>(capacity) * sizeof(Slot),
                                                             gc::kGCContainsPointers | gc::kGCZero));
  gc::writeBarrier(&m_slots, slots);
  m_capacity = capacity;
  m_used = 0;
}

int64_t ScriptNameHashTable::probe(const StringRep16* name, bool exact) const {
  // Without a string (a bare tag) only an exact key or an empty slot stops.
  const StringRep16* folded = canonicalName(name);
  // Spellings that differ by case can both be present when stored with exact set. They share one
  // walk, and a caseless probe answers with whichever comes first on it.
  bool caseless = !exact && folded;
  // From start 3 in 16 slots the walk visits 3, 10, 2, 11: steps of 7, 8 and 9, masked by 15.
  for (NameProbe walk(folded, m_capacity); walk.more(); walk.advance()) {
    uintptr_t key = m_slots[walk.index].key;
    if (key == kEmpty || key == reinterpret_cast<uintptr_t>(name)) return walk.slot();
    // kDeleted is ruled out before keyName, since 1 is no string to read.
    if (caseless && key != kDeleted && canonicalName(keyName(key)) == folded) return walk.slot();
  }
  return -1;
}

bool ScriptNameHashTable::lookup(const StringRep16* name, uintptr_t* value, bool exact) const {
  int64_t at = probe(name, exact);
  if (at < 0 || m_slots[at].key == kEmpty) return false;
  *value = m_slots[at].value;
  return true;
}

bool ScriptNameHashTable::find(const ScriptAtom& name, uintptr_t* value, bool exact) const {
  return lookup(nameOfAtom(name), value, exact);
}

void ScriptNameHashTable::store(int64_t index, uintptr_t key, uintptr_t value) {
  gc::GC* gc = gc::GC::gcOf(this);
  gc::GC::writeBarrier(gc, m_slots, &m_slots[index].key, reinterpret_cast<const void*>(key));
  gc::GC::writeBarrier(gc, m_slots, &m_slots[index].value, reinterpret_cast<const void*>(value));
}

void ScriptNameHashTable::grow() {
  Slot* old = m_slots;
  int64_t oldCapacity = m_capacity;
  // Sixteen slots with 5 deleted are rebuilt at 16; with 4 they become 32. makeSlots replaces
  // m_slots, so the old array and capacity are saved first.
  makeSlots(m_deleted > 4 ? oldCapacity : oldCapacity * 2);
  m_deleted = 0;
  for (int64_t i = 0; i < oldCapacity; ++i) {
    if (old[i].key <= kDeleted) continue;
    // Exact, so that spellings differing by case keep separate entries instead of merging.
    int64_t at = probe(keyName(old[i].key), true);
    PLUMO_CHECK(at >= 0);
    ++m_used;
    store(at, old[i].key, old[i].value);
  }
  gc::GC::freeObject(old);
}

bool ScriptNameHashTable::insert(StringRep16* name, uintptr_t value, bool exact) {
  // At capacity 16 a twelfth used slot is allowed (60 < 64) and the next insert grows (65 >= 64),
  // even for a name already present. Growth moves slots, so it comes before the probe.
  if (5 * (m_used + 1) >= 4 * m_capacity) grow();
  int64_t at = probe(name, exact);
  PLUMO_CHECK(at >= 0);  // growth keeps an empty slot
  if (m_slots[at].key == kEmpty) ++m_used;
  // A caseless match also takes the new spelling as its key; the folded form is the same, so the
  // slot stays on its walk.
  store(at, reinterpret_cast<uintptr_t>(name), value);
  return true;
}

bool ScriptNameHashTable::remove(const StringRep16* name, bool exact) {
  int64_t at = probe(name, exact);
  if (at < 0 || m_slots[at].key == kEmpty) return false;
  // m_used is not lowered: the slot still lengthens walks and counts towards growth.
  m_slots[at].key = kDeleted;
  m_slots[at].value = 0;
  ++m_deleted;
  return true;
}

void ScriptNameHashTable::clear() {
  for (int64_t i = 0; i < m_capacity; ++i) m_slots[i] = {kEmpty, 0};
  m_used = 0;
}

uintptr_t ScriptNameHashTable::nextValue(Iterator& iterator) {
  const ScriptNameHashTable* table = iterator.table;
  while (iterator.index < table->m_capacity) {
    const Slot& slot = table->m_slots[iterator.index++];
    if (slot.key > kDeleted) return slot.value;
  }
  return 0;
}

// The release has to happen here, because the base destructor drops the slot pointer.
RCObjectScriptNameHashTable::~RCObjectScriptNameHashTable() { clear(); }

bool RCObjectScriptNameHashTable::insert(StringRep16* name, gc::RCObject* value, bool exact) {
  remove(name, exact);
  gc::rcIncrement(value);
  return ScriptNameHashTable::insert(name, reinterpret_cast<uintptr_t>(value), exact);
}

bool RCObjectScriptNameHashTable::remove(const StringRep16* name, bool exact) {
  int64_t at = probe(name, exact);
  if (at < 0 || m_slots[at].key == kEmpty) return false;
  // The count is dropped first because the base remove zeroes the value.
  gc::rcDecrement(reinterpret_cast<const void*>(m_slots[at].value));
  return ScriptNameHashTable::remove(name, exact);
}

void RCObjectScriptNameHashTable::clear() {
  Iterator it{0, this};
  // The index ends the loop, not a 0 result, which a stored null value would give too.
  while (it.index < m_capacity)
    if (uintptr_t value = nextValue(it)) gc::rcDecrement(reinterpret_cast<const void*>(value));
  ScriptNameHashTable::clear();
}

}  // namespace classic
