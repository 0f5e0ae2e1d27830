// Threads and events on pthreads.
//
// Invariant: the thread main runs the body inside gc's heap entry and
// catches the out-of-memory abort there, so the abort never leaves the
// thread and the record's flags are always cleared at the end.
#include "platform/threads/PlatformThread.h"

#include <errno.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "base/Check.h"
#include "gc/heap/HeapEntry.h"
#include "platform/threads/TimeServices.h"

namespace platform {
namespace {

void* threadMain(void* argument) {
  auto* record = static_cast<PlatformThread*>(argument);
  if (!record) return nullptr;
  gc::heapEnter([record] { record->entry(record->argument); });
  // Cleared with or without a heap: a body skipped for a heap in its abort
  // state must not leave the record looking alive.
  CriticalSectionScope scope(record->lock);
  record->running = false;
  record->stopRequested = false;
  pthread_cond_broadcast(&record->finished.condition);
  return nullptr;
}

void joinFinished(PlatformThread* record) {
  if (!record->joinable) return;
  pthread_join(record->handle, nullptr);
  record->joinable = false;
}

}  // namespace

void initPlatformThread(PlatformThread* record, uint32_t kind) {
  record->kind = kind;
  record->stopRequested = false;
  record->running = false;
  record->entry = nullptr;
  record->argument = nullptr;
  record->handle = pthread_t{};
  record->spare = 0;
  record->joinable = false;
}

int startPlatformThread(PlatformThread* record, PlatformThreadEntry entry, void* argument, int /*priority*/) {
  // A record started again: its previous thread has finished its body.
  joinFinished(record);
  {
    CriticalSectionScope scope(record->lock);
    record->entry = entry;
    record->argument = argument;
    record->running = true;
  }
  int error = pthread_create(&record->handle, nullptr, threadMain, record);
  if (error != 0) {
    CriticalSectionScope scope(record->lock);
    record->running = false;
    return error;
  }
  record->joinable = true;
  return 0;
}

bool isPlatformThreadRunning(PlatformThread* record) {
  CriticalSectionScope scope(record->lock);
  return record->running;
}

bool isPlatformThreadStopRequested(PlatformThread* record) {
  CriticalSectionScope scope(record->lock);
  return record->stopRequested;
}

bool stopPlatformThread(PlatformThread* record, uint32_t timeoutMilliseconds) {
  PlatformCriticalSection& lock = record->lock;
  if (!lock.mutexValid()) {
    // A section whose mutex could not be made cannot be waited on: the
    // running flag is polled every 20 ms.
    record->stopRequested = true;
    const int32_t start = getTimerMilliseconds();
    for (;;) {
      if (!record->running) return true;
      sleepMilliseconds(20);
      if (timerMillisecondsSince(start) >= timeoutMilliseconds) return false;
    }
  }
  // The mutex itself, not a section entry: the wait gives it up, and the
  // finishing thread enters the section meanwhile to clear the flags.
  pthread_mutex_lock(&lock.fMutex);
  record->stopRequested = true;
  const bool timedOut = waitWithDeadline(monotonicWaitClock(), record->finished.condition, lock.fMutex,
                                         timeoutMilliseconds, [record] { return !record->running; });
  pthread_mutex_unlock(&lock.fMutex);
  return !timedOut;
}

void destroyPlatformThread(PlatformThread* record) {
  stopPlatformThread(record, 2000);
  joinFinished(record);
}

int initPlatformEvent(PlatformEvent* event, PlatformThread* owner, WaitClock* clock) {
  event->owner = owner;
  event->clock = clock ? clock : &monotonicWaitClock();
  initMonotonicCondition(event->condition);
  PLUMO_CHECK(pthread_mutex_init(&event->mutex, nullptr) == 0);
  event->signalled = false;
  return 0;
}

void destroyPlatformEvent(PlatformEvent* event) {
  pthread_cond_destroy(&event->condition);
  pthread_mutex_destroy(&event->mutex);
}

void signalPlatformEvent(PlatformEvent* event) {
  pthread_mutex_lock(&event->mutex);
  event->signalled = true;
  pthread_cond_signal(&event->condition);
  pthread_mutex_unlock(&event->mutex);
}

bool waitPlatformEvent(PlatformEvent* event, int32_t milliseconds) {
  pthread_mutex_lock(&event->mutex);
  auto signalled = [event] { return event->signalled; };
  bool timedOut = false;
  if (milliseconds == kWaitForever) {
    waitWithoutDeadline(event->condition, event->mutex, signalled);
  } else {
    timedOut = waitWithDeadline(*event->clock, event->condition, event->mutex,
                                static_cast<uint32_t>(milliseconds), signalled);
  }
  event->signalled = false;
  pthread_mutex_unlock(&event->mutex);
  return timedOut;
}

void resetPlatformEvent(PlatformEvent* event) {
  pthread_mutex_lock(&event->mutex);
  event->signalled = false;
  pthread_mutex_unlock(&event->mutex);
}

void sleepMilliseconds(uint32_t milliseconds) {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(milliseconds / 1000);
  until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000;
  if (until.tv_nsec >= 1000000000) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void yieldThread() { sched_yield(); }

int getProcessorCount() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count < 1 ? 1 : static_cast<int>(count);
}

}  // namespace platform
