// XMLStringCache: strings a tokenizer has made from ranges of its source,
// found again by their units, so that a range met before costs neither a
// substring nor a search of the core's intern table. Element and attribute
// names (interned) go to one cache, attribute values (not interned) to
// another. A small direct-mapped table keeping each entry's key beside it,
// so that a range of another key is turned away without reading the
// string: a range whose slot another string took is made as before and
// takes the slot back.
//
// Invariant: every slot is null or a String holding one count, and the
// slots are a root of the collector, so a cached string stays alive while
// the cache lives (an end tag's name may have no other holder).
#pragma once

#include <cstdint>

#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "vm/core/strings/String.h"

namespace velmora {

class XMLStringCache {
 public:
  explicit XMLStringCache(gc::GC* gc) : m_root(gc, m_slots, sizeof m_slots) {}
  ~XMLStringCache() {
    m_root.unlink();
    for (String*& string : m_slots) gc::rcSlotAssignPlain(&string, nullptr);
  }
  XMLStringCache(const XMLStringCache&) = delete;
  XMLStringCache& operator=(const XMLStringCache&) = delete;

  // The cached string with the count units, or null; key is where the
  // string belongs either way (count > 0).
  template <class Char>
  String* find(const Char* units, int32_t count, uint32_t& key) const {
    key = keyOf(units, count);
    const uint32_t slot = key >> (32 - kSlotBits);
    String* string = m_slots[slot];
    return string && m_keys[slot] == key && string->equalsUnits(units, count) ? string : nullptr;
  }
  // Keeps the string under the key find gave, letting go of the one there
  // (a counted store into the root's own memory, which marking scans again
  // when it finishes).
  void store(uint32_t key, String* string) {
    const uint32_t slot = key >> (32 - kSlotBits);
    gc::rcSlotAssignPlain(&m_slots[slot], string);
    m_keys[slot] = key;
  }

 private:
  static constexpr uint32_t kSlotBits = 8;
  static constexpr uint32_t kSlotCount = 1u << kSlotBits;

  // The length and the first, middle and last units, mixed; the top bits
  // choose the slot.
  template <class Char>
  static uint32_t keyOf(const Char* units, int32_t count) {
    uint32_t key = uint32_t(count);
    key = key * 31 + units[0];
    key = key * 31 + units[count / 2];
    key = key * 31 + units[count - 1];
    return key * 0x9E3779B1u;
  }

  String* m_slots[kSlotCount] = {};
  uint32_t m_keys[kSlotCount] = {};
  gc::GCRoot m_root;
};

}  // namespace velmora
