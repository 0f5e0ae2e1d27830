// How a thread enters and leaves the heap, and where the out-of-memory abort
// lands.
//
// A thread enters through a HeapEntryRecord on its own stack. Only the
// outermost record of a thread is linked; a nested entry changes nothing.
// The abort throws HeapAbort, which unwinds (running destructors) to the
// catch site of the outermost entry; no other code may swallow it, so a
// catch (...) must rethrow. HeapEntry / heapEnter give platform code and
// tests that pattern ready-made:
//
//   HeapEntryResult r = heapEnter([&] { ... work that may allocate ... });
//   if (r == HeapEntryResult::Refused) ...   // heap in its abort state
//   if (r == HeapEntryResult::Aborted) ...   // the abort landed here
#pragma once

#include <utility>

#include "gc/heap/AbortUnwindObject.h"
#include "gc/heap/HeapCollector.h"
#include "gc/heap/SpinLock.h"

namespace gc {

struct GCHeap;

// The thread's entry record. The catch site of the outermost entry takes the
// place of a jump buffer.
struct HeapEntryRecord {
  GCHeap* heap = nullptr;                 // set only while linked
  HeapCollector* currentGC = nullptr;     // the collector the thread works in
  HeapCollector* collectingGC = nullptr;  // collected for a memory request
  AbortUnwindList abortUnwind;            // newest first
  HeapEntryRecord* previous = nullptr;
};

// The out-of-memory abort in flight. Deliberately not a std::exception.
struct HeapAbort {};

// The process-wide entry lock, taken around heapEnterScope by the entering
// code and by heapLeaveScope and heapDestroy.
SpinLock& heapEntryLock();
void heapEntryLockInit();   // once per process; later calls do nothing
void heapEntryLockReset();  // forces the entry lock open

void heapEnterScope(HeapEntryRecord* record);
void heapLeaveScope(HeapEntryRecord* record);
// True when there is no heap, or the heap is in its abort state and the
// calling thread is not inside it.
bool heapInAbortState();
// The calling thread's linked record, or null.
HeapEntryRecord* heapCurrentEntryRecord();

void pushAbortUnwind(HeapEntryRecord* record, AbortUnwindObject* object);
void popAbortUnwind(HeapEntryRecord* record, AbortUnwindObject* object);

// Enters the heap for the lifetime of the object: under the entry lock it
// checks heapInAbortState and links its record. entered() is false when the
// heap was in its abort state (the caller runs its abort handler instead).
class HeapEntry {
 public:
  HeapEntry();
  ~HeapEntry();
  HeapEntry(const HeapEntry&) = delete;
  HeapEntry& operator=(const HeapEntry&) = delete;

  bool entered() const { return m_entered; }
  // True for the thread's outermost entry: the one where the abort lands.
  bool isOutermost() const { return m_record.heap != nullptr; }
  HeapEntryRecord& record() { return m_record; }

 private:
  HeapEntryRecord m_record;
  bool m_entered = false;
};

enum class HeapEntryResult { Completed, Aborted, Refused };

// Runs fn inside a heap entry. A HeapAbort passes through nested entries and
// is caught by the outermost one, which reports Aborted after fn's frames
// have been unwound.
template <class Fn>
HeapEntryResult heapEnter(Fn&& fn) {
  HeapEntry entry;
  if (!entry.entered()) return HeapEntryResult::Refused;
  try {
    std::forward<Fn>(fn)();
  } catch (const HeapAbort&) {
    if (!entry.isOutermost()) throw;
    return HeapEntryResult::Aborted;
  }
  return HeapEntryResult::Completed;
}

}  // namespace gc
