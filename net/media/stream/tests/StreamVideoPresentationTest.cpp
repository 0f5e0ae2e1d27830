// The stream's video presentation to its Video objects, the stream time's
// table, applying a buffer time, the byte counting by message type and the
// buffer figures by direction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "net/media/stream/tests/StreamChannelDrain.h"
#include "net/media/stream/tests/StreamVideoRig.h"

namespace net {
namespace {

using namespace videotest;
using Log = std::vector<std::string>;

// Each row starts a stream at a known time, gives it one clock reading in milliseconds and checks
// the resulting seconds. Together the rows state one rule: the time may only move forward while
// buffered play is on and the clock does not follow video. Otherwise the clock value replaces it,
// even when that steps back, as from 5.0 to 4.0 for a clock of 4000.
TEST(StreamVideoPresentationTest, StreamTimeTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Times before and after are in seconds and the clock is in milliseconds, so a clock of 6500
  // gives 6.5. The value kNoStreamTime is a marker and not a time: it must leave even a NaN
  // standing, while a real clock replaces NaN or infinity.
  struct Row {
    const char* name;
    bool soundDriven;  // the clock-from-video byte clear
    bool bufferedPlay;
    double before;
    uint32_t clock;
    double after;
  };
  const Row rows[] = {
      {"sound-driven buffered play: a lower clock leaves the time", true, true, 5.0, 4000, 5.0},
      {"sound-driven buffered play: an equal clock leaves it", true, true, 5.0, 5000, 5.0},
      {"sound-driven buffered play: a higher clock moves it", true, true, 5.0, 6500, 6.5},
      {"NaN is replaced even when the clock is lower", true, true, nan, 100, 0.1},
      {"infinity is replaced", true, true, inf, 100, 0.1},
      {"without buffered play the clock is taken as it is", true, false, 5.0, 4000, 4.0},
      {"following video the clock is taken as it is", false, true, 5.0, 4000, 4.0},
      {"no value changes nothing", false, false, 5.0, kNoStreamTime, 5.0},
      {"no value changes nothing in buffered play", true, true, nan, kNoStreamTime, nan},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new rig for each row keeps the time and flags of one row from reaching the next.
    SeekRig rig(1000);
    rig.buffer().setBufferedPlay(row.bufferedPlay);
    // The setter has the opposite sense to the column, hence the negation.
    rig.stream->setClockFromVideo(!row.soundDriven);
    rig.stream->time().setSeconds(row.before);
    rig.stream->time().updateFromClock(row.clock);
    const double after = rig.stream->time().seconds();
    // NaN never compares equal to itself, so EXPECT_EQ would fail on the row that expects it to
    // survive.
    if (std::isnan(row.after)) {
      EXPECT_TRUE(std::isnan(after));
    } else {
      EXPECT_EQ(after, row.after);
    }
  }
}

// The hold needs several things at once: a stream that can seek in its buffer, which SeekRig sets
// up, an AVC message in that buffer, and the pause. Both ways of moving the time are tried with
// 3000, and either would give 3.0 if it were not held.
TEST(StreamVideoPresentationTest, APausedSeekableStreamHoldingAvcKeepsItsTime) {
  SeekRig rig(1000);
  // The first payload byte is 0x17, whose low four bits are codec 7, AVC; the Sorenson frames of
  // key() carry codec 2 there. The buffer takes over the raw pointer.
  rig.buffer().append(avcKey(2000));
  rig.stream->time().setSeconds(1.0);
  rig.stream->setPausedByScript(true);
  rig.stream->time().updateFromClock(3000);
  rig.stream->time().updateFromMessage(kMessageVideo, 3000);
  EXPECT_EQ(rig.stream->time().seconds(), 1.0);
  // A type-23 message still moves it.
  rig.stream->time().updateFromMessage(23, 3000);
  EXPECT_EQ(rig.stream->time().seconds(), 3.0);
}

// One stream is taken through a series of presentations, so the event lists, render counts and
// meter counts build on the steps before. Adding or removing a presentation changes the later
// totals.
TEST(StreamVideoPresentationTest, InfoFramesAreCountedButNotDecodedAndCodedFramesReachTheViews) {
  // The decoder log is shared beyond this test, so it must be emptied first for the check that the
  // info frame reached no decoder to mean anything.
  media::test::decoderLog().clear();
  SeekRig rig(1000, true);
  RecordingView view;
  RecordingView plain;  // not a video character: never presented to
  plain.videoCharacter = false;
  rig.stream->addVideoConsumer(&view, 0, false);
  rig.stream->addVideoConsumer(&plain, 0, false);
  // Presenting only borrows the message, so the test keeps ownership here; the inter frame further
  // down is presented three times from one pointer. The high four bits of 0x52 are 5, which marks
  // a frame that carries no picture.
  const std::unique_ptr<TCMessage> info(message(kMessageVideo, 40, {0x52, 0x00}));
  EXPECT_TRUE(rig.stream->presentVideoMessage(info.get(), false, false));
  EXPECT_TRUE(view.events.empty());
  {
    platform::CriticalSectionScope hold(rig.stream->statistics().meterLock());
    const ByteMeter& presented = rig.stream->statistics().meter(StreamStatistics::kMeterVideoPresented);
    EXPECT_EQ(presented.count(), 1u);
    // Slot 1 holds the first record: the two payload bytes at the message's timestamp of 40.
    EXPECT_EQ(presented.slot(1).bytes, 2.0);
    EXPECT_EQ(presented.slot(1).time, 40u);
    EXPECT_EQ(presented.lastFlag(), 9);
  }
  EXPECT_EQ(media::test::decoderLog(), Log{});

  const std::unique_ptr<TCMessage> frame(key(80));
  EXPECT_TRUE(rig.stream->presentVideoMessage(frame.get(), true, false));
  // The leading "decoder" appears because the view held none yet; later presentations lack it. The
  // "dirty cleared" entry goes with the second argument being true, and is missing below where it
  // is false.
  EXPECT_EQ(view.events, (Log{"decoder", "decode 12@80", "pending cleared", "dirty cleared", "invalidate"}));
  EXPECT_TRUE(plain.events.empty());
  EXPECT_EQ(rig.peer.renders, 1);
  // The buffer's full test ran on the key frame: with nothing queued and
  // a buffer time, it still buffers.
  EXPECT_TRUE(rig.buffer().buffering());

  // Decoded without a new picture: nothing redrawn, no render event; a
  // view already holding the decoder keeps noRedraw.
  view.events.clear();
  // The view still asks the real decoder but returns this value instead, which lets the test
  // choose the outcome; 0 would hand back the decoder's own answer.
  view.answer = media::VideoDecompressor::kDecodedWithoutPicture;
  const std::unique_ptr<TCMessage> next(inter(120));
  EXPECT_TRUE(rig.stream->presentVideoMessage(next.get(), false, true));
  EXPECT_EQ(view.events, Log{"decode 22@120"});
  view.events.clear();
  view.answer = media::VideoDecompressor::kNewPicture;
  EXPECT_TRUE(rig.stream->presentVideoMessage(next.get(), false, true));
  EXPECT_EQ(view.events, (Log{"decode 22@120", "pending cleared"}));
  // The key frame and the repeated inter frame each brought a new picture; the info frame and the
  // decode without a picture added nothing.
  EXPECT_EQ(rig.peer.renders, 2);

  // An answer of nothing decoded is false.
  view.events.clear();
  view.answer = 7;
  EXPECT_FALSE(rig.stream->presentVideoMessage(next.get(), false, false));
  EXPECT_EQ(view.events, Log{"decode 22@120"});
  // AVC is never decoded (no decoder takes codec 7) nor counted.
  view.events.clear();
  view.answer = 0;
  const std::unique_ptr<TCMessage> avc(avcKey(160));
  EXPECT_FALSE(rig.stream->presentVideoMessage(avc.get(), false, false));
  EXPECT_TRUE(view.events.empty());
  EXPECT_EQ(rig.stream->videoDecompressor(), nullptr);
  {
    platform::CriticalSectionScope hold(rig.stream->statistics().meterLock());
    // The five are the info frame, the key frame and three presentations of the inter frame. The
    // last of those is counted although it returned false.
    EXPECT_EQ(rig.stream->statistics().meter(StreamStatistics::kMeterVideoPresented).count(), 5u);
  }
}

// The rig has a peer and the frame is presented successfully, so the zero comes from movie version
// 9; the same kind of frame under version 10 raises one event in the test above.
TEST(StreamVideoPresentationTest, OlderMoviesGetNoRenderEvent) {
  SeekRig rig(1000, true, 9);
  RecordingView view;
  rig.stream->addVideoConsumer(&view, 0, false);
  const std::unique_ptr<TCMessage> frame(key(80));
  EXPECT_TRUE(rig.stream->presentVideoMessage(frame.get(), false, false));
  EXPECT_EQ(rig.peer.renders, 0);
}

// Zero empties both the playback buffer and the outgoing queue, whatever the flush argument. A
// positive time empties them only when that argument is true.
TEST(StreamVideoPresentationTest, BufferTimeZeroFlushesAndResetsTheOutgoingQueue) {
  SeekRig rig(1000);
  rig.stream->setStreamId(5);
  StreamOutgoingQueue& outgoing = rig.stream->outgoingQueue();
  outgoing.setTargetStream(5);
  outgoing.push(key(100));
  outgoing.push(inter(400));
  // The span is last timestamp minus first, 400 - 100 = 300. It shows that the queue really held
  // messages, without which the zero after the flush would prove nothing.
  ASSERT_EQ(outgoing.bufferedTimeLocked(), 300u);
  rig.buffer().append(key(100));
  rig.buffer().append(audio(120));
  rig.stream->buffering().setBufferTime(0);
  EXPECT_EQ(rig.buffer().bufferLength(), 0u);
  EXPECT_EQ(rig.buffer().bufferTime(), 0u);
  EXPECT_EQ(outgoing.bufferTime(), 0u);
  EXPECT_EQ(outgoing.bufferedTimeLocked(), 0u);

  // A positive time on a playing stream leaves the appended-data queue;
  // the outgoing queue raises it to 500.
  rig.stream->queueIncoming(key(10), true);
  EXPECT_TRUE(rig.stream->appendedData());
  rig.stream->buffering().setBufferTime(300);
  EXPECT_FALSE(rig.stream->appendedData());
  // The minimum applies to positive times only: 300 becomes 500, but the 0 set earlier stayed 0.
  EXPECT_EQ(outgoing.bufferTime(), 500u);
  // flushNow flushes with a positive time too.
  rig.buffer().append(key(100));
  outgoing.push(key(600));
  outgoing.push(inter(700));
  rig.stream->buffering().setBufferTime(300, true);
  EXPECT_EQ(rig.buffer().bufferLength(), 0u);
  EXPECT_EQ(outgoing.bufferedTimeLocked(), 0u);
}

// The direction alone differs between the two rounds. Neither asks for a flush, so a positive
// buffer time is enough to discard what a publishing stream has waiting on its channels.
TEST(StreamVideoPresentationTest, APublishingStreamDropsItsQueuedAudioAndVideo) {
  for (NetStream::Direction direction : {NetStream::kPlaying, NetStream::kPublishing}) {
    SCOPED_TRACE(int(direction));
    SeekRig rig(0);
    rig.stream->setDirection(direction);
    rig.stream->setStreamId(5);
    for (int kind : {int(kMediaAudio), int(kMediaVideo)})
      sendConnectionMessage(*rig.stream->channelForKind(kind), kMessageAudio, nullptr, 0, 5);
    rig.stream->buffering().setBufferTime(300);
    // A playing stream keeps the one message sent on each channel.
    const size_t left = direction == NetStream::kPublishing ? 0 : 1;
    EXPECT_EQ(streamtest::drainSent(*rig.stream->channelForKind(kMediaAudio)).size(), left);
    EXPECT_EQ(streamtest::drainSent(*rig.stream->channelForKind(kMediaVideo)).size(), left);
  }
}

// One rig serves all rows, so the meters accumulate: each is compared with its value before the
// call, and the all-received meter with a running sum that reaches 600 after six rows.
TEST(StreamVideoPresentationTest, ReceivedBytesAreCountedByType) {
  SeekRig rig(0);
  struct Row {
    uint8_t type;
    StreamStatistics::Meter meter;
    uint8_t flag;
  };
  // The flag is the message type itself for audio and video, so 0x28 is recorded as 40, while both
  // data types, 18 and 20, are recorded as 18.
  const Row rows[] = {
      {8, StreamStatistics::kMeterAudioReceived, 8},  {0x28, StreamStatistics::kMeterAudioReceived, 40},
      {9, StreamStatistics::kMeterVideoReceived, 9},  {0x29, StreamStatistics::kMeterVideoReceived, 41},
      {18, StreamStatistics::kMeterDataReceived, 18}, {20, StreamStatistics::kMeterDataReceived, 18},
  };
  double all = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.type));
    double before;
    {
      platform::CriticalSectionScope hold(rig.stream->statistics().meterLock());
      before = rig.stream->statistics().meter(row.meter).byteTotal();
    }
    rig.stream->countMessageBytes(100, row.type);
    all += 100;
    platform::CriticalSectionScope hold(rig.stream->statistics().meterLock());
    EXPECT_EQ(rig.stream->statistics().meter(row.meter).byteTotal(), before + 100);
    EXPECT_EQ(rig.stream->statistics().meter(row.meter).lastFlag(), row.flag);
    EXPECT_EQ(rig.stream->statistics().meter(StreamStatistics::kMeterAllReceived).byteTotal(), all);
    EXPECT_EQ(rig.stream->statistics().meter(StreamStatistics::kMeterAllReceived).lastFlag(), 0);
  }
  // Video also puts 100 on the fifth meter each time.
  {
    platform::CriticalSectionScope hold(rig.stream->statistics().meterLock());
    EXPECT_EQ(rig.stream->statistics().meter(StreamStatistics::kMeterKind51).byteTotal(), 200.0);
    EXPECT_EQ(rig.stream->statistics().meter(StreamStatistics::kMeterKind51).lastFlag(), 51);
  }
  // The server's pause and its end are marked on the all-received meter.
  rig.stream->onUserControlEvent(31, 0, false);
  platform::CriticalSectionScope hold(rig.stream->statistics().meterLock());
  const ByteMeter& allReceived = rig.stream->statistics().meter(StreamStatistics::kMeterAllReceived);
  // Slots count from 1, so the slot numbered count() is the latest one, and the mark is found
  // there.
  EXPECT_EQ(allReceived.slot(int(allReceived.count())).event, 31);
}

