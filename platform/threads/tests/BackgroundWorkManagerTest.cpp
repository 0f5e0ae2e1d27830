// The background worker on a virtual clock: items in order with one
// completion each, the wake-up of an idle worker, the idle time-out and
// what postpones or voids it, shutdown with items queued and running, the
// one file manager of a worker, and the hand-over a virtual clock awaits.
#include "platform/threads/BackgroundWorkManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gc/tests/HeapFixture.h"
#include "platform/threads/tests/TestClocks.h"

// The player core's types, as far as these tests need them.
class CorePlayer {};
class CoreFileManager {};

namespace platform::test {
namespace {

// What the items did, in order, from any thread.
class Journal {
 public:
  void add(std::string line) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_lines.push_back(std::move(line));
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_lines;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// Journals each operation; a gated item blocks in run until cancelled.
class JournalWork final : public BackgroundWork {
 public:
  JournalWork(Journal& journal, std::string name, bool gated = false)
      : m_journal(journal), m_name(std::move(name)), m_gated(gated) {
    initPlatformEvent(&m_gate, nullptr);
  }
  ~JournalWork() override {
    m_journal.add("delete " + m_name);
    destroyPlatformEvent(&m_gate);
  }
  void run(BackgroundServices& services) override {
    m_journal.add("run " + m_name);
    fileManagers.push_back(services.fileManager());
    if (m_gated) waitPlatformEvent(&m_gate, kWaitForever);
  }
  void complete(CorePlayer* player) override { m_journal.add(player ? "complete " + m_name : "no player"); }
  void cancel() override {
    m_journal.add("cancel " + m_name);
    signalPlatformEvent(&m_gate);
  }

  static inline std::vector<CoreFileManager*> fileManagers;  // worker only

 private:
  Journal& m_journal;
  std::string m_name;
  bool m_gated;
  PlatformEvent m_gate;
};

// The main thread's side: messages wait here until the test delivers them.
class QueueSink final : public BackgroundMessageSink {
 public:
  ~QueueSink() override {
    for (BackgroundWorkMessage* message : m_queue) delete message;
  }
  void post(BackgroundWorkMessage* message) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_queue.push_back(message);
    m_posted.notify_all();
  }
  void detachManager(BackgroundWorkManager&) override { ++detached; }

  // Waits (in real time) until `count` messages are queued.
  bool awaitPending(size_t count) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_posted.wait_for(hold, std::chrono::seconds(20), [&] { return m_queue.size() >= count; });
  }
  size_t pending() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_queue.size();
  }
  bool isTimeout(size_t index) {
    std::lock_guard<std::mutex> hold(m_mutex);
    return dynamic_cast<BackgroundWorkManager::TimeoutMessage*>(m_queue.at(index)) != nullptr;
  }
  void deliverNext(BackgroundWorkManager& manager) {
    BackgroundWorkMessage* message = nullptr;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      message = m_queue.front();
      m_queue.pop_front();
    }
    message->deliver(manager);
    delete message;
  }

  int detached = 0;

 private:
  std::mutex m_mutex;
  std::condition_variable m_posted;
  std::deque<BackgroundWorkMessage*> m_queue;
};

class CountingFiles final : public FileManagerFactory {
 public:
  CoreFileManager* createFileManager() override {
    ++created;
    return &m_manager;
  }
  void destroyFileManager(CoreFileManager* manager) override {
    EXPECT_EQ(manager, &m_manager);
    ++destroyed;
  }
  std::atomic<int> created{0}, destroyed{0};

 private:
  CoreFileManager m_manager;
};

// Counts the worker's waits: each one is preceded by beforeWait.
class CountingManager final : public BackgroundWorkManager {
 public:
  using BackgroundWorkManager::BackgroundWorkManager;
  ~CountingManager() override { stopWorker(); }
  std::atomic<int> waits{0};

 protected:
  void beforeWait() override { ++waits; }
};

