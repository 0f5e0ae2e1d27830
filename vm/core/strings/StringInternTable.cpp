// The string intern table: slot search with the growth rule, insertion,
// rebuilding and the before-sweep purge.
#include "vm/core/strings/StringInternTable.h"

#include <cstring>

#include "gc/collector/GC.h"
#include "gc/barriers/WriteBarrier.h"

namespace velmora {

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
    if (m_slots[i].word > kDeleted) gc::rcDecrement(reinterpret_cast<void*>(m_slots[i].word));
    m_slots[i].word = 0;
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
  InternSlot* slots = allocInternSlots(newSize);
  moveInternEntries(m_slots, m_size, slots, newSize, kDeleted);  // the counts move with the entries
  freeInternSlots(m_slots);
  m_slots = slots;
  m_size = newSize;
  m_deleted = 0;
}

// A candidate is read only when its stored hash is the text's.
template <class Equal>
inline StringInternTable::Search StringInternTable::probe(uint32_t hash, Equal equal) {
  growIfNeeded();
  constexpr uint32_t kNone = UINT32_MAX;
  uint32_t firstDeleted = kNone;
  const uint32_t end = probeInternSlots(m_slots, m_size, hash, [&](uint32_t index, const InternSlot& slot) {
    if (slot.hash == hash && slot.word > kDeleted && equal(reinterpret_cast<const String*>(slot.word)))
      return true;
    if (slot.word == kDeleted && firstDeleted == kNone) firstDeleted = index;
    return slot.word == 0;
  });
  if (m_slots[end].word == 0 && firstDeleted != kNone) return {firstDeleted, hash};
  return {end, hash};
}

StringInternTable::Search StringInternTable::findSlot(const String* string) {
  return probe(string->hashCode(), [string](const String* candidate) { return candidate->equals(string); });
}

StringInternTable::Search StringInternTable::findSlotLatin1(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = checkedLength(text.size());
  return probe(String::hashUnits(bytes, length),
               [=](const String* candidate) { return candidate->equalsUnits(bytes, length); });
}

StringInternTable::Search StringInternTable::findSlotUtf16(std::u16string_view text) {
  const char16_t* units = text.data();
  const int32_t count = checkedLength(text.size());
  return probe(String::hashUnits(units, count),
               [=](const String* candidate) { return candidate->equalsUnits(units, count); });
}

void StringInternTable::insert(const Search& at, String* string) {
  InternSlot& slot = m_slots[at.slot];
  if (slot.word == kDeleted) --m_deleted;
  slot = {reinterpret_cast<uintptr_t>(string), at.hash};
  gc::rcIncrement(string);
  ++m_count;
  string->setInterned();
}

void StringInternTable::purgeUnmarked() {
  for (uint32_t i = 0; i < m_size; ++i) {
    const uintptr_t word = m_slots[i].word;
    if (word <= kDeleted || gc::GC::isMarked(reinterpret_cast<void*>(word))) continue;
    gc::rcDecrement(reinterpret_cast<void*>(word));
    m_slots[i].word = kDeleted;
    ++m_deleted;
    --m_count;
  }
}

}  // namespace velmora
