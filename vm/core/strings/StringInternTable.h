// The core's table of interned strings: open addressing over a power-of-two
// slot array in C memory. A slot's word is 0 (never used), 1 (deleted: its
// string died) or a String pointer that holds one reference count; beside it
// the slot keeps that string's hash, which probes compare first and rebuilds
// place by.
//
// Invariants: one text has at most one entry; a search first rebuilds the
// table when 4 x size < 5 x (count + deleted) + 5 (doubling when size <
// 2 x count, else only clearing the markers), so an empty slot always ends
// the probe; an entry carries the String's interned flag.
#pragma once

#include <cstdint>

#include "vm/core/strings/InternSlots.h"
#include "vm/core/strings/String.h"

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
  const InternSlot* slots() const { return m_slots; }
  uintptr_t slotWord(uint32_t slot) const { return m_slots[slot].word; }
  String* entry(uint32_t slot) const {
    return m_slots[slot].word > kDeleted ? reinterpret_cast<String*>(m_slots[slot].word) : nullptr;
  }

  // Where a slot search ended, with the hash of the text searched for.
  struct Search {
    uint32_t slot;
    uint32_t hash;
  };
  // The slot of the text: its entry, else where to insert it (the first
  // deleted marker on the probe path, else the empty slot that ended it).
  Search findSlot(const String* string);
  // A text longer than a string can be is the too-large abort.
  Search findSlotLatin1(std::string_view text);
  Search findSlotUtf16(std::u16string_view units);

  // Enters a string whose text the search did not find.
  void insert(const Search& at, String* string);
  // Before the sweep: every entry that marking did not reach becomes a
  // deleted marker and gives back its count.
  void purgeUnmarked();

 private:
  template <class Equal>
  Search probe(uint32_t hash, Equal equal);
  void growIfNeeded();
  void rebuild(uint32_t newSize);

  InternSlot* m_slots = nullptr;
  uint32_t m_size = 0;
  uint32_t m_count = 0;
  uint32_t m_deleted = 0;
};

}  // namespace velmora