// The same three figures are read as the source changes, in an order that matters because each
// stage keeps the queues left by the one before.
TEST(StreamVideoPresentationTest, BufferFiguresByDirectionAndSource) {
  SeekRig rig(1000);
  rig.buffer().append(key(1000));
  rig.buffer().append(inter(1400));
  rig.buffer().append(audio(1000));
  // Playing from the playback buffer.
  EXPECT_EQ(rig.stream->buffering().bufferLengthMs(), 400.0);
  EXPECT_EQ(rig.stream->buffering().queueSpanSeconds(kMediaVideo), 0.4);
  EXPECT_EQ(rig.stream->buffering().queueBytes(kMediaVideo), 6.0);
  // With the appended-data queue active too, the span reads it first.
  rig.stream->queueIncoming(key(0), true);
  rig.stream->queueIncoming(key(250), true);
  EXPECT_EQ(rig.stream->buffering().queueSpanSeconds(kMediaVideo), 0.25);
  EXPECT_EQ(rig.stream->buffering().bufferLengthMs(), 400.0);
  // Each queue holds two frames of three bytes. A result of 6 and not 12 shows that the queues are
  // not added together.
  EXPECT_EQ(rig.stream->buffering().queueBytes(kMediaVideo), 6.0);
  // Without a buffer time only the appended-data queue counts.
  rig.stream->buffering().setBufferTime(0);
  EXPECT_EQ(rig.stream->buffering().bufferLengthMs(), 250.0);
  EXPECT_EQ(rig.stream->buffering().queueBytes(kMediaVideo), 6.0);
  // Publishing: the outgoing queue's figures, span and bytes only when on.
  rig.stream->setDirection(NetStream::kPublishing);
  rig.stream->setStreamId(5);
  rig.stream->outgoingQueue().setTargetStream(5);
  rig.stream->outgoingQueue().push(key(1000));
  rig.stream->outgoingQueue().push(inter(1700));
  EXPECT_EQ(rig.stream->buffering().bufferLengthMs(), 0.0);  // off: the push was dropped
  EXPECT_EQ(rig.stream->buffering().queueSpanSeconds(kMediaVideo), 0.0);
  // A buffer time turns the outgoing queue on, so it must come before the pushes. The earlier pair
  // was lost, which is why the same two frames are pushed again and the bytes come to 6.
  rig.stream->buffering().setBufferTime(1000);
  rig.stream->outgoingQueue().push(key(1000));
  rig.stream->outgoingQueue().push(inter(1700));
  EXPECT_EQ(rig.stream->buffering().bufferLengthMs(), 700.0);
  EXPECT_EQ(rig.stream->buffering().queueSpanSeconds(kMediaVideo), 0.7);
  EXPECT_EQ(rig.stream->buffering().queueBytes(kMediaVideo), 6.0);
  // An idle stream reports zero for both, although nothing has emptied the outgoing queue since
  // its 700 ms were read.
  rig.stream->setDirection(NetStream::kIdle);
  EXPECT_EQ(rig.stream->buffering().bufferLengthMs(), 0.0);
  EXPECT_EQ(rig.stream->buffering().queueBytes(kMediaVideo), 0.0);
}

}  // namespace
}  // namespace net
