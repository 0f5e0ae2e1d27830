// The application controller over a recorded runtime, and the core entry
// over a real heap: the launch's order and ActionScript entered on the next
// pass, the arguments scripts get, the open queue, activation, the one
// termination, the wake-ups of worker messages (a worker's post wakes an
// idle loop within one pass, two posts make one service, two notices one
// drain), and the core entry's skips and abort.
#include "host/shell/ZVAppController.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "player/core/CoreEntry.h"

namespace shell::test {
namespace {

// A heap for the test's lifetime (the core entry refuses without one).
struct TestHeap {
  TestHeap() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    heap = gc::heapCreate(config);
  }
  ~TestHeap() { gc::heapDestroy(); }
  gc::GCHeap* heap;
};

class RecordingPlayer final : public PlatformPlayer {
 public:
  CorePlayer& corePlayer() override {
    ADD_FAILURE() << "the recorded player has no core";
    std::abort();
  }
  int32_t drainInputEvents() override { return 0; }
  void setActiveFromPlatform(bool active) override { activations.push_back(active); }
  bool isActive() const override { return activations.empty() || activations.back(); }
  std::vector<bool> activations;
};

class ControllerRecordingRuntime final : public ApplicationRuntime {
 public:
  void startApplication(const std::string& application, const std::string& content) override {
    log.push_back("start " + application + " " + content);
  }
  void enterApplication(const std::vector<std::string>& arguments, ZVAppController&) override {
    std::string line = "enter";
    for (const std::string& argument : arguments) line += " " + argument;
    log.push_back(line);
    entered = true;
  }
  PlatformPlayer* platformPlayer() override { return entered ? &player : nullptr; }
  player::ASyncManager* messageQueue() override { return queue; }
  bool dispatchOpenedFiles(const std::vector<std::string>& paths) override {
    log.push_back("invoke " + std::to_string(paths.size()));
    return true;
  }
  void closeForTermination() override { log.push_back("close for termination"); }
  ApplicationTeardown& exitHandler() override { return teardown; }
  int32_t exitCode() override { return code; }

