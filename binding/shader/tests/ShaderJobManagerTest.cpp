// The shader job manager on programs made by the test's assembler: every
// output pixel gets its own centre whatever the band split (heights below
// the worker count, widths that only the narrow pass covers, which counts
// no rows), the poll finishes jobs in queue order, a waiting start finishes
// without dispatch, a cancelled job (before or while it runs) finishes
// silently and a shutdown with queued jobs ends.
#include "binding/shader/ShaderJobManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gc/heap/GCHeap.h"
#include "platform/threads/PlatformThread.h"
#include "binding/shader/tests/ShaderTestPrograms.h"

namespace velmora {
namespace {

using test::constantShader;
using test::coordinateShader;

struct Finished {
  int id;
  bool dispatch;
  bool hadBuffer;
  std::vector<float> floats;  // the rows without padding
  std::vector<uint8_t> pixels;
  uint32_t rowsDone;
};

// A client that copies the result out, as the script side does.
struct RecordingClient final : ShaderJobClient {
  void shaderJobFinished(ShaderJobRecord& job, bool dispatch) override {
    Finished f{id, dispatch, job.hasBuffer(), {}, {}, job.rowsDone()};
    if (job.hasBuffer()) {
      for (int32_t y = 0; y < job.height(); ++y) {
        const uint8_t* row = job.buffer() + int64_t{y} * job.rowStride();
        if (job.output() == ShaderJobRecord::Output::kFloat) {
          const size_t count = size_t(job.width() * job.channels());
          const size_t at = f.floats.size();
          f.floats.resize(at + count);
          std::memcpy(f.floats.data() + at, row, count * 4);
        } else {
          f.pixels.insert(f.pixels.end(), row, row + job.width() * 4);
        }
      }
    }
    log->push_back(std::move(f));
  }
  int id = 0;
  std::vector<Finished>* log = nullptr;
};

// The workers' bodies run inside the heap, as they do in a player.
class ShaderJobManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    ASSERT_NE(gc::heapCreate(config), nullptr);
  }
  void TearDown() override { gc::heapDestroy(); }
  RecordingClient& client(int id) {
    clients.push_back(std::make_unique<RecordingClient>());
    clients.back()->id = id;
    clients.back()->log = &finished;
    return *clients.back();
  }
  std::unique_ptr<ShaderJobRecord> floatJob(CompiledShader* shader, int32_t width, int32_t height, int id) {
    auto job = std::make_unique<ShaderJobRecord>(shader, ShaderJobRecord::Output::kFloat, width, height, 0,
                                                 &client(id));
    shader->release();
    return job;
  }
  // Polls until the queue is empty (each poll also wakes idle workers).
  void pollUntilEmpty(ShaderJobManager& manager) {
    for (int i = 0; i < 20000 && manager.queuedJobs() > 0; ++i) {
      manager.poll();
      platform::sleepMilliseconds(1);
    }
    ASSERT_EQ(manager.queuedJobs(), 0u);
  }

  std::vector<std::unique_ptr<RecordingClient>> clients;
  std::vector<Finished> finished;
};

void expectCentres(const Finished& f, int32_t width, int32_t height) {
  ASSERT_EQ(f.floats.size(), size_t(width * height * 2));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = size_t((y * width + x) * 2);
      EXPECT_EQ(f.floats[at], float(x) + 0.5f) << width << "x" << height << " pixel " << x << "," << y;
      EXPECT_EQ(f.floats[at + 1], float(y) + 0.5f) << width << "x" << height << " pixel " << x << "," << y;
    }
  }
}

TEST_F(ShaderJobManagerTest, EveryPixelGetsItsCentreWhateverTheBands) {
  struct Case {
    int32_t workers, width, height;
  };
  // Heights below the worker count leave bands empty; widths 1 to 3 run
  // only the narrow pass, 5 and 13 both passes.
  for (const Case c :
       {Case{16, 8, 3}, Case{16, 3, 20}, Case{4, 13, 7}, Case{3, 5, 1}, Case{1, 1, 2}, Case{16, 4, 16}}) {
    finished.clear();
    ShaderJobManager manager(c.workers);
    manager.enqueue(floatJob(coordinateShader(), c.width, c.height, 1));
    manager.finishAllWaiting();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_FALSE(finished[0].dispatch);
    EXPECT_EQ(finished[0].rowsDone, uint32_t(c.height));
    expectCentres(finished[0], c.width, c.height);
  }
}

