// The load and save workers against a main thread that takes and fills
// their chunks as the manager's tick would: the chunk sizes in order, the
// bytes against python3 hashlib's digest of the file, a 5 GB sparse file
// refused, saves compared with cmp, a closed gate, stops in the middle of
// both transfers, and a main thread that awaits each hand-over. Nothing
// here needs a player core, so the thread-sanitizer pass runs it too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gc/heap/GCHeap.h"
#include "services/filereference/FileTransferWorkers.h"
#include "services/filereference/tests/FileDigests.h"
#include "services/files/tests/TestContainer.h"

namespace velmora {
namespace {

using test::sha256Of;

// Bytes that differ from chunk to chunk, so a chunk out of place shows.
std::string patterned(size_t length) {
  std::string bytes(length, '\0');
  uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  return bytes;
}

class FileTransferWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    ASSERT_NE(gc::heapCreate(config), nullptr);
  }
  void TearDown() override { gc::heapDestroy(); }

  // Services until done() holds, for at most twenty seconds.
  static bool serviceUntil(const std::function<bool()>& step) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!step()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
  }

  // Loads the file as the main thread would; the chunk sizes in *chunks.
  TransferState load(const std::string& path, std::string* bytes, std::vector<uint32_t>* chunks) {
    FileLoadWorker worker(files);
    EXPECT_TRUE(worker.start(player::PlumoFileString(path.c_str())));
    TransferState end = TransferState::kRunning;
    EXPECT_TRUE(serviceUntil([&] {
      end = worker.state();
      if (end == TransferState::kFailed) return true;
      const ChunkBuffer* chunk = worker.pendingChunk();
      if (!chunk) return false;
      chunks->push_back(chunk->count);
      bytes->append(reinterpret_cast<const char*>(chunk->data()), chunk->count);
      worker.releaseChunk();
      if (bytes->size() != worker.total()) return false;
      worker.markDone();
      end = TransferState::kDone;
      return true;
    }));
    return end;
  }

  // Saves the bytes through a worker whose gate opens with go.
  TransferState save(const std::string& bytes, const std::string& path, std::vector<uint32_t>* chunks) {
    FileSaveWorker worker(files);
    EXPECT_TRUE(worker.start(uint32_t(bytes.size())));
    worker.openGate(true, player::PlumoFileString(path.c_str()));
    size_t at = 0;
    TransferState end = TransferState::kRunning;
    EXPECT_TRUE(serviceUntil([&] {
      end = worker.state();
      if (end != TransferState::kRunning) return true;
      ChunkBuffer* chunk = worker.chunkToFill();
      if (!chunk) return false;
      const uint32_t count = uint32_t(std::min<size_t>(ChunkBuffer::kCapacity, bytes.size() - at));
      std::copy_n(bytes.data() + at, count, chunk->data());
      chunk->count = count;
      chunks->push_back(count);
      // The chunk is the worker's again once handed back.
      EXPECT_EQ(worker.chunkFilled(), at);
      at += count;
      return false;
    }));
    return end;
  }

  services::test::TestContainer container;
  services::ZVFileManagerFactory files{services::FileContainer::at(container.root, container.root)};
};

