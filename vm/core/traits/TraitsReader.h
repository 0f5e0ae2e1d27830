// TraitsReader: a bounds-checked reader of the byte-code records a type's
// description lives in: the instance header (for its interface names), the
// skip to a type's trait list, and trait records in the published format.
// Shared by traits creation, the bindings and the metadata builds.
//
// Invariant: the reader never reads past the pool's block; the first read
// that would leaves it not ok(), and every later read returns 0.
#pragma once

#include <cstdint>

#include "vm/abc/AbcFormat.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

struct TraitRecord {
  uint32_t nameIndex = 0;
  uint8_t kind = 0;
  uint8_t attributes = 0;
  uint32_t id = 0;            // slot id or dispatch id
  uint32_t typeOrMethod = 0;  // type name, class index, function or method index
  uint32_t valueIndex = 0;
  uint8_t valueKind = 0;
  const uint8_t* metadata = nullptr;  // the metadata count, when present
};

class TraitsReader {
 public:
  TraitsReader(const PoolObject* pool, const uint8_t* position)
      : m_p(position), m_end(pool->bytes() + pool->length()) {
    if (!position || position < pool->bytes() || position > m_end) m_ok = false;
  }

  bool ok() const { return m_ok; }
  const uint8_t* position() const { return m_p; }

  uint8_t u8() {
    if (!m_ok || m_p >= m_end) return fail();
    return *m_p++;
  }
  uint32_t u30() {
    uint32_t value = 0;
    if (!m_ok || !readU32vChecked(m_p, m_end, value)) return fail();
    return value;
  }

  // Over an instance header up to its interface count; the count follows.
  bool skipToInterfaces() {
    u30();  // name
    u30();  // super name
    if (u8() & kInstanceProtectedNs) u30();
    return m_ok;
  }

  // From a type's record to the trait count of its list.
  bool skipToTraitList(TraitsPosType posType) {
    switch (posType) {
      case kTraitsInstance:
      case kTraitsInterface: {
        skipToInterfaces();
        for (uint32_t n = u30(); n && m_ok; --n) u30();
        u30();  // instance initializer
        break;
      }
      case kTraitsClass:
      case kTraitsScript:
        u30();
        break;  // initializer
      case kTraitsActivation:
        break;
      default:
        return false;
    }
    return m_ok;
  }

  // One trait record; false when it cannot be read within the block.
  [[nodiscard]] bool readTrait(TraitRecord& t) {
    t = TraitRecord{};
    t.nameIndex = u30();
    const uint8_t kindByte = u8();
    t.kind = traitKindOf(kindByte);
    t.attributes = traitAttributesOf(kindByte);
    switch (t.kind) {
      case kTraitSlot:
      case kTraitConst:
        t.id = u30();
        t.typeOrMethod = u30();
        t.valueIndex = u30();
        if (t.valueIndex) t.valueKind = u8();
        break;
      case kTraitClass:
      case kTraitFunction:
      case kTraitMethod:
      case kTraitGetter:
      case kTraitSetter:
        t.id = u30();
        t.typeOrMethod = u30();
        break;
      default:
        return fail();
    }
    if (t.attributes & kTraitMetadata) {
      t.metadata = m_p;
      for (uint32_t n = u30(); n && m_ok; --n) u30();
    }
    return m_ok;
  }

 private:
  uint8_t fail() {
    m_ok = false;
    return 0;
  }

  const uint8_t* m_p;
  const uint8_t* m_end;
  bool m_ok = true;
};

}  // namespace velmora
