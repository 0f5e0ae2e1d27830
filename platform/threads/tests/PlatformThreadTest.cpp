// Events, thread records, critical sections and monitors: event waits and
// their time-outs, spurious wake-ups, stopping threads that do or do not
// poll, the out-of-memory abort under a section held several times, and
// monitor waits that return only for a notification or their deadline.
#include "platform/threads/PlatformThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "gc/tests/HeapFixture.h"
#include "platform/threads/Monitor.h"
#include "platform/threads/TimeServices.h"
#include "platform/threads/tests/TestClocks.h"

namespace platform::test {
namespace {

// Exercises the threading primitives against real time, and against test clocks where a timing
// must be forced. Waits answer true for a time-out and false for a signal or notification, so many
// expectations read inverted. Cases with a heap get it from ThreadTest, which SectionTest renames;
// the monitor cases on the virtual clock need none. Helper threads are joined before their results
// are read, so plain locals suffice there. elapsedMilliseconds truncates, so 49.9 ms counts as 49
// and cannot pass for 50.
int64_t elapsedMilliseconds(int64_t startNanoseconds) {
  return (monotonicWaitClock().nowNanoseconds() - startNanoseconds) / 1000000;
}

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override { initPlatformEvent(&event, nullptr); }
  void TearDown() override { destroyPlatformEvent(&event); }
  PlatformEvent event;
};

TEST_F(EventTest, ZeroWaitAnswersWhetherItTimedOutAndClearsTheSignal) {
  EXPECT_TRUE(waitPlatformEvent(&event, 0)) << "unsignalled";
  signalPlatformEvent(&event);
  // This successful wait consumes the signal, which is why the same call on the next line times
  // out.
  EXPECT_FALSE(waitPlatformEvent(&event, 0)) << "signalled";
  EXPECT_TRUE(waitPlatformEvent(&event, 0)) << "the wait cleared the signal";
  signalPlatformEvent(&event);
  resetPlatformEvent(&event);
  EXPECT_TRUE(waitPlatformEvent(&event, 0)) << "reset";
}

TEST_F(EventTest, ASignalBeforeTheWaitIsKept) {
  // The join puts the signal strictly before the wait. An event that dropped it would hang here,
  // as the wait has no limit.
  std::thread([&] { signalPlatformEvent(&event); }).join();
  EXPECT_FALSE(waitPlatformEvent(&event, kWaitForever));
}

TEST_F(EventTest, ASignalWakesAWaiterWithoutLimit) {
  std::thread signaller([&] {
    // The pause lets the main thread block first. If it is late, the signal is kept and the result
    // is the same.
    sleepMilliseconds(5);
    signalPlatformEvent(&event);
  });
  EXPECT_FALSE(waitPlatformEvent(&event, kWaitForever));
  signaller.join();
}

TEST_F(EventTest, TimedWaitsLastAtLeastTheirTime) {
  for (int32_t milliseconds : {1, 50}) {
    const int64_t start = monotonicWaitClock().nowNanoseconds();
    EXPECT_TRUE(waitPlatformEvent(&event, milliseconds)) << milliseconds;
    EXPECT_GE(elapsedMilliseconds(start), milliseconds);
  }
}

TEST(EventSpuriousTest, ASpuriousWakeUpIsNotASignal) {
  // The clock is declared before the event that uses it, so it outlives the event.
  SpuriousWakeClock clock(1);
  PlatformEvent event;
  initPlatformEvent(&event, nullptr, &clock);
  const int64_t start = monotonicWaitClock().nowNanoseconds();
  EXPECT_TRUE(waitPlatformEvent(&event, 50));
  EXPECT_GE(elapsedMilliseconds(start), 50);
  // One wait is the spurious return and at least one more is real. The count is a lower bound
  // because a condition variable may wake spuriously by itself.
  EXPECT_GE(clock.waits(), 2);
  destroyPlatformEvent(&event);
}

// Thread bodies run inside a heap entry, so these cases make a heap.
class ThreadTest : public gc::test::HeapTest {
 protected:
  // A fatal failure here makes the test framework skip the case's body, so no thread starts
  // without a heap.
  void SetUp() override { ASSERT_TRUE(create(gc::test::smallConfig())); }
};

void pollUntilStopped(void* record) {
  while (!isPlatformThreadStopRequested(static_cast<PlatformThread*>(record))) sleepMilliseconds(1);
}

TEST_F(ThreadTest, StoppingANeverStartedRecordSucceedsAtOnce) {
  PlatformThread record;
  initPlatformThread(&record, 'f');
  // With no thread to wait for, even a time-out of 0 is enough.
  EXPECT_TRUE(stopPlatformThread(&record, 0));
  destroyPlatformThread(&record);
}

TEST_F(ThreadTest, APollingBodyStopsAndItsRecordStartsAgain) {
  PlatformThread record;
  initPlatformThread(&record, 0);
  // The second round proves that a stopped record can be started again without another init.
  for (int round = 0; round < 2; ++round) {
    // The record is also the body's argument, since pollUntilStopped asks it for the stop request.
    ASSERT_EQ(startPlatformThread(&record, pollUntilStopped, &record, 1), 0);
    EXPECT_TRUE(isPlatformThreadRunning(&record));
    EXPECT_TRUE(stopPlatformThread(&record, 5000)) << round;
    EXPECT_FALSE(isPlatformThreadRunning(&record));
    // A request left over from round 0 would end the polling body of round 1 at once.
    EXPECT_FALSE(isPlatformThreadStopRequested(&record)) << "cleared by the thread";
  }
  destroyPlatformThread(&record);
}

TEST_F(ThreadTest, ABodyThatNeverPollsIsNotStoppedWithinTheTimeout) {
  PlatformEvent release;
  initPlatformEvent(&release, nullptr);
  PlatformThread record;
  initPlatformThread(&record, 0);
  auto body = [](void* event) { waitPlatformEvent(static_cast<PlatformEvent*>(event), kWaitForever); };
  ASSERT_EQ(startPlatformThread(&record, body, &release, 0), 0);
  const int32_t start = getTimerMilliseconds();
  // A stop that times out only reports so: the thread goes on running and the record still belongs
  // to it.
  EXPECT_FALSE(stopPlatformThread(&record, 60));
  EXPECT_GE(timerMillisecondsSince(start), 60u);
  EXPECT_TRUE(isPlatformThreadRunning(&record));
  // Needed before the destroy, whose join would otherwise wait forever for a body blocked without
  // limit.
  signalPlatformEvent(&release);
  destroyPlatformThread(&record);  // joins
  EXPECT_FALSE(isPlatformThreadRunning(&record));
  // Comes after the join because the body uses the event until it returns.
  destroyPlatformEvent(&release);
}

TEST_F(ThreadTest, TheBodyOfAThreadRunsInsideTheHeap) {
  PlatformThread record;
  initPlatformThread(&record, 0);
  std::atomic<bool> inside{false};
  auto body = [](void* flag) {
    static_cast<std::atomic<bool>*>(flag)->store(gc::heapCurrentEntryRecord() != nullptr);
  };
  ASSERT_EQ(startPlatformThread(&record, body, &inside, 0), 0);
  // Joins the thread, so the body's store has happened before the flag is read.
  destroyPlatformThread(&record);
  EXPECT_TRUE(inside.load());
}

// Without a usable heap the body is skipped, and the record must still
// read as finished.
TEST(ThreadWithoutHeapTest, ASkippedBodyStillClearsTheRunningFlag) {
  // The case depends on earlier ones having destroyed their heap; with one present the body would
  // run.
  ASSERT_EQ(gc::heapInstance(), nullptr);
  PlatformThread record;
  initPlatformThread(&record, 0);
  std::atomic<bool> ran{false};
  auto body = [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); };
  // The start itself succeeds, since the body is skipped later, on the new thread.
  ASSERT_EQ(startPlatformThread(&record, body, &ran, 0), 0);
  EXPECT_TRUE(stopPlatformThread(&record, 5000));
  destroyPlatformThread(&record);
  EXPECT_FALSE(ran.load());
}

