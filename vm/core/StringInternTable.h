// The core's table of interned strings: open addressing over a power-of-two
// slot array in C memory. A slot is 0 (never used), 1 (deleted: its string
// died) or a String pointer that holds one reference count.
//
// Invariants: one text has at most one entry; a search first rebuilds the
// table when 4 x size < 5 x (count + deleted) + 5 (doubling when size <
// 2 x count, else only clearing the markers), so an empty slot always ends
// the probe; an entry carries the String's interned flag.
#pragma once

#include <cstdint>

#include "vm/core/String.h"

namespace velmora {

class StringInternTable {
 public:
  static constexpr uintptr_t kDeleted = 1;

  StringInternTable() = default;
  StringInternTable(const StringInternTable&) = delete;
  StringInternTable& operator=(const StringInternTable&) = delete;

  void create(uint32_t size);
  // Releases every entry from the last slot to the first and frees the array.
  void destroy();
  // Frees the slots without touching the entries (the out-of-memory abort
  // takes the heap and the entries with it).
  void abandon();

  uint32_t size() const { return m_size; }
  uint32_t count() const { return m_count; }
  uint32_t deleted() const { return m_deleted; }
  // Changes whenever the array is rebuilt.
  const uintptr_t* slots() const { return m_slots; }
  uintptr_t slotWord(uint32_t slot) const { return m_slots[slot]; }
  String* entry(uint32_t slot) const {
    return m_slots[slot] > kDeleted ? reinterpret_cast<String*>(m_slots[slot]) : nullptr;
  }

  // The slot of the text: its entry, else where to insert it (the first
  // deleted marker on the probe path, else the empty slot that ended it).
  uint32_t findSlot(const String* string);
  uint32_t findSlotLatin1(const char* bytes, int32_t length);
  uint32_t findSlotUtf16(const char16_t* units, int32_t count);

  // Enters a string whose text the slot search did not find there.
  void insert(uint32_t slot, String* string);
  // Before the sweep: every entry that marking did not reach becomes a
  // deleted marker and gives back its count.
  void purgeUnmarked();

 private:
  template <class Equal>
  uint32_t probe(uint32_t hash, int32_t length, Equal equal);
  void growIfNeeded();
  void rebuild(uint32_t newSize);

  uintptr_t* m_slots = nullptr;
  uint32_t m_size = 0;
  uint32_t m_count = 0;
  uint32_t m_deleted = 0;
};

}  // namespace velmora
