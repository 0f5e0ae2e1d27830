// An interface's per-priority scheduling, and the endpoint's timer deadline
// rules: how long the platform may wait and when it hears of an earlier one.
#include "net/p2p/transport/Interface.h"

#include "net/p2p/transport/tests/EndpointFixture.h"

namespace RTMFP::test {
namespace {

// Drives an endpoint over a scripted platform and checks two contracts: which session an interface
// asks next when it becomes writable, and what the platform is told about timers. The sessions
// append their name and priority to one shared log, so "C6A5" gives the order across sessions.
// Time moves only when a test advances platform.clock.
class InterfaceTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    id = instance->addInterface(1);
  }
  // An answer of 0 means nothing was sent, 1 sent and done, 2 sent with more waiting; a script
  // that has run out answers 0. The vector keeps the creation reference, which TearDown drops.
  ScriptedSession* session(char name, std::vector<int32_t> answers) {
    auto* made = new ScriptedSession(instance, name, &log);
    made->answers = std::move(answers);
    sessions.push_back(made);
    return made;
  }
  void TearDown() override {
    for (ScriptedSession* made : sessions) made->release();
    EndpointTest::TearDown();
  }
  int32_t id = -1;
  std::vector<ScriptedSession*> sessions;
};

TEST_F(InterfaceTest, QueuesASessionOncePerPriorityAndAsksEveryTime) {
  ScriptedSession* a = session('A', {1, 1, 1});
  EXPECT_TRUE(instance->scheduleSend(a, 5, id));
  EXPECT_TRUE(instance->scheduleSend(a, 5, id));
  EXPECT_EQ(platform.writableRequests, (std::vector<int32_t>{1, 1}));
  // Had the second request queued A twice, this call would return true and the log would read
  // "A5A5".
  EXPECT_FALSE(instance->onInterfaceWritable(id));
  EXPECT_FALSE(instance->onInterfaceWritable(id));
  EXPECT_EQ(log, "A5");

  log.clear();
  EXPECT_TRUE(instance->scheduleSend(a, 5, id));
  EXPECT_TRUE(instance->scheduleSend(a, 3, id));
  // A now waits in two queues. Priority 5 is served first, and the result is true because the
  // entry at 3 still waits.
  EXPECT_TRUE(instance->onInterfaceWritable(id));
  EXPECT_FALSE(instance->onInterfaceWritable(id));
  EXPECT_EQ(log, "A5A3");
}

TEST_F(InterfaceTest, RefusesPrioritiesOutsideZeroToSevenWithoutAskingThePlatform) {
  ScriptedSession* a = session('A', {});
  for (int32_t priority : {8, -1, 100}) EXPECT_FALSE(instance->scheduleSend(a, priority, id));
  EXPECT_FALSE(instance->scheduleSend(nullptr, 3, id));
  EXPECT_FALSE(instance->scheduleSend(a, 3, id + 1));  // no such interface
  EXPECT_TRUE(platform.writableRequests.empty());
}

TEST_F(InterfaceTest, HigherPriorityFirstThenSessionsOfOnePriorityTakeTurns) {
  ScriptedSession* a = session('A', {2, 2, 2});
  ScriptedSession* b = session('B', {2, 2, 1});
  ScriptedSession* c = session('C', {1});
  instance->scheduleSend(a, 5, id);
  instance->scheduleSend(b, 5, id);
  instance->scheduleSend(c, 6, id);
  int32_t reports = 0;
  while (instance->onInterfaceWritable(id)) ++reports;
  // A answers 0 at last and is dropped; its turn goes to nobody.
  EXPECT_EQ(log, "C6A5B5A5B5A5B5A5");
  // Eight asks make seven true results: B's last answer of 1 still reports true because A is
  // queued, and A's closing 0 empties the queue.
  EXPECT_EQ(reports, 7);
}

TEST_F(InterfaceTest, ASessionWithNothingToSendGivesItsTurnAway) {
  ScriptedSession* a = session('A', {0});
  ScriptedSession* b = session('B', {1});
  instance->scheduleSend(a, 4, id);
  instance->scheduleSend(b, 4, id);
  platform.clock += 77;
  // One call asks both sessions: A's 0 does not use up the writable event, so B sends within it.
  EXPECT_FALSE(instance->onInterfaceWritable(id));
  EXPECT_EQ(log, "A4B4");
  EXPECT_EQ(instance->lastTransmissionTime(), platform.clock);

  // Nothing sent: the transmission time stays.
  instance->scheduleSend(a, 4, id);
  platform.clock += 5;
  EXPECT_FALSE(instance->onInterfaceWritable(id));
  EXPECT_EQ(instance->lastTransmissionTime(), platform.clock - 5);
}

void noteFired(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object*) {}

TEST_F(InterfaceTest, NextTimeoutIsTheFirstDeadlineAtMostFiveSeconds) {
  InstanceTimerList bare(instance);
  EXPECT_EQ(bare.timeUntilNextTimer(Instance::kMaxTimeout), 5000);
  // The endpoint's own second tick is its first timer.
  EXPECT_EQ(instance->nextTimeout(false), 1000);
  ASSERT_NE(instance->setTimer(30, 0, noteFired, nullptr, false), nullptr);
  EXPECT_EQ(instance->nextTimeout(false), 30);
  platform.clock += 40;
  // The 30 ms deadline is 10 ms past, and the wait is clamped to 0 instead of going negative.
  EXPECT_EQ(instance->nextTimeout(false), 0);
  instance->serviceTimers();
  // With the 30 ms timer fired, the tick set for 1000 is left, and 40 ms of it have gone.
  EXPECT_EQ(instance->nextTimeout(false), 960);
  EXPECT_EQ(instance->setTimer(30, 0, nullptr, nullptr, false), nullptr);
}

TEST_F(InterfaceTest, OnlyAnArmedPlatformHearsOfAnEarlierDeadline) {
  instance->setTimer(10, 0, noteFired, nullptr, false);
  EXPECT_EQ(platform.deadlineReports, 0);
  // Passing true arms the report: the platform now counts on waking in 10 ms.
  EXPECT_EQ(instance->nextTimeout(true), 10);
  instance->setTimer(500, 0, noteFired, nullptr, false);
  EXPECT_EQ(platform.deadlineReports, 0);
  instance->setTimer(4, 0, noteFired, nullptr, false);
  EXPECT_EQ(platform.deadlineReports, 1);
  // 7 is earlier than the 10 first handed out but later than the 4 reported since, so there is no
  // second report.
  instance->setTimer(7, 0, noteFired, nullptr, false);
  EXPECT_EQ(platform.deadlineReports, 1);
  // Servicing disarms: the platform asks again afterwards.
  platform.clock += 20;
  instance->serviceTimers();
  instance->setTimer(1, 0, noteFired, nullptr, false);
  EXPECT_EQ(platform.deadlineReports, 1);
}

}  // namespace
}  // namespace RTMFP::test
