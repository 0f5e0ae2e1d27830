// The playback buffer's length, its buffer-full table, truncation by time
// with the end-of-sequence packet, the flush notice, the full flush and the
// AVC counters, the entry of received media with its admission,
// duplicate, order, key-frame and type-23 rules, the copied audio a
// buffered play drops on release, on an owner of the test's own.
#include "net/media/stream/StreamPlaybackBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace net {
namespace {

// Stands in for the stream that owns the buffer. A test sets a field to choose what the buffer is
// told (time, pause, decoder, sound) and reads other fields to see what the buffer called back
// with. Time moves only when a test changes `now`, so the expected wall times and clock readings
// are exact.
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
  uint32_t readyAt = 2;  // the decompressor presents from this many frames
  bool decoderReady(uint32_t frameCount) override { return frameCount >= readyAt; }
  int32_t mode = 0;
  int32_t presentationMode() override { return mode; }
  void setPresentationMode(int32_t value) override { mode = value; }
  // Turns the flag on, so a test that expects it off afterwards proves that
  // setClockFromVideo(false) was called and not merely that nothing happened.
  void playbackBufferReset() override {
    ++resets;
    clockFromVideo = true;
  }
  bool fileInput = false;
  bool playsFileInput() override { return fileInput; }
  bool fedInput = false;
  bool fedFromInput() override { return fedInput; }
  // One entry for each call, so a test can check which messages moved the stream time as well as
  // the last time reached.
  std::vector<uint32_t> followed;
  void followMessageTime(uint32_t timestamp) override { followed.push_back(timestamp); }
  bool hasChannel = false;
  StreamSoundFacts sound;
  // The facts are filled in even when the result is false; the return value alone says whether
  // there is a channel.
  bool soundChannel(StreamSoundFacts* facts) override {
    *facts = sound;
    return hasChannel;
  }
  bool peerStream = false;
  bool hasPeerStream() override { return peerStream; }
  uint32_t delayTarget = 0;
  uint32_t liveDelayTarget() override { return delayTarget; }
};

// Returns a new message that the caller owns until it hands it on: append and addMessage take it
// over, while isFull gets it through a unique_ptr that the test keeps. The default payload is one
// byte of non-AVC inter frame. Stream id 5 is what the truncation test later finds on the packet
// the buffer makes itself.
TCMessage* message(uint8_t type, uint32_t timestamp, std::vector<uint8_t> payload = {0x22}) {
  auto* m = new TCMessage(int32_t(payload.size()));
  m->setType(type);
  m->setTimestamp(timestamp);
  m->setStreamId(5);
  m->setLength(int32_t(payload.size()));
  // The data pointer of an empty vector may be null, which memcpy must not be given even for zero
  // bytes.
  if (!payload.empty()) std::memcpy(m->payload(), payload.data(), payload.size());
  return m;
}

// AVC video: a coded frame (packet type 1, more than 3 bytes), a sequence
// header, an end of sequence.
TCMessage* avcFrame(uint32_t t) { return message(kMessageVideo, t, {0x27, 0x01, 0, 0, 0x99}); }
TCMessage* avcEnd(uint32_t t) { return message(kMessageVideo, t, {0x17, 0x02, 0, 0, 0}); }
// The low four bits of the first byte name the codec: 2 here against 7 for AVC, so this frame
// leaves the AVC counters alone. Its length of two bytes matters to the byte total checked in the
// info object test.
TCMessage* plainVideo(uint32_t t) { return message(kMessageVideo, t, {0x22, 0x33}); }
// Two bytes long, which the copied-audio test relies on when it tells the remaining messages apart
// by length.
TCMessage* audio(uint32_t t) { return message(kMessageAudio, t, {0x2A, 0x01}); }

class PlaybackBufferTest : public ::testing::Test {
 protected:
  PlaybackBufferTest() { buffer.setOwner(&owner); }
  // Declared before the buffer, so it is destroyed after it and the pointer given to setOwner
  // stays good for the buffer's whole life.
  FakeOwner owner;
  StreamPlaybackBuffer buffer;
};

// A queue whose messages share one timestamp spans 0 ms, so the length is raised to 1 to tell it
// from an empty buffer, which reads 0.
TEST_F(PlaybackBufferTest, LengthIsZeroEmptyOneForOneTimestampElseTheSpan) {
  EXPECT_EQ(buffer.bufferLength(), 0u);
  buffer.append(audio(500));
  EXPECT_EQ(buffer.bufferLength(), 1u);
  buffer.append(plainVideo(500));
  EXPECT_EQ(buffer.bufferLength(), 1u);
  // The smallest head of any kind to the largest tail of any kind.
  buffer.append(plainVideo(900));
  buffer.append(audio(700));
  // Audio runs from 500 to 700 and video from 500 to 900, so the length is 900 - 500 = 400.
  // Neither the order of appending nor the kind of the last message matters.
  EXPECT_EQ(buffer.bufferLength(), 400u);
  // A head stamped "none" counts as one.
  StreamPlaybackBuffer other;
  other.append(audio(kNoStreamTime));
  other.append(audio(kNoStreamTime));
  EXPECT_EQ(other.bufferLength(), 1u);
}

// The usual rule is that the queued span must reach the buffer time, as in the 30 and 40 of 40 ms
// rows. An empty incoming audio message lowers the mark to 40 ms unless the play is buffered, and
// the end of data makes the buffer full with just 10 of 1,000 ms queued.
TEST_F(PlaybackBufferTest, FullTestTable) {
  struct Row {
    const char* name;
    uint32_t bufferTime;
    uint32_t buffered;  // ms between the audio head (at 0) and tail
    bool bufferedPlay;
    bool endOfData;
    // Whether isFull is shown an audio message without payload; otherwise it is given null,
    // meaning that nothing is arriving.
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
    // The first message at 0 makes the second one's timestamp equal to the span in the row.
    b.append(audio(0));
    b.append(audio(row.buffered));
    if (row.endOfData) b.setEndOfData();
    // isFull only looks at the incoming message and does not queue it, so the test keeps ownership
    // and frees it at the end of the row.
    std::unique_ptr<TCMessage> incoming(row.emptyAudioIncoming ? message(kMessageAudio, 0, {}) : nullptr);
    EXPECT_EQ(b.isFull(incoming.get()), row.full);
  }
}

// Being full is a question asked while waiting to start. Leaving and entering the buffering state
// each stamp a time, which the matching take call hands out once and then clears to kNoStreamTime.
TEST_F(PlaybackBufferTest, FullTestWaitsOnlyWhileBuffering) {
  buffer.setBufferTime(100);
  buffer.append(audio(0));
  buffer.append(audio(200));
  owner.now = 4321;
  // The span of 200 ms is past the 100 ms asked for, so this call leaves the buffering state and
  // stamps the owner's time.
  buffer.noteBufferFull(nullptr);
  EXPECT_FALSE(buffer.buffering());
  EXPECT_EQ(buffer.takeBufferFullTime(), 4321u);
  EXPECT_EQ(buffer.takeBufferFullTime(), kNoStreamTime);
  // Not buffering: never full, even after the end of data.
  buffer.setEndOfData();
  // Both reasons for being full hold here, a span of 200 of 100 ms and the end of data, yet the
  // answer is no because the buffer is no longer waiting.
  EXPECT_FALSE(buffer.isFull(nullptr));
  owner.now = 5000;
  // The queue has not changed, so going back to buffering is enough to make the same test answer
  // yes.
  buffer.enterBuffering();
  EXPECT_EQ(buffer.takeBufferEmptyTime(), 5000u);
  EXPECT_TRUE(buffer.isFull(nullptr));
}