TEST(ProcessorCountTest, IsAtLeastOne) { EXPECT_GE(getProcessorCount(), 1); }

// Allocates until the hard limit ends in the abort.
[[noreturn]] void exhaustHeap() {
  // The loop has no exit of its own: the abort unwinds out of it to the enclosing heapEnter, so
  // call it only inside one.
  for (;;) (void)gc::heapAllocPages(gc::heapInstance(), 16, gc::kHeapExpand);
}

// A section admits its holder again, so only a second thread can tell whether it is free. That
// thread also undoes its own lock, as a mutex must be unlocked by its owner.
bool lockableByAnotherThread(PlatformCriticalSection& section) {
  bool locked = false;
  std::thread([&] {
    locked = pthread_mutex_trylock(&section.fMutex) == 0;
    if (locked) pthread_mutex_unlock(&section.fMutex);
  }).join();
  return locked;
}

using SectionTest = ThreadTest;

// Entered three times, by bare entries (only the abort's release can undo
// them) or by scopes (whose leaves, run by the unwinding after the release,
// must then do nothing).
TEST_F(SectionTest, AnAbortUnderASectionEnteredThreeTimesReleasesIt) {
  // Replaces the fixture's heap with one whose low limit is soon reached.
  gc::heapDestroy();
  gc::HeapConfig config = gc::test::smallConfig();
  config.hardLimitBlocks = 200;
  for (bool scoped : {false, true}) {
    ASSERT_TRUE(create(config));
    CriticalSection section;
    uint32_t countInside = 0;
    const gc::HeapEntryResult result = gc::heapEnter([&] {
      // In the bare round the optionals stay empty, so their destructors leave nothing.
      std::optional<CriticalSectionScope> scopes[3];
      for (auto& scope : scopes) {
        if (scoped) scope.emplace(section);
        else enterCriticalSection(section);
      }
      // Copied out now because the abort brings the section's own count back to 0.
      countInside = section.enterCount();
      EXPECT_EQ(gc::heapCurrentEntryRecord()->abortUnwind.first(), &section);
      exhaustHeap();
    });
    EXPECT_EQ(result, gc::HeapEntryResult::Aborted) << scoped;
    EXPECT_EQ(countInside, 3u);
    EXPECT_EQ(section.enterCount(), 0u) << scoped;
    EXPECT_EQ(section.lockDepth(), 0u) << scoped;
    EXPECT_FALSE(section.heldByCurrentThread()) << scoped;
    EXPECT_EQ(section.link.next, nullptr);
    EXPECT_EQ(section.link.prev, nullptr);
    EXPECT_TRUE(lockableByAnotherThread(section)) << scoped;
    gc::heapDestroy();
  }
}

