// The run loop on the virtual clock: the order of timers and posts, the
// repeating timer's schedule, a worker's post waking an idle loop, and the
// posts refused once the loop has stopped; the frame timer's interval and
// the message budget by frame rate.
#include "host/shell/RunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/shell/PlatformPlayer.h"

namespace shell::test {
namespace {

struct LoopFixture {
  VirtualRunLoopClock clock;
  RunLoop loop{clock};
  std::vector<std::string> log;
  int64_t at() { return clock.nowMilliseconds() - VirtualRunLoopClock::kStart; }
  void record(const std::string& what) { log.push_back(what + "@" + std::to_string(at())); }
};

TEST(RunLoopTest, TimersRunInDeadlineOrderAndPostsBeforeThem) {
  LoopFixture f;
  f.loop.addTimer(30, false, [&] { f.record("thirty"); });
  f.loop.addTimer(10, false, [&] { f.record("ten"); });
  const RunLoop::TimerId every = f.loop.addTimer(25, true, [&] { f.record("every"); });
  const RunLoop::TimerId cancelled = f.loop.addTimer(20, false, [&] { f.record("cancelled"); });
  f.loop.cancelTimer(cancelled);
  f.loop.post([&] { f.record("posted"); });
  while (f.at() < 75) f.loop.runPass();
  f.loop.cancelTimer(every);
  EXPECT_EQ(f.log, (std::vector<std::string>{"posted@0", "ten@10", "every@25", "thirty@30", "every@50",
                                             "every@75"}));
  EXPECT_FALSE(f.loop.hasTimer(every));
}

// A loop without a timer sleeps on its eventfd until another thread posts;
// the post runs in the pass the wake-up ends.
TEST(RunLoopTest, AWorkerPostWakesAnIdleLoopWithinOnePass) {
  LoopFixture f;
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(f.loop.post([&] { f.record("from the worker"); }));
  });
  f.loop.runPass();
  worker.join();
  EXPECT_EQ(f.loop.passes(), 1);
  EXPECT_EQ(f.log, (std::vector<std::string>{"from the worker@0"}));
}

TEST(RunLoopTest, AStoppedLoopDropsLatePostsAndItsTimers) {
  LoopFixture f;
  f.loop.addTimer(5, true, [&] {
    f.record("tick");
    f.loop.stop();
  });
  f.loop.post([&] { f.record("early"); });
  f.loop.run(100);
  EXPECT_TRUE(f.loop.stopped());
  EXPECT_FALSE(f.loop.post([&] { f.record("late"); }));
  f.loop.runPass();
  EXPECT_EQ(f.log, (std::vector<std::string>{"early@0", "tick@5"}));
}

TEST(RunLoopTest, TheFrameTimerAndTheMessageBudgetFollowTheFrameRate) {
  const struct {
    double framesPerSecond;
    uint32_t timer;
    int32_t budget;
  } rows[] = {{24, 41, 126}, {1, 1000, 3030}, {30, 33, 101}, {1000, 1, 3}, {0.5, 2000, 6060}};
  for (const auto& row : rows) {
    const double interval = 1000.0 / row.framesPerSecond;
    EXPECT_EQ(frameTimerMilliseconds(interval), row.timer) << row.framesPerSecond;
    EXPECT_EQ(messageServiceBudget(interval), row.budget) << row.framesPerSecond;
  }
}

}  // namespace
}  // namespace shell::test
