// The string intern table: slot search with the growth rule, insertion,
// rebuilding and the before-sweep purge.
#include "vm/core/StringInternTable.h"

#include "gc/GC.h"
#include "gc/WriteBarrier.h"
#include "vm/core/InternSlots.h"

namespace velmora {

namespace {

// The start of a text's probe sequence.
uint32_t startIndex(uint32_t hash) { return hash & 0x7fffffffu; }

}  // namespace

void StringInternTable::create(uint32_t size) {
  m_slots = allocInternSlots(size);
  m_size = size;
  m_count = 0;
  m_deleted = 0;
}

void StringInternTable::abandon() {
  freeInternSlots(m_slots);
  m_slots = nullptr;
}

void StringInternTable::destroy() {
  if (!m_slots) return;
  for (uint32_t i = m_size; i-- > 0;) {
    if (m_slots[i] > kDeleted) gc::rcDecrement(reinterpret_cast<void*>(m_slots[i]));
    m_slots[i] = 0;
  }
  freeInternSlots(m_slots);
  m_slots = nullptr;
  m_size = m_count = m_deleted = 0;
}

void StringInternTable::growIfNeeded() {
  if (uint64_t{4} * m_size >= uint64_t{5} * (m_count + m_deleted) + 5) return;
  rebuild(m_size < uint64_t{2} * m_count ? 2 * m_size : m_size);
}

void StringInternTable::rebuild(uint32_t newSize) {
  uintptr_t* slots = allocInternSlots(newSize);
  for (uint32_t i = 0; i < m_size; ++i) {
    const uintptr_t word = m_slots[i];
    if (word <= kDeleted) continue;
    const uint32_t at = probeInternSlots(slots, newSize,
                                         startIndex(reinterpret_cast<String*>(word)->hashCode()),
                                         [](uint32_t, uintptr_t w) { return w == 0; });
    slots[at] = word;  // the entry's count moves with it
  }
  freeInternSlots(m_slots);
  m_slots = slots;
  m_size = newSize;
  m_deleted = 0;
}

template <class Equal>
uint32_t StringInternTable::probe(uint32_t hash, int32_t length, Equal equal) {
  growIfNeeded();
  int64_t firstDeleted = -1;
  const uint32_t end = probeInternSlots(m_slots, m_size, startIndex(hash), [&](uint32_t index, uintptr_t word) {
    if (word == 0) return true;
    if (word == kDeleted) {
      if (firstDeleted < 0) firstDeleted = index;
      return false;
    }
    const auto* candidate = reinterpret_cast<const String*>(word);
    return candidate->length() == length && equal(candidate);
  });
  if (m_slots[end] == 0 && firstDeleted >= 0) return static_cast<uint32_t>(firstDeleted);
  return end;
}

uint32_t StringInternTable::findSlot(const String* string) {
  return probe(string->hashCode(), string->length(),
               [string](const String* candidate) { return candidate->equals(string); });
}

uint32_t StringInternTable::findSlotLatin1(const char* bytes, int32_t length) {
  return probe(String::hashUnits(reinterpret_cast<const uint8_t*>(bytes), length), length,
               [=](const String* candidate) { return candidate->equalsLatin1(bytes, length); });
}

uint32_t StringInternTable::findSlotUtf16(const char16_t* units, int32_t count) {
  return probe(String::hashUnits(units, count), count, [=](const String* candidate) {
    for (int32_t i = 0; i < count; ++i) {
      if (candidate->unitAt(i) != units[i]) return false;
    }
    return true;
  });
}

void StringInternTable::insert(uint32_t slot, String* string) {
  if (m_slots[slot] == kDeleted) --m_deleted;
  m_slots[slot] = reinterpret_cast<uintptr_t>(string);
  gc::rcIncrement(string);
  ++m_count;
  string->setInterned();
}

void StringInternTable::purgeUnmarked() {
  for (uint32_t i = 0; i < m_size; ++i) {
    const uintptr_t word = m_slots[i];
    if (word <= kDeleted || gc::GC::isMarked(reinterpret_cast<void*>(word))) continue;
    gc::rcDecrement(reinterpret_cast<void*>(word));
    m_slots[i] = kDeleted;
    ++m_deleted;
    --m_count;
  }
}

}  // namespace velmora