// With an AVC tail two conditions must hold: enough time and enough coded frames for the decoder.
// Here the span of 100 ms meets the buffer time while two frames fall short of the three needed.
TEST_F(PlaybackBufferTest, AvcFramesBelowTheDecodersNeedAreNotFullUnlessTheSequenceEnds) {
  buffer.setBufferTime(100);
  owner.framesNeeded = 3;
  buffer.append(avcFrame(0));
  buffer.append(avcFrame(100));
  EXPECT_EQ(buffer.avcFrameCount(), 2u);
  EXPECT_FALSE(buffer.isFull(nullptr));
  // No more frames of this sequence can follow its end, so waiting for a third would stall the
  // play; the incoming packet lifts the frame condition before it is even queued.
  std::unique_ptr<TCMessage> end(avcEnd(150));
  EXPECT_TRUE(buffer.isFull(end.get()));
  // The third coded frame meets the decoder's need, so the buffer is full without an incoming end
  // of sequence.
  buffer.append(avcFrame(150));
  EXPECT_TRUE(buffer.isFull(nullptr));
  // A video tail that is not AVC needs no frames.
  StreamPlaybackBuffer plain;
  FakeOwner needy;
  needy.framesNeeded = 10;
  plain.setOwner(&needy);
  plain.setBufferTime(100);
  // The AVC frame at the head does not bring the frame condition in: the kind of the tail decides,
  // and so one frame against a need of ten still counts as full.
  plain.append(avcFrame(0));
  plain.append(plainVideo(100));
  EXPECT_TRUE(plain.isFull(nullptr));
}

// Cuts each queue from the given time on, unless that queue begins at or after the time, in which
// case it stays whole. Time 200 leaves {100} of the video at 100, 200 and 300, while time 100
// leaves all three.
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
    // videoMessageAt answers null past the last message, which ends the loop.
    for (int32_t i = 0; const TCMessage* m = b.videoMessageAt(i); ++i) left.push_back(m->timestamp());
    EXPECT_EQ(left, row.left);
    // Each queued video message is a counted AVC frame, so the counter must have gone down by one
    // for each message cut.
    EXPECT_EQ(b.avcFrameCount(), row.left.size());
    // The audio at 100 and 300 follows the same rule: times 200 and 250 remove the message at 300,
    // times 50 and 100 find the head at or after them, and 400 lies beyond both.
    EXPECT_EQ(b.queueLength(kMediaAudio), row.time > 100 && row.time <= 300 ? 1 : 2);
  }
}

TEST_F(PlaybackBufferTest, TruncateAppendsTheEndOfSequencePacketStampedWithTheTime) {
  buffer.append(avcFrame(100));
  buffer.append(avcFrame(200));
  // Set by hand to something other than -1, so that the check below proves the cut cleared it.
  buffer.requestState().nextRequestTime = 200;
  // Cuts the frame at 200 and puts a six-byte end-of-sequence packet in its place, stamped 150.
  // The queue is then the frame at 100 followed by the packet.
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
  // takeHead passes ownership to the caller, unlike popAndDelete, which frees the head itself.
  // Both have to lower the AVC counters.
  std::unique_ptr<TCMessage> packet(buffer.takeHead(kMediaVideo));
  EXPECT_EQ(buffer.avcEndOfSequenceCount(), 0u);
  EXPECT_EQ(buffer.avcFrameCount(), 0u);
  // A video queue that does not end in AVC gets no packet.
  buffer.append(plainVideo(10));
  buffer.truncateFrom(5, true);
  EXPECT_EQ(buffer.queueLength(kMediaVideo), 1);
}

// The notice is a flag and not a count, so marking the end twice gives one report. Taking the
// notice clears it but leaves the end of data set.
TEST_F(PlaybackBufferTest, EndOfDataTwiceReportsOneFlush) {
  buffer.setEndOfData();
  buffer.setEndOfData();
  EXPECT_TRUE(buffer.takeFlushNotice());
  EXPECT_FALSE(buffer.takeFlushNotice());
  EXPECT_TRUE(buffer.endOfData());
}

// Fills every place that can hold a message (the queues, the back buffer of presented messages and
// the saved slots), sets the end of data, then checks that a flush with both flags off empties
// them all. A message reachable from two places must still be freed once.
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
  // The coded frame and the sequence header. Saving the header twice has not taken it off the
  // presented list.
  EXPECT_EQ(buffer.backBufferLength(kMediaVideo), 2);
  buffer.setSaved(StreamPlaybackBuffer::kSavedAudioConfig, audio(0));
  buffer.setSaved(StreamPlaybackBuffer::kSavedDataMessage, message(kMessageDataAmf0, 0));
  // Sets the end of data and its flush notice. It also makes the buffer full, so the next call
  // leaves the buffering state and the flush has something to undo.
  buffer.setEndOfData();
  buffer.noteBufferFull(nullptr);
  // Counted from here so that the check below measures the flush alone.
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
  // The first flag makes the difference: the flush above without it left the time free.
  EXPECT_TRUE(buffer.keepTimeHeld());
}

// With the second flag set the flush treats the time line as continuing: the queued messages stay,
// and what is redone is the timing around them.
TEST_F(PlaybackBufferTest, KeepTimeFlushKeepsTheQueues) {
  buffer.append(audio(0));
  buffer.append(audio(100));
  buffer.setBufferTime(50);
  // Stamps a full time of 1,000, so reading 777 below shows that the flush wrote a new one.
  buffer.noteBufferFull(nullptr);
  ASSERT_FALSE(buffer.buffering());
  owner.now = 777;
  owner.version = 9;
  // Set against the expected result, so that the check below sees the flush turn it off.
  owner.clockFromVideo = true;
  buffer.flush(false, true);
  EXPECT_EQ(buffer.queueLength(kMediaAudio), 2);
  EXPECT_EQ(buffer.takeBufferFullTime(), 777u);
  EXPECT_FALSE(owner.clockFromVideo);
  EXPECT_FALSE(buffer.takeFlushNotice());
  // Paused on a stream that can seek in its buffer: a flush is reported.
  owner.paused = true;
  owner.seekable = true;
  // The same call now takes the other path: it stamps no full time and raises the flush notice
  // instead.
  buffer.flush(false, true);
  EXPECT_EQ(buffer.takeBufferFullTime(), kNoStreamTime);
  EXPECT_TRUE(buffer.takeFlushNotice());
  buffer.flush(true, true);
  EXPECT_TRUE(buffer.takeFlushNotice());
}

