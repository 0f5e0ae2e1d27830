// The getter/setter and watch records of classic objects: ScriptAccessorRecord
// (watch callback and data, getter, setter, and the recursion guards of the
// calls) and ScriptWatchHashTable, an object's table of them by variable
// name, held in the object's native-data extension.
//
// Invariant: the table's values are accessor records of the table's own
// collector; a record's atoms are counted and released when the record is
// finalized or the table is emptied.
#pragma once

#include <cstdint>

#include "classic/values/ScriptNameHashTable.h"

namespace classic {

class ScriptAccessorRecord : public gc::GCFinalizedTracedObject {
 public:
  ~ScriptAccessorRecord() override { releaseAll(); }
  // Each assignment happens only when the value differs.
  void setWatchCallback(const ScriptAtom& value) { store(watchCallback, value); }
  void setWatchData(const ScriptAtom& value) { store(watchData, value); }
  void setGetter(const ScriptAtom& value) { store(getter, value); }
  void setSetter(const ScriptAtom& value) { store(setter, value); }
  // Every atom undefined.
  void releaseAll();

  ScriptAtom watchCallback;
  ScriptAtom watchData;
  ScriptAtom getter;
  ScriptAtom setter;
  uint8_t depth = 0;  // nested calls from code of version 7 and above
  uint8_t busy = 0;   // a call runs, code of version 6 and below

 private:
  void store(ScriptAtom& slot, const ScriptAtom& value);
};

class ScriptWatchHashTable : public ScriptNameHashTable {
 public:
  static constexpr int64_t kInitialCapacity = 16;
  ScriptWatchHashTable() : ScriptNameHashTable(kInitialCapacity) {}

  ScriptAccessorRecord* record(const ScriptAtom& name, bool exact) const;
  void insertRecord(const ScriptAtom& name, ScriptAccessorRecord* record, bool exact);
  bool removeRecord(const ScriptAtom& name, bool exact) { return remove(name, exact); }
  // Every record's atoms released and every slot emptied.
  void releaseAll();
};

}  // namespace classic
