// ScriptNameHashTable: the player core's open-addressed table from classic
// names (interned StringRep16 pointers) to one word, matching names exactly
// or ignoring case by their lower-case twins; and RCObjectScriptNameHashTable,
// its form whose values are counted objects held by the table.
//
// Invariants: the capacity is a power of two (at least 2) and the table
// grows before five inserts in four would fill it, so a probe always meets
// an empty slot; a probe still stops after one full period of its steps
// (every slot seen) and answers "not found" (-1) for a table without one. A slot's key is 0 (empty), 1
// (deleted) or a name; deleted slots never stop a probe and are never reused, so chains through them survive
// removal. Every value of the counted form holds one reference; its destructor releases them also when run by
// the collector, which reclaims nothing of a sweep before the sweep's last destructor has run.
#pragma once

#include <cstdint>

#include "classic/values/ScriptAtom.h"
#include "classic/values/StringRep16.h"
#include "gc/collector/GCObject.h"

namespace classic {

// The canonical (lower-case) form of an interned name that names are hashed
// and compared ignoring case by; null for null.
inline const StringRep16* canonicalName(const StringRep16* name) {
  return name && name->lowerTwin() ? name->lowerTwin() : name;
}

// The probe walk of the name tables: from the canonical name's address over
// 8 (or a given start), steps 7, 8, 9, ... modulo the power-of-two capacity, for at most one
// full period of the sequence (twice the capacity), which meets every slot.
struct NameProbe {
  NameProbe(const StringRep16* canonical, int64_t capacity)
      : mask(static_cast<uint64_t>(capacity) - 1),
        index((reinterpret_cast<uintptr_t>(canonical) >> 3) & mask),
        left(2 * static_cast<uint64_t>(capacity)) {}
  // The same walk from another start (the interned-name table's hash).
  static NameProbe fromStart(uint64_t start, int64_t capacity) {
    NameProbe probe(nullptr, capacity);
    probe.index = start & probe.mask;
    return probe;
  }
  bool more() const { return left != 0; }
  void advance() {
    index = (index + step++) & mask;
    --left;
  }
  int64_t slot() const { return static_cast<int64_t>(index); }

  uint64_t mask;
  uint64_t index;
  uint64_t step = 7;
  uint64_t left;
};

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

  // The slot where the name is or would go; -1 when the walk met neither.
  int64_t probe(const StringRep16* name, bool exact) const;
  bool lookup(const StringRep16* name, uintptr_t* value, bool exact) const;
  // The same keyed by a name atom (a bound variable read through its box).
  int64_t probe(const ScriptAtom& name, bool exact) const { return probe(nameOfAtom(name), exact); }
  bool lookup(const ScriptAtom& name, uintptr_t* value, bool exact) const {
    return lookup(nameOfAtom(name), value, exact);
  }
  bool find(const ScriptAtom& name, uintptr_t* value, bool exact) const;
  bool remove(const ScriptAtom& name, bool exact) { return remove(nameOfAtom(name), exact); }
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

  // The string a name atom points at (null for a bare tag).
  static const StringRep16* nameOfAtom(const ScriptAtom& name) {
    return static_cast<const StringRep16*>(name.untaggedPointer());
  }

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
