// The outgoing queue of a publishing stream on a clock of the test's own:
// the drop table against the buffer time, the buffered-time figures, what
// an off queue or one without a target does with pushes and pulls, the
// key-frame wait after a reset, and the buffer events in the order they
// happened.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/NetStream.h"
#include "net/media/stream/StreamOutgoingQueue.h"

namespace net::outgoingqueuetest {

uint32_t testClock(const void* context) { return *static_cast<const uint32_t*>(context); }

TCMessage* media(uint8_t type, uint32_t timestamp, uint8_t firstByte = 0x12, int32_t length = 4) {
  auto* message = new TCMessage(length);
  message->setType(type);
  message->setTimestamp(timestamp);
  message->setStreamId(1);
  std::vector<uint8_t> bytes(size_t(length), 0);
  bytes[0] = firstByte;
  message->appendPayload(bytes.data(), length);
  return message;
}
TCMessage* audio(uint32_t timestamp) { return media(kMessageAudio, timestamp, 0x2A); }
TCMessage* video(uint32_t timestamp, uint8_t firstByte) { return media(kMessageVideo, timestamp, firstByte); }

// The first bytes of a kind's messages, popped in order ("t@ts").
std::vector<std::string> drain(StreamOutgoingQueue& queue, int kind) {
  std::vector<std::string> out;
  while (TCMessage* message = queue.pop(kind)) {
    char text[32];
    std::snprintf(text, sizeof text, "%02x@%u", message->payload()[0], message->timestamp());
    out.push_back(text);
    delete message;
  }
  return out;
}

struct QueueRig {
  uint32_t now = 10000;
  StreamOutgoingQueue queue{nullptr, testClock, &now};
  QueueRig() {
    queue.setTargetStream(1);
    queue.setBufferTime(1000);
  }
};

TEST(StreamOutgoingQueueTest, TheBufferTimeIsRaisedTo500OrTurnsTheQueueOff) {
  struct Row {
    uint32_t asked, kept;
  } rows[] = {{100, 500}, {0, 0}, {499, 500}, {500, 500}, {1000, 1000}, {1, 500}};
  QueueRig rig;
  for (const Row& row : rows) {
    rig.queue.setBufferTime(row.asked);
    EXPECT_EQ(rig.queue.bufferTime(), row.kept) << row.asked;
    EXPECT_EQ(rig.queue.isOn(), row.kept != 0) << row.asked;
  }
}

// With buffer time 1,000 the queue holds a key frame and audio from 0 to
// the buffered time; the frames pushed then meet the rules, and so do the
// frames pushed 40 ms later, once the lists were drained.
TEST(StreamOutgoingQueueTest, FramesAreDroppedByHowFarTheBufferIsOver) {
  struct Row {
    uint32_t buffered;
    std::vector<uint8_t> pushed;  // video frames' first bytes, stamped at buffered
    std::vector<std::string> video;
    std::vector<std::string> audio;
    std::vector<uint8_t> pushedLater;
    std::vector<std::string> videoLater;
  } rows[] = {
      // At the buffer time nothing is over.
      {1000, {0x32, 0x22}, {"12@0", "32@1000", "22@1000"}, {"2a@0", "2a@1000"}, {0x22}, {"22@1040"}},
      // Over it: a disposable inter frame goes, an inter frame stays.
      {1200, {0x32, 0x22}, {"12@0", "22@1200"}, {"2a@0", "2a@1200"}, {0x22}, {"22@1240"}},
      // Over 1.5 times: the video list is emptied, and video waits for a
      // key frame.
      {1600, {0x22}, {}, {"2a@0", "2a@1600"}, {0x22, 0x32, 0x12, 0x22}, {"12@1640", "22@1640"}},
      // Over twice: both lists go.
      {2100, {0x22}, {}, {}, {0x22, 0x12}, {"12@2140"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.buffered);
    QueueRig rig;
    rig.queue.push(video(0, 0x12));
    rig.queue.push(audio(0));
    rig.queue.push(audio(row.buffered));
    EXPECT_EQ(rig.queue.bufferedTimeLocked(), row.buffered);
    rig.now = 12345;
    for (uint8_t first : row.pushed) rig.queue.push(video(row.buffered, first));
    EXPECT_EQ(rig.queue.fullTime(), row.buffered > 1000 ? 12345u : StreamOutgoingQueue::kNoTime);
    EXPECT_EQ(drain(rig.queue, 1), row.video);
    EXPECT_EQ(drain(rig.queue, 0), row.audio);
    for (uint8_t first : row.pushedLater) rig.queue.push(video(row.buffered + 40, first));
    EXPECT_EQ(drain(rig.queue, 1), row.videoLater);
  }
}

TEST(StreamOutgoingQueueTest, BufferedTimeDurationAndBytes) {
  QueueRig rig;
  EXPECT_EQ(rig.queue.bufferedTimeLocked(), 0u);
  rig.queue.push(audio(5000));
  rig.queue.push(video(5000, 0x12));
  // Both at one time: 1, not 0, so a full queue never reads as empty.
  EXPECT_EQ(rig.queue.bufferedTimeLocked(), 1u);
  EXPECT_EQ(rig.queue.queueDuration(0), 1.0);
  rig.queue.push(media(kMessageVideo, 5300, 0x22, 10));
  EXPECT_EQ(rig.queue.bufferedTimeLocked(), 300u);
  EXPECT_EQ(rig.queue.queueDuration(1), 300.0);
  EXPECT_EQ(rig.queue.queueBytes(1), 14.0);
  EXPECT_EQ(rig.queue.queueBytes(0), 4.0);
  for (int kind : {2, 3}) {
    EXPECT_EQ(rig.queue.queueDuration(kind), 0.0);
    EXPECT_EQ(rig.queue.queueBytes(kind), 0.0);
    EXPECT_EQ(rig.queue.pop(kind), nullptr);
  }
  drain(rig.queue, 0);
  EXPECT_EQ(rig.queue.queueDuration(0), 0.0);
  // A data message is not the queue's: it is deleted, not queued.
  rig.queue.push(media(kMessageDataAmf0, 5400, 2));
  EXPECT_EQ(rig.queue.bufferedTimeLocked(), 300u);
}

TEST(StreamOutgoingQueueTest, WithoutTargetOrBufferTimeNothingIsQueuedOrPulled) {
  uint32_t now = 1000;
  StreamOutgoingQueue queue(nullptr, testClock, &now);
  queue.setBufferTime(1000);
  // No target stream id: the pushed message is deleted.
  queue.push(video(10, 0x12));
  queue.push(audio(10));
  EXPECT_EQ(queue.bufferedTimeLocked(), 0u);
  queue.setTargetStream(5);
  EXPECT_EQ(queue.targetStreamId(), 5u);
  EXPECT_EQ(queue.targetStream(), nullptr);  // no connection to find it on
  queue.push(video(20, 0x12));
  queue.push(audio(30));

  TCChunkStream* sources[] = {queue.pullSource(0), queue.pullSource(1)};
  ASSERT_NE(sources[0], nullptr);
  ASSERT_NE(sources[1], nullptr);
  EXPECT_NE(sources[0], sources[1]);
  EXPECT_EQ(queue.pullSource(2), nullptr);
  EXPECT_EQ(queue.pullSource(-1), nullptr);
  auto pullFrom = [&](int kind, uint32_t* timestamp) {
    uint32_t streamId = 0;
    TCMessage* message =
        sources[kind]->pull(sources[kind]->pullContext, uint32_t(kind), &streamId, timestamp);
    if (message) {
      EXPECT_EQ(streamId, 1u);
    }
    return std::unique_ptr<TCMessage>(message);
  };
  uint32_t timestamp = 0;
  // Queued, but off or without a target: the pulls yield nothing.
  queue.setBufferTime(0);
  EXPECT_EQ(pullFrom(0, &timestamp), nullptr);
  EXPECT_EQ(pullFrom(1, &timestamp), nullptr);
  queue.setBufferTime(800);
  queue.setTargetStream(0);
  EXPECT_EQ(pullFrom(0, &timestamp), nullptr);
  queue.setTargetStream(5);
  std::unique_ptr<TCMessage> pulled = pullFrom(1, &timestamp);
  ASSERT_NE(pulled, nullptr);
  EXPECT_EQ(pulled->type(), kMessageVideo);
  EXPECT_EQ(timestamp, 20u);
  pulled = pullFrom(0, &timestamp);
  ASSERT_NE(pulled, nullptr);
  EXPECT_EQ(timestamp, 30u);
  EXPECT_EQ(pullFrom(0, &timestamp), nullptr);
  // The last pull left both lists empty.
  EXPECT_EQ(queue.emptyTime(), 1000u);
}

TEST(StreamOutgoingQueueTest, AfterConstructionAndResetTheFirstVideoMustBeAKeyFrame) {
  QueueRig rig;
  EXPECT_TRUE(rig.queue.dropsUntilKeyFrame());
  rig.queue.push(video(0, 0x22));
  rig.queue.push(video(40, 0x12));
  rig.queue.push(video(80, 0x22));
  rig.queue.push(audio(80));
  EXPECT_FALSE(rig.queue.dropsUntilKeyFrame());
  rig.queue.reset();
  EXPECT_EQ(rig.queue.bufferedTimeLocked(), 0u);
  EXPECT_TRUE(rig.queue.dropsUntilKeyFrame());
  rig.queue.push(video(120, 0x32));
  rig.queue.push(video(160, 0x22));
  rig.queue.push(video(200, 0x12));
  EXPECT_EQ(drain(rig.queue, 1), (std::vector<std::string>{"12@200"}));
  EXPECT_TRUE(drain(rig.queue, 0).empty());
}

struct StatusClient : StreamClient {
  std::vector<std::string> codes;
  StatusHandled deliverStatus(const StatusEvent& event) override {
    codes.push_back(std::string(event.code) + " " + std::string(event.level));
    return {true, false};
  }
  void clearNativeBinding() override {}
};

TEST(StreamOutgoingQueueTest, BufferEventsAreReportedAtMostOnceASecondTheOlderFirst) {
  ClosingTransportList closing;
  NetConnection connection{closing};
  StatusClient client;
  std::unique_ptr<NetStream> owner(NetStream::create(&connection, {}));
  owner->setClient(&client);
  struct Row {
    uint32_t fullAt, emptyAt;
    std::vector<std::string> codes;
  } rows[] = {
      {10000, 10400, {"NetStream.Buffer.Full status", "NetStream.Buffer.Empty status"}},
      {10400, 10000, {"NetStream.Buffer.Empty status", "NetStream.Buffer.Full status"}},
  };
  for (const Row& row : rows) {
    client.codes.clear();
    uint32_t now = 10000;
    StreamOutgoingQueue queue(nullptr, testClock, &now);
    queue.setTargetStream(1);
    queue.setBufferTime(1000);
    // Full: a push finds 1,100 ms buffered; empty: a pull leaves none.
    auto fill = [&] {
      now = row.fullAt;
      for (uint32_t timestamp : {0u, 1100u, 1150u}) queue.push(audio(timestamp));
    };
    auto empty = [&] {
      now = row.emptyAt;
      drain(queue, 0);
    };
    if (row.fullAt < row.emptyAt) {
      fill();
      empty();
    } else {
      queue.push(audio(0));
      empty();
      fill();
    }
    EXPECT_EQ(queue.fullTime(), row.fullAt);
    EXPECT_EQ(queue.emptyTime(), row.emptyAt);
    now = 10999;  // under a second since construction
    queue.notifyBufferEvents(*owner);
    EXPECT_TRUE(client.codes.empty());
    now = 11000;
    queue.notifyBufferEvents(*owner);
    EXPECT_EQ(client.codes, row.codes);
    // Reported once: both times are cleared.
    now = 12500;
    queue.notifyBufferEvents(*owner);
    EXPECT_EQ(client.codes, row.codes);
  }
}

}  // namespace net::outgoingqueuetest
