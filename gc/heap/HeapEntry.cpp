// Entering and leaving the heap, the entry lock and the abort-unwind lists.
//
// Each thread's current record is reached only through its own thread-local
// value; the last thread to leave a heap that has aborted tears it down.
#include "gc/heap/HeapEntry.h"

#include "base/Check.h"
#include "gc/heap/GCHeap.h"

namespace gc {
namespace {

SpinLock g_entryLock;
std::atomic<bool> g_entryLockInitialised{false};

}  // namespace

SpinLock& heapEntryLock() { return g_entryLock; }

void heapEntryLockInit() {
  if (!g_entryLockInitialised.exchange(true)) g_entryLock.reset();
}

void heapEntryLockReset() { g_entryLock.reset(); }

HeapEntryRecord* heapCurrentEntryRecord() {
  GCHeap* heap = heapInstance();
  if (!heap || !heap->entryKeyValid) return nullptr;
  return static_cast<HeapEntryRecord*>(threadLocalGet(heap->entryKey));
}

void heapEnterScope(HeapEntryRecord* record) {
  record->heap = nullptr;
  record->currentGC = nullptr;
  record->collectingGC = nullptr;
  record->abortUnwind.forget();
  record->previous = heapCurrentEntryRecord();
  GCHeap* heap = heapInstance();
  if (record->previous || !heap || !heap->entryKeyValid) return;
  record->heap = heap;
  heap->enteredThreads.fetch_add(1);
  PLUMO_CHECK(threadLocalSet(heap->entryKey, record));
}

void heapLeaveScope(HeapEntryRecord* record) {
  GCHeap* heap = record->heap;
  if (!heap) return;
  record->heap = nullptr;
  if (heap != heapInstance()) return;  // destroyed while the thread was inside
  heapNotifyAbort(heap);
  g_entryLock.lock();
  PLUMO_CHECK(threadLocalSet(heap->entryKey, record->previous));
  int32_t remaining = heap->enteredThreads.fetch_sub(1) - 1;
  if (heap->status.load() == MemoryStatus::Abort && remaining == 0 && heap->abortNotified) {
    heapDestroyLocked(heap);
  }
  g_entryLock.unlock();
}

bool heapInAbortState() {
  GCHeap* heap = heapInstance();
  if (!heap) return true;
  return heap->status.load() == MemoryStatus::Abort && heapCurrentEntryRecord() == nullptr;
}

void pushAbortUnwind(HeapEntryRecord* record, AbortUnwindObject* object) {
  record->abortUnwind.pushFront(object);
}

void popAbortUnwind(HeapEntryRecord* record, AbortUnwindObject* object) {
  if (record->abortUnwind.contains(object)) record->abortUnwind.remove(object);
}

HeapEntry::HeapEntry() {
  g_entryLock.lock();
  if (!heapInAbortState()) {
    heapEnterScope(&m_record);
    m_entered = true;
  }
  g_entryLock.unlock();
}

HeapEntry::~HeapEntry() {
  if (m_entered) heapLeaveScope(&m_record);
}

}  // namespace gc
