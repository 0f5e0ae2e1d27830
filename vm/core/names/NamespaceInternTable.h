// The core's table of interned namespaces: open addressing over a power-of-
// two slot array in C memory, keyed by (`uriAndKind`, `apiMask`). A slot is
// 0 or a Namespace pointer that holds one reference count, beside the hash
// of its URI pointer (the kind bits left out, so every kind and API mask of
// one URI shares a probe sequence); there are no deleted markers, so
// removing entries rebuilds the table.
//
// Invariant: an insertion first doubles the table when 5 x count >= 4 x
// size, so an empty slot always ends the probe.
#pragma once

#include <cstdint>

#include "vm/core/strings/InternSlots.h"
#include "vm/core/names/Namespace.h"

namespace velmora {

class NamespaceInternTable {
 public:
  NamespaceInternTable() = default;
  NamespaceInternTable(const NamespaceInternTable&) = delete;
  NamespaceInternTable& operator=(const NamespaceInternTable&) = delete;

  void create(uint32_t size);
  // Releases every entry from the last slot to the first and frees the array.
  void destroy();
  // Frees the slots without touching the entries (the out-of-memory abort
  // takes the heap and the entries with it).
  void abandon();

  uint32_t size() const { return m_size; }
  uint32_t count() const { return m_count; }

  // The entry with this URI word and mask, else the given namespace entered.
  Namespace* intern(Namespace* ns);
  // The public entry of the URI with exactly this mask, or null; no growth.
  [[nodiscard]] Namespace* findVersioned(const String* uri, uint32_t apiMask) const;
  // Before the sweep: entries that marking did not reach are released, and
  // the table is rebuilt at its size when any was.
  void purgeUnmarked();

 private:
  template <class Match>
  uint32_t probe(uint32_t hash, Match match) const;
  void rebuild(uint32_t newSize);

  InternSlot* m_slots = nullptr;
  uint32_t m_size = 0;
  uint32_t m_count = 0;
};

}  // namespace velmora
