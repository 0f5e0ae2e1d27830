// The asynchronous file stream's worker against a main thread that writes,
// moves and reads in small steps while it services the message queue, as
// the frame loop would: every report reaches the main thread (the last
// output progress shows nothing pending, exactly one close ends it), the
// read buffer always holds the file's bytes from the position on, and the
// file ends as a model of the writes says; a main thread that awaits the
// worker's hand-overs hears its reports at the same ticks with a planted
// delay in the file as without. The thread-sanitizer pass runs
// it too; nothing here needs a player core.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "gc/heap/GCHeap.h"
#include "binding/filesystem/FileStreamWorker.h"
#include "binding/filesystem/tests/CountingFiles.h"
#include "player/runtime/ASyncManager.h"
#include "services/files/tests/TestContainer.h"

namespace velmora {
namespace {

// The worker's stream as the queue sees it: its one notification collects
// the reports and counts them.
class WorkerTarget final : public player::NetworkASync, private FileStreamWorker::Client {
 public:
  struct Notify : player::NetworkASyncMessage<Notify, WorkerTarget> {};

  WorkerTarget(player::ASyncManager& queue, platform::FileManagerFactory& files, const std::string& path,
               uint32_t flags)
      : NetworkASync(queue, nullptr), worker(*this, files, player::PlumoFileString(path.c_str()), flags) {}

  void handleMessage(Notify&) {
    FileStreamWorker::Reports reports;
    worker.collectReports(reports);
    ++notifications;
    errors += reports.errorId != 0;
    completes += reports.complete;
    closes += reports.close;
    if (reports.outputProgress) {
      lastPending = reports.bytesPending;
      lastQueued = reports.bytesQueued;
    }
    worker.wakeWaitingWorker();
    if (reports.closes) close();
  }
  // As the stream of openAsync awaits its worker.
  void awaitHandOver() override { worker.awaitHandOver(); }

  FileStreamWorker worker;
  int notifications = 0;
  int errors = 0;
  int completes = 0;
  int closes = 0;
  uint64_t lastPending = ~uint64_t{0};
  uint64_t lastQueued = 0;

 private:
  void postNotifyMessage() override { post(new Notify); }
  bool reportsDropped() const override { return closed(); }
  void workerEnded() override { markWorkerFinished(); }
};

// The manager of one worker at a time over the container, its file calls
// counted and open to the hooks a subclass sets.
class HookedFiles : public platform::FileManagerFactory {
 public:
  explicit HookedFiles(const services::FileContainer& container) : m_container(container) {}
  CoreFileManager* createFileManager() final {
    m_made = std::make_unique<Made>(m_container);
    hook(m_made->counting);
    return &m_made->counting;
  }
  void destroyFileManager(CoreFileManager*) final { m_made.reset(); }

 protected:
  virtual void hook(test::CountingFiles& files) = 0;

 private:
  struct Made {
    explicit Made(const services::FileContainer& container) : files(container) {}
    services::ZVFileManager files;
    test::CountingFiles counting{files};
  };
  services::FileContainer m_container;
  std::unique_ptr<Made> m_made;
};

// Its first read waits at a gate until the test opens it, so a test can
// act while a read is under way.
class GatedFiles final : public HookedFiles {
 public:
  using HookedFiles::HookedFiles;
  bool readerWaiting() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_waiting;
  }
  void open() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }

 private:
  void hook(test::CountingFiles& files) override {
    files.beforeRead = [this] {
      std::unique_lock<std::mutex> hold(m_mutex);
      if (m_passed) return;
      m_waiting = true;
      m_changed.notify_all();
      m_changed.wait(hold, [&] { return m_open; });
      m_passed = true;
    };
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_waiting = false;
  bool m_open = false;
  bool m_passed = false;
};

// Its opens and reads each take a planted delay first, as a slow disk or a
// busy machine would.
class SlowFiles final : public HookedFiles {
 public:
  SlowFiles(const services::FileContainer& container, std::chrono::milliseconds delay)
      : HookedFiles(container), m_delay(delay) {}

