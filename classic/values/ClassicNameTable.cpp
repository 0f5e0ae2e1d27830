// The interned-name table (see the header): linear probing from a hash of
// the units, growth by doubling before the table is three quarters full.
#include "classic/values/ClassicNameTable.h"

#include "gc/heap/GCHeap.h"
#include "gc/barriers/WriteBarrier.h"

namespace classic {

namespace {

constexpr int64_t kInitialCapacity = 16;

StringRep16** newSlots(const void* owner, int64_t capacity) {
  if (capacity > INT32_MAX / static_cast<int64_t>(sizeof(StringRep16*))) gc::abortTooLargeAllocation();
  return static_cast<StringRep16**>(gc::GC::gcOf(owner)->alloc(
      static_cast<size_t>(capacity) * sizeof(StringRep16*), gc::kGCContainsPointers | gc::kGCZero));
}

// FNV-1a over the units up to the first 0, the end of every walk of the text.
uint64_t hashUnits(StringRep16* string) {
  const char16_t* units = string->buffer();
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int64_t i = 0; i < string->length() && units[i]; ++i) hash = (hash ^ units[i]) * 0x100000001b3ull;
  return hash;
}

}  // namespace

ClassicNameTable::ClassicNameTable() {
  gc::writeBarrier(&m_slots, newSlots(this, kInitialCapacity));
  m_capacity = kInitialCapacity;
}

ClassicNameTable::~ClassicNameTable() {
  // The slot array goes back to the collector with the table.
  m_slots = nullptr;
}

int64_t ClassicNameTable::probe(StringRep16* string) const {
  const uint64_t mask = static_cast<uint64_t>(m_capacity) - 1;
  for (uint64_t at = hashUnits(string) & mask;; at = (at + 1) & mask) {
    StringRep16* held = m_slots[at];
    if (!held || held == string || StringRep16::compare(held, string) == 0) return static_cast<int64_t>(at);
  }
}

// The slot array may be a large object: the barrier is given its container.
void ClassicNameTable::storeSlot(int64_t at, StringRep16* name) {
  gc::GC::writeBarrier(gc::GC::gcOf(this), m_slots, &m_slots[at], name);
}

StringRep16* ClassicNameTable::find(StringRep16* string) const { return m_slots[probe(string)]; }

void ClassicNameTable::grow() {
  StringRep16** old = m_slots;
  const int64_t oldCapacity = m_capacity;
  gc::writeBarrier(&m_slots, newSlots(this, oldCapacity * 2));
  m_capacity = oldCapacity * 2;
  for (int64_t i = 0; i < oldCapacity; ++i)
    if (old[i]) storeSlot(probe(old[i]), old[i]);
}

StringRep16* ClassicNameTable::intern(ClassicPlayerServices& player, StringRep16* string) {
  int64_t at = probe(string);
  if (m_slots[at]) return m_slots[at];
  if (4 * (m_count + 1) > 3 * m_capacity) {
    grow();
    at = probe(string);
  }
  storeSlot(at, string);
  ++m_count;
  string->makeLowercaseTwin(player);
  return string;
}

}  // namespace classic