TEST_F(FileTransferWorkersTest, LoadsHandOverAnEmptyChunkThenTheFileInOrder) {
  const uint32_t k = ChunkBuffer::kCapacity;
  const struct {
    size_t length;
    std::vector<uint32_t> chunks;
  } cases[] = {
      {0, {0}},
      {1, {0, 1}},
      {k, {0, k}},
      {1300000, {0, k, k, 1300000 - 2 * k}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string path = container.write("load.bin", patterned(c.length));
    std::string bytes;
    std::vector<uint32_t> chunks;
    EXPECT_EQ(load(path, &bytes, &chunks), TransferState::kDone);
    EXPECT_EQ(chunks, c.chunks);
    const std::string copy = container.write("loaded.bin", bytes);
    EXPECT_EQ(sha256Of(copy), sha256Of(path));
    EXPECT_EQ(sha256Of(path).size(), 64u);
  }
  // A worker waits with its first chunk until it is taken: one load at a time.
  FileLoadWorker worker(files);
  const player::PlumoFileString path(container.write("one.bin", "1").c_str());
  ASSERT_TRUE(worker.start(path));
  EXPECT_FALSE(worker.start(path));
}

TEST_F(FileTransferWorkersTest, AFileOf4GBOrMoreOrNoFileFailsBeforeAnyChunk) {
  const std::string sparse = container.root + "/sparse.bin";
  ASSERT_EQ(std::system(("truncate -s 5G '" + sparse + "'").c_str()), 0);
  for (const std::string& path : {sparse, container.root + "/missing.bin"}) {
    SCOPED_TRACE(path);
    std::string bytes;
    std::vector<uint32_t> chunks;
    EXPECT_EQ(load(path, &bytes, &chunks), TransferState::kFailed);
    EXPECT_TRUE(chunks.empty());
  }
}

TEST_F(FileTransferWorkersTest, SavesWriteEveryChunkAndMatchTheBytes) {
  const uint32_t k = ChunkBuffer::kCapacity;
  const struct {
    size_t length;
    std::vector<uint32_t> chunks;
  } cases[] = {{0, {}}, {1, {1}}, {k, {k}}, {1300000, {k, k, 1300000 - 2 * k}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string expected = container.write("expected.bin", patterned(c.length));
    const std::string target = container.root + "/saved.bin";
    container.write("saved.bin", "old bytes, replaced");
    std::vector<uint32_t> chunks;
    EXPECT_EQ(save(patterned(c.length), target, &chunks), TransferState::kDone);
    EXPECT_EQ(chunks, c.chunks);
    EXPECT_EQ(std::system(("cmp -s '" + expected + "' '" + target + "'").c_str()), 0);
  }
}

TEST_F(FileTransferWorkersTest, DataThatEndsEarlyEndsTheSaveWithWhatWasHandedOver) {
  FileSaveWorker worker(files);
  ASSERT_TRUE(worker.start(10));
  const std::string target = container.root + "/short.bin";
  worker.openGate(true, player::PlumoFileString(target.c_str()));
  int filled = 0;
  EXPECT_TRUE(serviceUntil([&] {
    if (worker.state() != TransferState::kRunning) return true;
    ChunkBuffer* chunk = worker.chunkToFill();
    if (!chunk) return false;
    // Four bytes, then nothing: the array was cut to four.
    chunk->count = filled++ == 0 ? 4 : 0;
    std::fill_n(chunk->data(), chunk->count, uint8_t('z'));
    worker.chunkFilled();
    return false;
  }));
  EXPECT_EQ(worker.state(), TransferState::kDone);
  EXPECT_EQ(services::test::TestContainer::read(target), "zzzz");
}

TEST_F(FileTransferWorkersTest, ASaveToAnUnwritablePathFails) {
  std::vector<uint32_t> chunks;
  EXPECT_EQ(save("abc", container.root + "/no/such/folder/x", &chunks), TransferState::kFailed);
  EXPECT_TRUE(chunks.empty());
}

TEST_F(FileTransferWorkersTest, AClosedGateEndsTheWorkerWithoutAFile) {
  FileSaveWorker worker(files);
  ASSERT_TRUE(worker.start(3));
  EXPECT_TRUE(worker.running());
  const std::string target = container.root + "/never.bin";
  worker.openGate(false, player::PlumoFileString(target.c_str()));
  EXPECT_TRUE(serviceUntil([&] { return !worker.running(); }));
  EXPECT_EQ(worker.chunkToFill(), nullptr);
  EXPECT_EQ(worker.state(), TransferState::kRunning);
  EXPECT_NE(access(target.c_str(), F_OK), 0);
}

// A main thread that awaits each hand-over (a player on a virtual clock)
// finds something to take after every wait and never polls: each load step
// a chunk or the failure, each save step a chunk to fill or the end; a save
// whose gate still waits for its dialog does not hold the main thread.
TEST_F(FileTransferWorkersTest, AwaitingAHandOverFindsTheWorkersNextStep) {
  const uint32_t k = ChunkBuffer::kCapacity;
  const std::string big = container.write("steps.bin", patterned(2 * k + 5));
  for (const std::string& path : {big, container.root + "/missing.bin"}) {
    SCOPED_TRACE(path);
    FileLoadWorker worker(files);
    ASSERT_TRUE(worker.start(player::PlumoFileString(path.c_str())));
    std::vector<uint32_t> chunks;
    for (uint32_t taken = 0;;) {
      worker.awaitHandOver();
      if (worker.state() == TransferState::kFailed) break;
      const ChunkBuffer* chunk = worker.pendingChunk();
      ASSERT_NE(chunk, nullptr) << "the wait ended with nothing handed over";
      chunks.push_back(chunk->count);
      taken += chunk->count;
      worker.releaseChunk();
      if (taken == worker.total()) break;
    }
    EXPECT_EQ(chunks, path == big ? (std::vector<uint32_t>{0, k, k, 5}) : std::vector<uint32_t>{});
  }
  FileSaveWorker worker(files);
  const std::string bytes = patterned(k + 3);
  ASSERT_TRUE(worker.start(uint32_t(bytes.size())));
  worker.awaitHandOver();  // the gate waits for the dialog
  EXPECT_EQ(worker.chunkToFill(), nullptr);
  const std::string target = container.root + "/stepped.bin";
  worker.openGate(true, player::PlumoFileString(target.c_str()));
  std::vector<uint32_t> chunks;
  for (size_t at = 0;;) {
    worker.awaitHandOver();
    if (worker.state() != TransferState::kRunning) break;
    ChunkBuffer* chunk = worker.chunkToFill();
    ASSERT_NE(chunk, nullptr) << "the wait ended with nothing to fill";
    chunk->count = uint32_t(std::min<size_t>(k, bytes.size() - at));
    std::copy_n(bytes.data() + at, chunk->count, chunk->data());
    chunks.push_back(chunk->count);
    at += chunk->count;
    worker.chunkFilled();
  }
  EXPECT_EQ(worker.state(), TransferState::kDone);
  EXPECT_EQ(chunks, (std::vector<uint32_t>{k, 3}));
  EXPECT_EQ(services::test::TestContainer::read(target), bytes);
}

TEST_F(FileTransferWorkersTest, StopsInTheMiddleJoinBothWorkers) {
  const std::string big = container.write("big.bin", patterned(3 * ChunkBuffer::kCapacity + 7));
  for (int round = 0; round < 4; ++round) {
    FileLoadWorker loader(files);
    FileSaveWorker saver(files);
    ASSERT_TRUE(loader.start(player::PlumoFileString(big.c_str())));
    ASSERT_TRUE(saver.start(3 * ChunkBuffer::kCapacity));
    const std::string target = container.root + "/partial.bin";
    // Waiting at the gate, or after a chunk of each.
    if (round % 2) {
      saver.openGate(true, player::PlumoFileString(target.c_str()));
      ASSERT_TRUE(serviceUntil([&] { return loader.pendingChunk() && saver.chunkToFill(); }));
      loader.releaseChunk();
      ChunkBuffer* chunk = saver.chunkToFill();
      std::fill_n(chunk->data(), ChunkBuffer::kCapacity, uint8_t(7));
      chunk->count = ChunkBuffer::kCapacity;
      saver.chunkFilled();
    }
    loader.stop();
    saver.stop();
    EXPECT_FALSE(saver.running());
    EXPECT_EQ(loader.state(), TransferState::kIdle);
    EXPECT_EQ(loader.pendingChunk(), nullptr);
    EXPECT_EQ(saver.state(), TransferState::kIdle);
    // A stopped load starts again and finishes.
    if (round == 3) {
      std::string bytes;
      std::vector<uint32_t> chunks;
      EXPECT_EQ(load(big, &bytes, &chunks), TransferState::kDone);
      EXPECT_EQ(bytes.size(), 3 * ChunkBuffer::kCapacity + 7);
    }
  }
}

}  // namespace
}  // namespace velmora
