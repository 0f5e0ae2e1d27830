// The per-connection SQL worker on a virtual clock: work in FIFO order with
// one completion each, cancels (of an idle worker, of running work, two in a
// row, of work still queued at shutdown), the idle close after 10,000 ms
// that keeps the recorded database for the next worker, and the shutdown
// that closes it. Built for the thread sanitizer as well.
#include "services/sql/BackgroundSQLWorkManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "gc/tests/HeapFixture.h"
#include "platform/threads/PlatformThread.h"
#include "platform/threads/tests/TestClocks.h"
#include "services/sql/DialectConnection.h"

class CorePlayer {};
class CoreFileManager {};

namespace services::sql {
namespace {

using platform::BackgroundWorkManager;
using platform::BackgroundWorkMessage;

class Journal {
 public:
  void add(const std::string& line) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_lines.push_back(line);
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_lines;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// One operation: it may wait at a gate while it runs, and it records whether
// it saw the cancel.
class JournalWork final : public BackgroundSQLWork {
 public:
  JournalWork(Journal& journal, std::string name, bool gated = false)
      : m_journal(journal), m_name(std::move(name)), m_gated(gated) {}
  ~JournalWork() override { m_journal.add("delete " + m_name); }
  void run(platform::BackgroundServices&) override {
    m_started = true;
    while (m_gated && !m_open) platform::sleepMilliseconds(1);
    m_journal.add("run " + m_name + (isCancelled() ? " cancelled" : ""));
  }
  void complete(CorePlayer*) override { m_journal.add("complete " + m_name); }
  void cancel() override { m_journal.add("cancel " + m_name); }

  void open() { m_open = true; }
  void awaitStart() {
    while (!m_started) platform::sleepMilliseconds(1);
  }

 private:
  Journal& m_journal;
  std::string m_name;
  bool m_gated;
  std::atomic<bool> m_open{false};
  std::atomic<bool> m_started{false};
};

class JournalCancel final : public SqlCancelRequest {
 public:
  JournalCancel(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
  ~JournalCancel() override { m_journal.add("release " + m_name); }
  void endConnectionWork() override { m_journal.add("end work " + m_name); }
  void complete() override { m_journal.add("cancel event " + m_name); }

 private:
  Journal& m_journal;
  std::string m_name;
};

class QueueSink final : public platform::BackgroundMessageSink {
 public:
  ~QueueSink() override {
    for (BackgroundWorkMessage* message : m_queue) delete message;
  }
  void post(BackgroundWorkMessage* message) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_queue.push_back(message);
    m_posted.notify_all();
  }
  void detachManager(BackgroundWorkManager&) override {}

  bool awaitPending(size_t count) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_posted.wait_for(hold, std::chrono::seconds(20), [&] { return m_queue.size() >= count; });
  }
  size_t pending() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_queue.size();
  }
  void deliverAll(BackgroundWorkManager& manager) {
    for (;;) {
      BackgroundWorkMessage* message = nullptr;
      {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_queue.empty()) return;
        message = m_queue.front();
        m_queue.pop_front();
      }
      message->deliver(manager);
      delete message;
    }
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_posted;
  std::deque<BackgroundWorkMessage*> m_queue;
};

class NoFiles final : public platform::FileManagerFactory {
 public:
  CoreFileManager* createFileManager() override { return &m_manager; }
  void destroyFileManager(CoreFileManager*) override {}

 private:
  CoreFileManager m_manager;
};

// Counts the worker's waits: each one follows a before-wait hook.
class CountingManager final : public BackgroundSQLWorkManager {
 public:
  using BackgroundSQLWorkManager::BackgroundSQLWorkManager;
  ~CountingManager() override { stopWorker(); }
  std::atomic<int> waits{0};

 protected:
  void beforeWait() override {
    BackgroundSQLWorkManager::beforeWait();
    ++waits;
  }
};

// The worker threads run inside the collector's heap entry.
class BackgroundSQLWorkManagerTest : public gc::test::HeapTest {
 protected:
  void SetUp() override { ASSERT_TRUE(create(gc::test::smallConfig())); }
  // Returns once the worker is in its nth wait with its deadline taken.
  void awaitWait(CountingManager& manager, int n) {
    while (manager.waits.load() < n) platform::sleepMilliseconds(1);
    const int64_t polls = clock.polls();
    while (clock.polls() <= polls) platform::sleepMilliseconds(1);
  }
  std::unique_ptr<CountingManager> makeManager() {
    auto manager = std::make_unique<CountingManager>(&player, sink, files, &clock);
    manager->startWorker();
    return manager;
  }
  std::vector<std::string> linesStartingWith(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> kept;
    for (const std::string& line : journal.lines())
      for (const char* prefix : prefixes)
        if (line.rfind(prefix, 0) == 0) kept.push_back(line);
    return kept;
  }