// The messages are stamped 1, 300, 500 and 600. The first is a command frame left out of the span,
// the last is a command frame that still counts as its end, so the span is 600 - 300 = 300.
TEST_F(PlaybackBufferTest, QueriesOfTheInfoObject) {
  // A seek's command frame stamped 1 does not start the span.
  buffer.append(message(kMessageVideo, 1, {0x52, 0x01}));
  buffer.append(plainVideo(300));
  buffer.append(plainVideo(500));
  buffer.append(message(kMessageVideo, 600, {0x52, 0x04}));
  EXPECT_EQ(buffer.queueSpan(kMediaVideo), 300.0);
  EXPECT_EQ(buffer.queueSpan(kMediaAudio), 0.0);
  // Four messages of two bytes each; the skipped command frame counts here.
  EXPECT_EQ(buffer.queueBytes(kMediaVideo), 8.0);
  // The result is a position in the queue, and -1 below means none was found.
  EXPECT_EQ(buffer.findVideoCommandFrame(), 0);
  EXPECT_TRUE(buffer.videoCommandFrameNear());
  EXPECT_EQ(buffer.videoMessageAt(4), nullptr);
  buffer.popAndDelete(kMediaVideo);
  // The 0x52 frame at 600 is still queued, yet the search does not report it. Its second byte is 4
  // where the frame found before had 1, so the first byte alone is not what the search goes by.
  EXPECT_EQ(buffer.findVideoCommandFrame(), -1);
  EXPECT_EQ(buffer.queueSpan(kMediaVideo), 300.0);
  buffer.append(audio(42));
  // A single message spans nothing and reads as 1, the same rule as for bufferLength.
  EXPECT_EQ(buffer.queueSpan(kMediaAudio), 1.0);
}

TEST_F(PlaybackBufferTest, PopAndDeleteOfTheLastVideoKeepsTheAvcCounts) {
  buffer.append(avcFrame(10));
  EXPECT_EQ(buffer.avcFrameCount(), 1u);
  // popAndDelete returns the new head, or null once the queue is empty. The counters must be
  // lowered before the message is freed, since its bytes decide which one applies.
  EXPECT_EQ(buffer.popAndDelete(kMediaVideo), nullptr);
  EXPECT_EQ(buffer.avcFrameCount(), 0u);
  EXPECT_EQ(buffer.bufferLength(), 0u);
  // A short AVC frame (3 bytes) is not counted, so it lowers nothing.
  buffer.append(avcFrame(20));
  // A frame must be longer than three bytes to be counted. Adding and removing have to use the
  // same test, or the unsigned counter would wrap below zero when this one leaves.
  buffer.append(message(kMessageVideo, 30, {0x27, 0x01, 0}));
  buffer.append(avcEnd(40));
  EXPECT_EQ(buffer.avcFrameCount(), 1u);
  TCMessage* head = buffer.popAndDelete(kMediaVideo);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->timestamp(), 30u);
  // The frame at 20 took the count to 0. Removing the short one at 30 next must leave it there.
  EXPECT_EQ(buffer.avcFrameCount(), 0u);
  buffer.popAndDelete(kMediaVideo);
  EXPECT_EQ(buffer.avcEndOfSequenceCount(), 1u);
  EXPECT_EQ(buffer.popAndDelete(kMediaVideo), nullptr);
  EXPECT_EQ(buffer.avcEndOfSequenceCount(), 0u);
}

// The low half of the first byte tells AVC from other codecs and the second byte is the packet
// type. Types 0 and 2 bound a sequence, 1 and 3 are coded frames and 4 stands apart. A payload too
// short for the byte asked about answers no.
TEST_F(PlaybackBufferTest, AvcPacketTests) {
  struct Row {
    std::vector<uint8_t> payload;
    bool avc, boundary, coded, type4, anyBoundary, typeOne;
  };
  const Row rows[] = {
      {{0x17, 0x00}, true, true, false, false, true, false},   // sequence header
      {{0x27, 0x01}, true, false, true, false, false, true},   // coded frame
      {{0x17, 0x02}, true, true, false, false, true, false},   // end of sequence
      {{0x27, 0x03}, true, false, true, false, false, false},  // coded, type 3
      {{0x27, 0x04}, true, false, false, true, false, false},
      {{0x17}, true, false, false, false, false, false},  // no packet type
      {{0x22, 0x01}, false, false, false, false, false, false},
      {{}, false, false, false, false, false, false},
  };
  for (const Row& row : rows) {
    // An empty payload has no first byte to read, so -1 labels that row.
    SCOPED_TRACE(row.payload.empty() ? -1 : int(row.payload[0]));
    std::unique_ptr<TCMessage> m(message(kMessageVideo, 0, row.payload));
    EXPECT_EQ(isAvcVideoMessage(*m), row.avc);
    EXPECT_EQ(isAvcSequenceBoundary(*m), row.boundary);
    // These two-byte payloads pass, so the predicate does not check the length; the limit of more
    // than three bytes belongs to the frame counter.
    EXPECT_EQ(isAvcCodedFrame(*m), row.coded);
    EXPECT_EQ(isAvcPacketType4(*m), row.type4);
    // Minus one asks for either sequence boundary, so this column agrees with
    // isAvcSequenceBoundary in every row; any other number asks for that one packet type.
    EXPECT_EQ(avcPacketTypeIs(*m, -1), row.anyBoundary);
    EXPECT_EQ(avcPacketTypeIs(*m, 1), row.typeOne);
  }
}

