// The watchdog thread against a machine core: its raise reaches the next
// stack check on the core's thread while the main thread suspends and
// resumes the count, no raise ever turns into a stack overflow, and stop
// ends the thread. Run under ThreadSanitizer too (label tsan).
#include "binding/core/ScriptWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "vm/core/tests/CoreFixture.h"

namespace velmora {
namespace {

class FakeClock final : public WatchdogClock {
 public:
  uint32_t milliseconds() override { return now.load(); }
  std::atomic<uint32_t> now{5000};
};

using ScriptWatchdogThreadTest = test::CoreTest;

// Stack checks on this thread until the core's interrupt handler has run or
// a generous bound passes (a failure, never a measured time).
bool checkUntilInterrupted(test::TestCore* core, ScriptWatchdog& watchdog) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int turn = 0; std::chrono::steady_clock::now() < giveUp; ++turn) {
    core->stackCheck(nullptr);
    if (core->events.find('i') != std::string::npos) return true;
    // The main thread's own use of the locked state, as the player makes it.
    if (turn % 2) watchdog.suspendTimeout();
    else watchdog.resumeTimeout();
    std::this_thread::yield();
  }
  return false;
}

TEST_F(ScriptWatchdogThreadTest, AnOverdueScriptIsInterruptedAtItsNextStackCheck) {
  core->setStackLimit(AvmCore::threadStackLimit(0));
  FakeClock clock;
  ScriptWatchdog watchdog(*core, clock);
  watchdog.arm(1000);
  watchdog.start(std::chrono::milliseconds(1));
  EXPECT_TRUE(watchdog.running());
  clock.now += 5000;
  EXPECT_TRUE(checkUntilInterrupted(core, watchdog));
  watchdog.disarmTimeout();
  watchdog.stop();
  EXPECT_FALSE(watchdog.running());
  core->stackCheck(nullptr);
  EXPECT_EQ(core->events.find('o'), std::string::npos) << "a raise is never a stack overflow";
  char probe;
  EXPECT_TRUE(core->stackClear(reinterpret_cast<uintptr_t>(&probe)))
      << "the stopped watchdog's raises are taken";
}

TEST_F(ScriptWatchdogThreadTest, AStoppedOrDestroyedWatchdogEndsItsThread) {
  FakeClock clock;
  {
    ScriptWatchdog watchdog(*core, clock);
    watchdog.start();
    watchdog.stop();
    EXPECT_FALSE(watchdog.running());
    watchdog.stop();
    watchdog.start(std::chrono::milliseconds(1));
    EXPECT_TRUE(watchdog.running());
  }
  EXPECT_EQ(core->interruptReason(), 0) << "never armed";
}

}  // namespace
}  // namespace velmora