class BackgroundWorkManagerTest : public gc::test::HeapTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(create(gc::test::smallConfig()));
    JournalWork::fileManagers.clear();
  }
  // Returns once the worker is in its nth wait with its deadline taken: a
  // poll of the clock after the nth beforeWait belongs to that wait.
  void awaitWait(CountingManager& manager, int n) {
    while (manager.waits.load() < n) sleepMilliseconds(1);
    const int64_t polls = clock.polls();
    while (clock.polls() <= polls) sleepMilliseconds(1);
  }
  void passIdleTimeout() { clock.advanceMilliseconds(BackgroundWorkManager::kIdleTimeoutMilliseconds); }

  CorePlayer player;
  VirtualClock clock;
  QueueSink sink;
  CountingFiles files;
  Journal journal;
};

TEST_F(BackgroundWorkManagerTest, ItemsRunInOrderOnAWokenIdleWorkerWithOneCompletionEach) {
  CountingManager manager(&player, sink, files, &clock);
  manager.startWorker();
  awaitWait(manager, 1);  // the clock stays frozen: only the enqueue can wake it
  const std::vector<std::string> names = {"a", "b", "c", "d"};
  for (const std::string& name : names) manager.enqueueWork(new JournalWork(journal, name));
  ASSERT_TRUE(sink.awaitPending(names.size()));
  for (size_t i = 0; i < names.size(); ++i) sink.deliverNext(manager);
  EXPECT_EQ(sink.pending(), 0u);

  std::vector<std::string> runs, completions;
  for (const std::string& line : journal.lines()) {
    if (line.rfind("run ", 0) == 0) runs.push_back(line.substr(4));
    if (line.rfind("complete ", 0) == 0) completions.push_back(line.substr(9));
  }
  EXPECT_EQ(runs, names);
  EXPECT_EQ(completions, names);
  // One file manager for every item of the worker.
  ASSERT_EQ(JournalWork::fileManagers.size(), names.size());
  for (CoreFileManager* each : JournalWork::fileManagers) EXPECT_EQ(each, JournalWork::fileManagers[0]);
  EXPECT_EQ(files.created.load(), 1);
}

// An item whose run takes a planted delay, as on a slow disk.
class SlowWork final : public BackgroundWork {
 public:
  SlowWork(Journal& journal, std::string name, std::chrono::milliseconds delay)
      : m_journal(journal), m_name(std::move(name)), m_delay(delay) {}
  void run(BackgroundServices&) override { std::this_thread::sleep_for(m_delay); }
  void complete(CorePlayer*) override { m_journal.add(m_name); }
  void cancel() override {}

 private:
  Journal& m_journal;
  std::string m_name;
  std::chrono::milliseconds m_delay;
};

// A main thread that awaits the hand-over before each tick's messages (a
// player on a virtual clock) completes every queued item at the first tick
// however slow the items are; without a worker running it does not wait.
TEST_F(BackgroundWorkManagerTest, AwaitingTheHandOverCompletesTheQueuedItemsAtTheFirstTick) {
  for (const auto delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(30)}) {
    SCOPED_TRACE(delay.count());
    Journal ticks;
    CountingManager manager(&player, sink, files, &clock);
    for (const char* name : {"a", "b", "c"}) manager.enqueueWork(new SlowWork(ticks, name, delay));
    manager.awaitHandOver();  // no worker yet: at once
    EXPECT_EQ(sink.pending(), 0u);
    manager.startWorker();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int tick = 0; ticks.lines().size() < 6 && std::chrono::steady_clock::now() < deadline; ++tick) {
      manager.awaitHandOver();
      for (size_t n = sink.pending(); n > 0; --n) {
        sink.deliverNext(manager);
        ticks.add("at " + std::to_string(tick));
      }
    }
    EXPECT_EQ(ticks.lines(), (std::vector<std::string>{"a", "at 0", "b", "at 0", "c", "at 0"}));
  }
}