// Video normally gives the clock its start, so audio may start it only when it is starved, has a
// message queued and no video is waiting.
TEST_F(PlaybackBufferTest, TheClockStartsOnAudioOnlyWhileStarvedWithoutVideo) {
  struct Row {
    const char* name;
    bool starve;
    bool queueAudio;
    bool queueVideo;
    bool starts;
  };
  const Row rows[] = {
      {"starved audio alone", true, true, false, true},
      {"not starved", false, true, false, false},
      {"no audio", true, false, false, false},
      {"video queued too", true, true, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeOwner rowOwner;
    rowOwner.now = 4321;
    StreamPlaybackBuffer rowBuffer;
    rowBuffer.setOwner(&rowOwner);
    // A flush that keeps the time starves the audio.
    if (row.starve) rowBuffer.flush(false, true);
    if (row.queueAudio) rowBuffer.append(audio(700));
    if (row.queueVideo) rowBuffer.append(plainVideo(650));
    rowBuffer.startClockForAudio();
    EXPECT_EQ(!rowBuffer.clockStopped(), row.starts);
    // The start fields are checked only in the row where the clock runs.
    if (!row.starts) continue;
    EXPECT_EQ(rowBuffer.clockStartWall(), 4321u);
    // The clock pairs the wall time of the start with the timestamp of the audio head, so later
    // readings are 700 plus the wall time passed since 4321.
    EXPECT_EQ(rowBuffer.clockStartTimestamp(), 700u);
    // Once started it is not started again.
    rowOwner.now = 9999;
    // A second start would move the wall time to 9999 and make the clock jump back.
    rowBuffer.startClockForAudio();
    EXPECT_EQ(rowBuffer.clockStartWall(), 4321u);
  }
}

TEST_F(PlaybackBufferTest, EnterBufferingNotesTheEmptyTimeOnce) {
  buffer.append(audio(0));
  // With a buffer time of 0 any queued span is enough, so the next call leaves the buffering
  // state.
  buffer.setBufferTime(0);
  buffer.noteBufferFull(nullptr);
  ASSERT_FALSE(buffer.buffering());
  // Discards the full time, which this test does not look at.
  buffer.takeBufferFullTime();
  owner.now = 2500;
  buffer.enterBuffering();
  owner.now = 2600;
  // Taking the time again here would report the stall as 100 ms later than it began.
  buffer.enterBuffering();  // already buffering: no new time
  EXPECT_TRUE(buffer.buffering());
  EXPECT_EQ(buffer.takeBufferEmptyTime(), 2500u);
  EXPECT_EQ(buffer.takeBufferEmptyTime(), kNoStreamTime);
}

TEST_F(PlaybackBufferTest, RestoreSeekMarksPutsBackWhatTheSeekRewrote) {
  // A seek rewrote a timestamp and an AVC composition time; command frames
  // (one an AVC end of sequence, which the counter holds) lead and sit
  // between the frames.
  TCMessage* rewritten = avcFrame(50);
  // streamWord1 keeps the timestamp and streamWord2 the composition time from before the seek; -1
  // in either means there is nothing to put back.
  rewritten->streamWord1 = 1234;
  rewritten->streamWord2 = 0x010203;
  buffer.append(message(kMessageVideo, 1, {0x57, 0x02}));
  buffer.append(rewritten);
  buffer.append(message(kMessageVideo, 60, {0x52, 0x01}));
  buffer.append(plainVideo(70));
  // The first command frame carries codec 7 and packet type 2, so it is counted as an end of
  // sequence even though it is a command frame.
  EXPECT_EQ(buffer.avcEndOfSequenceCount(), 1u);

  // Presentation mode 0: only the marks change.
  buffer.restoreSeekMarks();
  EXPECT_EQ(buffer.queueLength(kMediaVideo), 4);
  // From now on an arriving type-23 message is held aside instead of queued, even though the mode
  // left the video queue untouched.
  EXPECT_TRUE(buffer.pendingKind3Replace());
  EXPECT_EQ(buffer.lastPresentedTimestamp(), kNoStreamTime);

  owner.mode = 1;
  // In mode 1 the restore also edits the queue: it unlinks both command frames, lowers the counter
  // for the one that was an end of sequence, writes the kept values back into the frame and
  // returns the owner to mode 0.
  buffer.restoreSeekMarks();
  EXPECT_EQ(owner.mode, 0);
  ASSERT_EQ(buffer.queueLength(kMediaVideo), 2);
  EXPECT_EQ(buffer.avcEndOfSequenceCount(), 0u);
  EXPECT_EQ(buffer.avcFrameCount(), 1u);
  const TCMessage* first = buffer.videoMessageAt(0);
  EXPECT_EQ(first->timestamp(), 1234u);
  // Clearing the marks keeps a later restore from writing the old values again.
  EXPECT_EQ(first->streamWord1, -1);
  EXPECT_EQ(first->streamWord2, -1);
  // The composition time is the three bytes after the packet type, most significant first, so
  // 0x010203 becomes 1, 2, 3.
  EXPECT_EQ(std::vector<uint8_t>(first->payload() + 2, first->payload() + 5),
            (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(buffer.videoMessageAt(1)->timestamp(), 70u);
  // The tail moved with the unlinking: an append still lands last.
  buffer.append(plainVideo(80));
  EXPECT_EQ(buffer.videoMessageAt(2)->timestamp(), 80u);
}

TEST(StreamMessageFactsTest, BigEndianIntegers) {
  // Filled with nines so that a byte the writer skipped would show.
  uint8_t bytes[5] = {9, 9, 9, 9, 9};
  // The value is aligned to the right and the spare leading byte is written as zero. Reading four
  // bytes from offset 1 gives the value back.
  writeBigEndian(0x01020304, bytes, 5);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(readBigEndian(bytes + 1, 4), 0x01020304u);
  writeBigEndian(0xABCDEF, bytes, 3);
  EXPECT_EQ(readBigEndian(bytes, 3), 0xABCDEFu);
  // No bytes read as 0, without touching the buffer.
  EXPECT_EQ(readBigEndian(bytes, 0), 0u);
}

// Asks the owner's decoderReady with the number of queued frames, which says yes from two on. An
// empty queue is ready because there is nothing to wait for.
TEST_F(PlaybackBufferTest, VideoReadyWaitsForTheDecompressorAndNeverPastAnEnd) {
  EXPECT_TRUE(buffer.videoReady());  // nothing queued
  buffer.append(avcFrame(10));
  EXPECT_FALSE(buffer.videoReady());  // one frame, the decompressor wants two
  buffer.append(avcFrame(20));
  EXPECT_TRUE(buffer.videoReady());
  EXPECT_EQ(buffer.nalCount(), 2u);
  buffer.append(avcEnd(30));
  EXPECT_TRUE(buffer.hasSequenceEnd());
  // The two coded frames are still queued and would satisfy the decoder, so it is the queued end
  // of sequence that turns the answer to no.
  EXPECT_FALSE(buffer.videoReady());
}

TEST_F(PlaybackBufferTest, NotificationRequestsAndMarks) {
  // One request arms two notices: the seek with its time and the start of play. The step notice
  // has its own request.
  buffer.requestSeekNotify(4500);
  EXPECT_TRUE(buffer.seekNotifyPending());
  EXPECT_TRUE(buffer.playStartNotifyPending());
  EXPECT_FALSE(buffer.stepNotifyPending());
  EXPECT_EQ(buffer.seekNotifyTime(), 4500u);
  buffer.requestStepNotify();
  EXPECT_TRUE(buffer.stepNotifyPending());

  EXPECT_FALSE(buffer.isCatchingUp());
  buffer.setCatchUpReference(300);
  EXPECT_TRUE(buffer.isCatchingUp());
  EXPECT_FALSE(buffer.sequenceEndPending());
  EXPECT_EQ(buffer.takeLastPresented(), kNoStreamTime);

  buffer.append(message(23, 5, {1}));
  buffer.append(message(23, 6, {1}));
  buffer.append(audio(7));
  // Drops the type-23 messages alone; the audio queued after them stays.
  buffer.dropKind3Queue(true);
  EXPECT_EQ(buffer.queueLength(kMediaKind3), 0);
  EXPECT_EQ(buffer.queueLength(kMediaAudio), 1);
}

}  // namespace
}  // namespace net

namespace net {
namespace {

// --- The entry of received media ---

struct MediaSpec {
  uint8_t type;
  uint32_t timestamp;
  std::vector<uint8_t> payload;
};

// Makes a fresh message on each call, because addMessage takes ownership while the table row it is
// made from stays constant.
TCMessage* fromSpec(const MediaSpec& sent) { return message(sent.type, sent.timestamp, sent.payload); }

// The high four bits give the frame type: 1 for a key frame, 2 for an inter frame, 3 for a
// disposable one and 5 for a command frame.
constexpr uint8_t kKeyFrame = 0x12;
constexpr uint8_t kInterFrame = 0x22;

// Each row adds one message to a buffer in a given state and reads the queue length. The force
// flag bypasses the buffer time rule. The order and copy rules apply when the stream can seek in
// its buffer. After a reset, video waits for a key frame, though command frames and empty video
// pass.
TEST_F(PlaybackBufferTest, AddMessageAdmitsByBufferTimeHeldTimeOrderCopiesFormatAndKeyFrames) {
  struct Row {
    const char* name;
    uint32_t bufferTime;
    // While the time is held, the one message admitted is that stamped with the requested time,
    // and on a file stream not even that one.
    bool keepTimeHeld;
    int32_t requestedTime;
    bool seekable;
    bool fileInput;
    bool force;
    std::vector<MediaSpec> before;  // added first, forced
    MediaSpec incoming;
    // Includes the messages added beforehand, so 1 after one earlier message means that the
    // incoming one was refused.
    int32_t queued;  // the incoming kind's queue length after it
  };
  // A copy must match the tail in time, length and bytes, so one differing byte or one extra byte
  // is enough to be queued. Order is judged by the signed difference: 0x10 after 0xFFFFFFF0 is 32
  // ms later and not far earlier.
  const Row rows[] = {
      {"no buffer time", 0, false, -1, false, false, false, {}, {kMessageAudio, 10, {0x2A, 1}}, 0},
      {"no buffer time, forced", 0, false, -1, false, false, true, {}, {kMessageAudio, 10, {0x2A, 1}}, 1},
      {"held, another time", 1000, true, 40, false, false, false, {}, {kMessageAudio, 10, {0x2A, 1}}, 0},
      {"held, the requested time",
       1000,
       true,
       40,
       false,
       false,
       false,
       {},
       {kMessageAudio, 40, {0x2A, 1}},
       1},
      {"held, a file stream", 1000, true, 40, false, true, false, {}, {kMessageAudio, 40, {0x2A, 1}}, 0},
      {"older than the tail",
       1000,
       false,
       -1,
       true,
       false,
       false,
       {{kMessageAudio, 50, {0x2A, 1}}},
       {kMessageAudio, 49, {0x2A, 1}},
       1},
      {"older, not seekable",
       1000,
       false,
       -1,
       false,
       false,
       false,
       {{kMessageAudio, 50, {0x2A, 1}}},
       {kMessageAudio, 49, {0x2A, 1}},
       2},
      {"copy of the tail",
       1000,
       false,
       -1,
       true,
       false,
       false,
       {{kMessageVideo, 50, {kKeyFrame, 7}}},
       {kMessageVideo, 50, {kKeyFrame, 7}},
       1},
      {"same time, other bytes",
       1000,
       false,
       -1,
       true,
       false,
       false,
       {{kMessageVideo, 50, {kKeyFrame, 7}}},
       {kMessageVideo, 50, {kKeyFrame, 8}},
       2},
      {"same time and bytes, longer",
       1000,
       false,
       -1,
       true,
       false,
       false,
       {{kMessageVideo, 50, {kKeyFrame, 7}}},
       {kMessageVideo, 50, {kKeyFrame, 7, 0}},
       2},
      {"newer across the wrap",
       1000,
       false,
       -1,
       true,
       false,
       false,
       {{kMessageAudio, 0xFFFFFFF0, {0x2A, 1}}},
       {kMessageAudio, 0x10, {0x2A, 1}},
       2},
      {"unsupported sound format",
       1000,
       false,
       -1,
       false,
       false,
       false,
       {},
       {kMessageAudio, 10, {0xB2, 1}},
       0},
      {"empty audio", 1000, false, -1, false, false, false, {}, {kMessageAudio, 10, {}}, 1},
      {"inter frame after a reset",
       1000,
       false,
       -1,
       false,
       false,
       false,
       {},
       {kMessageVideo, 10, {kInterFrame}},
       0},
      {"key frame after a reset",
       1000,
       false,
       -1,
       false,
       false,
       false,
       {},
       {kMessageVideo, 10, {kKeyFrame}},
       1},
      {"command frame after a reset",
       1000,
       false,
       -1,
       false,
       false,
       false,
       {},
       {kMessageVideo, 10, {0x52, 0}},
       1},
      {"empty video after a reset", 1000, false, -1, false, false, false, {}, {kMessageVideo, 10, {}}, 1},
      {"inter frame after a key frame",
       1000,
       false,
       -1,
       false,
       false,
       false,
       {{kMessageVideo, 5, {kKeyFrame}}},
       {kMessageVideo, 10, {kInterFrame}},
       2},
      {"data", 1000, false, -1, false, false, false, {}, {kMessageDataAmf3, 10, {0, 2}}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeOwner rowOwner;
    StreamPlaybackBuffer rowBuffer;
    rowBuffer.setOwner(&rowOwner);
    rowOwner.fileInput = row.fileInput;
    rowBuffer.setBufferTime(row.bufferTime);
    // Forced, and added before the row's seek and hold settings are made, so the rules under test
    // cannot refuse the preparation.
    for (const MediaSpec& sent : row.before) rowBuffer.addMessage(fromSpec(sent), true);
    rowOwner.seekable = row.seekable;
    rowBuffer.setKeepTimeHeld(row.keepTimeHeld);
    rowBuffer.setRequestedTime(row.requestedTime);
    rowBuffer.addMessage(fromSpec(row.incoming), row.force);
    EXPECT_EQ(rowBuffer.queueLength(TCMessage::mediaKind(row.incoming.type)), row.queued);
  }
}

// The requested time tracks what has arrived, so that a later request can continue from there.
// Audio moves it as long as no video has come; after that only unforced video from the server
// does.
TEST_F(PlaybackBufferTest, AddMessageFollowsTheRequestTimeByVideoUntilVideoArrives) {
  buffer.setBufferTime(1000);
  buffer.setKeepTimeHeld(false);
  buffer.addMessage(audio(100), false);
  EXPECT_EQ(buffer.requestedTime(), 100);
  // Audio moves the requested time but leaves the next request time unset; the video below sets
  // both.
  EXPECT_EQ(buffer.requestState().nextRequestTime, -1);
  buffer.addMessage(message(kMessageVideo, 120, {kKeyFrame}), false);
  EXPECT_EQ(buffer.requestedTime(), 120);
  EXPECT_EQ(buffer.requestState().nextRequestTime, 120);
  // Once video came, audio leaves both alone; so do a marker command
  // frame (stamped 1) and forced video.
  buffer.addMessage(audio(150), false);
  buffer.addMessage(message(kMessageVideo, 1, {0x52, 0}), false);
  buffer.addMessage(message(kMessageVideo, 170, {kInterFrame}), true);
  EXPECT_EQ(buffer.requestedTime(), 120);
  EXPECT_EQ(buffer.requestState().nextRequestTime, 120);
  // A file's messages are not the server's.
  owner.fileInput = true;
  buffer.addMessage(message(kMessageVideo, 200, {kInterFrame}), false);
  EXPECT_EQ(buffer.requestedTime(), 120);
  // The video at 120, 1, 170 and 200 was all queued: a message may leave the request times alone
  // and still be admitted. The one stamped 1 passes behind 120 because this owner cannot seek in
  // the buffer.
  EXPECT_EQ(buffer.queueLength(kMediaVideo), 4);
  EXPECT_TRUE(buffer.audioPresent());
}

TEST_F(PlaybackBufferTest, AddMessageKeepsTheCountersTheEndOfDataAndTheFullState) {
  buffer.setBufferTime(100);
  buffer.setKeepTimeHeld(false);
  // Set while the buffer is empty, the case in which a newly arriving message shows that the data
  // goes on.
  buffer.setEndOfData();
  EXPECT_TRUE(buffer.waitingForKeyFrame());
  EXPECT_FALSE(buffer.audioPresent());
  buffer.addMessage(message(kMessageVideo, 0, {0x17, 0x00, 0, 0, 0}), false);  // an AVC key frame
  EXPECT_FALSE(buffer.waitingForKeyFrame());
  // The buffer was empty: the end of data is over.
  EXPECT_FALSE(buffer.endOfData());
  buffer.addMessage(avcFrame(40), false);
  buffer.addMessage(avcEnd(80), false);
  // The sequence header at 0 is not a coded frame, so the one at 40 is the only one counted.
  EXPECT_EQ(buffer.avcFrameCount(), 1u);
  EXPECT_EQ(buffer.avcEndOfSequenceCount(), 1u);
  EXPECT_TRUE(buffer.buffering());
  // The span goes from 80 to 120 ms and passes the 100 ms buffer time, so addMessage itself ends
  // the buffering, with no separate noteBufferFull call.
  buffer.addMessage(avcFrame(120), false);
  EXPECT_FALSE(buffer.buffering());
  EXPECT_EQ(buffer.takeBufferFullTime(), owner.now);
  // End of data while messages are queued stays.
  buffer.setEndOfData();
  // The queue is not empty this time, so the arriving audio does not cancel the end of data.
  buffer.addMessage(audio(130), false);
  EXPECT_TRUE(buffer.endOfData());
  EXPECT_TRUE(buffer.audioPresent());
}

TEST_F(PlaybackBufferTest, Kind3MessagesWaitReplaceOrFollowThePausedStream) {
  buffer.setBufferTime(1000);
  buffer.setKeepTimeHeld(false);
  // Without seeking in the buffer, type 23 is queued like anything else.
  buffer.addMessage(message(23, 10), false);
  EXPECT_EQ(buffer.queueLength(kMediaKind3), 1);
  owner.seekable = true;
  // After a seek's marks are restored the replace byte holds one message
  // aside, the newest.
  buffer.restoreSeekMarks();
  buffer.addMessage(message(23, 20), false);
  buffer.addMessage(message(23, 30), false);
  EXPECT_TRUE(buffer.hasPendingKind3());
  // The one queued is still the message at 10; those at 20 and 30 went to the place held aside.
  EXPECT_EQ(buffer.queueLength(kMediaKind3), 1);
  // A second buffer is needed because the first keeps holding type-23 messages aside.
  StreamPlaybackBuffer fresh;
  fresh.setOwner(&owner);
  fresh.setBufferTime(1000);
  fresh.setKeepTimeHeld(false);
  // Catching up in mode 1: earlier than the reference minus 2 goes; the
  // first later one ends the catch-up.
  owner.mode = 1;
  fresh.setCatchUpReference(500);
  // The limit is 500 - 2 = 498, so 497 is dropped and the catch-up goes on, while 498 is queued
  // and ends it.
  fresh.addMessage(message(23, 497), false);
  EXPECT_EQ(fresh.queueLength(kMediaKind3), 0);
  EXPECT_TRUE(fresh.isCatchingUp());
  fresh.addMessage(message(23, 498), false);
  EXPECT_EQ(fresh.queueLength(kMediaKind3), 1);
  EXPECT_FALSE(fresh.isCatchingUp());
  // Paused: the last presented time and the stream time follow it.
  owner.paused = true;
  fresh.addMessage(message(23, 600), false);
  EXPECT_EQ(fresh.lastPresentedTimestamp(), 600u);
  // The single entry shows that the message at 498, which arrived before the pause, did not move
  // the stream time.
  EXPECT_EQ(owner.followed, std::vector<uint32_t>{600});
  EXPECT_EQ(fresh.queueLength(kMediaKind3), 2);
}

}  // namespace
}  // namespace net

namespace net {
namespace {

// --- The playback clock and the due messages ---

// Starts the wall clock at a timestamp through the audio start.
void startClockAt(StreamPlaybackBuffer& buffer, uint32_t timestamp) {
  // startClockForAudio does nothing unless the audio is starved. The message appended next stays
  // queued as the audio head, which callers have to allow for in their counts and spans.
  buffer.setAudioStarved(true);
  buffer.append(audio(timestamp));
  buffer.startClockForAudio();
  // In a helper a failed ASSERT returns from the helper only, so the calling test would go on with
  // a stopped clock.
  ASSERT_FALSE(buffer.clockStopped());
}

// With a channel the clock is the feed's start, plus the samples played turned into milliseconds,
// plus the time since the channel last advanced, minus the drift. For 22 kHz that is 5000 + 1000 +
// 7 = 6007, and a drift of 20 makes it 5987. Without a channel it is 5000 + 250.
TEST_F(PlaybackBufferTest, TheClockFollowsPlayedAudioOrTheWall) {
  struct Row {
    const char* name;
    // Its rate bits choose the divisor: the same one second of sound is 22,050 samples in one row
    // and 5,512.5 in another.
    uint32_t format;  // the channel's; 0: no channel
    double played;
    double drift;
    bool pausedPeer;
    bool finishedAtEnd;
    int32_t expected;  // 250 ms after the start at 5,000, the channel advanced 7 ms ago
  };
  const Row rows[] = {
      {"the wall", 0, 0, 0, false, false, 5250},
      {"22 kHz", 0x2A, 22050, 0, false, false, 6007},
      {"44 kHz", 0x2E, 44100, 0, false, false, 6007},
      {"11 kHz", 0x26, 11025, 0, false, false, 6007},
      {"5.5 kHz", 0x22, 5512.5, 0, false, false, 6007},
      {"drift", 0x2A, 22050, 20, false, false, 5987},
      {"paused peer stream: no interpolation", 0x2A, 22050, 0, true, false, 6000},
      {"after the last sound the wall carries on", 0x2A, 2205, 0, false, true, 5250},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeOwner rowOwner;
    StreamPlaybackBuffer rowBuffer;
    rowBuffer.setOwner(&rowOwner);
    startClockAt(rowBuffer, 5000);
    rowOwner.now += 250;
    if (row.format != 0) {
      rowOwner.hasChannel = true;
      rowOwner.sound = {true, row.played, rowOwner.now - 7, row.finishedAtEnd, row.format};
      // The arguments are the timestamp at which the feed began, the drift and the samples fed.
      // Fed equals played here, so no sound is left waiting in the channel.
      rowBuffer.setAudioFeedState(5000, row.drift, row.played);
    }
    rowOwner.paused = rowOwner.peerStream = row.pausedPeer;
    // The wall takes over once the channel has finished, the audio queue is empty and the data has
    // ended. The 2,205 samples played would otherwise freeze the clock near 5,100.
    if (row.finishedAtEnd) {
      delete rowBuffer.takeHead(kMediaAudio);  // nothing left to play
      rowBuffer.setEndOfData();
    }
    EXPECT_EQ(rowBuffer.clock(), row.expected);
  }
  // A stopped clock reads its start fields' sum (0 after a flush).
  buffer.flush(false, false);
  EXPECT_TRUE(buffer.clockStopped());
  owner.now += 1000;
  EXPECT_EQ(buffer.clock(), 0);
}

// The further the queued span exceeds the delay target, the shorter the interval between steps of
// 1 ms, so a long lag is worked off faster: 16 ms at 2,200 queued, 64 ms at 1,400.
TEST_F(PlaybackBufferTest, ALaggingVideoOnlyLiveStreamCatchesUpByItsInterval) {
  struct Row {
    uint32_t buffered;
    uint32_t interval;
    // Kept apart from the interval because at exactly the target of 1,000 the interval is 64 and
    // yet the clock does not step.
    bool steps;
  };
  // Live-delay target 1,000, buffer time 500.
  const Row rows[] = {
      {2200, 16, true}, {1800, 32, true}, {1400, 64, true}, {1000, 64, false}, {900, 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.buffered);
    FakeOwner rowOwner;
    StreamPlaybackBuffer rowBuffer;
    rowBuffer.setOwner(&rowOwner);
    rowOwner.delayTarget = 1000;
    rowBuffer.setBufferTime(500);
    startClockAt(rowBuffer, 0);
    // Together with the audio at 0 this sets the span to the row's value without queuing video or
    // opening a sound channel.
    rowBuffer.append(message(kMessageDataAmf0, row.buffered));
    EXPECT_EQ(rowBuffer.catchUpInterval(), row.interval);
    // The first reading steps at once; the next step waits the interval.
    const int32_t first = rowBuffer.clock();
    EXPECT_EQ(first, row.steps ? 1 : 0);
    if (!row.steps) continue;
    rowOwner.now += row.interval - 1;
    // For an interval of 16, 15 ms have passed: 15 plus the one step made so far gives 16.
    EXPECT_EQ(rowBuffer.clock(), int32_t(row.interval - 1) + 1);
    rowOwner.now += 1;
    // The interval is complete, so a second step is added: 16 + 2 = 18.
    EXPECT_EQ(rowBuffer.clock(), int32_t(row.interval) + 2);
  }
  // Not with sound, nor in a buffered play.
  owner.delayTarget = 1000;
  buffer.setBufferTime(500);
  startClockAt(buffer, 0);
  buffer.append(message(kMessageDataAmf0, 2200));
  buffer.setBufferedPlay(true);
  EXPECT_EQ(buffer.catchUpInterval(), 0u);
  buffer.setBufferedPlay(false);
  owner.hasChannel = true;
  // The lag is still 2,200 - 1,000, but with a sound channel the clock does not step; a step would
  // have read 1.
  EXPECT_EQ(buffer.clock(), 0);
}

TEST_F(PlaybackBufferTest, NextDueMessageHandsOutEachKindWhenItsTimeHasCome) {
  // Three video frames due at once: disposable ones give way to a later
  // due frame; a key frame is handed out alone.
  struct Row {
    const char* name;
    uint8_t firstBytes[3];
    uint8_t expectedFirstByte;
    int32_t left;
  };
  const Row rows[] = {{"two disposable frames", {0x32, 0x32, 0x22}, 0x22, 0},
                      {"a key frame first", {0x12, 0x32, 0x22}, 0x12, 2},
                      {"all disposable", {0x32, 0x32, 0x32}, 0x32, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeOwner rowOwner;
    StreamPlaybackBuffer rowBuffer;
    rowBuffer.setOwner(&rowOwner);
    rowBuffer.setBufferTime(1);
    // All three carry the timestamp 10, so the length reads as 1, which is just enough for the
    // buffer time of 1.
    for (uint8_t byte : row.firstBytes) rowBuffer.append(message(kMessageVideo, 10, {byte, 0}));
    rowBuffer.noteBufferFull(nullptr);
    ASSERT_FALSE(rowBuffer.buffering());
    std::unique_ptr<TCMessage> taken(rowBuffer.nextDueMessage(kMediaVideo));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->payload()[0], row.expectedFirstByte);
    // Disposable frames that were passed over are freed and do not go back to the queue. If all
    // three are disposable the last is still handed out, so the picture moves on.
    EXPECT_EQ(rowBuffer.queueLength(kMediaVideo), row.left);
    EXPECT_EQ(rowBuffer.lastPresentedTimestamp(), 10u);
  }
  // Not due yet: the clock started at the head waits for the next one.
  buffer.setBufferTime(1);
  buffer.append(message(kMessageVideo, 100, {0x12}));
  buffer.append(message(kMessageVideo, 140, {0x22}));
  buffer.noteBufferFull(nullptr);
  // Takes the frame at 100, which starts the clock there. The caller owns what it is given and
  // must delete it.
  delete buffer.nextDueMessage(kMediaVideo);
  EXPECT_EQ(buffer.nextDueMessage(kMediaVideo), nullptr);
  // The clock now reads 100 + 40 = 140, exactly the time of the next frame, and that is enough for
  // it to be due.
  owner.now += 40;
  std::unique_ptr<TCMessage> later(buffer.nextDueMessage(kMediaVideo));
  ASSERT_TRUE(later);
  EXPECT_EQ(later->timestamp(), 140u);
  // Kind 4 gives null and changes nothing.
  EXPECT_EQ(buffer.nextDueMessage(4), nullptr);
  EXPECT_EQ(buffer.nextDueMessage(-1), nullptr);
}

// Data can go out early when so little is queued that it would hold everything up for no reason.
// Queued video or a second audio message means that real playback is about to start, so the data
// waits for it.
TEST_F(PlaybackBufferTest, WhileBufferingOnlyDataGoesWithNoVideoAndOneAudioAtMost) {
  struct Row {
    const char* name;
    int audios;
    bool video;
    bool released;
  };
  const Row rows[] = {{"alone", 0, false, true},
                      {"one audio", 1, false, true},
                      {"two audios", 2, false, false},
                      {"video queued", 0, true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeOwner rowOwner;
    StreamPlaybackBuffer rowBuffer;
    rowBuffer.setOwner(&rowOwner);
    // Far above the span queued in any row, so the buffer goes on buffering.
    rowBuffer.setBufferTime(5000);
    for (int i = 0; i < row.audios; ++i) rowBuffer.append(audio(0));
    if (row.video) rowBuffer.append(plainVideo(0));
    rowBuffer.append(message(kMessageDataAmf0, 0, {2, 0, 0}));
    ASSERT_TRUE(rowBuffer.buffering());
    std::unique_ptr<TCMessage> data(rowBuffer.nextDueMessage(kMediaData));
    EXPECT_EQ(data != nullptr, row.released);
    // Nothing else leaves while buffering.
    EXPECT_EQ(rowBuffer.nextDueMessage(kMediaAudio), nullptr);
  }
  // Kind 3 ignores buffering and the buffer time: its clock starts at it.
  StreamPlaybackBuffer other;
  other.setOwner(&owner);
  // No buffer time has been set on this buffer, and the type-23 message is still handed out.
  other.append(message(23, 70));
  std::unique_ptr<TCMessage> kind3(other.nextDueMessage(kMediaKind3));
  ASSERT_TRUE(kind3);
  EXPECT_FALSE(other.clockStopped());
  EXPECT_EQ(other.clockStartTimestamp(), 70u);
  // Without a buffer time kinds 0 to 2 give nothing.
  other.append(message(kMessageDataAmf0, 70));
  EXPECT_EQ(other.nextDueMessage(kMediaData), nullptr);
}

TEST_F(PlaybackBufferTest, AReleasedAudioDropsTheEmptyMessageAndCopyThatFollowIt) {
  // The audio taken is 100/2A01; after it come an empty message, then a
  // copy of it (or something else), then maybe one more of three bytes.
  struct Row {
    const char* name;
    bool buffered, fileInput, fedInput;
    std::vector<uint8_t> copyPayload;
    uint32_t copyTimestamp;
    bool more;
    // The lengths identify what remains: 0 is the empty message, 2 or 3 the one after it, and the
    // last 3 the message at 140. The copy at the end of the queue stays and only the empty message
    // goes. Where the follower is no copy, the empty message stays too.
    std::vector<uint32_t> lengthsLeft;
  } rows[] = {
      {"empty, copy, more", true, false, false, {0x2A, 0x01}, 100, true, {3}},
      {"empty, copy at the end", true, false, false, {0x2A, 0x01}, 100, false, {2}},
      {"not a buffered play", false, false, false, {0x2A, 0x01}, 100, true, {0, 2, 3}},
      {"a file stream", true, true, false, {0x2A, 0x01}, 100, true, {0, 2, 3}},
      {"fed from the input buffer", true, false, true, {0x2A, 0x01}, 100, true, {0, 2, 3}},
      {"other bytes", true, false, false, {0x2A, 0x02}, 100, true, {0, 2, 3}},
      {"other time", true, false, false, {0x2A, 0x01}, 120, true, {0, 2, 3}},
      {"other length", true, false, false, {0x2A, 0x01, 0x00}, 100, true, {0, 3, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeOwner rowOwner;
    rowOwner.hasChannel = true;  // the output paces itself: released at once
    rowOwner.fileInput = row.fileInput;
    rowOwner.fedInput = row.fedInput;
    StreamPlaybackBuffer rowBuffer;
    rowBuffer.setOwner(&rowOwner);
    rowBuffer.setBufferTime(1);
    rowBuffer.setBufferedPlay(row.buffered);
    rowBuffer.append(audio(100));
    rowBuffer.append(message(kMessageAudio, 100, {}));
    rowBuffer.append(message(kMessageAudio, row.copyTimestamp, row.copyPayload));
    if (row.more) rowBuffer.append(message(kMessageAudio, 140, {0x2A, 0x03, 0x04}));
    // In the row without a last message all timestamps are 100, so the length reads 1 and still
    // meets the buffer time of 1.
    rowBuffer.noteBufferFull(nullptr);
    ASSERT_FALSE(rowBuffer.buffering());
    std::unique_ptr<TCMessage> taken(rowBuffer.nextDueMessage(kMediaAudio));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->timestamp(), 100u);
    std::vector<uint32_t> left;
    while (std::unique_ptr<TCMessage> rest{rowBuffer.takeHead(kMediaAudio)}) left.push_back(rest->length());
    EXPECT_EQ(left, row.lengthsLeft);
  }
}

TEST_F(PlaybackBufferTest, AudioIsPacedByTheSoundOutputOnceItIsFed) {
  buffer.setBufferTime(1);
  buffer.append(audio(0));
  buffer.append(audio(500));
  buffer.append(audio(900));
  buffer.noteBufferFull(nullptr);
  // No output yet: the wall clock paces it (stopped: it reads 0).
  std::unique_ptr<TCMessage> first(buffer.nextDueMessage(kMediaAudio));
  ASSERT_TRUE(first);
  // The stopped clock reads 0 and the next audio is stamped 500, so it is not due.
  EXPECT_EQ(buffer.nextDueMessage(kMediaAudio), nullptr);
  // With a channel the output paces itself: released at once.
  owner.hasChannel = true;
  // Neither the wall nor the clock has moved since the refusal above; the channel alone makes the
  // difference.
  std::unique_ptr<TCMessage> second(buffer.nextDueMessage(kMediaAudio));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->timestamp(), 500u);
  // Starved and fed: released when the clock plus the sound still queued
  // in the channel reaches it.
  StreamPlaybackBuffer fed;
  fed.setOwner(&owner);
  fed.setBufferTime(1);
  startClockAt(fed, 100);  // the clock reads 100
  fed.append(audio(550));
  fed.noteBufferFull(nullptr);
  owner.sound = {false, 0, owner.now, false, 0x2E};
  fed.setAudioFeedState(100, 0, 4410);  // 100 ms queued at 44.1 kHz
  // The clock reads 100 and 4,410 unplayed samples add 100 ms, which reaches 200: enough for the
  // message at 100, too early for the one at 550.
  std::unique_ptr<TCMessage> head(fed.nextDueMessage(kMediaAudio));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->timestamp(), 100u);
  EXPECT_EQ(fed.nextDueMessage(kMediaAudio), nullptr);
  // Now 100 + 500 = 600 is past 550. Feeding ahead by the amount already queued in the channel
  // keeps the sound from running dry.
  fed.setAudioFeedState(100, 0, 22050);  // 500 ms queued
  std::unique_ptr<TCMessage> next(fed.nextDueMessage(kMediaAudio));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->timestamp(), 550u);
}

}  // namespace
}  // namespace net
