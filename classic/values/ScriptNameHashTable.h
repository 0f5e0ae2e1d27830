// ScriptNameHashTable: the player core's open-addressed table from classic
// names (interned StringRep16 pointers) to one word, matching names exactly
// or ignoring case by their lower-case twins; and RCObjectScriptNameHashTable,
// its form whose values are counted objects held by the table.
//
// Invariants: the capacity is a power of two (at least 2) and the table
// grows before five inserts in four would fill it, so a probe always meets
// an empty slot. A slot's key is 0 (empty), 1 (deleted) or a name; deleted
// slots never stop a probe and are never reused, so chains through them
// survive removal. Every value of the counted form holds one reference; its
// destructor releases them also when run by the collector, which reclaims
// nothing of a sweep before the sweep's last destructor has run.
#pragma once

#include <cstdint>

#include "classic/values/StringRep16.h"
#include "gc/GCObject.h"

namespace classic {

class ScriptNameHashTable : public gc::GCFinalizedTracedObject {
 public:
  struct Slot {
    uintptr_t key;
    uintptr_t value;
  };
  struct Iterator {
    int64_t index = 0;
    const ScriptNameHashTable* table = nullptr;
  };

  explicit ScriptNameHashTable(int64_t capacity);
  ~ScriptNameHashTable() override;

  // The slot where the name is or would go.
  int64_t probe(const StringRep16* name, bool exact) const;
  bool lookup(const StringRep16* name, uintptr_t* value, bool exact) const;
  bool insert(StringRep16* name, uintptr_t value, bool exact);
  bool remove(const StringRep16* name, bool exact);
  // Every slot empty; the deleted count stays.
  void clear();
  // The next live value from the iterator's index (left just after it), or
  // 0 with the index at the capacity.
  static uintptr_t nextValue(Iterator& iterator);

  int64_t capacity() const { return m_capacity; }
  int64_t used() const { return m_used; }
  int64_t deleted() const { return m_deleted; }

 protected:
  Slot* m_slots = nullptr;
  int64_t m_capacity = 0;
  int64_t m_used = 0;
  int64_t m_deleted = 0;

 private:
  void makeSlots(int64_t capacity);
  void grow();
  void store(int64_t index, uintptr_t key, uintptr_t value);
};

class RCObjectScriptNameHashTable : public ScriptNameHashTable {
 public:
  explicit RCObjectScriptNameHashTable(int64_t capacity = 16) : ScriptNameHashTable(capacity) {}
  // Releases every value.
  ~RCObjectScriptNameHashTable() override;

  // Replaces what the name held (releasing it) and holds the new value.
  bool insert(StringRep16* name, gc::RCObject* value, bool exact);
  bool remove(const StringRep16* name, bool exact);
  void clear();
};

}  // namespace classic
