// The busy-flag guard with real threads: a second guard waits until the
// first is gone, and the flag is back to 0 afterwards.
#include "player/util/BusyFlagGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/threads/PlatformThread.h"

namespace platform::test {
namespace {

TEST(BusyFlagGuardTest, SecondGuardWaitsForTheFirst) {
  PlatformCriticalSection lock;
  uint8_t flag = 0;
  std::atomic<bool> firstHeld{false};
  std::atomic<bool> firstReleased{false};
  bool secondSawRelease = false;
  std::thread first([&] {
    BusyFlagGuard guard(lock, &flag);
    firstHeld = true;
    sleepMilliseconds(60);
    firstReleased = true;
  });
  while (!firstHeld) yieldThread();
  {
    BusyFlagGuard guard(lock, &flag);
    secondSawRelease = firstReleased;
  }
  first.join();
  EXPECT_TRUE(secondSawRelease);
  EXPECT_EQ(flag, 0);
}

TEST(BusyFlagGuardTest, GuardsExcludeEachOther) {
  PlatformCriticalSection lock;
  uint8_t flag = 0;
  int inside = 0;
  int most = 0;
  int rounds = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i) {
        BusyFlagGuard guard(lock, &flag);
        // Plain counters: the guard alone keeps these accesses apart.
        ++inside;
        most = std::max(most, inside);
        ++rounds;
        sleepMilliseconds(1);
        --inside;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(most, 1);
  EXPECT_EQ(rounds, 9);
  EXPECT_EQ(flag, 0);
}

}  // namespace
}  // namespace platform::test
