// The classic object's variables as the lookups see them: ScriptProperty,
// one record of an object's record array (two value words and a name word),
// its collected extension ScriptPropertyExtension, the index table
// ScriptVarIndexNameHashTable over the record array, and
// ScriptPropertyIterator, which walks the live records either way.
//
// Invariants: a name word's low three bits are flags (0 and 1 attributes,
// 2 "the rest points at the extension"); the rest is the interned name or,
// through the extension, holds it; a record without a name is free. An
// index slot holds -1 (empty), -2 (deleted) or a record index; the
// capacity is a power of two and the store that fills the table keeps an
// empty slot, though a probe ends after one full period anyway.
#pragma once

#include <cstdint>
#include <vector>

#include "classic/values/ScriptAtom.h"
#include "classic/values/StringRep16.h"
#include "gc/collector/GCObject.h"

namespace classic {

class ScriptObject;

// Attribute bits of a variable (0x40 and 0x200 are also flags of a store).
inline constexpr uint32_t kDontEnumerate = 0x1;
inline constexpr uint32_t kDontDelete = 0x2;
inline constexpr uint32_t kReadOnly = 0x4;
inline constexpr uint32_t kMarkedVariable = 0x20;
inline constexpr uint32_t kOverrideReadOnly = 0x40;
inline constexpr uint32_t kFromVersion6 = 0x80;
inline constexpr uint32_t kHiddenConstructor = 0x100;
inline constexpr uint32_t kOwnStore = 0x200;
inline constexpr uint32_t kFromVersion7 = 0x400;
inline constexpr uint32_t kHasAccessor = 0x800;
inline constexpr uint32_t kFromVersion8 = 0x1000;
inline constexpr uint32_t kFromVersion9 = 0x2000;
inline constexpr uint32_t kFromVersion10 = 0x4000;
// Withheld from code of an earlier version.
inline constexpr uint32_t kVersionLimitedBits =
    kFromVersion6 | kFromVersion7 | kFromVersion8 | kFromVersion9 | kFromVersion10;

struct ScriptPropertyExtension : gc::GCTracedObject {
  StringRep16* name = nullptr;
  uint8_t status = 0;  // bit 0 and 1 are read by the shared-object writer
  uint8_t spare = 0;
  uint16_t attributes = 0;  // attribute bits from bit 2 up
};

struct ScriptProperty {
  static constexpr uintptr_t kAttributeBits = 3;
  static constexpr uintptr_t kExtensionBit = 4;
  static constexpr uintptr_t kFlagBits = 7;

  ScriptAtom value;          // the variable's value
  uintptr_t debugWords = 0;  // kept for the debugger's hooks, always 0
  uintptr_t name = 0;

  ScriptPropertyExtension* extension() const {
    return name & kExtensionBit ? reinterpret_cast<ScriptPropertyExtension*>(name & ~kFlagBits) : nullptr;
  }
  // The interned name, through the extension when there is one; null when free.
  StringRep16* nameString() const;
  bool isLive() const { return nameString() != nullptr; }
  // The name as a name atom (tag 5), undefined when the record has none.
  void nameAtom(ScriptAtom& out) const;
  uint32_t flags() const;
  void clearFlags(uint32_t mask);
  uint8_t statusBits() const;
  bool statusBit0() const { return (statusBits() & 1) != 0; }
  bool statusBit1() const { return (statusBits() & 2) != 0; }
  // The shared-object sync bits (bit 0 changed and unsent, bit 1 sent and
  // unacknowledged), made in the extension like addFlags' high bits.
  void setStatusBits(uint8_t bits, const ScriptProperty* records);
  // The name word becomes the name with every flag bit clear.
  void setName(const ScriptAtom& nameAtom);
  ScriptAtom& valueAtom() { return value; }
  const ScriptAtom& valueAtom() const { return value; }
  // 0x1 and 0x2 go into the name word, the other bits into the flag
  // extension, made in the collector of `records` (the array holding the
  // record, which the barrier traps) when missing.
  void addFlags(uint32_t bits, const ScriptProperty* records);

 private:
  // The record's extension, made in the collector of `records` when missing.
  ScriptPropertyExtension* ensureExtension(const ScriptProperty* records);

 public:
  // A hole: value released (undefined), extension dropped, word 0.
  void clear();
};

class ScriptVarIndexNameHashTable {
 public:
  static constexpr int32_t kEmpty = -1;
  static constexpr int32_t kDeleted = -2;

  // At least two slots, rounded up to a power of two, all empty.
  explicit ScriptVarIndexNameHashTable(int64_t capacity);

  // The slot where the name's record index is or would go; -1 when the walk met neither.
  int64_t probe(const ScriptProperty* records, const StringRep16* name, bool exact) const;
  bool lookupIndex(const ScriptProperty* records, const ScriptAtom& name, int32_t* index, bool exact) const;
  bool removeIndex(const ScriptProperty* records, const ScriptAtom& name, bool exact);
  // Enters the record's position; grows first when the next slot would pass
  // four fifths of the used slots (keeping the capacity when more than 4
  // are deleted). Deleted slots are never reused.
  void insertIndex(const ScriptProperty* records, int32_t position);
  // Every slot empty; the deleted count stays.
  void clear();
  int64_t used() const { return m_used; }

  int64_t capacity() const { return static_cast<int64_t>(m_slots.size()); }
  int64_t deleted() const { return m_deleted; }
  // The store's access to a slot (filled by the variable store).
  int32_t& slot(int64_t index) { return m_slots[static_cast<size_t>(index)]; }

 private:
  void grow(const ScriptProperty* records);

  std::vector<int32_t> m_slots;
  int64_t m_used = 0;
  int64_t m_deleted = 0;
};

struct ScriptPropertyIterator {
  int64_t position = -1;
  int64_t end = -1;
  int64_t step = 1;
  ScriptProperty* base = nullptr;

  void init(const ScriptObject* object, bool backward);
  // The next live record, or null at the end.
  ScriptProperty* next();
};

}  // namespace classic
