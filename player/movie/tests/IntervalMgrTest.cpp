// The interval manager on a fake clock: firing order, the short pass and
// its tenth-of-a-frame bound, catching up after a blocked script, the
// 32-interval limit, ids, security refusals, owners and the wake-up time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player/movie/IntervalTiming.h"
#include "gc/tests/GCFixture.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace player {
namespace {

struct ClockPlayer : IntervalPlayer {
  bool fastTimerLimit() const override { return clamp; }
  double rootFrameInterval() const override { return frameInterval; }
  int32_t milliseconds() const override { return now; }
  void cancelCompletions(const void* interval) override { cancelled.push_back(interval); }
  bool clamp = false;
  double frameInterval = 100;  // 10 frames a second
  int32_t now = 0;
  std::vector<const void*> cancelled;
};

// An interval that records its firings in a journal and may run a script.
struct JournalInterval : IntervalMgr::Interval {
  JournalInterval(ClockPlayer* player, double delay, bool repeats, std::vector<std::string>* journal,
                  std::string label, const void* owner = nullptr, SecurityContext* context = nullptr)
      : Interval(player, delay, repeats, owner, context), journal(journal), label(std::move(label)) {}
  void fire() override {
    journal->push_back(label);
    if (script) script();
    reschedule();
    if (!repeat) dead = 1;
  }
  void ownerRemoved() override { journal->push_back("removed " + label); }
  std::vector<std::string>* journal;
  std::string label;
  std::function<void()> script;
};

class IntervalMgrTest : public ::testing::Test {
 protected:
  double add(double delay, const std::string& label, bool repeats = true, const void* owner = nullptr,
             SecurityContext* context = nullptr) {
    double id = 0;
    last = new JournalInterval(&player, delay, repeats, &journal, label, owner, context);
    manager.addInterval(last, &id);
    return id;
  }
  std::string fired() {
    std::string s;
    for (const std::string& e : journal) s += (s.empty() ? "" : " ") + e;
    journal.clear();
    return s;
  }

