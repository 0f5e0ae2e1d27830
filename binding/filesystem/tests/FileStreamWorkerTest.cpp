// The asynchronous file stream's worker against a main thread that writes,
// moves and reads in small steps while it services the message queue, as
// the frame loop would: every report reaches the main thread (the last
// output progress shows nothing pending, exactly one close ends it), the
// read buffer always holds the file's bytes from the position on, and the
// file ends as a model of the writes says. The thread-sanitizer pass runs
// it too; nothing here needs a player core.
#include <gtest/gtest.h>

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
    closes += reports.close;
    if (reports.outputProgress) {
      lastPending = reports.bytesPending;
      lastQueued = reports.bytesQueued;
    }
    worker.wakeWaitingWorker();
    if (reports.closes) close();
  }

  FileStreamWorker worker;
  int notifications = 0;
  int errors = 0;
  int closes = 0;
  uint64_t lastPending = ~uint64_t{0};
  uint64_t lastQueued = 0;

 private:
  void postNotifyMessage() override { post(new Notify); }
  bool reportsDropped() const override { return closed(); }
  void workerEnded() override { markWorkerFinished(); }
};

// The manager of one worker over the container, whose first read waits at
// a gate until the test opens it, so a test can act while a read is under way.
class GatedFiles final : public platform::FileManagerFactory {
 public:
  explicit GatedFiles(const services::FileContainer& container) : m_container(container) {}
  CoreFileManager* createFileManager() override {
    m_made = std::make_unique<Made>(m_container);
    m_made->counting.beforeRead = [this] {
      std::unique_lock<std::mutex> hold(m_mutex);
      if (m_passed) return;
      m_waiting = true;
      m_changed.notify_all();
      m_changed.wait(hold, [&] { return m_open; });
      m_passed = true;
    };
    return &m_made->counting;
  }
  void destroyFileManager(CoreFileManager*) override { m_made.reset(); }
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
  struct Made {
    explicit Made(const services::FileContainer& container) : files(container) {}
    services::ZVFileManager files;
    test::CountingFiles counting{files};
  };
  services::FileContainer m_container;
  std::unique_ptr<Made> m_made;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_waiting = false;
  bool m_open = false;
  bool m_passed = false;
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

}  // namespace
}  // namespace velmora
