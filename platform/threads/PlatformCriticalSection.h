// Recursive critical sections that an out-of-memory abort releases.
//
// A section is a recursive pthread mutex that also records which thread
// holds it and how deep. Entered through enterCriticalSection by a thread
// inside the heap, it is linked into that thread's abort-unwind list on the
// first such entry; the heap's abort calls unwind() (abortRelease) before
// the C++ unwinding starts, which releases every such entry. The scopes that
// the unwinding then leaves find the section no longer held by their thread,
// so their leave does nothing.
//
// Invariants: m_enterCount <= the lock depth; both change only on the
// holding thread; a section is on the abort-unwind list exactly while
// m_enterCount is not 0.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "gc/heap/AbortUnwindObject.h"

namespace platform {

class CoreCriticalSectionBase : public gc::AbortUnwindObject {
 public:
  virtual void enter() = 0;
  virtual void leave() = 0;
};

class PlatformCriticalSection : public CoreCriticalSectionBase {
 public:
  PlatformCriticalSection();
  ~PlatformCriticalSection() override;
  PlatformCriticalSection(const PlatformCriticalSection&) = delete;
  PlatformCriticalSection& operator=(const PlatformCriticalSection&) = delete;

  // Locks the mutex (again, when the calling thread holds it).
  void enter() override;
  // Unlocks one level; does nothing unless the calling thread holds it.
  void leave() override;
  // The abort's release: leaves once per counted entry, unlinking the
  // section on the last. Called by the heap for a linked section.
  void unwind() noexcept override { abortRelease(); }
  void abortRelease() noexcept;

  bool heldByCurrentThread() const;
  uint32_t lockDepth() const { return m_lockDepth; }  // meaningful on the holder
  uint32_t enterCount() const { return m_enterCount; }
  bool mutexValid() const { return fMutexValid; }

  // Entries made while the holding thread had a heap entry record.
  uint32_t m_enterCount = 0;
  pthread_mutex_t fMutex;
  bool fMutexValid = false;

 private:
  template <class State>
  friend class Monitor;
  // Around a condition wait, which releases and retakes the mutex itself.
  // The waiter's counted entries and its abort-unwind link go with it: while
  // it waits another thread may hold the section, count its own entries and
  // link it into its own list. Returns the waiter's count for the retake.
  uint32_t releaseOwnerForWait();
  void retakeOwnerAfterWait(uint32_t enterCount);

  std::atomic<uintptr_t> m_owner{0};  // gc::currentThreadToken of the holder
  uint32_t m_lockDepth = 0;
};

// Adds nothing; the name the owners of sections use.
class CriticalSection : public PlatformCriticalSection {};

// Entering a section at a call site: enter, then count the entry and link
// the section into the thread's abort-unwind list when the thread is
// inside the heap.
void enterCriticalSection(PlatformCriticalSection& section);
// The reverse; nothing when the calling thread does not hold the section
// (the abort released it).
void leaveCriticalSection(PlatformCriticalSection& section);

// Holds a section for its lifetime.
class CriticalSectionScope {
 public:
  explicit CriticalSectionScope(PlatformCriticalSection& section) : m_section(section) {
    enterCriticalSection(section);
  }
  ~CriticalSectionScope() { leaveCriticalSection(m_section); }
  CriticalSectionScope(const CriticalSectionScope&) = delete;
  CriticalSectionScope& operator=(const CriticalSectionScope&) = delete;

 private:
  PlatformCriticalSection& m_section;
};

}  // namespace platform
