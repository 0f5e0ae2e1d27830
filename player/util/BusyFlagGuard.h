// BusyFlagGuard: exclusive use of a resource marked by a flag byte under a
// critical section (the HTTP tunnel of media connections holds one around
// each exchange). A second guard on the same flag waits, checking every
// 20 ms, until the first is gone.
//
// Invariant: the flag is read and written only while the section is held;
// a waiting thread holds nothing while it sleeps, and there is no fairness
// among waiters.
#pragma once

#include <cstdint>

#include "platform/threads/PlatformCriticalSection.h"

namespace platform {

class BusyFlagGuard {
 public:
  // Waits until the flag is 0, then sets it to 1.
  BusyFlagGuard(PlatformCriticalSection& lock, uint8_t* flag);
  // Sets the flag back to 0.
  ~BusyFlagGuard();
  BusyFlagGuard(const BusyFlagGuard&) = delete;
  BusyFlagGuard& operator=(const BusyFlagGuard&) = delete;

 private:
  PlatformCriticalSection& m_lock;
  uint8_t* m_flag;
};

}  // namespace platform
