// A publishing stream's outgoing queue shared with the socket thread: a
// socket-thread stand-in pulls both sources as the chunk writer does while
// the main thread pushes, resets and turns the queue off and on. Run under
// the thread sanitizer (races) and the address sanitizer (a message pulled
// and freed twice).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "net/media/stream/StreamOutgoingQueue.h"

namespace net {
namespace {

TCMessage* queuedMessage(uint8_t type, uint32_t timestamp, uint8_t firstByte) {
  auto* message = new TCMessage(3);
  const uint8_t bytes[3] = {firstByte, 1, 2};
  message->setType(type);
  message->setTimestamp(timestamp);
  message->setStreamId(4);
  message->appendPayload(bytes, 3);
  return message;
}

TEST(StreamOutgoingQueueThreadTest, TheSocketThreadPullsWhileTheMainThreadPushesAndResets) {
  StreamOutgoingQueue queue(nullptr, streamTimeMilliseconds, nullptr);
  queue.setTargetStream(4);
  queue.setBufferTime(600000);
  std::atomic<bool> done{false};
  std::atomic<uint32_t> pulled[2] = {};
  bool ordered = true;
  std::thread socket([&] {
    uint32_t last[2] = {};
    while (!done.load()) {
      for (int kind : {0, 1}) {
        TCChunkStream* source = queue.pullSource(kind);
        uint32_t streamId = 0, timestamp = 0;
        TCMessage* message = source->pull(source->pullContext, uint32_t(kind), &streamId, &timestamp);
        if (!message) continue;
        // Pushed in rising time: a list never hands out an older one.
        if (timestamp < last[kind] || streamId != 4 || message->timestamp() != timestamp) ordered = false;
        last[kind] = timestamp;
        pulled[kind].fetch_add(1);
        delete message;
      }
    }
  });
  for (uint32_t i = 1; i <= 20000; ++i) {
    queue.push(queuedMessage(kMessageAudio, i, 0x2A));
    queue.push(queuedMessage(kMessageVideo, i, i % 30 == 0 ? 0x12 : 0x22));
    if (i % 1000 == 0) queue.reset();
    if (i % 1500 == 0) queue.setBufferTime(0);
    if (i % 1500 == 10) queue.setBufferTime(600000);
    if (i % 500 == 0) (void)queue.bufferedTimeLocked();
  }
  // However the threads were scheduled, the socket thread pulls at least one
  // message of each kind: the last reset emptied the lists, so one more pair
  // waits for it (a bounded wait, so a broken pull fails, not hangs).
  queue.push(queuedMessage(kMessageAudio, 20001, 0x2A));
  queue.push(queuedMessage(kMessageVideo, 20001, 0x12));
  for (int i = 0; i < 3000 && (pulled[0].load() == 0 || pulled[1].load() == 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  done = true;
  socket.join();
  EXPECT_TRUE(ordered);
  EXPECT_GT(pulled[0].load(), 0u);
  EXPECT_GT(pulled[1].load(), 0u);
}

}  // namespace
}  // namespace net