  CorePlayer player;
  platform::test::VirtualClock clock;
  QueueSink sink;
  NoFiles files;
  Journal journal;
};

TEST_F(BackgroundSQLWorkManagerTest, WorkRunsInOrderAndACancelOfAnIdleWorkerCompletesAtOnce) {
  auto manager = makeManager();
  awaitWait(*manager, 1);
  for (const char* name : {"a", "b", "c"}) manager->queueWork(new JournalWork(journal, name));
  ASSERT_TRUE(sink.awaitPending(3));
  sink.deliverAll(*manager);
  EXPECT_EQ(linesStartingWith({"run", "complete"}),
            (std::vector<std::string>{"run a", "run b", "run c", "complete a", "complete b", "complete c"}));

  manager->requestCancel(std::make_unique<JournalCancel>(journal, "x"));
  ASSERT_TRUE(sink.awaitPending(1));
  EXPECT_TRUE(manager->isCancelRequested());
  sink.deliverAll(*manager);
  EXPECT_FALSE(manager->isCancelRequested());
  EXPECT_EQ(linesStartingWith({"end work", "cancel event", "release"}),
            (std::vector<std::string>{"end work x", "cancel event x", "release x"}));
}

// A cancel while work runs: the running item sees it, so does the item
// queued behind it, and one "cancel" follows both completions although it
// was asked for twice.
TEST_F(BackgroundSQLWorkManagerTest, CancelOfRunningWorkReportsOnceAfterTheQueuedCompletions) {
  auto manager = makeManager();
  auto* running = new JournalWork(journal, "long", true);
  manager->queueWork(running);
  manager->queueWork(new JournalWork(journal, "next"));
  running->awaitStart();
  manager->requestCancel(std::make_unique<JournalCancel>(journal, "first"));
  manager->requestCancel(std::make_unique<JournalCancel>(journal, "second"));
  running->open();
  ASSERT_TRUE(sink.awaitPending(3));
  sink.deliverAll(*manager);
  EXPECT_EQ(linesStartingWith({"run", "complete", "cancel event", "end work"}),
            (std::vector<std::string>{"run long cancelled", "run next cancelled", "end work first",
                                      "complete long", "complete next", "cancel event first"}));
  EXPECT_EQ(linesStartingWith({"release"}), (std::vector<std::string>{"release second", "release first"}));
  EXPECT_EQ(sink.pending(), 0u);

  // After the completion a new item runs without the cancel.
  manager->queueWork(new JournalWork(journal, "later"));
  ASSERT_TRUE(sink.awaitPending(1));
  sink.deliverAll(*manager);
  EXPECT_EQ(linesStartingWith({"run later"}), std::vector<std::string>{"run later"});
}

// Shutdown cancels the running item and every queued one; the queued ones
// never run or complete, they are cancelled (their references released)
// and deleted.
TEST_F(BackgroundSQLWorkManagerTest, ShutdownCancelsQueuedWorkWithoutAReport) {
  auto manager = makeManager();
  auto* running = new JournalWork(journal, "long", true);
  manager->queueWork(running);
  manager->queueWork(new JournalWork(journal, "queued"));
  running->awaitStart();
  std::thread opener([&] {
    while (linesStartingWith({"cancel long"}).empty()) platform::sleepMilliseconds(1);
    running->open();
  });
  manager->shutdown();
  opener.join();
  sink.deliverAll(*manager);
  EXPECT_EQ(linesStartingWith({"run queued", "complete queued"}).size(), 0u);
  EXPECT_EQ(linesStartingWith({"cancel queued", "delete queued"}),
            (std::vector<std::string>{"cancel queued", "delete queued"}));
}

// A file database held under an exclusive lock shows whether it is open: a
// second connection can write to it only once it is closed.
bool otherWriterBlocked(const std::string& path) {
  sqlite3* other = nullptr;
  sqlite3_open(path.c_str(), &other);
  const int rc = sqlite3_exec(other, "CREATE TABLE IF NOT EXISTS u (a)", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  return rc == SQLITE_BUSY;
}

TEST_F(BackgroundSQLWorkManagerTest, IdleCloseKeepsTheRecordedDatabaseAndShutdownClosesIt) {
  const std::string path = base::test::scratchPath("sql-worker.db");
  unlink(path.c_str());
  int rc = 0;
  std::unique_ptr<DialectConnection> database =
      DialectConnection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr, &rc);
  ASSERT_TRUE(database);
  ASSERT_EQ(sqlite3_exec(database->handle(), "PRAGMA locking_mode = EXCLUSIVE; CREATE TABLE t (a);", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  ASSERT_TRUE(otherWriterBlocked(path));

  auto manager = makeManager();
  manager->setOpenDatabase(database.get());
  awaitWait(*manager, 1);
  clock.advanceMilliseconds(BackgroundWorkManager::kIdleTimeoutMilliseconds - 1);
  platform::sleepMilliseconds(20);
  EXPECT_EQ(sink.pending(), 0u) << "before the time-out";
  clock.advanceMilliseconds(1);
  ASSERT_TRUE(sink.awaitPending(1));
  sink.deliverAll(*manager);  // the time-out closes the manager
  EXPECT_TRUE(manager->isFinished());
  EXPECT_EQ(manager->openDatabase(), database.get());
  EXPECT_TRUE(otherWriterBlocked(path)) << "the idle close keeps the database open";

  // The next operation's worker takes the database over and runs.
  DialectConnection* kept = manager->openDatabase();
  manager.reset();
  auto next = makeManager();
  next->setOpenDatabase(kept);
  next->queueWork(new JournalWork(journal, "after"));
  ASSERT_TRUE(sink.awaitPending(1));
  sink.deliverAll(*next);
  EXPECT_EQ(linesStartingWith({"complete after"}).size(), 1u);

  database.release();  // the manager's shutdown closes it
  next->shutdown();
  EXPECT_EQ(next->openDatabase(), nullptr);
  EXPECT_FALSE(otherWriterBlocked(path));
  unlink(path.c_str());
}

}  // namespace
}  // namespace services::sql
