// The main loop of tests whose streams and sockets post to a message queue:
// a drain at each wake-up until a condition holds, a wait for a target's
// worker, and the close-and-reap of a tear-down. Every wait is bounded by
// time (base/tests/WaitFor.h), never by a count of drains.
#pragma once

#include <chrono>
#include <thread>

#include "base/tests/WaitFor.h"
#include "player/runtime/ASyncManager.h"

namespace player::test {

// Drains the queue at each wake-up (or every 50 ms) until done holds;
// whether it holds.
template <class Done>
bool serviceUntil(EventFdWakeUp& wakeUp, ASyncManager& queue, Done&& done) {
  return base::test::turnUntil(done, [&] {
    wakeUp.takeWakeUps(50);
    queue.processMessages(1000);
  });
}

// Until the target's worker has ended (its last message is posted by then).
inline bool waitForWorker(const NetworkASync& target) {
  return base::test::waitUntil([&] { return target.workerFinished(); });
}

// Closes every target and reaps them as their workers end; whether none is
// left.
inline bool closeAndReapAll(ASyncManager& queue) {
  queue.closeAllTargets();
  return base::test::turnUntil(
      [&] {
        queue.reapClosedTargets(nullptr);
        return queue.firstTarget() == nullptr;
      },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
}

}  // namespace player::test
