// ClassicNameTable: the player's table of interned classic names, one
// StringRep16 for each text, so that names compare by pointer and name
// tables can key by address.
//
// Invariants: the capacity is a power of two (at least 16) and stays above
// four thirds of the names, so a probe always meets an empty slot; a name is
// found by the text of its joined units (equal under StringRep16::compare),
// and every name in the table has its lower-case twin.
#pragma once

#include <cstdint>

#include "classic/values/ScriptAtom.h"
#include "classic/values/StringRep16.h"
#include "gc/collector/GCObject.h"

namespace classic {

class ClassicNameTable : public gc::GCFinalizedTracedObject {
 public:
  ClassicNameTable();
  ~ClassicNameTable() override;

  // The name of the string's text: the one already held, else the string
  // itself, added and given its twin (which may intern the lower-case copy
  // through the player).
  StringRep16* intern(ClassicPlayerServices& player, StringRep16* string);
  // The held name of the text, or null.
  StringRep16* find(StringRep16* string) const;
  int64_t count() const { return m_count; }

 private:
  // The slot holding the text, or the empty slot where it would go.
  int64_t probe(StringRep16* string) const;
  void grow();
  void storeSlot(int64_t at, StringRep16* name);

  StringRep16** m_slots = nullptr;
  int64_t m_capacity = 0;
  int64_t m_count = 0;
};

}  // namespace classic
