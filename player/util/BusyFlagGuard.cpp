// The busy-flag guard (see the header).
#include "player/util/BusyFlagGuard.h"

#include "platform/threads/PlatformThread.h"

namespace platform {

namespace {
constexpr uint32_t kPollMilliseconds = 20;
}  // namespace

BusyFlagGuard::BusyFlagGuard(PlatformCriticalSection& lock, uint8_t* flag) : m_lock(lock), m_flag(flag) {
  for (;;) {
    enterCriticalSection(m_lock);
    // Leaves the loop with the section still held, so testing for 0 and storing 1 form one step;
    // otherwise two waiters could both see 0 and both go on.
    if (*m_flag == 0) break;
    leaveCriticalSection(m_lock);
    sleepMilliseconds(kPollMilliseconds);
  }
  *m_flag = 1;
  leaveCriticalSection(m_lock);
}

BusyFlagGuard::~BusyFlagGuard() {
  CriticalSectionScope scope(m_lock);
  *m_flag = 0;
}

}  // namespace platform