  ClockPlayer player;
  IntervalMgr manager{&player};
  std::vector<std::string> journal;
  JournalInterval* last = nullptr;
};

TEST_F(IntervalMgrTest, IdsGrowAndAreNeverReused) {
  EXPECT_EQ(add(10, "a"), 1);
  EXPECT_EQ(add(10, "b"), 2);
  EXPECT_TRUE(manager.clearInterval(1));
  EXPECT_FALSE(manager.clearInterval(1));  // already dead
  EXPECT_FALSE(manager.clearInterval(9));  // none
  manager.doIntervals();                   // sweeps 1
  EXPECT_FALSE(manager.hasInterval(1));
  EXPECT_EQ(add(10, "c"), 3);
}

TEST_F(IntervalMgrTest, TheThirtyThirdIsRefusedUntilOneIsSwept) {
  for (int i = 0; i < 32; ++i) ASSERT_EQ(add(1000, "x"), i + 1);
  EXPECT_EQ(add(1000, "y"), 0);
  EXPECT_EQ(manager.intervals().count(), 32);
  manager.clearInterval(5);
  EXPECT_EQ(add(1000, "y"), 0);  // dead but not swept yet
  manager.doIntervals();
  EXPECT_EQ(add(1000, "y"), 33);  // the refused ones took no id
}

TEST_F(IntervalMgrTest, DueIntervalsFireByIdModulo127NewestFirst) {
  for (const char* label : {"1", "2", "3"}) add(0, label);
  while (manager.nextId() < 127) {  // ids 4 to 126 come and go
    manager.clearInterval(add(5000, "gone"));
    manager.doIntervals();
  }
  EXPECT_EQ(add(0, "127"), 127);
  EXPECT_EQ(add(0, "128"), 128);
  player.now = 1000;
  manager.doIntervals();  // zero-delay intervals wait for a pass after the one they were made in
  EXPECT_EQ(fired(), "1 2 3");
  player.now = 1010;
  manager.doIntervals();
  EXPECT_EQ(fired(), "127 128 1 2 3");
}

TEST_F(IntervalMgrTest, AZeroDelayIntervalMadeWhileFiringFiresInTheNextPass) {
  add(10, "outer", false);
  last->script = [this] { add(0, "inner", false); };
  player.now = 50;
  manager.doIntervals();
  EXPECT_EQ(fired(), "outer");
  player.now = 60;  // a tenth of a frame after it was made
  manager.doIntervals();
  EXPECT_EQ(fired(), "inner");
}

TEST_F(IntervalMgrTest, OneMillisecondFiresAtMostEveryTenthOfAFrameBetweenFrames) {
  add(1, "tick");
  for (player.now = 0; player.now < 100; ++player.now) manager.doShortIntervals();
  // Due at 10, 20, ... 90: the tenth of the 100 ms frame bounds the period.
  EXPECT_EQ(journal.size(), 9u);
  // Intervals as long as a frame are left to the frame pass.
  fired();
  add(150, "slow");
  player.now = 1000;
  manager.doShortIntervals();
  EXPECT_EQ(fired(), "tick");
  EXPECT_EQ(manager.shortIntervalCount(), 1);
}

TEST_F(IntervalMgrTest, ABlockedRepeatingIntervalFiresOnceAndRestartsFromNow) {
  add(100, "slow");
  last->script = [this] { player.now += 300; };  // the script blocks for three periods
  player.now = 100;
  manager.doIntervals();
  EXPECT_EQ(fired(), "slow");
  EXPECT_EQ(last->lastTime, 400);  // now, not 200
  player.now = 450;
  manager.doIntervals();
  EXPECT_EQ(fired(), "");
  last->script = nullptr;
  player.now = 500;
  manager.doIntervals();
  EXPECT_EQ(fired(), "slow");
  EXPECT_EQ(last->lastTime, 500);  // the cadence kept while it keeps up
}

TEST_F(IntervalMgrTest, ClearsOfAnotherContextAreRefused) {
  gc::test::TestCollector collector;
  collector.start();
  {
    test::TestSecurityContexts contexts(collector.gc);
    SecurityContext* mine = contexts.remote(1);
    SecurityContext* theirs = contexts.remote(2);
    theirs->setAccessOverride(2);  // nobody else reaches it
    const double id = add(10, "theirs", true, nullptr, theirs);
    EXPECT_TRUE(manager.isClearRefused(id, mine));
    EXPECT_FALSE(manager.isClearRefused(id, theirs));
    EXPECT_FALSE(manager.isClearRefused(add(10, "open"), mine));  // no context: anyone clears it
    manager.clearAll();
  }
  collector.stop();
}

TEST_F(IntervalMgrTest, RemovingAnOwnerStopsItsIntervalsOnly) {
  const int movie = 0, other = 0;
  add(10, "a", true, &movie);
  JournalInterval* a = last;
  add(10, "b", true, &other);
  manager.removeOwner(&movie);
  EXPECT_EQ(fired(), "removed a");
  EXPECT_FALSE(manager.hasInterval(1));
  EXPECT_EQ(player.cancelled, std::vector<const void*>{a});
  player.now = 20;
  manager.doIntervals();
  EXPECT_EQ(fired(), "b");
}

TEST_F(IntervalMgrTest, ScriptsMayClearEverythingMidWalk) {
  add(10, "a");
  last->script = [this] { manager.clearAll(); };
  add(10, "b");
  player.now = 20;
  manager.doIntervals();
  EXPECT_EQ(manager.intervals().count(), 0);
  EXPECT_EQ(journal.size(), 1u);  // the other one died before its turn
}

TEST_F(IntervalMgrTest, NextWakeupOfTheShortIntervals) {
  double smallest = 0;
  EXPECT_EQ(manager.nextWakeup(&smallest), 4294967295.0);
  EXPECT_EQ(smallest, 4294967295.0);
  player.now = 1000;
  add(30, "a");
  add(20, "b");
  add(500, "long");
  EXPECT_EQ(manager.nextWakeup(&smallest), 1020);
  EXPECT_EQ(smallest, 20);
  manager.clearInterval(2);
  EXPECT_EQ(manager.nextWakeup(), 1030);
  manager.clearAll();
  EXPECT_EQ(manager.nextWakeup(), 4294967295.0);
  EXPECT_EQ(manager.shortIntervalCount(), 0);
}

}  // namespace
}  // namespace player