  std::vector<std::string> log;
  bool entered = false;
  RecordingPlayer player;
  player::ASyncManager* queue = nullptr;
  int32_t code = 0;
  std::vector<int32_t> teardowns;
  ApplicationTeardown teardown{[this](int32_t c) { teardowns.push_back(c); }};
};

struct ControllerFixture {
  explicit ControllerFixture(std::vector<std::string> arguments = {"/bin/plumo"})
      : controller(application, loop, runtime, std::move(arguments)) {}
  VirtualRunLoopClock clock;
  RunLoop loop{clock};
  ControllerRecordingRuntime runtime;
  ZVApplication application;
  ZVAppController controller;
};

TEST(ZVAppControllerTest, TheLaunchStartsTheRuntimeAndEntersOnTheNextPass) {
  ControllerFixture f({"/bin/plumo", "-RegisterForSystemEvents", "a", "-RegisterForSystemEvents"});
  f.controller.applicationDidFinishLaunching("/opt/app", "content/Main.swf");
  EXPECT_EQ(f.runtime.log, (std::vector<std::string>{"start /opt/app /opt/app/content"}));
  EXPECT_FALSE(f.controller.haveEnteredAvm());
  f.loop.runPass();
  EXPECT_TRUE(f.controller.haveEnteredAvm());
  // Only a second argument of -RegisterForSystemEvents is taken out.
  EXPECT_EQ(f.runtime.log.back(), "enter /bin/plumo a -RegisterForSystemEvents");
  EXPECT_EQ(f.application.platformPlayer(), &f.runtime.player);
}

TEST(ZVAppControllerTest, AnHttpContentNamesTheTestPathsFolder) {
  ControllerFixture f;
  f.controller.applicationDidFinishLaunching("/opt/app", "http://example.com/x.swf");
  EXPECT_EQ(f.runtime.log.front(), "start /opt/app /opt/app/Nimbo.app/TestApps/URL");
}

TEST(ZVAppControllerTest, FilesOpenedBeforeEnteringBecomeTheArgumentsOnlyWithAProcessSerial) {
  {
    ControllerFixture f({"/bin/plumo", "-psn_0_1234", "x"});
    f.controller.applicationDidFinishLaunching("/opt/app", "Main.swf");
    EXPECT_TRUE(f.controller.openFiles({"/tmp/one", "/tmp/two"}));
    f.loop.runPass();
    EXPECT_EQ(f.runtime.log.back(), "enter /bin/plumo /tmp/one /tmp/two");
    EXPECT_TRUE(f.controller.openQueue().empty());
    // After entering, opened files are an invoke event.
    EXPECT_TRUE(f.controller.openFiles({"/tmp/three"}));
    EXPECT_EQ(f.runtime.log.back(), "invoke 1");
    EXPECT_TRUE(f.controller.lastInvokeEventCancelled());
  }
  ControllerFixture f({"/bin/plumo", "x"});
  f.controller.applicationDidFinishLaunching("/opt/app", "Main.swf");
  f.controller.openFiles({"/tmp/one"});
  f.loop.runPass();
  EXPECT_EQ(f.runtime.log.back(), "enter /bin/plumo x");
}

TEST(ZVAppControllerTest, FocusLostAndGainedSetThePlayerInactiveAndActive) {
  ControllerFixture f;
  f.controller.applicationWillResignActive();  // no player yet: nothing
  f.controller.applicationDidFinishLaunching("/opt/app", "Main.swf");
  f.loop.runPass();
  f.controller.applicationWillResignActive();
  f.controller.applicationDidBecomeActive();
  EXPECT_EQ(f.runtime.player.activations, (std::vector<bool>{false, true}));
}

TEST(ZVAppControllerTest, TerminationRunsOnceWithTheCode) {
  TestHeap heap;
  ControllerFixture f;
  f.runtime.code = 7;
  f.controller.startPlayerTimer(41);
  EXPECT_EQ(f.controller.playerTimerInterval(), 41u);
  EXPECT_TRUE(f.controller.applicationWillTerminate());
  EXPECT_FALSE(f.controller.applicationWillTerminate());
  EXPECT_EQ(f.runtime.log, (std::vector<std::string>{"close for termination"}));
  EXPECT_TRUE(f.runtime.teardown.inSystemInitiatedExitSequence());
  EXPECT_EQ(f.runtime.teardowns, (std::vector<int32_t>{7}));
  EXPECT_FALSE(f.controller.playerTimerInterval());
  EXPECT_TRUE(f.loop.stopped());
}

TEST(ZVAppControllerTest, AnApplicationThatExitedHearsNoSecondExiting) {
  TestHeap heap;
  ControllerFixture f;
  f.runtime.teardown.run(3);
  EXPECT_TRUE(f.controller.applicationWillTerminate());
  EXPECT_TRUE(f.runtime.log.empty());
  EXPECT_EQ(f.runtime.teardowns, (std::vector<int32_t>{3}));
}

TEST(ZVAppControllerTest, ATerminationWhoseEntryIsRefusedEndsTheLoopWithoutTheTeardown) {
  ControllerFixture f;  // no heap: the core entry is refused
  EXPECT_TRUE(f.controller.applicationWillTerminate());
  EXPECT_TRUE(f.runtime.log.empty());
  EXPECT_TRUE(f.runtime.teardowns.empty());
  EXPECT_TRUE(f.loop.stopped());
}

// A message target of no player, whose messages count their deliveries.
struct CountedTarget : player::NetworkASync {
  using NetworkASync::NetworkASync;
  struct Message : player::NetworkASyncMessage<Message, CountedTarget> {};
  void handleMessage(Message&) { ++delivered; }
  int delivered = 0;
};

TEST(ZVAppControllerTest, AWorkersTwoPostsWakeAnIdleLoopForOneService) {
  TestHeap heap;
  ControllerFixture f;
  player::ASyncManager queue(f.controller);
  f.runtime.queue = &queue;
  auto* target = new CountedTarget(queue, nullptr);
  std::thread worker([&] {
    target->post(new CountedTarget::Message);
    target->post(new CountedTarget::Message);
  });
  worker.join();
  // The first post woke the loop once (the queue was empty); the second
  // found it waiting.
  EXPECT_EQ(f.loop.pendingPosts(), 1u);
  f.loop.runPass();
  EXPECT_EQ(f.loop.passes(), 1);
  EXPECT_EQ(target->delivered, 2);
  EXPECT_EQ(f.loop.pendingPosts(), 0u);
  gc::heapEnter([&] {
    target->close();
    queue.closeAllTargets();
    queue.reapClosedTargets(nullptr);
  });
}

TEST(ZVAppControllerTest, TwoNoticesBeforeThePassScheduleOneDrain) {
  TestHeap heap;
  ControllerFixture f;
  std::thread first([&] { f.controller.notifyASyncMessages(); });
  std::thread second([&] { f.controller.notifyASyncMessages(); });
  first.join();
  second.join();
  EXPECT_EQ(f.loop.pendingPosts(), 1u);
  EXPECT_TRUE(f.controller.asyncNotificationPending());
  f.loop.runPass();
  EXPECT_FALSE(f.controller.asyncNotificationPending());
}

TEST(CoreEntryTest, TheEntrySkipsWithoutAHeapAndInItsAbortStateAndCatchesTheAbort) {
  int ran = 0;
  EXPECT_EQ(player::enterCore(nullptr, [&] { ++ran; }), player::CoreEntryResult::kSkipped);
  TestHeap heap;
  ASSERT_NE(heap.heap, nullptr);
  EXPECT_EQ(player::enterCore(nullptr, [&] { ++ran; }), player::CoreEntryResult::kCompleted);
  // An abort inside the work skips its rest, lands at the outermost entry
  // (through a nested one) and leaves the thread's record unlinked.
  EXPECT_EQ(player::enterCore(nullptr,
                              [&] {
                                player::enterCore(nullptr, [&] { throw gc::HeapAbort{}; });
                                ++ran;
                              }),
            player::CoreEntryResult::kAborted);
  EXPECT_EQ(gc::heapCurrentEntryRecord(), nullptr);
  heap.heap->status = gc::MemoryStatus::Abort;
  EXPECT_EQ(player::enterCore(nullptr, [&] { ++ran; }), player::CoreEntryResult::kSkipped);
  heap.heap->status = gc::MemoryStatus::Normal;
  EXPECT_EQ(ran, 1);  // the completed entry alone
}

}  // namespace
}  // namespace shell::test