TEST_F(SectionTest, OnlyEntriesInsideTheHeapAreCountedAndLinked) {
  CriticalSection section;
  {
    CriticalSectionScope outside(section);
    EXPECT_EQ(section.enterCount(), 0u);
    EXPECT_EQ(section.lockDepth(), 1u);
    gc::heapEnter([&] {
      CriticalSectionScope inside(section);
      EXPECT_EQ(section.enterCount(), 1u);
      // The depth counts both entries, the enter count only the one made inside the heap: 2
      // against 1.
      EXPECT_EQ(section.lockDepth(), 2u);
      EXPECT_EQ(gc::heapCurrentEntryRecord()->abortUnwind.first(), &section);
    });
    EXPECT_EQ(section.enterCount(), 0u);
    EXPECT_FALSE(lockableByAnotherThread(section));
  }
  EXPECT_TRUE(lockableByAnotherThread(section));
}

TEST_F(SectionTest, ALeaveByAThreadThatDoesNotHoldTheSectionDoesNothing) {
  CriticalSection section;
  CriticalSectionScope held(section);
  // If this leave took effect, the depth would fall from 1 to 0 while the main thread still relies
  // on the section.
  std::thread([&] { leaveCriticalSection(section); }).join();
  EXPECT_TRUE(section.heldByCurrentThread());
  EXPECT_EQ(section.lockDepth(), 1u);
}

