// The main run loop (see the header).
#include "host/shell/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace shell {

// Runs posted actions and timers pass by pass. post queues under m_postLock and then wakes the
// clock; runPass waits only on an empty queue, runs what it swapped out, then fires the due
// timers, so a posted action can still cancel a timer due in that pass. Timers take no lock.
void VirtualRunLoopClock::waitUntil(int64_t deadline) {
  if (deadline == kNoDeadline) {
    if (m_wakeUp.takeWakeUps(kIdleWaitMilliseconds) > 0) ++m_wakeUps;
    return;
  }
  if (m_wakeUp.takeWakeUps(0) > 0) {
    ++m_wakeUps;
    return;
  }
  if (deadline > m_now.load()) m_now = deadline;
}

RunLoop::TimerId RunLoop::addTimer(int64_t intervalMilliseconds, bool repeats, std::function<void()> action) {
  const int64_t interval = std::max<int64_t>(intervalMilliseconds, 1);
  const TimerId id = ++m_lastId;
  m_timers.push_back(
      {id, m_clock.nowMilliseconds() + interval, repeats ? interval : 0, ++m_order, std::move(action)});
  return id;
}

void RunLoop::cancelTimer(TimerId id) {
  std::erase_if(m_timers, [id](const Timer& timer) { return timer.id == id; });
}

bool RunLoop::hasTimer(TimerId id) const {
  return std::any_of(m_timers.begin(), m_timers.end(), [id](const Timer& timer) { return timer.id == id; });
}

void RunLoop::scheduleOnce(double seconds, std::function<void()> action) {
  // 0.0004 seconds rounds up to 1 ms; a negative delay counts as 0, which addTimer raises to 1.
  addTimer(int64_t(std::ceil(std::max(seconds, 0.0) * 1000.0)), false, std::move(action));
}

bool RunLoop::post(std::function<void()> action) {
  {
    std::lock_guard<std::mutex> hold(m_postLock);
    if (m_stopped) return false;
    m_posted.push_back(std::move(action));
  }
  m_clock.wake();
  return true;
}

int64_t RunLoop::firstDeadline() const {
  int64_t first = RunLoopClock::kNoDeadline;
  for (const Timer& timer : m_timers) {
    // kNoDeadline is -1, below real deadlines, so it is tested first or the minimum would stay -1.
    if (first == RunLoopClock::kNoDeadline || timer.due < first) first = timer.due;
  }
  return first;
}

void RunLoop::runPass() {
  if (stopped()) return;
  bool ready;
  {
    std::lock_guard<std::mutex> hold(m_postLock);
    ready = !m_posted.empty();
  }
  if (!ready) m_clock.waitUntil(firstDeadline());
  ++m_passes;
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard<std::mutex> hold(m_postLock);
    // Swapping lets the actions run unlocked, so they may call post or stop without deadlock; what
    // they post waits for the next pass.
    posted.swap(m_posted);
  }
  for (std::function<void()>& action : posted) {
    // stop clears only m_posted, so the rest of this swapped batch is dropped here.
    if (stopped()) return;
    action();
  }
  runDueTimers();
}

void RunLoop::runDueTimers() {
  const int64_t now = m_clock.nowMilliseconds();
  std::vector<Timer> due;
  for (const Timer& timer : m_timers) {
    if (timer.due <= now) due.push_back(timer);
  }
  std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (const Timer& fired : due) {
    // An earlier action of this pass may have cancelled it, or stopped the loop.
    if (stopped()) return;
    // Looked up again by id, as earlier actions may have changed m_timers.
    auto it =
        std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.id == fired.id; });
    if (it == m_timers.end()) continue;
    // Copied out because the erase below, or the action itself through cancelTimer or addTimer,
    // may destroy or move the stored one.
    std::function<void()> action = it->action;
    if (it->interval == 0) {
      m_timers.erase(it);
    } else {
      it->due += it->interval;
      // With interval 40, due 1000 and now 1100, 1040 is already past, so the next deadline is
      // 1140.
      if (it->due <= now) it->due = now + it->interval;
    }
    action();
  }
}

void RunLoop::run(int64_t passLimit) {
  for (int64_t pass = 0; !stopped() && (passLimit == 0 || pass < passLimit); ++pass) runPass();
}

void RunLoop::stop() {
  {
    std::lock_guard<std::mutex> hold(m_postLock);
    m_stopped = true;
    m_posted.clear();
  }
  m_timers.clear();
}

bool RunLoop::stopped() const {
  std::lock_guard<std::mutex> hold(m_postLock);
  return m_stopped;
}

}  // namespace shell
