// The Timer natives on a player core with a real interval manager on a
// fake clock. The closure given to _start stands in for the bound tick (it
// calls _timerDispatch as tick does), so these cases test the natives alone;
// IntervalBodiesTest runs the compiled halves. Shows when a started timer first
// fires, the delay's truncation, running and stop, a throwing listener,
// updateAfterEvent, the collection of a running timer nobody holds, and a
// start refused at the manager's 32 intervals that runs once a slot frees.
#include "binding/utils/TimerClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/player/playerAbc/system/Intervals.h"
#include "binding/events/tests/EventFixture.h"
#include "player/movie/IntervalTiming.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/objects/ClassClosure.h"

namespace velmora {
namespace {

namespace p = abc::player;

class FakeIntervalClock final : public player::IntervalPlayer {
 public:
  bool fastTimerLimit() const override { return false; }
  double rootFrameInterval() const override { return frameInterval; }
  int32_t milliseconds() const override { return now; }
  int32_t now = 1000;
  double frameInterval = 40;  // a minimum delay of 4 ms
};

class TimerTest : public test::EventTest {
  using Base = test::EventTest;

 protected:
  void SetUp() override {
    services.intervals.manager = &manager;
    services.intervals.managerClock = &clock;
    Base::SetUp();
  }
  void TearDown() override {
    inCore([&] { manager.clearAll(); });
    Base::TearDown();
  }

  // A timer made as script makes it (the running code's context recorded).
  TimerObject* newTimer(bool pinned = true) {
    ClassClosure* cls = top->getClassById(p::cls::Timer);
    test::RunningCode code(core, movie(), context(), domainEnv);
    auto* made = static_cast<TimerObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    return pinned ? pin(made) : made;
  }
  // The stand-in for the bound tick: counts and dispatches "timer".
  ScriptObject* tick(TimerObject* timer) {
    return function([this, timer](int32_t, Atom*) {
      ++ticks;
      timer->timerDispatch();
      return kUndefinedAtom;
    });
  }
  void start(TimerObject* timer, double delay) {
    test::RunningCode code(core, movie(), nullptr, domainEnv);
    timer->start(delay, tick(timer));
  }
  void listen(TimerObject* timer, std::function<void(EventObject*)> body) {
    test::RunningCode code(core, movie(), nullptr, domainEnv);
    ASSERT_TRUE(timer->addEventListener(str("timer"), listener(std::move(body))->asAtom(), false, 0, false));
  }
  // One frame's pass at the given time.
  void passAt(int32_t now) {
    clock.now = now;
    manager.doIntervals();
  }
  player::ScriptPlayer* movie() { return reinterpret_cast<player::ScriptPlayer*>(&movieWords[0]); }
  // The creating code's context, which the error reports name (never read here).
  player::SecurityContext* context() { return reinterpret_cast<player::SecurityContext*>(&domainWords[0]); }

