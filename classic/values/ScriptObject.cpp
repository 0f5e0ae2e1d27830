// The classic object's destruction (values released, prototype link
// dropped, handle cut) and its handle; the variable store is
// VariableStore.cpp.
#include "classic/values/ScriptObject.h"

#include "classic/values/ScriptNameHashTable.h"
#include "gc/barriers/WriteBarrier.h"

namespace classic {

ScriptObject::~ScriptObject() {
  if (m_strongHandle) m_strongHandle->m_object = nullptr;
  m_strongHandle = nullptr;
  // The record array goes back to the collector with the object: when the
  // sweep finalizes the object the array may be garbage of the same sweep,
  // which the collector reclaims only after the sweep's last finalizer.
  if (m_ownsRecords) {
    for (int32_t i = 0; i < m_recordsInUse; ++i) ScriptAtom::setUndefined(m_records[i].valueAtom());
    delete m_indexTable;
  }
  m_indexTable = nullptr;
  m_records = m_lastFound = nullptr;
  m_recordsInUse = m_recordCapacity = 0;
  gc::rcDecrement(m_prototype);
  m_prototype = nullptr;
}

ScriptObjectStrongHandle* ScriptObject::strongHandle() {
  if (!m_strongHandle)
    gc::writeBarrier(&m_strongHandle, new (gc::GC::gcOf(this)) ScriptObjectStrongHandle(this));
  return m_strongHandle;
}

ScriptProperty* ScriptObject::lookupRecord(const ScriptAtom& name) { return findVariableExact(name); }

}  // namespace classic
