// Seeking within the buffered media: the seek table (forward beyond the
// last frame fails unchanged; into the middle of an AVC group: the header
// copy, the start frame, the frames from the key frame re-stamped, the end
// frame, the rest), the audio moved with it, the stream's seek with its
// command and notification, and stepping with a pending type-23 message.
#include <gtest/gtest.h>

#include "net/media/stream/tests/StreamChannelDrain.h"
#include "net/media/stream/tests/StreamVideoRig.h"

namespace net {
namespace {

using namespace videotest;
using connectiontest::null;
using connectiontest::number;
using connectiontest::text;
using connectiontest::Values;
using Log = std::vector<std::string>;

TEST(StreamInBufferSeekTest, AForwardSeekBeyondTheLastFrameFailsUnchanged) {
  SeekRig rig;
  rig.buffer().append(avcKey(0));
  rig.buffer().append(avcInter(40));
  rig.buffer().append(audio(0));
  bool moved = true, open = true;
  EXPECT_FALSE(rig.buffer().seekToTime(41, true, &moved, &open));
  EXPECT_FALSE(moved);
  EXPECT_EQ(queueOf(rig.buffer(), kMediaVideo), (Log{"17/01@0", "27/01@40"}));
  EXPECT_EQ(rig.buffer().queueLength(kMediaAudio), 1);
  EXPECT_EQ(rig.buffer().backBufferLength(kMediaVideo), 0);
  // Backward before the history's start fails too.
  EXPECT_FALSE(rig.buffer().seekToTime(10, false, &moved, &open));
}

TEST(StreamInBufferSeekTest, SeekingIntoAnAvcGroupTable) {
  struct Row {
    const char* name;
    bool paused;
    Log queue;
  };
  const Row rows[] = {
      {"paused: the header copy leads and the sequence closes at the target",
       true,
       {"17/00@60", "57/02@60", "17/01@60", "27/01@60", "57/03@60", "17/02@60", "57/04@60", "27/01@80",
        "27/01@120", "27/01@160"}},
      {"playing: no header is needed",
       false,
       {"57/02@60", "17/01@60", "27/01@60", "57/03@60", "27/01@80", "27/01@120", "27/01@160"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SeekRig rig;
    // Presented up to 80, the rest queued; the target lies in the history.
    present(*rig.stream, avcHeader(0));
    present(*rig.stream, avcKey(0));
    present(*rig.stream, avcInter(40, 3));
    present(*rig.stream, avcInter(80));
    rig.buffer().append(avcInter(120));
    rig.buffer().append(avcInter(160));
    rig.stream->setPausedByScript(row.paused);
    bool moved = false, open = true;
    ASSERT_TRUE(rig.buffer().seekToTime(60, false, &moved, &open));
    EXPECT_EQ(moved, row.paused);
    EXPECT_FALSE(open);
    EXPECT_EQ(queueOf(rig.buffer(), kMediaVideo), row.queue);
    EXPECT_EQ(backOf(rig.buffer(), kMediaVideo), Log{"17/00@0"});
    EXPECT_EQ(rig.buffer().sequenceEndPending(), row.paused);
    // The counter holds the end of sequence and the AVC stream's start
    // frame (0x57, 2).
    EXPECT_EQ(rig.buffer().avcEndOfSequenceCount(), row.paused ? 2u : 1u);
    // The frame at 40 keeps its time and composition, which moves by 20.
    const TCMessage* frame = rig.buffer().videoMessageAt(row.paused ? 3 : 2);
    EXPECT_EQ(frame->streamWord1, 40);
    EXPECT_EQ(frame->streamWord2, 3);
    EXPECT_EQ(readBigEndian(frame->payload() + 2, 3), uint32_t(3 - 20) & 0xFFFFFF);
  }
}

TEST(StreamInBufferSeekTest, AForwardSeekMovesWhatLiesBeforeTheKeyFrameAndTheAudioToTheHistory) {
  SeekRig rig;
  for (uint32_t t = 0; t <= 400; t += 40) rig.buffer().append(t == 200 ? key(t) : inter(t));
  for (uint32_t t = 0; t <= 400; t += 100) rig.buffer().append(audio(t));
  rig.buffer().append(data(50));
  rig.buffer().append(data(350));
  bool moved = false, open = false;
  ASSERT_TRUE(rig.buffer().seekToTime(300, true, &moved, &open));
  const Log video = queueOf(rig.buffer(), kMediaVideo);
  ASSERT_GE(video.size(), 6u);
  EXPECT_EQ(video[0], "52/02@300");
  EXPECT_EQ(video[1], "12@300");
  EXPECT_EQ(video[2], "22@300");
  EXPECT_EQ(video[3], "22@300");
  EXPECT_EQ(video[4], "52/03@300");
  EXPECT_EQ(video[5], "22@320");
  EXPECT_EQ(rig.buffer().backBufferLength(kMediaVideo), 5);
  EXPECT_EQ(rig.buffer().headTimestamp(kMediaAudio), 300u);
  EXPECT_EQ(rig.buffer().backBufferLength(kMediaAudio), 3);
  EXPECT_EQ(rig.buffer().backBufferLength(kMediaData), 1);
}

TEST(StreamInBufferSeekTest, TheStreamsSeekReportsItAndSendsSeekRaw) {
  SeekRig rig;
  rig.stream->setStreamId(5);
  present(*rig.stream, key(0));
  present(*rig.stream, inter(40));
  rig.buffer().append(inter(80));
  rig.stream->setPresentationMode(1);
  const Values arguments({text("seek"), number(0), null(), number(20)});
  EXPECT_TRUE(rig.stream->buffering().seekInBuffer(20, &arguments, false, false));
  EXPECT_TRUE(rig.buffer().seekNotifyPending());
  EXPECT_EQ(rig.buffer().seekNotifyTime(), 20u);
  EXPECT_EQ(rig.stream->presentationMode(), 0);
  EXPECT_TRUE(rig.buffer().seekData());
  EXPECT_TRUE(rig.stream->time().clockFromVideo());
  const auto sent = streamtest::drainSent(*rig.stream->channelForKind(kMediaData));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text(" "), "seekRaw 0 null 20");
  // Without in-buffer seek nothing happens.
  rig.stream->buffering().setInBufferSeek(false);
  EXPECT_FALSE(rig.stream->buffering().seekInBuffer(0, &arguments, false, false));
  EXPECT_TRUE(streamtest::drainSent(*rig.stream->channelForKind(kMediaData)).empty());
}

TEST(StreamInBufferSeekTest, StepOneWithAPendingType23MessageOnlyReleasesIt) {
  SeekRig rig;
  rig.buffer().append(key(100));
  rig.buffer().append(inter(140));
  rig.buffer().restoreSeekMarks();  // a seek's end: the type-23 replace byte
  rig.buffer().addMessage(message(23, 500, {0x01}), false);
  ASSERT_TRUE(rig.buffer().hasPendingKind3());
  double stepped = 0;
  rig.stream->buffering().step(1, nullptr, &stepped);
  EXPECT_FALSE(rig.buffer().hasPendingKind3());
  EXPECT_EQ(rig.buffer().queueLength(kMediaKind3), 1);
  EXPECT_EQ(rig.stream->time().seconds(), 0.5);
  EXPECT_EQ(stepped, -1.0);
  EXPECT_FALSE(rig.buffer().stepNotifyPending());
  EXPECT_EQ(queueOf(rig.buffer(), kMediaVideo), (Log{"12@100", "22@140"}));
}

TEST(StreamInBufferSeekTest, StepsForwardAndBackSeekInTheBuffer) {
  SeekRig rig;
  present(*rig.stream, key(0));
  present(*rig.stream, inter(40));
  present(*rig.stream, inter(80));
  rig.buffer().append(inter(120));
  rig.buffer().append(inter(160));
  double stepped = 0;
  rig.stream->buffering().step(5, nullptr, &stepped);  // beyond the longest queue
  EXPECT_EQ(stepped, -1.0);
  rig.stream->buffering().step(-2, nullptr, &stepped);
  EXPECT_EQ(stepped, 40.0);
  EXPECT_TRUE(rig.buffer().stepNotifyPending());
  EXPECT_EQ(rig.buffer().stepPosition(), 40);
  const Log video = queueOf(rig.buffer(), kMediaVideo);
  ASSERT_FALSE(video.empty());
  EXPECT_EQ(video.front(), "52/02@40");
}

}  // namespace
}  // namespace net