// The monitor offers this value as its own member, and the cases change it only while holding the
// monitor's section.
struct Counter {
  int value = 0;
};

TEST(MonitorTest, AWaitReturnsForANotificationAndNotForItsClockPolls) {
  VirtualClock clock;  // frozen: the wait can only end by a notification
  Monitor<Counter> monitor(&clock);
  std::thread notifier([&] {
    // Time stands at 0, so this returns once a later deadline is recorded. The waiter records it
    // while still holding the section, so the notifier cannot enter before the wait releases it,
    // and the notification is not lost.
    clock.awaitWaiterBeyondNow();
    CriticalSectionScope scope(monitor);
    monitor.value = 1;
    monitor.notify();
  });
  // Starts true so that the final check fails unless a wait really returned for the notification.
  bool timedOut = true;
  {
    CriticalSectionScope scope(monitor);
    while (monitor.value == 0) timedOut = monitor.waitMilliseconds(1000);
    EXPECT_TRUE(monitor.heldByCurrentThread());
    EXPECT_EQ(monitor.lockDepth(), 1u);
  }
  notifier.join();
  EXPECT_FALSE(timedOut);
}

TEST(MonitorTest, AWaitEndsAtItsDeadline) {
  VirtualClock clock;
  Monitor<Counter> monitor(&clock);
  std::thread advancer([&] {
    clock.awaitWaiterBeyondNow();
    // The deadline was set at time 0, so this step lands exactly on it. Advancing before the wait
    // began would put the deadline at 20000 ms, which the clock would never reach.
    clock.advanceMilliseconds(10000);
  });
  CriticalSectionScope scope(monitor);
  EXPECT_TRUE(monitor.waitMilliseconds(10000));
  // Joining with the section held cannot deadlock, because the advancer never enters it.
  advancer.join();
}

// While a waiter inside the heap waits, a thread outside it takes the section:
// its uncounted entry leaves the waiter's count and link alone, and the
// waiter's own leave unlinks the section.
TEST_F(SectionTest, AWaitersCountedEntrySurvivesAnotherHolderDuringTheWait) {
  VirtualClock clock;
  Monitor<Counter> monitor(&clock);
  // The unwind list holds sections, so the comparison needs the monitor's address as a section.
  CriticalSection* section = &monitor;
  std::thread outsider([&] {
    clock.awaitWaiterBeyondNow();
    CriticalSectionScope scope(monitor);
    monitor.value = 1;
    monitor.notify();
  });
  gc::heapEnter([&] {
    {
      CriticalSectionScope scope(monitor);
      while (monitor.value == 0) monitor.waitMilliseconds(1000);
      EXPECT_EQ(monitor.enterCount(), 1u);
      EXPECT_EQ(gc::heapCurrentEntryRecord()->abortUnwind.first(), section);
    }
    EXPECT_EQ(monitor.enterCount(), 0u);
    EXPECT_TRUE(gc::heapCurrentEntryRecord()->abortUnwind.empty());
  });
  outsider.join();
}

TEST(MonitorDeathTest, AWaiterHoldingTheSectionTwiceIsStopped) {
  // This style runs the statement in a freshly executed process, so no thread or lock state of
  // earlier cases is inherited by a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Monitor<Counter> monitor;
  EXPECT_DEATH(
      {
        CriticalSectionScope once(monitor);
        CriticalSectionScope twice(monitor);
        monitor.waitMilliseconds(1);
      },
      "check failed");
}

}  // namespace
}  // namespace platform::test