TEST_F(BackgroundWorkManagerTest, AnIdleWorkerPostsOneTimeoutWhoseDeliveryClosesTheManager) {
  CountingManager manager(&player, sink, files, &clock);
  manager.startWorker();
  awaitWait(manager, 1);
  clock.advanceMilliseconds(BackgroundWorkManager::kIdleTimeoutMilliseconds - 1);
  sleepMilliseconds(20);
  EXPECT_EQ(sink.pending(), 0u) << "before the time-out";
  clock.advanceMilliseconds(1);
  awaitWait(manager, 2);
  ASSERT_EQ(sink.pending(), 1u);
  EXPECT_TRUE(sink.isTimeout(0));

  sink.deliverNext(manager);
  EXPECT_EQ(sink.detached, 1);
  manager.waitForWorkerEnd();
  EXPECT_TRUE(manager.isFinished());
}

TEST_F(BackgroundWorkManagerTest, AnUndeliveredCompletionPostponesTheTimeout) {
  CountingManager manager(&player, sink, files, &clock);
  manager.startWorker();
  awaitWait(manager, 1);
  manager.enqueueWork(new JournalWork(journal, "a"));
  ASSERT_TRUE(sink.awaitPending(1));
  awaitWait(manager, 2);  // idle again, the completion undelivered
  passIdleTimeout();
  awaitWait(manager, 3);
  EXPECT_EQ(sink.pending(), 1u) << "no time-out while a completion is undelivered";

  sink.deliverNext(manager);
  passIdleTimeout();
  awaitWait(manager, 4);
  ASSERT_EQ(sink.pending(), 1u);
  EXPECT_TRUE(sink.isTimeout(0));
}

TEST_F(BackgroundWorkManagerTest, ATimeoutDeliveredAfterNewWorkDoesNothing) {
  CountingManager manager(&player, sink, files, &clock);
  manager.startWorker();
  awaitWait(manager, 1);
  passIdleTimeout();
  awaitWait(manager, 2);
  ASSERT_EQ(sink.pending(), 1u);
  manager.enqueueWork(new JournalWork(journal, "late"));
  ASSERT_TRUE(sink.awaitPending(2));

  sink.deliverNext(manager);  // the time-out
  EXPECT_EQ(sink.detached, 0);
  EXPECT_FALSE(manager.isFinished());
  sink.deliverNext(manager);
  manager.enqueueWork(new JournalWork(journal, "after"));
  ASSERT_TRUE(sink.awaitPending(1));
  sink.deliverNext(manager);
  EXPECT_EQ(journal.lines().back(), "delete after");
}

TEST_F(BackgroundWorkManagerTest, ShutdownCancelsTheRunningItemAndDeletesTheQueuedOnesInOrder) {
  CountingManager manager(&player, sink, files, &clock);
  manager.startWorker();
  manager.enqueueWork(new JournalWork(journal, "running", true));
  for (const char* name : {"b", "c", "d"}) manager.enqueueWork(new JournalWork(journal, name));
  while (journal.lines().empty()) sleepMilliseconds(1);  // "run running"

  manager.close();  // closing, then shutdown
  EXPECT_EQ(sink.detached, 1);
  ASSERT_TRUE(sink.awaitPending(1));  // the running item's completion
  sink.deliverNext(manager);
  while (!manager.isFinished()) sleepMilliseconds(1);
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"run running", "cancel running", "cancel b",
                                                       "delete b", "cancel c", "delete c", "cancel d",
                                                       "delete d", "complete running", "delete running"}));
  EXPECT_EQ(files.destroyed.load(), 1) << "the file manager goes before the manager reads as finished";
}

TEST_F(BackgroundWorkManagerTest, DestroyingAManagerDeletesWhatIsQueuedUnrun) {
  {
    CountingManager manager(&player, sink, files, &clock);
    manager.enqueueWork(new JournalWork(journal, "x"));
    manager.enqueueWork(new JournalWork(journal, "y"));
  }
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"delete x", "delete y"}));
}

TEST_F(BackgroundWorkManagerTest, DestroyingAManagerWithAnIdleWorkerEndsTheWorker) {
  {
    CountingManager manager(&player, sink, files, &clock);
    manager.startWorker();
    awaitWait(manager, 1);
  }
  EXPECT_EQ(files.destroyed.load(), files.created.load());
}

}  // namespace
}  // namespace platform::test
