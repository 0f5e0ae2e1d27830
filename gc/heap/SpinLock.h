// Spin locks of the memory manager.
//
// A waiter yields the processor after every failed attempt, so a thread that
// holds a lock is never starved by a waiter spinning on the same core (a busy
// spin stalls a two-core machine). OwnedSpinLock also records which thread
// holds it: the heap lock is re-entered, without locking again, by the thread
// that already holds it (a callback that allocates during a dispatch).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace gc {

// A word that names the calling thread; never 0.
inline uintptr_t currentThreadToken() noexcept {
  static thread_local char tag;
  return reinterpret_cast<uintptr_t>(&tag);
}

class SpinLock {
 public:
  void lock() noexcept {
    while (m_locked.exchange(true, std::memory_order_acquire)) {
      do {
        std::this_thread::yield();
      } while (m_locked.load(std::memory_order_relaxed));
    }
  }
  [[nodiscard]] bool tryLock() noexcept {
    return !m_locked.load(std::memory_order_relaxed) && !m_locked.exchange(true, std::memory_order_acquire);
  }
  void unlock() noexcept { m_locked.store(false, std::memory_order_release); }
  // Forces the lock open; only for a lock that no thread can be holding.
  void reset() noexcept { m_locked.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> m_locked{false};
};

class OwnedSpinLock {
 public:
  void lock() noexcept {
    m_lock.lock();
    m_holder.store(currentThreadToken(), std::memory_order_relaxed);
  }
  void unlock() noexcept {
    m_holder.store(0, std::memory_order_relaxed);
    m_lock.unlock();
  }
  bool heldByCurrentThread() const noexcept {
    return m_holder.load(std::memory_order_relaxed) == currentThreadToken();
  }
  // Takes the lock unless the calling thread holds it already; true when
  // this call took it (and must release it).
  [[nodiscard]] bool lockReentrant() noexcept {
    if (heldByCurrentThread()) return false;
    lock();
    return true;
  }

 private:
  SpinLock m_lock;
  std::atomic<uintptr_t> m_holder{0};
};

// Holds an OwnedSpinLock for a scope, re-entrantly. The release checks that
// the lock is still the calling thread's: the out-of-memory abort opens the
// heap lock itself before its exception unwinds through such scopes.
class ReentrantLockScope {
 public:
  explicit ReentrantLockScope(OwnedSpinLock& lock) noexcept : m_lock(lock), m_took(lock.lockReentrant()) {}
  ~ReentrantLockScope() {
    if (m_took && m_lock.heldByCurrentThread()) m_lock.unlock();
  }
  ReentrantLockScope(const ReentrantLockScope&) = delete;
  ReentrantLockScope& operator=(const ReentrantLockScope&) = delete;

 private:
  OwnedSpinLock& m_lock;
  bool m_took;
};

}  // namespace gc
