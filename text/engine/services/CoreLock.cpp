// Taking and releasing the core lock under its monitor.
#include "text/engine/services/CoreLock.h"

#include "gc/heap/SpinLock.h"

namespace cts {

bool CoreLock::heldByCurrentThread() const {
  // Relaxed order is enough: a thread finds its own token here after storing it itself, and
  // whatever another thread stores compares unequal.
  return holder.load(std::memory_order_relaxed) == gc::currentThreadToken();
}

void coreLock(CoreLock& lock, bool& acquired, bool tryOnly) {
  acquired = false;
  platform::CriticalSectionScope scope(lock.monitor);
  // Tested again after each wait, because another thread may take the lock between the notify and
  // this waiter's return.
  while (lock.monitor.state().busy) {
    if (tryOnly) return;
    lock.monitor.wait();
  }
  lock.monitor.state().busy = true;
  lock.holder.store(gc::currentThreadToken(), std::memory_order_relaxed);
  acquired = true;
}

void coreUnlock(CoreLock& lock, bool& acquired) {
  if (!acquired) return;
  platform::CriticalSectionScope scope(lock.monitor);
  lock.holder.store(0, std::memory_order_relaxed);
  lock.monitor.state().busy = false;
  lock.monitor.notify();
  acquired = false;
}

}  // namespace cts