 private:
  void hook(test::CountingFiles& files) override {
    files.beforeOpen = files.beforeRead = [this] { std::this_thread::sleep_for(m_delay); };
  }

  std::chrono::milliseconds m_delay;
};

class FileStreamWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    ASSERT_NE(gc::heapCreate(config), nullptr);
  }
  void TearDown() override {
    queue.removePlayer(nullptr);
    queue.reapClosedTargets(nullptr);
    gc::heapDestroy();
  }
  bool serviceUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      queue.processMessages(1000);
      std::this_thread::yield();
    }
    return true;
  }

  services::test::TestContainer container;
  services::ZVFileManagerFactory files{services::FileContainer::at(container.root, container.root)};
  test::NoWakeUp wakeUp;
  player::ASyncManager queue{wakeUp};
};

TEST_F(FileStreamWorkerTest, SmallWritesAndMovesLoseNoReport) {
  std::string model(3000, 'm');
  const std::string path = container.write("stress", model);
  auto* target = new WorkerTarget(queue, files, path, FileStreamWorker::kRead | FileStreamWorker::kWrite);
  FileStreamWorker& worker = target->worker;
  worker.setReadAhead(FileStreamWorker::kUnlimitedReadAhead);
  target->markWorkerStarted();
  ASSERT_TRUE(worker.start());

  std::mt19937 random(172);
  uint64_t written = 0;
  uint64_t position = 0;
  for (int round = 0; round < 6; ++round) {
    for (int step = 0; step < 1500; ++step) {
      switch (random() % 4) {
        case 0:
        case 1: {
          std::string bytes(1 + random() % 24, char('a' + random() % 26));
          worker.write(bytes.data(), uint32_t(bytes.size()));
          if (model.size() < position + bytes.size()) model.resize(position + bytes.size(), '\0');
          model.replace(position, bytes.size(), bytes);
          position += bytes.size();
          written += bytes.size();
          break;
        }
        case 2:
          position = random() % (model.size() + 1);
          worker.setPosition(position);
          break;
        default: {
          // What is buffered is the file's bytes from the position on.
          const uint32_t count = std::min<uint32_t>(worker.bytesAvailable(), 1 + random() % 64);
          std::string got(count, '\0');
          ASSERT_TRUE(worker.read(got.data(), count));
          ASSERT_EQ(got, model.substr(position, count)) << "round " << round << " step " << step;
          position += count;
        }
      }
      ASSERT_EQ(worker.position(), position);
      if (random() % 3 == 0) queue.processMessages(1000);
    }
    // Every write is reported: the last output progress shows them all done.
    ASSERT_TRUE(serviceUntil([&] { return target->lastPending == 0 && target->lastQueued == written; }))
        << "round " << round << ": pending " << target->lastPending << " of " << target->lastQueued;
  }
  worker.requestClose();
  ASSERT_TRUE(serviceUntil([&] { return target->closes > 0; }));
  ASSERT_TRUE(serviceUntil([&] { return target->workerFinished(); }));
  queue.processMessages(1000);
  EXPECT_EQ(target->closes, 1);
  EXPECT_EQ(target->errors, 0);
  EXPECT_TRUE(services::test::TestContainer::read(path) == model);
}

// A worker that no main thread serves any more (its stream closed) still
// writes every queued byte: it never waits for handling that cannot come.
TEST_F(FileStreamWorkerTest, ClosedStreamWritesWithoutBeingServed) {
  const std::string path = container.root + "/unserved";
  auto* target = new WorkerTarget(queue, files, path, FileStreamWorker::kWrite | 0x10 | 0x20);
  FileStreamWorker& worker = target->worker;
  target->markWorkerStarted();
  ASSERT_TRUE(worker.start());
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += char('0' + i % 10);
  for (size_t at = 0; at < bytes.size(); at += 100) worker.write(bytes.data() + at, 100);
  target->close();
  worker.requestClose();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!target->workerFinished() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(target->workerFinished());
  EXPECT_TRUE(services::test::TestContainer::read(path) == bytes);
  EXPECT_EQ(target->notifications, 0);
}

