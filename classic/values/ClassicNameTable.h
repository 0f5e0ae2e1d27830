// ClassicNameTable: the player's table of interned classic names, one
// StringRep16 for each text and rule, so that names compare by pointer and
// name tables can key by address; and beside it the cache of the names of
// the integers 0, 1, 2, ... by value.
//
// Layout: open addressing over a power-of-two array of pointer-sized
// entries in C memory: 0 empty, 1 deleted, else the string's address with
// the low three bits of its first unit in the three low bits, so most probes
// reject a candidate without reading it. The probe starts at the hash
// (hashWideName) AND 0x7fffffff and steps 7, 8, 9, ...
//
// Invariants: both arrays hold their strings weakly: before each sweep of
// the collector every entry whose string marking did not reach becomes a
// deleted mark (a cached integer name becomes 0), so no entry ever points at
// a swept string. A search first rehashes when (count + deleted + 1) x 5 >
// capacity x 4 (doubling when capacity < 2 x count), so an empty slot always
// ends a probe. Two texts match when equal and either made under the same
// rule (old rules: a movie of version 5 or less, code page 1) or both pure
// ASCII; case counts. Every entry is joined, marked interned, has its
// lower-case twin and, when its whole text is a decimal integer of the
// 32-bit range, carries that integer.
#pragma once

#include <cstdint>

#include "classic/values/ScriptAtom.h"
#include "classic/values/StringRep16.h"
#include "gc/collector/GCCallback.h"

namespace classic {

class ClassicNameTable {
 public:
  static constexpr uint32_t kInitialCapacity = 1024;
  static constexpr int32_t kInitialIndexCapacity = 100;
  // Integer names from here on are never cached.
  static constexpr int32_t kIndexCacheLimit = 1000000;
  static constexpr uintptr_t kEmptyEntry = 0;
  static constexpr uintptr_t kDeletedEntry = 1;

  // capacity: a power of two.
  explicit ClassicNameTable(gc::GC* collector, uint32_t capacity = kInitialCapacity,
                            int32_t indexCapacity = kInitialIndexCapacity);
  ~ClassicNameTable();
  ClassicNameTable(const ClassicNameTable&) = delete;
  ClassicNameTable& operator=(const ClassicNameTable&) = delete;

  // The held name of the text under the rule, else a new string of it made
  // under that rule and entered. Empty (or null) text gives the player's
  // empty string.
  StringRep16* internUnits(ClassicPlayerServices& player, const char16_t* units, bool oldRules);
  // The held name of the string's text under the string's own rule, else the
  // string itself, entered (which gives it its twin, interning the lower-case
  // copy through the player). An empty string gives the player's.
  StringRep16* intern(ClassicPlayerServices& player, StringRep16* string);
  // The held name of the string's text, or null.
  StringRep16* find(StringRep16* string);
  // The name of the integer's decimal text. 0 <= n below the cache's
  // capacity is cached; n at or past it grows the capacity by a quarter
  // when that reaches n (below kIndexCacheLimit), else nothing is cached.
  StringRep16* indexName(ClassicPlayerServices& player, int32_t n, bool oldRules);
  // Deletes every entry whose string the collector did not mark, and drops
  // such cached integer names. The table's collector calls it before each
  // sweep.
  void purgeUnmarked();

  uint32_t capacity() const { return m_capacity; }
  uint32_t count() const { return m_count; }
  uint32_t deleted() const { return m_deleted; }
  int32_t indexCapacity() const { return m_indexCapacity; }
  // The string of an entry word; null for an empty or deleted slot.
  static StringRep16* entryString(uintptr_t entry) {
    return entry > kDeletedEntry ? reinterpret_cast<StringRep16*>(entry & ~kAtomTagMask) : nullptr;
  }

 private:
  // The slot of the text under the code page's rule, or where it would go
  // (the first deleted slot met, else the empty slot that ended the probe).
  uint32_t findSlot(const char16_t* units, uint32_t hash, uint8_t codePage);
  void rehash(uint32_t capacity);
  StringRep16* insert(ClassicPlayerServices& player, uint32_t slot, StringRep16* string);
  StringRep16* internDecimal(ClassicPlayerServices& player, int32_t n, bool oldRules);

  class SweepListener : public gc::GCCallback {
   public:
    SweepListener(gc::GC* collector, ClassicNameTable* table) : gc::GCCallback(collector), m_table(table) {}
    void beforeSweep() override { m_table->purgeUnmarked(); }

   private:
    ClassicNameTable* m_table;
  };

  uintptr_t* m_entries = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_count = 0;
  uint32_t m_deleted = 0;
  StringRep16** m_indexNames = nullptr;
  int32_t m_indexCapacity = 0;
  SweepListener m_sweepListener;
};

}  // namespace classic
