// The name-and-namespace table: maps an interned name and a namespace to a
// binding word; the storage of every traits' bindings. Open addressing over
// a collected array of entries, probed by the name's address; growth
// re-inserts in the order the entries were made, so the layout (and the
// walk by nextIndex) is that of a table made at its final size.
//
// Invariants: the capacity is a power of two of at least 2 (0 before init)
// and add keeps the entries below 80 % of it, so every probe ends at an
// empty entry (name null). Entries are never removed. Names and namespaces
// are counted by the table. One entry serves every namespace of one URI
// and kind that carries an API mask (`apis` is the OR of their masks); a
// name stored under namespaces of different URIs or kinds marks all of its
// entries `multiNS`, which lookups by namespace set use to detect
// ambiguity.
#pragma once

#include <cstdint>

#include "gc/collector/GC.h"

namespace velmora {

class Multiname;
class Namespace;
class NamespaceSet;
class String;

class MultinameHashtable {
 public:
  static constexpr uint32_t kNoBinding = 0;
  static constexpr uint32_t kAmbiguousBinding = 0xFFFFFFFF;

  struct Entry {
    String* name;  // null: an empty entry
    Namespace* ns;
    uint32_t value;    // the binding
    uint32_t apis;     // OR of the API masks stored under this entry
    uint32_t multiNS;  // 1: the name is also stored under another URI or kind
    uint32_t order;    // number of the add that made the entry (0 first); growth keeps this order
  };

  // The table allocates its entries from gc; no entries until init or add.
  explicit MultinameHashtable(gc::GC* gc) : m_gc(gc) {}
  ~MultinameHashtable();
  MultinameHashtable(const MultinameHashtable&) = delete;
  MultinameHashtable& operator=(const MultinameHashtable&) = delete;

  // Capacity for expectedCount entries: the smallest power of two not
  // below it, at least 2. For a table without entries.
  void init(uint32_t expectedCount);
  // Stores the binding under name and namespace, growing first at 80 %.
  void add(String* name, Namespace* ns, uint32_t binding);
  // Doubles the capacity and re-inserts every entry.
  void grow();

  // The binding of the name (kNoBinding or kAmbiguousBinding).
  uint32_t getByMultiname(const Multiname& name) const;
  // The same, and the namespace of the entry found (null without one).
  uint32_t getWithNamespace(const Multiname& name, Namespace** ns) const;
  // The first entry of the name in a namespace of the set; an entry with
  // value kAmbiguousBinding when another such entry has another binding;
  // an empty entry when there is none.
  Entry findByNamespaceSet(String* name, const NamespaceSet* set) const;

  // Number (1-based) of the next used entry after entry i, or 0.
  uint32_t nextIndex(uint32_t i) const;
  // Entry number i (1-based, from nextIndex).
  const Entry& entryAt(uint32_t i) const { return m_entries[i - 1]; }
  uint32_t count() const { return m_count; }
  uint32_t capacity() const { return m_capacity; }

 private:
  // The entry of the name and namespace, or the empty entry that ends the
  // probe.
  const Entry& find(String* name, const Namespace* ns) const;
  void allocEntries(uint32_t capacity);
  uint32_t homeOf(const String* name) const;

  gc::GC* m_gc;
  Entry* m_entries = nullptr;
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};

}  // namespace velmora