// A read under way when the script writes and moves back over the bytes it
// read must not fill the buffer with what the file held before the write.
TEST_F(FileStreamWorkerTest, ReadUnderWayWhenThePositionMovesIsReadAgain) {
  const std::string path = container.write("raced", "AAAAAAAAAA");
  GatedFiles gated(services::FileContainer::at(container.root, container.root));
  auto* target = new WorkerTarget(queue, gated, path, FileStreamWorker::kRead | FileStreamWorker::kWrite);
  FileStreamWorker& worker = target->worker;
  worker.setReadAhead(FileStreamWorker::kUnlimitedReadAhead);
  target->markWorkerStarted();
  ASSERT_TRUE(worker.start());
  // UPDATE reads once the main thread has seen the open and no write waits.
  ASSERT_TRUE(serviceUntil([&] { return gated.readerWaiting(); }));
  worker.write("BB", 2);
  worker.setPosition(0);
  gated.open();
  ASSERT_TRUE(serviceUntil([&] { return worker.bytesAvailable() == 10; }));
  std::string got(10, '\0');
  ASSERT_TRUE(worker.read(got.data(), 10));
  EXPECT_EQ(got, "BBAAAAAAAA");
  worker.requestClose();
  ASSERT_TRUE(serviceUntil([&] { return target->workerFinished(); }));
}

// A main thread that awaits the workers' hand-overs before each tick's
// messages (a player on a virtual clock) hears a stream's reports after the
// same ticks however slow its file is: a read to the end and a write then
// close give the same reports at the same ticks with and without a planted
// delay in every open and read.
TEST_F(FileStreamWorkerTest, AwaitedHandOversGiveTheSameTicksOnASlowDisk) {
  const std::string bytes(3 * FileStreamWorker::kReadPiece + 7, 'r');
  const std::string source = container.write("ticks.bin", bytes);
  const struct {
    const char* name;
    uint32_t flags;
    bool writes;
  } cases[] = {
      {"read to the end", FileStreamWorker::kRead, false},
      {"write and close", FileStreamWorker::kWrite | 0x10 | 0x20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The ticks at which the counts of notifications, completes and closes
    // changed, with the new counts, up to the last report.
    auto ticks = [&](std::chrono::milliseconds delay) {
      SlowFiles slow(services::FileContainer::at(container.root, container.root), delay);
      const std::string path = c.writes ? container.root + "/written.bin" : source;
      auto* target = new WorkerTarget(queue, slow, path, c.flags);
      FileStreamWorker& worker = target->worker;
      worker.setReadAhead(FileStreamWorker::kUnlimitedReadAhead);
      if (c.writes) {
        worker.write(bytes.data(), uint32_t(bytes.size()));
        worker.requestClose();
      }
      target->markWorkerStarted();
      EXPECT_TRUE(worker.start());
      std::vector<std::array<int, 4>> changes;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      for (int tick = 0; std::chrono::steady_clock::now() < deadline; ++tick) {
        queue.awaitHandOvers();
        queue.processMessages(1000);
        const std::array<int, 4> now{tick, target->notifications, target->completes, target->closes};
        const bool changed = changes.empty()
                                 ? now[1] > 0
                                 : !std::equal(now.begin() + 1, now.end(), changes.back().begin() + 1);
        if (changed) changes.push_back(now);
        if (c.writes ? target->closes > 0 : target->completes > 0) break;
      }
      EXPECT_EQ(target->errors, 0);
      if (!c.writes) {
        worker.requestClose();
        EXPECT_TRUE(serviceUntil([&] { return target->closes > 0; }));
      }
      EXPECT_TRUE(serviceUntil([&] { return target->workerFinished(); }));
      queue.reapClosedTargets(nullptr);
      return changes;
    };
    const auto quick = ticks(std::chrono::milliseconds(0));
    EXPECT_EQ(ticks(std::chrono::milliseconds(30)), quick);
    ASSERT_EQ(quick.size(), 1u);
    EXPECT_EQ(quick[0][0], 0) << "the worker's reports come at the first tick";
    if (c.writes) {
      EXPECT_EQ(services::test::TestContainer::read(container.root + "/written.bin"), bytes);
    }
  }
}

}  // namespace
}  // namespace velmora
