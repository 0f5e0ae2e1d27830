// The monotonic wait clock on clock_gettime and pthread_cond_timedwait.
//
// Invariant: the absolute deadline handed to pthread_cond_timedwait is on
// the clock the condition was made with (CLOCK_MONOTONIC).
#include "platform/threads/WaitClock.h"

#include <time.h>

#include "base/Check.h"

namespace platform {
namespace {

class MonotonicWaitClock final : public WaitClock {
 public:
  int64_t nowNanoseconds() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
  }
  void waitUntil(pthread_cond_t& condition, pthread_mutex_t& mutex, int64_t deadline) override {
    timespec at{};
    at.tv_sec = static_cast<time_t>(deadline / 1000000000);
    at.tv_nsec = static_cast<long>(deadline % 1000000000);
    pthread_cond_timedwait(&condition, &mutex, &at);
  }
};

}  // namespace

WaitClock& monotonicWaitClock() {
  // Stateless: one instance serves every wait.
  static MonotonicWaitClock clock;
  return clock;
}

void initMonotonicCondition(pthread_cond_t& condition) {
  pthread_condattr_t attributes;
  PLUMO_CHECK(pthread_condattr_init(&attributes) == 0);
  PLUMO_CHECK(pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0);
  PLUMO_CHECK(pthread_cond_init(&condition, &attributes) == 0);
  pthread_condattr_destroy(&attributes);
}

}  // namespace platform
