// The classic object's record lookup (the last-found record first, then the
// index table, or a scan of the records in use without one) and its handle.
#include "classic/values/ScriptObject.h"

#include "classic/values/ScriptNameHashTable.h"
#include "gc/barriers/WriteBarrier.h"

namespace classic {

ScriptObject::~ScriptObject() {
  if (m_strongHandle) m_strongHandle->m_object = nullptr;
  m_strongHandle = nullptr;
}

ScriptObjectStrongHandle* ScriptObject::strongHandle() {
  if (!m_strongHandle)
    gc::writeBarrier(&m_strongHandle, new (gc::GC::gcOf(this)) ScriptObjectStrongHandle(this));
  return m_strongHandle;
}

ScriptProperty* ScriptObject::lookupRecord(const ScriptAtom& name) {
  const StringRep16* p = ScriptNameHashTable::nameOfAtom(name);
  if (!p) return nullptr;  // a bare tag names no record, free ones included
  if (m_lastFound && m_lastFound->nameString() == p) return m_lastFound;
  ScriptProperty* found = nullptr;
  if (m_indexTable) {
    int32_t index = 0;
    if (m_indexTable->lookupIndex(m_records, name, &index, true)) found = &m_records[index];
  } else {
    for (int32_t i = 0; i < m_recordsInUse; ++i) {
      if (m_records[i].nameString() == p) {
        found = &m_records[i];
        break;
      }
    }
  }
  if (found) m_lastFound = found;
  return found;
}

}  // namespace classic
