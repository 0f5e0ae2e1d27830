// The core lock: one thread at a time runs the layout core. A binary lock
// (a busy flag) guarded by a platform monitor, so that waiters sleep on its
// condition, and an RAII scope that always clears the flag, also when an
// out-of-memory abort unwinds through it.
//
// Invariant: the busy flag is set exactly while one thread holds the lock,
// and only that thread clears it. The lock is not recursive: a thread that
// holds it and may come back to it (the out-of-memory notification, which
// arrives in the middle of an allocation made under it) only tries it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/threads/Monitor.h"
#include "text/engine/devicefonts/FontCache.h"

namespace cts {

struct CoreLockState {
  bool busy = false;
};

class CoreLock final : public CoreLockProbe {
 public:
  bool heldByCurrentThread() const override;

  // The monitor's section links itself into the thread's abort-unwind list
  // while a thread is inside it (waiting or testing the flag).
  platform::Monitor<CoreLockState> monitor;
  std::atomic<uintptr_t> holder{0};  // gc::currentThreadToken of the holder, 0 when free
};

// Takes the lock: while it is busy a try-only call answers acquired false,
// any other call waits. Sets acquired when taken.
void coreLock(CoreLock& lock, bool& acquired, bool tryOnly);
// Releases the lock when acquired is set, wakes one waiter, clears acquired.
void coreUnlock(CoreLock& lock, bool& acquired);

// Holds the core lock for its lifetime (try-only: when it was free).
class CoreLockScope {
 public:
  explicit CoreLockScope(CoreLock& lock, bool tryOnly = false) : m_lock(lock) {
    coreLock(lock, m_acquired, tryOnly);
  }
  ~CoreLockScope() { coreUnlock(m_lock, m_acquired); }
  CoreLockScope(const CoreLockScope&) = delete;
  CoreLockScope& operator=(const CoreLockScope&) = delete;

  bool acquired() const { return m_acquired; }

 private:
  CoreLock& m_lock;
  bool m_acquired = false;
};

}  // namespace cts
