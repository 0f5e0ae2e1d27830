// Critical sections: the recursive mutex with its owner and depth, and the
// link into the heap's abort-unwind list.
//
// Invariant: the owner word is written only by the thread that holds the
// mutex (its own token on the first level, 0 as it releases the last), so a
// thread comparing it with its own token never races with a change that
// matters to it.
#include "platform/threads/PlatformCriticalSection.h"

#include "base/Check.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "gc/heap/SpinLock.h"

namespace platform {

PlatformCriticalSection::PlatformCriticalSection() {
  pthread_mutexattr_t attributes;
  bool made = pthread_mutexattr_init(&attributes) == 0;
  made = made && pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0;
  made = made && pthread_mutex_init(&fMutex, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  // A section without its mutex would give no mutual exclusion at all.
  PLUMO_CHECK(made);
  fMutexValid = true;
}

PlatformCriticalSection::~PlatformCriticalSection() {
  if (!fMutexValid) return;
  // A held section is left alone: destroying a locked mutex is undefined.
  if (m_owner.load(std::memory_order_relaxed) != 0 || pthread_mutex_trylock(&fMutex) != 0) {
    fMutexValid = false;
    return;
  }
  pthread_mutex_unlock(&fMutex);
  fMutexValid = pthread_mutex_destroy(&fMutex) != 0;
}

bool PlatformCriticalSection::heldByCurrentThread() const {
  return m_owner.load(std::memory_order_relaxed) == gc::currentThreadToken();
}

void PlatformCriticalSection::enter() {
  pthread_mutex_lock(&fMutex);
  if (m_lockDepth++ == 0) m_owner.store(gc::currentThreadToken(), std::memory_order_relaxed);
}

void PlatformCriticalSection::leave() {
  if (!heldByCurrentThread()) return;
  if (--m_lockDepth == 0) m_owner.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&fMutex);
}

uint32_t PlatformCriticalSection::releaseOwnerForWait() {
  PLUMO_CHECK(heldByCurrentThread() && m_lockDepth == 1);
  const uint32_t counted = m_enterCount;
  if (counted != 0) {
    m_enterCount = 0;
    if (gc::HeapEntryRecord* record = gc::heapCurrentEntryRecord()) gc::popAbortUnwind(record, this);
  }
  m_lockDepth = 0;
  m_owner.store(0, std::memory_order_relaxed);
  return counted;
}

void PlatformCriticalSection::retakeOwnerAfterWait(uint32_t enterCount) {
  m_lockDepth = 1;
  m_owner.store(gc::currentThreadToken(), std::memory_order_relaxed);
  if (enterCount != 0) {
    m_enterCount = enterCount;
    if (gc::HeapEntryRecord* record = gc::heapCurrentEntryRecord()) gc::pushAbortUnwind(record, this);
  }
}

void PlatformCriticalSection::abortRelease() noexcept {
  if (!heldByCurrentThread()) return;
  while (m_enterCount != 0) {
    if (--m_enterCount == 0) {
      if (gc::HeapEntryRecord* record = gc::heapCurrentEntryRecord()) gc::popAbortUnwind(record, this);
    }
    leave();
  }
}

void enterCriticalSection(PlatformCriticalSection& section) {
  section.enter();
  if (!gc::heapInstance()) return;
  gc::HeapEntryRecord* record = gc::heapCurrentEntryRecord();
  if (!record) return;
  if (section.m_enterCount++ == 0) gc::pushAbortUnwind(record, &section);
}

void leaveCriticalSection(PlatformCriticalSection& section) {
  if (!section.heldByCurrentThread()) return;
  if (section.m_enterCount != 0 && gc::heapInstance()) {
    if (--section.m_enterCount == 0) {
      if (gc::HeapEntryRecord* record = gc::heapCurrentEntryRecord()) gc::popAbortUnwind(record, &section);
    }
  }
  section.leave();
}

}  // namespace platform