  FakeIntervalClock clock;
  player::IntervalMgr manager{&clock};
  int ticks = 0;
};

TEST_F(TimerTest, FirstFiringWaitsForThePassAfterTheStart) {
  run([&] {
    TimerObject* timer = newTimer();
    start(timer, 10);
    passAt(1050);
    EXPECT_EQ(ticks, 0) << "the pass the timer was added in, though the delay has passed";
    passAt(1051);
    EXPECT_EQ(ticks, 1);
  });
}

TEST_F(TimerTest, ZeroDelayFiresOnceTheMinimumPassed) {
  run([&] {
    passAt(1000);  // a pass before the start
    TimerObject* timer = newTimer();
    start(timer, 0);
    passAt(1003);
    EXPECT_EQ(ticks, 0) << "below the minimum of a tenth of the 40 ms frame";
    passAt(1004);
    EXPECT_EQ(ticks, 1);
    passAt(1008);
    EXPECT_EQ(ticks, 2);
  });
}

TEST_F(TimerTest, DelayTruncatesTowardZero) {
  run([&] {
    clock.frameInterval = 10;  // a minimum of 1 ms
    TimerObject* timer = newTimer();
    start(timer, 2.9);
    ASSERT_NE(timer->interval(), nullptr);
    EXPECT_EQ(timer->interval()->delay, 2.0);
    passAt(1000);  // the pass it was added in
    passAt(1001);
    EXPECT_EQ(ticks, 0);
    passAt(1002);
    EXPECT_EQ(ticks, 1);
  });
}

TEST_F(TimerTest, RunningFollowsStartAndStopAtOnce) {
  run([&] {
    TimerObject* timer = newTimer();
    timer->stop();
    EXPECT_FALSE(timer->running()) << "stop before any start does nothing";
    start(timer, 20);
    EXPECT_TRUE(timer->running());
    VelmoraInterval* interval = timer->interval();
    timer->stop();
    EXPECT_FALSE(timer->running()) << "before the manager has purged the interval";
    EXPECT_TRUE(interval->dead);
    timer->stop();
    EXPECT_FALSE(timer->running());
    passAt(2000);
    passAt(3000);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(manager.intervals().count(), 0u) << "the stopped interval was swept";
    start(timer, 20);
    EXPECT_TRUE(timer->running()) << "a restart makes a new interval";
    EXPECT_NE(timer->interval(), nullptr);
  });
}

TEST_F(TimerTest, ThrowingListenerIsReportedOnceAndTheNextTickComes) {
  run([&] {
    TimerObject* timer = newTimer();
    start(timer, 10);
    listen(timer, [&](EventObject*) {
      if (ticks == 1) throwAtom(core, str("from-listener")->asAtom());
    });
    core->addUncaughtErrorListener();
    passAt(1000);
    passAt(1010);
    passAt(1020);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(operations.offers, 1) << "the listener's error, offered as uncaught once";
    EXPECT_TRUE(timer->running());
  });
}

TEST_F(TimerTest, UpdateAfterEventRendersOnceAfterTheDispatch) {
  services.displays.hasView = true;
  run([&] {
    TimerObject* timer = newTimer();
    start(timer, 10);
    int rendersDuringListener = -1;
    listen(timer, [&](EventObject* event) {
      static_cast<TimerEventObject*>(event)->updateAfterEvent();
      rendersDuringListener = count("updateScreen");
    });
    passAt(1000);
    passAt(1010);
    EXPECT_EQ(rendersDuringListener, 0) << "not during the dispatch";
    EXPECT_EQ(count("updateScreen"), 1);
    EXPECT_FALSE(player->renderSettings().updateAfterEventRequested());
  });
}

TEST_F(TimerTest, UnreferencedRunningTimerStopsAfterACollection) {
  run([&] {
    TimerObject* timer = newTimer(false);
    {
      test::RunningCode code(core, movie(), nullptr, domainEnv);
      // A closure that does not hold the timer, as a collected timer's tick would not run.
      timer->start(10, function([&](int32_t, Atom*) {
                     ++ticks;
                     return kUndefinedAtom;
                   }));
    }
    passAt(1000);
    passAt(1010);
    ASSERT_EQ(ticks, 1);
  });
  inCore([&] {
    gc::test::clobberStack();
    gc->collect(false);
    gc->collect(false);
  });
  run([&] {
    passAt(1020);
    passAt(1030);
    EXPECT_EQ(ticks, 1) << "the interval was cut loose from the collected timer";
    EXPECT_EQ(manager.intervals().count(), 0u);
  });
}

TEST_F(TimerTest, StartRefusedAtTheCapRunsOnceASlotFrees) {
  run([&] {
    std::vector<TimerObject*> timers;
    for (int i = 0; i < player::IntervalMgr::kMaxIntervals; ++i) {
      timers.push_back(newTimer());
      start(timers.back(), 1000);
    }
    TimerObject* extra = newTimer();
    start(extra, 10);
    EXPECT_TRUE(extra->running()) << "running while it waits for a slot";
    EXPECT_EQ(extra->interval(), nullptr);
    host->executeQueuedScripts();
    EXPECT_EQ(extra->interval(), nullptr) << "still no slot";
    timers[0]->stop();
    passAt(1000);  // sweeps the stopped interval
    host->executeQueuedScripts();
    ASSERT_NE(extra->interval(), nullptr) << "offered again and taken";
    passAt(1005);
    passAt(1020);
    EXPECT_EQ(ticks, 1);
  });
}

}  // namespace
}  // namespace velmora
