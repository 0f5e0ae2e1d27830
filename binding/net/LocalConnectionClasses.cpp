// The local connection's instance and class object; see
// LocalConnectionClasses.h.
#include "binding/net/LocalConnectionClasses.h"

#include "gc/barriers/WriteBarrier.h"

namespace velmora {

LocalConnectionObject::LocalConnectionObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {
  gc::writeBarrierRC(&m_selfReference, this);
}

LocalConnectionObject::~LocalConnectionObject() {
  if (LocalConnectionSharedRecord* record = m_sharedHandle) {
    m_sharedHandle = nullptr;
    record->object = nullptr;
    releaseShared(record);
  }
  while (PendingRecord* record = m_pendingHead) {
    m_pendingHead = record->next;
    delete record;
  }
  m_pendingTail = nullptr;
  // The object is being destroyed: its count to itself is dropped without
  // a decrement, which would hand the dying object to the zero-count table.
  m_selfReference = nullptr;
}

LocalConnectionSharedRecord* LocalConnectionObject::shareRecord() {
  if (!m_sharedHandle) {
    m_sharedHandle = new LocalConnectionSharedRecord;
    m_sharedHandle->object = this;
    m_sharedHandle->count = 1;  // the object's own
  }
  ++m_sharedHandle->count;
  return m_sharedHandle;
}

void LocalConnectionObject::releaseShared(LocalConnectionSharedRecord* record) {
  if (record && --record->count == 0) delete record;
}

void LocalConnectionObject::appendPending(const net::UrlResolution& url) {
  auto* record = new PendingRecord{url, nullptr};
  if (m_pendingTail) m_pendingTail->next = record;
  else m_pendingHead = record;
  m_pendingTail = record;
}

ScriptObject* LocalConnectionClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<LocalConnectionObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
