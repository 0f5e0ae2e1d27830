// ScriptObject: the classic (ActionScript 1 and 2) object's variable fields
// that name lookups read, and its security contexts. The variable store
// fills the record array and the index table; this type only finds records.
//
// Invariant: the last-found record, when set, is a record of the array;
// records beyond recordsInUse are free; an index table, when present,
// indexes every live record.
#pragma once

#include <cstdint>

#include "classic/values/ScriptProperty.h"
#include "gc/GCObject.h"

namespace player {
class SecurityContext;
}

namespace classic {

class ScriptObject : public gc::RCObject {
 public:
  ScriptObject() { startCounting(); }

  // The record named by the atom (exact match), or null; a record found is
  // remembered so the next lookup of the same name needs no hashing.
  ScriptProperty* lookupRecord(const ScriptAtom& name);
  // The override context when set, else the object's own.
  player::SecurityContext* securityContext() const {
    return m_overrideSecurityContext ? m_overrideSecurityContext : m_securityContext;
  }
  bool hasSecurityContext() const { return m_securityContext != nullptr; }

  ScriptProperty* m_lastFound = nullptr;
  ScriptVarIndexNameHashTable* m_indexTable = nullptr;
  ScriptProperty* m_records = nullptr;
  int32_t m_recordsInUse = 0;
  int32_t m_recordCapacity = 0;
  player::SecurityContext* m_securityContext = nullptr;
  player::SecurityContext* m_overrideSecurityContext = nullptr;
};

}  // namespace classic
