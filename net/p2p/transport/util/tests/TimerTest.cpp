// Timers on a list with a hand-set clock: order by due time across the wrap
// and by address, missed periods skipped, changes made by callbacks, the
// waits the list reports, and refusals.
#include "net/p2p/transport/util/TimerList.h"

#include <string>
#include <vector>

#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFPUtil::test {
namespace {

using TimerTest = UtilTest;

class ClockList : public SimpleTimerList {
 public:
  uint32_t now() override { return clock; }
  void timersChanged() override { ++changes; }
  uint32_t clock = 0;
  int changes = 0;
};

// A callback timer that records when and in which order it fired and runs
// an optional action.
struct Firing {
  std::vector<std::pair<char, uint32_t>> log;
};
class NamedTimer : public CallbackTimer {
 public:
  using Action = void (*)(NamedTimer* timer, uint32_t now);
  NamedTimer(Firing* firing, char name, Action action = nullptr)
      : CallbackTimer(record, nullptr, false), m_firing(firing), m_name(name), m_action(action) {}
  int calls = 0;

 private:
  static void record(CallbackTimer* timer, uint32_t now, Object*) {
    auto* self = static_cast<NamedTimer*>(timer);
    self->m_firing->log.emplace_back(self->m_name, now);
    if (self->m_action) self->m_action(self, now);
  }
  Firing* m_firing;
  char m_name;
  Action m_action;
};

TEST_F(TimerTest, OrderAcrossTheWrapAndByAddress) {
  ClockList list;
  Firing firing;
  list.clock = 4294967280u;
  auto* late = new NamedTimer(&firing, 'b');
  auto* early = new NamedTimer(&firing, 'a');
  ASSERT_TRUE(late->setFireTime(5));
  ASSERT_TRUE(list.attachTimer(late));
  ASSERT_TRUE(list.scheduleTimer(early, 10));  // due at 4294967290
  EXPECT_EQ(early->dueTime(), 4294967290u);
  list.clock = 10;
  EXPECT_EQ(list.fireDueTimers(), 2);
  ASSERT_EQ(firing.log.size(), 2u);
  EXPECT_EQ(firing.log[0].first, 'a');
  EXPECT_EQ(firing.log[1].first, 'b');

  // Equal due times: the lower address first.
  firing.log.clear();
  NamedTimer* low = early < late ? early : late;
  ASSERT_TRUE(list.scheduleTimer(late, 100));
  ASSERT_TRUE(list.scheduleTimer(early, 100));
  list.clock = 110;
  EXPECT_EQ(list.fireDueTimers(), 2);
  EXPECT_EQ(firing.log[0].first, low == early ? 'a' : 'b');
  late->release();
  early->release();
}

TEST_F(TimerTest, LateRepeatingTimerFiresOnceAndSkipsMissedPeriods) {
  ClockList list;
  Firing firing;
  auto* timer = new NamedTimer(&firing, 'r');
  list.clock = 900;
  ASSERT_TRUE(list.scheduleRepeatingTimer(timer, 100, 100));  // due at 1000
  list.clock = 1350;
  EXPECT_EQ(list.fireDueTimers(), 1);
  EXPECT_EQ(timer->dueTime(), 1400u);
  EXPECT_EQ(list.pendingCount(), 1);
  uint32_t next = 0;
  EXPECT_TRUE(list.nextFireTime(&next));
  EXPECT_EQ(next, 1400u);
  timer->release();  // the list keeps it alive
  list.clock = 1400;
  EXPECT_EQ(list.fireDueTimers(), 1);
  EXPECT_EQ(firing.log.size(), 2u);
}

TEST_F(TimerTest, CallbacksChangeTheirOwnTimer) {
  ClockList list;
  Firing firing;
  // setFireTime inside the callback keeps the time it set.
  auto* moved = new NamedTimer(&firing, 'm', [](NamedTimer* t, uint32_t now) { t->setFireTime(now + 7); });
  // cancel inside the callback stops a repeating timer for good.
  auto* stopped = new NamedTimer(&firing, 's', [](NamedTimer* t, uint32_t) { t->cancel(); });
  // A one-shot timer that schedules itself again at the same time fires
  // twice in one pass, then stops.
  auto* again = new NamedTimer(&firing, 'g', [](NamedTimer* t, uint32_t) {
    if (++t->calls == 1) t->reschedule(0);
  });
  ASSERT_TRUE(list.scheduleRepeatingTimer(moved, 10, 100));
  ASSERT_TRUE(list.scheduleRepeatingTimer(stopped, 10, 100));
  ASSERT_TRUE(list.scheduleTimer(again, 10));
  list.clock = 10;
  EXPECT_EQ(list.fireDueTimers(), 4);
  EXPECT_EQ(moved->dueTime(), 17u);
  EXPECT_TRUE(stopped->isCancelled());
  EXPECT_FALSE(stopped->setFireTime(50));
  EXPECT_FALSE(stopped->setInterval(10));
  EXPECT_EQ(list.pendingCount(), 1) << "only the moved timer is pending";
  list.clock = 1000;
  EXPECT_EQ(list.fireDueTimers(), 1);
  EXPECT_EQ(firing.log.back().first, 'm');
  // A fired one-shot timer remembers its list and can go back on it.
  EXPECT_EQ(again->timerList(), &list);
  EXPECT_TRUE(again->reschedule(5));
  EXPECT_EQ(list.pendingCount(), 2);
  moved->cancel();
  again->cancel();
  for (NamedTimer* t : {moved, stopped, again}) t->release();
  EXPECT_EQ(list.pendingCount(), 0);
}

TEST_F(TimerTest, WaitsAndRefusals) {
  ClockList list;
  Firing firing;
  list.clock = 1000;
  EXPECT_EQ(list.timeUntilNextTimer(5000), 5000);
  EXPECT_FALSE(list.nextFireTime(nullptr));
  auto* timer = new NamedTimer(&firing, 't');
  ASSERT_TRUE(list.scheduleTimer(timer, 200));
  EXPECT_EQ(list.timeUntilNextTimer(5000), 200);
  EXPECT_EQ(list.timeUntilNextTimer(50), 50);
  list.clock = 1300;
  EXPECT_EQ(list.timeUntilNextTimer(5000), 0);

  ClockList other;
  EXPECT_FALSE(other.scheduleTimer(timer, 10));
  EXPECT_EQ(timer->dueTime(), 1200u) << "untouched";
  EXPECT_EQ(timer->timerList(), &list);
  EXPECT_FALSE(timer->setInterval(-1));
  EXPECT_FALSE(list.scheduleTimer(nullptr, 1));
  EXPECT_FALSE(list.attachTimer(nullptr));
  EXPECT_FALSE(list.scheduleRepeatingTimer(timer, 1, -5));

  Timer idle;
  EXPECT_FALSE(idle.reschedule(10)) << "no list";
  EXPECT_TRUE(idle.setFireTime(42));
  EXPECT_EQ(idle.dueTime(), 42u);
  EXPECT_FALSE(idle.fire(41));
  EXPECT_TRUE(idle.fire(42));

  const int before = list.changes;
  timer->cancel();
  EXPECT_GT(list.changes, before);
  EXPECT_EQ(list.timeUntilNextTimer(5000), 5000);
  timer->release();
}

TEST_F(TimerTest, CallbackTimerRetainsItsUserWhenAsked) {
  std::string log;
  auto* user = new Probe(&log, 'u');
  auto* timer = new CallbackTimer(nullptr, user, true);
  user->release();
  EXPECT_EQ(log, "");
  EXPECT_TRUE(timer->fire(0)) << "no callback is fine";
  timer->release();
  EXPECT_EQ(log, "u");
}

}  // namespace
}  // namespace RTMFPUtil::test
