// The frame clock in real time (these cases run under the thread
// sanitizer): the clock thread asks the main thread for ticks and waits for
// their end, a wake-up request gets a tick long before the next frame, and
// the stop and the end of the thread. No case asserts a duration: the waits
// for the clock thread only bound how long a broken clock may hang the test.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "player/core/tests/PlayerFixture.h"

namespace player::test {
namespace {

// A platform player whose tick request posts to the test's main loop.
class ClockPlayer : public TestPlayer {
 public:
  using TestPlayer::TestPlayer;
  ~ClockPlayer() override { clock().endThread(); }

  void requestTick() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_requests;
    m_wanted.notify_all();
  }
  void clockThreadExiting() override { ++exits; }

  // Waits for a request after the given count; false when none came.
  bool waitForRequestAfter(int32_t seen) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_wanted.wait_for(lock, std::chrono::seconds(10), [&] { return m_requests > seen; });
  }
  int32_t requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

  std::atomic<int32_t> exits{0};

 private:
  std::mutex m_mutex;
  std::condition_variable m_wanted;
  int32_t m_requests = 0;
};

class ClockThreadTest : public PlayerTest {
 protected:
  ClockPlayer* makeClockPlayer(double interval) {
    movies.interval = interval;
    services.displays.hasView = true;
    // The null clock is the real one.
    inHeap(
        [&] { clockPlayer = new ClockPlayer(&globals, gc, services.seams(nullptr), journal, &destroyed); });
    player = clockPlayer;
    player->m_state.rootStarted = true;
    return clockPlayer;
  }
  // Answers one tick request of the clock thread on this thread. Requests
  // are counted against those already answered: the clock thread may post
  // its next request before this thread looks, and then waits for its tick.
  bool answerOneRequest() {
    if (!clockPlayer->waitForRequestAfter(answered)) return false;
    answered = clockPlayer->requests();
    player->playTick(true);
    return true;
  }

  ClockPlayer* clockPlayer = nullptr;
  int32_t answered = 0;
};

TEST_F(ClockThreadTest, TheClockAsksForTicksAndFramesPlay) {
  makeClockPlayer(5.0);
  EXPECT_EQ(clockPlayer->requests(), 0);  // no tick before the clock starts
  ASSERT_TRUE(player->clock().start());
  while (count("updateScreen") < 5) ASSERT_TRUE(answerOneRequest());
  player->clock().stop();
  EXPECT_FALSE(player->m_clockThreadMode);
  clockPlayer->clock().endThread();
  EXPECT_EQ(clockPlayer->exits.load(), 1);
}

TEST_F(ClockThreadTest, AWakeRequestGetsATickBeforeTheNextFrame) {
  makeClockPlayer(1000000.0);
  ASSERT_TRUE(player->clock().start());
  ASSERT_TRUE(answerOneRequest());  // the first frame is due at once
  ASSERT_EQ(count("updateScreen"), 1);
  player->clock().requestWakeNow();
  ASSERT_TRUE(answerOneRequest());
  EXPECT_EQ(count("updateScreen"), 1);  // woken, but no frame is due
  clockPlayer->clock().endThread();
}

TEST_F(ClockThreadTest, AClockThatNeverStartedEndsQuietly) {
  makeClockPlayer(40.0);
  player->m_state.rootStarted = false;
  EXPECT_FALSE(player->clock().start());
  clockPlayer->clock().endThread();
  EXPECT_EQ(clockPlayer->exits.load(), 0);
  EXPECT_EQ(clockPlayer->requests(), 0);
}

}  // namespace
}  // namespace player::test