// Only the four-lane pass counts rows: a width-3 job shows no progress until
// it is finished, while a wider job queued after it counts every row. Each
// worker takes the queue's jobs in order, so once the second job has all its
// rows the first has been computed too.
TEST_F(ShaderJobManagerTest, TheNarrowPassCountsNoRowsUntilTheJobIsFinished) {
  ShaderJobManager manager(4);
  auto narrow = floatJob(coordinateShader(), 3, 12, 1);
  auto wide = floatJob(coordinateShader(), 8, 12, 2);
  const ShaderJobRecord* narrowSeen = narrow.get();
  const ShaderJobRecord* wideSeen = wide.get();
  manager.enqueue(std::move(narrow));
  manager.enqueue(std::move(wide));
  for (int i = 0; i < 20000 && wideSeen->rowsDone() < 12; ++i) platform::sleepMilliseconds(1);
  ASSERT_EQ(wideSeen->rowsDone(), 12u);
  EXPECT_EQ(narrowSeen->rowsDone(), 0u);
  EXPECT_TRUE(finished.empty()) << "no job finishes before a poll";
  pollUntilEmpty(manager);
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0].rowsDone, 12u);
  expectCentres(finished[0], 3, 12);
  expectCentres(finished[1], 8, 12);
}

TEST_F(ShaderJobManagerTest, TheRowStrideOfFloatOutputsIsPaddedTo16Bytes) {
  CompiledShader* shader = coordinateShader();
  ShaderJobRecord job(shader, ShaderJobRecord::Output::kFloat, 3, 2, 0, nullptr);
  shader->release();
  EXPECT_EQ(job.rowStride(), 32);  // 3 x 2 x 4 = 24, rounded up
  EXPECT_EQ(reinterpret_cast<uintptr_t>(job.buffer()) % 16, 0u);
}

TEST_F(ShaderJobManagerTest, PollFinishesJobsInQueueOrderWithDispatch) {
  ShaderJobManager manager(4);
  manager.enqueue(floatJob(coordinateShader(), 64, 40, 1));
  manager.enqueue(floatJob(coordinateShader(), 3, 1, 2));
  manager.enqueue(floatJob(coordinateShader(), 17, 9, 3));
  pollUntilEmpty(manager);
  ASSERT_EQ(finished.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(finished[size_t(i)].id, i + 1);
    EXPECT_TRUE(finished[size_t(i)].dispatch);
  }
  expectCentres(finished[0], 64, 40);
  expectCentres(finished[1], 3, 1);
  expectCentres(finished[2], 17, 9);
}

TEST_F(ShaderJobManagerTest, EightBitOutputsAreWrittenAsPixels) {
  ShaderJobManager manager(2);
  CompiledShader* shader = constantShader();
  auto job =
      std::make_unique<ShaderJobRecord>(shader, ShaderJobRecord::Output::kPixels8, 6, 5, 6 * 4, &client(1));
  shader->release();
  manager.enqueue(std::move(job));
  manager.finishAllWaiting();
  ASSERT_EQ(finished.size(), 1u);
  ASSERT_EQ(finished[0].pixels.size(), size_t(6 * 5 * 4));
  for (uint8_t byte : finished[0].pixels) EXPECT_EQ(byte, 64) << "0.25 of 255, rounded";
}

// Cancelled before it is queued, or from the main thread while the workers
// compute its bands.
TEST_F(ShaderJobManagerTest, ACancelledJobFinishesWithoutItsResult) {
  for (const bool whileRunning : {false, true}) {
    finished.clear();
    ShaderJobManager manager(4);
    auto job = floatJob(coordinateShader(), 256, 256, 1);
    ShaderJobRecord* seen = job.get();
    if (!whileRunning) job->cancel();
    manager.enqueue(std::move(job));
    manager.enqueue(floatJob(coordinateShader(), 4, 4, 2));
    if (whileRunning) seen->cancel();
    pollUntilEmpty(manager);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_FALSE(finished[0].dispatch) << whileRunning;
    EXPECT_FALSE(finished[0].hadBuffer) << whileRunning;
    EXPECT_TRUE(finished[1].dispatch);
    expectCentres(finished[1], 4, 4);
  }
}

TEST_F(ShaderJobManagerTest, ShutdownWithQueuedJobsStopsTheWorkersAndTellsNoClient) {
  {
    ShaderJobManager manager(8);
    for (int i = 0; i < 4; ++i) manager.enqueue(floatJob(coordinateShader(), 128, 128, i));
    manager.shutdown();
    EXPECT_EQ(manager.queuedJobs(), 0u);
    manager.enqueue(floatJob(coordinateShader(), 4, 4, 9));  // refused after shutdown
    EXPECT_EQ(manager.queuedJobs(), 0u);
  }
  EXPECT_TRUE(finished.empty());
}

TEST_F(ShaderJobManagerTest, AlignedBlocksAreAlignedAndFreeNull) {
  for (size_t alignment : {size_t(16), size_t(64)}) {
    void* block = allocAligned(alignment, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
    std::memset(block, 0xAB, 100);
    freeAligned(block);
  }
  freeAligned(nullptr);
}

}  // namespace
}  // namespace velmora
