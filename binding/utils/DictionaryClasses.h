// The Dictionary class of the player library: a dynamic object whose
// property table takes objects as keys by identity and, on request, holds
// them weakly. The table is a collected hash table object the instance
// points to (its traits carry the external-table mark), so the ordinary
// dynamic-property path serves string, number and boolean keys from the
// same table; object keys bypass the conversion to a string.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class HeapHashtable;

class DictionaryClass final : public PlayerClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::Dictionary;

  // Marks the instance traits: their table position holds a table object.
  explicit DictionaryClass(VTable* cvtable);

  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class DictionaryObject final : public PlayerScriptObject {
 public:
  using PlayerScriptObject::PlayerScriptObject;

  // The compiled constructor's native step: a weak-keyed table when
  // weakKeys is true, else a strong one; both start with room for 2 pairs.
  void init(AotBool weakKeys);

  Atom getAtomProperty(Atom key) override;
  void setAtomProperty(Atom key, Atom value) override;
  bool deleteAtomProperty(Atom key) override;
  bool hasAtomProperty(Atom key) override;
  // Enumeration clears the entries of collected weak keys as it passes
  // them, so a dead key is never yielded.
  Atom nextName(int32_t index) override;
  int32_t nextNameIndex(int32_t index) override;

  // The table object, or null before init.
  HeapHashtable* table() const;

 private:
  static bool isObjectKey(Atom key) { return atomIsObject(key) && !atomIsNull(key); }
};

}  // namespace velmora
