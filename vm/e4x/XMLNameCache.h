// XMLNameCache: the element and attribute names a tokenizer has met, found
// again by their units, so that a name met before costs neither a search
// of the core's intern table nor a substring. A small direct-mapped table:
// a name whose slot another name took is searched for as before and takes
// the slot back.
//
// Invariant: every slot is null or an interned String holding one count,
// and the slots are a root of the collector, so a cached name stays alive
// while the cache lives (an end tag's name may have no other holder).
#pragma once

#include <cstdint>

#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "vm/core/strings/String.h"

namespace velmora {

class XMLNameCache {
 public:
  explicit XMLNameCache(gc::GC* gc) : m_root(gc, m_slots, sizeof m_slots) {}
  ~XMLNameCache() {
    m_root.unlink();
    for (String*& name : m_slots) gc::rcSlotAssignPlain(&name, nullptr);
  }
  XMLNameCache(const XMLNameCache&) = delete;
  XMLNameCache& operator=(const XMLNameCache&) = delete;

  // The cached name with the count units, or null; slot is where the name
  // belongs either way (count > 0).
  template <class Char>
  String* find(const Char* units, int32_t count, uint32_t& slot) const {
    slot = slotOf(units, count);
    String* name = m_slots[slot];
    return name && name->equalsUnits(units, count) ? name : nullptr;
  }
  // Keeps the interned name in slot, letting go of the one there (a
  // counted store into the root's own memory, which marking scans again
  // when it finishes).
  void store(uint32_t slot, String* name) { gc::rcSlotAssignPlain(&m_slots[slot], name); }

 private:
  static constexpr uint32_t kSlotBits = 8;
  static constexpr uint32_t kSlotCount = 1u << kSlotBits;

  // The length and the first, middle and last units, mixed: names of a
  // document seldom agree in all four.
  template <class Char>
  static uint32_t slotOf(const Char* units, int32_t count) {
    uint32_t key = uint32_t(count);
    key = key * 31 + units[0];
    key = key * 31 + units[count / 2];
    key = key * 31 + units[count - 1];
    return (key * 0x9E3779B1u) >> (32 - kSlotBits);
  }

  String* m_slots[kSlotCount] = {};
  gc::GCRoot m_root;
};

}  // namespace velmora
