// The playback buffer's length, its buffer-full table, truncation by time
// with the end-of-sequence packet, the flush notice, the full flush and the
// AVC counters, on an owner of the test's own.
#include "net/media/stream/StreamPlaybackBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace net {
namespace {

struct FakeOwner : PlaybackBufferOwner {
  uint32_t now = 1000;
  uint32_t framesNeeded = 0;
  bool paused = false;
  bool seekable = false;
  int32_t version = 10;
  bool clockFromVideo = false;
  int resets = 0;

  uint32_t nowMilliseconds() override { return now; }
  uint32_t decoderFramesNeeded() override { return framesNeeded; }
  bool canSeekInBuffer() override { return seekable; }
  bool isPaused() override { return paused; }
  int32_t effectiveMovieVersion() override { return version; }
  void setClockFromVideo(bool fromVideo) override { clockFromVideo = fromVideo; }
  void playbackBufferReset() override {
    ++resets;
    clockFromVideo = true;
  }
};

TCMessage* message(uint8_t type, uint32_t timestamp, std::vector<uint8_t> payload = {0x22}) {
  auto* m = new TCMessage(int32_t(payload.size()));
  m->setType(type);
  m->setTimestamp(timestamp);
  m->setStreamId(5);
  m->setLength(int32_t(payload.size()));
  if (!payload.empty()) std::memcpy(m->payload(), payload.data(), payload.size());
  return m;
}

// AVC video: a coded frame (packet type 1, more than 3 bytes), a sequence
// header, an end of sequence.
TCMessage* avcFrame(uint32_t t) { return message(kMessageVideo, t, {0x27, 0x01, 0, 0, 0x99}); }
TCMessage* avcEnd(uint32_t t) { return message(kMessageVideo, t, {0x17, 0x02, 0, 0, 0}); }
TCMessage* plainVideo(uint32_t t) { return message(kMessageVideo, t, {0x22, 0x33}); }
TCMessage* audio(uint32_t t) { return message(kMessageAudio, t, {0x2A, 0x01}); }

class PlaybackBufferTest : public ::testing::Test {
 protected:
  PlaybackBufferTest() { buffer.setOwner(&owner); }
  FakeOwner owner;
  StreamPlaybackBuffer buffer;
};

TEST_F(PlaybackBufferTest, LengthIsZeroEmptyOneForOneTimestampElseTheSpan) {
  EXPECT_EQ(buffer.bufferLength(), 0u);
  buffer.append(audio(500));
  EXPECT_EQ(buffer.bufferLength(), 1u);
  buffer.append(plainVideo(500));
  EXPECT_EQ(buffer.bufferLength(), 1u);
  // The smallest head of any kind to the largest tail of any kind.
  buffer.append(plainVideo(900));
  buffer.append(audio(700));
  EXPECT_EQ(buffer.bufferLength(), 400u);
  // A head stamped "none" counts as one.
  StreamPlaybackBuffer other;
  other.append(audio(kNoStreamTime));
  other.append(audio(kNoStreamTime));
  EXPECT_EQ(other.bufferLength(), 1u);
}

TEST_F(PlaybackBufferTest, FullTestTable) {
  struct Row {
    const char* name;
    uint32_t bufferTime;
    uint32_t buffered;  // ms between the audio head (at 0) and tail
    bool bufferedPlay;
    bool endOfData;
    bool emptyAudioIncoming;
    bool full;
  };
  const Row rows[] = {
      {"500 of 1000 ms, empty audio", 1000, 500, false, false, true, true},
      {"500 of 1000 ms, empty audio, buffered play", 1000, 500, true, false, true, false},
      {"500 of 1000 ms, no incoming", 1000, 500, false, false, false, false},
      {"39 ms, empty audio", 1000, 39, false, false, true, false},
      {"40 ms, empty audio", 1000, 40, false, false, true, true},
      {"30 of 40 ms", 40, 30, false, false, false, false},
      {"40 of 40 ms", 40, 40, false, false, false, true},
      {"after end of data", 1000, 10, true, true, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeOwner rowOwner;
    StreamPlaybackBuffer b;
    b.setOwner(&rowOwner);
    b.setBufferTime(row.bufferTime);
    b.setBufferedPlay(row.bufferedPlay);
    b.append(audio(0));
    b.append(audio(row.buffered));
    if (row.endOfData) b.setEndOfData();
    std::unique_ptr<TCMessage> incoming(row.emptyAudioIncoming ? message(kMessageAudio, 0, {}) : nullptr);
    EXPECT_EQ(b.isFull(incoming.get()), row.full);
  }
}

TEST_F(PlaybackBufferTest, FullTestWaitsOnlyWhileBuffering) {
  buffer.setBufferTime(100);
  buffer.append(audio(0));
  buffer.append(audio(200));
  owner.now = 4321;
  buffer.noteBufferFull(nullptr);
  EXPECT_FALSE(buffer.buffering());
  EXPECT_EQ(buffer.takeBufferFullTime(), 4321u);
  EXPECT_EQ(buffer.takeBufferFullTime(), kNoStreamTime);
  // Not buffering: never full, even after the end of data.
  buffer.setEndOfData();
  EXPECT_FALSE(buffer.isFull(nullptr));
  owner.now = 5000;
  buffer.enterBuffering();
  EXPECT_EQ(buffer.takeBufferEmptyTime(), 5000u);
  EXPECT_TRUE(buffer.isFull(nullptr));
}

TEST_F(PlaybackBufferTest, AvcFramesBelowTheDecodersNeedAreNotFullUnlessTheSequenceEnds) {
  buffer.setBufferTime(100);
  owner.framesNeeded = 3;
  buffer.append(avcFrame(0));
  buffer.append(avcFrame(100));
  EXPECT_EQ(buffer.avcFrameCount(), 2u);
  EXPECT_FALSE(buffer.isFull(nullptr));
  std::unique_ptr<TCMessage> end(avcEnd(150));
  EXPECT_TRUE(buffer.isFull(end.get()));
  buffer.append(avcFrame(150));
  EXPECT_TRUE(buffer.isFull(nullptr));
  // A video tail that is not AVC needs no frames.
  StreamPlaybackBuffer plain;
  FakeOwner needy;
  needy.framesNeeded = 10;
  plain.setOwner(&needy);
  plain.setBufferTime(100);
  plain.append(avcFrame(0));
  plain.append(plainVideo(100));
  EXPECT_TRUE(plain.isFull(nullptr));
}

TEST_F(PlaybackBufferTest, TruncateFromBeforeAtAndAfterTheQueuedTimes) {
  struct Row {
    uint32_t time;
    std::vector<uint32_t> left;
  };
  const Row rows[] = {
      {50, {100, 200, 300}},                           // the queue begins at or after the time: kept
      {100, {100, 200, 300}},                          // head at the time: kept
      {200, {100}},                                    // the message at the time and every later one go
      {250, {100, 200}},      {400, {100, 200, 300}},  // beyond every message: unchanged
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.time);
    StreamPlaybackBuffer b;
    for (uint32_t t : {100u, 200u, 300u}) b.append(avcFrame(t));
    b.append(audio(100));
    b.append(audio(300));
    b.truncateFrom(row.time, false);
    std::vector<uint32_t> left;
    for (int32_t i = 0; const TCMessage* m = b.videoMessageAt(i); ++i) left.push_back(m->timestamp());
    EXPECT_EQ(left, row.left);
    EXPECT_EQ(b.avcFrameCount(), row.left.size());
    EXPECT_EQ(b.queueLength(kMediaAudio), row.time > 100 && row.time <= 300 ? 1 : 2);
  }
}

TEST_F(PlaybackBufferTest, TruncateAppendsTheEndOfSequencePacketStampedWithTheTime) {
  buffer.append(avcFrame(100));
  buffer.append(avcFrame(200));
  buffer.requestState().nextRequestTime = 200;
  buffer.truncateFrom(150, true);
  ASSERT_EQ(buffer.queueLength(kMediaVideo), 2);
  const TCMessage* last = buffer.videoMessageAt(1);
  EXPECT_EQ(last->type(), kMessageVideo);
  EXPECT_EQ(last->timestamp(), 150u);
  EXPECT_EQ(last->streamId(), 5u);
  ASSERT_EQ(last->length(), 6u);
  const uint8_t expected[6] = {0x17, 0x02, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(last->payload(), expected, 6), 0);
  EXPECT_EQ(buffer.avcEndOfSequenceCount(), 1u);
  EXPECT_EQ(buffer.requestState().nextRequestTime, -1);
  // Taking it keeps the counter in step.
  buffer.popAndDelete(kMediaVideo);
  std::unique_ptr<TCMessage> packet(buffer.takeHead(kMediaVideo));
  EXPECT_EQ(buffer.avcEndOfSequenceCount(), 0u);
  EXPECT_EQ(buffer.avcFrameCount(), 0u);
  // A video queue that does not end in AVC gets no packet.
  buffer.append(plainVideo(10));
  buffer.truncateFrom(5, true);
  EXPECT_EQ(buffer.queueLength(kMediaVideo), 1);
}

TEST_F(PlaybackBufferTest, EndOfDataTwiceReportsOneFlush) {
  buffer.setEndOfData();
  buffer.setEndOfData();
  EXPECT_TRUE(buffer.takeFlushNotice());
  EXPECT_FALSE(buffer.takeFlushNotice());
  EXPECT_TRUE(buffer.endOfData());
}

TEST_F(PlaybackBufferTest, FullFlushLeavesNothingQueuedPresentedOrSaved) {
  buffer.append(avcFrame(1));
  buffer.append(audio(1));
  buffer.appendDataMessage(message(kMessageDataAmf0, 1));
  buffer.appendDataMessage(message(kMessageCommandAmf0, 1));  // not data: dropped
  EXPECT_EQ(buffer.queueLength(kMediaData), 1);
  buffer.append(message(23, 1));
  buffer.appendToBackBuffer(avcFrame(0));
  buffer.appendToBackBuffer(audio(0));
  TCMessage* presentedConfig = message(kMessageVideo, 0, {0x17, 0x00, 0, 0, 1});
  buffer.appendToBackBuffer(presentedConfig);
  // Saved while still presented: replacing it leaves it to the list, and
  // the flush frees it once.
  buffer.setSaved(StreamPlaybackBuffer::kSavedVideoConfig, presentedConfig);
  buffer.setSaved(StreamPlaybackBuffer::kSavedVideoConfig, presentedConfig);
  EXPECT_EQ(buffer.backBufferLength(kMediaVideo), 2);
  buffer.setSaved(StreamPlaybackBuffer::kSavedAudioConfig, audio(0));
  buffer.setSaved(StreamPlaybackBuffer::kSavedDataMessage, message(kMessageDataAmf0, 0));
  buffer.setEndOfData();
  buffer.noteBufferFull(nullptr);
  const int resets = owner.resets;
  buffer.flush(false, false);
  EXPECT_EQ(buffer.longestQueue(), 0);
  EXPECT_EQ(buffer.longestBackBuffer(), 0);
  for (auto slot : {StreamPlaybackBuffer::kSavedVideoConfig, StreamPlaybackBuffer::kSavedAudioConfig,
                    StreamPlaybackBuffer::kSavedDataMessage})
    EXPECT_FALSE(buffer.hasSaved(slot));
  EXPECT_EQ(buffer.avcFrameCount(), 0u);
  EXPECT_TRUE(buffer.buffering());
  EXPECT_FALSE(buffer.endOfData());
  EXPECT_FALSE(buffer.takeFlushNotice());
  EXPECT_FALSE(buffer.keepTimeHeld());
  EXPECT_EQ(owner.resets, resets + 1);
  // With reportFlush the reset holds the time.
  buffer.flush(true, false);
  EXPECT_TRUE(buffer.keepTimeHeld());
}

TEST_F(PlaybackBufferTest, KeepTimeFlushKeepsTheQueues) {
  buffer.append(audio(0));
  buffer.append(audio(100));
  buffer.setBufferTime(50);
  buffer.noteBufferFull(nullptr);
  ASSERT_FALSE(buffer.buffering());
  owner.now = 777;
  owner.version = 9;
  owner.clockFromVideo = true;
  buffer.flush(false, true);
  EXPECT_EQ(buffer.queueLength(kMediaAudio), 2);
  EXPECT_EQ(buffer.takeBufferFullTime(), 777u);
  EXPECT_FALSE(owner.clockFromVideo);
  EXPECT_FALSE(buffer.takeFlushNotice());
  // Paused on a stream that can seek in its buffer: a flush is reported.
  owner.paused = true;
  owner.seekable = true;
  buffer.flush(false, true);
  EXPECT_EQ(buffer.takeBufferFullTime(), kNoStreamTime);
  EXPECT_TRUE(buffer.takeFlushNotice());
  buffer.flush(true, true);
  EXPECT_TRUE(buffer.takeFlushNotice());
}

TEST_F(PlaybackBufferTest, QueriesOfTheInfoObject) {
  // A seek's command frame stamped 1 does not start the span.
  buffer.append(message(kMessageVideo, 1, {0x52, 0x01}));
  buffer.append(plainVideo(300));
  buffer.append(plainVideo(500));
  buffer.append(message(kMessageVideo, 600, {0x52, 0x04}));
  EXPECT_EQ(buffer.queueSpan(kMediaVideo), 300.0);
  EXPECT_EQ(buffer.queueSpan(kMediaAudio), 0.0);
  EXPECT_EQ(buffer.queueBytes(kMediaVideo), 8.0);
  EXPECT_EQ(buffer.findVideoCommandFrame(), 0);
  EXPECT_TRUE(buffer.videoCommandFrameNear());
  EXPECT_EQ(buffer.videoMessageAt(4), nullptr);
  buffer.popAndDelete(kMediaVideo);
  EXPECT_EQ(buffer.findVideoCommandFrame(), -1);
  EXPECT_EQ(buffer.queueSpan(kMediaVideo), 300.0);
  buffer.append(audio(42));
  EXPECT_EQ(buffer.queueSpan(kMediaAudio), 1.0);
}

}  // namespace
}  // namespace net
