// The stream clock on a test clock, the frame queue's lists, due test and
// figures, and the lock the decoding thread takes.
#include "net/media/stream/StreamClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/media/stream/NetStream.h"
#include "net/media/stream/StreamFrameQueue.h"

namespace net {
namespace {

uint32_t readTestClock(const void* context) { return *static_cast<const uint32_t*>(context); }

TCMessage* frame(uint8_t type, uint32_t timestamp, std::vector<uint8_t> payload) {
  auto* m = new TCMessage(int32_t(payload.size()));
  m->setType(type);
  m->setTimestamp(timestamp);
  m->setLength(int32_t(payload.size()));
  if (!payload.empty()) std::memcpy(m->payload(), payload.data(), payload.size());
  return m;
}

TCMessage* video(uint32_t timestamp, uint8_t first) { return frame(kMessageVideo, timestamp, {first, 0}); }

TEST(StreamClockTest, PositionFollowsTheWallTimeUntilStartedThenTheClock) {
  uint32_t now = 0;
  StreamClock clock(readTestClock, &now);
  // Not running: the first time anchors both words.
  EXPECT_EQ(clock.position(5000), 5000u);
  EXPECT_EQ(clock.position(7000), 7000u);
  EXPECT_FALSE(clock.running());

  // Running: the start plus the clock's time since, whatever t is.
  now = 123456;
  clock.start(10000, int32_t(now));
  EXPECT_TRUE(clock.running());
  EXPECT_EQ(clock.position(0), 10000u);
  EXPECT_EQ(clock.position(99999), 10000u);
  now += 250;
  EXPECT_EQ(clock.position(0), 10250u);

  // Across the 32-bit wrap of the clock.
  now = 0xFFFFFF00u;
  clock.start(500, int32_t(now));
  now += 0x200;
  EXPECT_EQ(clock.position(0), 500u + 0x200u);

  // Stopped again, the first anchors stay.
  clock.stop();
  EXPECT_EQ(clock.position(9000), 9000u);
}

TEST(StreamClockTest, TheDefaultSourceIsTheMonotonicMilliseconds) {
  const uint32_t before = streamTimeMilliseconds();
  StreamClock clock;
  clock.start(0, int32_t(clock.now()));
  const uint32_t elapsed = clock.position(0);
  EXPECT_LE(elapsed, streamTimeMilliseconds() - before);
}

TEST(StreamFrameQueueTest, TakeDueDropsSupersededDisposableFrames) {
  struct Row {
    const char* name;
    std::vector<std::pair<uint32_t, uint8_t>> frames;  // timestamp, first byte
    uint32_t time;
    int32_t taken;  // timestamp returned, -1 none
    std::vector<uint32_t> left;
  };
  const Row rows[] = {
      {"two disposable then a key frame", {{100, 0x32}, {200, 0x32}, {300, 0x12}}, 250, 200, {300}},
      {"an inter frame stops the walk", {{100, 0x22}, {200, 0x32}}, 250, 100, {200}},
      {"nothing due", {{300, 0x32}}, 250, -1, {300}},
      {"due exactly at the time", {{250, 0x12}, {250, 0x22}}, 250, 250, {250}},
      {"all disposable and due", {{10, 0x32}, {20, 0x32}, {30, 0x32}}, 250, 30, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StreamFrameQueue queue;
    for (const auto& [timestamp, first] : row.frames) queue.push(video(timestamp, first));
    std::unique_ptr<TCMessage> taken(queue.takeDue(kMediaVideo, row.time));
    EXPECT_EQ(taken ? int32_t(taken->timestamp()) : -1, row.taken);
    // What stays is still queued, in order: each comes due at its own
    // time, and nothing else is left.
    for (uint32_t stamp : row.left) {
      std::unique_ptr<TCMessage> rest(queue.takeDue(kMediaVideo, stamp));
      ASSERT_TRUE(rest);
      EXPECT_EQ(rest->timestamp(), stamp);
    }
    EXPECT_EQ(queue.bufferedTime(), 0u);
  }
}

TEST(StreamFrameQueueTest, DataGoesToItsOwnListAndOtherKindsTakeOnlyTheHead) {
  StreamFrameQueue queue;
  queue.push(frame(kMessageDataAmf0, 40, {2}));
  queue.push(frame(kMessageDataFlagged, 50, {2}));
  queue.push(frame(kMessageDataAmf3, 60, {2}));
  queue.push(video(45, 0x32));
  EXPECT_EQ(queue.queueBytes(kMediaData), 3.0);
  EXPECT_EQ(queue.queueBytes(kMediaVideo), 2.0);
  EXPECT_EQ(queue.queueDuration(kMediaData), 20.0);
  EXPECT_EQ(queue.queueDuration(kMediaVideo), 1.0);
  EXPECT_EQ(queue.queueDuration(kMediaAudio), 0.0);
  EXPECT_EQ(queue.bufferedTime(), 20u);
  // A data head is given alone, never with what follows.
  std::unique_ptr<TCMessage> data(queue.takeDue(kMediaData, 100));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->timestamp(), 40u);
  EXPECT_EQ(queue.queueBytes(kMediaData), 2.0);
  EXPECT_EQ(queue.takeDue(kMediaAudio, 100), nullptr);
  EXPECT_EQ(queue.takeDue(7, 100), nullptr);
}

TEST(StreamFrameQueueTest, FiguresOfTheLists) {
  struct Row {
    std::vector<uint32_t> stamps;
    int32_t frames;
    uint32_t buffered;
    double duration;
  };
  const Row rows[] = {
      {{}, 0, 0, 0.0},
      {{7}, 0, 1, 1.0},
      {{0, 0, 40, 40, 80}, 2, 80, 80.0},
      {{0xFFFFFFFF, 0xFFFFFFFF}, 0, 1, 1.0},
      {{5, 6, 7}, 2, 2, 2.0},
  };
  for (const Row& row : rows) {
    StreamFrameQueue queue;
    for (uint32_t stamp : row.stamps) queue.push(video(stamp, 0x22));
    EXPECT_EQ(queue.frameCount(), row.frames);
    EXPECT_EQ(queue.bufferedTime(), row.buffered);
    EXPECT_EQ(queue.queueDuration(kMediaVideo), row.duration);
  }
}

TEST(StreamFrameQueueTest, ClearEmptiesEveryListUnderItsCallersLock) {
  StreamFrameQueue queue;
  queue.push(video(1, 0x12));
  queue.push(frame(kMessageDataAmf0, 2, {2}));
  {
    platform::CriticalSectionScope hold(queue.lock());
    queue.clear();
  }
  EXPECT_EQ(queue.bufferedTime(), 0u);
  // Still usable afterwards.
  queue.push(video(3, 0x12));
  EXPECT_EQ(queue.bufferedTime(), 1u);
}

TEST(StreamFrameQueueTest, TheDecodingThreadLocksTheQueueThatIsRead) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  NetStream* stream = NetStream::create(&connection, {});
  EXPECT_EQ(stream->lockMediaQueues(), nullptr);  // no buffer time, queue idle
  stream->buffering().setBufferTime(100);
  platform::PlatformCriticalSection* held = stream->lockMediaQueues();
  EXPECT_EQ(held, &stream->playbackBuffer().lock());
  EXPECT_TRUE(stream->playbackBuffer().lock().heldByCurrentThread());
  NetStream::unlockMediaQueues(held);
  EXPECT_FALSE(stream->playbackBuffer().lock().heldByCurrentThread());
  stream->frameQueue().setActive(true);
  held = stream->lockMediaQueues();
  EXPECT_EQ(held, &stream->frameQueue().lock());
  // Unlock leaves what lock took, even when the queue changed meanwhile.
  stream->frameQueue().setActive(false);
  NetStream::unlockMediaQueues(held);
  EXPECT_FALSE(stream->frameQueue().lock().heldByCurrentThread());
  // Reset clears the active byte.
  stream->frameQueue().setActive(true);
  stream->reset();
  EXPECT_FALSE(stream->frameQueue().active());
  delete stream;
}

}  // namespace
}  // namespace net
