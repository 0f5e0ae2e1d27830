// The clock that timed waits measure their deadline on, and the one loop
// that every timed wait of this folder runs.
//
// Invariant: a timed wait ends only when its condition is met or its
// deadline has passed on its clock; a wake-up of the condition variable
// with nothing changed (spurious, or a poll of a test clock) just waits
// again for the time that is left. Conditions are made on CLOCK_MONOTONIC,
// so setting the wall clock never stretches or cuts a wait.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace platform {

class WaitClock {
 public:
  virtual ~WaitClock() = default;
  // The clock's time in nanoseconds; only differences mean anything.
  virtual int64_t nowNanoseconds() = 0;
  // One wait on the condition, the mutex held, that returns at the latest
  // at the deadline (this clock's time). It may return earlier for no
  // reason; the caller re-checks.
  virtual void waitUntil(pthread_cond_t& condition, pthread_mutex_t& mutex, int64_t deadline) = 0;
};

// CLOCK_MONOTONIC: the clock of every wait unless a test gives its own.
WaitClock& monotonicWaitClock();

// Creates a condition variable whose timed waits run on CLOCK_MONOTONIC
// (the clock monotonicWaitClock's waits pass to it). Aborts on failure.
void initMonotonicCondition(pthread_cond_t& condition);

// Such a condition for the life of its owner.
struct MonotonicCondition {
  MonotonicCondition() { initMonotonicCondition(condition); }
  ~MonotonicCondition() { pthread_cond_destroy(&condition); }
  MonotonicCondition(const MonotonicCondition&) = delete;
  MonotonicCondition& operator=(const MonotonicCondition&) = delete;

  pthread_cond_t condition;
};

// Waits on the condition (mutex held) until done() answers true, or for at
// most `milliseconds` of the clock's time. True when it timed out; done()
// is asked first, so a condition met at the deadline is not a time-out.
template <class Done>
bool waitWithDeadline(WaitClock& clock, pthread_cond_t& condition, pthread_mutex_t& mutex,
                      uint32_t milliseconds, Done done) {
  const int64_t deadline = clock.nowNanoseconds() + int64_t{milliseconds} * 1000000;
  while (!done()) {
    if (clock.nowNanoseconds() >= deadline) return true;
    clock.waitUntil(condition, mutex, deadline);
  }
  return false;
}

// The same without a limit.
template <class Done>
void waitWithoutDeadline(pthread_cond_t& condition, pthread_mutex_t& mutex, Done done) {
  while (!done()) pthread_cond_wait(&condition, &mutex);
}

}  // namespace platform
